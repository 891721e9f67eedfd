// The mail-store choice: its checks, where it is kept, and "Test" on a Maildir tree and on the Dovecot
// fixture, with the store's error in plain words.
#include "core/settings.h"
#include "options/mail_store_choice.h"
#include "support/dovecot.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace orv;
using core::MailStoreSecurity;
using core::MailStoreType;

namespace {

// Tests the mail-store choice in the options. mailStoreProblem must return a message for each bad
// field. applyMailStoreChoice and mailStoreChoiceOf move a choice into and out of core::Settings.
// testMailStore must open a Maildir tree under a temp home or an IMAP account on the Dovecot
// fixture. The problem cases start from imapChoice, which fills the IMAP fields, and change one
// field each, so every message is tied to one cause. A default MailStoreChoice is Maildir, and
// testMailStore returns ok, the folder list and a message.
options::MailStoreChoice imapChoice() {
    options::MailStoreChoice c;
    c.store.Type = MailStoreType::Imap;
    c.store.Host = "imap.example.org";
    c.store.Port = 993;
    c.store.User = "alice";
    return c;
}

// change edits the IMAP choice, and problem is the exact message expected, or nullptr when the
// choice must pass.
struct ProblemCase {
    const char *what;
    void (*change)(options::MailStoreChoice &);
    const char *problem; // nullptr: usable
};

class MailStoreProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(MailStoreProblems, EachBadValueHasItsMessage) {
    options::MailStoreChoice c = imapChoice();
    GetParam().change(c);
    auto problem = options::mailStoreProblem(c);
    // The streamed *problem is only evaluated when the assertion fails, and then problem holds the
    // unexpected message.
    if (!GetParam().problem)
        EXPECT_FALSE(problem) << *problem;
    else
        EXPECT_EQ(problem.value_or(""), GetParam().problem) << GetParam().what;
}

// A host of one blank counts as missing, a blank inside a host is refused, and port 0 is outside 1
// to 65535. An unreadable CA file is refused, a relative Maildir path is refused, and Maildir with
// its default path passes.
INSTANTIATE_TEST_SUITE_P(
    Values, MailStoreProblems,
    ::testing::Values(ProblemCase{"usable", [](options::MailStoreChoice &) {}, nullptr},
                      ProblemCase{"no host", [](options::MailStoreChoice &c) { c.store.Host = " "; },
                                  "Please specify the IMAP server."},
                      ProblemCase{"host with a blank",
                                  [](options::MailStoreChoice &c) { c.store.Host = "imap example"; },
                                  "The IMAP server \"imap example\" is not a valid host name."},
                      ProblemCase{"port 0", [](options::MailStoreChoice &c) { c.store.Port = 0; },
                                  "The IMAP port must be a number from 1 to 65535."},
                      ProblemCase{"no user", [](options::MailStoreChoice &c) { c.store.User.clear(); },
                                  "Please specify the user name of the IMAP account."},
                      ProblemCase{"missing CA file",
                                  [](options::MailStoreChoice &c) { c.store.CAFile = "/nonexistent/ca.pem"; },
                                  "The certificate file /nonexistent/ca.pem cannot be read."},
                      ProblemCase{"relative Maildir",
                                  [](options::MailStoreChoice &c) {
                                      c.store.Type = MailStoreType::Maildir;
                                      c.store.Path = "Maildir";
                                  },
                                  "The Maildir folder must be given as a full path (starting with \"/\")."},
                      ProblemCase{"default Maildir",
                                  [](options::MailStoreChoice &c) { c.store.Type = MailStoreType::Maildir; },
                                  nullptr}),
    [](const auto &info) { return std::to_string(info.index); });

// The host's surrounding blanks are trimmed when the choice is applied, and the password goes to
// MailStorePassword rather than into MailStore.
TEST(MailStoreChoice, AppliedToTheSettingsWithThePasswordApart) {
    test::TempDir home;
    core::Settings s(home.path(), home.path());
    options::MailStoreChoice c = imapChoice();
    c.store.Host = " imap.example.org ";
    c.password = "pw";
    options::applyMailStoreChoice(s, c);
    EXPECT_EQ(s.MailStore.Type, MailStoreType::Imap);
    EXPECT_EQ(s.MailStore.Host, "imap.example.org");
    EXPECT_EQ(s.MailStorePassword, "pw");
    // Reading the choice back from the settings returns the user that was applied.
    EXPECT_EQ(options::mailStoreChoiceOf(s).store.User, "alice");
}

// Mail has its own cur, new and tmp folders, so it is the inbox. Mail/.Lists has them too, so it
// is a subfolder. Plain has only a sub folder and does not qualify.
TEST(MailStoreTest, MaildirTreeListsItsFoldersAndOtherFoldersAreToldApart) {
    test::TempDir home;
    namespace fs = std::filesystem;
    for (const char *d : {"Mail/cur", "Mail/new", "Mail/tmp", "Mail/.Lists/cur", "Mail/.Lists/new",
                          "Mail/.Lists/tmp", "Plain/sub"})
        fs::create_directories(home.file(d));
    options::MailStoreChoice c; // Maildir, default folder: the home's Mail/
    auto r = options::testMailStore(c, home.path());
    EXPECT_TRUE(r.ok) << r.message;
    // Folders are named with a "Mail//" prefix, and the dotted ".Lists" loses its dot.
    EXPECT_EQ(r.folders, (std::vector<std::string>{"Mail//INBOX", "Mail//Lists"}));
    EXPECT_EQ(r.message, "The mail store was opened. It holds 2 folders:\nMail//INBOX\nMail//Lists");

    c.store.Path = home.file("Plain");
    r = options::testMailStore(c, home.path());
    EXPECT_FALSE(r.ok);
    // The reported path gets a trailing slash added to the given "Plain".
    EXPECT_EQ(r.message, "The folder " + home.file("Plain/") +
                             " is not a Maildir folder: it has no cur, new and tmp folders.");

    // A path that does not exist gets its own message, also with a trailing slash.
    c.store.Path = home.file("Gone");
    EXPECT_EQ(options::testMailStore(c, home.path()).message,
              "The folder " + home.file("Gone/") + " does not exist.");
}

TEST(MailStoreTest, ImapAccountOnTheDovecotFixture) {
    test::Dovecot imap;
    // A message is delivered to Lists so the account has that folder, which is then expected in
    // the list as "Mail//Lists".
    imap.deliver("Lists", "From: a@example.com\r\nSubject: subscribe\r\n\r\nhi\r\n");
    options::MailStoreChoice c;
    c.store.Type = MailStoreType::Imap;
    c.store.Host = "127.0.0.1";
    c.store.Port = imap.port();
    c.store.Security = MailStoreSecurity::StartTls;
    c.store.User = test::Dovecot::user();
    c.store.CAFile = imap.caFile();
    c.password = test::Dovecot::password();
    auto r = options::testMailStore(c, "/nonexistent/");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_NE(std::find(r.folders.begin(), r.folders.end(), "Mail//Lists"), r.folders.end()) << r.message;

    c.password = "not-the-password";
    r = options::testMailStore(c, "/nonexistent/");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 checks that the message starts with this text.
    EXPECT_EQ(r.message.rfind("The mail store could not be opened.\n\nThe IMAP server", 0), 0u) << r.message;
    // The refusal names the user, while the next check makes sure the wrong password never appears
    // in the message.
    EXPECT_NE(r.message.find("refused the login of alice"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find("not-the-password"), std::string::npos);
}

} // namespace
