// The discovery of mail accounts: each program's accounts and the Maildir folders found, passwords
// never copied, and bad files skipped unchanged while the other files' accounts stay.
#include "setup/account_fixtures.h"
#include "setup/found_accounts.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using setup::Discovery;
using setup::FoundAccount;

// Names the store's security so describe can put it in a string; "?" is reached only by a value
// outside the three cases.
const char *securityName(core::MailStoreSecurity s) {
    switch (s) {
    case core::MailStoreSecurity::None:
        return "none";
    case core::MailStoreSecurity::StartTls:
        return "starttls";
    case core::MailStoreSecurity::Tls:
        return "tls";
    }
    return "?";
}

// One account on one line: name, source, default mark, sender, SMTP server and store.
std::string describe(const FoundAccount &a) {
    // Fields are joined by "|". The "|default" mark appears only on the default account. A missing
    // SMTP port leaves nothing after the colon, e.g. "mail.club.example:".
    std::string s = a.name + "|" + a.source + (a.isDefault ? "|default" : "") + "|" + a.replyName + "|" +
                    a.replyEmail + "|" + a.smtpServer + ":" + (a.smtpPort ? std::to_string(*a.smtpPort) : "");
    // The IMAP part is added only when a store was found, so msmtp accounts end at their SMTP
    // port.
    if (a.store)
        s += "|imap " + a.store->User + "@" + a.store->Host + ":" + std::to_string(a.store->Port) + " " +
             securityName(a.store->Security);
    return s;
}

std::vector<std::string> describeAll(const Discovery &d) {
    std::vector<std::string> out;
    for (const FoundAccount &a : d.accounts)
        out.push_back(describe(a));
    return out;
}

// Discovery reads the user folders of the temporary home given, not those of the person running
// the tests.
Discovery discover(const TempDir &home) {
    return setup::discoverAccounts(setup::UserFolders::of(home.path()));
}

// The expected descriptions are compared as a vector, so their order must match the order in which
// accounts are found.
struct ProgramCase {
    const char *program;
    FixtureFiles files;
    std::vector<std::string> accounts;
};

TEST(AccountDiscoveryTest, ReadsEachProgramsAccounts) {
    // mbsync and OfflineIMAP give only a store, so name, sender and SMTP are empty ("|||:|"). A
    // Maildir alone gives no account. Thunderbird's second account is the default and has no SMTP
    // port. The mbsync user itself contains "@", so "@" shows twice.
    const ProgramCase cases[] = {
        {"Thunderbird",
         thunderbirdFiles(),
         {"Work|Thunderbird|Ann Example|ann@example.org|smtp.example.org:587|imap ann@imap.example.org:993 "
          "tls",
          "Club|Thunderbird|default|Club \"Office\" \u00C9t\u00E9|office@club.example|mail.club.example:",
          "Office Fax|Thunderbird|Ann Example|ann@example.org|smtp.example.org:587|imap "
          "@imap.example.org:143 none"}},
        {"Evolution",
         evolutionFiles(),
         {"Personal|Evolution|Bea Example|bea@mail.example|smtp.mail.example:465|"
          "imap bea@imap.mail.example:143 starttls"}},
        {"msmtp",
         msmtpFiles(),
         {"club|msmtp|Club Office|office@club.example|smtp.club.example:587",
          "relay|msmtp|default|Club Office|office@club.example|relay.example:2525"}},
        {"mbsync",
         mbsyncFiles(),
         {"fastmail|mbsync|||:|imap carl@fastmail.example@imap.fastmail.example:993 tls"}},
        {"OfflineIMAP",
         offlineImapFiles(),
         {"Home|OfflineIMAP|||:|imap dora@imap.home.example:143 starttls"}},
        {"none", maildirFiles(), {}},
    };
    // A fresh home per program keeps one fixture's accounts out of another's result. Every fixture
    // is valid, so nothing may be skipped.
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.program);
        TempDir home;
        writeFixture(home, c.files);
        Discovery d = discover(home);
        EXPECT_EQ(describeAll(d), c.accounts);
        EXPECT_TRUE(d.skipped.empty());
    }
}

TEST(AccountDiscoveryTest, PrefsTextIsDecodedAsThunderbirdWritesIt) {
    TempDir home;
    // Only the first Thunderbird fixture file is written; prefs.js then comes solely from the text
    // below.
    writeFixture(home, {thunderbirdFiles().front()});
    home.write(".thunderbird/k3x9.default-release/prefs.js",
               "# a comment\n/* a\n block */ user_pref('mail.accountmanager.accounts', 'account1');\n"
               "user_pref(\"mail.account.account1.server\", \"server1\"); // after a call\n"
               "user_pref(\"mail.server.server1.type\", \"imap\");\n"
               "user_pref(\"mail.server.server1.name\", \"Caf\\u00e9 \\uD83C\\uDF89 \\x41\\\\\");\n"
               "user_pref(\"mail.server.server1.hostname\", \"imap.example.org\");\n"
               "user_pref(\"mail.server.server1.port\", 1143);\n"
               "user_pref(\"mail.server.server1.check_time\", -10);\n"
               "user_pref(\"mail.server.server1.login_at_startup\", true);\n");
    Discovery d = discover(home);
    EXPECT_TRUE(d.skipped.empty());
    // With no identity or SMTP prefs the sender fields are empty. Port 1143 comes from the numeric
    // pref. With no security pref the store reads as "none".
    EXPECT_EQ(describeAll(d),
              std::vector<std::string>{
                  "Caf\u00e9 \U0001F389 A\\|Thunderbird|||:|imap @imap.example.org:1143 none"});
}

TEST(AccountDiscoveryTest, FindsMaildirFoldersInTheirUsualPlacesAndThoseOfTheSyncPrograms) {
    TempDir home;
    for (const FixtureFiles &f : {mbsyncFiles(), offlineImapFiles(), maildirFiles()})
        writeFixture(home, f);
    // Discovery reports canonical absolute paths, so the temporary home is resolved the same way
    // before the expected paths are built. The vector order is the order in which discovery
    // returns them.
    const std::string root = fs::canonical(home.path()).string() + "/";
    EXPECT_EQ(discover(home).maildirs,
              (std::vector<std::string>{root + "Mail/fastmail/INBOX", root + "OfflineMail/INBOX",
                                        root + "Maildir", root + ".local/share/mail/gmail"}));
}

TEST(AccountDiscoveryTest, AnEmptyHomeHasNothing) {
    TempDir home;
    Discovery d = discover(home);
    EXPECT_TRUE(d.accounts.empty());
    EXPECT_TRUE(d.maildirs.empty());
    EXPECT_TRUE(d.skipped.empty());
}

TEST(AccountDiscoveryTest, NeverCopiesAPasswordAndChangesNoFile) {
    TempDir home;
    std::vector<FixtureFiles> all = {thunderbirdFiles(), evolutionFiles(),   msmtpFiles(),
                                     mbsyncFiles(),      offlineImapFiles(), maildirFiles()};
    for (const FixtureFiles &f : all)
        writeFixture(home, f);
    // Every entry's modification time is noted before discovery, so a write that leaves the
    // content as it was is still caught below.
    std::map<std::string, fs::file_time_type> times;
    for (const auto &e : fs::recursive_directory_iterator(home.path()))
        times[e.path().string()] = fs::last_write_time(e.path());

    Discovery d = discover(home);
    // Eight accounts: three from Thunderbird, one from Evolution, two from msmtp, one from mbsync
    // and one from OfflineIMAP; the Maildir adds none.
    ASSERT_EQ(d.accounts.size(), 8u);
    for (const FoundAccount &a : d.accounts) {
        // The account's source path is searched too, so the password text may appear nowhere in
        // what an account holds.
        const std::string text = describe(a) + a.file;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
    for (const FixtureFiles &f : all)
        for (const auto &[path, content] : f)
            EXPECT_EQ(home.read(path), content) << path;
    for (const auto &e : fs::recursive_directory_iterator(home.path()))
        EXPECT_EQ(times[e.path().string()], fs::last_write_time(e.path())) << e.path();
}

struct BadFileCase {
    const char *what;
    FixtureFiles files; // written over the fixtures of every program
    std::string skipped;
    size_t accountsLeft; // of the 8 the good files give
};

TEST(AccountDiscoveryTest, SkipsAFileItCannotReadOrUnderstandAndKeepsTheOthers) {
    const std::string prefs = ".thunderbird/k3x9.default-release/prefs.js";
    const std::string evo = ".config/evolution/sources/trans-1.source";
    // accountsLeft is 8 minus the accounts the broken file would have given: a prefs.js 3 gives 5,
    // msmtp 2 gives 6, mbsync and OfflineIMAP 1 each give 7. The Evolution transport source is
    // reported skipped while all 8 accounts remain.
    const BadFileCase cases[] = {
        {"prefs.js cut off in a string",
         {{prefs, "user_pref(\"mail.accountmanager.accounts\", \"account2"}},
         prefs,
         5},
        {"prefs.js with a line that is no preference",
         {{prefs, std::string(kThunderbirdPrefs) + "garbage;\n"}},
         prefs,
         5},
        {"Evolution source with a line that is no key",
         {{evo, "[Data Source]\nthis is not a key\n"}},
         evo,
         8},
        {"msmtp port that is no number", {{".msmtprc", "account a\nhost h\nport smtp\n"}}, ".msmtprc", 6},
        {"mbsync section without a name", {{".mbsyncrc", "IMAPAccount\nHost h\n"}}, ".mbsyncrc", 7},
        {"OfflineIMAP line that is no key",
         {{".offlineimaprc", "[general]\naccounts\n"}},
         ".offlineimaprc",
         7},
    };
    for (const BadFileCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        // All good files are written first and the bad one over its counterpart, so any account
        // lost is one that came from that file.
        for (const FixtureFiles &f :
             {thunderbirdFiles(), evolutionFiles(), msmtpFiles(), mbsyncFiles(), offlineImapFiles()})
            writeFixture(home, f);
        writeFixture(home, c.files);
        Discovery d = discover(home);
        // Exactly one entry, holding the full path of the bad file.
        EXPECT_EQ(d.skipped, std::vector<std::string>{home.file(c.skipped)});
        EXPECT_EQ(d.accounts.size(), c.accountsLeft);
        // c.files.front().second is the bad text just written; discovery must leave it in place.
        EXPECT_EQ(home.read(c.skipped), c.files.front().second); // left as it was
    }
}

TEST(AccountDiscoveryTest, APrefsFileThatCannotBeReadIsSkipped) {
    TempDir home;
    writeFixture(home, {thunderbirdFiles().front()});
    // A directory where prefs.js should be cannot be read. It is reported skipped, and since it
    // was the profile's only prefs, no account is found.
    fs::create_directories(home.file(".thunderbird/k3x9.default-release/prefs.js")); // not a file
    Discovery d = discover(home);
    EXPECT_EQ(d.skipped, std::vector<std::string>{home.file(".thunderbird/k3x9.default-release/prefs.js")});
    EXPECT_TRUE(d.accounts.empty());
}

} // namespace
} // namespace orv::test
