// Dates: TO_DATE, TO_CHAR of dates, LAST_DAY, ADD_MONTHS, TRUNC and date
// arithmetic. Dates are stored as 'YYYY-MM-DD HH:MM:SS'.
#include "calendar.h"
#include "internal.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace suitedb::runtime {

namespace {

// Converts dates between the stored text form, DateTime fields and text written by a date format
// model. parseFormat splits a model into Elements; formatDate walks that list to append output,
// and toDate walks the same list to move a cursor through its input. Both take their month and day
// names from one of the constant Language tables, picked by languageNamed. parseStored and
// storedText handle the fixed stored form without any model. Bad models, languages or input raise
// sql::Error with Oracle's number, except in parseStored, which returns an empty optional.
const Language kPortuguese = {
    {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro",
     "dezembro"},
    {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
    {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado"},
    {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"},
};
// The three tables share one layout: months are indexed by month - 1 and days start at Sunday, to
// suit dayOfWeek(d) - 1. Names must stay in lower case, because toDate compares them with lowered
// input and styled() returns them untouched for style 2.
const Language kEnglish = {
    {"january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
     "december"},
    {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"},
    {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"},
    {"sun", "mon", "tue", "wed", "thu", "fri", "sat"},
};
const Language kSpanish = {
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre",
     "diciembre"},
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"},
    {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"},
    {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"},
};

}  // namespace

// Looks for a keyword anywhere in the name, so "BRAZILIAN PORTUGUESE" works. SPANISH has to be
// tested before AMERICAN, or "LATIN AMERICAN SPANISH" would come out as English. The reference
// points at a constant table and stays valid.
const Language& languageNamed(std::string_view name) {
    std::string up = upper(name);
    if (up.find("PORTUGUESE") != std::string::npos) return kPortuguese;
    if (up.find("SPANISH") != std::string::npos) return kSpanish;
    if (up.find("AMERICAN") != std::string::npos || up.find("ENGLISH") != std::string::npos) return kEnglish;
    throw sql::Error(12702, "invalid NLS parameter string used in SQL function");
}

namespace {

// One element of a date format model.
struct Element {
    // Literal is the default, so the branches for quoted text and punctuation fill in the literal
    // alone.
    enum Type { Literal, Fm, Fx, Number, MonthName, MonthShort, DayName, DayShort, Meridian } type = Literal;
    std::string code;     // upper case: YYYY, MM, HH24...
    std::string literal;  // Literal
    int style = 0;        // names: 0 upper, 1 capitalized, 2 lower
};

// Scans left to right, and each turn consumes one element. An empty model gives an empty list;
// anything unknown throws ORA-01821.
std::vector<Element> parseFormat(std::string_view f) {
    // The first prefix match wins, so a longer code must stand before its own prefixes: YYYY
    // before YYY, YY and Y, DDD before DD and D, SSSSS before SS.
    static const char* numbers[] = {"SYYYY", "Y,YYY", "YYYY", "RRRR", "IYYY", "HH24", "HH12", "SSSSS", "YYY", "IYY",
                                    "DDD",   "SCC",   "YY",   "RR",   "IW",   "IY",   "MM",   "DD",    "HH",  "MI",
                                    "SS",    "WW",    "CC",   "Y",    "D",    "Q",    "W",    "J",     "I"};
    std::vector<Element> out;
    std::size_t i = 0;
    while (i < f.size()) {
        // Six bytes are enough, since the longest keyword or code has five.
        std::string rest = upper(f.substr(i, 6));
        auto starts = [&](const char* s) { return rest.rfind(s, 0) == 0; };
        // The case of the first two letters sets the style: MONTH gives 0, Month gives 1, month
        // gives 2.
        auto styleAt = [&](std::size_t at) {
            bool firstLower = std::islower((unsigned char)f[at]);
            bool secondLower = at + 1 < f.size() && std::islower((unsigned char)f[at + 1]);
            return firstLower ? 2 : (secondLower ? 1 : 0);
        };
        Element e;
        if (f[i] == '"') {
            // Quoted text has no escape for a quote inside it. A pair of quotes with nothing
            // between them yields an empty literal, which prints and matches nothing.
            std::size_t close = f.find('"', i + 1);
            if (close == std::string_view::npos) throw sql::Error(1821, "date format not recognized");
            e.literal = std::string(f.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (starts("FM") || starts("FX")) {
            e.type = starts("FM") ? Element::Fm : Element::Fx;
            i += 2;
        } else if (starts("MONTH") || starts("MON") || starts("DAY") || starts("DY")) {
            // MONTH is tested before MON, which is its prefix. Names are also handled before the
            // number table, where DAY would be taken for the code D.
            e.type = starts("MONTH") ? Element::MonthName
                     : starts("MON") ? Element::MonthShort
                     : starts("DAY") ? Element::DayName
                                     : Element::DayShort;
            e.style = styleAt(i);
            i += e.type == Element::MonthName ? 5 : e.type == Element::DayShort ? 2 : 3;
        } else if (starts("A.M.") || starts("P.M.") || starts("AM") || starts("PM")) {
            e.type = Element::Meridian;
            // Keeps the dotted or plain spelling, whose length of 4 or 2 later tells formatDate
            // which one to print.
            e.code = rest.substr(0, rest[1] == '.' ? 4 : 2);
            i += e.code.size();
        } else if (std::string_view(" -/,.;:").find(f[i]) != std::string_view::npos) {
            // Each punctuation character becomes its own one-character literal, the form toDate
            // matches loosely.
            e.literal = std::string(1, f[i++]);
        } else {
            const char* hit = nullptr;
            for (const char* n : numbers)
                if (starts(n)) {
                    hit = n;
                    break;
                }
            if (!hit) throw sql::Error(1821, "date format not recognized");
            e.type = Element::Number;
            e.code = hit;
            i += e.code.size();
            // At the end of the model i equals f.size(), where substr returns an empty view, so no
            // bounds test is needed. DDTH or DDSP is refused here instead of failing later as an
            // unknown code.
            if (upper(f.substr(i, 2)) == "TH" || upper(f.substr(i, 2)) == "SP")
                throw sql::Error(3001, "unimplemented feature: date format suffix " + upper(f.substr(i, 2)));
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Capitalized names keep later words in lower case: "Terça-feira".
std::string styled(const std::string& name, int style) {
    if (style == 2) return name;
    if (style == 0) return upper(name);
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the split falls after the whole
    // first character and upper() never sees half of one.
    std::size_t first = 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) ++first;
    return upper(name.substr(0, first)) + name.substr(first);
}

// Used in both directions: formatDate pads with zeros up to this width, and toDate reads at most
// this many characters. The 5 of Y,YYY counts the comma; two-digit codes such as MM, DD and MI
// fall through to 2.
int numberWidth(const std::string& code) {
    if (code == "Y,YYY") return 5;
    if (code == "SYYYY" || code == "YYYY" || code == "RRRR" || code == "IYYY") return 4;
    if (code == "IYY") return 3;
    if (code == "I") return 1;
    if (code == "SSSSS") return 5;
    if (code == "YYY" || code == "DDD") return 3;
    if (code == "Y" || code == "D" || code == "Q" || code == "W") return 1;
    if (code == "J") return 7;
    return 2;
}

}  // namespace

// Accepts just the two exact lengths, date alone or date with time. For a date alone the time
// fields keep DateTime's defaults.
std::optional<DateTime> parseStored(std::string_view s) {
    if (s.size() != 19 && s.size() != 10) return std::nullopt;
    // Takes ASCII digits only, so signs and blanks fail. The length test above keeps every index
    // inside the text.
    auto num = [&](std::size_t at, std::size_t len, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    DateTime d;
    if (!num(0, 4, d.year) || s[4] != '-' || !num(5, 2, d.month) || s[7] != '-' || !num(8, 2, d.day))
        return std::nullopt;
    if (s.size() == 19 && (s[10] != ' ' || !num(11, 2, d.hour) || s[13] != ':' || !num(14, 2, d.minute) ||
                           s[16] != ':' || !num(17, 2, d.second)))
        return std::nullopt;
    // The month is checked before daysInMonth is called with it, so month 13 stops here.
    // 2023-02-29 is refused because that February has 28 days.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) || d.hour > 23 ||
        d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

// Zero padding gives 19 characters for years 0 to 9999, the length parseStored requires, and makes
// text order the same as date order.
std::string storedText(const DateTime& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return buf;
}

// Picks the date language out of an NLS parameter string. "NLS_DATE_LANGUAGE = 'Spanish'" gives
// SPANISH in upper case, without quotes or outer blanks.
std::string dateLanguageOf(std::string_view params, const std::string& fallback) {
    std::string up = upper(params);
    auto at = up.find("NLS_DATE_LANGUAGE");
    if (at == std::string::npos) {
        // Blank text, or text that sets only other NLS_ parameters, leaves the fallback in force.
        // Text without any NLS_ name is an error.
        if (up.find_first_not_of(' ') != std::string::npos && up.find("NLS_") == std::string::npos)
            throw sql::Error(12702, "invalid NLS parameter string used in SQL function");
        return fallback;
    }
    auto eq = up.find('=', at);
    if (eq == std::string::npos) throw sql::Error(12702, "invalid NLS parameter string used in SQL function");
    std::string value = up.substr(eq + 1);
    value = value.substr(0, value.find_first_of(",\n"));  // a following parameter is not the language
    std::string clean;
    for (char c : value)
        if (c != '\'' && c != '"') clean += c;
    // If only blanks remain, find_first_not_of returns npos and the erase empties the string;
    // languageNamed then throws for the empty name.
    clean.erase(0, clean.find_first_not_of(' '));
    clean.erase(clean.find_last_not_of(' ') + 1);
    languageNamed(clean);  // refuse what we do not know
    return clean;
}

// Appends the text of each element in turn. The month indexes the name tables unchecked, so d must
// hold a valid date.
std::string formatDate(const DateTime& d, std::string_view format, std::string_view language) {
    const Language& lang = languageNamed(language);
    // Each FM flips this switch, so it affects only the elements after it, and a second FM brings
    // padding back.
    bool fm = false;
    std::string out;
    // Pads a full name with blanks to the longest name of its table, counted in characters because
    // accented letters take two bytes. In Portuguese "fevereiro" has 9, so "maio" gets 5 blanks.
    auto padded = [&](const std::string& name, const char* const* all, int count) {
        if (fm) return name;
        std::size_t longest = 0;
        for (int i = 0; i < count; ++i) longest = std::max(longest, charCount(all[i]));
        return name + std::string(longest - charCount(name), ' ');
    };
    for (const Element& e : parseFormat(format)) {
        switch (e.type) {
        case Element::Literal: out += e.literal; break;
        case Element::Fm: fm = !fm; break;
        case Element::Fx: break;
        case Element::MonthName: out += padded(styled(lang.months[d.month - 1], e.style), lang.months, 12); break;
        case Element::MonthShort: out += styled(lang.monthsShort[d.month - 1], e.style); break;
        case Element::DayName: out += padded(styled(lang.days[dayOfWeek(d) - 1], e.style), lang.days, 7); break;
        case Element::DayShort: out += styled(lang.daysShort[dayOfWeek(d) - 1], e.style); break;
        case Element::Meridian: {
            bool pm = d.hour >= 12;
            // The spelling in the model decides only about the dots; the hour decides between AM
            // and PM, so a model with AM prints PM at 15:00.
            out += e.code.size() == 4 ? (pm ? "P.M." : "A.M.") : (pm ? "PM" : "AM");
            break;
        }
        case Element::Number: {
            const std::string& c = e.code;
            long long v = 0;
            if (c == "Y,YYY") {
                // The year with its thousands separated by a comma: 2,024.
                std::string y = std::to_string(d.year % 1000);
                // The last three digits are padded by hand, so 2005 becomes 2,005. This path
                // leaves before the general padding and ignores FM.
                out += std::to_string(d.year / 1000) + "," + std::string(3 - y.size(), '0') + y;
                break;
            }
            // The ISO year goes with the ISO week and can differ from the calendar year:
            // 2024-12-30 lies in week 1 of 2025.
            if (c == "IYYY" || c == "IYY" || c == "IY" || c == "I") {
                int iy = isoYear(d);
                v = c == "IYYY" ? iy : c == "IYY" ? iy % 1000 : c == "IY" ? iy % 100 : iy % 10;
            } else if (c == "IW") v = isoWeek(d);
            else if (c == "YYYY" || c == "SYYYY" || c == "RRRR") v = d.year;
            else if (c == "YYY") v = d.year % 1000;
            else if (c == "YY" || c == "RR") v = d.year % 100;
            else if (c == "Y") v = d.year % 10;
            else if (c == "MM") v = d.month;
            else if (c == "DD") v = d.day;
            else if (c == "DDD") v = dayOfYear(d);
            else if (c == "D") v = dayOfWeek(d);
            else if (c == "HH24") v = d.hour;
            else if (c == "HH" || c == "HH12") v = d.hour % 12 == 0 ? 12 : d.hour % 12;
            else if (c == "MI") v = d.minute;
            else if (c == "SS") v = d.second;
            else if (c == "SSSSS") v = d.hour * 3600 + d.minute * 60 + d.second;
            else if (c == "Q") v = (d.month - 1) / 3 + 1;
            else if (c == "WW") v = (dayOfYear(d) - 1) / 7 + 1;
            else if (c == "W") v = (d.day - 1) / 7 + 1;
            else if (c == "CC" || c == "SCC") v = (d.year + 99) / 100;
            else if (c == "J") v = daysFromCivil(d.year, unsigned(d.month), unsigned(d.day)) + 2440588;
            std::string s = std::to_string(v);
            // May prints as 05, or as 5 under FM. A number wider than its code is never cut.
            if (!fm && int(s.size()) < numberWidth(c)) s.insert(0, std::size_t(numberWidth(c)) - s.size(), '0');
            out += s;
            break;
        }
        }
    }
    return out;
}

// Reads text with the cursor i, one element at a time, and only collects fields in the loop.
// Defaults, the 12-hour clock and checks that need several fields come afterwards, because a model
// may name the fields in any order.
DateTime toDate(std::string_view text, std::string_view format, std::string_view language, const DateTime& today) {
    const Language& lang = languageNamed(language);
    // A value of -1 means the field was not given, which differs from a zero read from the input.
    // The time simply starts at midnight.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    int dayOfYearValue = -1;
    bool hour12 = false, pm = false, meridian = false;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    // Moves the cursor past the longest matching name and returns its index. Without a match it
    // returns -1 and leaves the cursor alone, so the caller can try another table.
    auto matchName = [&](const char* const* names, int count) {
        std::string rest = lower(text.substr(i));
        int best = -1;
        std::size_t bestLen = 0;
        for (int k = 0; k < count; ++k) {
            std::size_t len = std::string_view(names[k]).size();
            if (rest.compare(0, len, names[k]) == 0 && len > bestLen) {
                best = k;
                bestLen = len;
            }
        }
        // lower() keeps byte lengths of Latin letters, so the match length
        // is the length in `text` too.
        if (best >= 0) i += bestLen;
        return best;
    };
    bool exact = false;  // FX: the input matches the format exactly
    for (const Element& e : parseFormat(format)) {
        if (i >= text.size()) break;  // missing trailing fields take defaults
        switch (e.type) {
        // FM needs no action on input, since number fields accept fewer digits than their width
        // anyway.
        case Element::Fm: break;
        case Element::Fx: exact = true; break;
        case Element::Literal:
            if (e.literal.size() == 1 && std::string_view(" -/,.;:").find(e.literal[0]) != std::string_view::npos) {
                // isalnum needs an unsigned value for bytes above 0x7F. The 0x80 test below leaves
                // the bytes of accented letters in place, so they are not swallowed as
                // punctuation.
                unsigned char c = (unsigned char)text[i];
                // Any punctuation matches; punctuation the input leaves out
                // ("15012024" for DD/MM/YYYY) is skipped, as Oracle does
                // unless the format says FX.
                if (!std::isalnum(c) && c < 0x80) ++i;
                else if (exact && e.literal != " ") throw sql::Error(1861, "literal does not match format string");
            } else {
                // Quoted text must match in full, but in either case. Near the end substr returns
                // a shorter piece, which fails the comparison.
                if (lower(text.substr(i, e.literal.size())) != lower(e.literal))
                    throw sql::Error(1861, "literal does not match format string");
                i += e.literal.size();
            }
            break;
        case Element::MonthName:
        case Element::MonthShort: {
            skipBlanks();
            // Full names go first, or "maio" would match "mai" and leave an "o" behind. Either
            // form is accepted whether the model says MONTH or MON.
            int m = matchName(lang.months, 12);
            if (m < 0) m = matchName(lang.monthsShort, 12);
            if (m < 0) throw sql::Error(1843, "not a valid month");
            month = m + 1;
            break;
        }
        case Element::DayName:
        case Element::DayShort: {
            skipBlanks();
            // Short names are tried only when no full name matched. The name just moves the cursor
            // and sets no field.
            if (matchName(lang.days, 7) < 0 && matchName(lang.daysShort, 7) < 0)
                throw sql::Error(1846, "not a valid day of the week");
            break;
        }
        case Element::Meridian: {
            // Dotted and plain forms are both accepted, whichever the model uses.
            std::string rest = upper(text.substr(i, 4));
            meridian = true;
            if (rest.rfind("A.M.", 0) == 0 || rest.rfind("P.M.", 0) == 0) {
                pm = rest[0] == 'P';
                i += 4;
            } else if (rest.rfind("AM", 0) == 0 || rest.rfind("PM", 0) == 0) {
                pm = rest[0] == 'P';
                i += 2;
            } else {
                throw sql::Error(1855, "AM/A.M. or PM/P.M. required");
            }
            break;
        }
        case Element::Number: {
            const std::string& c = e.code;
            // formatDate can print these codes, but toDate refuses them.
            if (c == "Q" || c == "WW" || c == "W" || c == "CC" || c == "SCC" || c == "J" || c == "SSSSS" || c == "IW" ||
                c == "IYYY" || c == "IYY" || c == "IY" || c == "I")
                throw sql::Error(1820, "format code cannot appear in date input format");
            skipBlanks();
            int width = numberWidth(c);
            std::size_t start = i;
            long long v = 0;
            // The width limit splits digits that run together: "15012024" under DDMMYYYY reads as
            // 15, 01 and 2024. Y,YYY allows a comma only as its second character, so "2,024" gives
            // 2024.
            while (i < text.size() && int(i - start) < width &&
                   ((text[i] >= '0' && text[i] <= '9') || (c == "Y,YYY" && text[i] == ',' && i - start == 1))) {
                if (text[i] != ',') v = v * 10 + (text[i] - '0');
                ++i;
            }
            if (i == start) throw sql::Error(1858, "a non-numeric character was found where a numeric was expected");
            int digits = int(i - start);
            if (c == "YYYY" || c == "SYYYY" || c == "Y,YYY") year = int(v);
            else if (c == "RRRR" || c == "RR") {
                // Two-digit years go to the nearer century. With today in 2024, 49 means 2049 and
                // 50 means 1950; with today in 2060, 10 means 2110 and 75 means 2075. Longer input
                // is taken as written.
                if (digits <= 2) {
                    int cur = today.year % 100, century = today.year / 100;
                    if (v < 50) year = (cur < 50 ? century : century + 1) * 100 + int(v);
                    else year = (cur < 50 ? century - 1 : century) * 100 + int(v);
                } else {
                    year = int(v);
                }
            } else if (c == "YYY") year = today.year / 1000 * 1000 + int(v);
            else if (c == "YY") year = today.year / 100 * 100 + int(v);
            else if (c == "Y") year = today.year / 10 * 10 + int(v);
            else if (c == "MM") {
                if (v < 1 || v > 12) throw sql::Error(1843, "not a valid month");
                month = int(v);
            } else if (c == "DD") {
                // Only a first check, because the month and year may come later in the model; the
                // real month length is tested at the end.
                if (v < 1 || v > 31) throw sql::Error(1847, "day of month must be between 1 and last day of month");
                day = int(v);
            } else if (c == "DDD") dayOfYearValue = int(v);
            else if (c == "HH24") {
                if (v > 23) throw sql::Error(1850, "hour must be between 0 and 23");
                hour = int(v);
            } else if (c == "HH" || c == "HH12") {
                if (v < 1 || v > 12) throw sql::Error(1849, "hour must be between 1 and 12");
                hour = int(v);
                hour12 = true;
            } else if (c == "MI") {
                if (v > 59) throw sql::Error(1851, "minutes must be between 0 and 59");
                minute = int(v);
            } else if (c == "SS") {
                if (v > 59) throw sql::Error(1852, "seconds must be between 0 and 59");
                second = int(v);
            }
            break;
        }
        }
    }
    skipBlanks();
    // Input left over after the last element is an error, apart from trailing blanks.
    if (i < text.size()) throw sql::Error(1830, "date format picture ends before converting entire input string");
    // Done after the loop because the AM or PM mark may stand before or after the hour. 12 AM
    // becomes 0, 12 PM becomes 0 + 12 = 12, and 3 PM becomes 15.
    if (meridian || hour12) {
        hour %= 12;
        if (pm) hour += 12;
    }
    DateTime d;
    d.year = year < 0 ? today.year : year;
    // Comes before the leap year and month length tests, which then see only years 1 to 9999.
    if (d.year < 1 || d.year > 9999) throw sql::Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
    // A day of the year overrides any month and day that were read. An input of 0 also gets here
    // and is refused.
    if (dayOfYearValue >= 0) {
        if (dayOfYearValue < 1 || dayOfYearValue > (leap(d.year) ? 366 : 365))
            throw sql::Error(1848, "day of year must be between 1 and 365 (366 for leap year)");
        DateTime first;
        first.year = d.year;
        // Only the year of first is set, so DateTime's defaults must stand for January 1 at
        // midnight. Day 60 adds 59 days: February 29 in 2024, March 1 in 2023.
        DateTime x = fromSeconds(secondsOf(first) + std::int64_t(dayOfYearValue - 1) * 86400);
        d.month = x.month;
        d.day = x.day;
    } else {
        // A missing month comes from today, but a missing day is 1: "2024" under YYYY, read in
        // May, gives 2024-05-01.
        d.month = month < 0 ? today.month : month;
        d.day = day < 0 ? 1 : day;
    }
    // This also catches defaulted fields, such as day 31 with no month given while the current
    // month has 30 days.
    if (d.day > daysInMonth(d.year, d.month))
        throw sql::Error(1839, "date not valid for month specified");
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    return d;
}

}  // namespace suitedb::runtime
