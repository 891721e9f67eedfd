// Small helpers of the command-line tests (see the header).
#include "support/test_text_db.h"

#include "core/dates.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace orv::test {

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Unlike TempDir::lines, a '\r' before the line end stays in the line.
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

void sql(const std::string &file, const std::string &statement) {
    sqlite3 *db = nullptr;
    // An ASSERT in a void helper returns from this helper only; the calling test still runs on,
    // but it is marked failed.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char *err = nullptr;
    int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &err);
    // The error text is copied before sqlite3_free releases it, so it can go into the failure
    // message.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

std::string daysAgo(long n) {
    // Counts n day numbers back from today, so n = 0 gives today's date and n = 1 yesterday's.
    return core::dateText(core::dateFromDayNumber(core::todayDayNumber() - n));
}

} // namespace orv::test
