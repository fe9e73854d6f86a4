// CHAR(n) values (blank-padded store, comparison and CAST), TRANSLATE,
// ASCII, CHR, TRIM's one-character set, LISTAGG, and the session's NLS
// parameters as NLS_SESSION_PARAMETERS shows them.
#include "internal.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace suitedb::runtime {

namespace {

// The characters of UTF-8 text, each as its bytes.
std::vector<std::string_view> characters(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i + 1;
        while (j < s.size() && ((unsigned char)s[j] & 0xC0) == 0x80) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::int64_t lengthArg(sqlite3_context* ctx, sqlite3_value* v) {
    Decimal d;
    decimalArg(ctx, v, d);
    auto n = d.rounded(0, true).toInt64();
    return n ? *n : 0;
}

// A value stored into CHAR(n), already no longer than n: padded with blanks.
void fnCharPad(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s(textOf(argv[0]));
    std::int64_t n = lengthArg(ctx, argv[1]);
    std::size_t chars = charCount(s);
    if (n > 0 && chars < std::size_t(n)) s.append(std::size_t(n) - chars, ' ');
    resultText(ctx, s);
}

// Blank-padded comparison of two CHAR values: the shorter is padded with
// blanks, then they compare byte by byte.
void fnCharCompare(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string a(textOf(argv[0])), b(textOf(argv[1]));
    if (a.size() < b.size()) a.append(b.size() - a.size(), ' ');
    if (b.size() < a.size()) b.append(a.size() - b.size(), ' ');
    int c = a.compare(b);
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// CAST(text AS VARCHAR2(n) | CHAR(n)): refused when longer than n
// (trailing blanks past n are dropped), CHAR padded.
void fnCastText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s(textOf(argv[0]));
    std::size_t n = std::size_t(std::max<std::int64_t>(0, lengthArg(ctx, argv[1])));
    bool fixed = sqlite3_value_int(argv[2]) != 0;
    while (charCount(s) > n && !s.empty() && s.back() == ' ') s.pop_back();
    if (charCount(s) > n) throw sql::Error(25137, "Data value out of range");
    if (fixed && charCount(s) < n) s.append(n - charCount(s), ' ');
    resultText(ctx, s);
}

// TRIM(c FROM x): c must be one character.
void fnTrimSet(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (charCount(textOf(argv[0])) != 1) throw sql::Error(30001, "trim set should have only one character");
    sqlite3_result_value(ctx, argv[0]);
}

// TRANSLATE(x, from, to): each character of `from` becomes the one at its
// place in `to`, or goes when `to` is shorter.
void fnTranslate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto from = characters(textOf(argv[1])), to = characters(textOf(argv[2]));
    std::string out;
    for (std::string_view c : characters(textOf(argv[0]))) {
        auto at = std::find(from.begin(), from.end(), c);
        if (at == from.end()) {
            out += c;
            continue;
        }
        std::size_t k = std::size_t(at - from.begin());
        if (k < to.size()) out += to[k];
    }
    resultText(ctx, out);
}

// ASCII(x): the code of x's first character in the database character set
// (UTF-8): its bytes as one number, as Oracle's AL32UTF8 databases answer.
void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto chars = characters(textOf(argv[0]));
    std::int64_t code = 0;
    for (unsigned char b : chars.front()) code = code * 256 + b;
    sqlite3_result_int64(ctx, code);
}

// CHR(n): the character whose UTF-8 bytes make n.
void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Decimal d;
    if (!decimalArg(ctx, argv[0], d)) return sqlite3_result_null(ctx);
    auto n = d.rounded(0, true).toInt64();
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL) throw sql::Error(1428, "argument '" + d.toString() + "' is out of range");
    std::string s;
    for (std::int64_t v = *n; v > 0; v >>= 8) s.insert(s.begin(), char(v & 0xFF));
    if (s.empty()) s.push_back('\0');
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// NLS_SESSION_PARAMETERS: the session's values, and the suite's fixed ones
// (Brazilian Portuguese, Brazil).
void fnNls(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const SessionState& s = session(ctx);
    std::string_view p = textOf(argv[0]);
    std::string language = s.dateLanguage;
    std::string v;
    if (p == "NLS_LANGUAGE" || p == "NLS_DATE_LANGUAGE") v = language;
    else if (p == "NLS_TERRITORY" || p == "NLS_ISO_CURRENCY") v = "BRAZIL";
    else if (p == "NLS_CURRENCY") v = "R$";
    else if (p == "NLS_DUAL_CURRENCY") v = "Cr$";
    else if (p == "NLS_NUMERIC_CHARACTERS") v = std::string{s.decimalSeparator, s.groupSeparator};
    else if (p == "NLS_CALENDAR") v = "GREGORIAN";
    else if (p == "NLS_DATE_FORMAT") v = s.dateFormat;
    else if (p == "NLS_SORT") v = "WEST_EUROPEAN";
    else if (p == "NLS_TIME_FORMAT") v = "HH24:MI:SSXFF";
    else if (p == "NLS_TIMESTAMP_FORMAT") v = "DD/MM/RR HH24:MI:SSXFF";
    else if (p == "NLS_TIME_TZ_FORMAT") v = "HH24:MI:SSXFF TZR";
    else if (p == "NLS_TIMESTAMP_TZ_FORMAT") v = "DD/MM/RR HH24:MI:SSXFF TZR";
    else if (p == "NLS_COMP") v = "BINARY";
    else if (p == "NLS_LENGTH_SEMANTICS") v = "BYTE";
    else if (p == "NLS_NCHAR_CONV_EXCP") v = "FALSE";
    resultText(ctx, v);
}

// LISTAGG(DISTINCT? value, separator) WITHIN GROUP (ORDER BY keys): the
// values in the keys' order, nulls left out, at most 4000 characters
// (ORA-01489). `shape` has three letters per key: A or D, nulls F(irst) or
// L(ast), T for text in the linguistic order or B for bytes (number keys
// and dates).
struct ListAgg {
    struct Row {
        std::string value;
        std::vector<std::pair<bool, std::string>> keys;  // null, bytes
    };
    std::vector<Row> rows;
    std::string separator;
    std::string shape;
    bool distinct = false;
};

ListAgg* listAgg(sqlite3_context* ctx, bool create) {
    auto** slot = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, create ? int(sizeof(ListAgg*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new ListAgg;
    return *slot;
}

void listAggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    ListAgg* a = listAgg(ctx, true);
    if (!a) return sqlite3_result_error_nomem(ctx);
    a->distinct = sqlite3_value_int(argv[0]) != 0;
    if (sqlite3_value_type(argv[2]) != SQLITE_NULL) a->separator = std::string(textOf(argv[2]));
    a->shape = std::string(textOf(argv[3]));
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    ListAgg::Row row;
    row.value = std::string(textOf(argv[1]));
    for (int i = 4; i < argc; ++i) {
        bool null = sqlite3_value_type(argv[i]) == SQLITE_NULL;
        std::string bytes = null ? "" : sqlite3_value_type(argv[i]) == SQLITE_BLOB
                                            ? std::string(static_cast<const char*>(sqlite3_value_blob(argv[i])),
                                                          std::size_t(sqlite3_value_bytes(argv[i])))
                                            : std::string(textOf(argv[i]));
        row.keys.emplace_back(null, std::move(bytes));
    }
    a->rows.push_back(std::move(row));
}

void listAggFinal(sqlite3_context* ctx) {
    std::unique_ptr<ListAgg> a(listAgg(ctx, false));
    if (!a || a->rows.empty()) return sqlite3_result_null(ctx);
    const std::string& shape = a->shape;
    std::stable_sort(a->rows.begin(), a->rows.end(), [&](const ListAgg::Row& x, const ListAgg::Row& y) {
        for (std::size_t k = 0; k < x.keys.size() && 3 * k + 2 < shape.size(); ++k) {
            bool desc = shape[3 * k] == 'D', nullsFirst = shape[3 * k + 1] == 'F', text = shape[3 * k + 2] == 'T';
            const auto &kx = x.keys[k], &ky = y.keys[k];
            if (kx.first != ky.first) return kx.first == nullsFirst;
            if (kx.first) continue;
            int c = text ? compareLinguistic(kx.second, ky.second) : kx.second.compare(ky.second);
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
    });
    std::string out;
    std::vector<std::string_view> seen;
    bool first = true;
    for (const auto& row : a->rows) {
        if (a->distinct) {
            if (std::find(seen.begin(), seen.end(), row.value) != seen.end()) continue;
            seen.push_back(row.value);
        }
        if (!first) out += a->separator;
        first = false;
        out += row.value;
        if (charCount(out) > kMaxTextChars) throw sql::Error(1489, "result of string concatenation is too long");
    }
    resultText(ctx, out);
}

}  // namespace

void registerCharacters(sqlite3* db, SessionState* state) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ora_char_pad", 2, flags, state, safe<fnCharPad>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_char_cmp", 2, flags, state, safe<fnCharCompare>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_cast_text", 3, flags, state, safe<fnCastText>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_trim_set", 1, flags, state, safe<fnTrimSet>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_translate", 3, flags, state, safe<fnTranslate>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_ascii", 1, flags, state, safe<fnAscii>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_chr", 1, flags, state, safe<fnChr>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_nls", 1, SQLITE_UTF8, state, safe<fnNls>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_listagg", -1, SQLITE_UTF8, state, nullptr, safe<listAggStep>,
                            safeFinal<listAggFinal>);
}

}  // namespace suitedb::runtime
