// The back-up file: where it goes, how a second one is named, and the message after it is written.
#include "views/backup_file.h"

#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/schema.h"
#include "listdb/sql.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

TEST(BackUpName, SettingFolderAndUniqueNames) {
    TempDir dir;
    const std::string db = dir.path() + "DB/";
    // The keep.txt files make DB/ and elsewhere/ exist as folders, while nowhere/ is never
    // created, which is what sends the nowhere/mine.csv setting back to the list folder below.
    dir.write("DB/keep.txt", "");
    dir.write("elsewhere/keep.txt", "");

    EXPECT_EQ(views::backUpFileName("", false, db), db + "backup.csv");
    // A file named inside a folder that does not exist falls back to backup.csv in the list
    // folder, the same result as an empty setting.
    EXPECT_EQ(views::backUpFileName(dir.path() + "nowhere/mine.csv", false, db), db + "backup.csv");
    EXPECT_EQ(views::backUpFileName(dir.path() + "elsewhere/mine.csv", false, db),
              dir.path() + "elsewhere/mine.csv");
    // A setting that names an existing folder rather than a file gets backup.csv inside that
    // folder.
    EXPECT_EQ(views::backUpFileName(dir.path() + "elsewhere", false, db),
              dir.path() + "elsewhere/backup.csv");

    // A free name is taken as it is; a taken one gets a blank and 2, 3, ...
    EXPECT_EQ(views::backUpFileName("", true, db), db + "backup.csv");
    dir.write("DB/backup.csv", "old");
    // With the second argument false, the same name comes back even though the file now exists.
    EXPECT_EQ(views::backUpFileName("", false, db), db + "backup.csv");
    // With it true, the taken name gets " 2" before the extension; once that file exists too, the
    // count moves on to 3.
    EXPECT_EQ(views::backUpFileName("", true, db), db + "backup 2.csv");
    dir.write("DB/backup 2.csv", "old");
    EXPECT_EQ(views::backUpFileName("", true, db), db + "backup 3.csv");
}

TEST(BackUpFile, WritesEveryFieldAndTellsWhereInteractively) {
    TempDir dir;
    listdb::CreateTables(dir.path(), listdb::TableChoice::All);
    listdb::Database db;
    db.setFolder(dir.path());
    db.Opentables();
    listdb::exec(db.handle(),
                 "INSERT INTO mailist (Item, Category, Country) VALUES ('a@x.com', 'gold', 'NZ'), "
                 "('b@x.com', 'silver', NULL)");
    ScriptedOperator op;
    core::Progress progress(op);
    listdb::Services ctx{op, progress};
    // Records each call of the callback: the save is expected to call it with true before writing
    // and false after.
    std::vector<bool> bracket;
    const std::string file = dir.path() + "backup.csv";

    op.expect(BoxKind::Information, Buttons::Ok,
              "Your backup file has been saved as " + file + ".  You can view it with Excel or Notepad",
              Answer::Ok);
    // The empty setting and false pick backup.csv in the list folder, as the name rule does; the
    // final true asks for the message box.
    auto r = views::SaveBackUpFile(ctx, db.store(), "", false, dir.path(), true,
                                   [&](bool on) { bracket.push_back(on); });
    op.verifyDone();
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.file, file);
    EXPECT_EQ(bracket, (std::vector<bool>{true, false}));
    // The NULL Country of the second row comes out as an empty last column.
    EXPECT_EQ(dir.read("backup.csv"),
              "E-mail,Group,Full Name,First Name,Surname,Company,Address,City,State,ZIP,Country\n"
              "a@x.com,gold,,,,,,,,,NZ\n"
              "b@x.com,silver,,,,,,,,,\n");
    EXPECT_EQ(op.progressMessages.back(), "Backing Up Entries");

    // Unattended (at exit): no message; a cancelled back-up is not saved.
    op.cancelAtPump(op.pumps + 1)
        .expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
                Answer::Yes);
    // Unique naming is on, so the backup.csv from the first run pushes this one to "backup 2.csv";
    // the name is returned even though the cancelled save reports saved as false.
    r = views::SaveBackUpFile(ctx, db.store(), "", true, dir.path(), false);
    op.verifyDone();
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.file, dir.path() + "backup 2.csv");
}

} // namespace
