// The desktop's spell checking: the checker for the chosen language (remembered between runs), the
// underlining of misspelt words as one types, and the spell-check command with its dialog.
#pragma once

#include "outgoing/spell/spell_checker.h"

#include <QDialog>
#include <QObject>
#include <QSyntaxHighlighter>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace orv::app {
class Application;
}

namespace orv::ui {

// One checker shared by the highlighters and the dialog of a window. Made on the desktop's thread.
class Spelling : public QObject {
    Q_OBJECT
public:
    // The checker of the language last chosen (else the system's, else en_US), with the personal word
    // list in the settings folder. Throws std::runtime_error when no dictionary is installed.
    explicit Spelling(app::Application &app, QObject *parent = nullptr);
    ~Spelling() override;

    outgoing::SpellChecker &checker() { return *checker_; }
    const std::vector<outgoing::Dictionary> &dictionaries() const { return installed_; }
    // Another installed language: remembered, and every highlighter underlines anew.
    void setLanguage(const std::string &language);
    // Words were ignored or added: the highlighters underline anew.
    void wordsChanged() { emit changed(); }

signals:
    void changed();

private:
    std::string personalList_;
    std::vector<outgoing::Dictionary> installed_;
    std::unique_ptr<outgoing::SpellChecker> checker_;
};

// Underlines the misspelt words of any QTextDocument as it is typed.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(Spelling &spelling, QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    Spelling &spelling_;
};

// Underlines the misspelt words of document while SpellChecking is on; nullptr (nothing underlined)
// while it is off.
SpellHighlighter *underlineMisspelt(app::Application &app, Spelling &spelling, QTextDocument *document);

// The spell-check dialog ("Spelling"): the word not found, "Change To:" with the suggestions, and
// "Change", "Ignore", "Ignore All", "Add to dictionary", Cancel. Shown once per misspelt word.
class TdlgSpellCheck : public QDialog {
    Q_OBJECT
public:
    TdlgSpellCheck(Spelling &spelling, QWidget *parent = nullptr);

    // Walks the misspelt words of document from its start, showing each (selected in view when
    // given); false when the operator cancelled.
    bool checkDocument(QTextDocument *document, QTextEdit *view);

    QComboBox *cboLanguage = nullptr;
    QLineEdit *edtNotFound = nullptr, *edtChangeTo = nullptr;
    QListWidget *lbxSuggestions = nullptr;
    QPushButton *btnChange = nullptr, *btnIgnore = nullptr, *btnIgnoreAll = nullptr, *btnAdd = nullptr,
                *btnCancel = nullptr;

private:
    enum class Action { Change, Ignore, IgnoreAll, Add, Cancel };
    Action ask(const QString &word);
    Spelling &spelling_;
    Action action_ = Action::Cancel;
    bool retry_ = false; // the language changed: the word on show is looked at again
};

// The spell-check command of a message (F7, the toolbar's button): the subject, then the body. Does
// nothing while SpellChecking is off; "Spell checking has been completed." at the end.
void SpellCheckCommand(app::Application &app, Spelling *spelling, QLineEdit *subject, QTextEdit *editor,
                       QWidget *parent);

} // namespace orv::ui
