// Activity table edits: bound statements on mailstat, the field names from a fixed list.
#include "views/activity_table.h"

#include "core/dates.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/sql.h"

#include <cerrno>
#include <cstdlib>

namespace orv::views {

namespace {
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
    listdb::Statement st(db.handle(), "UPDATE mailstat SET \"" + field + "\" = ?1 WHERE Date = ?2");
    if (isCount(field)) {
        const std::string text = core::trim(value);
        char *end = nullptr;
        errno = 0;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end || errno == ERANGE || n < 0)
            return "'" + value + "' is not a valid number for " + field + ".";
        st.bind(1, static_cast<std::int64_t>(n));
    } else {
        st.bind(1, value);
    }
    st.bind(2, date);
    st.run();
    return std::nullopt;
}

std::optional<std::string> insertActivityDay(listdb::Database &db, std::string &date) {
    const auto day = core::parseDateText(core::trim(date));
    if (!day || core::trim(date).size() != 10)
        return "'" + date + "' is not a valid date (YYYY-MM-DD).";
    const std::string text = core::dateText(*day);
    listdb::Statement exists(db.handle(), "SELECT 1 FROM mailstat WHERE Date = ?1");
    exists.bind(1, text);
    if (exists.step())
        return "The day " + text + " is already in the table.";
    listdb::Statement st(db.handle(),
                         "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Notes, Total) "
                         "VALUES (?1, 0, 0, 0, '', -1)");
    st.bind(1, text);
    st.run();
    date = text;
    return std::nullopt;
}

} // namespace orv::views
