// `orvantis harvest`, `harvest-contacts` and `harvest-files`: the collected lines printed, and each
// "Enter Addresses" action (add to a group, remove from one or every group) carried out over them.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orv::test;

namespace {
// Each test gets a list database, made by the first add, and a Maildir whose Lists folder holds
// two new messages. One is from a quoted "Lee, Ann" and has a recipient and an address in its
// body. The other is from a bare address.
struct CliHarvest : ::testing::Test {
    TempDir home, mail;
    void SetUp() override {
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        ASSERT_EQ(run({"--yes", "add", "zed@example.com"}).exitCode, 0);
        ASSERT_EQ(run({"config", "set", "MailStore.Path", mail.path()}).exitCode, 0);
        mail.write(".Lists/new/1700000001.M1P1.host",
                   "From: \"Lee, Ann\" <ann@example.com>\r\nTo: bob@example.com\r\nSubject: x\r\n\r\n"
                   "cc carl@example.com\r\n");
        mail.write(".Lists/new/1700000002.M1P1.host", "From: dee@example.com\r\nSubject: y\r\n\r\nhi\r\n");
    }
    // Runs the binary against this fixture's home folder.
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
};
} // namespace

// By default only senders are printed, and the quoted "Lee, Ann" comes out as Ann Lee.
// --recipients with --body instead gives the To address and the one in the body, without the
// senders.
TEST_F(CliHarvest, MailFolderLinesAndActions) {
    CliResult r = run({"harvest", "Mail//Lists"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Ann Lee <ann@example.com>\ndee@example.com\n");
    r = run({"harvest", "Mail//Lists", "--recipients", "--body"});
    EXPECT_EQ(r.out, "bob@example.com\ncarl@example.com\n");

    // With --yes, --add puts both senders in group news and prints the processed and failed
    // counts. --remove then takes dee out again, as list shows. --add together with --bounce is a
    // usage error, and a missing folder exits with 1.
    r = run({"--yes", "harvest", "Mail//Lists", "--add", "news"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "processed\t2\nfailed\t0\n");
    EXPECT_NE(run({"list"}).out.find("dee@example.com"), std::string::npos);
    r = run({"harvest", "Mail//Lists", "--remove", "news"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(run({"list"}).out.find("dee@example.com"), std::string::npos);
    EXPECT_EQ(run({"harvest", "Mail//Lists", "--add", "news", "--bounce"}).exitCode, 2);
    EXPECT_EQ(run({"harvest", "Mail//Missing"}).exitCode, 1);
}

// The path is accepted with the * mark that folders prints for a contacts folder and without it.
// Both forms print only the vCard's address.
TEST_F(CliHarvest, AContactsFolderByThePathFoldersPrints) {
    ::mkdir(mail.file(".Contacts").c_str(), 0700);
    mail.write(".Contacts/a.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Fox;Fay\r\nEMAIL:fay@example.com\r\nEND:VCARD\r\n");
    CliResult folders = run({"folders"});
    ASSERT_NE(folders.out.find("Mail//Contacts*\n"), std::string::npos) << folders.out;
    for (const char *path : {"Mail//Contacts*", "Mail//Contacts"}) {
        CliResult r = run({"harvest", path});
        EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
        EXPECT_EQ(r.out, "fay@example.com\n") << path;
    }
}

// With ContactRetrieveMethod 1 and AddressBookFile set, harvest-contacts reads the vCard file. It
// prints the N field's given name, then the family name, then the address.
TEST_F(CliHarvest, ContactsAndFiles) {
    home.write("book.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Fox;Fay\r\nEMAIL:fay@example.com\r\nEND:VCARD\r\n");
    ASSERT_EQ(run({"config", "set", "ContactRetrieveMethod", "1"}).exitCode, 0);
    ASSERT_EQ(run({"config", "set", "AddressBookFile", home.file("book.vcf")}).exitCode, 0);
    CliResult r = run({"harvest-contacts"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Fay Fox <fay@example.com>\n");

    // Without --ext only a.txt is read, so hal in b.csv is missed. "--ext *" reads both files and
    // "--ext csv" only the CSV. An extension that matches no file exits with 1 and the quoted
    // message.
    home.write("files/a.txt", "write to gil@example.com\n");
    home.write("files/b.csv", "hal@example.com\n");
    r = run({"harvest-files", home.file("files")});
    EXPECT_EQ(r.out, "gil@example.com\n");
    r = run({"harvest-files", home.file("files"), "--ext", "*"});
    EXPECT_EQ(r.out, "gil@example.com\nhal@example.com\n");
    r = run({"--yes", "harvest-files", home.file("files"), "--ext", "csv", "--add", "news"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(run({"list"}).out.find("hal@example.com"), std::string::npos);
    r = run({"harvest-files", home.file("files"), "--ext", ".doc"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No files of the specified type could be found in the folder"), std::string::npos);
}
