// The send dialog's editor: its toolbars and keys, the formatting of the selection, plain text
// versus rich text, pictures and links as markers, merge fields and the attachments.
#include "outgoing/message_editing.h"
#include "ui/core/help.h"
#include "ui/outgoing/rich_text.h"
#include "ui/outgoing/tdlg_create_link.h"
#include "ui/outgoing/tdlg_default_field_vals.h"
#include "ui/outgoing/tdlg_send_mail.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace orv::ui {

namespace {
// Each indent step is 14 × 96 / 72 ≈ 18.67 pixels. indent() adds this to a block's first-line
// indent or takes it away.
constexpr double kIndentStep = 14 * 96.0 / 72; // 14 points, in the document's pixels

// Adds an action to the bar with a themed icon. The tooltip is the text with each '&' removed, so
// "&Save" shows as "Save". An empty keys string, the default, leaves the action with no shortcut.
QAction *action(QToolBar *bar, const char *name, const char *text, const char *icon, const char *keys = "") {
    QAction *a = bar->addAction(QIcon::fromTheme(icon), text);
    a->setObjectName(name);
    a->setToolTip(QString(text).remove('&'));
    if (*keys)
        a->setShortcut(QKeySequence(keys));
    return a;
}
} // namespace

// Builds both toolbars, their actions and combos, and wires them up. Editor must already exist,
// because cut, copy, paste, undo and the editor's signals connect straight to it. tbrMain is
// created before buildFieldMenu runs, because that call adds its button to tbrMain.
void TdlgSendMail::buildToolbars() {
    tbrMain = new QToolBar(this);
    tbrMain->setObjectName("tbrMain");
    tbrMain->setAccessibleName("Message tools");
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOpen = action(tbrMain, "actOpen", "Open...", "document-open");
    actSave = action(tbrMain, "actSave", "&Save", "document-save");
    actPrint = action(tbrMain, "actPrint", "&Print", "document-print", "Ctrl+P");
    actSpelling = action(tbrMain, "actSpelling", "Spelling", "tools-check-spelling", "F7");
    // Called here so the field button sits after Spelling and before the image action on tbrMain.
    buildFieldMenu();
    actImage = action(tbrMain, "actImage", "Insert an image", "insert-image");
    actLink = action(tbrMain, "actLink", "Insert a link", "insert-link", "Ctrl+K");
    tbrMain->addSeparator();
    actCut = action(tbrMain, "actCut", "Cu&t", "edit-cut");
    actCopy = action(tbrMain, "actCopy", "&Copy", "edit-copy");
    actPaste = action(tbrMain, "actPaste", "&Paste", "edit-paste");
    actUndo = action(tbrMain, "actUndo", "&Undo", "edit-undo");
    actBackground = action(tbrMain, "actBackground", "Background colour", "color-fill");

    tbrFormatting = new QToolBar(this);
    tbrFormatting->setObjectName("tbrFormatting");
    tbrFormatting->setAccessibleName("Formatting");
    cmbFont = new QFontComboBox(tbrFormatting);
    cmbFont->setObjectName("cmbFont");
    cmbFont->setAccessibleName("Font");
    tbrFormatting->addWidget(cmbFont);
    cmbSize = new QComboBox(tbrFormatting);
    cmbSize->setObjectName("cmbSize");
    cmbSize->setAccessibleName("Font size");
    // The combo is editable so a size that is not in the list can be typed; textActivated then
    // carries the typed text.
    cmbSize->setEditable(true);
    for (const char *size : {"8", "10", "12", "14", "18", "24", "36"})
        cmbSize->addItem(size);
    tbrFormatting->addWidget(cmbSize);
    actTextColour = action(tbrFormatting, "actTextColour", "Text colour", "format-text-color");
    actBold = action(tbrFormatting, "actBold", "Bold", "format-text-bold", "Ctrl+B");
    actItalic = action(tbrFormatting, "actItalic", "Italic", "format-text-italic");
    actUnderline = action(tbrFormatting, "actUnderline", "Underline", "format-text-underline", "Ctrl+U");
    actLeft = action(tbrFormatting, "actLeft", "Align left", "format-justify-left", "Ctrl+L");
    actCentre = action(tbrFormatting, "actCentre", "Centre", "format-justify-center", "Ctrl+E");
    actRight = action(tbrFormatting, "actRight", "Align right", "format-justify-right", "Ctrl+R");
    actBullets = action(tbrFormatting, "actBullets", "Bullets", "format-list-unordered");
    actUnIndent =
        action(tbrFormatting, "actUnIndent", "Decrease indent", "format-indent-less", "Ctrl+Shift+M");
    actIndent = action(tbrFormatting, "actIndent", "Increase indent", "format-indent-more", "Ctrl+M");
    // Only these actions toggle. Their checked state is also set back from the editor by
    // mirrorFormat and updateButtons, not only by clicks.
    for (QAction *a : {actBold, actItalic, actUnderline, actLeft, actCentre, actRight, actBullets})
        a->setCheckable(true);

    connect(actOpen, &QAction::triggered, this, &TdlgSendMail::btnLoadEmailClick);
    connect(actSave, &QAction::triggered, this, &TdlgSendMail::btnSaveClick);
    connect(actPrint, &QAction::triggered, this, &TdlgSendMail::btnPrintClick);
    connect(actSpelling, &QAction::triggered, this, &TdlgSendMail::checkSpelling);
    connect(actImage, &QAction::triggered, this, &TdlgSendMail::btnImageClick);
    connect(actLink, &QAction::triggered, this, &TdlgSendMail::btnLinkClick);
    connect(actCut, &QAction::triggered, Editor, &QTextEdit::cut);
    connect(actCopy, &QAction::triggered, Editor, &QTextEdit::copy);
    connect(actPaste, &QAction::triggered, Editor, &QTextEdit::paste);
    connect(actUndo, &QAction::triggered, Editor, &QTextEdit::undo);
    connect(actBackground, &QAction::triggered, this, &TdlgSendMail::btnBackgroundClick);
    connect(actTextColour, &QAction::triggered, this, &TdlgSendMail::btnTextColourClick);
    // Each toggle builds a format that holds only its one property, so mergeFormat leaves the rest
    // of the selection's formatting alone. 'on' is the action's new checked state.
    connect(actBold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(actItalic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(actUnderline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    connect(cmbFont, &QFontComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    connect(cmbSize, &QComboBox::textActivated, this, [this](const QString &size) {
        if (size.toDouble() <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size.toDouble());
        mergeFormat(f);
    });
    // Shared by the three alignment actions; updateButtons then re-checks all three buttons from
    // the editor's actual alignment.
    auto align = [this](Qt::Alignment a) {
        Editor->setAlignment(a);
        updateButtons();
    };
    // AlignAbsolute keeps left as left and right as right, even in right-to-left text.
    connect(actLeft, &QAction::triggered, this, [align] { align(Qt::AlignLeft | Qt::AlignAbsolute); });
    connect(actCentre, &QAction::triggered, this, [align] { align(Qt::AlignHCenter); });
    connect(actRight, &QAction::triggered, this, [align] { align(Qt::AlignRight | Qt::AlignAbsolute); });
    // Turning the action on makes the selected blocks a disc list. Turning it off takes only the
    // cursor's block out of its list and sets that block's indent to 0. When the cursor is in no
    // list, only updateButtons runs.
    connect(actBullets, &QAction::triggered, this, [this](bool on) {
        QTextCursor c = Editor->textCursor();
        if (on) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList *list = c.currentList()) {
            list->remove(c.block());
            QTextBlockFormat f = c.blockFormat();
            f.setIndent(0);
            c.setBlockFormat(f);
        }
        updateButtons();
    });
    connect(actIndent, &QAction::triggered, this, [this] { indent(true); });
    connect(actUnIndent, &QAction::triggered, this, [this] { indent(false); });

    // The editor's own menu (also the Menu key) repeats the toolbar's message commands.
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // The standard menu is built fresh for each request and owned by the unique_ptr, so it is
    // deleted once exec returns; popField is only added to it, so it survives for the toolbar
    // button. Image, link, spelling and background appear only while visible; updateButtons hides
    // spelling when it is switched off in the settings.
    connect(Editor, &QTextEdit::customContextMenuRequested, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu(Editor->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addAction(actOpen);
        popField->setTitle("Insert Field");
        menu->addMenu(popField);
        for (QAction *a : {actImage, actLink, actSpelling, actBackground})
            if (a->isVisible())
                menu->addAction(a);
        // The signal gives the point in viewport coordinates, so it is mapped from the viewport to
        // the screen; exec blocks until the menu closes.
        menu->exec(Editor->viewport()->mapToGlobal(at));
    });
    // mirrorFormat makes the format controls follow the character format at the cursor. The other
    // four connections refresh enabled states when the cursor, selection, undo stack or clipboard
    // changes.
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, &TdlgSendMail::mirrorFormat);
    connect(Editor, &QTextEdit::cursorPositionChanged, this, &TdlgSendMail::updateButtons);
    connect(Editor, &QTextEdit::copyAvailable, this, &TdlgSendMail::updateButtons);
    connect(Editor, &QTextEdit::undoAvailable, this, &TdlgSendMail::updateButtons);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TdlgSendMail::updateButtons);
}

// Adds one action per merge field, then the default-values editor and help. With InstantPopup, a
// click on btnfield opens the menu at once; the button has no action of its own.
void TdlgSendMail::buildFieldMenu() {
    popField = new QMenu(this);
    popField->setObjectName("popField");
    for (const auto &item : outgoing::mergeFieldItems()) {
        QAction *a = popField->addAction(item.caption);
        a->setToolTip(item.field);
        // The field is copied into the lambda, so the connection keeps its own string rather than
        // referring to the loop's list item.
        const std::string field = item.field;
        connect(a, &QAction::triggered, this, [this, field] { insertField(field); });
    }
    popField->addSeparator();
    connect(popField->addAction("Edit Default Field Values..."), &QAction::triggered, this,
            &TdlgSendMail::editDefaultFieldValues);
    popField->addSeparator();
    connect(popField->addAction("Help with customisation of messages..."), &QAction::triggered, this,
            [] { showHelp(3001); });
    btnfield = new QToolButton(tbrMain);
    btnfield->setObjectName("btnfield");
    btnfield->setText("Insert Field");
    btnfield->setIcon(QIcon::fromTheme("insert-text"));
    btnfield->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnfield->setToolTip(
        "Insert a custom field, for example add the users name or e-mail address to the message");
    btnfield->setMenu(popField);
    btnfield->setPopupMode(QToolButton::InstantPopup);
    tbrMain->addWidget(btnfield);
}

// Enables the edit commands from the cursor and the undo and clipboard state. Everything that only
// suits rich text is enabled only while chkHTML is checked, and the formatting toolbar is hidden
// otherwise. chkHTML may not exist yet on an early call; the editor then counts as plain.
void TdlgSendMail::updateButtons() {
    const bool html = chkHTML && chkHTML->isChecked();
    const QTextCursor c = Editor->textCursor();
    actCut->setEnabled(c.hasSelection());
    actCopy->setEnabled(c.hasSelection());
    actUndo->setEnabled(Editor->document()->isUndoAvailable());
    actPaste->setEnabled(Editor->canPaste());
    for (QAction *a : tbrFormatting->actions())
        a->setEnabled(html);
    cmbFont->setEnabled(html);
    cmbSize->setEnabled(html);
    actImage->setEnabled(html);
    actLink->setEnabled(html);
    actBackground->setEnabled(html);
    // Spelling follows the setting on every call, so changing it takes effect at the next refresh.
    actSpelling->setVisible(app_.settings.SpellChecking);
    actSpelling->setEnabled(app_.settings.SpellChecking);
    tbrFormatting->setVisible(html);
    const Qt::Alignment a = Editor->alignment();
    actCentre->setChecked(a & Qt::AlignHCenter);
    actRight->setChecked((a & Qt::AlignRight) != 0);
    // Left is checked whenever neither the centre bit nor the right bit is set.
    // AlignRight|AlignAbsolute checks only Right; AlignJustify has neither bit, so it checks Left.
    actLeft->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight)));
    actBullets->setChecked(c.currentList() != nullptr);
}

// The signal blockers keep the combos from emitting while they are set to show the cursor's
// format. Any weight above Normal counts as bold, so DemiBold checks Bold.
void TdlgSendMail::mirrorFormat(const QTextCharFormat &format) {
    const QSignalBlocker fontBlock(cmbFont), sizeBlock(cmbSize);
    actBold->setChecked(format.fontWeight() > QFont::Normal);
    actItalic->setChecked(format.fontItalic());
    actUnderline->setChecked(format.fontUnderline());
    // An empty family list shows the document's default font family.
    const QString family = format.fontFamilies().toStringList().value(0);
    cmbFont->setCurrentFont(QFont(family.isEmpty() ? Editor->document()->defaultFont().family() : family));
    // The size shown is the format's own size if it has one, else 12 in HTML mode, else the
    // document's default. A default font sized in pixels has pointSizeF -1, which the check on the
    // next line turns into 12.
    const qreal size = format.fontPointSize() > 0        ? format.fontPointSize()
                       : chkHTML && chkHTML->isChecked() ? 12
                                                         : Editor->document()->defaultFont().pointSizeF();
    cmbSize->setEditText(QString::number(size > 0 ? size : 12));
}

// Merges into the selection and into the editor's current character format, so the selected text
// and the text typed next both carry the change. Focus goes back to the editor, since a toolbar or
// combo just had it.
void TdlgSendMail::mergeFormat(const QTextCharFormat &format) {
    QTextCursor c = Editor->textCursor();
    c.mergeCharFormat(format);
    Editor->mergeCurrentCharFormat(format);
    Editor->setFocus();
}

// An invalid pageColour, meaning none chosen, brings back the dialog's own Base colour, so
// clearing pageColour removes a tint.
void TdlgSendMail::applyPageColour() {
    QPalette p = Editor->palette();
    p.setColor(QPalette::Base, pageColour.isValid() ? pageColour : palette().color(QPalette::Base));
    Editor->setPalette(p);
}

// Rich-text pasting and the Preview tab are available only in HTML mode.
void TdlgSendMail::setHtmlMode(bool on) {
    Editor->setAcceptRichText(on);
    pgcMessage->setTabVisible(PreviewPage, on);
    updateButtons();
}

// Switching HTML off while custom HTML is loaded asks first. On refusal the box is re-checked with
// its signals blocked, so this slot is not entered again. In both directions, the editor's plain
// text becomes edtMessageBody. Switching on keeps the editor's text as it is.
void TdlgSendMail::chkHTMLClick(bool on) {
    if (!on && CustomHTMLLoaded && !askClearCustomHTML()) {
        const QSignalBlocker block(chkHTML);
        chkHTML->setChecked(true);
        return;
    }
    const QString plain = Editor->toPlainText();
    edtMessageBody = plain;
    if (!on) {
        CustomHTMLLoaded = false;
        // Changed silently so pageChanged does not ask about custom HTML a second time.
        showPageSilently(BodyPage);
        pageColour = QColor();
        applyPageColour();
        Editor->clear();
        // Resetting the current format stops the plain text from taking on the last font or colour
        // at the cursor.
        Editor->setCurrentCharFormat(QTextCharFormat());
        // Markers are numbered by their place in lbxImageSource and lbxLinks, so the counts tell
        // removeMarkers which numbers exist. Both lists are emptied afterwards, so numbering
        // starts from 1 again.
        Editor->setPlainText(QString::fromStdString(
            outgoing::removeMarkers(plain.toStdString(), lbxImageSource.size(), lbxLinks.size())));
        lbxImageSource.clear();
        lbxLinks.clear();
    }
    setHtmlMode(on);
}

void TdlgSendMail::btnImageClick() {
    // When chooseOpenFile is set it replaces the file dialog and is given no filter. An empty
    // result means nothing was chosen.
    const QString file =
        chooseOpenFile
            ? chooseOpenFile("Insert an image", "")
            : QFileDialog::getOpenFileName(this, "Insert an image", QString(),
                                           "HTML Supported Images (*.jpg *.jpeg *.gif *.png);;All Files (*)");
    if (!file.isEmpty())
        insertImage(file);
}

// The path is added first, so the marker's number is the new count: the third image inserts
// imageMarker(3). The marker goes in as plain text at the cursor and replaces any selection.
void TdlgSendMail::insertImage(const QString &path) {
    lbxImageSource.push_back(path.toStdString());
    Editor->insertPlainText(QString::fromStdString(outgoing::imageMarker(lbxImageSource.size())));
}

void TdlgSendMail::btnLinkClick() {
    TdlgCreateLink dialog(this);
    // A cancelled dialog or an empty target inserts nothing; an empty link text is still passed
    // on.
    if (dialog.exec() == QDialog::Accepted && !dialog.target().isEmpty())
        insertLink(dialog.target(), dialog.linkText());
}

// Numbered like images: the nth link added inserts linkPiece(n, text).
void TdlgSendMail::insertLink(const QString &target, const QString &text) {
    lbxLinks.push_back(target.toStdString());
    Editor->insertPlainText(QString::fromStdString(outgoing::linkPiece(lbxLinks.size(), text.toStdString())));
}

// UsesMergeFields and the stale mark are set before the check, so they stay set even when
// GetSalutationCheck returns false and nothing is inserted.
void TdlgSendMail::insertField(const std::string &field) {
    UsesMergeFields = true;
    recipients.markStale();
    if (!outgoing::GetSalutationCheck(app_.op, false, "", "", UsesMergeFields, RecipientsPerEmail))
        return;
    showCount();
    // the field goes where the operator was typing: the subject or the body (a menu takes no focus)
    if (focusWidget() == edtMessageSubject) {
        edtMessageSubject->insert(QString::fromStdString(field));
        edtMessageSubject->setFocus();
    } else {
        Editor->insertPlainText(QString::fromStdString(field));
        Editor->setFocus();
    }
}

void TdlgSendMail::editDefaultFieldValues() {
    // The settings are saved only when the dialog is accepted.
    TdlgDefaultFieldVals dialog(app_.settings, this);
    if (dialog.exec() == QDialog::Accepted)
        app_.saveSettings();
}

// Changes the first-line text indent, not the indent level, and never goes below 0: from 10 px, an
// un-indent gives max(0, 10 − 18.67) = 0. The format is read from the cursor's block, and
// setBlockFormat applies it to every block in the selection.
void TdlgSendMail::indent(bool more) {
    QTextCursor c = Editor->textCursor();
    QTextBlockFormat f = c.blockFormat();
    f.setTextIndent(std::max(0.0, f.textIndent() + (more ? kIndentStep : -kIndentStep)));
    c.setBlockFormat(f);
}

void TdlgSendMail::btnBackgroundClick() {
    // The chooser opens at the current page colour, or at the editor's Base colour when none is
    // set. Cancel returns an invalid colour and changes nothing. The kept pageColour is what
    // writeRtf saves as the page background.
    const QColor current = pageColour.isValid() ? pageColour : Editor->palette().color(QPalette::Base);
    const QColor chosen = chooseColour ? chooseColour(current) : QColorDialog::getColor(current, this);
    if (!chosen.isValid())
        return;
    pageColour = chosen;
    applyPageColour();
}

void TdlgSendMail::btnTextColourClick() {
    // Same pattern as the background: the chooser starts from the text colour at the cursor, and
    // the choice is merged as the foreground of the selection and of what is typed next.
    const QColor current = Editor->textColor();
    const QColor chosen = chooseColour ? chooseColour(current) : QColorDialog::getColor(current, this);
    if (!chosen.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(chosen);
    mergeFormat(f);
}

void TdlgSendMail::btnAttachClick() {
    // chooseAttachments, when set, replaces the file dialog. Every file chosen is appended, even
    // if it is already listed.
    const QStringList files =
        chooseAttachments ? chooseAttachments()
                          : QFileDialog::getOpenFileNames(this, "Attach File", QString(), "All Files (*)");
    for (const QString &f : files)
        lbxAttachments->addItem(f);
}

void TdlgSendMail::btnRemoveAttachClick() {
    // Only an item that is both current and selected is removed; deleting a QListWidgetItem takes
    // it out of its list.
    if (QListWidgetItem *item = lbxAttachments->currentItem(); item && item->isSelected())
        delete item;
    else
        app_.op.beep();
}

void TdlgSendMail::btnPrintClick() {
    QPrinter printer;
    // printerChoice, when set, replaces the print dialog and returns whether to print.
    if (printerChoice ? !printerChoice(printer) : QPrintDialog(&printer, this).exec() != QDialog::Accepted)
        return;
    Editor->document()->print(&printer); // the printer makes the copies chosen in its dialog
}

// Whitespace-only text counts as empty, so "  \n" does not make load or paste ask before replacing
// it.
bool TdlgSendMail::editorEmpty() const {
    return Editor->document()->isEmpty() || Editor->toPlainText().trimmed().isEmpty();
}

} // namespace orv::ui
