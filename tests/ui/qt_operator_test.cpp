// The desktop's operator: each box kind and button set with its answers, the input dialogs, the
// progress window under the core's showprogress rules (with the Cancel question) and the gauge.
#include "core/progress.h"
#include "modal_driver.h"
#include "ui/core/qt_operator.h"
#include "ui/core/tdlg_progress.h"
#include "ui/listdb/tdlg_update_email.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

using core::Answer;
using core::BoxKind;
using core::Buttons;

// One row of the message-box table: what the operator is asked to show (kind and button set), the
// button the scripted answer presses, and what the box must have displayed and returned.
struct BoxCase {
    BoxKind kind;
    Buttons buttons;
    QMessageBox::StandardButton press; // NoButton: closed with Escape
    // The answer messageBox must return; on Escape it depends on the set: No for YesNo, Cancel for
    // YesNoCancel, Ok for a lone Ok.
    Answer expected;
    // The kind maps to Qt's icon: Confirmation to Question, Error to Critical, Plain to NoIcon.
    QMessageBox::Icon icon;
    // The window title the box must carry; a Plain box takes the application's name rather than a
    // word for its kind.
    const char *title;
    // The exact set of standard buttons the box must offer for the requested Buttons value, no
    // more and no fewer.
    QMessageBox::StandardButtons shown;
};

TEST(QtOperatorTest, MessageBoxesShowTheTextButtonsAndKindAndReturnThePress) {
    // The expected button sets are built once, each larger one as a union of smaller ones, so the
    // rows below can name them.
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButtons okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const QMessageBox::StandardButtons yesNoCancel = yesNo | QMessageBox::Cancel;
    const QMessageBox::StandardButtons okCancelIgnore = okCancel | QMessageBox::Ignore;
    // The rows cover every kind and every button set, and press Escape on three different sets so
    // each Escape mapping is pinned down.
    const BoxCase cases[] = {
        {BoxKind::Information, Buttons::Ok, QMessageBox::Ok, Answer::Ok, QMessageBox::Information,
         "Information", QMessageBox::Ok},
        {BoxKind::Warning, Buttons::Ok, QMessageBox::NoButton, Answer::Ok, QMessageBox::Warning, "Warning",
         QMessageBox::Ok},
        {BoxKind::Confirmation, Buttons::YesNo, QMessageBox::Yes, Answer::Yes, QMessageBox::Question,
         "Confirm", yesNo},
        {BoxKind::Confirmation, Buttons::YesNo, QMessageBox::No, Answer::No, QMessageBox::Question, "Confirm",
         yesNo},
        {BoxKind::Confirmation, Buttons::YesNo, QMessageBox::NoButton, Answer::No, QMessageBox::Question,
         "Confirm", yesNo},
        {BoxKind::Information, Buttons::OkCancel, QMessageBox::Cancel, Answer::Cancel,
         QMessageBox::Information, "Information", okCancel},
        {BoxKind::Warning, Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel, QMessageBox::Warning,
         "Warning", yesNoCancel},
        {BoxKind::Warning, Buttons::YesNoCancel, QMessageBox::NoButton, Answer::Cancel, QMessageBox::Warning,
         "Warning", yesNoCancel},
        {BoxKind::Error, Buttons::OkCancelIgnore, QMessageBox::Ignore, Answer::Ignore, QMessageBox::Critical,
         "Error", okCancelIgnore},
        {BoxKind::Plain, Buttons::Ok, QMessageBox::Ok, Answer::Ok, QMessageBox::NoIcon, "Orvantis",
         QMessageBox::Ok},
    };
    // One operator serves all rows; each box is answered and closed before the next row asks for
    // one.
    ui::QtOperator op;
    for (const BoxCase &c : cases) {
        // Several rows share a title, so the pressed button's value is added to tell failures
        // apart.
        SCOPED_TRACE(std::string(c.title) + " pressing " + std::to_string(c.press));
        SeenBox seen;
        // The answer is armed before the call because messageBox is modal and returns only after a
        // press; seen records what the box displayed.
        answerNextBox(c.press, &seen);
        // The double space and the blank line check that the text reaches the box unchanged, with
        // no whitespace folded or trimmed.
        const std::string text = "Line one.  Two blanks.\n\nLine two";
        EXPECT_EQ(op.messageBox(c.kind, c.buttons, text), c.expected);
        EXPECT_EQ(seen.text.toStdString(), text);
        EXPECT_EQ(seen.title.toStdString(), c.title);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.shown);
    }
}

// Both a message box and an input dialog must run beforeModal first; a count of exactly two shows
// each path calls it once.
TEST(QtOperatorTest, EveryBoxFirstRunsTheHookThatHidesTheSplash) {
    ui::QtOperator op;
    int hidden = 0;
    op.beforeModal = [&] { ++hidden; };
    answerNextBox(QMessageBox::Ok);
    op.inform("x");
    // Rejecting the input dialog lets inputBox return, so the count can be checked after it.
    whenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    op.inputBox("Caption", "Prompt", "");
    EXPECT_EQ(hidden, 2);
}

// inputBox prefills the dialog with the default, returns the edited text on accept and an empty
// optional on reject.
TEST(QtOperatorTest, InputBoxReturnsTheTextOrNothingOnCancel) {
    ui::QtOperator op;
    // The handler is registered before the call and runs once the dialog is modal; it checks
    // caption, prompt and prefill before editing.
    whenModal([](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Database Name");
        EXPECT_EQ(d->labelText(), "Enter the name for this database");
        EXPECT_EQ(d->textValue(), "Old");
        d->setTextValue("New name");
        d->accept();
    });
    EXPECT_EQ(op.inputBox("Database Name", "Enter the name for this database", "Old"), "New name");
    // Rejecting is the Cancel path, so the same call now yields nullopt instead of the old value.
    whenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(op.inputBox("Database Name", "Enter the name for this database", "Old"), std::nullopt);
}

// The groups appear as combo items with the current group preselected, and a name typed outside
// the list is still accepted.
TEST(QtOperatorTest, ChooseGroupOffersTheGroupsAndTakesATypedOne) {
    ui::QtOperator op;
    whenModal([](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Choose Group");
        EXPECT_EQ(d->comboBoxItems(), QStringList({"news", "staff"}));
        EXPECT_EQ(d->textValue(), "staff");
        // friends is not among the items, so accepting it shows the combo takes free text.
        d->setTextValue("friends");
        d->accept();
    });
    EXPECT_EQ(op.chooseGroup("Move to the group:", "staff", {"news", "staff"}, false), "friends");
}

TEST(QtOperatorTest, UpdateEmailDialogHandsBackBothAddressesAndTheIgnoreRulesBoxOnlyWhenShown) {
    ui::QtOperator op;
    // Each run ticks the ignore-rules box, yet the result carries it only when the box was shown.
    for (bool showIgnore : {true, false}) {
        whenModal([](QWidget *w) {
            auto *d = qobject_cast<ui::TdlgUpdateEmail *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->edtOldAddress->text(), "a@example.org");
            d->edtNewAddress->setText("b@example.org");
            // Ticked even in the hidden case; ignoreAllRules must still come back false there.
            d->chkIgnoreRules->setChecked(true);
            d->accept();
        });
        auto got = op.changeAddressDialog("a@example.org", "", showIgnore);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->oldAddress, "a@example.org");
        EXPECT_EQ(got->newAddress, "b@example.org");
        EXPECT_EQ(got->ignoreAllRules, showIgnore);
    }
    // Rejecting the dialog makes changeAddressDialog return an empty optional.
    whenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_FALSE(op.changeAddressDialog("a@example.org", "", true));
}

// The gauge shows position times 100 over the maximum, held at 100; a maximum of 1 shows nothing
// and a maximum of 0 changes only the message.
TEST(QtOperatorTest, ProgressWindowFollowsTheShowprogressRules) {
    ui::QtOperator op;
    core::Progress progress(op);
    // Position 5 of maximum 1: no window is made at all.
    progress.showprogress(true, 5, 1, "Nothing");
    EXPECT_EQ(op.progressWindow(), nullptr); // Maximum 1 shows nothing

    // Position 1 of 4 gives 25 percent; without the cancellable flag the Cancel button stays
    // hidden.
    progress.showprogress(true, 1, 4, "Quarter");
    ui::TdlgProgress *w = op.progressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->btnCancel->isVisible());
    EXPECT_EQ(w->lblMessage->text(), "Quarter");
    EXPECT_EQ(w->Gauge->value(), 25);

    // 9 of 4 would be 225 percent; the gauge stops at 100.
    progress.showprogress(true, 9, 4, "Past the end");
    EXPECT_EQ(w->Gauge->value(), 100);
    // With maximum 0 the message is replaced while the gauge keeps its last value of 100.
    progress.showprogress(true, 3, 0, "Only the message");
    EXPECT_EQ(w->lblMessage->text(), "Only the message");
    EXPECT_EQ(w->Gauge->value(), 100);

    // After hideprogress the operator hands back no window and Progress no longer reports one as
    // shown.
    progress.hideprogress();
    EXPECT_EQ(op.progressWindow(), nullptr);
    EXPECT_FALSE(progress.ProgressShown());
}

TEST(QtOperatorTest, ALongProgressLineWrapsInsideTheWindow) {
    // The message lines keep a fixed size (so a new line per e-mail does not lay the window out):
    // a long one must still fit, above the gauge and the Cancel button.
    for (bool cancellable : {false, true}) {
        // A fresh operator per run, so each window is laid out from scratch with or without its
        // Cancel button.
        ui::QtOperator op;
        core::Progress progress(op);
        progress.showprogress(
            true, 1, 4, "Sending to a.rather.long.mailbox.name@mail.subdomain.example.com (1,999 of 2,000)",
            cancellable, true);
        ui::TdlgProgress *w = op.progressWindow();
        ASSERT_NE(w, nullptr);
        // Events are processed before geometry is read, since the relayout after the long line is
        // set is not applied at once.
        QApplication::processEvents(); // the window's layout follows the grown lines
        // The message must lie inside the window, be at least as tall as its wrapped text needs at
        // that width, and not overlap the gauge.
        const QRect line = w->lblMessage->geometry();
        EXPECT_TRUE(w->rect().contains(line)) << cancellable;
        EXPECT_GE(line.height(), w->lblMessage->heightForWidth(line.width())) << cancellable;
        EXPECT_FALSE(line.intersects(w->Gauge->geometry())) << cancellable;
        if (cancellable) {
            EXPECT_FALSE(line.intersects(w->btnCancel->geometry()));
        }
        progress.hideprogress();
    }
}

// Clicking Cancel asks a confirmation question; only Yes marks the progress cancelled, No leaves
// processing going.
TEST(QtOperatorTest, CancelAsksAndOnlyYesCancels) {
    for (auto [press, cancelled] : {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        ui::QtOperator op;
        core::Progress progress(op);
        progress.showprogress(true, 1, 10, "Working", true, true);
        ui::TdlgProgress *w = op.progressWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->btnCancel->isVisible());
        EXPECT_FALSE(progress.ProgressCancelled());
        // The click by itself does not change ProgressCancelled; the question comes at the next
        // pumping showprogress.
        w->btnCancel->click();
        SeenBox seen;
        // The answer is armed after the click but before the pumping call, because the question
        // box opens inside that call.
        answerNextBox(press, &seen);
        progress.showprogress(true, 2, 10, "Working", true, true); // the pump lets the press arrive
        EXPECT_EQ(seen.text, "Are you sure you want to cancel processing?");
        EXPECT_EQ(progress.ProgressCancelled(), cancelled);
        // Without the pump the press is not looked at.
        progress.showprogress(true, 3, 10, "Working", true, false);
        // Hiding at the end of each run lets the next run's operator start without a window.
        progress.hideprogress();
    }
}

// The status gauge sends (visible, percent) to gaugeSink; a maximum of 1 is ignored, overflow is
// held at 100 and hiding sends (false, 0).
TEST(QtOperatorTest, StatusGaugeGoesToTheMainWindowsSink) {
    ui::QtOperator op;
    core::Progress progress(op);
    std::vector<std::pair<bool, int>> shown;
    op.gaugeSink = [&](bool visible, int percent) { shown.emplace_back(visible, percent); };
    progress.showStatusprogress(true, 3, 4);
    progress.showStatusprogress(true, 5, 1); // Maximum 1: nothing
    progress.showStatusprogress(true, 7, 4);
    progress.hidestatusprogress();
    // 3 of 4 gives 75, 5 of 1 gives no entry, 7 of 4 gives 100, and the hide adds false with 0.
    EXPECT_EQ(shown, (std::vector<std::pair<bool, int>>{{true, 75}, {true, 100}, {false, 0}}));
}

} // namespace
} // namespace orv::test
