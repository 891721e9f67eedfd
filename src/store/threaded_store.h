// The mail store worked on a thread of its own for a caller whose thread must not wait on it (the
// desktop's window): each call runs there while the caller's waiter keeps the caller's events going.
#pragma once

#include "store/mail_store.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace orv::store {

// How the calling thread waits for the store's thread.
class StoreWaiter {
public:
    virtual ~StoreWaiter() = default;
    // Returns once finished() holds; may run the caller's events meanwhile. On the caller's thread.
    virtual void wait(const std::function<bool()> &finished) = 0;
    // finished() may hold now; called from the store's thread.
    virtual void wake() = 0;
};

// Waits by blocking the calling thread (for callers without events to run).
class BlockingWaiter : public StoreWaiter {
public:
    void wait(const std::function<bool()> &finished) override;
    void wake() override;

private:
    std::mutex mutex_;
    std::condition_variable woken_;
};

// One call at a time, in the caller's order: the wrapped store is used by the store's thread only
// (an IMAP connection is never shared) and made, used and dropped there. A failure of a call is
// thrown again on the caller's thread.
class ThreadedStore : public MailStore {
public:
    ThreadedStore(std::unique_ptr<MailStore> inner, StoreWaiter &waiter);
    ~ThreadedStore() override; // the wrapped store closes on its thread (an IMAP logout waits too)

    std::string appendMessage(const std::string &folder, const std::string &bytes) override;
    std::vector<StoreFolder> folders() override;
    bool folderExists(const std::string &folder) override;
    std::string createFolder(const std::string &parent, const std::string &name) override;
    std::vector<StoreItem> items(const std::string &folder) override;
    std::optional<std::string> readItem(const std::string &folder, const std::string &id) override;
    bool moveItem(const std::string &folder, const std::string &id, const std::string &target) override;
    bool markRead(const std::string &folder, const std::string &id) override;
    bool deleteItem(const std::string &folder, const std::string &id) override;
    // A local store is read several messages per call as well: one hand-over per message would cost
    // more than the read.
    size_t readAhead() const override;
    std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                      const std::vector<std::string> &ids) override;
    void moveItems(const std::string &folder, const std::vector<std::string> &ids,
                   const std::string &target) override;
    void markReadItems(const std::string &folder, const std::vector<std::string> &ids) override;
    void deleteItems(const std::string &folder, const std::vector<std::string> &ids) override;
    std::string draftsFolder() override;
    std::vector<std::string> contactCards(const std::string &folder) override;

    static constexpr size_t kLocalReadAhead = 32;

private:
    // Runs work(store) on the store's thread and waits for it through the waiter.
    template <typename F> auto call(F &&work) -> std::invoke_result_t<F &, MailStore &>;
    void run(std::function<void()> job); // hands one job over and waits until it is done
    void loop();

    std::unique_ptr<MailStore> inner_;
    size_t innerReadAhead_;
    StoreWaiter &waiter_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::function<void()> job_; // the job handed over, empty once taken
    bool busy_ = false;         // a job is handed over or running
    bool stop_ = false;
    std::thread thread_;
};

} // namespace orv::store
