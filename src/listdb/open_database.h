// Opening the list database at start-up and on the operator's choice: finding the folder, creating
// a database there, opening the tables with repair-on-open, the repair and upgrade questions, the
// Create/Open checks, and saving the database's side files.
#pragma once

#include "listdb/database.h"
#include "listdb/services.h"

#include <functional>
#include <optional>
#include <string>

namespace orv::listdb {

// Opening works with the services' operator, progress, settings (DBPath, StrictChangeDetection,
// DBIsExclusive, the group list, AppPath), logs and the LoadRecentList and RepairDatabase hooks.

// Start-up: recent list, section [Database] of Settings.ini, OpenDatabase, and the Create/Open
// dialog when no database could be opened. An escaping error is shown and start-up goes on.
void dmMLCreate(Database &db, Services &ctx);

// Opens the database of the stored folder text, creating, repairing or upgrading it as the operator
// agrees. db.DatabaseOpen tells whether it worked; declining to create keeps the open database.
// Throws when the second attempt after a repair or upgrade fails too.
void OpenDatabase(Database &db, Services &ctx, const std::string &Stored);

// The end of a successful opening, whatever the engine: the name, entry count and group list kept
// with the list, the recent list, the logs' folder, DBPath (the stored text) and DatabaseOpen.
void finishOpening(Database &db, Services &ctx, const std::string &folder, const std::string &stored);

// The checks of the Create/Open dialog's OK on a chosen path: true when the folder is there (or was
// created on the operator's word); false keeps the dialog open (a path of three characters or
// fewer, Cancel to the create question, a failed creation).
bool acceptChosenFolder(core::Operator &op, const std::string &path);

// The Create/Open dialog (the operator's chooseDatabaseFolder) until a folder is accepted or Cancel;
// then OpenDatabase with it and true. False on Cancel or without a dialog.
bool PromptToLoadDB(Database &db, Services &ctx);
// The same with the folder already chosen (command line).
bool PromptToLoadDB(Database &db, Services &ctx, const std::string &chosen);

// What the Create/Open dialog says about a folder: the database name in double quotes, "Unknown
// Database", "V3 Format Database" or "No database found".
std::string describeFolder(const std::string &folder);

// The dialog's "New Folder...": creates selected/name; a failure shows "Error encountered creating
// the folder, " + the path. An empty name does nothing. True when created.
bool createSubfolder(core::Operator &op, const std::string &selected, const std::string &name);

// Records today's total, writes the group list (merged with another program's changes) and the
// database's name and count where the list keeps them (Cats.txt and DBInfo.ddt of a folder) and
// flushes the tables. Throws on failure (the caller shows its message). Nothing happens without an open
// database.
void SaveDatabase(Database &db, Services &ctx);

// The texts shown while opening.
inline constexpr const char *kTableInUseText =
    "Cannot open your mailing list database, another user has the table open already.  If you want to be "
    "able to share your database, check the Database Sharing setting in Options on all your copies of "
    "Orvantis.";
// The warning for a database folder this program cannot write to.
inline std::string readOnlyFolderText(const std::string &folder) {
    return "The database folder, " + folder + ", cannot be written: changes to the list cannot be saved.";
}
inline constexpr const char *kEngineErrorText = "Unknown or unexpected database engine error # ";

} // namespace orv::listdb
