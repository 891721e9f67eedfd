// The send dialog's HTML side: the Preview page, ready-made HTML loaded from a file, pasted or edited
// in the desktop's HTML editor, and the message saved to a file.
#include "outgoing/message_editing.h"
#include "ui/outgoing/preview_browser.h"
#include "ui/outgoing/rich_text.h"
#include "ui/outgoing/tdlg_send_mail.h"
#include "ui/views/grid_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

namespace orv::ui {

namespace {
// Asked both when HTML is unticked and when the Message Body tab is chosen while custom HTML is
// loaded.
const char *const kCustomHtmlQuestion =
    "You have loaded or pasted HTML directly into ORV.  ORV cannot edit this directly, you should use the "
    "'Editor' function to open it in your preferred editor.  If you change to the Message Body tab your "
    "HTML will be lost.\r\n\r\nAre you sure you want to clear your custom HTML?";

QPushButton *pageButton(QWidget *parent, const char *name, const char *caption, const char *hint) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

// Succeeds only if the file opens (truncated), every byte is written and the flush succeeds. A
// short write returns false, possibly leaving part of the file behind.
bool writeFile(const QString &name, const QByteArray &bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}
} // namespace

// The browser takes stretch 1 so it fills the page, and the trailing stretch packs the buttons to
// the left. Load shares its handler with the toolbar's Open.
QWidget *TdlgSendMail::buildPreviewPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    ShowHTML = new PreviewBrowser(page);
    ShowHTML->setObjectName("ShowHTML");
    ShowHTML->setAccessibleName("Preview");
    layout->addWidget(ShowHTML, 1);
    auto *buttons = new QHBoxLayout;
    btnLoadHTML = pageButton(page, "btnLoadHTML", "Load...", "Load e-mail content from a file");
    btnPasteHTML = pageButton(page, "btnPasteHTML", "Paste", "Paste e-mail content from the clipboard");
    btnEditor =
        pageButton(page, "btnEditor", "Editor...", "Opens the current message in your default HTML editor");
    btnSaveHTML = pageButton(page, "btnSaveHTML", "Save...", "Saves the message as a web page");
    for (QPushButton *b : {btnLoadHTML, btnPasteHTML, btnEditor, btnSaveHTML})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnLoadHTML, &QPushButton::clicked, this, &TdlgSendMail::btnLoadEmailClick);
    connect(btnPasteHTML, &QPushButton::clicked, this, &TdlgSendMail::btnPasteHTMLClick);
    connect(btnEditor, &QPushButton::clicked, this, &TdlgSendMail::btnEditorClick);
    connect(btnSaveHTML, &QPushButton::clicked, this, &TdlgSendMail::btnSaveHTMLClick);
    return page;
}

bool TdlgSendMail::askClearCustomHTML() {
    return app_.op.confirm(kCustomHtmlQuestion);
}

// pageChanged returns at once while silentPage_ is set, so a page change made by code neither asks
// about custom HTML nor rebuilds the preview.
void TdlgSendMail::showPageSilently(int page) {
    silentPage_ = true;
    pgcMessage->setCurrentIndex(page);
    silentPage_ = false;
}

// Moving to Body with custom HTML loaded asks first. A refusal switches back to Preview silently;
// agreement only drops the flag, and edtMessageBody stays until the body is next built. Preview
// rebuilds the body from the draft unless custom HTML is loaded, which is shown as it stands.
void TdlgSendMail::pageChanged(int page) {
    if (silentPage_)
        return;
    app_.logs.debug("pgcMessageChange", "Commence");
    if (page == BodyPage && CustomHTMLLoaded) {
        if (!askClearCustomHTML()) {
            showPageSilently(PreviewPage);
            return;
        }
        CustomHTMLLoaded = false;
    }
    if (page == PreviewPage)
        showPreview(!CustomHTMLLoaded);
    app_.logs.debug("pgcMessageChange", "End");
}

// With regenerate set, edtMessageBody is rebuilt from draft(). If that throws, the error is logged
// and reported, and the preview keeps what it last showed. The browser is given the image sources
// followed by every attachment path.
void TdlgSendMail::showPreview(bool regenerate) {
    std::vector<std::string> pictures = lbxImageSource;
    try {
        if (regenerate) {
            std::vector<std::string> used;
            edtMessageBody = QString::fromStdString(outgoing::GetMessageBody(draft(), used, &app_.logs));
        }
    } catch (const std::exception &e) {
        app_.logs.debug("pgcMessageChange", std::string("Error displaying preview: ") + e.what());
        app_.op.warn(std::string("Error encountered displaying your preview: ") + e.what());
        return;
    }
    for (int i = 0; i < lbxAttachments->count(); ++i)
        pictures.push_back(lbxAttachments->item(i)->text().toStdString());
    ShowHTML->showMessage(edtMessageBody, pictures);
}

// Returns nullopt when the file cannot be opened; otherwise the whole content decoded as UTF-8.
std::optional<QString> TdlgSendMail::readTextFile(const QString &name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// Asks before replacing only when the editor holds text other than whitespace. The kind comes from
// the file name. HTML becomes custom HTML shown as is. RTF goes into the editor through openRtf in
// HTML mode. Text is set as plain text and leaves HTML mode as it was. An open failure or a
// throwing converter ends in a single warning.
void TdlgSendMail::btnLoadEmailClick() {
    if (!editorEmpty() &&
        !app_.op.confirm("Opening a file will erase all of the current text in your message editing area.  "
                         "Are you sure you want to continue?"))
        return;
    const QString filter = "Text and HTML Files (*.htm *.html *.txt *.rtf);;Rich Text Files (*.rtf);;"
                           "HTML Files (*.htm *.html);;Text Files (*.txt);;All Files (*)";
    const QString name = chooseOpenFile ? chooseOpenFile("Open", filter)
                                        : QFileDialog::getOpenFileName(this, "Open", QString(), filter);
    if (name.isEmpty())
        return;
    try {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        switch (outgoing::bodyFileKind(name.toStdString())) {
        case outgoing::BodyFileKind::Html:
            chkHTML->setChecked(true);
            setHtmlMode(true);
            edtMessageBody = QString::fromUtf8(bytes);
            CustomHTMLLoaded = true;
            // The preview looks for relative picture paths in the loaded file's folder.
            ShowHTML->setSearchPaths({QFileInfo(name).absolutePath()}); // its pictures beside it
            showPageSilently(PreviewPage);
            showPreview(false);
            break;
        case outgoing::BodyFileKind::RichText:
            chkHTML->setChecked(true);
            setHtmlMode(true);
            CustomHTMLLoaded = false;
            showPageSilently(BodyPage);
            // openRtf returns an invalid colour when the RTF names none, which clears any earlier
            // page colour.
            pageColour = openRtf(*Editor->document(), bytes.toStdString());
            applyPageColour();
            break;
        case outgoing::BodyFileKind::Text:
            CustomHTMLLoaded = false;
            showPageSilently(BodyPage);
            Editor->setPlainText(QString::fromUtf8(bytes));
            break;
        }
    } catch (const std::exception &e) {
        app_.op.warn(std::string("Load Error: ") + e.what());
    }
}

// HTML on the clipboard is preferred over plain text. Only text that pastedIsHtml accepts switches
// to HTML mode and the Preview page. Either way the paste becomes custom HTML and replaces
// edtMessageBody.
void TdlgSendMail::btnPasteHTMLClick() {
    if (!editorEmpty() &&
        !app_.op.confirm("Pasting a message in preview mode will erase all of the current text "
                         "in your message editing area.  Are you sure you want to continue?"))
        return;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // what a browser or mail program copies comes as HTML; anything else as its text
    const QString text = !data ? QString() : data->hasHtml() ? data->html() : data->text();
    if (text.isEmpty()) {
        app_.op.warn("Paste Error: Clipboard does not contain text!");
        return;
    }
    edtMessageBody = text;
    if (outgoing::pastedIsHtml(text.toStdString())) {
        chkHTML->setChecked(true);
        setHtmlMode(true);
        showPageSilently(PreviewPage);
    }
    CustomHTMLLoaded = true;
    showPreview(false);
}

// Writes edtMessageBody to HTMLMessage.html in tempDir_, watches that file and opens it in the
// editor. The watcher is made once and kept for later calls. OK reloads the file a final time.
// Cancel stops watching and restores the body and flag saved before opening, which also undoes any
// saves already picked up.
void TdlgSendMail::btnEditorClick() {
    const QString name = tempDir_.isValid() ? tempDir_.filePath("HTMLMessage.html") : QString();
    const QString before = edtMessageBody;
    const bool wasCustom = CustomHTMLLoaded;
    if (name.isEmpty() || !writeFile(name, edtMessageBody.toUtf8())) {
        app_.op.warn("Error encountered opening your messsage in your editor");
        return;
    }
    if (!watcher_) {
        // the file is watched: each save in the editor shows in the preview at once
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadFromEditorFile(); });
    }
    watcher_->addPath(name);
    const bool opened =
        openInEditor ? openInEditor(name) : QDesktopServices::openUrl(QUrl::fromLocalFile(name));
    // The path is unwatched again so a later write by anything else is not loaded.
    if (!opened) {
        watcher_->removePath(name);
        app_.op.warn("Error encountered opening your messsage in your editor");
        return;
    }
    if (app_.op.messageBox(
            core::BoxKind::Information, core::Buttons::OkCancel,
            "Your message has been opened in your HTML Editor.  When you have completed editing "
            "of your message:\r\n\r\n1. Click 'Save' in your HTML editor\r\n2. Close your HTML "
            "Editor\r\n3. Click OK to load your changes") == core::Answer::Ok) {
        reloadFromEditorFile();
        return;
    }
    // Cancel: the message as it was before the editor opened
    watcher_->removePath(name);
    edtMessageBody = before;
    CustomHTMLLoaded = wasCustom;
    showPreview(false);
}

// An unreadable file is skipped, leaving the body as it was. Each successful read makes the file's
// text the custom HTML and shows it on Preview.
void TdlgSendMail::reloadFromEditorFile() {
    const QString name = tempDir_.filePath("HTMLMessage.html");
    const auto text = readTextFile(name);
    if (!text)
        return;
    if (watcher_ && !watcher_->files().contains(name))
        watcher_->addPath(name); // an editor that saves by replacing the file
    edtMessageBody = *text;
    CustomHTMLLoaded = true;
    showPageSilently(PreviewPage);
    showPreview(false);
}

// A name without a suffix gets ".rtf". Every suffix except "txt", in any case, saves as RTF with
// the page colour, so "notes.doc" holds RTF and "notes.TXT" holds plain UTF-8 text. The modified
// flag is cleared only after a successful write.
void TdlgSendMail::btnSaveClick() {
    const QString filter = "Rich Text Files (*.rtf);;Text Files (*.txt)";
    QString name = chooseSaveFile ? chooseSaveFile("Save", filter)
                                  : QFileDialog::getSaveFileName(this, "Save", QString(), filter);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += ".rtf";
    if (!CheckOverwriteFile(app_.op, name))
        return;
    const bool rtf = QFileInfo(name).suffix().compare("txt", Qt::CaseInsensitive) != 0;
    const QByteArray bytes = rtf ? QByteArray::fromStdString(writeRtf(*Editor->document(), pageColour))
                                 : Editor->toPlainText().toUtf8();
    if (!writeFile(name, bytes)) {
        app_.op.warn("An error was encountered saving your file.");
        return;
    }
    Editor->document()->setModified(false);
}

// Writes edtMessageBody as it stands: the text last built for the preview, or last loaded, pasted
// or edited. A name without a suffix gets ".html".
void TdlgSendMail::btnSaveHTMLClick() {
    const QString filter = "HTML File (*.html);;HTML File (*.htm)";
    QString name = chooseSaveFile ? chooseSaveFile("Save", filter)
                                  : QFileDialog::getSaveFileName(this, "Save", QString(), filter);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += ".html";
    if (CheckOverwriteFile(app_.op, name) && !writeFile(name, edtMessageBody.toUtf8()))
        app_.op.warn("An error was encountered saving your file.");
}

} // namespace orv::ui
