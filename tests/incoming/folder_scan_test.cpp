// The full-store pass over a Maildir list folder: newest first, outcomes counted, the after-process
// actions, unread-only with MarkRead, ChokeDownload, missing folders, Cancel, and vanished messages.
#include "classify_fixture.h"
#include "core/clock.h"
#include "incoming/scan/folder_scan.h"
#include "store/maildir_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orv;
using namespace orv::test;

namespace {

struct FolderScanTest : ClassifyFixture {
    std::unique_ptr<store::MaildirStore> store;
    std::vector<std::string> visited; // subjects in the order the pass read them
    std::vector<int> gauge;

    void SetUp() override {
        ClassifyFixture::SetUp();
        store = std::make_unique<store::MaildirStore>(dir.path() + "Mail");
        store->createFolder("", "Lists");
        store->createFolder("", "Done");
        settings.MailingListFolder = "Mail//Lists";
        settings.AfterProcess = core::AfterProcessAction::Delete;
    }
    // Message number n (delivered at second n) into the list folder; seen ones go to cur/ with S.
    void deliver(int n, const std::string &subject, const std::string &from = "ann@example.com",
                 bool seen = false) {
        std::string name = std::to_string(1700000000 + n) + ".M1P1.host";
        dir.write(std::string("Mail/.Lists/") + (seen ? "cur/" + name + ":2,S" : "new/" + name),
                  "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
                      "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nhello\r\n");
    }
    incoming::ScanCounts scan(std::function<void(const incoming::CurrentMessage &)> current = {}) {
        incoming::FolderScan pass({settings,
                                   logs,
                                   op,
                                   core::systemClock(),
                                   *store,
                                   *classifier,
                                   {},
                                   [this](int p) { gauge.push_back(p); },
                                   [this, current](const incoming::CurrentMessage &m) {
                                       visited.push_back(m.edtsubject);
                                       if (current)
                                           current(m);
                                   }});
        return pass.OpenBtnClick(true);
    }
    size_t count(const std::string &folder) { return store->items(folder).size(); }
};

} // namespace

TEST_F(FolderScanTest, NewestFirstWithOutcomesAndDelete) {
    deliver(1, "subscribe", "new@example.com");
    deliver(2, "hello there");
    deliver(3, "unsubscribe", "old@example.com");
    incoming::ScanCounts c = scan();
    EXPECT_TRUE(c.completed);
    EXPECT_EQ(visited, (std::vector<std::string>{"unsubscribe", "hello there", "subscribe"}));
    EXPECT_EQ(c.outcomes["subscribe"], 1);
    EXPECT_EQ(c.outcomes["not-handled"], 1);
    EXPECT_EQ(c.outcomes["subscribe"] + c.outcomes["unsubscribe"] + c.outcomes["not-handled"], 3);
    EXPECT_EQ(count("Lists"), 1u); // only the message nobody handled stays
    EXPECT_EQ(gauge.back(), 100);
}

TEST_F(FolderScanTest, AfterProcessActions) {
    struct Case {
        core::AfterProcessAction action;
        const char *moveFolder;
        size_t left, moved;
    } cases[] = {{core::AfterProcessAction::Move, "Mail//Done", 1, 1},
                 {core::AfterProcessAction::Move, "", 2, 0}, // no move folder: handled messages stay
                 {core::AfterProcessAction::MarkRead, "", 2, 0}};
    for (const auto &k : cases) {
        for (const auto &it : store->items("Lists"))
            store->deleteItem("Lists", it.id);
        deliver(1, "subscribe",
                "a" + std::to_string(static_cast<int>(k.action)) + k.moveFolder + "@example.com");
        deliver(2, "hello there");
        settings.AfterProcess = k.action;
        settings.MoveFolder = k.moveFolder;
        size_t before = count("Done");
        scan();
        EXPECT_EQ(count("Lists"), k.left) << k.moveFolder;
        EXPECT_EQ(count("Done") - before, k.moved) << k.moveFolder;
        if (k.action == core::AfterProcessAction::MarkRead) {
            int unread = 0;
            for (const auto &it : store->items("Lists"))
                unread += it.unread;
            EXPECT_EQ(unread, 1); // the handled one is read, the other untouched
        }
    }
}

TEST_F(FolderScanTest, MarkReadVisitsOnlyUnreadAndChokeDownloadLimits) {
    settings.AfterProcess = core::AfterProcessAction::MarkRead;
    for (int n = 1; n <= 10; ++n)
        deliver(n, "note " + std::to_string(n), "ann@example.com", n != 2 && n != 5 && n != 9);
    scan();
    EXPECT_EQ(visited, (std::vector<std::string>{"note 9", "note 5", "note 2"}));
    EXPECT_EQ(gauge, (std::vector<int>{0, 33, 66, 100}));

    visited.clear();
    settings.AfterProcess = core::AfterProcessAction::Delete;
    for (int n = 11; n <= 12; ++n)
        deliver(n, "note " + std::to_string(n));
    settings.ChokeDownload = 5;
    scan();
    EXPECT_EQ(visited, (std::vector<std::string>{"note 5", "note 4", "note 3", "note 2", "note 1"}));
    for (int choke : {0, 1}) {
        visited.clear();
        settings.ChokeDownload = choke;
        scan();
        EXPECT_EQ(visited.size(), 12u) << choke;
    }
}

TEST_F(FolderScanTest, MissingFoldersEndThePassWithTheirMessages) {
    deliver(1, "subscribe", "new@example.com");
    settings.MailingListFolder = "Mail//Nowhere";
    op.expect(BoxKind::Warning, Buttons::Ok, "The folder, Nowhere, could not be opened", Answer::Ok)
        .expect(BoxKind::Confirmation, Buttons::Ok, "The folder, Mail//Nowhere, cannot be found.",
                Answer::Ok);
    EXPECT_FALSE(scan().completed);

    settings.MailingListFolder = "Mail//Lists";
    settings.AfterProcess = core::AfterProcessAction::Move;
    settings.MoveFolder = "Mail//Gone";
    op.expect(BoxKind::Warning, Buttons::Ok, "The folder, Gone, could not be opened", Answer::Ok)
        .expect(
            BoxKind::Confirmation, Buttons::YesNo,
            "ORV was unable to locate the folder you specified to move processed messages to, Mail//Gone.\n\n"
            "Do you want to specify a new folder now?",
            Answer::No);
    EXPECT_FALSE(scan().completed);
    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(count("Lists"), 1u);
}

TEST_F(FolderScanTest, CancelAtTheTwentiethItemAndVanishedMessagesSkipped) {
    for (int n = 1; n <= 25; ++n)
        deliver(n, "note " + std::to_string(n));
    op.cancelAtPump(1);
    incoming::ScanCounts c = scan([this](const incoming::CurrentMessage &m) {
        if (m.edtsubject == "note 25") // another program takes the next message away meanwhile
            ::unlink(dir.file("Mail/.Lists/new/1700000024.M1P1.host").c_str());
    });
    EXPECT_FALSE(c.completed);
    EXPECT_EQ(visited, (std::vector<std::string>{"note 25", "note 23", "note 22", "note 21"}));
    EXPECT_EQ(c.skipped, 1);
}

namespace {
// The store of a program that dies after carrying out a request but before its after-process action.
struct DyingStore : store::MaildirStore {
    using MaildirStore::MaildirStore;
    bool dead = true;
    bool deleteItem(const std::string &folder, const std::string &id) override {
        if (dead)
            throw store::MailStoreError("killed");
        return MaildirStore::deleteItem(folder, id);
    }
};
} // namespace

TEST_F(FolderScanTest, AMessageActedOnButNotAfterProcessedOnlyGetsItsAction) {
    logs.setDebugLogging(true);
    DyingStore dying(dir.path() + "Mail");
    deliver(1, "subscribe", "first@example.com"); // known again by its digest
    dir.write("Mail/.Lists/new/1700000002.M1P1.host",
              "Message-ID: <two@example.com>\r\nFrom: second@example.com\r\n"
              "Subject: subscribe\r\n\r\nplease\r\n");
    incoming::ScanJournal journal(db.handle(), dir.path(), 1'800'000'000);
    auto pass = [&](store::MailStore &store) {
        incoming::ScanServices services{settings, logs, op, core::systemClock(), store, *classifier};
        services.journal = &journal;
        return incoming::FolderScan(services).OpenBtnClick(true);
    };
    EXPECT_THROW(pass(dying), store::MailStoreError); // dies after the first request
    auto processed = [this] {
        int n = 0;
        for (const auto &l : fileLines("Debuglog.txt"))
            n += l.find("DEBUG: [ProcessOLE] Entry Processed") != std::string::npos;
        return n;
    };
    auto entryLines = [this] {
        int n = 0;
        for (const auto &l : fileLines("Debuglog.txt"))
            n += l.find("DEBUG: [ProcessEntry]") != std::string::npos;
        return n;
    };
    int before = entryLines();
    EXPECT_EQ(processed(), 0);
    dying.dead = false;
    incoming::ScanCounts c = pass(dying);
    EXPECT_TRUE(c.completed);
    EXPECT_EQ(c.outcomes["subscribe"], 0); // done before: not counted as handled again
    EXPECT_EQ(c.alreadyDone, 2);
    EXPECT_EQ(count("Lists"), 0u);
    EXPECT_EQ(items(), (std::vector<std::string>{"second@example.com", "first@example.com"}));
    // The first pass carried out both requests (one batch) before it died moving the first message;
    // the second only gives them their actions.
    EXPECT_GT(before, 0);
    EXPECT_EQ(entryLines(), before);
    bool recovered = false;
    for (const auto &l : fileLines("Debuglog.txt"))
        recovered = recovered || l.find("Already processed: id:two@example.com") != std::string::npos;
    EXPECT_TRUE(recovered);
}

namespace {
// The store of a pass that fails reading its nth message (counting from 1).
struct FailingStore : store::MaildirStore {
    FailingStore(const std::string &root, int failAt) : MaildirStore(root), failAt(failAt) {}
    int failAt, reads = 0;
    std::optional<std::string> readItem(const std::string &folder, const std::string &id) override {
        if (++reads == failAt)
            throw store::MailStoreError("gone");
        return MaildirStore::readItem(folder, id);
    }
};
} // namespace

// With the journal, a batch's statistics counts are written once, in its transaction: they stand
// with its entries when it commits and vanish with them when the pass ends inside it; afterwards a
// request counts at once again.
TEST_F(FolderScanTest, StatisticsOfABatchCommitWithItsEntries) {
    struct Case {
        int failAt; // 0: the pass completes
        std::vector<std::string> entries;
        long long subscribes, unsubscribes;
    } cases[] = {{3, {"old@example.com"}, 0, 0}, // the two newest were carried out in the open batch
                 {0, {"second@example.com", "first@example.com"}, 2, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failAt);
        listdb::exec(db.handle(), "DELETE FROM mailstat; DELETE FROM mailist");
        for (const auto &folder : {"Lists", "Done"})
            for (const auto &item : store->items(folder))
                store->deleteItem(folder, item.id);
        add("old@example.com");
        deliver(1, "subscribe", "first@example.com");
        deliver(2, "subscribe", "second@example.com");
        deliver(3, "unsubscribe", "old@example.com");
        FailingStore failing(dir.path() + "Mail", c.failAt);
        incoming::ScanJournal journal(db.handle(), dir.path(), 1'800'000'000 + c.failAt, &stats);
        incoming::ScanServices services{settings, logs, op, core::systemClock(), failing, *classifier};
        services.journal = &journal;
        if (c.failAt)
            EXPECT_THROW(incoming::FolderScan(services).OpenBtnClick(true), store::MailStoreError);
        else
            EXPECT_TRUE(incoming::FolderScan(services).OpenBtnClick(true).completed);
        EXPECT_EQ(items(), c.entries);
        auto day = [this]() -> std::optional<listdb::DailyRow> {
            for (const auto &r : stats.dailyRows())
                if (r.Date == "2026-12-07")
                    return r;
            return std::nullopt;
        };
        EXPECT_EQ(day() ? day()->Subscribes : 0, c.subscribes);
        EXPECT_EQ(day() ? day()->Unsubscribes : 0, c.unsubscribes);
        classify(message("subscribe", {}, "later@example.com")); // no batch open: counted at once
        ASSERT_TRUE(day());
        EXPECT_EQ(day()->Subscribes, c.subscribes + 1);
    }
}

// Two different messages with one Message-ID (a form mailer's fixed ID) are two messages: both
// requests are carried out. A record of a journal that knew messages by their Message-ID alone still
// makes its message only get its after-process action, counted as already done, not as handled.
TEST_F(FolderScanTest, OneMessageIdTwoMessagesAndOldJournalRecords) {
    incoming::ScanJournal journal(db.handle(), dir.path(), 1'800'000'000);
    auto pass = [&] {
        incoming::ScanServices services{settings, logs, op, core::systemClock(), *store, *classifier};
        services.journal = &journal;
        return incoming::FolderScan(services).OpenBtnClick(true);
    };
    for (int n : {1, 2})
        dir.write("Mail/.Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                  "From: form" + std::to_string(n) +
                      "@example.com\r\nTo: list@example.org\r\nSubject: subscribe\r\nMessage-ID: "
                      "<fixed@forms.example>\r\n\r\nplease\r\n");
    incoming::ScanCounts c = pass();
    EXPECT_EQ(c.outcomes["subscribe"], 2);
    EXPECT_EQ(c.alreadyDone, 0);
    EXPECT_EQ(items(), (std::vector<std::string>{"form2@example.com", "form1@example.com"}));

    listdb::Statement old(db.handle(),
                          "INSERT INTO mailscan.mailscan VALUES ('id:old@forms.example', 5, ?1)");
    old.bind(1, std::int64_t{1'800'000'000});
    old.run();
    incoming::ScanJournal reopened(db.handle(), dir.path(), 1'800'000'000);
    dir.write("Mail/.Lists/new/1700000003.M1P1.host",
              "From: late@example.com\r\nTo: list@example.org\r\nSubject: "
              "subscribe\r\nMessage-ID: <old@forms.example>\r\n\r\nplease\r\n");
    incoming::ScanServices services{settings, logs, op, core::systemClock(), *store, *classifier};
    services.journal = &reopened;
    c = incoming::FolderScan(services).OpenBtnClick(true);
    EXPECT_EQ(c.outcomes["subscribe"], 0);
    EXPECT_EQ(c.alreadyDone, 1);
    EXPECT_EQ(count("Lists"), 0u);
    EXPECT_EQ(items(), (std::vector<std::string>{"form2@example.com", "form1@example.com"}));
}
