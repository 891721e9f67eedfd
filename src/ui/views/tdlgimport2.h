// The importation settings dialog: the file's fields, their examples and the list fields they go
// into, in the order the operator arranges, the delimiter and the heading-row box.
#pragma once

#include "core/operator.h"
#include "views/import_mapping.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace orv::ui {

class Tdlgimport2 : public QDialog {
    Q_OBJECT
public:
    Tdlgimport2(views::ImportColumnMapping &mapping, core::Operator &op, QWidget *parent = nullptr);

    // The file the mapping is built from; a new file clears the examples so the lists are rebuilt.
    void setFile(const QString &file);
    // Builds the lists when the examples are empty (first showing, or after a change).
    void rebuildIfCleared();

    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr, *ListBox3 = nullptr;
    QCheckBox *chkheaderrow = nullptr;
    QLineEdit *edtdelimit = nullptr;
    QLabel *lbleg = nullptr;

    void btnMoveUpClick();
    void btnMoveDownClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void build();
    void showLists();
    void settingsChanged();
    views::ImportColumnMapping &mapping_;
    core::Operator &op_;
    QString file_;
    bool cleared_ = true;
    bool updating_ = false;
};

} // namespace orv::ui
