// Opening and creating the list database: the stored folder, the create question, declining, the
// side files, a table held elsewhere and engine errors.
#include "dbopen_fixture.h"

#include "core/settings_files.h"
#include "listdb/create_tables.h"
#include "listdb/recent_databases.h"

#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace orv;
using namespace orv::test;
using listdb::TableId;

namespace {
// The folder is inserted exactly as given, so callers pass it with the trailing separator the open
// code adds.
std::string createQuestion(const std::string &folder) {
    return "A database cannot be located in the directory, " + folder +
           ". Do you want to create a database here?";
}
} // namespace

// An empty or blank value means home + "DB/". "%", "%/", "%\\" and "\\" all mean home itself, and
// a "%" or "\\" prefix followed by DB means home + "DB/". Backslashes become slashes, an absolute
// path is trimmed of spaces, and every result ends in "/".
TEST(ListdbFolder, ResolveDBFolderForms) {
    const std::string home = "/srv/orv/";
    struct Case {
        std::string stored;
        bool fallback;
        std::string want;
    } cases[] = {
        {"", false, home + "DB/"},
        {"  ", false, home + "DB/"},
        {"%", false, home},
        {"%/", false, home},
        {"%\\", false, home},
        {"\\", false, home},
        {"%/DB", false, home + "DB/"},
        {"%\\DB", false, home + "DB/"},
        {"%\\DB\\", false, home + "DB/"},
        {"\\DB", false, home + "DB/"},
        {" /data/lists ", false, "/data/lists/"},
        {"/data/lists/", false, "/data/lists/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listdb::ResolveDBFolder(c.stored, home, c.fallback), c.want) << "[" << c.stored << "]";
    // The install folder stands in for a home under a desktop folder, only when asked for.
    EXPECT_EQ(listdb::ResolveDBFolder("%", "/home/ann/Desktop/orv/", true), "/opt/orvantis/");
    // The desktop check ignores letter case: "desktop" in lowercase also swaps in the install
    // folder.
    EXPECT_EQ(listdb::ResolveDBFolder("", "/home/ann/desktop/orv/", true), "/opt/orvantis/DB/");
    EXPECT_EQ(listdb::ResolveDBFolder("%", "/home/ann/Desktop/orv/", false), "/home/ann/Desktop/orv/");
    // A stored absolute path is used as it stands even when the fallback is asked for.
    EXPECT_EQ(listdb::ResolveDBFolder("/data/", "/home/ann/Desktop/orv/", true), "/data/");
}

// The file named MAILIST.dat in upper case still counts, but only once it has at least one byte.
// The folder may be given with or without its trailing separator.
TEST(ListdbFolder, DatabaseExistsIgnoringLetterCase) {
    TempDir d;
    EXPECT_FALSE(listdb::databaseexistsindirectory(d.path()));
    d.write("MAILIST.dat", ""); // a zero-byte file holds no table: no database
    EXPECT_FALSE(listdb::databaseexistsindirectory(d.path()));
    d.write("MAILIST.dat", "x");
    EXPECT_TRUE(listdb::databaseexistsindirectory(d.path()));
    EXPECT_TRUE(listdb::databaseexistsindirectory(d.path().substr(0, d.path().size() - 1)));
}

// A missing DBInfo.ddt reads as 0 records named "Default Database". WriteDBInfo writes an
// [Information] section with LF line ends. A file with CRLF ends and a Records value that is not a
// number reads Records as 0.
TEST(ListdbFolder, DatabaseInformationFile) {
    TempDir d;
    listdb::DBInfo none = listdb::ReadDBInfo(d.path());
    EXPECT_EQ(none.Records, 0);
    EXPECT_EQ(none.DatabaseName, "Default Database");
    ASSERT_TRUE(listdb::WriteDBInfo(d.path(), {1234, "Club news", 3}));
    EXPECT_EQ(d.read("DBInfo.ddt"), "[Information]\nRecords=1234\nDatabaseName=Club news\nGroups=3\n");
    listdb::DBInfo back = listdb::ReadDBInfo(d.path());
    EXPECT_EQ(back.Records, 1234);
    EXPECT_EQ(back.DatabaseName, "Club news");
    d.write("DBInfo.ddt", "[Information]\r\nRecords=many\r\n");
    EXPECT_EQ(listdb::ReadDBInfo(d.path()).Records, 0);
}

// The empty stored path resolves to DB/ under the home, where Yes creates all five table files.
// DBPath keeps the stored value "" while folder() holds the resolved path, and that resolved path
// is what the recent-list callback receives.
TEST(ListdbOpen, FreshHomeCreatesAllTablesInTheDbSubfolder) {
    DbHome h;
    h.op.expect(BoxKind::Information, Buttons::YesNo, createQuestion(h.dbFolder()), Answer::Yes);
    std::string recent;
    h.db.AddPathToRecent = [&](const std::string &f) { recent = f; };
    listdb::OpenDatabase(h.db, h.ctx, "");
    h.op.verifyDone();
    ASSERT_TRUE(h.db.DatabaseOpen);
    EXPECT_EQ(h.db.folder(), h.dbFolder());
    EXPECT_EQ(h.db.DatabaseName, "Default Database");
    EXPECT_EQ(h.db.EntryCount, 0);
    EXPECT_EQ(h.db.DBPath, "");
    EXPECT_EQ(recent, h.dbFolder());
    for (const char *f : {"mailist.DAT", "mailstat.DAT", "mailsubs.DAT", "maillog.DAT", "mailschd.dat"})
        EXPECT_TRUE(h.home.exists(std::string("DB/") + f)) << f;

    // Defaults and case-insensitive text, unqualified table names.
    listdb::exec(h.db.handle(), "INSERT INTO mailist (Item, Category) VALUES ('Ann@Example.com', 'news')");
    // New entries default to Bounces 0 and SendRights 1, and Item compares without regard to
    // letter case. A mailstat row that gives no Date is refused with SqlError.
    EXPECT_EQ(queryText(h.db, "SELECT Bounces || ',' || SendRights FROM mailist"), "0,1");
    EXPECT_EQ(queryText(h.db, "SELECT count(*) FROM mailist WHERE Item = 'ann@example.COM'"), "1");
    EXPECT_EQ(h.db.countEntries(), 1);
    EXPECT_THROW(listdb::exec(h.db.handle(), "INSERT INTO mailstat (Subscribes) VALUES (1)"),
                 listdb::SqlError);
    for (const char *t : {"maillog", "mailsubs", "mailschd"})
        EXPECT_NO_THROW(queryText(h.db, std::string("SELECT count(*) FROM ") + t));
    // Every index of the data model is there.
    EXPECT_EQ(queryText(h.db, "SELECT group_concat(name) FROM (SELECT name FROM mailist.sqlite_master "
                              "WHERE type='index' AND sql IS NOT NULL ORDER BY name)"),
              "ByBounce,ByCategory,ByItem,ByName,BySearchHit");
}

// Declining to create in another folder must not close the database opened first. Its folder and
// its stored DBPath "%/DB" stay, and nothing is created in the declined folder.
TEST(ListdbOpen, DecliningToCreateKeepsTheOpenDatabase) {
    DbHome h;
    h.op.expect(BoxKind::Information, Buttons::YesNo, createQuestion(h.dbFolder()), Answer::Yes);
    listdb::OpenDatabase(h.db, h.ctx, "%/DB");
    ASSERT_TRUE(h.db.DatabaseOpen);

    TempDir other;
    h.op.expect(BoxKind::Information, Buttons::YesNo, createQuestion(other.path()), Answer::No);
    listdb::OpenDatabase(h.db, h.ctx, other.path());
    h.op.verifyDone();
    EXPECT_TRUE(h.db.DatabaseOpen);
    EXPECT_EQ(h.db.folder(), h.dbFolder());
    EXPECT_EQ(h.db.DBPath, "%/DB");
    EXPECT_FALSE(other.exists("mailist.DAT"));
    EXPECT_NO_THROW(h.db.countEntries());
}

// In both cases the create-or-open folder dialog appears exactly once, and Cancel leaves nothing
// open. A folder at the mail log's file name makes creation fail part way, and the files already
// made are removed.
TEST(ListdbOpen, StartUpWithoutADatabaseShowsTheCreateOpenDialog) {
    struct Case {
        const char *name;
        Answer answer;
        bool creationFails;
    } cases[] = {{"declined", Answer::No, false}, {"creation fails", Answer::Yes, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DbHome h;
        if (c.creationFails) // the mail log's file name is taken by a folder
            h.home.write("DB/maillog.DAT/keep", "");
        h.op.expect(BoxKind::Information, Buttons::YesNo, createQuestion(h.dbFolder()), c.answer);
        int dialogs = 0;
        h.op.folderChoice = [&]() -> std::optional<std::string> {
            ++dialogs;
            return std::nullopt; // Cancel
        };
        listdb::dmMLCreate(h.db, h.ctx);
        h.op.verifyDone();
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(h.db.DatabaseOpen);
        // Nothing half-made is left to be taken for an older database.
        EXPECT_FALSE(h.home.exists("DB/mailist.DAT"));
        EXPECT_FALSE(listdb::databaseexistsindirectory(h.dbFolder()));
    }
}

// acceptChosenFolder refuses a path of three characters or fewer without asking. A missing folder
// brings up the create question, and Cancel returns false with nothing created.
TEST(ListdbOpen, CreateOpenChecksOfTheChosenFolder) {
    DbHome h;
    // Three characters or fewer: refused without a word.
    EXPECT_FALSE(listdb::acceptChosenFolder(h.op, "/zz"));
    const std::string path = h.home.path() + "lists/sales";
    h.op.expect(BoxKind::Information, Buttons::OkCancel,
                "The folder, " + path + " does not exist.  Would you like to create it?", Answer::Cancel);
    EXPECT_FALSE(listdb::acceptChosenFolder(h.op, path));
    EXPECT_FALSE(std::filesystem::exists(path));

    // The dialog stays open after Cancel; the second choice is created and opened.
    std::vector<std::string> choices = {path, path};
    h.op.folderChoice = [&]() -> std::optional<std::string> {
        auto c = choices.front();
        choices.erase(choices.begin());
        return c;
    };
    h.op.expect(BoxKind::Information, Buttons::OkCancel,
                "The folder, " + path + " does not exist.  Would you like to create it?", Answer::Cancel);
    h.op.expect(BoxKind::Information, Buttons::OkCancel,
                "The folder, " + path + " does not exist.  Would you like to create it?", Answer::Ok);
    h.op.expect(BoxKind::Information, Buttons::YesNo, createQuestion(path + "/"), Answer::Yes);
    EXPECT_TRUE(listdb::PromptToLoadDB(h.db, h.ctx));
    h.op.verifyDone();
    EXPECT_TRUE(h.db.DatabaseOpen);
    EXPECT_EQ(h.db.DBPath, path);
    EXPECT_EQ(listdb::describeFolder(path), "\"Default Database\""); // DBInfo.ddt made with the tables
    EXPECT_EQ(listdb::describeFolder(h.home.path()), "No database found");

    // A folder that cannot be created.
    h.home.write("afile", "x");
    // A regular file as the parent makes folder creation fail, which brings a warning after the
    // Ok.
    const std::string bad = h.home.path() + "afile/sub";
    h.op.expect(BoxKind::Information, Buttons::OkCancel,
                "The folder, " + bad + " does not exist.  Would you like to create it?", Answer::Ok);
    h.op.expect(BoxKind::Warning, Buttons::Ok, "An error was encountered while creating the folder, " + bad,
                Answer::Ok);
    EXPECT_FALSE(listdb::acceptChosenFolder(h.op, bad));
    h.op.verifyDone();
}

// SaveDatabase calls RecordTodayTotal once. It writes the categories one per line to Cats.txt, and
// DBInfo.ddt with Groups equal to the number of categories, here 3. The next open reads both back,
// restoring the cleared categories into the settings.
TEST(ListdbOpen, SaveWritesSideFilesThatTheNextOpenReads) {
    DbHome h;
    h.op.expect(BoxKind::Information, Buttons::YesNo, createQuestion(h.dbFolder()), Answer::Yes);
    listdb::OpenDatabase(h.db, h.ctx, "");
    ASSERT_TRUE(h.db.DatabaseOpen);
    int totals = 0;
    h.db.RecordTodayTotal = [&] { ++totals; };
    h.settings.Cats = {"default", "news", "Sales"};
    h.db.DatabaseName = "Club list";
    h.db.EntryCount = 42;
    listdb::SaveDatabase(h.db, h.ctx);
    EXPECT_EQ(totals, 1);
    EXPECT_EQ(h.home.lines("DB/Cats.txt"), (std::vector<std::string>{"default", "news", "Sales"}));
    auto info = listdb::ReadDBInfo(h.dbFolder());
    EXPECT_EQ(info.Records, 42);
    EXPECT_EQ(info.DatabaseName, "Club list");
    EXPECT_EQ(info.Groups, 3);
    EXPECT_EQ(listdb::describeFolder(h.dbFolder()), "\"Club list\"");

    listdb::Database again;
    h.settings.Cats.clear();
    listdb::OpenDatabase(again, h.ctx, "");
    h.op.verifyDone();
    ASSERT_TRUE(again.DatabaseOpen);
    EXPECT_EQ(again.EntryCount, 42);
    EXPECT_EQ(again.DatabaseName, "Club list");
    EXPECT_EQ(h.settings.Cats, (std::vector<std::string>{"default", "news", "Sales"}));

    // Side files named in another letter case (a folder copied from a case-blind file system) are the
    // ones read and written: no second file beside them.
    namespace fs = std::filesystem;
    // After the renames GetDBName still finds the name. Saving overwrites the upper-case files,
    // and no Cats.txt or DBInfo.ddt appears beside them.
    fs::rename(h.dbFolder() + "DBInfo.ddt", h.dbFolder() + "DBINFO.DDT");
    fs::rename(h.dbFolder() + "Cats.txt", h.dbFolder() + "cats.TXT");
    EXPECT_EQ(listdb::GetDBName(h.dbFolder()), "Club list");
    again.DatabaseName = "Renamed";
    listdb::SaveDatabase(again, h.ctx);
    EXPECT_FALSE(fs::exists(h.dbFolder() + "DBInfo.ddt"));
    EXPECT_FALSE(fs::exists(h.dbFolder() + "Cats.txt"));
    EXPECT_EQ(listdb::ReadDBInfo(h.dbFolder()).DatabaseName, "Renamed");
}

TEST(ListdbOpen, TableHeldExclusivelyElsewhereGivesTheMessage) {
    DbHome h;
    std::filesystem::create_directories(h.dbFolder());
    listdb::CreateTables(h.dbFolder(), listdb::TableChoice::All);
    // Another program holds the entries table exclusively.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((h.dbFolder() + "mailist.DAT").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "INSERT INTO mailist (Item) VALUES ('x@y.z'); COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    h.op.expect(BoxKind::Warning, Buttons::Ok, listdb::kTableInUseText, Answer::Ok);
    auto start = std::chrono::steady_clock::now();
    listdb::OpenDatabase(h.db, h.ctx, h.dbFolder());
    auto waited = std::chrono::steady_clock::now() - start;
    h.op.verifyDone();
    EXPECT_FALSE(h.db.DatabaseOpen);
    EXPECT_GE(waited, std::chrono::milliseconds(1000)); // the lock was retried before giving up
    sqlite3_close(other);

    // Our own exclusive flag keeps another copy out in the same way.
    h.settings.DBIsExclusive = true;
    listdb::OpenDatabase(h.db, h.ctx, h.dbFolder());
    ASSERT_TRUE(h.db.DatabaseOpen);
    DbHome second;
    second.op.expect(BoxKind::Warning, Buttons::Ok, listdb::kTableInUseText, Answer::Ok);
    listdb::OpenDatabase(second.db, second.ctx, h.dbFolder());
    second.op.verifyDone();
    EXPECT_FALSE(second.db.DatabaseOpen);
}

TEST(ListdbOpen, CurrentDatabaseThatFailsToOpenOffersARepair) {
    DbHome h;
    std::filesystem::create_directories(h.dbFolder());
    listdb::CreateTables(h.dbFolder(), listdb::TableChoice::All);
    // Removing mailschd.dat makes the open fail. The question names the missing table file, and No
    // leaves the database closed.
    std::filesystem::remove(h.dbFolder() + "mailschd.dat");
    h.op.expect(BoxKind::Confirmation, Buttons::YesNo,
                "An error was encountered trying to load the Orvantis database in the folder, " +
                    h.dbFolder() + ":\n\nTable " + h.dbFolder() +
                    "mailschd.dat does not exist\n\nDo you want to attempt to "
                    "perform a repair it?",
                Answer::No);
    listdb::OpenDatabase(h.db, h.ctx, h.dbFolder());
    h.op.verifyDone();
    EXPECT_FALSE(h.db.DatabaseOpen);

    // Yes: the repair runs without its question and tells its outcome, then the second attempt
    // gives its error to the caller instead of asking again.
    h.logs.setMaintainLog(true);
    h.op.expect(BoxKind::Confirmation, Buttons::YesNo,
                "An error was encountered trying to load the Orvantis database in the folder, " +
                    h.dbFolder() + ":\n\n",
                Answer::Yes, true);
    h.op.expect(BoxKind::Information, Buttons::Ok, "Repair of your database has been completed!", Answer::Ok);
    EXPECT_THROW(listdb::OpenDatabase(h.db, h.ctx, h.dbFolder()), std::runtime_error);
    h.op.verifyDone();
    EXPECT_FALSE(h.db.DatabaseOpen);
    EXPECT_NE(h.home.read("DB/log.txt").find("Repair of mailist.DAT: "), std::string::npos);
    EXPECT_EQ(h.op.progressMessages.back(), "Repairing Database");
    EXPECT_FALSE(h.op.progressOpen);

    // A file the engine rejects for another reason gives its result code.
    listdb::CreateTables(h.dbFolder(), listdb::TableChoice::All);
    // A directory at the path of the WAL file makes SQLite refuse the table with SQLITE_CANTOPEN.
    // That number follows kEngineErrorText in the question.
    std::filesystem::create_directory(h.dbFolder() + "mailschd.dat-wal"); // its log cannot be opened
    h.op.expect(BoxKind::Confirmation, Buttons::YesNo,
                "An error was encountered trying to load the Orvantis database in the folder, " +
                    h.dbFolder() + ":\n\n" + listdb::kEngineErrorText + std::to_string(SQLITE_CANTOPEN) +
                    "\n\n",
                Answer::No, true);
    listdb::OpenDatabase(h.db, h.ctx, h.dbFolder());
    h.op.verifyDone();
}
