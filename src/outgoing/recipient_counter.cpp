// The recipient count on a worker thread: the filter compiled on the caller's thread, the count run
// on a side reader, sqlite3_interrupt to drop it.
#include "outgoing/recipient_counter.h"

#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace orv::outgoing {

struct RecipientCounter::Running {
    listdb::Connection side;
    std::atomic<bool> dropped{false};
    std::thread worker;
};

RecipientCounter::RecipientCounter(sqlite3 *db) : db_(db) {}

RecipientCounter::~RecipientCounter() {
    stop();
}

void RecipientCounter::stop() {
    if (!running_)
        return;
    running_->dropped = true;
    sqlite3_interrupt(running_->side);
    running_->worker.join();
    running_.reset();
}

namespace {
RecipientCount countOn(sqlite3 *db, const listdb::SqlFragment &filter) {
    RecipientCount r;
    try {
        r.count = listdb::countEntries(db, filter);
    } catch (const std::exception &e) {
        r.error = e.what();
    }
    return r;
}
} // namespace

std::uint64_t RecipientCounter::countHere(const listdb::SqlFragment &filter, Done done) {
    stop();
    const std::uint64_t ticket = ++tickets_;
    done(ticket, countOn(db_, filter));
    return ticket;
}

std::uint64_t RecipientCounter::start(const std::string &filter, Done done) {
    stop();
    const std::uint64_t ticket = ++tickets_;
    listdb::SqlFragment f;
    try {
        f = listdb::compileFilter(filter);
    } catch (const std::exception &e) {
        done(ticket, {0, e.what()});
        return ticket;
    }
    listdb::Connection side(listdb::openSideReader(db_, {"mailist"}));
    if (!side) {
        done(ticket, countOn(db_, f));
        return ticket;
    }
    running_ = std::make_unique<Running>();
    running_->side = std::move(side);
    Running *run = running_.get();
    run->worker = std::thread([run, f = std::move(f), done = std::move(done), ticket] {
        RecipientCount r = countOn(run->side, f);
        // A count dropped by a newer one, or by the end of its owner, is not reported.
        if (!run->dropped)
            done(ticket, r);
    });
    return ticket;
}

} // namespace orv::outgoing
