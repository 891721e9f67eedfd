// `orvantis db copy`: a list made through the command line goes to a PostgreSQL database and back
// into a new folder with the same export, statistics and group list; a target holding a list is
// refused unless --replace; wrong arguments are usage errors.
#include "support/cli_runner.h"
#include "support/postgres.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orv;
using namespace orv::test;

namespace {
// The line of the output that starts with the label, without it ("" when none).
std::string field(const std::string &out, const std::string &label) {
    size_t at = out.find("\n" + label + "\t");
    if (at == std::string::npos)
        return "";
    at += label.size() + 2;
    return out.substr(at, out.find('\n', at) - at);
}

std::string exported(const TempDir &home, const std::string &file) {
    CliResult r = runOrvantis(home.path(), {"export", home.file(file)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return home.read(file);
}

std::string stats(const TempDir &home, const std::string &what) {
    CliResult r = runOrvantis(home.path(), {"stats", what});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}
} // namespace

TEST(CliDbCopy, FolderToServerAndBackGivesTheSameList) {
    Postgres &pg = sharedPostgres();
    TempDir home;
    const std::string source = home.file("list"), back = home.file("back");
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", source}).exitCode, 0);
    for (const char *a : {"Ann Lee <ann@example.com>", "bob@example.org", "carl@example.net"})
        ASSERT_EQ(runOrvantis(home.path(), {"add", a, "--company", "Acme, Ltd", "--city", "Zürich"}).exitCode,
                  0);
    home.write("members.txt", "dora@example.com\neve@example.com\nnot an address\n");
    runOrvantis(home.path(), {"import", home.file("members.txt")});
    ASSERT_EQ(runOrvantis(home.path(), {"remove", "bob@example.org"}).exitCode, 0);
    const std::string list = exported(home, "before.csv");
    const std::string daily = stats(home, "daily"), groups = stats(home, "groups");
    ASSERT_NE(list.find("dora@example.com"), std::string::npos);
    ASSERT_GE(std::count(daily.begin(), daily.end(), '\n'), 2) << daily; // a heading and today's row

    const std::string uri = pg.newDatabase();
    const std::string db = uri.substr(uri.rfind('/') + 1);
    CliResult there = runOrvantis(home.path(), {"db", "copy", source, pg.uriWithPassword(db)});
    ASSERT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(field(there.out, "mailist"), "4 rows");
    const std::string checksum = field(there.out, "Checksum");
    EXPECT_EQ(checksum.rfind("sha256:", 0), 0u) << there.out;
    EXPECT_EQ(there.out.find(Postgres::password()), std::string::npos);

    // Back with the kept password, into a folder that does not exist yet.
    CliResult home2 = runOrvantis(home.path(), {"db", "copy", uri, back});
    ASSERT_EQ(home2.exitCode, 0) << home2.err;
    EXPECT_EQ(field(home2.out, "Checksum"), checksum);
    EXPECT_NE(home2.out.find("Copied \"Default Database\" from " + uri + " to " + back + "/"),
              std::string::npos)
        << home2.out;

    ASSERT_EQ(runOrvantis(home.path(), {"db", "open", back}).exitCode, 0);
    EXPECT_EQ(exported(home, "after.csv"), list);
    EXPECT_EQ(stats(home, "daily"), daily);
    EXPECT_EQ(stats(home, "groups"), groups);
    EXPECT_EQ(home.read("back/Cats.txt"), home.read("list/Cats.txt"));

    // The server's list is not overwritten by accident; --replace does it.
    CliResult again = runOrvantis(home.path(), {"db", "copy", back, uri});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("holds a list already ("), std::string::npos) << again.err;
    CliResult replaced = runOrvantis(home.path(), {"db", "copy", "--replace", back, uri});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(field(replaced.out, "Checksum"), checksum);
}

TEST(CliDbCopy, RefusesWrongArguments) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", home.file("list")}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char *message;
    };
    for (const Case &c : std::vector<Case>{
             {{"db", "copy", home.file("list")}, 2, ""},
             {{"db", "copy", home.file("list"), home.file("list/")}, 2, "the same list"},
             {{"db", "copy", home.file("none"), home.file("other")}, 1, "holds no database"},
             {{"db", "copy", home.file("list"), "postgresql://u@127.0.0.1:1/x?password=y"}, 2, "password"},
         }) {
        CliResult r = runOrvantis(home.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(home.exists("other"));
}
