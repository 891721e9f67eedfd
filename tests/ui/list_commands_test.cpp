// The main window's commands on a list of two entries: export through the option and export
// dialogs (the file read back), printing to PDF and a cancelled print, and deleting every entry.
#include "app/application.h"
#include "modal_driver.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/tdlg_export.h"
#include "views/import.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Each test starts from an empty home folder, accepts the create-database question, and imports
// two addresses into the default group. Every command below therefore acts on exactly two entries.
class ListCommandsTest : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    // This member is declared after app, so the window is built over an existing application and
    // destroyed before it.
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);

    void SetUp() override {
        // The create-database question is asked inside startMainWindow, so its answer has to be
        // scripted before that call.
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        ASSERT_TRUE(app.db.DatabaseOpen);
        views::Importer importer(*app.entries, app.progress);
        views::ImportOptions options;
        // With the summary turned off the import shows no box, so the scripted operator needs no
        // extra answer for it.
        options.showSummary = false;
        options.defaultGroup = app.settings.defaultcategory;
        importer.Importfile(std::vector<std::string>{"ann@example.org", "bob@example.org"}, options);
        // Confirms the start-up question was consumed and that no other box appeared during
        // set-up.
        op.verifyDone();
    }
    // Menu commands are found by the object names of their actions and fired as a user would fire
    // them.
    void trigger(const char *action) { frmmain->findChild<QAction *>(action)->trigger(); }
};

TEST_F(ListCommandsTest, ChosenFieldsAndDelimiterAreWrittenAndReadBack) {
    const std::string file = home.file("out.csv");
    // Export runs two modal dialogs in turn: the option dialog, then, from its OK, the export
    // dialog. The inner handler is registered from inside the outer one, together with the option
    // dialog, so it answers the second dialog and not the first.
    whenModal([&](QWidget *w) {
        auto *option = qobject_cast<ui::TdlgExportOption *>(w);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->windowTitle(), "Export Option");
        EXPECT_TRUE(option->rdbCSV->isChecked());
        whenModal(
            [&](QWidget *w2) {
                auto *d = qobject_cast<ui::TdlgExport *>(w2);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->windowTitle(), "Export E-mail List");
                EXPECT_TRUE(d->edtfile->text().endsWith("ORVExport.csv"));
                // The dialog lists 11 fields. Unchecking rows 2 to 10 leaves only the first two,
                // which the header line below shows are E-mail and Group.
                ASSERT_EQ(d->cbxFields->count(), 11);
                for (int i = 2; i < 11; ++i)
                    d->cbxFields->item(i)->setCheckState(Qt::Unchecked);
                d->edtfile->setText(QString::fromStdString(file));
                // With ";" as the delimiter, the expected header is "E-mail;Group", and each row
                // is the address, then the group.
                d->edtdelimit->setText(";");
                d->btnOK->click();
            },
            option);
        option->btnOK->click();
    });
    // The completion message quotes the exact file path typed into the dialog, so it is scripted
    // after that path is known.
    op.expect(BoxKind::Information, Buttons::Ok, "The list has been exported to " + file + ".", Answer::Ok);
    trigger("ExportMailingListEntries1Click");
    op.verifyDone();
    std::vector<std::string> lines = home.lines("out.csv");
    // Trailing carriage returns are stripped, so the comparison holds whether the file was written
    // with CRLF or LF line ends.
    for (auto &l : lines)
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
    // Both entries were imported into the default group in SetUp, so that group fills the second
    // column of each row.
    const std::string group = app.settings.defaultcategory;
    EXPECT_EQ(lines, (std::vector<std::string>{"E-mail;Group", "ann@example.org;" + group,
                                               "bob@example.org;" + group}));
}

// printerChoice stands in for the print dialog. It points the printer at a PDF file and returns
// whether to go ahead.
TEST_F(ListCommandsTest, PrintGoesToThePrinterChosenAndACancelledPrintDialogPrintsNothing) {
    const std::string pdf = home.file("list.pdf");
    // false runs first: the PDF must not exist after the cancelled print. If true ran first, the
    // file left behind would break that check.
    for (bool choose : {false, true}) {
        frmmain->printerChoice = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            return choose;
        };
        whenModal([&](QWidget *w) {
            auto *d = qobject_cast<ui::TdlgExport *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Print E-mail List");
            EXPECT_EQ(d->lblFile->text(), "Print the e-mail list with the heading:");
            // The heading field is prefilled with a title that starts with this text, followed by
            // the print time.
            EXPECT_TRUE(d->edtfile->text().startsWith("Mailing List Print at "));
            EXPECT_TRUE(d->edtdelimit->isHidden());
            EXPECT_TRUE(d->btnSave->isHidden());
            d->btnOK->click();
        });
        trigger("mkPrintClick");
        // The file exists only on the pass where the printer choice was accepted.
        EXPECT_EQ(fs::exists(pdf), choose);
    }
    // After the accepted pass the file must begin with the PDF signature "%PDF-".
    EXPECT_EQ(home.read("list.pdf").substr(0, 5), "%PDF-");
}

// The No answer must leave both entries in place; the Yes answer to the same question then removes
// both.
TEST_F(ListCommandsTest, DeleteAllEntriesAsksFirstAndEmptiesTheList) {
    const std::string question =
        "This will delete all the entries in mailing list!  Are you sure you want to continue?";
    op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::No);
    trigger("DeleteAllEntries1Click");
    EXPECT_EQ(app.db.countEntries(), 2);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::Yes);
    trigger("DeleteAllEntries1Click");
    EXPECT_EQ(app.db.countEntries(), 0);
    op.verifyDone();
}

// The option dialog is built directly with true. The refusal below shows that, built this way, the
// grid formats such as XLS are turned down.
TEST_F(ListCommandsTest, GridExportsAreRefusedOnTheInformationTab) {
    ui::TdlgExportOption option(op, true);
    option.rdbXLS->setChecked(true);
    op.expect(BoxKind::Information, Buttons::Ok,
              "This export option is not available while you are in DB Information mode.  Please return to "
              "the main "
              "screen and change the tab to 'All Mailing List'.",
              Answer::Ok);
    // The dialog is shown first so that isVisible can tell a refusal, which keeps it open, from an
    // accepted choice, which closes it.
    option.show();
    option.btnOK->click();
    // After the refusal the dialog is still open, so a different choice can be made without
    // reopening it.
    EXPECT_TRUE(option.isVisible());
    option.rdbCSV->setChecked(true);
    option.btnOK->click();
    EXPECT_FALSE(option.isVisible());
    // Switching to CSV is accepted, the dialog closes, and choice() reports TextFile.
    EXPECT_EQ(option.choice(), ui::TdlgExportOption::TextFile);
    op.verifyDone();
}

} // namespace
} // namespace orv::test
