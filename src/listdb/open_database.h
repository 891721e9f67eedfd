// Opening the list database at start-up and on the operator's choice: finding the folder, creating
// a database there, opening the tables with repair-on-open, the repair and upgrade questions, the
// Create/Open checks, and saving the database's side files.
#pragma once

#include "listdb/database.h"

#include <functional>
#include <optional>
#include <string>

namespace orv::core {
class Operator;
class Progress;
class Settings;
class Logs;
} // namespace orv::core

namespace orv::listdb {

// What opening needs from the rest of the program.
struct DbContext {
    DbContext(core::Operator &o, core::Progress &p, core::Settings &s, core::Logs *l = nullptr)
        : op(o), progress(p), settings(s), logs(l) {}
    core::Operator &op;
    core::Progress &progress;
    core::Settings &settings; // DBPath, StrictChangeDetection, DBIsExclusive, the group list, AppPath
    core::Logs *logs = nullptr;
    // The Create/Open dialog of the desktop: the folder chosen, nullopt on Cancel. Each call shows
    // the dialog once more. Left empty where there is no dialog (command line).
    std::function<std::optional<std::string>()> chooseFolder;
    // Fills the recent-databases list (first step at start-up); errors are ignored.
    std::function<void()> LoadRecentList;
    // The repair of every table without asking, offered when a current database fails to open;
    // left empty, the maintenance's RepairDatabase runs (with its progress and closing message).
    std::function<void()> RepairDatabase;
};

// Start-up: recent list, section [Database] of Settings.ini, OpenDatabase, and the Create/Open
// dialog when no database could be opened. An escaping error is shown and start-up goes on.
void dmMLCreate(Database &db, DbContext &ctx);

// Opens the database of the stored folder text, creating, repairing or upgrading it as the operator
// agrees. db.DatabaseOpen tells whether it worked; declining to create keeps the open database.
// Throws when the second attempt after a repair or upgrade fails too.
void OpenDatabase(Database &db, DbContext &ctx, const std::string &Stored);

// The checks of the Create/Open dialog's OK on a chosen path: true when the folder is there (or was
// created on the operator's word); false keeps the dialog open (a path of three characters or
// fewer, Cancel to the create question, a failed creation).
bool acceptChosenFolder(core::Operator &op, const std::string &path);

// The Create/Open dialog (ctx.chooseFolder) until a folder is accepted or Cancel; then
// OpenDatabase with it and true. False on Cancel or without a dialog.
bool PromptToLoadDB(Database &db, DbContext &ctx);
// The same with the folder already chosen (command line).
bool PromptToLoadDB(Database &db, DbContext &ctx, const std::string &chosen);

// What the Create/Open dialog says about a folder: the database name in double quotes, "Unknown
// Database", "V3 Format Database" or "No database found".
std::string describeFolder(const std::string &folder);

// The dialog's "New Folder...": creates selected/name; a failure shows "Error encountered creating
// the folder, " + the path. An empty name does nothing. True when created.
bool createSubfolder(core::Operator &op, const std::string &selected, const std::string &name);

// Records today's total, writes Cats.txt and DBInfo.ddt of the database folder and flushes the
// tables. Throws on failure (the caller shows its message). Nothing happens without an open database.
void SaveDatabase(Database &db, DbContext &ctx);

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
