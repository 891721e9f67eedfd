// The "Reprocess Entry" dialog's controls; the group check and the request are the core's.
#include "ui/views/tdlg_reprocess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orv::ui {

// Each control starts from the preset, for example an error-list line, and input() reads the
// controls back.
Tdlgreprocess::Tdlgreprocess(const core::ReprocessInput &preset, const std::vector<std::string> &groups,
                             QWidget *parent)
    : QDialog(parent) {
    setObjectName("dlgreprocess");
    setWindowTitle("Reprocess Entry");
    auto *form = new QFormLayout(this);
    auto *actions = new QVBoxLayout;
    rdbAdd = new QRadioButton("Add E-mail Address", this);
    rdbAdd->setObjectName("rdbAdd");
    rdbRemove = new QRadioButton("Remove E-mail Address", this);
    rdbRemove->setObjectName("rdbRemove");
    (preset.add ? rdbAdd : rdbRemove)->setChecked(true);
    actions->addWidget(rdbAdd);
    actions->addWidget(rdbRemove);
    form->addRow("Action:", actions);
    edtEmail = new QLineEdit(QString::fromStdString(preset.email), this);
    edtEmail->setObjectName("edtEmail");
    form->addRow("E-mail", edtEmail);
    cmbGroup = new QComboBox(this);
    cmbGroup->setObjectName("cmbGroup");
    cmbGroup->setEditable(true); // a comma-separated list of groups is allowed
    for (const auto &g : groups)
        cmbGroup->addItem(QString::fromStdString(g));
    // On an editable box, setCurrentText puts preset.group in the edit field even when it is not
    // one of the listed groups.
    cmbGroup->setCurrentText(QString::fromStdString(preset.group));
    form->addRow("Group", cmbGroup);
    chkIgnoreRules = new QCheckBox("Ignore All Rules", this);
    chkIgnoreRules->setObjectName("chkIgnoreRules");
    chkIgnoreRules->setToolTip(
        "Reprocess without checking whether the address is valid and ignoring the mail rules");
    chkIgnoreRules->setChecked(preset.ignoreAllRules);
    form->addRow(chkIgnoreRules);
    edtWhy = new QLineEdit(QString::fromStdString(preset.whyInvalid), this);
    edtWhy->setObjectName("edtWhy");
    // Being read-only, the reason can only be the preset's, and input() returns it unchanged.
    edtWhy->setReadOnly(true);
    // The reason and the address shown whole, as far as the screen allows.
    for (QLineEdit *edit : {edtEmail, edtWhy})
        edit->setMinimumWidth(std::clamp(fontMetrics().horizontalAdvance(edit->text()) + 24, 320, 720));
    edtWhy->setToolTip(edtWhy->text());
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow("Why E-mail Address is Invalid", edtWhy);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    form->addRow(buttons);
    // OK is enabled only while an address is present. The first call sets the state for the preset
    // address, and textChanged updates it on every edit.
    auto enableOk = [this] { btnOK->setEnabled(!edtEmail->text().isEmpty()); };
    enableOk();
    connect(edtEmail, &QLineEdit::textChanged, this, enableOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The result reflects the controls as they are now, including any edited group text.
core::ReprocessInput Tdlgreprocess::input() const {
    core::ReprocessInput r;
    r.add = rdbAdd->isChecked();
    r.email = edtEmail->text().toStdString();
    r.group = cmbGroup->currentText().toStdString();
    r.ignoreAllRules = chkIgnoreRules->isChecked();
    r.whyInvalid = edtWhy->text().toStdString();
    return r;
}

} // namespace orv::ui
