// The import command through its dialogs: a single column into a group, and several columns through
// the mapping dialog with its examples, moved rows and the heading row; the rows read back.
#include "app/application.h"
#include "modal_driver.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/tdlg_import.h"
#include "ui/views/tdlgimport2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace orv::test {
namespace {

// The items' texts in row order, for comparison with a QStringList.
QStringList texts(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class ImportDialogTest : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);

    void SetUp() override {
        // Starting in an empty home asks about the missing database; after answering Yes the
        // database must be open.
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        ASSERT_TRUE(app.db.DatabaseOpen);
        // "news" is added to the known groups so the import accepts it; "strangers" below is not
        // among them.
        app.settings.Cats.push_back("news");
    }
    // "address|group|full name|salutation|city" of every entry, by address.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // The query gives one joined column per row; IFNULL turns a missing field into an empty
        // one, so every row has five parts.
        sqlite3_exec(
            app.db.handle(),
            "SELECT Item||'|'||IFNULL(Category,'')||'|'||IFNULL(Name,'')||'|'||IFNULL(Salutation,'')||'|'||"
            "IFNULL(City,'') FROM mailist ORDER BY Item",
            [](void *to, int, char **values, char **) {
                static_cast<std::vector<std::string> *>(to)->push_back(values[0] ? values[0] : "");
                return 0;
            },
            &out, nullptr);
        return out;
    }
};

TEST_F(ImportDialogTest, SingleColumnGoesIntoTheTypedGroupAndSkipsBlankLines) {
    home.write("list.txt", "ann@example.org\n\nbob@example.org, friends\n");
    // The import action runs its dialog modally, so the dialog is driven from this callback once
    // it shows.
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgImport *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Import E-mail Addresses");
        // OK stays disabled until a file is chosen.
        EXPECT_FALSE(d->btnOK->isEnabled());
        EXPECT_TRUE(d->edtcategory->isEnabled());
        EXPECT_FALSE(d->btnEditSettings->isEnabled());
        d->chooseFile(QString::fromStdString(home.file("list.txt")));
        d->edtcategory->setEditText("news");
        d->btnOK->click();
    });
    // Two lines are processed: the blank line is skipped, and the line with the comma counts even
    // though it is refused.
    op.expect(BoxKind::Information, Buttons::Ok, "Processing of 2 entries has been completed", Answer::Ok);
    frmmain->findChild<QAction *>("ImportMailingListEntries1Click")->trigger();
    op.verifyDone();
    // The address with a comma is handed over whole: refused as an address, so one entry.
    EXPECT_EQ(rows(), (std::vector<std::string>{"ann@example.org|news|||"}));
}

TEST_F(ImportDialogTest, RefusedGroupKeepsTheDialogOpen) {
    home.write("list.txt", "ann@example.org\n");
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgImport *>(w);
        d->chooseFile(QString::fromStdString(home.file("list.txt")));
        d->edtcategory->setEditText("strangers");
        d->btnOK->click();
        // After the refused group the dialog is still shown; reject closes it so the action
        // returns.
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    op.expectChooseGroup("You have specified an unsupported Group Name, strangers.", std::nullopt, true);
    frmmain->findChild<QAction *>("ImportMailingListEntries1Click")->trigger();
    op.verifyDone();
    // The refused group imports nothing.
    EXPECT_TRUE(rows().empty());
}

TEST_F(ImportDialogTest, MultipleColumnsThroughTheMappingDialog) {
    // Name first, then the address, the group and the city: the heading row is found, and the
    // operator moves "E-mail" to the second row and "City" to the fourth.
    home.write("club.csv", "Name,Email,Group,Town\n"
                           "Ann Smith,ann@example.org,news,Leeds\n"
                           "Bob Jones,bob@example.org,,York\n");
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgImport *>(w);
        ASSERT_NE(d, nullptr);
        d->chooseFile(QString::fromStdString(home.file("club.csv")));
        // Several columns disable the typed group and enable the mapping dialog.
        d->rdbmultiplecategories->setChecked(true);
        EXPECT_FALSE(d->edtcategory->isEnabled());
        EXPECT_TRUE(d->btnEditSettings->isEnabled());
        whenModal(
            [&](QWidget *w2) {
                auto *m = qobject_cast<ui::Tdlgimport2 *>(w2);
                ASSERT_NE(m, nullptr);
                EXPECT_EQ(m->windowTitle(), "Importation Settings");
                // The first line is all headings, so the heading row is checked and the examples
                // come from the first data line.
                EXPECT_TRUE(m->chkheaderrow->isChecked());
                EXPECT_EQ(texts(m->ListBox1), QStringList({"Name", "Email", "Group", "Town"}));
                EXPECT_EQ(texts(m->ListBox2), QStringList({"Ann Smith", "ann@example.org", "news", "Leeds"}));
                EXPECT_EQ(m->ListBox3->item(4)->text(), "Surname (no field)");
                // Rows: E-mail, Group, Full Name, First Name, ... -> Full Name, E-mail, Group, City.
                m->ListBox3->setCurrentRow(2);
                m->btnMoveUpClick();
                m->btnMoveUpClick();
                m->ListBox3->setCurrentRow(7);
                for (int i = 0; i < 4; ++i)
                    m->btnMoveUpClick();
                EXPECT_EQ(texts(m->ListBox3).mid(0, 4),
                          QStringList({"Full Name", "E-mail", "Group", "City"}));
                m->accept();
            },
            d);
        d->btnEditSettings->click();
        d->btnOK->click();
    });
    // This import ends with a plain box, not the information box of the single-column import.
    op.expect(BoxKind::Plain, Buttons::Ok, "2 entries have been processed!", Answer::Ok);
    frmmain->findChild<QAction *>("ImportMailingListEntries1Click")->trigger();
    op.verifyDone();
    // Bob's empty group takes the default group, and the salutation holds the first word of each
    // full name although no column was mapped to it.
    EXPECT_EQ(rows(), (std::vector<std::string>{"ann@example.org|news|Ann Smith|Ann|Leeds",
                                                "bob@example.org|" + app.settings.defaultcategory +
                                                    "|Bob Jones|Bob|York"}));
}

TEST_F(ImportDialogTest, MappingWithoutTheAddressCannotBeClosed) {
    home.write("two.csv", "a@example.org,x\n");
    views::ImportColumnMapping mapping;
    ui::Tdlgimport2 dialog(mapping, op);
    dialog.setFile(QString::fromStdString(home.file("two.csv")));
    // The mapping's rows are built from the file's first line, which has two fields.
    dialog.rebuildIfCleared();
    dialog.ListBox3->setCurrentRow(0);
    dialog.btnMoveDownClick();
    // The two moves put E-mail at row 2, past the file's fields at rows 0 and 1.
    dialog.btnMoveDownClick(); // "E-mail" is now the third row, beyond the two fields
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have not mapped your e-mail field.  This field is required!", Answer::Ok);
    // The dialog is shown first so that staying visible after accept shows the refusal.
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    op.verifyDone();
}

} // namespace
} // namespace orv::test
