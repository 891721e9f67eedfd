// Opening, creating and saving the list database (start-up, the Create/Open dialog, the command line).
#include "listdb/open_database.h"

#include "core/files.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/settings_files.h"
#include "core/text.h"
#include "listdb/create_tables.h"
#include "listdb/db_folder.h"
#include "listdb/maintenance.h"
#include "listdb/open_server_list.h"
#include "listdb/pg_uri.h"
#include "listdb/repair.h"
#include "listdb/upgrade.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv::listdb {

using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
void hideSplash(Database &db) {
    db.HideSplashScreen();
}

// Writes the step under the "OpenDatabase" heading, and only when logs are present, so opening
// works without them.
void debug(Services &ctx, const std::string &step) {
    if (ctx.logs)
        ctx.logs->debug("OpenDatabase", step);
}

// Opens one table; a damaged file is repaired once under the "Repairing table" progress.
void openWithRepair(Database &db, Services &ctx, TableId t) {
    // Only a file reported as damaged gets a repair; any other open error goes straight to the
    // caller.
    try {
        db.openTable(t);
        return;
    } catch (const TableOpenError &e) {
        if (!e.damaged())
            throw;
        debug(ctx, std::string("repairing ") + tableDef(t).file + ": " + e.what());
    }
    {
        // The progress lives in its own block, so the guard's scope has ended before the table is
        // opened again.
        core::ProgressGuard guard(ctx.progress);
        ctx.progress.showprogress(true, 0, 100, "Repairing table");
        RepairTableFile(
            findFileIgnoringCase(db.folder(), tableDef(t).file), t,
            [&](int p) { ctx.progress.showprogress(true, p, 100, "Repairing table"); },
            [&](const std::string &m) {
                if (ctx.logs)
                    ctx.logs->AddToLog(std::string("Repair of ") + tableDef(t).file + ": " + m);
            });
    }
    // This second open is not caught here, so a file that is still unreadable after one repair
    // throws to openDatabase.
    db.openTable(t);
}

// secondAttempt is false on the first call and true on the single retry after a repair or upgrade;
// a retry that fails throws rather than asking again.
void openDatabase(Database &db, Services &ctx, const std::string &stored, bool secondAttempt) {
    // A server URI takes none of the folder steps below: no lookup, creation, write check or
    // repair.
    if (isPostgresUri(stored))
        return openServerList(db, ctx, stored);
    const std::string appPath = ctx.settings->appPath();
    // Every table path is absolute, so the process's working directory is left alone: relative file
    // names given on the command line keep their meaning after the database is opened.
    std::string folder = ResolveDBFolder(stored, appPath, false);
    // Both forms of the resolved folder are tried; the second one is used, even for creation, when
    // neither holds a database.
    if (!databaseexistsindirectory(folder)) {
        folder = ResolveDBFolder(stored, appPath, true);
        if (!databaseexistsindirectory(folder)) {
            hideSplash(db);
            if (ctx.op.messageBox(BoxKind::Information, Buttons::YesNo,
                                  "A database cannot be located in the directory, " + folder +
                                      ". Do you want to create a database here?") != Answer::Yes)
                return;
            try {
                fs::create_directories(folder);
                CreateTables(folder, TableChoice::All);
            } catch (const std::exception &e) {
                debug(ctx, "creating the database failed: " + std::string(e.what()));
                return; // nothing changed: the database open before stays open
            }
        }
    }

    // From here the flag stays false until finishOpening sets it, so every early return or throw
    // leaves no database marked open.
    db.DatabaseOpen = false;
    std::string failure;
    // A folder that cannot be written keeps its tables readable, but no change can be saved, and
    // its engine errors would otherwise read as damage to repair.
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    if (!writable)
        ctx.op.warn(readOnlyFolderText(folder));
    try {
        // A folder without the statistics table file gets only the statistics tables made before
        // its tables are opened.
        if (findTableFile(folder, "mailstat.DAT").empty())
            CreateTables(folder, TableChoice::StatsOnly);
        db.Closetables();
        db.DBIsExclusive = ctx.settings->DBIsExclusive;
        db.StrictChangeDetection = ctx.settings->StrictChangeDetection;
        db.useStore(nullptr); // the table files of the folder, also after a list on a server
        db.setFolder(folder);
        if (ctx.logs) // the repair log of this folder goes to its own change log
            ctx.logs->setDatabaseFolder(folder);
        try {
            // Tables open one by one in kOpenOrder, each with at most one repair.
            for (TableId t : kOpenOrder)
                openWithRepair(db, ctx, t);
        } catch (const TableOpenError &e) {
            // A table held by another program is not damage: the tables are let go and the
            // operator warned, with no repair or upgrade question.
            if (e.busy()) {
                db.Closetables();
                hideSplash(db);
                ctx.op.warn(kTableInUseText);
                return;
            }
            // An engine failure becomes a numbered message; for example code 14 reads "Unknown or
            // unexpected database engine error # 14".
            if (e.engineCode() != 0)
                throw std::runtime_error(kEngineErrorText + std::to_string(e.engineCode()));
            throw;
        } catch (const SqlError &e) { // from a repair that could not run
            // The low byte is SQLite's primary result code, so extended codes count too: 261 &
            // 0xff = 5, which is SQLITE_BUSY.
            if ((e.code() & 0xff) == SQLITE_BUSY || (e.code() & 0xff) == SQLITE_LOCKED) {
                db.Closetables();
                hideSplash(db);
                ctx.op.warn(kTableInUseText);
                return;
            }
            throw std::runtime_error(kEngineErrorText + std::to_string(e.code()));
        }
        finishOpening(db, ctx, folder, stored);
        return;
    } catch (const std::exception &e) {
        // Every failure above, including the rethrown ones, ends here as text for the repair or
        // upgrade question.
        failure = e.what();
    }

    // The failure path: the tables are let go so that a repair or an upgrade can work on the files.
    db.Closetables();
    db.DatabaseOpen = false;
    hideSplash(db);
    if (secondAttempt)
        throw std::runtime_error(failure); // asked once already: the error is shown, not asked again
    // Neither a repair nor an upgrade could write to this folder, so the error is thrown with the
    // read-only warning in front.
    if (!writable)
        throw std::runtime_error(readOnlyFolderText(folder) + "\n\n" + failure); // no repair could write
    // The presence of mailsubs.DAT picks the repair question; without it the folder is treated as
    // an older format to upgrade.
    if (!findFileIgnoringCase(folder, "mailsubs.DAT").empty()) {
        if (ctx.op.messageBox(
                BoxKind::Confirmation, Buttons::YesNo,
                "An error was encountered trying to load the Orvantis database in the folder, " + folder +
                    ":\n\n" + failure + "\n\nDo you want to attempt to perform a repair it?") != Answer::Yes)
            return;
        // The services' repair hook is preferred when set; otherwise RepairDatabase runs here
        // without asking again.
        if (ctx.RepairDatabase) {
            ctx.RepairDatabase();
        } else {
            // The repair works on the folder that failed, which the opening may not have set yet.
            if (db.folder() != withSlash(folder))
                db.setFolder(folder);
            RepairDatabase(db, ctx, false); // tells its own outcome
        }
    } else {
        if (ctx.op.messageBox(
                BoxKind::Confirmation, Buttons::OkCancel,
                "The folder, " + folder +
                    ", appears to contain an older Orvantis database.  This will be upgraded to v4 "
                    "format.") != Answer::Ok)
            return;
        try {
            UpgradeDatabase(folder, ctx.op, ctx.logs);
        } catch (const std::exception &e) {
            ctx.op.warn(std::string("Error upgrading your table: ") + e.what());
        }
    }
    // The retry follows both a repair and an upgrade, even when the upgrade failed and its warning
    // was shown.
    openDatabase(db, ctx, stored, true);
}
} // namespace

// Serves both the folder path and the server path, reading through db.store() whichever store is
// in use.
void finishOpening(Database &db, Services &ctx, const std::string &folder, const std::string &stored) {
    const DBInfo info = db.store().readInfo();
    db.EntryCount = info.Records;
    db.DatabaseName = info.DatabaseName.empty() ? "Default Database" : info.DatabaseName;
    // When no group list is read, the settings keep their current groups.
    if (std::optional<std::vector<std::string>> groups = db.store().readGroups())
        ctx.settings->Cats = std::move(*groups);
    // This snapshot is the base that SaveDatabase merges against when another program changed the
    // groups.
    db.GroupsAtOpen = ctx.settings->Cats;
    ctx.settings->UpdateCategoryListBoxes();
    if (db.AddPathToRecent) // a list on a server is listed by its URI
        db.AddPathToRecent(db.store().keepsTableFiles() ? folder : stored);
    if (ctx.logs)
        ctx.logs->setDatabaseFolder(folder);
    db.DBPath = stored;
    ctx.settings->DBPath = stored;
    db.DatabaseOpen = true;
}

void OpenDatabase(Database &db, Services &ctx, const std::string &Stored) {
    openDatabase(db, ctx, Stored, false);
}

// Each step has its own try, so a failure while loading the recent list or the settings is only
// logged and opening still runs.
void dmMLCreate(Database &db, Services &ctx) {
    try {
        if (ctx.LoadRecentList)
            ctx.LoadRecentList();
    } catch (...) {
        core::debugCaught("dmMLCreate", ctx.logs);
    }
    try {
        ctx.settings->LoadDatabaseSection();
        // An empty DBPath with a database in the application folder makes DBPath "%".
        if (ctx.settings->DBPath.empty() && databaseexistsindirectory(ctx.settings->appPath()))
            ctx.settings->DBPath = "%";
    } catch (...) {
        core::debugCaught("dmMLCreate", ctx.logs);
    }
    try {
        OpenDatabase(db, ctx, ctx.settings->DBPath);
        // OpenDatabase returns normally when the operator declines, so the Create/Open dialog
        // follows.
        if (!db.DatabaseOpen)
            PromptToLoadDB(db, ctx);
    } catch (const std::exception &e) {
        hideSplash(db);
        ctx.op.warn(std::string("An error was encountered opening your database: \n\n") + e.what());
    }
}

// An existing directory is accepted at once; otherwise a trimmed path of three characters or
// fewer, such as "/ab", is refused without any question.
bool acceptChosenFolder(core::Operator &op, const std::string &pathIn) {
    const std::string path = core::trim(pathIn);
    std::error_code ec;
    if (!path.empty() && fs::is_directory(path, ec))
        return true;
    if (path.size() <= 3)
        return false;
    if (op.messageBox(BoxKind::Information, Buttons::OkCancel,
                      "The folder, " + path + " does not exist.  Would you like to create it?") != Answer::Ok)
        return false;
    fs::create_directories(path, ec);
    // The folder is checked again after creation, because create_directories can report no error
    // without the path being a directory.
    if (ec || !fs::is_directory(path, ec)) {
        op.warn("An error was encountered while creating the folder, " + path);
        return false;
    }
    return true;
}

bool PromptToLoadDB(Database &db, Services &ctx, const std::string &chosen) {
    const std::string path = core::trim(chosen);
    // A server URI skips the folder checks and goes straight to OpenDatabase.
    if (path.empty() || (!isPostgresUri(path) && !acceptChosenFolder(ctx.op, path)))
        return false;
    OpenDatabase(db, ctx, path);
    return true;
}

bool PromptToLoadDB(Database &db, Services &ctx) {
    // The loop asks again after each refused folder; a cancelled or blank answer ends it with
    // false.
    for (;;) {
        std::optional<std::string> chosen = ctx.op.chooseDatabaseFolder();
        if (!chosen || core::trim(*chosen).empty())
            return false;
        if (isPostgresUri(*chosen) || acceptChosenFolder(ctx.op, *chosen)) {
            OpenDatabase(db, ctx, core::trim(*chosen));
            return true;
        }
    }
}

std::string describeFolder(const std::string &folder) {
    // DBInfo.ddt wins over the older layout: a file with no DatabaseName still reads "Unknown
    // Database", not "V3 Format Database".
    if (std::string info = findFileIgnoringCase(folder, "DBInfo.ddt"); !info.empty()) {
        core::IniFile ini;
        ini.load(info);
        std::string name = ini.get("Information", "DatabaseName").value_or("");
        return name.empty() ? "Unknown Database" : "\"" + name + "\"";
    }
    if (databaseexistsindirectory(folder))
        return "V3 Format Database";
    return "No database found";
}

bool createSubfolder(core::Operator &op, const std::string &selected, const std::string &name) {
    if (core::trim(name).empty())
        return false;
    const std::string path = withSlash(selected) + core::trim(name);
    std::error_code ec;
    // create_directory gives false for a folder that is already there, and is_directory then lets
    // that existing folder count as success.
    if (!fs::create_directory(path, ec) && !fs::is_directory(path, ec)) {
        op.warn("Error encountered creating the folder, " + path);
        return false;
    }
    if (ec) {
        op.warn("Error encountered creating the folder, " + path);
        return false;
    }
    return true;
}

void SaveDatabase(Database &db, Services &ctx) {
    // Without an open database or a folder, nothing is written.
    if (!db.DatabaseOpen || db.folder().empty())
        return;
    // Today's total is recorded only when the list has entries and the hook is set.
    if (db.EntryCount != 0 && db.RecordTodayTotal)
        db.RecordTodayTotal();
    const std::vector<std::string> saved = db.store().saveGroups(db.GroupsAtOpen, ctx.settings->Cats);
    // The merged list differs from the settings only when outside changes came in, and only then
    // are the list boxes refreshed.
    if (saved != ctx.settings->Cats) { // another program's changes merged in
        ctx.settings->Cats = saved;
        ctx.settings->UpdateCategoryListBoxes();
    }
    // The new snapshot makes the next save merge only changes made after this one.
    db.GroupsAtOpen = ctx.settings->Cats;
    listdb::DBInfo info;
    info.Records = static_cast<int>(db.EntryCount);
    info.DatabaseName = db.DatabaseName;
    info.Groups = static_cast<int>(ctx.settings->Cats.size());
    db.store().writeInfo(info);
    // The tables are flushed last, after the group list and the info are written.
    db.flush();
}

} // namespace orv::listdb
