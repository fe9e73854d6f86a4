// REGEXP_LIKE, REGEXP_REPLACE, REGEXP_SUBSTR, REGEXP_INSTR and
// REGEXP_COUNT on PCRE2, whose syntax covers Oracle's (POSIX classes,
// backreferences, \d \w \s). Positions count characters; a pattern is
// compiled once per statement; every match is bounded in work, so that no
// pattern can take the machine.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "internal.h"

#include <memory>
#include <vector>

namespace suitedb::runtime {

namespace {

// Each SQL function here reads its arguments, fetches a ready entry through compiled(), and runs
// find() from a byte offset. The match bounds come back in the entry's own match data, so they
// must be read before the next find() on the same entry. SQL callers count characters and PCRE2
// counts bytes: byteOf() converts on the way in and charOf() on the way out. Loops over several
// matches move on with after(), which makes progress even after an empty match. registerRegex()
// binds the functions to a connection.
struct Compiled {
    std::string pattern, flags;
    // These three handles are owned by the entry. A copied struct would free them twice, so
    // entries live behind unique_ptr.
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    pcre2_match_context* context = nullptr;
    // Also runs for a half-built entry when compiled() throws; the PCRE2 free functions accept
    // null.
    ~Compiled() {
        pcre2_match_data_free(match);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

// Oracle's match parameter: i c (case), n (. matches newline), m (lines), x
// (blanks ignored); the last of i and c wins.
std::uint32_t optionsOf(std::string_view flags) {
    // UCP makes \w and \d follow Unicode, so \w matches an accented letter. MATCH_INVALID_UTF lets
    // a subject with broken UTF-8 be searched instead of failing the match.
    std::uint32_t o = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    bool caseless = false;
    for (char f : flags) {
        switch (f) {
        case 'i': caseless = true; break;
        case 'c': caseless = false; break;
        case 'n': o |= PCRE2_DOTALL; break;
        case 'm': o |= PCRE2_MULTILINE; break;
        case 'x': o |= PCRE2_EXTENDED; break;
        default: throw sql::Error(1760, "illegal argument for function");
        }
    }
    return caseless ? o | PCRE2_CASELESS : o;
}

// The compiled pattern of argument `at`, from a small cache of the
// patterns in use: a function call holds its entry only while it runs.
Compiled& compiled(sqlite3_context*, sqlite3_value** argv, int at, std::string_view flags) {
    // One cache per thread, because match data is written by each match and must not be shared
    // between threads running at once.
    thread_local std::vector<std::unique_ptr<Compiled>> cache;
    std::string_view pattern = textOf(argv[at]);
    // Flags are compared as written, so "i" and "ci" take two entries although both compile to the
    // same options.
    for (auto& c : cache)
        if (c->pattern == pattern && c->flags == flags) return *c;
    // At 32 entries the one inserted first goes, however recently it was used. Any reference to it
    // dies here, so a caller must not keep one across another call to compiled().
    if (cache.size() >= 32) cache.erase(cache.begin());
    auto fresh = std::make_unique<Compiled>();
    fresh->pattern = std::string(pattern);
    fresh->flags = std::string(flags);
    int error = 0;
    PCRE2_SIZE offset = 0;
    fresh->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), optionsOf(flags), &error,
                                &offset, nullptr);
    // PCRE2's message text picks the Oracle error number: "(a" gives 12725, "[a" gives 12726, and
    // wording that fits none of the three tests gives 12722 with the message attached.
    if (!fresh->code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        std::string why(reinterpret_cast<char*>(text));
        if (why.find("parenthesis") != std::string::npos) throw sql::Error(12725, "unmatched parentheses in regular expression");
        if (why.find("terminating ]") != std::string::npos) throw sql::Error(12726, "unmatched bracket in regular expression");
        if (why.find("reference") != std::string::npos) throw sql::Error(12727, "invalid back reference in regular expression");
        throw sql::Error(12722, "regular expression internal error (" + why + ")");
    }
    // Sized from the pattern, so there is room for the bounds of all its groups and pcre2_match
    // never has to drop some.
    fresh->match = pcre2_match_data_create_from_pattern(fresh->code, nullptr);
    fresh->context = pcre2_match_context_create(nullptr);
    // The two limits bound total backtracking work and its nesting. Exceeding either ends the
    // match with an error code that find() turns into error 12722.
    pcre2_set_match_limit(fresh->context, 10'000'000);
    pcre2_set_depth_limit(fresh->context, 10'000);
    if (!fresh->match || !fresh->context) throw std::bad_alloc();
    // When the vector grows it moves only the pointers, so the returned reference stays good until
    // its entry is evicted.
    cache.push_back(std::move(fresh));
    return *cache.back();
}

// Byte offset of character `pos` (from 1); the end when past it.
std::size_t byteOf(std::string_view s, std::int64_t pos) {
    // Steps over one lead byte and its continuation bytes (10xxxxxx) per character. In "aéb"
    // position 3 gives byte 3, since é takes two bytes.
    std::size_t i = 0;
    for (std::int64_t n = 1; n < pos && i < s.size(); ++n) {
        ++i;
        while (i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80) ++i;
    }
    return i;
}

// The inverse of byteOf: one plus the number of characters that start before `byte`. In "aéb" byte
// 3 gives position 3, and the size gives the position just past the last character.
std::int64_t charOf(std::string_view s, std::size_t byte) {
    std::int64_t n = 1;
    for (std::size_t i = 0; i < byte && i < s.size(); ++i) n += ((unsigned char)s[i] & 0xC0) != 0x80;
    return n;
}

// Null and a number that does not fit 64 bits both yield the fallback. The function of the same
// name in text.cpp raises an error for the latter.
std::int64_t intArg(sqlite3_context* ctx, sqlite3_value* v, std::int64_t fallback) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return fallback;
    Decimal d;
    decimalArg(ctx, v, d);
    auto n = d.rounded(0, true).toInt64();
    return n ? *n : fallback;
}

// Matches from `from`; false when none. ovector: start and end bytes of
// the match and its groups.
bool find(Compiled& c, std::string_view subject, std::size_t from) {
    // The whole subject is passed with a start offset, not a cut-off tail, so that ^, \b and
    // lookbehind see the text before `from`. The offset must not exceed the subject's size.
    int rc = pcre2_match(c.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0, c.match,
                         c.context);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
        throw sql::Error(12722, "regular expression internal error (the pattern needs too much work)");
    if (rc < 0) throw sql::Error(12722, "regular expression internal error");
    return true;
}

// The match flags at argument `i`, when given and not null.
std::string flagsArg(int argc, sqlite3_value** argv, int i) {
    return argc > i && sqlite3_value_type(argv[i]) != SQLITE_NULL ? std::string(textOf(argv[i])) : "";
}

// The occurrence at argument `i` (1 when absent); Oracle refuses below 1.
std::int64_t occurrenceArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int i) {
    std::int64_t occurrence = argc > i ? intArg(ctx, argv[i], 1) : 1;
    if (occurrence < 1) throw sql::Error(1428, "argument '" + std::to_string(occurrence) + "' is out of range");
    return occurrence;
}

// The next place to look after a match ending at `end` (one character on
// after an empty match).
std::size_t after(std::string_view s, std::size_t start, std::size_t end) {
    // An empty match at the end of the text returns size + 1, which is what stops the callers' `at
    // <= s.size()` loops.
    if (end > start) return end;
    std::size_t i = end + 1;
    while (i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80) ++i;
    return i;
}

// An absent or null position becomes 1. One past the end of the text is accepted here and clamped
// later by byteOf().
bool positionArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int at, std::int64_t& out) {
    out = argc > at ? intArg(ctx, argv[at], 1) : 1;
    if (out < 1) throw sql::Error(1428, "argument '" + std::to_string(out) + "' is out of range");
    return true;
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string flags = flagsArg(argc, argv, 2);
    Compiled& c = compiled(ctx, argv, 1, flags);
    sqlite3_result_int(ctx, find(c, textOf(argv[0]), 0) ? 1 : 0);
}

// REGEXP_REPLACE(x, pattern, replacement, position, occurrence (0: all),
// flags): \1 to \9 in the replacement stand for the groups.
void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // With no pattern there is nothing to replace, so the text is returned unchanged rather than
    // as null.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_value(ctx, argv[0]);
    std::string_view s = textOf(argv[0]);
    std::string replacement = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? std::string(textOf(argv[2])) : "";
    std::int64_t position;
    positionArg(ctx, argc, argv, 3, position);
    std::int64_t occurrence = argc > 4 ? intArg(ctx, argv[4], 0) : 0;
    if (occurrence < 0) throw sql::Error(1428, "argument '" + std::to_string(occurrence) + "' is out of range");
    std::string flags = flagsArg(argc, argv, 5);
    Compiled& c = compiled(ctx, argv, 1, flags);
    std::size_t at = byteOf(s, position);
    // Text before the starting position is copied as it is and never searched.
    std::string out(s.substr(0, at));
    std::int64_t seen = 0;
    // `at` may equal the size, so an empty match at the very end is replaced too: x* replaced by -
    // in "ab" gives "-a-b-".
    while (at <= s.size() && find(c, s, at)) {
        PCRE2_SIZE* v = pcre2_get_ovector_pointer(c.match);
        std::size_t start = v[0], end = v[1];
        out += s.substr(at, start - at);
        ++seen;
        if (occurrence == 0 || seen == occurrence) {
            for (std::size_t i = 0; i < replacement.size(); ++i) {
                char r = replacement[i];
                // Only a backslash followed by 1 to 9 is a reference; \0 or a final backslash is
                // copied as written. With (a)(b) on "ab", the replacement \2-\1 gives "b-a".
                if (r == '\\' && i + 1 < replacement.size() && replacement[i + 1] >= '1' && replacement[i + 1] <= '9') {
                    std::uint32_t g = std::uint32_t(replacement[++i] - '0');
                    // A group the pattern lacks, or one that took no part in the match, such as
                    // the second in (a)|(b) on "a", adds nothing.
                    if (g < pcre2_get_ovector_count(c.match) && v[2 * g] != PCRE2_UNSET)
                        out += s.substr(v[2 * g], v[2 * g + 1] - v[2 * g]);
                } else {
                    out += r;
                }
            }
        } else {
            out += s.substr(start, end - start);
        }
        // Checked after each match, so a long replacement stops early. The bound is in bytes, at
        // four for each UTF-8 character.
        if (out.size() > kMaxTextChars * 4) throw sql::Error(1489, "result of string concatenation is too long");
        std::size_t next = after(s, start, end);
        // After an empty match the search skips one character, which must still reach the output.
        if (next > end) out += s.substr(end, next - end);
        at = next;
        if (occurrence != 0 && seen == occurrence) break;
    }
    // When the last match was empty at the end, `at` is size + 1 and substr would throw, hence the
    // test.
    if (at < s.size()) out += s.substr(at);
    resultText(ctx, out);
}

// The `occurrence`-th match from `position`, or group `group` of it.
bool nth(Compiled& c, std::string_view s, std::int64_t position, std::int64_t occurrence, std::size_t& start,
         std::size_t& end, std::int64_t group = 0) {
    std::size_t at = byteOf(s, position);
    // byteOf() clamps, so a position beyond the end must be told apart from the end itself. For
    // "abc" position 4 may still find an empty match, while 5 finds nothing.
    if (at > s.size() || (at == s.size() && position > 1 && position > charOf(s, s.size()))) return false;
    for (std::int64_t k = 0; k < occurrence; ++k) {
        if (at > s.size() || !find(c, s, at)) return false;
        PCRE2_SIZE* v = pcre2_get_ovector_pointer(c.match);
        start = v[0];
        end = v[1];
        at = after(s, start, end);
    }
    // The match data still holds the last find(), so the group bounds belong to the requested
    // occurrence.
    if (group > 0) {
        PCRE2_SIZE* v = pcre2_get_ovector_pointer(c.match);
        if (std::uint32_t(group) >= pcre2_get_ovector_count(c.match) || v[2 * group] == PCRE2_UNSET) return false;
        start = v[2 * group];
        end = v[2 * group + 1];
    }
    return true;
}

// REGEXP_SUBSTR(x, pattern, position, occurrence, flags, group).
void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string_view s = textOf(argv[0]);
    std::int64_t position;
    positionArg(ctx, argc, argv, 2, position);
    std::int64_t occurrence = occurrenceArg(ctx, argc, argv, 3);
    std::string flags = flagsArg(argc, argv, 4);
    std::int64_t group = argc > 5 ? intArg(ctx, argv[5], 0) : 0;
    if (group < 0 || group > 9) throw sql::Error(1428, "argument '" + std::to_string(group) + "' is out of range");
    Compiled& c = compiled(ctx, argv, 1, flags);
    std::size_t start = 0, end = 0;
    if (!nth(c, s, position, occurrence, start, end, group)) return sqlite3_result_null(ctx);
    resultText(ctx, std::string(s.substr(start, end - start)));
}

// REGEXP_INSTR(x, pattern, position, occurrence, return (0 start, 1 after
// the end), flags, group): 0 when there is no such match.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string_view s = textOf(argv[0]);
    std::int64_t position;
    positionArg(ctx, argc, argv, 2, position);
    std::int64_t occurrence = occurrenceArg(ctx, argc, argv, 3);
    std::int64_t option = argc > 4 ? intArg(ctx, argv[4], 0) : 0;
    std::string flags = flagsArg(argc, argv, 5);
    std::int64_t group = argc > 6 ? intArg(ctx, argv[6], 0) : 0;
    Compiled& c = compiled(ctx, argv, 1, flags);
    std::size_t start = 0, end = 0;
    if (!nth(c, s, position, occurrence, start, end, group)) return sqlite3_result_int(ctx, 0);
    // For "b" in "abcabc", occurrence 2 starts at byte 4: option 0 returns 5, any other option
    // returns 6.
    sqlite3_result_int64(ctx, charOf(s, option == 0 ? start : end));
}

// REGEXP_COUNT(x, pattern, position, flags).
void fnCount(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string_view s = textOf(argv[0]);
    std::int64_t position;
    positionArg(ctx, argc, argv, 2, position);
    std::string flags = flagsArg(argc, argv, 3);
    Compiled& c = compiled(ctx, argv, 1, flags);
    std::size_t at = byteOf(s, position);
    std::int64_t n = 0;
    // Matches do not overlap, because each search starts where the last one ended: "aa" in "aaaa"
    // counts 2.
    while (at <= s.size() && find(c, s, at)) {
        PCRE2_SIZE* v = pcre2_get_ovector_pointer(c.match);
        ++n;
        at = after(s, v[0], v[1]);
    }
    sqlite3_result_int64(ctx, n);
}

}  // namespace

// SQLite selects a function by name and exact argument count, so each allowed count is registered
// separately. The upper bounds equal the number of arguments each function reads.
void registerRegex(sqlite3* db, SessionState* state) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int n : {2, 3}) sqlite3_create_function(db, "ora_regexp_like", n, flags, state, safe<fnLike>, nullptr, nullptr);
    for (int n = 2; n <= 6; ++n) {
        sqlite3_create_function(db, "ora_regexp_replace", n, flags, state, safe<fnReplace>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_regexp_substr", n, flags, state, safe<fnSubstr>, nullptr, nullptr);
    }
    for (int n = 2; n <= 7; ++n)
        sqlite3_create_function(db, "ora_regexp_instr", n, flags, state, safe<fnInstr>, nullptr, nullptr);
    for (int n = 2; n <= 4; ++n)
        sqlite3_create_function(db, "ora_regexp_count", n, flags, state, safe<fnCount>, nullptr, nullptr);
}

}  // namespace suitedb::runtime
