// Statistics series: read from the daily and per-group tables through the list's store.
#include "views/statistics_series.h"

#include "core/dates.h"
#include "core/operator.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/list_store.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace orv::views {

// Built once, on the first call. Index kDefaultDisplayDays (2) is the 90-day choice.
const std::vector<DisplayDays> &displayDaysChoices() {
    static const std::vector<DisplayDays> kChoices = {
        {"Display 30 days", 30},   {"Display 60 days", 60},   {"Display 90 days", 90},
        {"Display 180 days", 180}, {"Display 365 days", 365}, {"Display all entries", 0},
    };
    return kChoices;
}

// Ceiling division: 95 points at 30 per page gives (95 + 29) / 30 = 4. No points, or no paging,
// still gives one page, so page 0 always exists.
int pageCount(size_t pointCount, int pointsPerPage) {
    if (pointsPerPage <= 0 || pointCount == 0)
        return 1;
    return static_cast<int>((pointCount + static_cast<size_t>(pointsPerPage) - 1) /
                            static_cast<size_t>(pointsPerPage));
}

// Pages count back from the newest point. With 95 points at 30 per page, page 0 is {65, 30} and
// page 3 is {0, 5}. Page 4 skips 120 points, which is at least 95, so it is empty.
PageRange pageOf(size_t pointCount, int pointsPerPage, int page) {
    if (pointsPerPage <= 0)
        return page == 0 ? PageRange{0, pointCount} : PageRange{};
    const size_t per = static_cast<size_t>(pointsPerPage);
    // std::max keeps a negative page from wrapping the size_t product. The next test returns an
    // empty range for it.
    const size_t skipped = per * static_cast<size_t>(std::max(page, 0));
    if (page < 0 || skipped >= pointCount)
        return {};
    const size_t end = pointCount - skipped;
    const size_t first = end > per ? end - per : 0;
    return {first, end - first};
}

// from is compared with the whole Date, while to is compared with only its first ten characters. A
// row with a time of day on the "to" day is therefore still kept.
std::vector<listdb::DailyRow> rowsBetween(const std::vector<listdb::DailyRow> &rows, const std::string &from,
                                          const std::string &to) {
    std::vector<listdb::DailyRow> out;
    for (const auto &r : rows)
        if ((from.empty() || r.Date >= from) && (to.empty() || r.Date.substr(0, 10) <= to))
            out.push_back(r);
    return out;
}

std::vector<Series> activitySeries(const std::vector<listdb::DailyRow> &rows, bool showBounces) {
    std::vector<Series> out{{"Subscribes", {}, {}}, {"Unsubscribes", {}, {}}};
    if (showBounces)
        out.push_back({"Bounces", {}, {}});
    for (const auto &r : rows) {
        // Only the first out.size() values are used, so Bounces is read only when its series
        // exists. All series share the same labels.
        const long long v[] = {r.Subscribes, r.Unsubscribes, r.Bounces};
        for (size_t s = 0; s < out.size(); ++s) {
            out[s].labels.push_back(r.Date);
            out[s].values.push_back(v[s]);
        }
    }
    return out;
}

std::vector<Series> groupSeries(listdb::Database &db, const std::vector<std::string> &groupList,
                                const std::string &chosen, core::Operator &op, const std::string &from,
                                const std::string &to) {
    const bool all = core::sameText(chosen, kAllGroups);
    std::vector<std::string> groups = all ? groupList : std::vector<std::string>{chosen};
    std::vector<Series> out;
    for (const auto &g : groups) {
        Series s{g, {}, {}};
        // An empty "to" becomes a far upper bound, which leaves the range open at the end.
        for (const listdb::GroupDayRow &row : db.store().groupDays(g, from, to.empty() ? "9999-12-31" : to)) {
            const std::string &date = row.Date;
            // The first row adds a leading 0 point labelled the day before, so the line rises from
            // zero. An unparsable date is reused as that label.
            if (s.labels.empty()) {
                auto d = core::parseDateText(date);
                s.labels.push_back(d ? core::dateText(core::dateFromDayNumber(core::dayNumber(*d) - 1))
                                     : date);
                s.values.push_back(0);
            }
            s.labels.push_back(date);
            s.values.push_back(row.Count);
        }
        if (!s.labels.empty())
            out.push_back(std::move(s));
        else if (!all)
            op.inform("No statistics were found for the group, " + g + ".");
    }
    return out;
}

std::vector<GroupActivityRow> groupActivity(listdb::Database &db) {
    std::vector<GroupActivityRow> out;
    for (const listdb::GroupDayRow &row : db.store().groupRowsByGroup())
        out.push_back({row.Date, row.Category, row.Count});
    return out;
}

// A new heading starts whenever the case-folded group differs from the previous row's. This relies
// on rows arriving grouped, and the first spelling seen names the heading.
std::vector<GroupActivityGroup> groupedActivity(const std::vector<GroupActivityRow> &rows) {
    std::vector<GroupActivityGroup> out;
    for (const GroupActivityRow &r : rows) {
        if (out.empty() || core::lowerAscii(out.back().group) != core::lowerAscii(r.group))
            out.push_back({r.group, 0, {}});
        out.back().subscribes += r.subscribes;
        out.back().days.push_back(r);
    }
    return out;
}

std::vector<Slice> membershipSlices(listdb::Database &db, const std::vector<std::string> &groupList) {
    // One pass over the table instead of one count per group.
    std::map<std::string, std::int64_t> counts;
    // Sizes are keyed by lowercased group, so spellings that differ only in case add up together.
    for (const auto &[group, count] : db.store().groupSizes())
        counts[core::lowerAscii(group)] += count;
    std::vector<Slice> out;
    // Output follows groupList order. Groups absent from it never appear, even when they have
    // entries.
    for (const auto &g : groupList) {
        auto it = counts.find(core::lowerAscii(g));
        if (it != counts.end() && it->second > 0)
            out.push_back({g, it->second});
    }
    return out;
}

namespace {
// A field is quoted only when it holds a comma, quote, CR or LF. The text 5,"x" is written as
// "5,""x""".
std::string csvField(const std::string &v) {
    if (v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    return "\"" + core::ReplaceText(v, "\"", "\"\"") + "\"";
}
} // namespace

void writeCsv(const std::string &path, const std::vector<std::string> &header,
              const std::vector<std::vector<std::string>> &rows) {
    // Binary mode writes the CRLF endings without translation, and trunc replaces any existing
    // file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("Cannot write " + path);
    auto line = [&](const std::vector<std::string> &fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            out << (i ? "," : "") << csvField(fields[i]);
        out << "\r\n";
    };
    line(header);
    for (const auto &r : rows)
        line(r);
    // The stream is checked after close, so a failure while flushing buffered data is also
    // reported.
    out.close();
    if (!out)
        throw std::runtime_error("Cannot write " + path);
}

} // namespace orv::views
