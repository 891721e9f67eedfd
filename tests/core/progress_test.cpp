// The progress window's semantics: clamping, percentages, Maximum 1, the cancel question.
#include "core/progress.h"
#include "support/scripted_operator.h"

#include <gtest/gtest.h>

using namespace orv;
using test::Answer;
using test::BoxKind;
using test::Buttons;

TEST(Progress, ClampsPercentAndIgnoresMaximumOne) {
    test::ScriptedOperator op;
    core::Progress p(op);
    // A maximum of 1 opens no window at all, even with the position above it, so nothing is
    // counted or shown.
    p.showprogress(true, 5, 1, "nothing");
    EXPECT_EQ(op.progressOpenCount, 0);
    EXPECT_FALSE(p.ProgressShown());

    // 150 of 100 clamps to 100 percent; this is the call that opens the window.
    p.showprogress(true, 150, 100, "over");
    EXPECT_TRUE(op.progressOpen);
    EXPECT_EQ(op.lastPercent, 100);
    // 1 of 3 is 33.3 percent and shows as 33.
    p.showprogress(true, 1, 3, "third");
    EXPECT_EQ(op.lastPercent, 33);
    // A maximum of 0 keeps the last percentage and only replaces the message.
    p.showprogress(true, 7, 0, "message only");
    EXPECT_EQ(op.lastPercent, 33);
    EXPECT_EQ(op.progressMessages.back(), "message only");
    // The later calls reused the window the second call opened.
    EXPECT_EQ(op.progressOpenCount, 1);
    p.hideprogress();
    EXPECT_FALSE(op.progressOpen);
    EXPECT_FALSE(p.ProgressShown());
}

TEST(Progress, CancelAsksAndIsResetWhenTheWindowReappears) {
    test::ScriptedOperator op;
    // Only calls whose last argument is true pump: a is pump 1, b is pump 2 (cancel, answered No)
    // and d is pump 3 (cancel, answered Yes), while c skips pumping.
    op.cancelAtPump(2).cancelAtPump(3);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
              Answer::No);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
              Answer::Yes);
    core::Progress p(op);
    p.showprogress(true, 1, 10, "a", true, true);
    EXPECT_FALSE(p.ProgressCancelled());
    p.showprogress(true, 2, 10, "b", true, true);
    EXPECT_FALSE(p.ProgressCancelled());
    p.showprogress(true, 3, 10, "c", true, false); // no pump: no chance to cancel
    p.showprogress(true, 4, 10, "d", true, true);
    EXPECT_TRUE(p.ProgressCancelled());
    EXPECT_TRUE(p.CancelledInWindow());
    p.hideprogress();
    // The flag outlives its window, but a later run that opens none (Maximum 1) is not cancelled.
    EXPECT_TRUE(p.ProgressCancelled());
    p.showprogress(true, 0, 1, "tiny", true, true);
    EXPECT_FALSE(p.CancelledInWindow());
    // Opening a window again clears the cancelled flag.
    p.showprogress(true, 0, 10, "again", true, false);
    EXPECT_FALSE(p.ProgressCancelled());
    op.verifyDone();
}

TEST(Progress, StatusGauge) {
    test::ScriptedOperator op;
    core::Progress p(op);
    // 30 of 20 clamps to 100 percent.
    p.showStatusprogress(true, 30, 20);
    EXPECT_TRUE(op.statusVisible);
    EXPECT_EQ(op.statusPercent, 100);
    p.showStatusprogress(true, 0, 1); // Maximum 1 does nothing
    EXPECT_EQ(op.statusPercent, 100);
    p.hidestatusprogress();
    EXPECT_FALSE(op.statusVisible);
}
