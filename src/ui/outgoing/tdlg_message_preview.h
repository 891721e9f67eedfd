// "View Message": a logged message with its date, subject, recipients and attachments; OK
// ("Resend this Message...") asks for it to be sent again.
#pragma once

#include "views/mail_log.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace orv::ui {

class PreviewBrowser;

class TdlgMessagePreview : public QDialog {
    Q_OBJECT
public:
    // Filled from the preview; a rich-text body is opened through the converter, custom HTML shows
    // in the browser view.
    explicit TdlgMessagePreview(const views::MessagePreview &preview, QWidget *parent = nullptr);

    QLineEdit *edtDate = nullptr, *edtSubject = nullptr, *edtRecipients = nullptr, *edtCount = nullptr;
    QTextEdit *redMessageBody = nullptr;
    PreviewBrowser *ieHTML = nullptr;
    QListWidget *lbxAttachments = nullptr;
    QPushButton *btnResend = nullptr, *btnClose = nullptr;
};

} // namespace orv::ui
