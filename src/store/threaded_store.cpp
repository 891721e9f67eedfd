// The mail store's calls handed to a thread of their own and waited for by the caller's waiter.
#include "store/threaded_store.h"

#include <algorithm>
#include <optional>

namespace orv::store {

void BlockingWaiter::wait(const std::function<bool()> &finished) {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait(lock, finished);
}

void BlockingWaiter::wake() {
    { std::lock_guard<std::mutex> lock(mutex_); } // a waiter between its check and its sleep sees it
    woken_.notify_all();
}

ThreadedStore::ThreadedStore(std::unique_ptr<MailStore> inner, StoreWaiter &waiter)
    : inner_(std::move(inner)), innerReadAhead_(inner_->readAhead()), waiter_(waiter),
      thread_([this] { loop(); }) {}

ThreadedStore::~ThreadedStore() {
    try {
        run([this] { inner_.reset(); });
    } catch (...) {
        // Closing failed (a logout the server did not answer): nothing is left to do with it.
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    posted_.notify_all();
    thread_.join();
}

void ThreadedStore::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        posted_.wait(lock, [this] { return stop_ || job_; });
        if (!job_)
            return; // stopped
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        job(); // never throws: call() keeps the failure for the caller
        lock.lock();
        busy_ = false;
        lock.unlock();
        waiter_.wake();
        lock.lock();
    }
}

void ThreadedStore::run(std::function<void()> job) {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) // asked again from an event run while the caller waits for its call
            throw MailStoreError("The mail store is busy with another request");
        busy_ = true;
        job_ = [&job, &failure] {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        };
    }
    posted_.notify_all();
    waiter_.wait([this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return !busy_;
    });
    if (failure)
        std::rethrow_exception(failure);
}

template <typename F> auto ThreadedStore::call(F &&work) -> std::invoke_result_t<F &, MailStore &> {
    using R = std::invoke_result_t<F &, MailStore &>;
    if constexpr (std::is_void_v<R>) {
        run([&] { work(*inner_); });
    } else {
        std::optional<R> result;
        run([&] { result.emplace(work(*inner_)); });
        return std::move(*result);
    }
}

std::string ThreadedStore::appendMessage(const std::string &folder, const std::string &bytes) {
    return call([&](MailStore &s) { return s.appendMessage(folder, bytes); });
}

std::vector<StoreFolder> ThreadedStore::folders() {
    return call([](MailStore &s) { return s.folders(); });
}

bool ThreadedStore::folderExists(const std::string &folder) {
    return call([&](MailStore &s) { return s.folderExists(folder); });
}

std::string ThreadedStore::createFolder(const std::string &parent, const std::string &name) {
    return call([&](MailStore &s) { return s.createFolder(parent, name); });
}

std::vector<StoreItem> ThreadedStore::items(const std::string &folder) {
    return call([&](MailStore &s) { return s.items(folder); });
}

std::optional<std::string> ThreadedStore::readItem(const std::string &folder, const std::string &id) {
    return call([&](MailStore &s) { return s.readItem(folder, id); });
}

bool ThreadedStore::moveItem(const std::string &folder, const std::string &id, const std::string &target) {
    return call([&](MailStore &s) { return s.moveItem(folder, id, target); });
}

bool ThreadedStore::markRead(const std::string &folder, const std::string &id) {
    return call([&](MailStore &s) { return s.markRead(folder, id); });
}

bool ThreadedStore::deleteItem(const std::string &folder, const std::string &id) {
    return call([&](MailStore &s) { return s.deleteItem(folder, id); });
}

size_t ThreadedStore::readAhead() const {
    return std::max(innerReadAhead_, kLocalReadAhead);
}

std::vector<std::optional<std::string>> ThreadedStore::readItems(const std::string &folder,
                                                                 const std::vector<std::string> &ids) {
    return call([&](MailStore &s) { return s.readItems(folder, ids); });
}

void ThreadedStore::moveItems(const std::string &folder, const std::vector<std::string> &ids,
                              const std::string &target) {
    call([&](MailStore &s) { s.moveItems(folder, ids, target); });
}

void ThreadedStore::markReadItems(const std::string &folder, const std::vector<std::string> &ids) {
    call([&](MailStore &s) { s.markReadItems(folder, ids); });
}

void ThreadedStore::deleteItems(const std::string &folder, const std::vector<std::string> &ids) {
    call([&](MailStore &s) { s.deleteItems(folder, ids); });
}

std::string ThreadedStore::draftsFolder() {
    return call([](MailStore &s) { return s.draftsFolder(); });
}

std::vector<std::string> ThreadedStore::contactCards(const std::string &folder) {
    return call([&](MailStore &s) { return s.contactCards(folder); });
}

} // namespace orv::store
