// The date functions: conversions, LAST_DAY, ADD_MONTHS, MONTHS_BETWEEN,
// NEXT_DAY, TRUNC and ROUND of dates, EXTRACT, and date arithmetic.
#include "calendar.h"
#include "internal.h"

namespace suitedb::runtime {

// Implements SQL date functions as SQLite callbacks over dates held as text. A callback answers
// NULL for a NULL argument, then has dateArg parse the stored text into a DateTime, computes on
// month, day or second counts, and writes a date result back through storedText. dateArg returns
// false for NULL and throws on text it cannot parse; the callbacks test for NULL first, so they
// ignore its result. TRUNC and ROUND share periodOf, which finds the period around a date.
// registerDates binds the callbacks to their SQL names and passes them the session state.
bool dateArg(sqlite3_value* v, DateTime& out) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return false;
    auto d = parseStored(textOf(v));
    if (!d) throw sql::Error(1858, "a non-numeric character was found where a numeric was expected");
    out = *d;
    return true;
}

namespace {

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Nls nls = nlsOf(session(ctx));
        std::string text;
        int t = sqlite3_value_type(argv[0]);
        // A number such as 20240131 is first written out under the session's number settings, then
        // read by the format like any other string.
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
            Decimal d;
            decimalArg(ctx, argv[0], d);
            text = numberToText(d, nls);
        } else {
            text = std::string(textOf(argv[0]));
        }
        // Format and language are optional arguments; the session supplies whichever is left out.
        std::string format = argc > 1 ? std::string(textOf(argv[1])) : nls.dateFormat;
        std::string language = argc > 2 ? dateLanguageOf(textOf(argv[2]), nls.dateLanguage) : nls.dateLanguage;
        resultText(ctx, storedText(toDate(text, format, language, now())));
    });
}

void fnDateToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Nls nls = nlsOf(session(ctx));
        DateTime d;
        dateArg(argv[0], d);
        std::string format = argc > 1 ? std::string(textOf(argv[1])) : nls.dateFormat;
        std::string language = argc > 2 ? dateLanguageOf(textOf(argv[2]), nls.dateLanguage) : nls.dateLanguage;
        resultText(ctx, formatDate(d, format, language));
    });
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        DateTime d;
        dateArg(argv[0], d);
        // Only the day changes, so the time of day is kept: 10 February 2024 08:00 gives 29
        // February 08:00.
        d.day = daysInMonth(d.year, d.month);
        resultText(ctx, storedText(d));
    });
}

// The same day n months on; the last day of a month goes to the last day.
void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        DateTime d;
        dateArg(argv[0], d);
        Decimal n;
        decimalArg(ctx, argv[1], n);
        // The size is tested before the conversion. 200,000 months is over 16,000 years, more than
        // the whole calendar, so no valid result is lost and the year below fits an int.
        auto months = n.abs().compare(Decimal::fromInt(200'000)) > 0 ? std::nullopt : n.rounded(0, true).toInt64();
        if (!months) throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
        // Taken from the original month: 29 February 2024 plus one month gives 31 March, while 28
        // February 2024 gives 28 March.
        bool lastDay = d.day == daysInMonth(d.year, d.month);
        // Months are counted from year 0 so that years carry by division: November 2023 plus 3 is
        // 24289, which is year 2024, remainder 1, February.
        long long total = (long long)d.year * 12 + (d.month - 1) + *months;
        DateTime r = d;
        r.year = int(total / 12);
        r.month = int(total % 12) + 1;
        // Must come before daysInMonth: a negative total leaves a month below 1, which would index
        // outside its table, and such a total always has a year below 1.
        if (r.year < 1 || r.year > 9999) throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
        r.day = lastDay ? daysInMonth(r.year, r.month) : std::min(d.day, daysInMonth(r.year, r.month));
        resultText(ctx, storedText(r));
    });
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        DateTime d;
        dateArg(argv[0], d);
        Decimal n;
        decimalArg(ctx, argv[1], n);
        // Years 1 to 9999 span fewer days than this: anything beyond leaves
        // the calendar, and would overflow the seconds below.
        const Decimal span = Decimal::fromInt(4'000'000);
        if (n.compare(span) > 0 || n.compare(span.negated()) < 0)
            throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
        // The fraction of a day turns into whole seconds: 1.5 days gives 129600.
        auto s = n.mul(Decimal::fromInt(86400)).rounded(0, false).toInt64();
        if (!s) throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
        DateTime r = fromSeconds(secondsOf(d) + *s);
        // The span test limits only the amount added, so the sum still has to be checked: 31
        // December 9999 plus 1 passes the first and stops here.
        if (r.year < 1 || r.year > 9999) throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
        resultText(ctx, storedText(r));
    });
}



// The start of the period `format` names that holds d (TRUNC), and the
// start of the next one.
struct Period {
    // next is the first moment after the period, not its last one; TRUNC uses start alone, ROUND
    // chooses between the two.
    DateTime start, next;
};

// Names are compared in upper case, so callers convert the format first.
Period periodOf(const DateTime& d, const std::string& f) {
    DateTime day = d;
    day.hour = day.minute = day.second = 0;
    auto at = [](std::int64_t days) {
        DateTime r = fromSeconds(days * 86400);
        if (r.year < 1 || r.year > 9999) outOfCalendar();
        return r;
    };
    auto dayNumber = [](const DateTime& x) { return daysFromCivil(x.year, unsigned(x.month), unsigned(x.day)); };
    auto weeksFrom = [&](std::int64_t anchor) {
        // The double remainder gives 0 to 6 even for days before the anchor. Any day number on the
        // wanted weekday can be the anchor: with 3, a Sunday, day 0 goes back 4 days to Sunday 28
        // December 1969.
        std::int64_t start = dayNumber(day) - ((dayNumber(day) - anchor) % 7 + 7) % 7;
        return Period{at(start), at(start + 7)};
    };
    auto firstOf = [](int year, int month) {
        // Day and time are left at DateTime's defaults, so this relies on those being the 1st at
        // midnight.
        DateTime r;
        r.year = year;
        r.month = month;
        return r;
    };
    auto nextMonth = [&](int year, int month, int months) {
        // Same month count as in fnAddMonths: October 2024 plus 3 is 24300, which is January 2025.
        int total = year * 12 + month - 1 + months;
        if (total / 12 > 9999) outOfCalendar();
        return firstOf(total / 12, total % 12 + 1);
    };
    if (f == "CC" || f == "SCC") {
        // Centuries start in years ending in 01: 2000 gives 1901, 2001 gives 2001.
        int first = (d.year - 1) / 100 * 100 + 1;
        return {firstOf(first, 1), firstOf(std::min(first + 100, 9999), 1)};
    }
    if (f == "SYYYY" || f == "YYYY" || f == "YEAR" || f == "SYEAR" || f == "YYY" || f == "YY" || f == "Y" ||
        f == "RRRR" || f == "RR")
        return {firstOf(d.year, 1), nextMonth(d.year, 1, 12)};
    if (f == "IYYY" || f == "IYY" || f == "IY" || f == "I") {
        // 4 January always lies in ISO week 1, so the Monday of its week opens the ISO year. For 1
        // January 2021 the ISO year is 2020, which starts on 30 December 2019.
        DateTime jan4 = firstOf(isoYear(d), 1);
        jan4.day = 4;
        DateTime next = firstOf(isoYear(d) + 1, 1);
        next.day = 4;
        return {at(isoWeekStart(jan4)), at(isoWeekStart(next))};
    }
    if (f == "Q") {
        // Integer division finds the quarter's first month: May gives 4 / 3 * 3 + 1 = 4, April.
        int m = (d.month - 1) / 3 * 3 + 1;
        return {firstOf(d.year, m), nextMonth(d.year, m, 3)};
    }
    if (f == "MONTH" || f == "MON" || f == "MM" || f == "RM") return {firstOf(d.year, d.month), nextMonth(d.year, d.month, 1)};
    // These weeks start on the weekday of 1 January, whatever it is: in 2024, a Monday, 10 January
    // goes back to the 8th.
    if (f == "WW") return weeksFrom(dayNumber(firstOf(d.year, 1)));
    if (f == "IW") return weeksFrom(4);  // 1970-01-05 was a Monday
    // Counted from the 1st of the month, so weeks start on the 1st, 8th, 15th, 22nd and 29th.
    if (f == "W") return weeksFrom(dayNumber(firstOf(d.year, d.month)));
    // The suite's territory (Brazil) starts its weeks on Sunday.
    if (f == "DAY" || f == "DY" || f == "D") return weeksFrom(3);  // 1970-01-04 was a Sunday
    if (f == "DDD" || f == "DD" || f == "J") return {day, at(dayNumber(day) + 1)};
    if (f == "HH" || f == "HH12" || f == "HH24") {
        DateTime h = day;
        h.hour = d.hour;
        // This end skips the year check in at(), so it can be midnight of year 10000; fnRoundDate
        // refuses that if it rounds up.
        return {h, fromSeconds(secondsOf(h) + 3600)};
    }
    if (f == "MI") {
        DateTime m = day;
        m.hour = d.hour;
        m.minute = d.minute;
        return {m, fromSeconds(secondsOf(m) + 60)};
    }
    throw sql::Error(1898, "too many precision specifiers");
}

void fnTruncDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    dateArg(argv[0], d);
    // Without a format the day is the period, so just the time is dropped.
    resultText(ctx, storedText(periodOf(d, argc > 1 ? upper(textOf(argv[1])) : "DD").start));
}

// ROUND(date, format): the start of the period, or of the next one from
// its middle on (years from July, quarters from the 16th of their second
// month, months from the 16th, days from noon, weeks from half a week).
void fnRoundDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    dateArg(argv[0], d);
    std::string f = argc > 1 ? upper(textOf(argv[1])) : "DD";
    // Runs before the choice below, so an unknown format is refused here and never reaches the
    // last branch.
    Period p = periodOf(d, f);
    bool up;
    // Years, centuries, quarters and months turn at a fixed field, not at half their length: 15
    // February 2023 is exactly half way yet goes down to the 1st. For centuries 1950 goes down to
    // 1901 and 1951 up to 2001. The other periods compare doubled seconds, which avoids halving;
    // noon gives 86400 >= 86400 and goes up.
    if (f == "SYYYY" || f == "YYYY" || f == "YEAR" || f == "SYEAR" || f == "YYY" || f == "YY" || f == "Y" ||
        f == "RRRR" || f == "RR")
        up = d.month >= 7;
    else if (f == "CC" || f == "SCC")
        up = (d.year - 1) % 100 >= 50;
    else if (f == "Q")
        up = (d.month - 1) % 3 == 2 || ((d.month - 1) % 3 == 1 && d.day >= 16);
    else if (f == "MONTH" || f == "MON" || f == "MM" || f == "RM")
        up = d.day >= 16;
    else
        up = (secondsOf(d) - secondsOf(p.start)) * 2 >= secondsOf(p.next) - secondsOf(p.start);
    if (up && p.next.year > 9999) outOfCalendar();
    resultText(ctx, storedText(up ? p.next : p.start));
}

// date - date: days, exact as a NUMBER (an hour is 1/24 of a day).
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    DateTime a, b;
    dateArg(argv[0], a);
    dateArg(argv[1], b);
    std::int64_t s = secondsOf(a) - secondsOf(b);
    // Whole days are returned as an integer; other gaps need the decimal division, as 12 hours
    // gives 43200 / 86400 = 0.5. The sign is negative when the first date is earlier.
    if (s % 86400 == 0) return sqlite3_result_int64(ctx, s / 86400);
    resultDecimal(ctx, Decimal::fromInt(s).div(Decimal::fromInt(86400)));
}

// MONTHS_BETWEEN(d1, d2): whole months when both days are alike (the same
// day of the month, or both last days); else the days and time apart count
// in months of 31 days.
void fnMonthsBetween(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    DateTime a, b;
    dateArg(argv[0], a);
    dateArg(argv[1], b);
    // Counts calendar months alone, ignoring the day; the fraction below corrects it.
    std::int64_t months = (std::int64_t(a.year) - b.year) * 12 + (a.month - b.month);
    bool lastA = a.day == daysInMonth(a.year, a.month), lastB = b.day == daysInMonth(b.year, b.month);
    // The time of day does not count here: 15 March 10:00 and 15 February 23:00 are exactly 1
    // month apart.
    if (a.day == b.day || (lastA && lastB)) return sqlite3_result_int64(ctx, months);
    // May be negative, which takes part of a month back: 10 March against 15 February is 1 - 5/31,
    // about 0.84.
    std::int64_t seconds = (std::int64_t(a.day) - b.day) * 86400 + (a.hour - b.hour) * 3600 +
                           (a.minute - b.minute) * 60 + (a.second - b.second);
    Decimal fraction = Decimal::fromInt(seconds).div(Decimal::fromInt(31 * 86400));
    resultDecimal(ctx, Decimal::fromInt(months).add(fraction));
}

// NEXT_DAY(d, day): the first such weekday after d, time kept; the day is
// named in the session's date language, in full or by its abbreviation
// (what follows the abbreviation is ignored).
void fnNextDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    dateArg(argv[0], d);
    const Language& lang = languageNamed(nlsOf(session(ctx)).dateLanguage);
    // Only the typed name is lowered, so the language's day names must be in lower case to match.
    std::string name = lower(textOf(argv[1]));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // The full name, or the abbreviation with anything after it ignored.
    int wanted = -1;
    for (int k = 0; k < 7 && wanted < 0; ++k)
        if (name == lang.days[k] || name.rfind(lang.daysShort[k], 0) == 0) wanted = k;
    if (wanted < 0) throw sql::Error(1846, "not a valid day of the week");
    int today = dayOfWeek(d) - 1;  // 0 Sunday
    // From Friday (5) to Monday (1) is (1 - 5 + 7) % 7 = 3 days. A result of 0 means today, which
    // becomes 7 because the answer must lie after d.
    int ahead = (wanted - today + 7) % 7;
    DateTime r = fromSeconds(secondsOf(d) + std::int64_t(ahead == 0 ? 7 : ahead) * 86400);
    if (r.year > 9999) outOfCalendar();
    resultText(ctx, storedText(r));
}

// EXTRACT(YEAR | MONTH | DAY FROM date).
void fnExtract(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    dateArg(argv[1], d);
    // The field name comes first and the date second, unlike the other functions here.
    std::string_view field = textOf(argv[0]);
    sqlite3_result_int(ctx, field == "YEAR" ? d.year : field == "MONTH" ? d.month : d.day);
}

// date + INTERVAL 'n' MONTH: the same day n months on, which must exist.
void fnAddIntervalMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    dateArg(argv[0], d);
    Decimal n;
    decimalArg(ctx, argv[1], n);
    auto months = n.abs().compare(Decimal::fromInt(200'000)) > 0 ? std::nullopt : n.rounded(0, true).toInt64();
    if (!months) outOfCalendar();
    // The month count works as in fnAddMonths, but the day is never moved: 31 January plus one
    // month is refused, where ADD_MONTHS gives the end of February.
    long long total = (long long)d.year * 12 + (d.month - 1) + *months;
    DateTime r = d;
    r.year = int(total / 12);
    r.month = int(total % 12) + 1;
    // A total below 12 lies before year 1. This must precede daysInMonth, since a negative total
    // can give a month below 1.
    if (total < 12 || r.year > 9999) outOfCalendar();
    if (r.day > daysInMonth(r.year, r.month)) throw sql::Error(1839, "date not valid for month specified");
    resultText(ctx, storedText(r));
}

}  // namespace

void registerDates(sqlite3* db, SessionState* state) {
    // SQLite keeps only the state pointer, so the session state must outlive the functions' use on
    // this connection.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // SQLite looks functions up by name and argument count, so each optional argument needs its
    // own registration; the callbacks tell the forms apart by argc.
    for (int n : {1, 2, 3}) {
        sqlite3_create_function(db, "ora_to_date", n, flags, state, safe<fnToDate>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_date_to_char", n, flags, state, safe<fnDateToChar>, nullptr, nullptr);
    }
    sqlite3_create_function(db, "ora_last_day", 1, flags, state, safe<fnLastDay>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_add_months", 2, flags, state, safe<fnAddMonths>, nullptr, nullptr);
    for (int n : {1, 2}) {
        sqlite3_create_function(db, "ora_trunc_date", n, flags, state, safe<fnTruncDate>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_round_date", n, flags, state, safe<fnRoundDate>, nullptr, nullptr);
    }
    sqlite3_create_function(db, "ora_date_add", 2, flags, state, safe<fnDateAdd>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_date_diff", 2, flags, state, safe<fnDateDiff>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_months_between", 2, flags, state, safe<fnMonthsBetween>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_next_day", 2, flags, state, safe<fnNextDay>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_extract", 2, flags, state, safe<fnExtract>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_add_interval_months", 2, flags, state, safe<fnAddIntervalMonths>, nullptr,
                            nullptr);
}

}  // namespace suitedb::runtime
