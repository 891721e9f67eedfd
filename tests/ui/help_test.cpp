// The help pages: each topic a dialog names has its page, others fall back to the contents; F1 and
// the Help buttons open them.
#include "support/scripted_operator.h"
#include "ui/core/help.h"
#include "ui/views/tdlg_export.h"

#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// Each case pairs a topic number with the file name its path must end in. Topics 0 and 9999 have
// no page of their own, so they must come back as the contents page, index.html. The existence
// check also fails when a topic maps to a page name that is not on disk.
TEST(HelpTest, TopicsHaveTheirPagesAndOthersTheContents) {
    const std::pair<int, const char *> cases[] = {{204, "topic-204.html"},   {206, "topic-206.html"},
                                                  {208, "topic-208.html"},   {10, "topic-10.html"},
                                                  {3, "topic-3.html"},       {306, "topic-306.html"},
                                                  {3001, "topic-3001.html"}, {3002, "topic-3002.html"},
                                                  {0, "index.html"},         {9999, "index.html"}};
    // The structured binding copies each pair, so topic is an int and page a C string compared
    // against the end of the returned path.
    for (auto [topic, page] : cases) {
        const QString path = ui::helpPage(topic);
        EXPECT_TRUE(path.endsWith(page)) << topic << " " << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST(HelpTest, HelpButtonOpensTheDialogsTopic) {
    QString opened;
    // openHelpPage is an assignable function object. The test keeps the real one, swaps in a
    // recorder so that no page is actually opened, and puts the original back at the end.
    auto keep = ui::openHelpPage;
    ui::openHelpPage = [&](const QString &page) { opened = page; };
    ScriptedOperator op;
    core::Progress progress(op);
    listdb::Services services{op, progress};
    ui::TdlgExport dialog(services, nullptr, false);
    auto *help = dialog.findChild<QPushButton *>("btnHelp");
    ASSERT_NE(help, nullptr);
    // The Help button carries F1 as its shortcut, so pressing F1 in the dialog and clicking the
    // button reach the same handler.
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->click();
    // The export dialog names topic 208, which the first test shows maps to topic-208.html.
    EXPECT_TRUE(opened.endsWith("topic-208.html"));
    ui::openHelpPage = keep;
}

} // namespace
} // namespace orv::test
