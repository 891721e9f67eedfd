// The default-inbox pass: oldest first, only unread messages with MarkRead, reading marks read, handled
// messages deleted whatever AfterProcess says (save MarkRead), no other folder touched, and a failure
// to list the inbox ending the pass at once.
#include "classify_fixture.h"
#include "core/clock.h"
#include "incoming/scan/folder_scan.h"
#include "store/maildir_store.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

// Each test gets a Maildir store under the fixture's temporary directory, with a Done folder
// beside the inbox, and settings that point the pass at the default inbox.
struct InboxPassTest : ClassifyFixture {
    std::unique_ptr<store::MaildirStore> store;
    std::vector<std::string> visited;

    void SetUp() override {
        ClassifyFixture::SetUp();
        // The Maildir root itself holds INBOX: deliver writes into Mail/new/ and Mail/cur/, and
        // items("INBOX") lists those files.
        store = std::make_unique<store::MaildirStore>(dir.path() + "Mail");
        // Done exists so a Move action has a real target; the first test checks that it stays
        // empty anyway.
        store->createFolder("", "Done");
        settings.RetrieveMethod = 1;
        settings.MailingListFolder = "Default Folder (Inbox)";
    }
    void deliver(int n, const std::string &subject, const std::string &from, bool seen = false) {
        // Names grow with n, so delivery order is arrival order: n = 3 gives 1700000003.M1P1.host.
        std::string name = std::to_string(1700000000 + n) + ".M1P1.host";
        // A seen message goes into cur/ with the ":2,S" flag suffix, so it is already read; the
        // others go unread into new/.
        dir.write(std::string("Mail/") + (seen ? "cur/" + name + ":2,S" : "new/" + name),
                  "From: " + from + "\r\nTo: me@example.org\r\nSubject: " + subject +
                      "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nhello\r\n");
    }
    incoming::ScanCounts scan(store::MailStore &s) {
        incoming::ScanServices services{settings, logs, op, core::systemClock(), s, *classifier};
        // Records each message's subject as the pass reaches it, so tests can check both the order
        // and which messages were found.
        services.current = [this](const incoming::CurrentMessage &m) { visited.push_back(m.edtsubject); };
        services.progress = &progress;
        return incoming::FolderScan(services).SMAPIRetrieve(true, false);
    }
    int unread() {
        int n = 0;
        for (const auto &i : store->items("INBOX"))
            n += i.unread;
        return n;
    }
};

} // namespace

TEST_F(InboxPassTest, HandledMessagesAreDeletedWhateverTheActionAndReadingMarksRead) {
    for (auto action : {core::AfterProcessAction::Move, core::AfterProcessAction::Delete}) {
        visited.clear();
        // Emptying the inbox first lets every round start with the same three messages, without
        // the one left over from the previous round.
        for (const auto &i : store->items("INBOX"))
            store->deleteItem("INBOX", i.id);
        settings.AfterProcess = action;
        settings.MoveFolder = "Mail//Done";
        deliver(1, "subscribe", "new@example.com");
        deliver(2, "lunch on friday?", "friend@example.com");
        deliver(3, "unsubscribe", "zed@example.com", true);
        incoming::ScanCounts c = scan(*store);
        EXPECT_TRUE(c.completed);
        EXPECT_EQ(visited, (std::vector<std::string>{"subscribe", "lunch on friday?", "unsubscribe"}));
        auto left = store->items("INBOX");
        // The subscribe and unsubscribe requests are handled and deleted, even under Move.
        ASSERT_EQ(left.size(), 1u); // the personal message stays, read
        EXPECT_FALSE(left[0].unread);
        EXPECT_TRUE(store->items("Done").empty()); // never moved
    }
}

TEST_F(InboxPassTest, MarkReadFindsOnlyUnreadAndKeepsHandledMessages) {
    settings.AfterProcess = core::AfterProcessAction::MarkRead;
    deliver(1, "subscribe", "new@example.com");
    deliver(2, "subscribe", "old@example.com", true); // read before: never found
    deliver(3, "subscribe", "third@example.com");
    scan(*store);
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_EQ(items(), (std::vector<std::string>{"new@example.com", "third@example.com"}));
    EXPECT_EQ(store->items("INBOX").size(), 3u);
    EXPECT_EQ(unread(), 0);
    visited.clear();
    // The first pass marked every message read, so a second MarkRead pass finds nothing.
    scan(*store);
    EXPECT_TRUE(visited.empty());
}

namespace {
// Every listing throws and is counted, so a count of 1 shows that the pass gave up after the first
// failure.
struct UnlistableStore : store::MaildirStore {
    using MaildirStore::MaildirStore;
    int listings = 0;
    std::vector<store::StoreItem> items(const std::string &) override {
        ++listings;
        throw store::MailStoreError("connection lost");
    }
};
} // namespace

TEST_F(InboxPassTest, AFindFailureEndsThePass) {
    UnlistableStore broken(dir.path() + "Mail");
    // The store's error text must reach the user as this warning, answered with Ok.
    op.expect(BoxKind::Warning, Buttons::Ok, "Mail Store Retrieval Error: connection lost", Answer::Ok);
    incoming::ScanCounts c = scan(broken);
    EXPECT_FALSE(c.completed);
    EXPECT_EQ(broken.listings, 1);
}
