// Creating the table files of a database folder: all five, the statistics table alone, or the three
// tables added last. A table file that exists already is left untouched.
#pragma once

#include <string>

namespace orv::listdb {

enum class TableChoice { All, StatsOnly, AddedLast };

// Creates the chosen tables in the folder (which must exist) in the order entries, mail log,
// statistics, schedule, group statistics. Throws on failure; the files it made are removed again.
void CreateTables(const std::string &folder, TableChoice which);

} // namespace orv::listdb
