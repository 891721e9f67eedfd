// The mail store worked on a thread of its own for a caller whose thread must not wait on it (the
// desktop's window): each call runs there while the caller's waiter keeps the caller's events going.
#pragma once

#include "store/mail_store.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

// Calls run one at a time, in the caller's order: the wrapped store is used by the store's thread only
// (an IMAP connection is never shared) and made, used and dropped there. A failure of a call is thrown
// again on the caller's thread. The caller can stop waiting (abandon): the request in hand finishes
// on its thread and is thrown away with its store, which is never used again.
class ThreadedStore : public MailStore {
public:
    using Opener = std::function<std::unique_ptr<MailStore>()>;
    // The wrapped store; once abandoned, every call throws MailStoreCancelled.
    ThreadedStore(std::unique_ptr<MailStore> inner, StoreWaiter &waiter);
    // The opener's store, and another one of it (a new connection) for the calls after an abandon.
    ThreadedStore(Opener open, StoreWaiter &waiter);
    ~ThreadedStore() override; // the wrapped store closes on its thread (an IMAP logout waits too)

    // On the caller's thread, as from an event run while it waits: the call waited for (and any
    // read ahead) is given up, the wait ends at once and throws MailStoreCancelled. Nothing happens
    // when no request is in hand.
    void abandon();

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
    // Started on the thread at once; the readItems() asking for the same messages takes the result.
    void readItemsSoon(const std::string &folder, const std::vector<std::string> &ids) override;
    void moveItems(const std::string &folder, const std::vector<std::string> &ids,
                   const std::string &target) override;
    void markReadItems(const std::string &folder, const std::vector<std::string> &ids) override;
    void deleteItems(const std::string &folder, const std::vector<std::string> &ids) override;
    std::string draftsFolder() override;
    std::vector<std::string> contactCards(const std::string &folder) override;

    static constexpr size_t kLocalReadAhead = 32;

private:
    struct Job;
    struct Worker;
    static std::shared_ptr<Worker> startWorker(std::unique_ptr<MailStore> store, StoreWaiter &waiter);
    // Runs work(store) on the store's thread and waits for it through the waiter. The work owns its
    // arguments: an abandoned request may still run after the caller has gone on.
    template <typename F> auto call(F work) -> std::invoke_result_t<F &, MailStore &>;
    std::shared_ptr<Job> post(std::function<void(MailStore &)> work);
    void waitFor(const std::shared_ptr<Job> &job); // throws its failure, or MailStoreCancelled
    Worker &worker();                              // the thread and store in use (a new one after abandon)
    // Gives up the requests in hand and lets the thread go (always when stopping, else only when a
    // request is in hand).
    void letGo(bool stopping);

    Opener open_;
    size_t innerReadAhead_ = 1;
    StoreWaiter &waiter_;
    std::shared_ptr<Worker> worker_;
    struct Soon; // the messages read ahead
    std::shared_ptr<Soon> soon_;
};

} // namespace orv::store
