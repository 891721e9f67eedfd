// Values a hostile or careless user gives the command line: line breaks that would forge lines in
// the logs and list files, names with control characters, values that cannot be read. Each gives a
// clear refusal or stays one record on one line.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace orv::test;

namespace {
struct CliHostile : ::testing::Test {
    TempDir home;
    void SetUp() override {
        auto r = run({"--yes", "add", "first@example.com", "--group", "news"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    size_t linesHolding(const std::string &file, const std::string &text) {
        auto lines = home.lines(file);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.find(text) != std::string::npos; });
    }
};
} // namespace

TEST_F(CliHostile, LineBreaksInValuesStayInsideOneLine) {
    auto r = run({"add", "ann@example.com", "--group", "news", "--comment", "hello\nADD forged@example.com"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(linesHolding("DB/log.txt", "forged@example.com"), 1u);
    EXPECT_EQ(linesHolding("DB/log.txt", "ann@example.com"), 1u); // the forged text sits on ann's line
    // An address with a line break is refused, and its Errors.txt record stays one line.
    run({"add", "bad\nADD forged2@example.com", "--group", "news"});
    for (const auto &line : home.lines("DB/Errors.txt"))
        EXPECT_NE(line.rfind("ADD forged2", 0), 0u) << line;
    for (const auto &line : home.lines("DB/log.txt"))
        EXPECT_NE(line.rfind("ADD forged", 0), 0u) << line;
}

TEST_F(CliHostile, NamesWithControlCharactersAreRefused) {
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"add", "bob@example.com", "--group", "news\nDefault"}},
        {{"remove", "first@example.com", "--group", "news\tx"}},
        {{"--yes", "import", "whatever.txt", "--group", "a\nb"}},
        {{"db", "rename", "Mine\nRecords=99"}},
    };
    for (const auto &c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find("control characters"), std::string::npos) << r.err;
    }
    auto groups = home.lines("DB/Cats.txt");
    EXPECT_EQ(std::count(groups.begin(), groups.end(), "default"), 1) << home.read("DB/Cats.txt");
    EXPECT_EQ(linesHolding("DB/DBInfo.ddt", "Records="), 1u);
    EXPECT_EQ(linesHolding("DB/DBInfo.ddt", "Mine"), 0u);
    EXPECT_EQ(run({"list"}).out.find("bob@"), std::string::npos);
}

TEST_F(CliHostile, RequestsThatCannotBeReadSayWhy) {
    // A group list naming no group: nothing is added, and the program says so.
    auto r = run({"add", "x@y.z", "--group", ",,,"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("names no group"), std::string::npos) << r.err;
    // A date that cannot be read is a usage error, not today.
    r = run({"bounce", "first@example.com", "--date", "2024-13-45"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--date"), std::string::npos) << r.err;
}

TEST_F(CliHostile, ImportReadsByteOrderMarksLineEndsAndUtf16) {
    auto utf16 = [](const std::string &ascii, bool big) {
        std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii)
            out += big ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char *what, *prefix;
        std::string content;
        int exitCode;
        int imported;
    } cases[] = {
        {"UTF-8 with BOM", "bom",
         "\xEF\xBB\xBF"
         "bom1@example.com\nbom2@example.com\n",
         0, 2},
        {"CR line ends", "cr", "cr1@example.com\rcr2@example.com\rcr3@example.com", 0, 3},
        {"CR LF line ends", "crlf", "crlf1@example.com\r\ncrlf2@example.com\r\n", 0, 2},
        {"UTF-16 LE", "le", utf16("le1@example.com\r\nle2@example.com\r\n", false), 0, 2},
        {"UTF-16 BE", "be", utf16("be1@example.com\nbe2@example.com\n", true), 0, 2},
        {"UTF-16 without BOM", "nobom", utf16("nobom1@example.com\n", false).substr(2), 1, 0},
    };
    for (const auto &c : cases) {
        home.write("in.txt", c.content);
        auto r = run({"--yes", "import", home.file("in.txt"), "--group", "news"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
        auto list = run({"list"}).out;
        int found = 0; // rows whose address is the prefix followed by a digit
        const std::string tag = "\t" + std::string(c.prefix);
        for (size_t at = 0; (at = list.find(tag, at)) != std::string::npos; at += tag.size())
            if (at + tag.size() < list.size() &&
                std::isdigit(static_cast<unsigned char>(list[at + tag.size()])))
                ++found;
        EXPECT_EQ(found, c.imported) << c.what << "\n" << list;
        if (c.exitCode) {
            EXPECT_NE(r.err.find("encoding"), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliHostile, MappingAndSettingChecks) {
    // The E-mail row lies beyond the file's two fields: the mapping check refuses.
    home.write("two.csv", "Ann Lee,ann@example.com\nBob Roe,bob@example.com\n");
    auto r = run({"import", home.file("two.csv"), "--columns", "Full Name,Group,E-mail"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("You have not mapped your e-mail field.  This field is required!"),
              std::string::npos)
        << r.err;
    // Move without a folder to move to reads back as Delete: the program says why.
    r = run({"config", "set", "AfterProcess", "Move"});
    EXPECT_NE(r.err.find("MoveFolder"), std::string::npos) << r.err;
}

TEST_F(CliHostile, ZeroByteTableFilesAreMissingTablesNotRepaired) {
    for (const char *t : {"mailist", "mailstat", "maillog", "mailsubs", "mailschd"})
        home.write(std::string("DB/") + t + ".DAT", "");
    auto r = run({"--yes", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("A database cannot be located in the directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Repair of your database has been completed!"), std::string::npos) << r.err;
    r = run({"add", "again@example.com", "--group", "news"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(run({"list"}).out.find("again@example.com"), std::string::npos);
}

// The database folder cannot be written (its files stay readable): the program names the folder
// instead of an engine error number and a repair that cannot write either. Run as an unprivileged
// user (root writes anywhere).
TEST(CliReadOnlyFolder, TheFolderIsNamed) {
    TempDir home, dbFolder;
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "config", "set", "DBPath", dbFolder.path()}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "add", "a@example.com", "--group", "news"}).exitCode, 0);
    ASSERT_EQ(::chmod(dbFolder.path().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
    std::string prefix;
    if (::geteuid() == 0) {
        ASSERT_EQ(std::system(("chown -R 65534 '" + home.path() + "'").c_str()), 0);
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    auto as = [&](const std::string &args) {
        const std::string out = home.file("out.txt");
        std::string cmd =
            prefix + ORV_BINARY + " --home '" + home.path() + "' " + args + " >'" + out + "' 2>&1";
        int status = std::system(cmd.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, home.read("out.txt"));
    };
    auto [code, text] = as("add b@example.com --group news");
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("The database folder, " + dbFolder.path() + ", cannot be written"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("engine error"), std::string::npos) << text;
    EXPECT_EQ(text.find("repair"), std::string::npos) << text;
    std::tie(code, text) = as("list");
    EXPECT_NE(text.find("a@example.com"), std::string::npos) << text; // still readable
    ::chmod(dbFolder.path().c_str(), 0755);
}
