// The Create/Open dialog of the list database: a folder tree, the chosen folder's path and what it
// holds, "New Folder...", OK and Cancel.
#pragma once

#include "core/operator.h"

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace orv::ui {

class TdlgOpenDB : public QDialog {
    Q_OBJECT
public:
    TdlgOpenDB(core::Operator &op, QWidget *parent = nullptr);

    // The folder typed or selected (trimmed).
    QString folder() const;
    // Selects a folder in the tree and shows it in the path line.
    void selectFolder(const QString &path);

    QTreeView *tvFolders = nullptr;
    QLineEdit *edtPath = nullptr;
    QLabel *lblContents = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnNewFolder = nullptr;

private:
    void pathChanged();
    void btnNewFolderClick();
    core::Operator &op_;
    QFileSystemModel *model_ = nullptr;
};

} // namespace orv::ui
