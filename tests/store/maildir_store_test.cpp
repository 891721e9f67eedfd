// The Maildir++ store: folder names as Dovecot writes them, names that could leave the root refused,
// delivery through tmp/ into new/, and a pass's messages read several per request.
#include "store/maildir_store.h"
#include "store/read_ahead.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace orv::store;
using orv::test::TempDir;

TEST(MaildirStore, FolderNamesFollowMaildirPlusPlus) {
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
    for (const char *bad : {"..", "../etc", "a.b", "a//b", "/abs", "Lists/"})
        EXPECT_THROW(store.folderPath(bad), MailStoreError) << bad;
}

TEST(MaildirStore, AppendWritesANewMessageAndLeavesTmpEmpty) {
    TempDir dir;
    MaildirStore store(dir.path() + "Mail");
    std::string first = store.appendMessage("Drafts", "Subject: one\n\nbody\n");
    std::string second = store.appendMessage("Drafts", "Subject: two\n\nbody\n");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(dir.path() + "Mail/.Drafts/new/", 0), 0u) << first;
    EXPECT_EQ(dir.read("Mail/.Drafts/new/" + first.substr(first.rfind('/') + 1)), "Subject: one\n\nbody\n");
    EXPECT_TRUE(dir.exists("Mail/.Drafts/maildirfolder"));
    EXPECT_TRUE(dir.exists("Mail/cur") && dir.exists("Mail/.Drafts/cur") && dir.exists("Mail/.Drafts/tmp"));
}

namespace {

// A store as a mail program leaves it: the inbox with a new and a seen message, a folder tree whose
// names need modified UTF-7, a sub-folder without its parent on disk, and a vCard folder.
void writeTree(const TempDir &dir) {
    for (const char *d :
         {"Mail", "Mail/cur", "Mail/new", "Mail/tmp", "Mail/.Lists", "Mail/.Lists/cur", "Mail/.Lists/new",
          "Mail/.Lists/tmp", "Mail/.Lists.Archive", "Mail/.Lists.Archive/cur", "Mail/.Lists.Archive/new",
          "Mail/.Lists.Archive/tmp", "Mail/.Entw&APw-rfe", "Mail/.Entw&APw-rfe/cur", "Mail/.Orphan.Child",
          "Mail/.Orphan.Child/cur", "Mail/.Contacts", "Mail/.Junk-not-a-folder"})
        ::mkdir(dir.file(d).c_str(), 0700);
    dir.write("Mail/.Contacts/ann.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
    dir.write("Mail/new/1700000300.M1P1.host", "Subject: newest\n\nc\n");
    dir.write("Mail/cur/1700000100.M1P1.host:2,S", "Subject: oldest, seen\n\na\n");
    dir.write("Mail/cur/1700000200.M1P1.host:2,F", "Subject: flagged, unread\n\nb\n");
    dir.write("Mail/cur/999999999.M1P1.host:2,", "Subject: older by the clock\n\nz\n");
}

} // namespace

TEST(MaildirStore, ListsTheFolderTreeWithDecodedNamesAndContacts) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    std::vector<std::string> got;
    for (const StoreFolder &f : store.folders())
        got.push_back(f.folder + (f.contacts ? "*" : ""));
    EXPECT_EQ(got, (std::vector<std::string>{"Contacts*", "Entwürfe", "INBOX", "Lists", "Lists/Archive",
                                             "Orphan", "Orphan/Child"}));
    EXPECT_TRUE(store.folderExists("Lists/Archive"));
    EXPECT_FALSE(store.folderExists("Orphan"));
    EXPECT_FALSE(store.folderExists("../etc"));
    for (const char *name : {"日本語", "R&D", "😀"})
        EXPECT_EQ(fromModifiedUtf7(modifiedUtf7(name)), name);
    EXPECT_EQ(fromModifiedUtf7("&broken"), "&broken");
}

TEST(MaildirStore, ItemsInDeliveryOrderWithUnreadFromTheFlags) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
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
    EXPECT_EQ(store.readItem("INBOX", "1700000200.M1P1.host"), "Subject: flagged, unread\n\nb\n");
    EXPECT_THROW(store.items("Orphan"), MailStoreError);
}

TEST(MaildirStore, ActionsRenameAndSkipWhatVanished) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    store.items("INBOX");
    // Marking read moves a new message into cur/ and keeps other flags in ASCII order.
    EXPECT_TRUE(store.markRead("INBOX", "1700000300.M1P1.host"));
    EXPECT_TRUE(dir.exists("Mail/cur/1700000300.M1P1.host:2,S"));
    EXPECT_TRUE(store.markRead("INBOX", "1700000200.M1P1.host"));
    EXPECT_TRUE(dir.exists("Mail/cur/1700000200.M1P1.host:2,FS"));
    // Another program renames a message after our listing: it is found again.
    ASSERT_EQ(::rename(dir.file("Mail/cur/999999999.M1P1.host:2,").c_str(),
                       dir.file("Mail/cur/999999999.M1P1.host:2,T").c_str()),
              0);
    EXPECT_TRUE(store.moveItem("INBOX", "999999999.M1P1.host", "Lists/Archive"));
    EXPECT_TRUE(dir.exists("Mail/.Lists.Archive/cur/999999999.M1P1.host:2,T"));
    // Another program deleted it: skipped, not an error.
    ::unlink(dir.file("Mail/cur/1700000100.M1P1.host:2,S").c_str());
    EXPECT_FALSE(store.deleteItem("INBOX", "1700000100.M1P1.host"));
    EXPECT_FALSE(store.readItem("INBOX", "1700000100.M1P1.host").has_value());
    EXPECT_FALSE(store.markRead("INBOX", "1700000100.M1P1.host"));
    EXPECT_TRUE(store.deleteItem("INBOX", "1700000300.M1P1.host"));
    EXPECT_EQ(store.items("INBOX").size(), 1u);
    EXPECT_THROW(store.moveItem("INBOX", "1700000200.M1P1.host", "Nowhere"), MailStoreError);
}

TEST(MaildirStore, CreateFolderAndItsRefusals) {
    TempDir dir;
    writeTree(dir);
    MaildirStore store(dir.path() + "Mail");
    EXPECT_EQ(store.createFolder("Lists", "Done"), "Lists/Done");
    EXPECT_TRUE(store.folderExists("Lists/Done"));
    EXPECT_TRUE(dir.exists("Mail/.Lists.Done/maildirfolder"));
    EXPECT_EQ(store.createFolder("INBOX", "Top"), "Top");
    for (const char *bad : {"", "a.b", "a/b"})
        EXPECT_THROW(store.createFolder("Lists", bad), MailStoreError) << bad;
    EXPECT_THROW(store.createFolder("Lists", "Archive"), MailStoreError);
}

namespace {
// A Maildir store that answers three messages per request and counts the requests.
struct CountingStore : MaildirStore {
    using MaildirStore::MaildirStore;
    size_t readAhead() const override { return 3; }
    std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                      const std::vector<std::string> &ids) override {
        requests.push_back(ids.size());
        return MaildirStore::readItems(folder, ids);
    }
    std::vector<size_t> requests; // messages asked for, per request
};
} // namespace

// A pass takes its messages one by one while the store is asked for several at a time (three here,
// 8 MB at most); a message that has gone reads as gone, one taken out of order is read alone.
TEST(ReadAhead, MessagesAreReadSeveralPerRequestAndTakenOneByOne) {
    TempDir dir;
    CountingStore store(dir.path() + "Mail");
    for (int i = 0; i < 7; ++i)
        store.appendMessage("Lists", "Subject: " + std::to_string(i) + "\n\nbody\n");
    std::vector<StoreItem> items = store.items("Lists");
    ASSERT_EQ(items.size(), 7u);
    auto subjectOf = [](const std::optional<std::string> &bytes) {
        return bytes ? bytes->substr(0, bytes->find('\n')) : std::string("gone");
    };
    std::map<std::string, std::string> expected;
    for (const StoreItem &item : items)
        expected[item.id] = subjectOf(store.readItem("Lists", item.id));

    ReadAhead reader(store, "Lists", items, {items.size()});
    ASSERT_TRUE(store.deleteItem("Lists", items[4].id)); // taken away by another program meanwhile
    for (size_t k = 0; k < items.size(); ++k)
        EXPECT_EQ(subjectOf(reader.take(items[k].id)), k == 4 ? "gone" : expected[items[k].id]) << k;
    EXPECT_EQ(store.requests, (std::vector<size_t>{3, 3, 1}));

    // Sizes over the byte bound: one message a request.
    std::vector<StoreItem> large = items;
    for (StoreItem &item : large)
        item.size = ReadAhead::kBytes / 2 + 1;
    large.erase(large.begin() + 4);
    store.requests.clear();
    ReadAhead one(store, "Lists", large, {large.size()});
    for (const StoreItem &item : large)
        EXPECT_EQ(subjectOf(one.take(item.id)), expected[item.id]);
    EXPECT_EQ(store.requests, std::vector<size_t>(large.size(), 1));

    // Newest first, unread ones only, of the first five listed.
    ASSERT_TRUE(store.markRead("Lists", large[2].id));
    std::vector<StoreItem> listed = store.items("Lists");
    ASSERT_EQ(listed.size(), 6u);
    store.requests.clear();
    ReadAhead newest(store, "Lists", listed, {5, true, true});
    for (size_t k : {4, 3, 1, 0})
        EXPECT_EQ(subjectOf(newest.take(listed[k].id)), expected[listed[k].id]) << k;
    EXPECT_EQ(store.requests, (std::vector<size_t>{3, 1}));

    // Out of order: the later message first, then an earlier one still comes back right.
    ReadAhead jumpy(store, "Lists", items, {3});
    EXPECT_EQ(subjectOf(jumpy.take(items[2].id)), expected[items[2].id]);
    EXPECT_EQ(subjectOf(jumpy.take(items[0].id)), expected[items[0].id]);
}
