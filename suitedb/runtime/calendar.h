// The proleptic Gregorian calendar of DATE values, shared by the date
// formats (dates.cpp) and the date functions (date_functions.cpp).
#pragma once

#include "suitedb/runtime/runtime.h"
#include "suitedb/sql/error.h"

#include <cstdint>
#include <ctime>
#include <string_view>

namespace suitedb::runtime {

// Converts dates to and from a count of days, or of seconds, from 1 January 1970, and derives
// weekdays, ordinal days and ISO weeks from those counts. daysFromCivil and civilFromDays are the
// inverse pair the rest builds on; secondsOf and fromSeconds add the time of day, with no time
// zone. Months run from 1, and fields are taken as valid without a check. Apart from dates,
// charCount counts UTF-8 characters by skipping continuation bytes.
inline std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

inline std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so a leap day falls last; 1 January 1970 counts in 1969, with day
    // of year 306, and comes out as 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

inline void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The divisions take out leap days before dividing by 365. On the era's last day, 146096, they
    // give 145999 / 365 = 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

inline bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

inline std::int64_t secondsOf(const DateTime& d) {
    return daysFromCivil(d.year, unsigned(d.month), unsigned(d.day)) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
}

inline DateTime fromSeconds(std::int64_t s) {
    // Rounds down before 1970 too, so that rest stays within 0 to 86399: -1 gives day -1 and
    // 23:59:59.
    std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    std::int64_t rest = s - days * 86400;
    DateTime d;
    civilFromDays(days, d.year, d.month, d.day);
    d.hour = int(rest / 3600);
    d.minute = int(rest / 60 % 60);
    d.second = int(rest % 60);
    return d;
}

inline int dayOfWeek(const DateTime& d) {  // 1 = Sunday
    std::int64_t days = daysFromCivil(d.year, unsigned(d.month), unsigned(d.day));
    // Day 0 was a Thursday and gives 5; adding 11 also keeps the remainder positive for days
    // before 1970.
    return int(((days % 7) + 11) % 7) + 1;
}

inline int dayOfYear(const DateTime& d) {
    return int(daysFromCivil(d.year, unsigned(d.month), unsigned(d.day)) - daysFromCivil(d.year, 1, 1)) + 1;
}

inline DateTime now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}


// ISO 8601: weeks start on Monday; week 1 holds the year's first Thursday.
inline std::int64_t isoWeekStart(const DateTime& d) {  // days of that week's Monday
    std::int64_t days = daysFromCivil(d.year, unsigned(d.month), unsigned(d.day));
    int monday = int(((days % 7) + 10) % 7);  // 0 Monday ... 6 Sunday
    return days - monday;
}
inline int isoYear(const DateTime& d) {
    int y, m, day;
    // Thursday decides the year: 1 January 2021 falls in the week of 28 December 2020, thus in
    // 2020, week 53.
    civilFromDays(isoWeekStart(d) + 3, y, m, day);  // the week's Thursday
    return y;
}
inline int isoWeek(const DateTime& d) {
    std::int64_t thursday = isoWeekStart(d) + 3;
    int y, m, day;
    civilFromDays(thursday, y, m, day);
    return int((thursday - daysFromCivil(y, 1, 1)) / 7) + 1;
}

[[noreturn]] inline void outOfCalendar() {
    throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
}

// Names of a date language: months and days (Sunday first), full and short.
struct Language {
    const char* months[12];
    const char* monthsShort[12];
    const char* days[7];
    const char* daysShort[7];
};
const Language& languageNamed(std::string_view name);

}  // namespace suitedb::runtime
