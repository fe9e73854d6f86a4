// Text functions with Oracle's rules: positions count characters of UTF-8
// text, an empty result is null, and letter case covers accented letters.
#include "internal.h"

#include <vector>

namespace suitedb::runtime {

namespace {

// Case pairs of the Latin, Greek and Cyrillic letters that Brazilian and
// Spanish texts use; both forms have the same UTF-8 length.
char32_t upperOf(char32_t c) {
    // ASCII is settled first, so the ranges below only see code points from 0x80 up.
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // 0xF7 is the division sign, which sits among the letters but has no case.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // The capital of ÿ lies outside Latin-1, so the fixed distance of 0x20 does not apply.
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137 && (c & 1)) return c - 1;
    // In this stretch the capitals are odd and the small letters even, the reverse of the ranges
    // before and after it: 0x13A becomes 0x139.
    if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
    if (c == 0x17A || c == 0x17C || c == 0x17E) return c - 1;
    // 0x3C2 is the final sigma. Subtracting 0x20 would give 0x3A2, which is not an assigned
    // character, so it stays as it is.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // These small Cyrillic letters lie 0x50 above their capitals, not 0x20: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Capitals are mapped by the same ranges seen from the other side. A code point outside them is
// returned unchanged.
char32_t lowerOf(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // 0x130 is left alone: its small form in Unicode is the plain ASCII i, which is shorter in
    // UTF-8.
    if (c >= 0x100 && c <= 0x137 && c != 0x130 && !(c & 1)) return c + 1;
    if (c >= 0x139 && c <= 0x148 && (c & 1)) return c + 1;
    if (c >= 0x14A && c <= 0x177 && !(c & 1)) return c + 1;
    if (c == 0x179 || c == 0x17B || c == 0x17D) return c + 1;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

// Decides where initcap sees a word end. Beyond ASCII, a character counts when it has a case pair
// here or lies from 0xC0 to 0x24F, apart from the signs 0xD7 and 0xF7. The range admits letters
// without a pair, such as ß.
bool isAlnum(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return upperOf(c) != c || lowerOf(c) != c || (c >= 0xAA && c != 0xD7 && c != 0xF7 && c <= 0x24F && c >= 0xC0);
}

// Decodes one UTF-8 character at `i`; an invalid byte stands for itself
// (negative length marks it so it is copied unchanged).
char32_t decode(std::string_view s, std::size_t i, int& len) {
    unsigned char c = (unsigned char)s[i];
    // The lead byte's top bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
    // continuation byte gives 0, and a sequence cut off by the end of the text is treated the same
    // way.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        len = -1;
        return c;
    }
    // Keeps the lead byte's payload; each continuation byte then adds six bits. For é, C3 leaves
    // 3, and A9 makes it (3 << 6) | 0x29 = 0xE9.
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        unsigned char cc = (unsigned char)s[i + k];
        if ((cc & 0xC0) != 0x80) {
            len = -1;
            return c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    len = n;
    return cp;
}

// The reverse of decode: the first byte carries the length mark and the high bits, the rest six
// bits each. 0xE9 becomes C3 A9.
void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Walks the text once and hands `map` each character with a flag telling whether it starts a word.
// upper() and lower() ignore the flag; initcap() depends on it.
template <class Map>
std::string mapCase(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    bool wordStart = true;
    for (std::size_t i = 0; i < s.size();) {
        int len;
        char32_t cp = decode(s, i, len);
        if (len < 0) {
            // A byte that does not decode is copied through unmapped and separates words.
            out += s[i++];
            wordStart = true;
            continue;
        }
        bool alnum = isAlnum(cp);
        encode(map(cp, wordStart), out);
        // Set from the original character, for the next one. So "o'neil" becomes "O'Neil", while
        // the n in "2nd" stays small because a digit belongs to the word.
        wordStart = !alnum;
        i += std::size_t(len);
    }
    return out;
}

// Byte offsets of the characters of `s`, plus its size at the end.
std::vector<std::size_t> charOffsets(std::string_view s) {
    std::vector<std::size_t> offs;
    offs.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (((unsigned char)s[i] & 0xC0) != 0x80) offs.push_back(i);
    offs.push_back(s.size());
    return offs;
}

// Lets fnSubstr use character positions directly as byte positions and skip building the offsets.
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// Integers take the short way; other values go through Decimal. A result that does not fit 64 bits
// raises 1428. Null is not handled here, so callers test for it first.
std::int64_t intArg(sqlite3_context* ctx, sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    Decimal d;
    decimalArg(ctx, v, d);
    auto i = d.rounded(0, true).toInt64();
    if (!i) throw sql::Error(1428, "argument is out of range");
    return *i;
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, upper(textOf(argv[0])));
}
void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, lower(textOf(argv[0])));
}
void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, initcap(textOf(argv[0])));
}

// SUBSTR(s, p[, n]): p 0 counts as 1, a negative p counts from the end.
void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::string_view s = textOf(argv[0]);
        std::int64_t p = intArg(ctx, argv[1]);
        // A missing length means up to the end; the computation of `end` below is written to cope
        // with this largest value.
        std::int64_t n = argc > 2 ? intArg(ctx, argv[2]) : INT64_MAX;
        if (n < 1) return sqlite3_result_null(ctx);
        bool ascii = isAscii(s);
        std::vector<std::size_t> offs;
        if (!ascii) offs = charOffsets(s);
        auto count = std::int64_t(ascii ? s.size() : offs.size() - 1);
        if (p == 0) p = 1;
        // -1 becomes the last character. A negative position reaching before the start ends up
        // below 1 and gives null, without clamping.
        if (p < 0) p = count + p + 1;
        if (p < 1 || p > count) return sqlite3_result_null(ctx);
        // Compares n with what is left instead of computing p + n first, which would overflow for
        // a missing length. For "hello", p -3 and n 2: p becomes 3, three characters are left, end
        // is 5, and the result is "ll".
        std::int64_t end = n > count - p + 1 ? count + 1 : p + n;
        std::size_t from = ascii ? std::size_t(p - 1) : offs[std::size_t(p - 1)];
        std::size_t to = ascii ? std::size_t(end - 1) : offs[std::size_t(end - 1)];
        resultText(ctx, std::string(s.substr(from, to - from)));
    });
}

// INSTR(s, sub[, from[, nth]]): a negative `from` searches backwards.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::string_view s = textOf(argv[0]), sub = textOf(argv[1]);
        std::int64_t from = argc > 2 ? intArg(ctx, argv[2]) : 1;
        std::int64_t nth = argc > 3 ? intArg(ctx, argv[3]) : 1;
        if (nth < 1) throw sql::Error(1428, "argument '" + std::to_string(nth) + "' is out of range");
        if (from == 0) return sqlite3_result_int64(ctx, 0);
        std::vector<std::size_t> offs = charOffsets(s);
        auto count = std::int64_t(offs.size() - 1);
        // Every position, from 1, where `sub` starts. Hits may overlap: "aa" in "aaa" gives 1 and
        // 2. Both directions then pick from this one ascending list.
        std::vector<std::int64_t> hits;
        for (std::int64_t c = 0; c < count; ++c)
            if (s.compare(offs[std::size_t(c)], sub.size(), sub) == 0 && offs[std::size_t(c)] + sub.size() <= s.size())
                hits.push_back(c + 1);
        std::int64_t found = 0, seen = 0;
        if (from > 0) {
            for (std::int64_t h : hits)
                if (h >= from && ++seen == nth) {
                    found = h;
                    break;
                }
        } else {
            // -1 means the last character. For "an" in "banana" the hits are 2 and 4; from -1
            // starts at 6 and finds 4 first, then 2 for the second occurrence.
            std::int64_t start = count + from + 1;
            for (auto it = hits.rbegin(); it != hits.rend(); ++it)
                if (*it <= start && ++seen == nth) {
                    found = *it;
                    break;
                }
        }
        sqlite3_result_int64(ctx, found);
    });
}

// Counts the bytes that are not continuation bytes, which gives the length in characters without
// allocating offsets.
std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

[[noreturn]] void tooLong() { throw sql::Error(1489, "result of string concatenation is too long"); }

// REPLACE(s, a[, b]): a null `a` leaves s, a null or missing `b` removes.
// The result's length is known before it is built.
void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string_view s = textOf(argv[0]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return resultText(ctx, std::string(s));
    std::string_view a = textOf(argv[1]);
    std::string_view b = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? textOf(argv[2]) : std::string_view();
    std::size_t hits = 0;
    for (std::size_t i = 0, hit; (hit = s.find(a, i)) != std::string_view::npos; i = hit + a.size()) ++hits;
    // Subtracting first cannot go below zero, since the counted hits do not overlap. Replacing
    // "an" by "x" in "banana" gives 6 - 2 * 2 + 2 * 1 = 4, for "bxxa".
    std::size_t chars = charCount(s) - hits * charCount(a) + hits * charCount(b);
    if (chars > kMaxTextChars) tooLong();
    std::string out;
    // The same sum in bytes, so the string is allocated once.
    out.reserve(s.size() - hits * a.size() + hits * b.size());
    std::size_t i = 0;
    for (std::size_t hit; (hit = s.find(a, i)) != std::string_view::npos; i = hit + a.size()) {
        out += s.substr(i, hit - i);
        out += b;
    }
    // The tail after the last hit, or the whole text when there was none.
    out += s.substr(i);
    resultText(ctx, out);
}

// a || b || ...: nulls are skipped, all null is null, and the result is at
// most a text's length.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::size_t bytes = 0, chars = 0;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
        std::string_view p = textOf(argv[i]);
        bytes += p.size();
        chars += charCount(p);
        // Tested while adding up, before anything is copied, so an oversized result costs no
        // allocation.
        if (chars > kMaxTextChars) tooLong();
    }
    // Zero bytes covers both all arguments null and texts that are all empty.
    if (bytes == 0) return sqlite3_result_null(ctx);
    std::string out;
    out.reserve(bytes);
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL) out += textOf(argv[i]);
    resultText(ctx, out);
}

// Shared by LPAD and RPAD; `left` only decides on which side the padding goes. The width counts
// characters, not bytes.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        std::string_view s = textOf(argv[0]);
        std::int64_t n = intArg(ctx, argv[1]);
        std::string fill = argc > 2 ? std::string(textOf(argv[2])) : " ";
        // A width below 1 or an empty fill gives null, even when the text would already have been
        // long enough.
        if (n < 1 || fill.empty()) return sqlite3_result_null(ctx);
        // Oracle's SQL cuts a padded text at the longest text it holds.
        n = std::min<std::int64_t>(n, std::int64_t(kMaxTextChars));
        std::vector<std::size_t> offs = charOffsets(s);
        auto count = std::int64_t(offs.size() - 1);
        // A text that is too long loses its end on either side of padding: width 3 turns "hello"
        // into "hel" for LPAD as well.
        if (count >= n) return resultText(ctx, std::string(s.substr(0, offs[std::size_t(n)])));
        std::vector<std::size_t> fillOffs = charOffsets(fill);
        std::int64_t need = n - count, fillCount = std::int64_t(fillOffs.size() - 1);
        std::string padding;
        // The fill is repeated by whole characters and may stop partway through. Width 5 with "ab"
        // pads "7" by four characters, giving "abab7" on the left.
        for (std::int64_t k = 0; k < need; ++k) {
            std::size_t c = std::size_t(k % fillCount);
            padding += fill.substr(fillOffs[c], fillOffs[c + 1] - fillOffs[c]);
        }
        resultText(ctx, left ? padding + std::string(s) : std::string(s) + padding);
    });
}

void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, true); }
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, false); }

// Bounds of the texts a LIKE pattern can match: its literal prefix and that
// prefix followed by a byte that no UTF-8 text holds.
std::string_view likePrefix(std::string_view p) { return p.substr(0, p.find_first_of("%_")); }

// For 'AB%C' the lower bound is "AB". A pattern opening with a wildcard has an empty prefix, which
// goes to SQLite as a zero-length text rather than null, because comparing with null would be
// null.
void fnLikeLo(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string_view prefix = likePrefix(textOf(argv[0]));
    sqlite3_result_text(ctx, prefix.data(), int(prefix.size()), SQLITE_TRANSIENT);
}

void fnLikeHi(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string hi(likePrefix(textOf(argv[0])));
    // 0xFF sorts after any byte of valid UTF-8, so "AB" followed by it lies above every such text
    // that begins with "AB".
    hi += '\xFF';
    // SQLITE_TRANSIENT makes SQLite take its own copy; `hi` is gone once this function returns.
    sqlite3_result_text(ctx, hi.data(), int(hi.size()), SQLITE_TRANSIENT);
}

// A text stored into a column of at most n characters.
void fnCheckLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string_view s = textOf(argv[0]);
    // The limit is in characters: "ação" has 4 and fits a limit of 4 although it takes 6 bytes.
    std::size_t count = charCount(s);
    auto max = std::size_t(sqlite3_value_int64(argv[1]));
    if (count > max)
        return resultError(ctx, sql::Error(12899, "value too large for column " + std::string(textOf(argv[2])) +
                                                      " (actual: " + std::to_string(count) +
                                                      ", maximum: " + std::to_string(max) + ")"));
    // Hands back the argument itself, so a value that fits is stored unchanged.
    sqlite3_result_value(ctx, argv[0]);
}

// Takes an error number and a message from SQL and ends the statement with them.
void fnRaise(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultError(ctx, sql::Error(sqlite3_value_int(argv[0]), std::string(textOf(argv[1]))));
}

}  // namespace

std::string upper(std::string_view text) {
    return mapCase(text, [](char32_t c, bool) { return upperOf(c); });
}

std::string lower(std::string_view text) {
    return mapCase(text, [](char32_t c, bool) { return lowerOf(c); });
}

std::string initcap(std::string_view text) {
    // Letters after the first are lowered as well, so "SÃO PAULO" becomes "São Paulo".
    return mapCase(text, [](char32_t c, bool wordStart) { return wordStart ? upperOf(c) : lowerOf(c); });
}

namespace {

// The letter without its accent, for the Latin letters with diacritics.
char32_t baseLetter(char32_t c) {
    static const char* const latin1 =  // U+00E0 .. U+00FF, lower case
        "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    // The table covers small letters only, so callers must lower the character first. 0xF7 is the
    // division sign and keeps its own code.
    if (c >= 0xE0 && c <= 0xFF && c != 0xF7) return char32_t(latin1[c - 0xE0]);
    return c;
}

// One level of the linguistic order: 1 compares letters apart from case and
// accents, 2 apart from case only, 3 byte for byte.
int compareLevel(std::string_view a, std::string_view b, int level) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        int la = 0, lb = 0;
        char32_t ca = decode(a, i, la), cb = decode(b, j, lb);
        if (level <= 2) {
            // Must come before baseLetter(), whose table starts at 0xE0: Á becomes á here and only
            // then a.
            ca = lowerOf(ca);
            cb = lowerOf(cb);
        }
        if (level == 1) {
            ca = baseLetter(ca);
            cb = baseLetter(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        // The two sides advance separately, because letters equal at this level may differ in
        // bytes: "a" takes one and "á" two. An invalid byte counts as one.
        i += std::size_t(la < 0 ? 1 : la);
        j += std::size_t(lb < 0 ? 1 : lb);
    }
    // One text is a prefix of the other at this level, and the shorter sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// A later level is consulted only when the earlier ones tie over the whole text. "cafe" and "café"
// tie at level 1 and are split at level 2; "Ana" and "ana" are split at level 3, with the capital
// first.
int collateLinguistic(void*, int na, const void* pa, int nb, const void* pb) {
    const std::string_view a(static_cast<const char*>(pa), std::size_t(na));
    const std::string_view b(static_cast<const char*>(pb), std::size_t(nb));
    for (int level = 1; level <= 3; ++level)
        if (int c = compareLevel(a, b, level)) return c;
    return 0;
}

}  // namespace

// Gives C++ callers the same order that ORA_SORT gives SQL, so sorting on either side agrees.
int compareLinguistic(std::string_view a, std::string_view b) {
    return collateLinguistic(nullptr, int(a.size()), a.data(), int(b.size()), b.data());
}

void registerText(sqlite3* db, SessionState* state) {
    // ORDER BY of text: the order of the session's language, where "Água"
    // comes between "Adiantamento" and "Banco" and case and accents only
    // break ties; digits and punctuation keep their code order.
    sqlite3_create_collation(db, "ORA_SORT", SQLITE_UTF8, nullptr, collateLinguistic);
    // Deterministic lets SQLite evaluate a call with constant arguments once per statement, so
    // these functions must depend on their arguments alone.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ora_upper", 1, flags, state, safe<fnUpper>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_lower", 1, flags, state, safe<fnLower>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_initcap", 1, flags, state, safe<fnInitcap>, nullptr, nullptr);
    for (int n : {2, 3}) {
        sqlite3_create_function(db, "ora_substr", n, flags, state, safe<fnSubstr>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_replace", n, flags, state, safe<fnReplace>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_lpad", n, flags, state, safe<fnLpad>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_rpad", n, flags, state, safe<fnRpad>, nullptr, nullptr);
    }
    for (int n : {3, 4}) sqlite3_create_function(db, "ora_instr", n, flags, state, safe<fnInstr>, nullptr, nullptr);
    // -1 accepts any number of arguments, so a whole chain of || can be one call with one length
    // check.
    sqlite3_create_function(db, "ora_concat", -1, flags, state, safe<fnConcat>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_check_length", 3, flags, state, safe<fnCheckLength>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_like_lo", 1, flags, state, safe<fnLikeLo>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_like_hi", 1, flags, state, safe<fnLikeHi>, nullptr, nullptr);
    // Not deterministic: SQLite must not evaluate it ahead of the CASE
    // branch that calls it.
    sqlite3_create_function(db, "ora_raise", 2, SQLITE_UTF8, state, safe<fnRaise>, nullptr, nullptr);
}

// SQLite keeps functions and collations per connection, so this has to run on each connection
// whose SQL uses them. `state` reaches the text and regex functions as their user data and must
// outlive the connection's use of them.
void registerRuntime(sqlite3* db, SessionState* state) {
    registerNumbers(db, state);
    registerDates(db, state);
    registerText(db, state);
    registerMemo(db);
    registerMath(db, state);
    registerCharacters(db, state);
    registerRegex(db, state);
}

}  // namespace suitedb::runtime
