// The store worked on a thread of its own: every call runs off the caller's thread and is waited for
// through the waiter, results come back as the wrapped store gives them, failures are thrown again on
// the caller's thread, and a local store is read several messages per call.
#include "store/maildir_store.h"
#include "store/read_ahead.h"
#include "store/threaded_store.h"
#include "support/temp_dir.h"

#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace orv::test {
namespace {

// A Maildir store that notes the threads its calls ran on and how many messages each read asked for.
class WatchedStore : public store::MaildirStore {
public:
    using MaildirStore::MaildirStore;
    std::set<std::thread::id> threads;
    std::vector<size_t> reads;
    std::vector<store::StoreItem> items(const std::string &folder) override {
        threads.insert(std::this_thread::get_id());
        return MaildirStore::items(folder);
    }
    std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                      const std::vector<std::string> &ids) override {
        threads.insert(std::this_thread::get_id());
        reads.push_back(ids.size());
        return MaildirStore::readItems(folder, ids);
    }
};

class CountingWaiter : public store::BlockingWaiter {
public:
    int waits = 0;
    void wait(const std::function<bool()> &finished) override {
        ++waits;
        BlockingWaiter::wait(finished);
    }
};

TEST(ThreadedStore, CallsRunOffTheCallersThreadAndComeBackWhole) {
    TempDir mail;
    for (const char *d : {"cur", "new", "tmp"})
        ::mkdir(mail.file(d).c_str(), 0700);
    const int count = 40;
    for (int n = 0; n < count; ++n)
        mail.write("new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                   "Subject: " + std::to_string(n) + "\r\n\r\nx\r\n");
    auto watched = std::make_unique<WatchedStore>(mail.path());
    WatchedStore &inner = *watched;
    CountingWaiter waiter;
    store::ThreadedStore threaded(std::move(watched), waiter);

    std::vector<store::StoreItem> items = threaded.items("INBOX");
    ASSERT_EQ(items.size(), static_cast<size_t>(count));
    store::ReadAhead reader(threaded, "INBOX", items, {items.size()});
    for (int n = 0; n < count; ++n) {
        std::optional<std::string> bytes = reader.take(items[n].id);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, "Subject: " + std::to_string(n) + "\r\n\r\nx\r\n");
    }
    EXPECT_EQ(inner.threads.size(), 1u);
    EXPECT_EQ(inner.threads.count(std::this_thread::get_id()), 0u);
    // A local store is read in runs, not one hand-over per message.
    ASSERT_FALSE(inner.reads.empty());
    EXPECT_EQ(inner.reads.front(), store::ThreadedStore::kLocalReadAhead);
    EXPECT_EQ(waiter.waits, 1 + static_cast<int>(inner.reads.size()));

    // A failure of the store reaches the caller as the store's error.
    EXPECT_THROW(threaded.items("Missing"), store::MailStoreError);
    EXPECT_EQ(threaded.items("INBOX").size(), static_cast<size_t>(count)); // and the thread goes on
}

// A Maildir store whose second read tells the test it began and then holds until let go.
class SecondReadHolds : public store::MaildirStore {
public:
    SecondReadHolds(const std::string &root, std::shared_future<void> release)
        : MaildirStore(root), release_(std::move(release)) {}
    std::promise<void> began;
    int reads = 0;
    std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                      const std::vector<std::string> &ids) override {
        if (++reads == 2) {
            began.set_value();
            release_.wait_for(std::chrono::seconds(20));
        }
        return MaildirStore::readItems(folder, ids);
    }

private:
    std::shared_future<void> release_; // the store may outlive the test's promise
};

TEST(ThreadedStore, TheNextBatchIsReadAheadAndAnAbandonedReadIsNeverWaitedFor) {
    TempDir mail;
    for (const char *d : {"cur", "new", "tmp"})
        ::mkdir(mail.file(d).c_str(), 0700);
    const size_t count = 2 * store::ThreadedStore::kLocalReadAhead + 1;
    for (size_t n = 0; n < count; ++n)
        mail.write("new/" + std::to_string(1700000000 + n) + ".M1P1.host", "Subject: x\r\n\r\nx\r\n");
    std::promise<void> release;
    auto held = std::make_unique<SecondReadHolds>(mail.path(), release.get_future().share());
    std::future<void> began = held->began.get_future();
    store::BlockingWaiter waiter;
    auto threaded = std::make_unique<store::ThreadedStore>(std::move(held), waiter);
    std::vector<store::StoreItem> items = threaded->items("INBOX");
    store::ReadAhead reader(*threaded, "INBOX", items, {items.size()});
    ASSERT_TRUE(reader.take(items[0].id));
    // The second batch is being read although the pass has asked for one message only.
    ASSERT_EQ(began.wait_for(std::chrono::seconds(20)), std::future_status::ready);

    // Given up while it holds: the caller's next read throws at once, and so does every later call
    // of a store that cannot be opened again; dropping the store does not wait for the read.
    for (size_t n = 1; n < store::ThreadedStore::kLocalReadAhead; ++n)
        ASSERT_TRUE(reader.take(items[n].id));
    threaded->abandon();
    EXPECT_THROW(reader.take(items[store::ThreadedStore::kLocalReadAhead].id), store::MailStoreCancelled);
    EXPECT_THROW(threaded->items("INBOX"), store::MailStoreCancelled);
    threaded.reset();
    release.set_value(); // the thread finishes the read and drops the store it owns
}

} // namespace
} // namespace orv::test
