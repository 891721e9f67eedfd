// The operator's housekeeping of the list database: repair and optimisation of the five tables with
// their questions, progress and repair log, and renaming the database.
#pragma once

#include "listdb/database.h"

#include "listdb/services.h"

namespace orv::listdb {

// Maintenance works with the services' operator, progress, logs (the change log takes the repair
// log's lines) and the detachViews / attachViews hooks.

// The progress figures of repair and optimisation: one scale of 1100 over the five tables.
inline constexpr int kMaintenanceProgressMax = 1100;
int maintenanceProgressPosition(TableId table, int percent);

inline constexpr const char *kRepairQuestion =
    "Do you want to repair your database to fix any corruption caused by an incomplete system shutdown?";
inline constexpr const char *kRepairDoneText = "Repair of your database has been completed!";
inline constexpr const char *kRepairErrorText = "An error was encountered whilst repairing your database: ";
inline constexpr const char *kOptimiseQuestion =
    "Your database will now be optimized to reclaim unused disk space!";
inline constexpr const char *kOptimiseErrorText =
    "An error was encountered while optimizing your database, it may be active on another user's system.";

// Repair and optimisation rebuild table files; a list on a server has none (the server keeps its
// own storage sound), so both refuse with this text and change nothing.
inline constexpr const char *kNoTableFilesText =
    "This list is kept on a PostgreSQL server, which looks after its own tables: there are no table files "
    "to repair or optimize.";

// Checks every table file of the open database's folder in the order entries, statistics, mail
// log, group statistics, schedule, and rebuilds the damaged ones; each repair log message goes to
// the change log as "Repair of " + file + ": " + message. With Ask, the operator confirms first.
// Tables that were open are closed for it and opened again at the end.
enum class RepairOutcome { Declined, Completed, Failed };
RepairOutcome RepairDatabase(Database &db, Services &ctx, bool Ask);

// Closes the tables, repairs them (asking), then, unless the operator cancels, reclaims unused
// space in each table file (VACUUM); the tables are open again at the end in every case. False
// when the optimisation failed (its warning has been shown).
bool OptimiseDatabase(Database &db, Services &ctx, bool Ask);

// The "DB Name:" link: asks for the database's name (pre-filled with the current one); the answer,
// or the old name when cancelled, becomes DatabaseName, which reaches DBInfo.ddt at the next save.
// True when the name changed.
// A name for the database or a group may not hold line breaks, tabs or other control characters.
inline constexpr const char *kControlCharsInNameText =
    "A name cannot contain line breaks, tabs or other control characters.";
bool RenameDatabase(Database &db, core::Operator &op);

inline constexpr const char *kRecentMissingText =
    "Orvantis cannot locate this database.  Please use File|Open Database to load it.\n\nYour recent "
    "databases list will be refreshed.";
inline constexpr const char *kReopenErrorText = "Error opening your database";

enum class ReopenOutcome { Opened, NotOpened, RefreshRequested };

// An item of the recent-databases menu chosen: opens the folder's database; when the folder holds
// none any more, asks whether to refresh the list (RefreshRequested: the caller prunes the list at
// its next idle moment). An error while opening shows "Error opening your database".
ReopenOutcome reopenRecentDatabase(Database &db, Services &ctx, const std::string &folder);

} // namespace orv::listdb
