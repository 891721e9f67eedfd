// "Error retrieving Sender Address" through the desktop's operator: the text, the box ticked when shown,
// and each button (Esc as "Do not Change") answered with the box's state.
#include "ui/core/qt_operator.h"
#include "ui/incoming/tdlg_sender_method.h"
#include "ui/modal_driver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

using core::SenderMethodButton;

// Each case registers its answer with whenModal before op.senderMethodDialog is called, because
// that call shows the dialog modally and only returns once a button or Esc has closed it.
TEST(SenderMethodDialogTest, EachButtonAnswersWithTheBoxState) {
    struct Case {
        // The null name selects the Esc path below, where a key click on the dialog replaces a
        // button click.
        const char *button; // null: Esc
        // Unticks the "always show" box before answering, so the answer must then report
        // alwaysShow as false.
        bool untick;
        SenderMethodButton expected;
    };
    // The three buttons plus Esc; Esc maps to DoNotChange, the same as btnNoChange, and both of
    // those cases untick the box.
    const Case cases[] = {{"btnChange", false, SenderMethodButton::ChangeMethod},
                          {"btnNoChange", true, SenderMethodButton::DoNotChange},
                          {"btnCancelProcessing", false, SenderMethodButton::CancelProcessing},
                          {nullptr, true, SenderMethodButton::DoNotChange}};
    ui::QtOperator op;
    for (const Case &c : cases) {
        // A null pointer cannot be streamed, so the Esc case is traced under the label "Esc".
        SCOPED_TRACE(c.button ? c.button : "Esc");
        whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<ui::TdlgSenderMethod *>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Error retrieving Sender Address");
            EXPECT_EQ(dialog->lblText->text(), "An error was encountered retrieving the sender address.");
            EXPECT_TRUE(dialog->chkAlwaysShow->isChecked());
            EXPECT_TRUE(dialog->btnChange->isDefault());
            if (c.untick)
                dialog->chkAlwaysShow->setChecked(false);
            if (c.button)
                dialog->findChild<QPushButton *>(c.button)->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const core::SenderMethodAnswer answer =
            op.senderMethodDialog("An error was encountered retrieving the sender address.");
        EXPECT_EQ(answer.button, c.expected);
        EXPECT_EQ(answer.alwaysShow, !c.untick);
    }
}

} // namespace
} // namespace orv::test
