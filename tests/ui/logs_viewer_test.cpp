// The logs and errors viewer from the View menu over a list of three entries: the error list shown
// once per line and its lines re-processed (ADD through the "Reprocess Entry" dialog, MODIFY through
// the change of address), the removal lists with their switching, clearing and re-processing, the
// send log and the process log; and the "Reprocess Entry" dialog itself.
#include "support/desktop_fixture.h"
#include "ui/core/qt_operator.h"
#include "ui/views/tdlg_errors.h"
#include "ui/views/tdlg_reprocess.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// Desktop with groups gold and silver and three members, all in gold, as the later checks on bob
// and ann2 expect; each test writes its own log files under home before opening the viewer.
class LogsViewerTest : public DesktopWithList {
protected:
    std::string db;

    void SetUp() override {
        startWithList({"gold", "silver"}, {"ann@example.org", "bob@example.org", "cat@example.org"}, "gold");
        db = app.db.folder();
    }
    // Opens the viewer through the main window's action named DisplayErrors1Click and runs act
    // while it is shown.
    void withViewer(const std::function<void(ui::Tdlgerrors &)> &act) {
        withDialog<ui::Tdlgerrors>("DisplayErrors1Click", act);
    }
    // Reads the member's group straight from the mailist table; a missing row gives "(none)", so a
    // removed address can be told apart from one with an empty group.
    std::string groupOf(const std::string &item) {
        listdb::Statement s(app.db.handle(), "SELECT Category FROM mailist WHERE Item = ?1");
        s.bind(1, item);
        return s.step() ? s.getText(0) : "(none)";
    }
};

// Row texts in display order, so a whole list is compared in one expectation.
std::vector<std::string> texts(const QListWidget *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

TEST_F(LogsViewerTest, ErrorLinesShowOnceAndAreReprocessedThroughTheirDialogs) {
    // Four lines with the ADD line twice; the viewer is expected to show three lines: the
    // duplicate once, and in the order ADD, MODIFY, REMOVE rather than the file's order.
    home.write("DB/Errors.txt", "REMOVE zed@example.org\nADD dan@@example.org silver\n"
                                "MODIFY ann@example.org ann2@example.org\nADD dan@@example.org silver\n");
    withViewer([&](ui::Tdlgerrors &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Errors");
        EXPECT_EQ(texts(dlg.lbxerrors), (std::vector<std::string>{"ADD dan@@example.org silver",
                                                                  "MODIFY ann@example.org ann2@example.org",
                                                                  "REMOVE zed@example.org"}));
        EXPECT_EQ(dlg.btnReprocess->text(), "Reprocess...");
        // No row has been chosen yet, and Clear is expected to be disabled.
        EXPECT_FALSE(dlg.btnClear->isEnabled());

        // ADD: the dialog preset from the line, the corrected address added to the line's group.
        dlg.lbxerrors->setCurrentRow(0);
        // The scripted operator answers the dialog with the corrected address only; silver is not
        // given here, so it must come from the preset the line filled in.
        op.expectInput("Reprocess Entry", std::string("dan@example.org"));
        dlg.btnReprocess->click();
        op.verifyDone();
        EXPECT_EQ(groupOf("dan@example.org"), "silver");
        EXPECT_EQ(texts(dlg.lbxerrors), (std::vector<std::string>{"MODIFY ann@example.org ann2@example.org",
                                                                  "REMOVE zed@example.org"}));
        // The handled line leaves the list and the selection stays on row 0, now the MODIFY line,
        // so the next step acts on it without choosing a row.
        EXPECT_EQ(dlg.lbxerrors->currentRow(), 0);

        // MODIFY: the change of address with both addresses; a double-click reprocesses.
        op.expectChangeAddress(core::ChangeAddressInput{"ann@example.org", "ann2@example.org", false});
        // Emitting the signal stands for a mouse double-click, which must reprocess just as the
        // button does.
        emit dlg.lbxerrors->itemDoubleClicked(dlg.lbxerrors->item(0));
        op.verifyDone();
        ASSERT_EQ(op.changeAddressShown.size(), 1u);
        // The change of address is opened with its ignore-rules option offered.
        EXPECT_TRUE(op.changeAddressShown[0].showIgnoreRules);
        // The new address keeps the group ann had.
        EXPECT_EQ(groupOf("ann2@example.org"), "gold");
        EXPECT_EQ(texts(dlg.lbxerrors), (std::vector<std::string>{"REMOVE zed@example.org"}));

        // Cancel leaves the line.
        op.expectInput("Reprocess Entry", std::nullopt);
        dlg.btnReprocess->click();
        op.verifyDone();
        EXPECT_EQ(dlg.lbxerrors->count(), 1);
    });
    // Once the viewer closes, the error file holds only the unhandled line: the processed lines
    // and the duplicate are gone.
    EXPECT_EQ(home.lines("DB/Errors.txt"), (std::vector<std::string>{"REMOVE zed@example.org"}));
}

TEST_F(LogsViewerTest, RemovalListsSwitchKeepTheirEditsAndAreRemovedAgain) {
    // Removed.txt backs the first entry of the combo box and Bounced.txt the second, as the later
    // checks show.
    home.write("DB/Removed.txt", "ann@example.org\nbob@example.org\n");
    home.write("DB/Bounced.txt", "cat@example.org\n");
    withViewer([&](ui::Tdlgerrors &dlg) {
        dlg.pages->setCurrentIndex(ui::Tdlgerrors::Removals);
        EXPECT_EQ(dlg.btnReprocess->text(), "Reprocess Removal");
        EXPECT_EQ(dlg.cmbRemovals->currentText(), "Show messages removed due to an Unsubscribe Request");
        EXPECT_EQ(texts(dlg.lbxRemovals), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
        // Delete takes the selected address off the displayed list only; bob stays in the
        // database.
        dlg.lbxRemovals->item(1)->setSelected(true);
        QTest::keyClick(dlg.lbxRemovals, Qt::Key_Delete);
        EXPECT_EQ(texts(dlg.lbxRemovals), (std::vector<std::string>{"ann@example.org"}));
        // Switching to the bounced list and back must keep the deletion made before the switch.
        dlg.cmbRemovals->setCurrentIndex(1);
        EXPECT_EQ(texts(dlg.lbxRemovals), (std::vector<std::string>{"cat@example.org"}));
        dlg.cmbRemovals->setCurrentIndex(0);
        EXPECT_EQ(texts(dlg.lbxRemovals), (std::vector<std::string>{"ann@example.org"}));

        // Re-processing acts on the displayed list only, and only after this confirmation.
        op.expect(BoxKind::Confirmation, Buttons::YesNo,
                  "Do you want to remove all displayed addresses from your database again?", Answer::Yes);
        dlg.btnReprocess->click();
        op.verifyDone();
        EXPECT_EQ(groupOf("ann@example.org"), "(none)");
        // bob was taken off the list before re-processing, so he keeps his group.
        EXPECT_EQ(groupOf("bob@example.org"), "gold");
    });
    // The edited list is saved back to its file; the bounced file, which was only viewed, is
    // unchanged.
    EXPECT_EQ(home.lines("DB/Removed.txt"), (std::vector<std::string>{"ann@example.org"}));
    EXPECT_EQ(home.lines("DB/Bounced.txt"), (std::vector<std::string>{"cat@example.org"}));
}

TEST_F(LogsViewerTest, SendLogAndProcessLogPages) {
    // One sent message to group gold with two recipients, subject News and body Hello all.
    listdb::exec(app.db.handle(),
                 "INSERT INTO maillog (Date, Recipients, RecipientCount, Subject, Body, IsHTML, "
                 "CustomHTML) VALUES ('2026-01-02 10:00:00', 'gold', 2, 'News', 'Hello all', 0, 0)");
    // The process log page is checked with logging turned on.
    app.settings.MaintainLog = true;
    home.write("DB/log.txt", "first line\nsecond line\n");
    withViewer([&](ui::Tdlgerrors &dlg) {
        dlg.pages->setCurrentIndex(ui::Tdlgerrors::SendLog);
        // Each page shows its own buttons: View on the send log, but no Select All.
        EXPECT_TRUE(dlg.btnView->isVisible());
        EXPECT_FALSE(dlg.btnSelectAll->isVisible());
        EXPECT_EQ(dlg.btnReprocess->text(), "Resend Message");
        ASSERT_EQ(dlg.grdSendLog->rowCount(), 1);
        EXPECT_EQ(dlg.grdSendLog->item(0, 1)->text(), "News");
        // Column 1 holds the subject and column 3 holds the recipient count.
        EXPECT_EQ(dlg.grdSendLog->item(0, 3)->text(), "2");
        const std::string saved = home.file("body");
        // Replaces the file dialog; the path is given without an extension and the body is
        // expected in body.txt.
        dlg.chooseFile = [&] { return QString::fromStdString(saved); };
        dlg.btnSaveClick();
        EXPECT_EQ(home.read("body.txt"), "Hello all");
        op.expect(BoxKind::Confirmation, Buttons::YesNo,
                  "Are you sure you want to delete the selected message entries?", Answer::Yes);
        // The one entry goes after the confirmation, leaving the grid empty.
        dlg.btnClear->click();
        op.verifyDone();
        EXPECT_EQ(dlg.grdSendLog->rowCount(), 0);

        // On the process log page Clear is hidden and the log file is shown as it is.
        dlg.pages->setCurrentIndex(ui::Tdlgerrors::ProcessLog);
        EXPECT_FALSE(dlg.btnClear->isVisible());
        EXPECT_EQ(dlg.memlogFile->toPlainText(), "first line\nsecond line\n");
        // Answering No must leave the log file in place.
        op.expect(BoxKind::Confirmation, Buttons::YesNo,
                  "Are you sure you want to clear all entries in the current log?", Answer::No);
        dlg.btnClearAll->click();
        op.verifyDone();
        EXPECT_TRUE(home.exists("DB/log.txt"));
        op.expect(BoxKind::Confirmation, Buttons::YesNo,
                  "Are you sure you want to clear all entries in the current log?", Answer::Yes);
        // Answering Yes empties the text and deletes the file itself.
        dlg.btnClearAll->click();
        op.verifyDone();
        EXPECT_TRUE(dlg.memlogFile->toPlainText().isEmpty());
        EXPECT_FALSE(home.exists("DB/log.txt"));
    });
}

// Drives the dialog through QtOperator without a main window; the checks run inside the dialog's
// own event loop.
TEST(TdlgreprocessTest, PresetFieldsAndOkOnlyWithAnAddress) {
    ui::QtOperator qop;
    core::ReprocessInput preset;
    // add set to false presets the Remove choice.
    preset.add = false;
    preset.email = "x@@example.org";
    preset.group = "gold";
    preset.whyInvalid = "Invalid address";
    // Registered before the blocking call below, so it fires once the dialog is shown.
    whenModal([](QWidget *w) {
        auto *d = qobject_cast<ui::Tdlgreprocess *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Reprocess Entry");
        EXPECT_TRUE(d->rdbRemove->isChecked());
        EXPECT_EQ(d->edtEmail->text(), "x@@example.org");
        EXPECT_EQ(d->cmbGroup->currentText(), "gold");
        EXPECT_EQ(d->edtWhy->text(), "Invalid address");
        EXPECT_TRUE(d->edtWhy->isReadOnly());
        d->edtEmail->clear();
        // OK stays disabled while the address is empty.
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->edtEmail->setText("x@example.org");
        d->rdbAdd->setChecked(true);
        // A comma-separated group text is expected back exactly as typed.
        d->cmbGroup->setCurrentText("gold, silver");
        d->chkIgnoreRules->setChecked(true);
        d->btnOK->click();
    });
    // Blocks until the dialog closes; after OK the result carries the edited fields, including the
    // choice to ignore all rules.
    auto input = qop.reprocessDialog(preset, {"gold", "silver"});
    ASSERT_TRUE(input.has_value());
    EXPECT_TRUE(input->add);
    EXPECT_EQ(input->email, "x@example.org");
    EXPECT_EQ(input->group, "gold, silver");
    EXPECT_TRUE(input->ignoreAllRules);
}

} // namespace
} // namespace orv::test
