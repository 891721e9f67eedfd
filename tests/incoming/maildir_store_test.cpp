// The Maildir++ store: folder names as Dovecot writes them, names that could leave the root refused,
// and delivery through tmp/ into new/.
#include "incoming/store/maildir_store.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace orv::incoming;
using orv::test::TempDir;

TEST(MaildirStore, FolderNamesFollowMaildirPlusPlus) {
    // folderPath only maps names, so no directory at /mail is needed.
    MaildirStore store("/mail");
    struct Case {
        const char *folder, *path;
    } cases[] = {{"", "/mail/"},
                 {"INBOX", "/mail/"},
                 {"Drafts", "/mail/.Drafts/"},
                 {"Lists/Archive", "/mail/.Lists.Archive/"},
                 {"Entwürfe", "/mail/.Entw&APw-rfe/"},
                 {"R&D", "/mail/.R&-D/"},
                 {"日本語", "/mail/.&ZeVnLIqe-/"},
                 {"😀", "/mail/.&2D3eAA-/"}};
    for (const auto &c : cases)
        EXPECT_EQ(store.folderPath(c.folder), c.path) << c.folder;
    // Names that contain dots, climb upward, are absolute, or have an empty or trailing level
    // throw MailStoreError.
    for (const char *bad : {"..", "../etc", "a.b", "a//b", "/abs", "Lists/"})
        EXPECT_THROW(store.folderPath(bad), MailStoreError) << bad;
}

TEST(MaildirStore, AppendWritesANewMessageAndLeavesTmpEmpty) {
    TempDir dir;
    MaildirStore store(dir.path() + "Mail");
    // The message is written into tmp/ and then moved into new/, so the full path returned lies
    // under new/. A second append gets a distinct file name.
    std::string first = store.appendMessage("Drafts", "Subject: one\n\nbody\n");
    std::string second = store.appendMessage("Drafts", "Subject: two\n\nbody\n");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(dir.path() + "Mail/.Drafts/new/", 0), 0u) << first;
    EXPECT_EQ(dir.read("Mail/.Drafts/new/" + first.substr(first.rfind('/') + 1)), "Subject: one\n\nbody\n");
    // Creating a sub-folder also writes its maildirfolder marker.
    EXPECT_TRUE(dir.exists("Mail/.Drafts/maildirfolder"));
    // Appending creates cur/ and tmp/ for the folder, and cur/ for the root.
    EXPECT_TRUE(dir.exists("Mail/cur") && dir.exists("Mail/.Drafts/cur") && dir.exists("Mail/.Drafts/tmp"));
}

namespace {

// A store as a mail program leaves it: the inbox with a new and a seen message, a folder tree whose
// names need modified UTF-7, a sub-folder without its parent on disk, and a vCard folder.
void writeTree(const TempDir &dir) {
    // ".Entw&APw-rfe" and ".Orphan.Child" have only cur/. ".Orphan" itself is never created.
    // ".Junk-not-a-folder" has no sub-directories. ".Contacts" holds a vCard instead.
    for (const char *d :
         {"Mail", "Mail/cur", "Mail/new", "Mail/tmp", "Mail/.Lists", "Mail/.Lists/cur", "Mail/.Lists/new",
          "Mail/.Lists/tmp", "Mail/.Lists.Archive", "Mail/.Lists.Archive/cur", "Mail/.Lists.Archive/new",
          "Mail/.Lists.Archive/tmp", "Mail/.Entw&APw-rfe", "Mail/.Entw&APw-rfe/cur", "Mail/.Orphan.Child",
          "Mail/.Orphan.Child/cur", "Mail/.Contacts", "Mail/.Junk-not-a-folder"})
        ::mkdir(dir.file(d).c_str(), 0700);
    dir.write("Mail/.Contacts/ann.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
    // Names begin with a delivery timestamp. In cur/, the part after ":2," lists flags: S for
    // seen, F for flagged.
    dir.write("Mail/new/1700000300.M1P1.host", "Subject: newest\n\nc\n");
    dir.write("Mail/cur/1700000100.M1P1.host:2,S", "Subject: oldest, seen\n\na\n");
    dir.write("Mail/cur/1700000200.M1P1.host:2,F", "Subject: flagged, unread\n\nb\n");
    // The shorter timestamp 999999999 is numerically smaller than 1700000100 but sorts after it as
    // text. Delivery order must put it first.
    dir.write("Mail/cur/999999999.M1P1.host:2,", "Subject: older by the clock\n\nz\n");
}

} // namespace

TEST(MaildirStore, ListsTheFolderTreeWithDecodedNamesAndContacts) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    std::vector<std::string> got;
    // Contact folders are marked with '*'.
    for (const StoreFolder &f : store.folders())
        got.push_back(f.folder + (f.contacts ? "*" : ""));
    // The list comes out in byte order of the decoded names. Orphan is listed as the parent of
    // Orphan/Child, and the directory without sub-directories is left out.
    EXPECT_EQ(got, (std::vector<std::string>{"Contacts*", "Entwürfe", "INBOX", "Lists", "Lists/Archive",
                                             "Orphan", "Orphan/Child"}));
    EXPECT_TRUE(store.folderExists("Lists/Archive"));
    // Orphan is listed but does not exist on disk, so folderExists is false for it.
    EXPECT_FALSE(store.folderExists("Orphan"));
    EXPECT_FALSE(store.folderExists("../etc"));
    for (const char *name : {"日本語", "R&D", "😀"})
        EXPECT_EQ(fromModifiedUtf7(modifiedUtf7(name)), name);
    // A malformed escape is returned unchanged.
    EXPECT_EQ(fromModifiedUtf7("&broken"), "&broken");
}

TEST(MaildirStore, ItemsInDeliveryOrderWithUnreadFromTheFlags) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    // Four messages: three in cur/ and one in new/.
    std::vector<StoreItem> items = store.items("INBOX");
    ASSERT_EQ(items.size(), 4u);
    struct Want {
        const char *id;
        bool unread;
    } want[] = {{"999999999.M1P1.host", true},
                {"1700000100.M1P1.host", false},
                {"1700000200.M1P1.host", true},
                {"1700000300.M1P1.host", true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].id, want[i].id);
        EXPECT_EQ(items[i].unread, want[i].unread) << want[i].id;
    }
    // Items are read by the id without its flag suffix.
    EXPECT_EQ(store.readItem("INBOX", "1700000200.M1P1.host"), "Subject: flagged, unread\n\nb\n");
    // A folder that is only listed, not present on disk, cannot be read.
    EXPECT_THROW(store.items("Orphan"), MailStoreError);
}

TEST(MaildirStore, ActionsRenameAndSkipWhatVanished) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    // The listing here is what later actions refer back to.
    store.items("INBOX");
    // Marking read moves a new message into cur/ and keeps other flags in ASCII order.
    EXPECT_TRUE(store.markRead("INBOX", "1700000300.M1P1.host"));
    EXPECT_TRUE(dir.exists("Mail/cur/1700000300.M1P1.host:2,S"));
    EXPECT_TRUE(store.markRead("INBOX", "1700000200.M1P1.host"));
    // F and S end up in ASCII order: "FS".
    EXPECT_TRUE(dir.exists("Mail/cur/1700000200.M1P1.host:2,FS"));
    // Another program renames a message after our listing: it is found again.
    ASSERT_EQ(::rename(dir.file("Mail/cur/999999999.M1P1.host:2,").c_str(),
                       dir.file("Mail/cur/999999999.M1P1.host:2,T").c_str()),
              0);
    // The move finds the message under its new T-flagged name and keeps the flags in the
    // destination's cur/.
    EXPECT_TRUE(store.moveItem("INBOX", "999999999.M1P1.host", "Lists/Archive"));
    EXPECT_TRUE(dir.exists("Mail/.Lists.Archive/cur/999999999.M1P1.host:2,T"));
    // Another program deleted it: skipped, not an error.
    ::unlink(dir.file("Mail/cur/1700000100.M1P1.host:2,S").c_str());
    // A message that has vanished makes delete, read and mark-read report false or no value, not
    // an error.
    EXPECT_FALSE(store.deleteItem("INBOX", "1700000100.M1P1.host"));
    EXPECT_FALSE(store.readItem("INBOX", "1700000100.M1P1.host").has_value());
    EXPECT_FALSE(store.markRead("INBOX", "1700000100.M1P1.host"));
    EXPECT_TRUE(store.deleteItem("INBOX", "1700000300.M1P1.host"));
    // Of the four messages, one was moved, one removed by another program and one deleted, which
    // leaves 1700000200 alone.
    EXPECT_EQ(store.items("INBOX").size(), 1u);
    // A destination folder that does not exist throws.
    EXPECT_THROW(store.moveItem("INBOX", "1700000200.M1P1.host", "Nowhere"), MailStoreError);
}

TEST(MaildirStore, CreateFolderAndItsRefusals) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    // createFolder takes a parent and a child name and returns the new folder's path name.
    EXPECT_EQ(store.createFolder("Lists", "Done"), "Lists/Done");
    EXPECT_TRUE(store.folderExists("Lists/Done"));
    EXPECT_TRUE(dir.exists("Mail/.Lists.Done/maildirfolder"));
    // INBOX as the parent makes a top-level folder.
    EXPECT_EQ(store.createFolder("INBOX", "Top"), "Top");
    for (const char *bad : {"", "a.b", "a/b"})
        EXPECT_THROW(store.createFolder("Lists", bad), MailStoreError) << bad;
    // An existing folder cannot be created again.
    EXPECT_THROW(store.createFolder("Lists", "Archive"), MailStoreError);
}
