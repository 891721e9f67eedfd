// The information page's walks over the daily statistics: backwards from the newest row for the
// week's figures, forwards from the oldest for the bars.
#include "views/info_figures.h"

#include "core/dates.h"
#include "core/settings.h"
#include "listdb/database.h"

#include <cmath>
#include <optional>

namespace orv::views {

namespace {
// An unparseable date gives day 0. That lies before any recent window, so such a row counts as old
// in both walks below.
long dayOf(const std::string &date) {
    auto d = core::parseDateText(date);
    return d ? core::dayNumber(*d) : 0;
}
} // namespace

// Walks newest to oldest. Each row whose day lies from today-6 to today adds its counts. The walk
// carries on past the window only until some row with a Total has been seen. It then stops at the
// first older row, after taking that row's Total if it has one. Example: today 45000, rows (day,
// Total) 44990/100, 44995/-1, 44998/120, 45001/-1. Walking back, 44998 sets total 120, 44995 keeps
// it, and 44990 sets 100 and stops the walk.
listdb::WeeklyFigures lastSevenDays(const std::vector<listdb::DailyRow> &rows, long today,
                                    std::int64_t entryCount) {
    listdb::WeeklyFigures f;
    // A Total of -1 means the row recorded no list size; such rows never set this.
    std::optional<long long> total;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        if (r->Total != -1)
            total = r->Total;
        // The window includes today, so it spans seven day numbers.
        if (dayOf(r->Date) >= today - 6) {
            // Counts are narrowed to int as they are added.
            f.subscribes += static_cast<int>(r->Subscribes);
            f.unsubscribes += static_cast<int>(r->Unsubscribes);
            f.bounces += static_cast<int>(r->Bounces);
        } else if (total) {
            break;
        }
    }
    // For example, entryCount 130 against a found total of 100 gives movement 30. With no Total
    // anywhere, movement is 0.
    f.movement = total ? static_cast<int>(entryCount - *total) : 0;
    return f;
}

// Walks oldest to newest and keeps at most one row per seven days. A row within 6 days of the last
// kept row is skipped. Rows without a Total are skipped without becoming the kept row, so the next
// row with a Total can take their place.
std::vector<Bar> entriesBars(const std::vector<listdb::DailyRow> &rows, double now) {
    std::vector<Bar> bars;
    std::optional<long> kept;
    bool lastWasZero = true; // leading zeros show no bar
    for (const auto &r : rows) {
        const long day = dayOf(r.Date);
        if (kept && day <= *kept + 6)
            continue;
        if (r.Total == -1)
            continue;
        // The kept day is set before the age check, so rows too old to show still space the weeks
        // that follow.
        kept = day;
        // 728 days is 104 weeks, roughly two years before now.
        if (static_cast<double>(day) < now - 728)
            continue;
        // Runs of zeros show once. Totals 0,0,5,0,0,7 give bars 5,0,7. Leading zeros give none,
        // because lastWasZero starts true.
        if (r.Total != 0) {
            lastWasZero = false;
        } else if (lastWasZero) {
            continue;
        } else {
            lastWasZero = true;
        }
        bars.push_back({r.Date, r.Total});
    }
    return bars;
}

// Each pass shrinks the label one step until fits accepts it or nothing is left to drop. The
// result may still not fit. Trace for "C:\a\b\c\f.txt": the dir goes "\...\b\c\", then "\...\c\",
// then "\...\". Next comes "...\" with the drive dropped, and finally the dir is empty, giving
// "f.txt".
std::string shortenFolder(const std::string &path, const std::function<bool(const std::string &)> &fits) {
    // drive + directory part + file name part; "/" and "\" both separate.
    std::string drive, rest = path;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    const size_t lastSep = rest.find_last_of("/\\");
    std::string file = lastSep == std::string::npos ? rest : rest.substr(lastSep + 1);
    std::string dir = lastSep == std::string::npos ? std::string() : rest.substr(0, lastSep + 1);
    // Rebuilt directories use the directory's last separator throughout, so mixed separators come
    // out uniform.
    const char sep = dir.empty() ? '/' : dir.back();
    auto text = [&] { return drive + dir + file; };
    while (!fits(text())) {
        const std::string full = std::string(1, sep) + "..." + sep;
        // The order matters: the fully shortened forms are tested before the general
        // name-splitting step.
        if (dir == full) {
            dir = std::string("...") + sep;
            drive.clear();
        } else if (dir == std::string("...") + sep) {
            dir.clear();
        } else if (dir.empty()) {
            if (drive.empty())
                break;
            drive.clear();
        } else {
            // The first remaining name becomes "..."; once it is, the name after it goes.
            const bool rooted = dir[0] == '/' || dir[0] == '\\';
            std::vector<std::string> names;
            std::string cur;
            // Doubled separators yield empty names, which are kept and rebuilt as they were.
            for (size_t i = rooted ? 1 : 0; i < dir.size(); ++i) {
                if (dir[i] == '/' || dir[i] == '\\') {
                    names.push_back(cur);
                    cur.clear();
                } else {
                    cur += dir[i];
                }
            }
            if (!cur.empty())
                names.push_back(cur);
            // A directory of only the root separator has no names, so nothing more can be dropped.
            if (names.empty())
                break;
            if (names[0] != "...")
                names[0] = "...";
            else if (names.size() > 1)
                names.erase(names.begin() + 1);
            std::string rebuilt = rooted ? std::string(1, sep) : std::string();
            for (const auto &n : names)
                rebuilt += n + sep;
            // If a rebuild gives the same text, further passes could never shrink it, so the loop
            // ends.
            if (rebuilt == dir)
                break;
            dir = rebuilt;
        }
    }
    return text();
}

InfoPage UpdateInfoDisplay(listdb::Database &db, core::Settings &settings, listdb::Statistics &stats,
                           double now) {
    InfoPage page;
    page.entries = db.countEntries();
    // The count is stored on the database too, so other readers of EntryCount see this fresh
    // value.
    db.EntryCount = page.entries;
    page.groups = static_cast<int>(settings.Cats.size());
    page.databaseName = db.DatabaseName;
    page.folder = db.folder();
    const auto rows = stats.dailyRows();
    // Today is the whole day number of now. The bars below take the unrounded serial.
    page.figures = lastSevenDays(rows, static_cast<long>(std::floor(now)), page.entries);
    page.bars = entriesBars(rows, now);
    // The figures are stored before the weekly display is refreshed, so the display shows these
    // new values.
    stats.weekly().setFigures(page.figures);
    stats.weekly().UpdateWeeklyStatsDisplay();
    return page;
}

std::optional<InfoPage> UpdateInfoDisplay(int tab, listdb::Database &db, core::Settings &settings,
                                          listdb::Statistics &stats, double now) {
    // Only tab 0 builds the page. Every other tab just refreshes the weekly figures already
    // stored.
    if (tab != 0) {
        stats.weekly().UpdateWeeklyStatsDisplay();
        return std::nullopt;
    }
    return UpdateInfoDisplay(db, settings, stats, now);
}

} // namespace orv::views
