// `orvantis export` and `orvantis backup` on the real binary: the file's content for chosen fields and
// delimiters (values that need quoting included), usage errors, no database, the back-up's name.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orv::test;

namespace {

// Captions of the eleven export columns in their fixed order. The default export and the back-up
// both start with this heading line.
const char *kAllCaptions =
    "E-mail,Group,Full Name,First Name,Surname,Company,Address,City,State,ZIP,Country\n";

// A home whose current database (lists/) holds three entries, two of them with values that need quotes.
class CliExportHome : public ::testing::Test {
protected:
    // Creates the database in lists/ through the binary itself. It then writes three rows straight
    // into the mailist table with SQLite, in the order zed, Amy, bob. The expected files list them
    // as Amy, bob, zed, so the outputs below depend on that order.
    void SetUp() override {
        auto created = runOrvantis(home.path(), {"db", "create", home.file("lists")});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        sqlite3 *db = nullptr;
        // The test expects the created folder to hold mailist.DAT with a mailist table. If it does
        // not, the INSERT fails and the assertion below reports SQLite's message.
        ASSERT_EQ(sqlite3_open(home.file("lists/mailist.DAT").c_str(), &db), SQLITE_OK);
        char *err = nullptr;
        int rc = sqlite3_exec(db,
                              "INSERT INTO mailist (Item, Category, Name, City, Country) VALUES "
                              "('zed@x.com', 'gold', NULL, NULL, 'NZ'),"
                              "('Amy@x.com', '', 'Smith, \"Bo\"', NULL, NULL),"
                              "('bob@x.com', 'silver;x', NULL, 'Left\nRight', NULL)",
                              nullptr, nullptr, &err);
        // The error text is copied before sqlite3_free releases it. The handle is closed before
        // the assertion, so a failing ASSERT, which returns from SetUp, leaves no open connection.
        std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << msg;
    }
    TempDir home;
};

TEST_F(CliExportHome, ExportWritesTheChosenFieldsQuotingWhereNeeded) {
    // Amy's name holds a comma and quotes, so it is wrapped in quotes with each inner quote
    // doubled. Bob's city holds a line break and is quoted too. silver;x needs no quotes with a
    // comma delimiter but does with ";".
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {{},
         std::string(kAllCaptions) + "Amy@x.com,,\"Smith, \"\"Bo\"\"\",,,,,,,,\n" +
             "bob@x.com,silver;x,,,,,,\"Left\nRight\",,,\n" + "zed@x.com,gold,,,,,,,,,NZ\n"},
        {{"--fields", "Email,Group", "--delimiter", ";"},
         "E-mail;Group\nAmy@x.com;\nbob@x.com;\"silver;x\"\nzed@x.com;gold\n"},
        // Table field names in another order: the columns keep their fixed order.
        {{"--fields", "name, item"},
         "E-mail,Full Name\nAmy@x.com,\"Smith, \"\"Bo\"\"\"\nbob@x.com,\nzed@x.com,\n"},
        // Heading captions and a tab: empty values keep their places.
        {{"--fields=e-mail,COUNTRY,Group", "--delimiter=\t"},
         "E-mail\tGroup\tCountry\nAmy@x.com\t\t\nbob@x.com\tsilver;x\t\nzed@x.com\tgold\tNZ\n"},
        {{"--fields", "Group"}, "Group\nsilver;x\ngold\n"}, // an empty line is not written
    };
    for (const auto &c : cases) {
        // The output path comes first and the case's options follow it.
        std::vector<std::string> args = {"export", home.file("out.csv")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = runOrvantis(home.path(), args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Export writes only to the file and prints nothing on success.
        EXPECT_EQ(r.out, "");
        // The message names the first option, so a failing case can be told apart.
        EXPECT_EQ(home.read("out.csv"), c.expected) << (c.options.empty() ? "defaults" : c.options[0]);
    }
}

// Each option error must exit with 2 and leave no out.csv, so options are checked before the file
// is created. The refused options are an empty, two-character, quote or line-break delimiter, a
// field outside the export columns, an empty name or list, an unknown option and a second path.
TEST_F(CliExportHome, ExportRefusesBadOptionsAndReportsAnUnwritableFile) {
    const std::vector<std::vector<std::string>> usage = {
        {"--delimiter", ""},       {"--delimiter", ";;"},         {"--delimiter", "\""},
        {"--delimiter", "\n"},     {"--fields", "Email,Bounces"}, {"--fields", "Email,,Group"},
        {"--fields", ""},          {"--fields", "Tagged"},        {"--bogus"},
        {home.file("second.csv")},
    };
    for (const auto &options : usage) {
        std::vector<std::string> args = {"export", home.file("out.csv")};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(runOrvantis(home.path(), args).exitCode, 2) << options[0] << " " << options.back();
        EXPECT_FALSE(home.exists("out.csv"));
    }
    EXPECT_EQ(runOrvantis(home.path(), {"export"}).exitCode, 2);

    // A missing parent folder is not a usage error: it gives exit code 1 and a message naming the
    // full path.
    const std::string nowhere = home.file("no/such/folder/out.csv");
    auto unwritable = runOrvantis(home.path(), {"export", nowhere});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("Unable to write to the file, " + nowhere), std::string::npos)
        << unwritable.err;
}

// With default settings the back-up goes to backup.csv beside the database and prints that path.
// Its content equals the default export of the same rows.
TEST_F(CliExportHome, BackUpGoesWhereTheSettingsSayAndPrintsItsPath) {
    auto first = runOrvantis(home.path(), {"backup"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, home.file("lists/backup.csv") + "\n");
    EXPECT_EQ(home.read("lists/backup.csv"),
              std::string(kAllCaptions) + "Amy@x.com,,\"Smith, \"\"Bo\"\"\",,,,,,,,\n" +
                  "bob@x.com,silver;x,,,,,,\"Left\nRight\",,,\n" + "zed@x.com,gold,,,,,,,,,NZ\n");

    struct Case {
        std::string BackUpFilename, newbackupfilename, expected;
    };
    // With newbackupfilename true, an existing backup.csv is kept and the next free name is taken:
    // "backup 2.csv", then "backup 3.csv". A folder path gets backup.csv inside it. A path whose
    // folder is missing falls back to lists/backup.csv and does not create the folder, as the
    // check on gone after the loop confirms.
    const Case cases[] = {
        {"", "false", home.file("lists/backup.csv")}, // replaced
        {"", "true", home.file("lists/backup 2.csv")},
        {"", "true", home.file("lists/backup 3.csv")},
        {home.file("mine.csv"), "false", home.file("mine.csv")},
        {home.path(), "false", home.file("backup.csv")}, // a folder gets backup.csv in it
        {home.file("gone/mine.csv"), "false", home.file("lists/backup.csv")}, // folder missing
    };
    for (const auto &c : cases) {
        ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "BackUpFilename", c.BackUpFilename}).exitCode,
                  0);
        ASSERT_EQ(
            runOrvantis(home.path(), {"config", "set", "newbackupfilename", c.newbackupfilename}).exitCode,
            0);
        auto r = runOrvantis(home.path(), {"backup"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.expected + "\n");
        // exists is given only the part of the expected path after the home path.
        EXPECT_TRUE(home.exists(c.expected.substr(home.path().size())));
    }
    EXPECT_FALSE(home.exists("gone"));
    // backup takes no arguments.
    EXPECT_EQ(runOrvantis(home.path(), {"backup", "extra"}).exitCode, 2);
}

// With --no and no database made, export and backup both fail with 1. They write nothing and print
// nothing, and no DB folder appears in the home.
TEST(CliExportBackup, WithoutADatabaseNothingIsWritten) {
    TempDir home;
    auto exported = runOrvantis(home.path(), {"--no", "export", home.file("out.csv")});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_FALSE(home.exists("out.csv"));
    auto backup = runOrvantis(home.path(), {"--no", "backup"});
    EXPECT_EQ(backup.exitCode, 1);
    EXPECT_EQ(backup.out, "");
    EXPECT_FALSE(home.exists("DB"));
}

} // namespace
