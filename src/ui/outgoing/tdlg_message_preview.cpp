// The logged message shown read-only, as the logs viewer's "View Message" opens it.
#include "ui/outgoing/tdlg_message_preview.h"

#include "ui/outgoing/preview_browser.h"
#include "ui/outgoing/rich_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// A read-only line edit for one header field; the parent owns it.
QLineEdit *readOnly(QWidget *parent, const char *name, const std::string &text) {
    auto *box = new QLineEdit(QString::fromStdString(text), parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}
} // namespace

TdlgMessagePreview::TdlgMessagePreview(const views::MessagePreview &preview, QWidget *parent)
    : QDialog(parent) {
    setObjectName("dlgMessagePreview");
    setWindowTitle(QString::fromStdString(preview.caption));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtDate = readOnly(this, "edtDate", preview.date);
    edtSubject = readOnly(this, "edtSubject", preview.subject);
    edtRecipients = readOnly(this, "edtRecipients", preview.recipients);
    // The count is a number in the preview, shown as its decimal text.
    edtCount = readOnly(this, "edtCount", std::to_string(preview.recipientCount));
    form->addRow("&Date:", edtDate);
    form->addRow("&Subject:", edtSubject);
    form->addRow("&Recipients:", edtRecipients);
    form->addRow("C&ount:", edtCount);
    layout->addLayout(form);

    auto *messageLabel = new QLabel("&Message:", this);
    layout->addWidget(messageLabel);
    redMessageBody = new QTextEdit(this);
    redMessageBody->setObjectName("redMessageBody");
    redMessageBody->setReadOnly(true);
    // Both body views are made and laid out with the same stretch; only one is visible at a time,
    // chosen by the body kind below.
    ieHTML = new PreviewBrowser(this);
    ieHTML->setObjectName("ieHTML");
    ieHTML->setAccessibleName("Message");
    ieHTML->hide();
    messageLabel->setBuddy(redMessageBody);
    layout->addWidget(redMessageBody, 1);
    layout->addWidget(ieHTML, 1);
    using Kind = views::MessagePreview::BodyKind;
    const QString body = QString::fromStdString(preview.body);
    // Custom HTML goes to the browser view together with the attachment list, and the rich-text
    // box is hidden.
    if (preview.kind == Kind::CustomHTML) {
        redMessageBody->hide();
        ieHTML->show();
        ieHTML->showMessage(body, preview.attachments);
    } else if (preview.kind == Kind::RichText) {
        try {
            // openRtf fills the document and returns a page colour; an invalid colour leaves the
            // box's default background. Example: a body with no page colour keeps the palette's
            // Base.
            const QColor page = openRtf(*redMessageBody->document(), preview.body);
            if (page.isValid()) {
                QPalette p = redMessageBody->palette();
                p.setColor(QPalette::Base, page);
                redMessageBody->setPalette(p);
            }
        } catch (const std::exception &) {
            redMessageBody->setPlainText(body); // a body the converter cannot read is still shown
        }
    } else {
        // Any other kind is shown as its raw text.
        redMessageBody->setPlainText(body);
    }

    auto *attachmentsLabel = new QLabel("&Attachments:", this);
    layout->addWidget(attachmentsLabel);
    lbxAttachments = new QListWidget(this);
    lbxAttachments->setObjectName("lbxAttachments");
    // Capped at 80 pixels so a long attachment list does not take space from the body.
    lbxAttachments->setMaximumHeight(80);
    for (const auto &a : preview.attachments)
        lbxAttachments->addItem(QString::fromStdString(a));
    attachmentsLabel->setBuddy(lbxAttachments);
    layout->addWidget(lbxAttachments);

    auto *buttons = new QHBoxLayout;
    btnResend = new QPushButton("Resend this Message...", this);
    btnResend->setObjectName("btnResend");
    btnResend->setToolTip("Allows you to resend the current message to your mailing list");
    // Default button, so Enter resends; Resend accepts and Close rejects, and the caller tells
    // them apart by the dialog's result.
    btnResend->setDefault(true);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    buttons->addStretch();
    buttons->addWidget(btnResend);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnResend, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(600, 520);
}

} // namespace orv::ui
