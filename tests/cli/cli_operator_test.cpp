// The command line's operator: how boxes are printed and questions answered without a screen.
#include "cli/cli_operator.h"

#include <gtest/gtest.h>

using namespace orv;
using core::Answer;
using core::BoxKind;
using core::Buttons;

// Yes mode picks the affirmative button, which is Ok where no Yes button exists. No mode picks the
// negative one. With YesNoCancel that is No, not Cancel, and an Ok-only box gives Ok in both
// modes.
TEST(CliOperator, YesAndNoAnswerEveryButtonSet) {
    struct Case {
        Buttons buttons;
        Answer yes, no;
    } cases[] = {
        {Buttons::Ok, Answer::Ok, Answer::Ok},
        {Buttons::YesNo, Answer::Yes, Answer::No},
        {Buttons::OkCancel, Answer::Ok, Answer::Cancel},
        {Buttons::YesNoCancel, Answer::Yes, Answer::No},
        {Buttons::OkCancelIgnore, Answer::Ok, Answer::Cancel},
    };
    cli::CliOperator yes(cli::AnswerMode::Yes), no(cli::AnswerMode::No);
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(yes.messageBox(BoxKind::Confirmation, c.buttons, "Go on?"), c.yes);
        EXPECT_EQ(no.messageBox(BoxKind::Confirmation, c.buttons, "Go on?"), c.no);
        // Every box is echoed to stderr once per call, as the upper-case kind, a colon and the
        // text.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "CONFIRMATION: Go on?\nCONFIRMATION: Go on?\n");
    }
    // An input box answered Yes takes its default value, and one answered No gives no value.
    EXPECT_EQ(yes.inputBox("Group", "Name:", "default"), "default");
    EXPECT_EQ(no.inputBox("Group", "Name:", "default"), std::nullopt);
}

TEST(CliOperator, UnansweredQuestionWithoutTerminalStops) {
    // Ask mode without a terminal can still show an Ok-only warning, since it needs no choice. A
    // real question throws UnansweredQuestion once its line has been printed.
    cli::CliOperator ask(cli::AnswerMode::Ask, cli::Terminal{false, false});
    testing::internal::CaptureStderr();
    EXPECT_EQ(ask.messageBox(BoxKind::Warning, Buttons::Ok, "Disk full"), Answer::Ok);
    EXPECT_THROW(ask.messageBox(BoxKind::Confirmation, Buttons::YesNo, "Delete all?"),
                 cli::UnansweredQuestion);
    EXPECT_THROW(ask.inputBox("Group", "Name:", ""), cli::UnansweredQuestion);
    // The input box threw before printing anything, so only two lines were captured.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Disk full\nCONFIRMATION: Delete all?\n");
}
