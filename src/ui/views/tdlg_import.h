// The import dialog: the file, single column into one group or several columns with their mapping,
// and OK running the import through the core.
#pragma once

#include "views/import.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv::ui {

class Tdlgimport2;

class TdlgImport : public QDialog {
    Q_OBJECT
public:
    // groups and defaultGroup fill "Add to Group:".
    TdlgImport(views::Importer &importer, core::Operator &op, const std::vector<std::string> &groups,
               const std::string &defaultGroup, QWidget *parent = nullptr);
    ~TdlgImport() override;

    // A file chosen with Browse (or given by a test): OK is enabled, the mapping is rebuilt next time.
    void chooseFile(const QString &file);
    void btnbrowseClick();
    void btnEditSettingsClick();
    void btnOKClick();

    QLineEdit *edtfile = nullptr;
    QPushButton *btnbrowse = nullptr, *btnEditSettings = nullptr, *btnOK = nullptr;
    QRadioButton *rdbSingleColumn = nullptr, *rdbmultiplecategories = nullptr;
    QComboBox *edtcategory = nullptr;
    Tdlgimport2 *dlgimport2 = nullptr;
    views::ImportResult result;

private:
    void modeChanged();
    views::Importer &importer_;
    views::ImportColumnMapping mapping_;
};

} // namespace orv::ui
