// Dialogs show their texts whole: the reprocess dialog's reason and the change-of-address dialog's
// addresses fit their boxes.
#include "ui/listdb/tdlg_update_email.h"
#include "ui/views/tdlg_reprocess.h"

#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// The text shows whole when its pixel width from the font metrics is no wider than the contents
// rectangle, which excludes the frame's margins.
bool showsWhole(const QLineEdit &edit) {
    return edit.contentsRect().width() >= edit.fontMetrics().horizontalAdvance(edit.text());
}

TEST(DialogTexts, ReasonAndAddressesFitTheirBoxes) {
    core::ReprocessInput preset;
    preset.add = true;
    preset.email = "someone.with.a.rather.long.name@mail.example.org";
    preset.group = "news";
    // A long reason, so a box sized for short texts would cut it off.
    preset.whyInvalid = "The domain of the address has no mail server (no MX or A record was found)";
    ui::Tdlgreprocess reprocess(preset, {"default", "news"});
    reprocess.show();
    // Waiting for the window to be exposed lets the layout set the boxes' widths before they are
    // measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reprocess));
    // The box's width is printed on failure to show by how much it falls short.
    EXPECT_TRUE(showsWhole(*reprocess.edtWhy)) << reprocess.edtWhy->width();
    EXPECT_TRUE(showsWhole(*reprocess.edtEmail));

    ui::TdlgUpdateEmail update("someone.with.a.rather.long.name@mail.example.org",
                               "someone.else.with.a.longer.name@another.example.org", true);
    update.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&update));
    EXPECT_TRUE(showsWhole(*update.edtOldAddress));
    EXPECT_TRUE(showsWhole(*update.edtNewAddress));
}

} // namespace
} // namespace orv::test
