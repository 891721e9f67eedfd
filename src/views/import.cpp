// The import loops: each line one request of the entry operations, with progress, Cancel (single
// column), the per-line error question and the summaries. Requests are written in batches of one
// transaction each; every request is complete (entry, statistics, log line) within its batch.
#include "views/import.h"
#include "views/import_text.h"

#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/sql.h"
#include "listdb/statistics.h"

#include "core/address.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/settings_files.h"
#include "core/text.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace orv::views {

using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
std::string withoutCr(const std::string &line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Requests are written in batches of one transaction each, so that a long import pays one commit
// (the disk syncs of every table file written) per batch instead of one per request. A batch ends
// after `size` lines, or after `span` of time once another program waits to write (so that it waits
// one short batch at most), before any question of the loop, on Cancel and at the end. Every
// request is whole within its batch (entry and statistics commit together, in every table file); a
// crash loses at most the open batch, whose log lines are written already and which a repeated
// import adds again. A batch that fails to commit (a server lost on the way) is lost whole: its
// requests are kept aside for Errors.txt.
class Batches {
public:
    Batches(listdb::Database &db, core::Logs *logs, listdb::Statistics *stats, int size,
            std::chrono::milliseconds span)
        : db_(db), logs_(logs), stats_(stats), size_(size > 0 ? size : 1), span_(span) {
        if (logs_)
            logs_->beginRun(); // log.txt stays open for the run, written once per batch
    }
    ~Batches() {
        if (tx_ && stats_) // rolled back with the open batch
            stats_->dropBatch();
        if (logs_)
            logs_->endRun();
    }
    // A request of the open batch, done (for now).
    struct Request {
        bool add = true;
        std::string address, group;
    };

    // True when the line starts a new batch.
    bool beforeLine() {
        if (!tx_) {
            requests_.clear();
            tx_ = db_.store().beginBatch();
            if (stats_)
                stats_->beginBatch();
            started_ = Clock::now();
            lines_ = 0;
            return true;
        }
        return false;
    }
    void afterLine(Request request) {
        requests_.push_back(std::move(request));
        ++lines_;
        const bool full = lines_ >= size_;
        // Whether a writer waits is asked every few lines once the batch is long enough.
        if (full || (lines_ % kWaitCheckLines == 0 && Clock::now() - started_ >= span_ &&
                     db_.store().otherWriterWaiting())) {
            commit();
            // Another program waiting to write takes its turn here.
            if (db_.store().otherWriterWaiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(listdb::kBatchYieldMs));
        }
    }
    // A commit that fails is not tried again: the batch is gone with its counts, its requests are
    // kept for takeLost.
    void commit() {
        if (tx_) {
            std::unique_ptr<listdb::ListTransaction> tx = std::move(tx_);
            try {
                if (stats_)
                    stats_->writeBatch(); // the batch's counts, in its transaction
                if (logs_)
                    logs_->flushRun(); // before the commit: the log never misses a committed request
                tx->commit();
            } catch (...) {
                lost_.insert(lost_.end(), requests_.begin(), requests_.end());
                requests_.clear();
                throw;
            }
            requests_.clear();
        }
    }
    // The requests of the batches lost so far, handed over once.
    std::vector<Request> takeLost() { return std::exchange(lost_, {}); }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kWaitCheckLines = 32;
    listdb::Database &db_;
    core::Logs *logs_;
    listdb::Statistics *stats_;
    int size_;
    std::chrono::milliseconds span_;
    int lines_ = 0;
    Clock::time_point started_;
    std::unique_ptr<listdb::ListTransaction> tx_;
    std::vector<Request> requests_, lost_;
};

// The lines a little ahead of the loop, so that the list store learns the addresses of the next
// requests before they run (ListStore::lookAhead): on a server, their lookups then cost one round
// trip together instead of one each. Positions stay those of the line handed out.
class LookAheadLines {
public:
    LookAheadLines(ImportLineSource &lines, const std::function<std::string(const std::string &)> &addressOf)
        : lines_(lines), addressOf_(addressOf) {}
    bool next(std::string &line) {
        if (ahead_.empty()) {
            std::string raw;
            while (ahead_.size() < kLines && lines_.next(raw))
                ahead_.push_back({std::move(raw), lines_.position()});
            refilled_ = !ahead_.empty();
        }
        if (ahead_.empty())
            return false;
        line = std::move(ahead_.front().first);
        position_ = ahead_.front().second;
        ahead_.pop_front();
        return true;
    }
    int position() const { return position_; }
    int maximum() const { return lines_.maximum(); }
    // Whether lines were read ahead since the last call.
    bool refilled() { return std::exchange(refilled_, false); }
    // The addresses of the line given and of the lines read ahead.
    std::vector<std::string> addresses(const std::string &current) const {
        std::vector<std::string> out{addressOf_(current)};
        for (const auto &[line, position] : ahead_)
            out.push_back(addressOf_(withoutCr(line)));
        return out;
    }

private:
    static constexpr std::size_t kLines = 2000;
    ImportLineSource &lines_;
    const std::function<std::string(const std::string &)> &addressOf_;
    std::deque<std::pair<std::string, int>> ahead_;
    int position_ = 0;
    bool refilled_ = false;
};

// The address of an import field as the request takes it.
std::string requestAddress(const std::string &field) {
    std::string address = core::trim(field), name;
    core::SplitNameAndAddress(address, name);
    return address;
}

// A request of the line that failed in the database: it reaches Errors.txt and the run's failures.
void countFailures(const std::vector<listdb::RequestOutcome> &outcomes, ImportResult &r) {
    for (const auto &o : outcomes)
        if (o.failed())
            ++r.failed;
}

bool askToContinue(core::Operator &op, size_t i, const std::string &error) {
    return op.messageBox(BoxKind::Warning, Buttons::YesNo,
                         "An error was encountered with line " + std::to_string(i) + ": " + error +
                             ".  Do you want to continue?") == Answer::Yes;
}
} // namespace

Importer::Importer(listdb::EntryOperations &ops, core::Progress &progress) : ops_(ops), progress_(progress) {
    auto rng = std::make_shared<std::minstd_rand>(std::random_device{}());
    pumpNow = [rng] { return (*rng)() % 30 == 15; };
}

std::string Importer::reasonFor(const std::string &file) {
    size_t slash = file.rfind('/'); // a backslash is part of a Linux file name
    return "Import of entries from file \"" + (slash == std::string::npos ? file : file.substr(slash + 1)) +
           "\"";
}

bool Importer::eachLine(ImportLineSource &lines, size_t first, bool cancellable,
                        const std::function<std::string(size_t, const std::string &)> &progressText,
                        const std::function<std::string(const std::string &)> &addressOf,
                        const std::function<bool(const std::string &, LineRequest &)> &handleLine,
                        ImportResult &r) {
    auto &s = ops_.services();
    Batches batches(*s.db, s.logs, s.stats, batchSize, batchTime);
    // A request not done: recorded as failed (Errors.txt), never counted as processed.
    auto failed = [&](const Batches::Request &request, bool counted) {
        ++r.failed;
        if (counted)
            --r.processed;
        if (!request.address.empty() && s.logs)
            s.logs->AddToErrorsList(request.add ? core::ErrorKind::Add : core::ErrorKind::Remove,
                                    request.address, request.group);
    };
    auto lostBatches = [&] {
        for (const Batches::Request &request : batches.takeLost())
            failed(request, true);
    };
    try {
        core::ProgressGuard guard(progress_);
        LookAheadLines ahead(lines, addressOf);
        std::string raw;
        for (size_t i = 0; ahead.next(raw); ++i) {
            if (i < first)
                continue;
            const std::string line = withoutCr(raw);
            if (line.empty())
                continue;
            progress_.showprogress(true, ahead.position(), ahead.maximum(), progressText(i, line),
                                   cancellable, cancellable && pumpNow && pumpNow());
            if (cancellable && progress_.CancelledInWindow()) {
                r.cancelled = true;
                batches.commit();
                return false;
            }
            LineRequest request;
            bool done = false;
            try {
                const bool newBatch = batches.beforeLine();
                if (ahead.refilled() || newBatch)
                    s.db->store().lookAhead(ahead.addresses(line));
                if (!handleLine(line, request))
                    continue;
                ++r.processed;
                done = true;
                batches.afterLine({request.add, request.address, request.group});
            } catch (const std::exception &e) {
                // The batch's earlier requests stay when its transaction does (a failed statement
                // undoes only itself in a table file); a batch lost on a server goes to Errors.txt.
                try {
                    batches.commit();
                } catch (const std::exception &) {
                }
                if (!done)
                    failed({request.add, request.address, request.group}, false);
                lostBatches();
                if (!askToContinue(s.op, i, e.what())) {
                    r.stopped = true;
                    break;
                }
            }
        }
        batches.commit();
    } catch (const std::exception &e) {
        // What was done before an error outside the requests (the file unreadable) is kept.
        try {
            batches.commit();
        } catch (const std::exception &) {
        }
        lostBatches();
        progress_.hideprogress();
        s.op.messageBox(BoxKind::Plain, Buttons::Ok, e.what());
        r.stopped = true;
        return false;
    }
    return true;
}

ImportResult Importer::Importfile(const std::vector<std::string> &lines, const ImportOptions &o) {
    VectorLines source(lines);
    return Importfile(source, o);
}

ImportResult Importer::Importfile(ImportLineSource &lines, const ImportOptions &o) {
    auto &s = ops_.services();
    ImportResult r;
    progress_.hideprogress(); // only a window of this run can carry a Cancel
    const bool finished = eachLine(
        lines, 0, true, [](size_t, const std::string &line) { return "Processing: " + line; },
        [&](const std::string &line) {
            if (!o.split)
                return requestAddress(line);
            auto fields = splitImportLine(line, o.delimiter);
            return fields.empty() ? std::string() : requestAddress(fields[0]);
        },
        [&](const std::string &line, LineRequest &request) {
            std::string address, group = o.defaultGroup;
            if (o.split) {
                auto fields = splitImportLine(line, o.delimiter);
                if (fields.empty())
                    return false;
                address = fields[0];
                if (fields.size() > 1)
                    group = fields[1];
            } else {
                address = line;
            }
            address = core::trim(address);
            group = core::trim(group);
            request = {o.add && !o.bounce, address, group};
            if (o.bounce) {
                if (ops_.processbounce(address, "").failed())
                    ++r.failed;
            } else {
                countFailures(ops_.insertentry({.Add = o.add,
                                                .Email = address,
                                                .CountStats = s.settings->LogManualEntries,
                                                .Acknowledge = o.acknowledge,
                                                .Comments = o.reason,
                                                .Group = group}),
                              r);
            }
            return true;
        },
        r);
    if (finished && o.showSummary)
        s.op.messageBox(BoxKind::Information, Buttons::Ok,
                        "Processing of " + std::to_string(r.processed) + " entries has been completed");
    return r;
}

ImportResult Importer::ImportMultiColumnFile(const std::vector<std::string> &lines,
                                             const ImportColumnMapping &mapping, bool acknowledge,
                                             const std::string &reason) {
    VectorLines source(lines);
    return ImportMultiColumnFile(source, mapping, acknowledge, reason);
}

ImportResult Importer::ImportMultiColumnFile(ImportLineSource &lines, const ImportColumnMapping &mapping,
                                             bool acknowledge, const std::string &reason) {
    auto &s = ops_.services();
    ImportResult r;
    const std::string delimiter = mapping.delimiter.empty() ? "," : mapping.delimiter;
    int rowOf[11];
    for (size_t c = 0; c < 11; ++c)
        rowOf[c] = mapping.rowOf(ImportColumnMapping::kFieldCaptions[c]);
    const bool finished = eachLine(
        lines, mapping.headerRow ? 1 : 0, false,
        [](size_t i, const std::string &) { return "Processing Line " + std::to_string(i); },
        [&](const std::string &line) {
            auto fields = splitImportLine(line, delimiter);
            return rowOf[0] >= 0 && static_cast<size_t>(rowOf[0]) < fields.size()
                       ? requestAddress(fields[static_cast<size_t>(rowOf[0])])
                       : std::string();
        },
        [&](const std::string &line, LineRequest &request) {
            auto fields = splitImportLine(line, delimiter);
            if (fields.empty())
                return false;
            std::string v[11];
            for (size_t c = 0; c < 11; ++c)
                if (rowOf[c] >= 0 && static_cast<size_t>(rowOf[c]) < fields.size())
                    v[c] = core::trim(fields[static_cast<size_t>(rowOf[c])]);
            core::TORVAddress f{v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
            request = {true, v[0], v[1]};
            countFailures(ops_.insertentry({.Email = v[0],
                                            .CountStats = s.settings->LogManualEntries,
                                            .Acknowledge = acknowledge,
                                            .Comments = reason,
                                            .Fields = f,
                                            .FullName = v[2],
                                            .Group = v[1]}),
                          r);
            return true;
        },
        r);
    if (finished)
        s.op.messageBox(BoxKind::Plain, Buttons::Ok,
                        std::to_string(r.processed) + " entries have been processed!");
    return r;
}

bool Importer::btnOKClick(ImportRequest &request, ImportResult *result) {
    auto &s = ops_.services();
    if (request.singleColumn) {
        if (!ops_.groups().CheckGroup_Tcombo(request.group, true))
            return false;
        if (request.group.empty()) {
            s.op.messageBox(BoxKind::Information, Buttons::Ok,
                            "You have not entered a group to add these addresses to!");
            return false;
        }
    }
    // The file is read as the loop goes, so memory stays the same whatever its size.
    FileLines lines(request.file);
    if (!lines.opened()) {
        s.op.messageBox(BoxKind::Error, Buttons::Ok, "Error encountered opening your import file!");
        if (result)
            result->stopped = true;
        if (SaveDatabase)
            SaveDatabase();
        return true;
    }
    if (lines.unreadable()) {
        s.op.messageBox(BoxKind::Error, Buttons::Ok, unreadableEncodingText(request.file));
        if (result)
            result->stopped = true;
        if (SaveDatabase)
            SaveDatabase();
        return true;
    }
    ImportResult r;
    if (request.singleColumn) {
        ImportOptions o;
        o.add = true;
        o.acknowledge = s.settings->AckManualEntries;
        o.showSummary = true;
        o.reason = reasonFor(request.file);
        o.split = false;
        o.defaultGroup = request.group;
        r = Importfile(lines, o);
    } else {
        r = ImportMultiColumnFile(lines, request.mapping, s.settings->AckManualEntries,
                                  reasonFor(request.file));
    }
    if (lines.unreadable()) { // a broken stretch further on: what came before it is done
        s.op.messageBox(BoxKind::Error, Buttons::Ok, unreadableEncodingText(request.file));
        r.stopped = true;
    }
    if (result)
        *result = r;
    if (SaveDatabase)
        SaveDatabase();
    return true;
}

} // namespace orv::views
