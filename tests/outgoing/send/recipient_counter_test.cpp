// The recipient count off the caller's thread: the same counts as the list's own, reported on another
// thread, a filter's error reported, and a count dropped by a newer one never reported.
#include "listdb/filtered_entries.h"
#include "outgoing/recipient_counter.h"
#include "send_fixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orv::test {
namespace {

// Waits for the reports of a counter (on its thread) without sleeping.
struct Reports {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<std::uint64_t, outgoing::RecipientCount>> got;
    std::vector<std::thread::id> threads;
    outgoing::RecipientCounter::Done done() {
        return [this](std::uint64_t ticket, const outgoing::RecipientCount &r) {
            std::lock_guard lock(m);
            got.emplace_back(ticket, r);
            threads.push_back(std::this_thread::get_id());
            cv.notify_all();
        };
    }
    bool waitFor(std::size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return got.size() >= n; });
    }
    bool waitForTicket(std::uint64_t ticket) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20),
                           [&] { return !got.empty() && got.back().first == ticket; });
    }
};

TEST(RecipientCounter, CountsOnAThreadOfItsOwnAsTheListCounts) {
    SendHome h;
    h.entries(30);
    listdb::exec(h.db.handle(), "UPDATE mailist SET Category = 'news' WHERE rowid % 3 = 0");
    outgoing::RecipientCounter counter(h.db);
    Reports reports;
    const auto all = counter.start("", reports.done());
    ASSERT_TRUE(reports.waitFor(1));
    const auto news = counter.start("Category = 'news'", reports.done());
    ASSERT_TRUE(reports.waitFor(2));
    const auto bad = counter.start("Category = ", reports.done());
    ASSERT_TRUE(reports.waitFor(3));
    std::lock_guard lock(reports.m);
    EXPECT_EQ(reports.got[0].first, all);
    EXPECT_EQ(reports.got[0].second.count, 30);
    EXPECT_EQ(reports.got[1].first, news);
    EXPECT_EQ(reports.got[1].second.count,
              listdb::countEntries(h.db.handle(), listdb::compileFilter("Category = 'news'")));
    EXPECT_EQ(reports.got[1].second.count, 10);
    EXPECT_TRUE(reports.got[1].second.error.empty());
    EXPECT_EQ(reports.got[2].first, bad);
    EXPECT_FALSE(reports.got[2].second.error.empty());
    EXPECT_NE(reports.threads[0], std::this_thread::get_id());
}

TEST(RecipientCounter, ACountReplacedOrLeftRunningIsNotReported) {
    SendHome h;
    listdb::exec(h.db.handle(), "BEGIN");
    h.entries(2000);
    listdb::exec(h.db.handle(), "COMMIT");
    Reports reports;
    std::uint64_t last = 0;
    {
        outgoing::RecipientCounter counter(h.db);
        for (int i = 0; i < 20; ++i)
            last = counter.start(i % 2 ? "Bounces = 0" : "", reports.done());
        ASSERT_TRUE(reports.waitForTicket(last));
        // A count the counter's end drops (or that finished first): never reported to the others.
        counter.start("", [](std::uint64_t, const outgoing::RecipientCount &) {});
    }
    std::lock_guard lock(reports.m);
    ASSERT_FALSE(reports.got.empty());
    EXPECT_EQ(reports.got.back().first, last);
    EXPECT_EQ(reports.got.back().second.count, 2000);
    for (std::size_t i = 1; i < reports.got.size(); ++i)
        EXPECT_LT(reports.got[i - 1].first, reports.got[i].first);
}

} // namespace
} // namespace orv::test
