// The list's tables in a PostgreSQL database: the same tables and columns as the table files of a
// database folder, the group list and the database's name beside them, and a schema version for
// later upgrades.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv::listdb {

class PgConnection;

// The layout these tables have; a database of a later version is refused rather than misread, one
// of an earlier version is brought up to it when opened. 2: the error list (mailerrors); 3: the
// indexes of the grid's sort columns in the grid's order; 4: the folder scan's journal (mailscan); 5:
// the triggers that announce committed changes of the entries, statistics and schedules; 6: the
// ASCII fold made cheaper.
// The orvantis_info key set once the group list was first saved (an empty mailcats then means no
// groups, not "never kept").
inline constexpr const char *kPgGroupsKeptKey = "GroupsKept";
inline constexpr int kPgSchemaVersion = 6;

// The channels on which the triggers announce a committed change: the entries (mailist), the
// statistics (mailstat, mailsubs), the schedules (mailschd).
inline constexpr const char *kPgEntriesChannel = "orv_entries";
inline constexpr const char *kPgFiguresChannel = "orv_figures";
inline constexpr const char *kPgSchedulesChannel = "orv_schedules";

// A text column (a quoted name, maybe with its table's alias) ASCII-folded under the "C" collation:
// the expression the entries' indexes hold, so a lookup or an order written with it uses them.
std::string pgFolded(const std::string &column);

// Makes the tables, indexes and the version row in one transaction. Throws std::runtime_error when
// the database holds a list already, PgError for a server failure.
void createPgSchema(PgConnection &c);

// The schema version of the list the database holds; nullopt when it holds none.
std::optional<int> pgSchemaVersion(PgConnection &c);

// Brings a list of an earlier schema version up to this one, in one transaction (another program
// doing the same at once waits, then finds nothing to do). Throws PgError.
void upgradePgSchema(PgConnection &c);

// The search hits of every home: one table keyed by the home's key, a partition for each home, made on
// first need (so a list of any version gets it without an upgrade). A home's partition is UNLOGGED:
// hits are cheap to find again, so they skip the write-ahead log (a search of many hits writes half
// as much) and a server that crashed empties them; clearing a home's hits empties its partition at
// once where deleting a million rows would take seconds and leave them dead in the table.

// The name of the home's partition, quoted.
std::string pgSearchHitsTable(std::int64_t home);
// Makes the home's partition (and the table) unless it exists, under the version row's lock, as an
// upgrade is: a second program making it at once waits, then finds it. Throws PgError.
void makePgSearchHitsTable(PgConnection &c, std::int64_t home);

} // namespace orv::listdb
