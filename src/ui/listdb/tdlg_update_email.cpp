// The "Update E-mail Address" dialog's controls; the change itself is the core's.
#include "ui/listdb/tdlg_update_email.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <algorithm>

namespace orv::ui {

// The two addresses fill the boxes as given. input() later reads back whatever the operator left
// in them.
TdlgUpdateEmail::TdlgUpdateEmail(const QString &oldAddress, const QString &newAddress, bool showIgnoreRules,
                                 QWidget *parent)
    : QDialog(parent) {
    setObjectName("dlgUpdateEmail");
    setWindowTitle("Update E-mail Address");
    auto *form = new QFormLayout(this);
    edtOldAddress = new QLineEdit(oldAddress, this);
    edtOldAddress->setObjectName("edtOldAddress");
    edtNewAddress = new QLineEdit(newAddress, this);
    edtNewAddress->setObjectName("edtNewAddress");
    chkIgnoreRules = new QCheckBox("Ignore All Rules", this);
    chkIgnoreRules->setObjectName("chkIgnoreRules");
    // When hidden, the box takes no part in input(), whatever its checked state.
    chkIgnoreRules->setVisible(showIgnoreRules);
    // Long labels above their boxes, the boxes wide enough for the addresses they hold.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (QLineEdit *edit : {edtOldAddress, edtNewAddress})
        edit->setMinimumWidth(std::clamp(fontMetrics().horizontalAdvance(edit->text()) + 24, 320, 640));
    form->addRow("Change all instances of the address:", edtOldAddress);
    form->addRow("To:", edtNewAddress);
    form->addRow(chkIgnoreRules);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

core::ChangeAddressInput TdlgUpdateEmail::input() const {
    // isHidden() reflects the setVisible(false) call even before the dialog is shown, while
    // isVisible() would be false for a shown box too until the dialog appears. A hidden box
    // therefore always reads as false.
    return {edtOldAddress->text().toStdString(), edtNewAddress->text().toStdString(),
            !chkIgnoreRules->isHidden() && chkIgnoreRules->isChecked()};
}

} // namespace orv::ui
