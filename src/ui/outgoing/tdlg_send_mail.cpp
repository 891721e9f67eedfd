// The send dialog's frame: its controls, the message it holds, the recipients, the test message and
// the sending through the core; the resend of a logged message.
#include "ui/outgoing/tdlg_send_mail.h"

#include "core/logs.h"
#include "core/text.h"
#include "outgoing/mail/send_method.h"
#include "outgoing/mail_log.h"
#include "ui/core/help.h"
#include "ui/incoming/desktop_harvest.h"
#include "ui/outgoing/preview_browser.h"
#include "ui/outgoing/rich_text.h"
#include "ui/outgoing/spelling.h"
#include "ui/outgoing/tdlg_add_recip.h"
#include "ui/outgoing/tdlg_sched_send.h"
#include "views/search_hits.h"
#include "views/view_state.h"

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Creates a named push button. The tooltip is set only when a hint is given, so passing nullptr
// leaves the button without one.
QPushButton *button(QWidget *parent, const char *name, const char *caption, const char *hint = nullptr) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (hint)
        b->setToolTip(hint);
    return b;
}

// The To, Cc and Bcc summaries are read-only; only showCount writes them, from the recipients'
// count view.
QLineEdit *summaryField(QWidget *parent, const char *name) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

// A search's hits are this program's own: the selection reads them, not the table's old flags.
void useSearchHits(outgoing::ListSelection &s, views::SearchHits *hits) {
    // The selection changes only when hits are given and the selection is on the Search tab. Its
    // sql is then replaced by the hits' filter; any other selection passes through unchanged.
    if (hits && s.tabIndex == views::TabSearch)
        s.sql = hits->filter();
}

// Puts a newline between lines but none at the end. For example, {"Regards", "Sales"} gives
// "Regards\nSales", and an empty vector gives "".
std::string joinLines(const std::vector<std::string> &lines) {
    std::string out;
    for (const auto &l : lines)
        out += (out.empty() ? "" : "\n") + l;
    return out;
}
} // namespace

// Members are initialised in the order they are declared. recipients is declared before
// selection_, so it is built from the selection parameter before that parameter is moved into
// selection_. Declaring them in the other order would hand recipients an emptied selection.
TdlgSendMail::TdlgSendMail(app::Application &app, outgoing::ListSelection selection, QWidget *parent)
    : QDialog(parent), recipients(app.services, selection), app_(app), selection_(std::move(selection)) {
    setObjectName("dlgSendMail");
    setWindowTitle("Send message to your mailing list");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The dialog's own copy of the per-email count. request() compares it with the setting to
    // decide whether this sending overrides the setting.
    RecipientsPerEmail = app.settings.MessageRecipientCount;
    auto *layout = new QVBoxLayout(this);

    // recipients: the count line and the three summary fields
    auto *recipientBox = new QGroupBox("Recipients", this);
    auto *recipientForm = new QFormLayout(recipientBox);
    edtTo = summaryField(recipientBox, "edtTo");
    edtCC = summaryField(recipientBox, "edtCC");
    edtBCC = summaryField(recipientBox, "edtBCC");
    recipientForm->addRow("To:", edtTo);
    recipientForm->addRow("Cc:", edtCC);
    recipientForm->addRow("Bcc:", edtBCC);
    auto *countRow = new QHBoxLayout;
    lblcount = new QLabel(recipientBox);
    lblcount->setObjectName("lblcount");
    btnRecipients =
        button(recipientBox, "btnRecipients", "&Recipients...", "Choose who this message is being sent to");
    countRow->addWidget(lblcount, 1);
    countRow->addWidget(btnRecipients);
    recipientForm->addRow(countRow);
    layout->addWidget(recipientBox);

    auto *subjectRow = new QFormLayout;
    edtMessageSubject = new QLineEdit(this);
    edtMessageSubject->setObjectName("edtMessageSubject");
    subjectRow->addRow("&Subject:", edtMessageSubject);
    layout->addLayout(subjectRow);

    Editor = new QTextEdit(this);
    Editor->setObjectName("Editor");
    Editor->setAccessibleName("Message Body");
    // Tab types a tab character in the body instead of moving focus to the next control.
    Editor->setTabChangesFocus(false);
    QFont font = Editor->document()->defaultFont();
    font.setPointSize(12);
    Editor->document()->setDefaultFont(font);
    // tbrMain and tbrFormatting start as null. They are added to the layout only after
    // buildToolbars has run, so this call must come first.
    buildToolbars();
    layout->addWidget(tbrMain);
    layout->addWidget(tbrFormatting);

    pgcMessage = new QTabWidget(this);
    pgcMessage->setObjectName("pgcMessage");
    // Tabs are numbered in the order they are added. The editor is 0 and the preview is 1, which
    // matches BodyPage and PreviewPage.
    pgcMessage->addTab(Editor, "Message Body");
    pgcMessage->addTab(buildPreviewPage(), "Preview");
    layout->addWidget(pgcMessage, 1);

    auto *htmlRow = new QHBoxLayout;
    chkHTML = new QCheckBox("Message is in Rich Text/HTML format", this);
    chkHTML->setObjectName("chkHTML");
    htmlRow->addWidget(chkHTML);
    htmlRow->addStretch();
    auto *htmlHelp = button(this, "btnHTMLHelp", "Help", "Help on Rich Text/HTML messages");
    connect(htmlHelp, &QPushButton::clicked, this, [] { showHelp(3002); });
    htmlRow->addWidget(htmlHelp);
    layout->addLayout(htmlRow);

    auto *attachRow = new QHBoxLayout;
    lbxAttachments = new QListWidget(this);
    lbxAttachments->setObjectName("lbxAttachments");
    lbxAttachments->setAccessibleName("Attachments");
    lbxAttachments->setToolTip("The attachments that will be sent with the message");
    lbxAttachments->setMaximumHeight(70);
    btnAttach = button(this, "btnAttach", "Attach File...");
    btnRemoveAttach = button(this, "btnRemoveAttach", "Remove File...");
    auto *attachButtons = new QVBoxLayout;
    attachButtons->addWidget(btnAttach);
    attachButtons->addWidget(btnRemoveAttach);
    attachRow->addWidget(lbxAttachments, 1);
    attachRow->addLayout(attachButtons);
    layout->addLayout(attachRow);

    auto *buttons = new QHBoxLayout;
    btnTest = button(this, "btnTest", "Send &Test Message",
                     "Sent a single copy of this message to the address using a default address");
    btnSchedule = button(this, "btnSchedule", "Scheduled Send...",
                         "Allows you to delay the sending of your message or send them in batches");
    btnSend = button(this, "btnSend", "Send Message!", "Commences sending of messages to your mailing list.");
    btnSend->setDefault(true);
    btnCancel = button(this, "btnCancel", "Cancel");
    buttons->addWidget(helpButton(this, 306));
    buttons->addWidget(btnTest);
    buttons->addStretch();
    buttons->addWidget(btnSchedule);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnRecipients, &QPushButton::clicked, this, &TdlgSendMail::chooseRecipients);
    connect(chkHTML, &QCheckBox::clicked, this, &TdlgSendMail::chkHTMLClick);
    connect(pgcMessage, &QTabWidget::currentChanged, this, &TdlgSendMail::pageChanged);
    connect(btnAttach, &QPushButton::clicked, this, &TdlgSendMail::btnAttachClick);
    // Double-clicking an attachment runs the same handler as "Attach File...".
    connect(lbxAttachments, &QListWidget::itemDoubleClicked, this, &TdlgSendMail::btnAttachClick);
    connect(btnRemoveAttach, &QPushButton::clicked, this, &TdlgSendMail::btnRemoveAttachClick);
    connect(btnTest, &QPushButton::clicked, this, &TdlgSendMail::SendTestClick);
    connect(btnSchedule, &QPushButton::clicked, this, &TdlgSendMail::scheduleSending);
    connect(btnSend, &QPushButton::clicked, this, &TdlgSendMail::btnSendClick);
    // Cancel calls the base reject directly and so closes without the confirmation. Escape and the
    // close box go through the overriding reject, which asks first.
    connect(btnCancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });

    // as the dialog opens: the signature, the remembered format, the recipients counted
    if (!app.settings.Signature.empty())
        Editor->setPlainText("\n" + QString::fromStdString(joinLines(app.settings.Signature)));
    // setChecked does not emit clicked, so chkHTMLClick does not run here. setHtmlMode is called
    // on the next line to apply the remembered format.
    chkHTML->setChecked(app.settings.chkhtmlchecked);
    setHtmlMode(chkHTML->isChecked());
    // The dialog's choice starts with the same ignore-invalid flag as the recipients object.
    recipientChoice.ignoreInvalid = recipients.ignoreInvalid;
    // showCount passes the current per-email count and merge-field flag to recipients before the
    // first count.
    showCount();
    // Misspelt words underlined as they are typed; without a dictionary the spell-check command says
    // why when it is used.
    try {
        // If constructing Spelling throws, spelling_ stays null and checkSpelling passes null on.
        // The dialog still opens without underlining.
        spelling_ = new Spelling(app, this);
        underlineMisspelt(app, *spelling_, Editor->document());
    } catch (const std::exception &) {
        core::debugCaught("Spelling", &app.logs);
    }
    Editor->setFocus();
    resize(760, 680);
}

TdlgSendMail::~TdlgSendMail() = default;

// The body is restored in one of three ways: ready-made HTML, rich text through openRtf, or plain
// text. Every page switch is silent, so page-change handling does not rebuild or clear what was
// restored.
void TdlgSendMail::fillFrom(const outgoing::RestoredMessage &restored) {
    const outgoing::MessageDraft &d = restored.draft;
    edtMessageSubject->setText(QString::fromStdString(d.subject));
    chkHTML->setChecked(d.isHtml);
    setHtmlMode(d.isHtml);
    lbxAttachments->clear();
    for (const auto &a : d.attachments)
        lbxAttachments->addItem(QString::fromStdString(a));
    if (d.isHtml && d.customHtmlLoaded) {
        // The loaded HTML is kept only in edtMessageBody and the editor is emptied. The preview is
        // shown without regenerating, so the loaded HTML is not overwritten by HTML generated from
        // the empty editor.
        edtMessageBody = QString::fromStdString(d.customHtml);
        Editor->clear();
        CustomHTMLLoaded = true;
        showPageSilently(PreviewPage);
        showPreview(false);
    } else if (d.isHtml) {
        // openRtf fills the document and returns the page colour; applyPageColour then shows that
        // colour in the editor.
        pageColour = openRtf(*Editor->document(), d.editorText);
        applyPageColour();
        showPageSilently(BodyPage);
    } else {
        Editor->setPlainText(QString::fromStdString(d.editorText));
        showPageSilently(BodyPage);
    }
    if (restored.manualRecipients) {
        // typed recipients are not logged: they are to be typed again
        recipientChoice.mode = outgoing::RecipientMode::Manual;
        recipients.setMode(outgoing::RecipientMode::Manual);
    } else if (!recipients.selectionAvailable()) {
        recipientChoice.mode = outgoing::RecipientMode::All;
        recipients.setMode(outgoing::RecipientMode::All);
    }
    // Recounts after the mode change so the count line and summaries match the restored message.
    showCount();
}

outgoing::MessageDraft TdlgSendMail::draft() const {
    outgoing::MessageDraft d;
    d.subject = edtMessageSubject->text().toStdString();
    d.isHtml = chkHTML->isChecked();
    // editorPlain is filled in every mode. editorText depends on the mode: rich text for HTML from
    // the editor, left empty for ready-made HTML, and a copy of the plain text otherwise.
    d.editorPlain = Editor->toPlainText().toStdString();
    if (d.isHtml && CustomHTMLLoaded) {
        d.customHtmlLoaded = true;
        d.customHtml = edtMessageBody.toStdString();
    } else if (d.isHtml) {
        d.editorText = writeRtf(*Editor->document(), pageColour);
        // An invalid pageColour means no page colour is set, so the draft's pageColour is left as
        // default.
        if (pageColour.isValid())
            d.pageColour = core::ColorToHTML(pageColour.red(), pageColour.green(), pageColour.blue());
    } else {
        d.editorText = d.editorPlain;
    }
    for (int i = 0; i < lbxAttachments->count(); ++i)
        d.attachments.push_back(lbxAttachments->item(i)->text().toStdString());
    d.imageSource = lbxImageSource;
    d.links = lbxLinks;
    return d;
}

app::SendRequest TdlgSendMail::request() const {
    app::SendRequest r;
    r.draft = draft();
    r.selection = selection_;
    r.recipients = recipientChoice;
    // The override applies to this sending only. For example, a setting of 250 with the dialog at
    // 50 sends perEmail 50. With both at 250, perEmail stays as recipientChoice holds it.
    if (RecipientsPerEmail != app_.settings.MessageRecipientCount)
        r.recipients.perEmail = RecipientsPerEmail; // this sending only: the setting stays
    return r;
}

app::SendNotices TdlgSendMail::notices() const {
    app::SendNotices n;
    // Only the SMTP settings callback goes to the core. If it is unset, that choice stops rather
    // than opening a dialog.
    n.smtpSettingsDialog = smtpSettingsDialog;
    return n;
}

void TdlgSendMail::btnSendClick() {
    setEnabled(false); // the dialog cannot be used twice while its sending runs
    const app::SendResult result = app::sendMessage(app_, request(), notices());
    setEnabled(true);
    // The dialog closes only when the sending ran and succeeded. Any other end leaves it open with
    // the message intact.
    if (result.end == app::SendResult::End::Ran && result.ok)
        accept();
}

void TdlgSendMail::SendTestClick() {
    app::SendRequest r = request();
    const int method = app_.settings.EmailMethod;
    r.testAddress = "";
    // Only SMTP and the relay server ask for an address. Other methods send with an empty
    // testAddress. A cancelled or blank answer sends nothing, and the address is trimmed before
    // use.
    if (method == outgoing::MethodSMTP || method == outgoing::MethodServer) {
        auto address =
            app_.op.inputBox("Test Message Recipient", "Enter an e-mail address to send a test to", "");
        if (!address || core::trim(*address).empty())
            return;
        r.testAddress = core::trim(*address);
    }
    setEnabled(false);
    // The result is not checked; after a test the dialog always stays open.
    app::sendMessage(app_, r, notices());
    setEnabled(true);
}

// Pushes RecipientsPerEmail and UsesMergeFields into recipients before recounting, so any change
// to either needs a showCount call to appear.
void TdlgSendMail::showCount() {
    recipients.RecipientsPerEmail = RecipientsPerEmail;
    recipients.UsesMergeFields = UsesMergeFields;
    try {
        recipients.recount();
    } catch (const std::exception &) {
        // a selection the list no longer reads (a stored filter): the count line stays as it was and
        // the sending reports the failure when it generates the list
        core::debugCaught("ShowRecipientCount", &app_.logs);
        return;
    }
    const auto &v = recipients.countView();
    lblcount->setText(QString::fromStdString(v.lblcount));
    edtTo->setText(QString::fromStdString(v.edtTo));
    edtCC->setText(QString::fromStdString(v.edtCC));
    edtBCC->setText(QString::fromStdString(v.edtBCC));
}

void TdlgSendMail::chooseRecipients() {
    TdlgAddRecip dialog(app_, recipientChoice, this);
    // An empty harvest becomes nullopt, so the recipients dialog treats "nothing found" the same
    // as a cancel.
    dialog.scanMailFolder = [this]() -> std::optional<std::vector<std::string>> {
        std::vector<std::string> found = harvestForSendDialog(app_, this);
        if (found.empty())
            return std::nullopt; // cancelled, or nothing found (already said)
        return found;
    };
    dialog.setRecipientsPerEmail(RecipientsPerEmail);
    dialog.setSelection(selection_);
    dialog.exec();

    // The choice made there becomes the sending's, counted in this dialog's own line.
    const auto mode = recipientChoice.mode.value_or(outgoing::RecipientMode::All);
    recipients.ignoreInvalid = recipientChoice.ignoreInvalid;
    recipients.setManualLines(recipientChoice.manualLines);
    try {
        // A failure here is only logged. showCount below counts again, and it keeps the old count
        // line if that count also fails.
        recipients.setMode(mode);
    } catch (const std::exception &) {
        core::debugCaught("rdballClick", &app_.logs); // counted again below, where a failure is kept
    }
    showCount();
}

void TdlgSendMail::checkSpelling() {
    SpellCheckCommand(app_, spelling_, edtMessageSubject, Editor, this);
}

void TdlgSendMail::scheduleSending() {
    // The schedule item keeps the message and its send list; the dialog's work is then done.
    TdlgSchedSend dialog(app_, request(), this);
    // The send dialog closes only when the schedule dialog was accepted; cancelling it returns to
    // the message.
    if (dialog.exec() == QDialog::Accepted)
        accept();
}

void TdlgSendMail::reject() {
    // Closes only on a yes; a no leaves the dialog and its message open.
    if (app_.op.confirm("Are you sure that you want to close and loose the current message?"))
        QDialog::reject();
}

void TdlgSendMail::done(int result) {
    // done runs for accept and reject alike, so the HTML box's state is remembered on every close,
    // including Cancel.
    app_.settings.chkhtmlchecked = chkHTML->isChecked();
    QDialog::done(result);
}

outgoing::ListSelection selectionOfMode(const std::string &mode, const std::string &modeText,
                                        views::SearchHits *hits) {
    outgoing::ListSelection s;
    // A leading digit selects the tab through viewTabOfDigit, and the rest becomes the filter. For
    // example, "3abc" gives the tab for '3' and the filter "abc". An empty string or a non-digit
    // start leaves the tab and filter at their defaults.
    if (!mode.empty() && mode[0] >= '0' && mode[0] <= '9') {
        s.tabIndex = core::viewTabOfDigit(mode[0]);
        s.filter = mode.substr(1);
    }
    s.modeText = modeText;
    useSearchHits(s, hits);
    return s;
}

void PrepareSendDialog(app::Application &app, const outgoing::ListSelection &selection, QWidget *parent) {
    // With no open database the command does nothing.
    if (!app.db.DatabaseOpen)
        return;
    TdlgSendMail dialog(app, selection, parent);
    dialog.exec();
}

void ResendLogMessage(app::Application &app, std::int64_t index, QWidget *parent, views::SearchHits *hits) {
    try {
        // An index of 0 or below is never read. Together with a missing record or one with both
        // subject and body empty, it only beeps.
        const auto record = index > 0 ? outgoing::readMailLog(app.db, index) : std::nullopt;
        if (!record || (record->subject.empty() && record->body.empty())) {
            app.op.beep();
            return;
        }
        auto restored = outgoing::restoreLogMessage(app.services, *record);
        if (!restored)
            return; // No to a missing attachment
        // The search hits go into the selection before the dialog is constructed, because the
        // constructor already counts the recipients.
        useSearchHits(restored->selection, hits);
        TdlgSendMail dialog(app, restored->selection, parent);
        dialog.fillFrom(*restored);
        dialog.exec();
    } catch (const std::exception &e) {
        // Any exception while reading, restoring or showing the message ends in one warning, and
        // the dialog is not shown or is closed.
        app.op.warn(std::string("An error was displaying your message: \r\n") + e.what());
    }
}

} // namespace orv::ui
