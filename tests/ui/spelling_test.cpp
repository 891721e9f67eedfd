// Spell checking on the desktop: misspelt words underlined as they are typed into any text document,
// the spell-check command correcting the subject and the body through its dialog (Change, Ignore All,
// Add to dictionary, Cancel), and nothing while SpellChecking is off.
#include "app/application.h"
#include "modal_driver.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/outgoing/spelling.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <filesystem>

namespace orv::test {
namespace {

// The underlined stretches of the document's first block, as text.
std::vector<QString> underlined(QTextDocument *doc) {
    std::vector<QString> out;
    const QTextBlock block = doc->begin();
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out.push_back(block.text().mid(r.start, r.length));
    return out;
}

class Spelling : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    void SetUp() override { std::filesystem::create_directories(home.path() + "Config"); }
};

TEST_F(Spelling, MisspeltWordsAreUnderlinedAsTheyAreTyped) {
    ui::Spelling spelling(app);
    QTextEdit editor;
    ASSERT_NE(ui::underlineMisspelt(app, spelling, editor.document()), nullptr);
    editor.setPlainText("Dear %FIRST_NAME%, we recieve mail");
    EXPECT_EQ(underlined(editor.document()), std::vector<QString>{"recieve"});
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    end.insertText(" dayly");
    EXPECT_EQ(underlined(editor.document()), (std::vector<QString>{"recieve", "dayly"}));
    spelling.checker().ignoreAll("dayly");
    spelling.wordsChanged();
    EXPECT_EQ(underlined(editor.document()), std::vector<QString>{"recieve"});
}

TEST_F(Spelling, TheCommandCorrectsSubjectAndBodyThroughItsDialog) {
    ui::Spelling spelling(app);
    QLineEdit subject("Our nesw");
    QTextEdit editor;
    new ui::SpellHighlighter(spelling, editor.document());
    editor.setHtml("<p>We <b>recieve</b> mail from Zorblax and Quuxland.</p>");
    std::vector<QString> shown;
    // One dialog per misspelt word: the subject's, then the body's in order.
    std::function<void(std::vector<std::function<void(ui::TdlgSpellCheck &)>>)> answer =
        [&](std::vector<std::function<void(ui::TdlgSpellCheck &)>> steps) {
            if (steps.empty())
                return;
            whenModal([&, steps](QWidget *w) mutable {
                auto *d = qobject_cast<ui::TdlgSpellCheck *>(w);
                ASSERT_NE(d, nullptr) << w->metaObject()->className();
                shown.push_back(d->edtNotFound->text());
                auto step = steps.front();
                steps.erase(steps.begin());
                step(*d);
                answer(steps);
            });
        };
    answer({[](ui::TdlgSpellCheck &d) {
                d.edtChangeTo->setText("news");
                d.btnChange->click();
            },
            [](ui::TdlgSpellCheck &d) {
                const auto found = d.lbxSuggestions->findItems("receive", Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                d.lbxSuggestions->setCurrentItem(found[0]); // "Change To:" follows the suggestion chosen
                EXPECT_EQ(d.edtChangeTo->text(), "receive");
                d.btnChange->click();
            },
            [](ui::TdlgSpellCheck &d) { d.btnAdd->click(); },
            [](ui::TdlgSpellCheck &d) { d.btnIgnoreAll->click(); }});
    op.expect(BoxKind::Information, Buttons::Ok, "Spell checking has been completed.", Answer::Ok);
    ui::SpellCheckCommand(app, &spelling, &subject, &editor, nullptr);
    op.verifyDone();
    EXPECT_EQ(shown, (std::vector<QString>{"nesw", "recieve", "Zorblax", "Quuxland"}));
    EXPECT_EQ(subject.text(), "Our news");
    EXPECT_EQ(editor.toPlainText(), "We receive mail from Zorblax and Quuxland.");
    // The correction keeps the word's formatting, and nothing is underlined any more.
    QTextCursor at(editor.document());
    at.setPosition(5);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(underlined(editor.document()).empty());
    // The added word is in the personal list for the next time; the ignored one is not.
    ui::Spelling next(app);
    EXPECT_TRUE(next.checker().check("Zorblax"));
    EXPECT_FALSE(next.checker().check("Quuxland"));
}

TEST_F(Spelling, CancelStopsTheCheckWithoutTheClosingMessageAndOffDoesNothing) {
    ui::Spelling spelling(app);
    QTextEdit editor;
    editor.setPlainText("recieve and dayly");
    whenModal([](QWidget *w) { qobject_cast<ui::TdlgSpellCheck *>(w)->btnCancel->click(); });
    ui::SpellCheckCommand(app, &spelling, nullptr, &editor, nullptr);
    EXPECT_EQ(editor.toPlainText(), "recieve and dayly");
    app.settings.SpellChecking = false;
    ui::SpellCheckCommand(app, &spelling, nullptr, &editor, nullptr);
    EXPECT_TRUE(op.boxes().empty());
    QTextEdit other;
    EXPECT_EQ(ui::underlineMisspelt(app, spelling, other.document()), nullptr);
    other.setPlainText("recieve");
    EXPECT_TRUE(underlined(other.document()).empty());
}

} // namespace
} // namespace orv::test
