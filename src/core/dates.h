// Date and time as text (ISO: "YYYY-MM-DD", "HH:MM:SS") and day numbers counted from 1899-12-30.
#pragma once

#include "core/clock.h"

#include <optional>
#include <string>

namespace orv::core {

struct Date {
    int year = 1899, month = 12, day = 30;
    auto operator<=>(const Date &) const = default;
};

// Day number of a calendar date: 1899-12-30 is day 0, 1900-01-01 is day 2.
long dayNumber(const Date &d);
Date dateFromDayNumber(long day);
// Today and now by the given clock, in local time.
long todayDayNumber(const Clock &clock = systemClock());
Date today(const Clock &clock = systemClock());

std::string dateText(const Date &d); // "YYYY-MM-DD"
std::optional<Date>
parseDateText(const std::string &text); // "YYYY-MM-DD", a time part after a blank or T ignored

// A date with its time of day, as stored in InsertDate.
struct DateTime {
    Date date;
    int hour = 0, minute = 0, second = 0;
};
// The one reader of date-time texts: "YYYY-MM-DD", optionally followed by a blank or "T" and
// "HH:MM" or "HH:MM:SS"; a time that does not read counts as midnight. nullopt without a date.
std::optional<DateTime> parseDateTimeText(const std::string &text);
std::string dateTimeText(const DateTime &t); // "YYYY-MM-DD HH:MM:SS"

// Now as a day serial: whole days from 1899-12-30 plus the fraction of the day gone, local time.
double nowDaySerial(const Clock &clock = systemClock());

// The current local date and time, "YYYY-MM-DD HH:MM:SS"; empty on failure.
std::string getdatetimestring(const Clock &clock = systemClock());

} // namespace orv::core
