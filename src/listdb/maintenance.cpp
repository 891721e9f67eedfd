// Repair and optimisation of the table files, in the fixed order, on the shared 1100-point progress
// scale; renaming the database.
#include "listdb/maintenance.h"

#include "core/text.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "listdb/open_database.h"
#include "listdb/pg_uri.h"
#include "listdb/repair.h"

#include <filesystem>

namespace orv::listdb {

namespace {
// Runs the maintenance commands on a list's table files and reopens recent databases. Repair and
// optimise refuse a store without table files, close the tables so no connection is on a file, and
// walk the files in kOpenOrder, reporting on one 1100-point progress scale. ReopenOnUnwind makes
// sure the tables are reopened and the progress hidden if a question or step throws. On the normal
// path, finish() does this so that a reopen failure reaches the caller. Optimise also repairs
// first and detaches the views for the duration. Renaming only changes the in-memory DatabaseName
// after checking the operator's answer.
std::string fileName(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}

// Brings the tables back when a question escapes (an operator that cannot answer); the normal way
// out reopens them itself so that a failure to reopen reaches the caller.
class ReopenOnUnwind {
public:
    ReopenOnUnwind(Database &db, core::Progress &progress, bool reopen)
        : db_(db), progress_(progress), reopen_(reopen) {}
    // Does nothing once finish() has run. Errors are swallowed here because a throw from a
    // destructor during unwinding would end the program.
    ~ReopenOnUnwind() {
        if (!armed_)
            return;
        progress_.hideprogress();
        try {
            if (reopen_)
                db_.Opentables();
        } catch (...) {
            core::debugCaught("ReopenOnUnwind");
        }
    }
    // The normal way out: hide the progress window, reopen (errors reach the caller).
    void finish() {
        // Disarmed before reopening, so a throw from Opentables reaches the caller without the
        // destructor trying a second reopen.
        armed_ = false;
        progress_.hideprogress();
        if (reopen_)
            db_.Opentables();
    }

private:
    Database &db_;
    core::Progress &progress_;
    bool reopen_;
    bool armed_ = true;
};

// Runs fn on each table file of the folder in the maintenance order, with progress at 0 and 100.
template <class Fn>
void forEachTableFile(const std::string &folder, core::Progress &progress, const char *message, Fn fn) {
    for (TableId t : kOpenOrder) {
        const std::string path = findFileIgnoringCase(folder, tableDef(t).file);
        if (path.empty())
            continue; // nothing to work on; opening reports a missing table
        progress.showprogress(true, maintenanceProgressPosition(t, 0), kMaintenanceProgressMax, message);
        fn(t, path);
        progress.showprogress(true, maintenanceProgressPosition(t, 100), kMaintenanceProgressMax, message);
    }
}
} // namespace

// Entries takes points 0..700 and each other table takes 100. For example, Entries at 50% gives
// 350 and Stats at 30% gives 730. A table not listed gives 0.
int maintenanceProgressPosition(TableId table, int percent) {
    switch (table) {
    case TableId::Entries:
        return percent * 7;
    case TableId::Stats:
        return 700 + percent;
    case TableId::MailLog:
        return 800 + percent;
    case TableId::GroupStats:
        return 900 + percent;
    case TableId::Schedule:
        return 1000 + percent;
    default:
        return 0;
    }
}

RepairOutcome RepairDatabase(Database &db, Services &ctx, bool Ask) {
    db.HideSplashScreen();
    if (!db.store().keepsTableFiles()) {
        ctx.op.warn(kNoTableFilesText);
        return RepairOutcome::Failed;
    }
    // Declined covers any answer but Yes, including a closed box.
    if (Ask && ctx.op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo, kRepairQuestion) !=
                   core::Answer::Yes)
        return RepairOutcome::Declined;

    // True when any one table is open. Only then are the tables closed now and reopened
    // afterwards.
    bool wasOpen = false;
    for (TableId t : kOpenOrder)
        wasOpen = wasOpen || db.tableOpen(t);
    if (wasOpen)
        db.Closetables(); // a table file is repaired with no connection on it
    ReopenOnUnwind back(db, ctx.progress, wasOpen);
    std::string failure;
    // A failure in any file stops the walk. The remaining files are left untouched, and the
    // message is reported after the tables are back.
    try {
        forEachTableFile(db.folder(), ctx.progress, "Repairing Database",
                         [&](TableId t, const std::string &path) {
                             const std::string name = fileName(path);
                             RepairTableFile(
                                 path, t,
                                 [&](int percent) {
                                     ctx.progress.showprogress(true, maintenanceProgressPosition(t, percent),
                                                               kMaintenanceProgressMax, "Repairing Database");
                                 },
                                 [&](const std::string &message) {
                                     if (ctx.logs)
                                         ctx.logs->AddToLog("Repair of " + name + ": " + message);
                                 });
                         });
    } catch (const std::exception &e) {
        failure = e.what();
    }
    // Reopens before the outcome is shown, so the operator's message comes with the list usable
    // again.
    back.finish();
    if (!failure.empty()) {
        ctx.op.warn(kRepairErrorText + failure);
        return RepairOutcome::Failed;
    }
    ctx.op.inform(kRepairDoneText);
    return RepairOutcome::Completed;
}

// Returns false when the store has no table files, closing fails, or a VACUUM throws. Declining
// the question still returns true.
bool OptimiseDatabase(Database &db, Services &ctx, bool Ask) {
    if (!db.store().keepsTableFiles()) {
        ctx.op.warn(kNoTableFilesText);
        return false;
    }
    if (ctx.detachViews)
        ctx.detachViews();
    // Calls attachViews on every way out of the function, including a throw, matching the detach
    // above.
    struct Reattach {
        Services &ctx;
        ~Reattach() {
            if (ctx.attachViews)
                ctx.attachViews();
        }
    } reattach{ctx};
    // Always reopens, because the tables are closed below whether or not they were open before.
    ReopenOnUnwind back(db, ctx.progress, true);

    bool failed = false;
    try {
        db.Closetables();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!failed) {
        // Always asks before repairing. Its outcome is ignored: a declined or failed repair still
        // leads to the optimise question.
        RepairDatabase(db, ctx, true); // reports its own outcome
        const bool go = !Ask || ctx.op.messageBox(core::BoxKind::Information, core::Buttons::OkCancel,
                                                  kOptimiseQuestion) != core::Answer::Cancel;
        if (go) {
            try {
                forEachTableFile(db.folder(), ctx.progress, "Optimizing Database",
                                 [](TableId, const std::string &path) {
                                     Connection c(path, false);
                                     // SQLite's VACUUM rebuilds the file, dropping free pages.
                                     exec(c, "VACUUM");
                                 });
            } catch (const std::exception &) {
                failed = true;
            }
        }
    }
    // Hidden before any warning, so the warning does not sit under the progress window.
    ctx.progress.hideprogress();
    if (failed)
        ctx.op.warn(kOptimiseErrorText);
    back.finish();
    return !failed;
}

// True only when the name changed. A cancelled box (nullopt), the same name, or a name with
// control characters leaves DatabaseName as it was.
bool RenameDatabase(Database &db, core::Operator &op) {
    auto answer = op.inputBox("Database Name", "Enter the name for this database", db.DatabaseName);
    if (!answer || *answer == db.DatabaseName)
        return false;
    if (core::hasControlChars(*answer)) {
        op.warn(kControlCharsInNameText);
        return false;
    }
    db.DatabaseName = *answer;
    return true;
}

ReopenOutcome reopenRecentDatabase(Database &db, Services &ctx, const std::string &folder) {
    try {
        if (isPostgresUri(folder)) {
            OpenDatabase(db, ctx, folder);
            // Opened only when the database actually open afterwards is this URI. A failed or
            // declined open leaves another one, or none.
            return db.DatabaseOpen && db.DBPath == folder ? ReopenOutcome::Opened : ReopenOutcome::NotOpened;
        }
        if (databaseexistsindirectory(folder)) {
            OpenDatabase(db, ctx, folder);
            // The folder is compared with a trailing slash, matching the form db.folder() returns.
            return db.DatabaseOpen && db.folder() == withSlash(folder) ? ReopenOutcome::Opened
                                                                       : ReopenOutcome::NotOpened;
        }
        // A missing folder: Ok asks the caller to refresh the recent list, and Cancel falls
        // through to NotOpened.
        if (ctx.op.messageBox(core::BoxKind::Information, core::Buttons::OkCancel, kRecentMissingText) ==
            core::Answer::Ok)
            return ReopenOutcome::RefreshRequested;
    } catch (const std::exception &) {
        // Any exception thrown while opening is reported once and ends as NotOpened.
        ctx.op.error(kReopenErrorText);
    }
    return ReopenOutcome::NotOpened;
}

} // namespace orv::listdb
