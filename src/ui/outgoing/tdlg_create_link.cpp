// The link dialog of the message editor.
#include "ui/outgoing/tdlg_create_link.h"

#include "outgoing/message_editing.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orv::ui {

TdlgCreateLink::TdlgCreateLink(QWidget *parent) : QDialog(parent) {
    setObjectName("dlgCreateLink");
    setWindowTitle("Create Link");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Insert Web Link", this));
    cmbType = new QComboBox(this);
    cmbType->setObjectName("cmbType");
    cmbType->setAccessibleName("Link type");
    for (const auto &type : outgoing::linkTypes())
        cmbType->addItem(QString::fromStdString(type));
    // The default type is chosen by its index in linkTypes(), so that constant must stay within
    // the list.
    cmbType->setCurrentIndex(static_cast<int>(outgoing::kDefaultLinkType));
    edtLink = new QLineEdit(this);
    edtLink->setObjectName("edtLink");
    edtText = new QLineEdit(this);
    edtText->setObjectName("edtText");
    auto *link = new QHBoxLayout;
    link->addWidget(cmbType);
    link->addWidget(edtLink, 1);
    auto *form = new QFormLayout;
    form->addRow("&Link:", link);
    form->addRow("Link &Text:", edtText);
    // The "&Link:" row holds a layout rather than a widget, so its label is given the address box
    // as its buddy; the shortcut then lands there.
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(link)))
        label->setBuddy(edtLink);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 140);
}

QString TdlgCreateLink::target() const {
    // Only the address is trimmed, so a type "T" with the address " x " gives "Tx".
    return cmbType->currentText() + edtLink->text().trimmed();
}

QString TdlgCreateLink::linkText() const {
    // a link without words would not show: it reads as its address
    return edtText->text().isEmpty() ? target() : edtText->text();
}

} // namespace orv::ui
