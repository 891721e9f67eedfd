// Activity table edits through the list's store, the field names from a fixed list.
#include "views/activity_table.h"

#include "core/dates.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/list_store.h"

#include <cerrno>
#include <cstdlib>

namespace orv::views {

namespace {
// These columns hold whole numbers; Notes is the only editable text column.
const char *const kCounts[] = {"Subscribes", "Unsubscribes", "Bounces"};

bool isCount(const std::string &field) {
    for (const char *f : kCounts)
        if (field == f)
            return true;
    return false;
}
} // namespace

bool activityColumnEditable(const std::string &field) {
    return isCount(field) || field == "Notes";
}

std::optional<std::string> setActivityCell(listdb::Database &db, const std::string &date,
                                           const std::string &field, const std::string &value) {
    if (!activityColumnEditable(field))
        return "The column " + field + " cannot be changed.";
    // The value starts as the raw text; for counts it is replaced by the parsed integer.
    std::variant<std::int64_t, std::string> v = value;
    if (isCount(field)) {
        const std::string text = core::trim(value);
        char *end = nullptr;
        // errno is cleared first, so ERANGE afterwards can only come from this strtoll call.
        errno = 0;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        // "12" (after trim) is stored as 12; "12a" fails because end points at 'a'; "-3" fails as
        // negative; a blank value fails as empty.
        if (text.empty() || *end || errno == ERANGE || n < 0)
            return "'" + value + "' is not a valid number for " + field + ".";
        v = static_cast<std::int64_t>(n);
    }
    db.store().setDailyValue(date, field, v);
    return std::nullopt;
}

std::optional<std::string> insertActivityDay(listdb::Database &db, std::string &date) {
    const auto day = core::parseDateText(core::trim(date));
    // After trimming, the text must be exactly 10 characters, whatever else parseDateText accepts.
    if (!day || core::trim(date).size() != 10)
        return "'" + date + "' is not a valid date (YYYY-MM-DD).";
    // The row is added and checked for duplicates under dateText's form, not under the typed text.
    const std::string text = core::dateText(*day);
    if (!db.store().addDailyRow(text))
        return "The day " + text + " is already in the table.";
    // The caller's date is replaced by the stored form only on success.
    date = text;
    return std::nullopt;
}

} // namespace orv::views
