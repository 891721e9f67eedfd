// The Create/Open dialog through the desktop's operator: what it says about a folder, OK and
// "New Folder..." only with a folder, the folder handed back, Cancel.
#include "listdb/create_tables.h"
#include "modal_driver.h"
#include "support/temp_dir.h"
#include "ui/core/qt_operator.h"
#include "ui/listdb/tdlg_open_db.h"

#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// The "empty" folder has nothing in it, and "db" gets every table from CreateTables, so the dialog
// can describe both cases. The handler passed to whenModal receives the dialog that
// chooseDatabaseFolder opens below, so it must be registered before that call.
TEST(TdlgOpenDBTest, DescribesTheFolderAndHandsItBack) {
    TempDir dir;
    fs::create_directories(dir.file("empty"));
    fs::create_directories(dir.file("db"));
    listdb::CreateTables(dir.file("db"), listdb::TableChoice::All);
    ui::QtOperator op;
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgOpenDB *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Create/Open Mailing List Database");
        EXPECT_EQ(d->folder(), QDir::currentPath()); // the open database's folder
        // With the path box cleared there is no folder, so both OK and "New Folder..." must be
        // disabled.
        d->edtPath->clear();
        EXPECT_FALSE(d->btnOK->isEnabled());
        EXPECT_FALSE(d->btnNewFolder->isEnabled());
        d->selectFolder(QString::fromStdString(dir.file("empty")));
        EXPECT_EQ(d->lblContents->text(), "No database found");
        EXPECT_TRUE(d->btnOK->isEnabled());
        EXPECT_TRUE(d->btnNewFolder->isEnabled());
        d->selectFolder(QString::fromStdString(dir.file("db")));
        EXPECT_EQ(d->lblContents->text(), "\"Default Database\"");
        // Deleting DBInfo.ddt and then going to "empty" and back to "db" makes the label describe
        // the folder as it is now, tables without DBInfo.ddt.
        fs::remove(dir.file("db/DBInfo.ddt"));
        d->selectFolder(QString::fromStdString(dir.file("empty")));
        d->selectFolder(QString::fromStdString(dir.file("db")));
        EXPECT_EQ(d->lblContents->text(), "V3 Format Database"); // tables without DBInfo.ddt
        // A path that does not exist yet still enables OK, but "New Folder..." stays disabled
        // because there is no folder to create the subfolder in.
        d->edtPath->setText(QString::fromStdString(dir.file("not yet")));
        EXPECT_TRUE(d->btnOK->isEnabled()); // a new folder may be typed
        EXPECT_FALSE(d->btnNewFolder->isEnabled());
        d->btnOK->click();
    });
    // The typed path comes back as it is, and the folder is not created here.
    EXPECT_EQ(op.chooseDatabaseFolder(), dir.file("not yet"));
    // Asked again (the folder's creation was refused): the typed folder is there still.
    QString shown;
    // The second call shows the folder chosen last, and reject makes chooseDatabaseFolder return
    // nullopt.
    whenModal([&](QWidget *w) {
        shown = qobject_cast<ui::TdlgOpenDB *>(w)->folder();
        qobject_cast<QDialog *>(w)->reject();
    });
    EXPECT_EQ(op.chooseDatabaseFolder(), std::nullopt);
    EXPECT_EQ(shown.toStdString(), dir.file("not yet"));
}

// The dialog is built directly, so the only modal here is the QInputDialog that btnNewFolder
// opens; its handler types "club" and accepts.
TEST(TdlgOpenDBTest, NewFolderAsksForTheNameAndCreatesItInTheSelectedOne) {
    TempDir dir;
    ui::QtOperator op;
    ui::TdlgOpenDB dialog(op);
    dialog.selectFolder(QString::fromStdString(dir.path()));
    whenModal([](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), "Create Subfolder");
        EXPECT_EQ(input->labelText(), "Specify the name for the new folder");
        input->setTextValue("club");
        input->accept();
    });
    dialog.btnNewFolder->click();
    // After the click the subfolder exists inside the selected folder, and the dialog's folder has
    // moved to it.
    EXPECT_TRUE(fs::is_directory(dir.file("club")));
    EXPECT_EQ(fs::path(dialog.folder().toStdString()), fs::path(dir.file("club")));
}

} // namespace
} // namespace orv::test
