// The recipient count on a worker thread: the filter compiled on the caller's thread, the count run
// on a connection of the store's own, stopped when dropped.
#include "outgoing/recipient_counter.h"

#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace orv::outgoing {

struct RecipientCounter::Running {
    std::unique_ptr<listdb::BackgroundCount> count;
    std::atomic<bool> dropped{false};
    std::thread worker;
};

RecipientCounter::RecipientCounter(listdb::Database &db) : db_(db) {}

RecipientCounter::~RecipientCounter() {
    stop();
}

void RecipientCounter::stop() {
    if (!running_)
        return;
    running_->dropped = true;
    running_->count->stop();
    running_->worker.join();
    running_.reset();
}

namespace {
template <class Count> RecipientCount counted(Count count) {
    RecipientCount r;
    try {
        r.count = count();
    } catch (const std::exception &e) {
        r.error = e.what();
    }
    return r;
}
} // namespace

std::uint64_t RecipientCounter::countHere(const listdb::SqlFragment &filter, Done done) {
    stop();
    const std::uint64_t ticket = ++tickets_;
    done(ticket, counted([&] { return db_.store().countWhere(filter); }));
    return ticket;
}

std::uint64_t RecipientCounter::start(const std::string &filter, Done done) {
    stop();
    const std::uint64_t ticket = ++tickets_;
    std::unique_ptr<listdb::BackgroundCount> count;
    try {
        count = db_.store().backgroundCount(filter);
    } catch (const std::exception &e) {
        done(ticket, {0, e.what()});
        return ticket;
    }
    if (!count) {
        done(ticket, counted([&] { return db_.store().countEntries(filter); }));
        return ticket;
    }
    running_ = std::make_unique<Running>();
    running_->count = std::move(count);
    Running *run = running_.get();
    run->worker = std::thread([run, done = std::move(done), ticket] {
        RecipientCount r = counted([run] { return run->count->run(); });
        // A count dropped by a newer one, or by the end of its owner, is not reported.
        if (!run->dropped)
            done(ticket, r);
    });
    return ticket;
}

} // namespace orv::outgoing
