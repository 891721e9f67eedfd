// The statistics window's Activity page as an editable table over the daily statistics: a day's
// subscribes, unsubscribes, bounces and notes changed in place, and days inserted. The date is the
// row's key and is not edited; a recorded list size (Total) is kept as it is.
#pragma once

#include <optional>
#include <string>

namespace orv::listdb {
class Database;
}

namespace orv::views {

// The editable columns: Subscribes, Unsubscribes, Bounces (whole numbers, 0 or more) and Notes.
bool activityColumnEditable(const std::string &field);

// Stores one cell of a day; the refusal's text when the value does not fit the column (the row is
// then unchanged), nullopt when stored. Throws listdb::SqlError when the table cannot be written.
std::optional<std::string> setActivityCell(listdb::Database &db, const std::string &date,
                                           const std::string &field, const std::string &value);

// Inserts a day with zero counts and no recorded total; the refusal's text for a date that does not
// read as YYYY-MM-DD or already has its row, nullopt when inserted (date is then normalised).
std::optional<std::string> insertActivityDay(listdb::Database &db, std::string &date);

} // namespace orv::views
