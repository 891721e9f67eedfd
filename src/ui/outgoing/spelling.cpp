// The desktop's spell checking over the core's Hunspell checker.
#include "ui/outgoing/spelling.h"

#include "app/application.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// QSettings key holding the chosen language; the default is the system locale's name, such as
// "en_GB".
constexpr const char *kLanguageKey = "Spelling/Language";

// The UTF-16 index in text of a byte offset into its UTF-8 form.
int indexOf(const QByteArray &utf8, std::size_t offset) {
    // Decodes the prefix and counts its UTF-16 units. For "café!", byte 5 ('!') maps to index 4,
    // because 'é' takes two bytes but one unit.
    return static_cast<int>(QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(offset)).size());
}
} // namespace

// Finds the installed dictionaries once, and reads the language saved in QSettings, or the system
// locale when none is saved. chooseDictionary picks among the installed dictionaries for it.
// SpellCheckCommand catches std::exception around this construction.
Spelling::Spelling(app::Application &app, QObject *parent)
    : QObject(parent), personalList_(app.settings.SettingsFolder("UserDictionary.txt", false)),
      installed_(outgoing::installedDictionaries()) {
    const QString language = QSettings().value(kLanguageKey, QLocale::system().name()).toString();
    checker_ = std::make_unique<outgoing::SpellChecker>(
        outgoing::chooseDictionary(installed_, language.toStdString()), personalList_);
}

Spelling::~Spelling() = default;

// Replaces the checker. The language saved is the one the new checker reports, which can differ
// from the one asked for, since chooseDictionary picks among installed dictionaries. changed()
// makes each connected highlighter recheck its document.
void Spelling::setLanguage(const std::string &language) {
    checker_ = std::make_unique<outgoing::SpellChecker>(outgoing::chooseDictionary(installed_, language),
                                                        personalList_);
    QSettings().setValue(kLanguageKey, QString::fromStdString(checker_->language()));
    emit changed();
}

SpellHighlighter::SpellHighlighter(Spelling &spelling, QTextDocument *document)
    : QSyntaxHighlighter(document), spelling_(spelling) {
    setObjectName("SpellHighlighter");
    connect(&spelling_, &Spelling::changed, this, &QSyntaxHighlighter::rehighlight);
}

// Qt calls this per block. Misspelt spans come back as UTF-8 byte offsets and are turned into
// UTF-16 start and length for setFormat, which draws a red spell-check underline.
void SpellHighlighter::highlightBlock(const QString &text) {
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(Qt::red);
    const QByteArray utf8 = text.toUtf8();
    for (const outgoing::WordSpan &w : spelling_.checker().misspelt(utf8.toStdString())) {
        const int start = indexOf(utf8, w.start);
        setFormat(start, indexOf(utf8, w.start + w.length) - start, misspelt);
    }
}

// Returns nullptr while spell checking is off in the settings. Otherwise the highlighter is
// parented to the document, which then owns it.
SpellHighlighter *underlineMisspelt(app::Application &app, Spelling &spelling, QTextDocument *document) {
    return app.settings.SpellChecking ? new SpellHighlighter(spelling, document) : nullptr;
}

// Each button records its action and closes the dialog: Cancel rejects, the rest accept. The
// initial language is set before the currentTextChanged connection exists, so filling the combo
// does not call setLanguage.
TdlgSpellCheck::TdlgSpellCheck(Spelling &spelling, QWidget *parent) : QDialog(parent), spelling_(spelling) {
    setObjectName("dlgSpellCheck");
    setWindowTitle("Spelling");
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cboLanguage = new QComboBox(this);
    cboLanguage->setObjectName("cboLanguage");
    for (const auto &d : spelling_.dictionaries())
        cboLanguage->addItem(QString::fromStdString(d.language));
    cboLanguage->setCurrentText(QString::fromStdString(spelling_.checker().language()));
    edtNotFound = new QLineEdit(this);
    edtNotFound->setObjectName("edtNotFound");
    edtNotFound->setReadOnly(true);
    edtChangeTo = new QLineEdit(this);
    edtChangeTo->setObjectName("edtChangeTo");
    lbxSuggestions = new QListWidget(this);
    lbxSuggestions->setObjectName("lbxSuggestions");
    form->addRow("Language:", cboLanguage);
    form->addRow("Not in Dictionary:", edtNotFound);
    form->addRow("Change To:", edtChangeTo);
    form->addRow("Suggestions:", lbxSuggestions);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto button = [&](QPushButton *&b, const char *name, const char *caption, Action action) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, action] {
            action_ = action;
            action == Action::Cancel ? reject() : accept();
        });
    };
    button(btnChange, "btnChange", "Change", Action::Change);
    button(btnIgnore, "btnIgnore", "Ignore", Action::Ignore);
    button(btnIgnoreAll, "btnIgnoreAll", "Ignore All", Action::IgnoreAll);
    button(btnAdd, "btnAdd", "Add to dictionary", Action::Add);
    button(btnCancel, "btnCancel", "Cancel", Action::Cancel);
    btnChange->setDefault(true);
    layout->addLayout(buttons);
    // Picking a suggestion puts it into Change To; a double-click acts as Change.
    connect(lbxSuggestions, &QListWidget::currentTextChanged, edtChangeTo, &QLineEdit::setText);
    connect(lbxSuggestions, &QListWidget::itemDoubleClicked, btnChange, &QPushButton::click);
    connect(cboLanguage, &QComboBox::currentTextChanged, this, [this](const QString &language) {
        spelling_.setLanguage(language.toStdString());
        // The word on show may be right in the other language: the walk looks at it again.
        action_ = Action::Ignore;
        retry_ = true;
        accept();
    });
}

// Change To starts as the word itself, so Change without an edit keeps it. Selecting the first
// suggestion then copies it into Change To. action_ starts as Cancel, so closing the window by any
// other means counts as Cancel.
TdlgSpellCheck::Action TdlgSpellCheck::ask(const QString &word) {
    edtNotFound->setText(word);
    lbxSuggestions->clear();
    edtChangeTo->setText(word);
    for (const std::string &s : spelling_.checker().suggest(word.toStdString()))
        lbxSuggestions->addItem(QString::fromStdString(s));
    if (lbxSuggestions->count() > 0)
        lbxSuggestions->setCurrentRow(0);
    action_ = Action::Cancel;
    retry_ = false;
    exec();
    return action_;
}

// Walks the document block by block, asking about each misspelt word at or after 'from'. Each
// block is rechecked after every answer, so after Ignore All or Add, later copies in the same
// block are no longer reported. Returns false on Cancel, true after the last block.
bool TdlgSpellCheck::checkDocument(QTextDocument *document, QTextEdit *view) {
    QTextBlock block = document->begin();
    int from = 0; // where the walk goes on in the block
    while (block.isValid()) {
        const QString text = block.text();
        const QByteArray utf8 = text.toUtf8();
        int start = -1, length = 0;
        for (const outgoing::WordSpan &w : spelling_.checker().misspelt(utf8.toStdString())) {
            const int s = indexOf(utf8, w.start);
            // Takes the first span in the checker's list that starts at or after 'from'.
            if (s >= from) {
                start = s;
                length = indexOf(utf8, w.start + w.length) - s;
                break;
            }
        }
        if (start < 0) {
            block = block.next();
            from = 0;
            continue;
        }
        QTextCursor cursor(document);
        cursor.setPosition(block.position() + start);
        cursor.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
        // The view gets the selection so the word in question is visible; the subject's temporary
        // document has no view.
        if (view)
            view->setTextCursor(cursor);
        const QString word = cursor.selectedText();
        switch (ask(word)) {
        case Action::Cancel:
            return false;
        case Action::Change: {
            const QString to = edtChangeTo->text();
            cursor.insertText(to);
            // The walk goes on after the replacement: changing "teh" at 0 to "the" gives from = 3.
            from = start + static_cast<int>(to.size());
            continue;
        }
        case Action::IgnoreAll:
            spelling_.checker().ignoreAll(word.toStdString());
            spelling_.wordsChanged();
            break;
        case Action::Add:
            spelling_.checker().addToDictionary(word.toStdString());
            spelling_.wordsChanged();
            break;
        case Action::Ignore:
            break;
        }
        // After a language change, retry_ keeps 'from' at the same word so it is checked in the
        // new language. Otherwise the walk goes on just past the word.
        from = retry_ ? start : start + length;
    }
    return true;
}

// Does nothing while spell checking is off. When no Spelling is passed, one is made for this run
// only and freed on return. The subject is checked first in a temporary document, and Cancel there
// stops before the body. The body is checked in place, and the completion message appears only if
// neither check is cancelled.
void SpellCheckCommand(app::Application &app, Spelling *spelling, QLineEdit *subject, QTextEdit *editor,
                       QWidget *parent) {
    if (!app.settings.SpellChecking)
        return;
    std::unique_ptr<Spelling> own;
    try {
        if (!spelling)
            spelling = (own = std::make_unique<Spelling>(app)).get();
    } catch (const std::exception &e) {
        app.op.warn(std::string("ORV was unable to access the spell checker: ") + e.what());
        return;
    }
    TdlgSpellCheck dialog(*spelling, parent);
    if (subject) {
        QTextDocument text(subject->text());
        const bool done = dialog.checkDocument(&text, nullptr);
        // Written back only when changed, because setText clears the line edit's undo history and
        // selection.
        if (text.toPlainText() != subject->text())
            subject->setText(text.toPlainText());
        if (!done)
            return;
    }
    if (editor) {
        if (!dialog.checkDocument(editor->document(), editor))
            return;
        editor->moveCursor(QTextCursor::Start);
    }
    app.op.inform("Spell checking has been completed.");
}

} // namespace orv::ui
