// The mail store's calls handed to a thread of their own and waited for by the caller's waiter.
#include "store/threaded_store.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <optional>
#include <thread>

namespace orv::store {

void BlockingWaiter::wait(const std::function<bool()> &finished) {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait(lock, finished);
}

void BlockingWaiter::wake() {
    { std::lock_guard<std::mutex> lock(mutex_); } // a waiter between its check and its sleep sees it
    woken_.notify_all();
}

// One request: done (its failure set before) or given up.
struct ThreadedStore::Job {
    std::function<void(MailStore &)> work;
    std::exception_ptr failure;
    std::atomic<bool> done = false, abandoned = false;
};

// A thread with its store and queue of requests, shared by the caller and the thread: an abandoned
// worker lives on until its thread has finished the request in hand and dropped the store.
struct ThreadedStore::Worker {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::shared_ptr<Job>> queue; // the front one runs
    bool stop = false;
    std::unique_ptr<MailStore> store;
    std::mutex wakeMutex;          // held while waking, so a waiter that is let go is never woken
    StoreWaiter *waiter = nullptr; // null once the caller has let the worker go

    static void loop(const std::shared_ptr<Worker> &self);
};

// Messages asked for ahead: the readItems() asking for them takes the job's result.
struct ThreadedStore::Soon {
    std::string folder;
    std::vector<std::string> ids;
    std::shared_ptr<Job> job;
    std::shared_ptr<std::vector<std::optional<std::string>>> got;
};

void ThreadedStore::Worker::loop(const std::shared_ptr<Worker> &self) {
    Worker &w = *self;
    std::unique_lock<std::mutex> lock(w.mutex);
    while (true) {
        w.posted.wait(lock, [&w] { return w.stop || !w.queue.empty(); });
        if (w.queue.empty())
            break; // stopped
        std::shared_ptr<Job> job = w.queue.front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            if (!job->abandoned) // given up before it began: never sent
                job->work(*w.store);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        w.queue.pop_front(); // before it is done: a queue of done requests holds nothing in hand
        job->failure = failure;
        job->done = true;
        lock.unlock();
        {
            std::lock_guard<std::mutex> wakeLock(w.wakeMutex);
            if (w.waiter)
                w.waiter->wake();
        }
        lock.lock();
    }
    lock.unlock();
    try {
        w.store.reset(); // an IMAP logout; a failed or abandoned connection is only closed
    } catch (...) {
        // Closing failed (a logout the server did not answer): nothing is left to do with it.
    }
}

std::shared_ptr<ThreadedStore::Worker> ThreadedStore::startWorker(std::unique_ptr<MailStore> store,
                                                                  StoreWaiter &waiter) {
    auto worker = std::make_shared<Worker>();
    worker->store = std::move(store);
    worker->waiter = &waiter;
    std::thread(&Worker::loop, worker).detach(); // the worker's end is its queue's stop
    return worker;
}

ThreadedStore::ThreadedStore(std::unique_ptr<MailStore> inner, StoreWaiter &waiter) : waiter_(waiter) {
    innerReadAhead_ = inner->readAhead();
    worker_ = startWorker(std::move(inner), waiter_);
}

ThreadedStore::ThreadedStore(Opener open, StoreWaiter &waiter) : open_(std::move(open)), waiter_(waiter) {
    std::unique_ptr<MailStore> inner = open_();
    innerReadAhead_ = inner->readAhead();
    worker_ = startWorker(std::move(inner), waiter_);
}

ThreadedStore::~ThreadedStore() {
    if (!worker_)
        return;
    // The requests in hand (a read ahead nobody took) finish first, then the store closes on the
    // thread; the caller waits for that, as it waited for every request.
    try {
        waitFor(post([w = worker_.get()](MailStore &) { w->store.reset(); }));
    } catch (...) {
        // Closing failed (a logout the server did not answer): nothing is left to do with it.
    }
    letGo(true); // the thread ends
}

void ThreadedStore::abandon() {
    letGo(false);
}

void ThreadedStore::letGo(bool stopping) {
    if (!worker_)
        return;
    Worker &w = *worker_;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.queue.empty() && !stopping)
            return; // nothing in hand: the store goes on
        for (const std::shared_ptr<Job> &job : w.queue)
            job->abandoned = true;
        if (w.queue.size() > 1) // the ones not begun are never run
            w.queue.erase(w.queue.begin() + 1, w.queue.end());
        w.stop = true;
    }
    w.posted.notify_all();
    {
        std::lock_guard<std::mutex> wakeLock(w.wakeMutex);
        w.waiter = nullptr;
    }
    worker_.reset();
    soon_.reset();
    waiter_.wake(); // a wait in progress sees its request given up
}

ThreadedStore::Worker &ThreadedStore::worker() {
    if (!worker_) {
        if (!open_)
            throw MailStoreCancelled();
        worker_ = startWorker(open_(), waiter_);
    }
    return *worker_;
}

std::shared_ptr<ThreadedStore::Job> ThreadedStore::post(std::function<void(MailStore &)> work) {
    Worker &w = worker();
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.queue.push_back(job);
    }
    w.posted.notify_all();
    return job;
}

void ThreadedStore::waitFor(const std::shared_ptr<Job> &job) {
    waiter_.wait([&] { return job->done || job->abandoned; });
    if (!job->done)
        throw MailStoreCancelled();
    if (job->failure)
        std::rethrow_exception(job->failure);
}

template <typename F> auto ThreadedStore::call(F work) -> std::invoke_result_t<F &, MailStore &> {
    using R = std::invoke_result_t<F &, MailStore &>;
    if constexpr (std::is_void_v<R>) {
        waitFor(post(std::move(work)));
    } else {
        auto result = std::make_shared<std::optional<R>>();
        waitFor(post([result, work = std::move(work)](MailStore &s) mutable { result->emplace(work(s)); }));
        return std::move(**result);
    }
}

std::string ThreadedStore::appendMessage(const std::string &folder, const std::string &bytes) {
    return call([folder, bytes](MailStore &s) { return s.appendMessage(folder, bytes); });
}

std::vector<StoreFolder> ThreadedStore::folders() {
    return call([](MailStore &s) { return s.folders(); });
}

bool ThreadedStore::folderExists(const std::string &folder) {
    return call([folder](MailStore &s) { return s.folderExists(folder); });
}

std::string ThreadedStore::createFolder(const std::string &parent, const std::string &name) {
    return call([parent, name](MailStore &s) { return s.createFolder(parent, name); });
}

std::vector<StoreItem> ThreadedStore::items(const std::string &folder) {
    return call([folder](MailStore &s) { return s.items(folder); });
}

std::optional<std::string> ThreadedStore::readItem(const std::string &folder, const std::string &id) {
    return call([folder, id](MailStore &s) { return s.readItem(folder, id); });
}

bool ThreadedStore::moveItem(const std::string &folder, const std::string &id, const std::string &target) {
    return call([folder, id, target](MailStore &s) { return s.moveItem(folder, id, target); });
}

bool ThreadedStore::markRead(const std::string &folder, const std::string &id) {
    return call([folder, id](MailStore &s) { return s.markRead(folder, id); });
}

bool ThreadedStore::deleteItem(const std::string &folder, const std::string &id) {
    return call([folder, id](MailStore &s) { return s.deleteItem(folder, id); });
}

size_t ThreadedStore::readAhead() const {
    return std::max(innerReadAhead_, kLocalReadAhead);
}

std::vector<std::optional<std::string>> ThreadedStore::readItems(const std::string &folder,
                                                                 const std::vector<std::string> &ids) {
    if (std::shared_ptr<Soon> soon = std::move(soon_); soon && soon->folder == folder && soon->ids == ids) {
        waitFor(soon->job);
        return std::move(*soon->got);
    }
    return call([folder, ids](MailStore &s) { return s.readItems(folder, ids); });
}

void ThreadedStore::readItemsSoon(const std::string &folder, const std::vector<std::string> &ids) {
    auto soon = std::make_shared<Soon>();
    soon->folder = folder;
    soon->ids = ids;
    soon->got = std::make_shared<std::vector<std::optional<std::string>>>();
    soon->job = post([got = soon->got, folder, ids](MailStore &s) { *got = s.readItems(folder, ids); });
    soon_ = soon;
}

void ThreadedStore::moveItems(const std::string &folder, const std::vector<std::string> &ids,
                              const std::string &target) {
    call([folder, ids, target](MailStore &s) { s.moveItems(folder, ids, target); });
}

void ThreadedStore::markReadItems(const std::string &folder, const std::vector<std::string> &ids) {
    call([folder, ids](MailStore &s) { s.markReadItems(folder, ids); });
}

void ThreadedStore::deleteItems(const std::string &folder, const std::vector<std::string> &ids) {
    call([folder, ids](MailStore &s) { s.deleteItems(folder, ids); });
}

std::string ThreadedStore::draftsFolder() {
    return call([](MailStore &s) { return s.draftsFolder(); });
}

std::vector<std::string> ThreadedStore::contactCards(const std::string &folder) {
    return call([folder](MailStore &s) { return s.contactCards(folder); });
}

} // namespace orv::store
