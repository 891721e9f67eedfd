// `orvantis folders`: the store's tree as "//" paths, contacts marked, and a store that cannot be read.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orv::test;

// The top-level cur/new/tmp folders stand for INBOX, and dotted names nest, so .Lists.Archive sits
// under Lists. .Contacts holds a vCard and is marked with a trailing *. Folders print sorted under
// the MailStore.Name value, joined by //, and .Entw&APw-rfe must print as the expected text shows.
TEST(CliFolders, PrintsTheTreeOfTheConfiguredMaildir) {
    TempDir home, mail;
    for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists.Archive", ".Lists.Archive/cur",
                          ".Entw&APw-rfe", ".Entw&APw-rfe/cur", ".Contacts"})
        ::mkdir(mail.file(d).c_str(), 0700);
    mail.write(".Contacts/a.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n");
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "MailStore.Path", mail.path()}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "MailStore.Name", "Home"}).exitCode, 0);
    CliResult r = runOrvantis(home.path(), {"folders"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Home\nHome//Contacts*\nHome//Entwürfe\nHome//INBOX\nHome//Lists\nHome//Lists//Archive\n");
}

// A store path that does not exist fails with 1 and a "cannot be read" message. An extra argument
// is a usage error.
TEST(CliFolders, AStoreThatCannotBeReadFails) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "MailStore.Path", home.file("missing")}).exitCode,
              0);
    CliResult r = runOrvantis(home.path(), {"folders"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
    EXPECT_EQ(runOrvantis(home.path(), {"folders", "extra"}).exitCode, 2);
}
