// "Send message to your mailing list": the subject, the body editor with its formatting toolbar,
// pictures and links as markers, merge fields, ready-made HTML (loaded, pasted, edited outside), the
// preview, attachments, the test message and the sending itself, which the core runs.
#pragma once

#include "app/application.h"
#include "app/send_message.h"
#include "outgoing/message_body.h"
#include "outgoing/recipients.h"
#include "outgoing/resend_log_message.h"

#include <QColor>
#include <QDialog>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace orv::views {
class SearchHits;
}

namespace orv::ui {

class Spelling;

class PreviewBrowser;

class TdlgSendMail : public QDialog {
    Q_OBJECT
public:
    // A new message to the recipients of the list view's selection (or, as chosen, all or typed).
    TdlgSendMail(app::Application &app, outgoing::ListSelection selection, QWidget *parent = nullptr);
    ~TdlgSendMail() override;

    // The dialog filled from a logged message that is to be sent again.
    void fillFrom(const outgoing::RestoredMessage &restored);

    // The message as the dialog holds it now.
    outgoing::MessageDraft draft() const;

    // --- commands (buttons, toolbar, menus) -----------------------------------------------------
    void btnSendClick();
    void SendTestClick();
    void chkHTMLClick(bool on);
    void btnImageClick();
    void btnLinkClick();
    void insertField(const std::string &field);
    void editDefaultFieldValues();
    void btnLoadEmailClick();
    void btnPasteHTMLClick();
    void btnEditorClick();
    void btnSaveClick();
    void btnPrintClick();
    void btnSaveHTMLClick();
    void btnBackgroundClick();
    void btnTextColourClick();
    void btnAttachClick();
    void btnRemoveAttachClick();
    void indent(bool more);
    void insertImage(const QString &path);
    void insertLink(const QString &target, const QString &text);

    // --- what the operator chooses in dialogs of the desktop; tests answer them ------------------
    std::function<QString(const QString &title, const QString &filter)> chooseOpenFile, chooseSaveFile;
    std::function<QStringList()> chooseAttachments;
    std::function<QColor(const QColor &current)> chooseColour;
    // The printer of "Print" (tests print to PDF); unset: the print dialog. False: not printed.
    std::function<bool(QPrinter &)> printerChoice;
    // Opens the file in the desktop's HTML editor (xdg-open); false when that failed.
    std::function<bool(const QString &file)> openInEditor;
    // The SMTP settings dialog the HTML-versus-method question may open; unset: that choice stops.
    std::function<bool()> smtpSettingsDialog;

    // --- state ------------------------------------------------------------------------------------
    bool CustomHTMLLoaded = false;
    bool UsesMergeFields = false;
    int RecipientsPerEmail = 250;
    std::vector<std::string> lbxImageSource, lbxLinks;
    QString edtMessageBody; // the HTML body: generated for the preview, or loaded, pasted, edited outside
    QColor pageColour;      // the editor's background; invalid: the window's colour
    app::RecipientChoice recipientChoice;
    outgoing::Recipients recipients; // the count line and summary fields

    // --- controls ---------------------------------------------------------------------------------
    QLineEdit *edtMessageSubject = nullptr;
    QTextEdit *Editor = nullptr;
    QCheckBox *chkHTML = nullptr;
    QTabWidget *pgcMessage = nullptr; // "Message Body", "Preview"
    PreviewBrowser *ShowHTML = nullptr;
    QListWidget *lbxAttachments = nullptr;
    QLabel *lblcount = nullptr;
    QLineEdit *edtTo = nullptr, *edtCC = nullptr, *edtBCC = nullptr;
    QToolBar *tbrMain = nullptr, *tbrFormatting = nullptr;
    QFontComboBox *cmbFont = nullptr;
    QComboBox *cmbSize = nullptr;
    QToolButton *btnfield = nullptr;
    QMenu *popField = nullptr;
    QPushButton *btnSend = nullptr, *btnSchedule = nullptr, *btnTest = nullptr, *btnRecipients = nullptr,
                *btnCancel = nullptr, *btnAttach = nullptr, *btnRemoveAttach = nullptr,
                *btnPasteHTML = nullptr, *btnLoadHTML = nullptr, *btnEditor = nullptr, *btnSaveHTML = nullptr;
    QAction *actBold = nullptr, *actItalic = nullptr, *actUnderline = nullptr, *actLeft = nullptr,
            *actCentre = nullptr, *actRight = nullptr, *actBullets = nullptr, *actIndent = nullptr,
            *actUnIndent = nullptr, *actTextColour = nullptr, *actImage = nullptr, *actLink = nullptr,
            *actSpelling = nullptr, *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr,
            *actUndo = nullptr, *actBackground = nullptr, *actOpen = nullptr, *actSave = nullptr,
            *actPrint = nullptr;

    enum Page { BodyPage = 0, PreviewPage = 1 };

protected:
    // Escape and the window's close button ask before the message is lost.
    void reject() override;
    void done(int result) override;

private slots:
    // The recipients of the sending (all, the selection, a typed list).
    void chooseRecipients();
    // The spell check of the subject and the body.
    void checkSpelling();
    // "Scheduled Send...": the message kept for sending later.
    void scheduleSending();

private:
    void buildToolbars();
    void buildFieldMenu();
    QWidget *buildPreviewPage();
    void pageChanged(int page);
    // Makes a page active without the page-change handling.
    void showPageSilently(int page);
    void showPreview(bool regenerate);
    bool askClearCustomHTML();
    void updateButtons();
    void mirrorFormat(const QTextCharFormat &format);
    void mergeFormat(const QTextCharFormat &format);
    void applyPageColour();
    void setHtmlMode(bool on);
    void showCount();
    bool editorEmpty() const;
    std::optional<QString> readTextFile(const QString &file);
    void reloadFromEditorFile();
    app::SendRequest request() const;
    app::SendNotices notices() const;

    app::Application &app_;
    outgoing::ListSelection selection_;
    bool silentPage_ = false;
    QTemporaryDir tempDir_;        // private: the external editor's file lives here
    Spelling *spelling_ = nullptr; // a child of the dialog; null without a dictionary
    QFileSystemWatcher *watcher_ = nullptr;
};

// "Send E-mail to Mailing List...": the send dialog for the list view's selection, shown modally.
void PrepareSendDialog(app::Application &app, const outgoing::ListSelection &selection, QWidget *parent);
// The selection a list view's mode string names ("3" followed by its filter expression); the Search
// tab's is this program's search hits when given.
outgoing::ListSelection selectionOfMode(const std::string &mode, const std::string &modeText,
                                        views::SearchHits *hits = nullptr);
// "Resend this Message..." and "Resend Message": the logged message restored into the send dialog
// (a missing attachment asked about first), which sends it as a new sending.
void ResendLogMessage(app::Application &app, std::int64_t index, QWidget *parent,
                      views::SearchHits *hits = nullptr);

} // namespace orv::ui
