// Calendar arithmetic on day numbers (civil-from-days, proleptic Gregorian) and the ISO date texts.
#include "core/dates.h"

#include <cstdio>
#include <ctime>

namespace orv::core {

namespace {
// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
long daysFromCivil(long y, unsigned m, unsigned d) {
    // Counts years from March so the leap day falls at the end of a year; months 1 and 2 belong to
    // the year before.
    y -= m <= 2;
    // Splits the year into 400-year eras of 146097 days each; the subtraction rounds negative
    // years down instead of toward zero.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of daysFromCivil: turns a count from 1970-01-01 back into a year, month and day,
// again with years starting in March.
Date civilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 is 25569 days before 1970-01-01, so this is -25569; dayNumber of 1970-01-01 then
// comes out as 0 - (-25569) = 25569.
const long kEpochOffset = daysFromCivil(1899, 12, 30);

// The local time of the clock's second; the last one is kept, as a long run asks for the same
// second many times (every request's date and log line).
bool localAt(std::time_t t, std::tm &out) {
    // The cache is per thread, so callers on other threads neither share it nor race on it.
    thread_local std::time_t lastTime = -1;
    thread_local std::tm lastLocal{};
    // A time of -1 is never served from the cache, and a failed conversion clears the cache so the
    // next call converts again.
    if (t != lastTime || t == -1) {
        if (localtime_r(&t, &lastLocal) == nullptr) {
            lastTime = -1;
            return false;
        }
        lastTime = t;
    }
    out = lastLocal;
    return true;
}

bool localNow(const Clock &clock, std::tm &out) {
    return localAt(clock.now(), out);
}
} // namespace

const Clock &systemClock() {
    struct System : Clock {
        std::time_t now() const override { return std::time(nullptr); }
    };
    // A function-local static, built once on the first call.
    static const System clock;
    return clock;
}

long dayNumber(const Date &d) {
    return daysFromCivil(d.year, d.month, d.day) - kEpochOffset;
}

Date dateFromDayNumber(long day) {
    return civilFromDays(day + kEpochOffset);
}

Date today(const Clock &clock) {
    std::tm tm{};
    // When local time cannot be had, the default Date (1899-12-30) is returned, which is day
    // number 0.
    if (!localNow(clock, tm))
        return Date{};
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

long todayDayNumber(const Clock &clock) {
    return dayNumber(today(clock));
}

namespace {
// Every request of a scan or an import writes and reads these texts: the plain forms are done
// digit by digit, anything else through printf and scanf as before (same results).
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int twoDigits(const char *p) {
    return (p[0] - '0') * 10 + (p[1] - '0');
}
void putTwo(char *p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}
bool twoDigitRange(int v) {
    return v >= 0 && v <= 99;
}
} // namespace

std::string dateText(const Date &d) {
    // Fast path for a year of 0 to 9999 with a two-digit month and day: year 987 is written as 09
    // and 87, giving "0987". Other values, such as a negative year, go through snprintf.
    if (d.year >= 0 && d.year <= 9999 && twoDigitRange(d.month) && twoDigitRange(d.day)) {
        char buf[10];
        putTwo(buf, d.year / 100);
        putTwo(buf + 2, d.year % 100);
        buf[4] = buf[7] = '-';
        putTwo(buf + 5, d.month);
        putTwo(buf + 8, d.day);
        return std::string(buf, sizeof buf);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<Date> parseDateText(const std::string &text) {
    if (text.empty()) // most requests carry no date: no scan
        return std::nullopt;
    int y, m, d;
    const char *t = text.c_str();
    // The fast path takes only the exact form of ten digits and dashes, optionally followed by a
    // blank or "T"; anything else, such as single-digit months or days, is left to sscanf.
    if (text.size() >= 10 && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]) &&
        t[4] == '-' && isDigit(t[5]) && isDigit(t[6]) && t[7] == '-' && isDigit(t[8]) && isDigit(t[9]) &&
        (text.size() == 10 || t[10] == ' ' || t[10] == 'T')) {
        y = twoDigits(t) * 100 + twoDigits(t + 2);
        m = twoDigits(t + 5);
        d = twoDigits(t + 8);
    } else {
        char tail;
        const int read = std::sscanf(t, "%4d-%2d-%2d%c", &y, &m, &d, &tail);
        if (read < 3 || (read == 4 && tail != ' ' && tail != 'T')) // only a time part may follow
            return std::nullopt;
    }
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    Date date{y, m, d};
    // The range test alone lets day 31 through in any month. A round trip through the day number
    // turns an impossible day into one in the next month, so a changed date is rejected.
    if (dateFromDayNumber(dayNumber(date)) != date) // 2023-02-30 and the like
        return std::nullopt;
    return date;
}

std::optional<DateTime> parseDateTimeText(const std::string &text) {
    auto d = parseDateText(text);
    if (!d)
        return std::nullopt;
    DateTime t{*d};
    // The time is read from the character after index 10. The fast path wants "HH:MM:SS" in full,
    // while sscanf also accepts "HH:MM".
    if (text.size() > 10) {
        int h = 0, m = 0, s = 0, n = 0;
        const char *p = text.c_str() + 11;
        if (text.size() >= 19 && isDigit(p[0]) && isDigit(p[1]) && p[2] == ':' && isDigit(p[3]) &&
            isDigit(p[4]) && p[5] == ':' && isDigit(p[6]) && isDigit(p[7])) {
            h = twoDigits(p), m = twoDigits(p + 3), s = twoDigits(p + 6);
            n = 3;
        } else {
            n = std::sscanf(p, "%2d:%2d:%2d", &h, &m, &s);
        }
        // A time with fewer than two numbers, or one out of range, leaves the result at midnight
        // instead of failing.
        if (n >= 2 && h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59)
            t.hour = h, t.minute = m, t.second = s;
    }
    return t;
}

std::string dateTimeText(const DateTime &t) {
    if (twoDigitRange(t.hour) && twoDigitRange(t.minute) && twoDigitRange(t.second)) {
        // Nine characters with no terminator, appended with their length.
        char time[9] = {' ', 0, 0, ':', 0, 0, ':', 0, 0};
        putTwo(time + 1, t.hour);
        putTwo(time + 4, t.minute);
        putTwo(time + 7, t.second);
        return dateText(t.date).append(time, sizeof time);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
    return dateText(t.date) + buf;
}

double nowDaySerial(const Clock &clock) {
    std::tm tm{};
    if (!localNow(clock, tm))
        return 0;
    const Date d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    // The time of day becomes a fraction: 18:00:00 is 64800 / 86400 = 0.75, added to the day
    // number. On failure 0 is returned, which is day 0 itself.
    return static_cast<double>(dayNumber(d)) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

std::string getdatetimestring(const Clock &clock) {
    // Kept for the second, like localNow's time: every request of a long run stamps its lines.
    thread_local std::time_t lastTime = -1;
    thread_local std::string lastText;
    const std::time_t t = clock.now();
    // The text is reused while the clock shows the same second as the last call on this thread. A
    // failure leaves the cache untouched, so the next call tries again.
    if (t == lastTime && t != -1)
        return lastText;
    std::tm tm{};
    if (!localAt(t, tm))
        return "";
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        return "";
    lastTime = t;
    lastText = buf;
    return lastText;
}

} // namespace orv::core
