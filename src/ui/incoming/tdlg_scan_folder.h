// The file-folder dialog, where a harvest from text files chooses what to read: a tree of the file system's
// folders and "Scan Files of Type:" (text files or all files).
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace orv::ui {

class TdlgScanFolder : public QDialog {
    Q_OBJECT
public:
    // initial: the folder chosen at first (the last one used).
    explicit TdlgScanFolder(const QString &initial, QWidget *parent = nullptr);

    // Makes the folder the chosen one (opening the tree down to it).
    void setFolder(const QString &folder);
    std::string folder() const; // empty when none is chosen
    std::string masks() const;  // "*.txt" or "*.*"

    QTreeView *ScanDirectory = nullptr;
    QComboBox *cmbFileType = nullptr;
    QPushButton *btnNext1 = nullptr;

private:
    QFileSystemModel *model_ = nullptr;
};

} // namespace orv::ui
