// Opening and saving the list database for one command-line run.
#include "cli/list_session.h"

#include "cli/cli_operator.h"

#include <iostream>

namespace orv::cli {

ListSession::ListSession(CliContext &ctx)
    : session(ctx), stats(db, &session.logs), dbctx{ctx.op, ctx.progress, session.settings, &session.logs} {
    db.AddPathToRecent = [this](const std::string &folder) { recent.AddPathToRecent(folder); };
    db.RecordTodayTotal = [this] { stats.AddStatRecord(listdb::StatTotalOnly); };
    dbctx.LoadRecentList = [this] { recent.load(listdb::recentListFile(session.settings.settingsFolder())); };
}

bool ListSession::open() {
    if (!session.load())
        return false;
    dbctx.LoadRecentList();
    try {
        listdb::OpenDatabase(db, dbctx, session.settings.DBPath);
    } catch (const UnansweredQuestion &) {
        throw; // the command line's own way out: the question is named, exit 1
    } catch (const std::exception &e) {
        // As start-up shows an error that escapes opening.
        session.ctx.op.warn(std::string("An error was encountered opening your database: \n\n") + e.what());
    }
    if (!db.DatabaseOpen) {
        std::cerr << "ERROR: no list database is open (see orvantis db open)\n";
        return false;
    }
    session.logs.setDatabaseFolder(db.folder());
    return true;
}

void ListSession::saveDatabase() {
    // The desktop's list view refreshes the count whenever it shows the whole table; a command has no
    // view, so the count is taken here, before it reaches today's statistics and DBInfo.ddt.
    db.EntryCount = db.countEntries();
    listdb::SaveDatabase(db, dbctx);
}

bool ListSession::save() {
    recent.save(listdb::recentListFile(session.settings.settingsFolder()));
    try {
        saveDatabase();
    } catch (const std::exception &e) {
        std::cerr << "ERROR: the database could not be saved: " << e.what() << "\n";
        return false;
    }
    return true;
}

} // namespace orv::cli
