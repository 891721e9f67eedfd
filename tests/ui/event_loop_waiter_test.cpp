// The desktop's wait for the store's thread: while a store call waits (as on a slow IMAP server), the
// window's events still run; here the call can only end because a timer of the window's thread fires.
#include "store/maildir_store.h"
#include "store/threaded_store.h"
#include "support/temp_dir.h"
#include "ui/incoming/event_loop_waiter.h"

#include <QTimer>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// A store whose folder listing waits until the window's thread lets it go (at most 10 s).
class HeldStore : public store::MaildirStore {
public:
    using MaildirStore::MaildirStore;
    std::promise<void> release;
    std::vector<store::StoreFolder> folders() override {
        if (release.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw store::MailStoreError("the window's events did not run while the store waited");
        return MaildirStore::folders();
    }
};

TEST(EventLoopWaiterTest, TheWindowsEventsRunWhileTheStoreWaits) {
    TempDir mail;
    auto held = std::make_unique<HeldStore>(mail.path());
    std::promise<void> &release = held->release;
    ui::EventLoopWaiter waiter;
    store::ThreadedStore store(std::move(held), waiter);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            release.set_value();
    });
    timer.start(10);
    const std::vector<store::StoreFolder> folders = store.folders(); // the inbox at least
    EXPECT_FALSE(folders.empty());
    EXPECT_GE(ticks, 3);
}

} // namespace
} // namespace orv::test
