// The SQLite functions that translated statements call: Oracle built-ins,
// implicit conversions by the session's NLS settings, and exact decimal
// arithmetic (ora_add, ora_sub, ora_mul and the aggregate ora_sum, also a
// window function). Values follow the storage conventions of contract.h.
//
// The pure helpers below are what those functions are made of; errors are
// suitedb::sql::Error with Oracle's text.
#pragma once

#include "suitedb/contract.h"
#include "suitedb/decimal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_value;

namespace suitedb::runtime {

// Registers every runtime function on `db`; they read the NLS settings of
// `state`, which must outlive the connection.
void registerRuntime(sqlite3* db, SessionState* state);

struct Nls {
    char decimal = ',';
    char group = '.';
    std::string dateFormat = "DD/MM/YYYY";
    std::string dateLanguage = "BRAZILIAN PORTUGUESE";
};
Nls nlsOf(const SessionState& state);

// --- numbers ---

// Implicit conversion of text to a number: blanks around, a sign, digits
// with `decimal` as separator, an exponent. Nothing for anything else.
std::optional<Decimal> textToNumber(std::string_view text, char decimal);
// TO_NUMBER(text, format).
Decimal toNumber(std::string_view text, std::string_view format, const Nls& nls);
// TO_CHAR(n): shortest form, Oracle's way (0,5 is ",5").
std::string numberToText(const Decimal& n, const Nls& nls);
// TO_CHAR(n, format) with 9 0 , . D G S MI PR FM $.
std::string formatNumber(const Decimal& n, std::string_view format, const Nls& nls);
// ROUND / TRUNC to `digits` decimals (negative: to tens, hundreds...).
Decimal roundDecimal(const Decimal& n, int digits, bool truncate);

// A sum kept exact, for SUM and AVG and for the previous balances: whole
// cents in 64 bits while the terms are amounts (the usual case, and a fast
// one), any other term in a Decimal beside them. Small, as the previous
// balances keep one per account and branch.
class ExactSum {
public:
    // Adds (sign 1) or subtracts (sign -1) an integer or real value that is
    // whole cents; false, adding nothing, for any other value.
    bool addCents(sqlite3_value* v, int sign);
    // Adds a term; ORA-01426 when the sum leaves NUMBER's range.
    void add(const Decimal& d);
    // The sum in cents while every term was whole cents.
    std::optional<std::int64_t> cents() const { return m_rest ? std::nullopt : std::optional(m_cents); }
    Decimal total() const;

private:
    std::int64_t m_cents = 0;
    std::unique_ptr<Decimal> m_rest;  // made by the first term that is not whole cents
};

// --- dates ---

struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// 'YYYY-MM-DD HH:MM:SS' (or 'YYYY-MM-DD'), as dates are stored.
std::optional<DateTime> parseStored(std::string_view text);
std::string storedText(const DateTime& d);
// TO_DATE(text, format) in a date language ("PORTUGUESE", "AMERICAN"...);
// fields the format leaves out default as Oracle's do, from `now`.
DateTime toDate(std::string_view text, std::string_view format, std::string_view language, const DateTime& now);
// TO_CHAR(date, format) in a date language.
std::string formatDate(const DateTime& d, std::string_view format, std::string_view language);
// The language that an NLS parameter text such as
// "nls_date_language=Portuguese" names, or `fallback` when it names none.
std::string dateLanguageOf(std::string_view nlsParams, const std::string& fallback);

// --- text ---

std::string upper(std::string_view text);  // Latin letters with accents included
std::string lower(std::string_view text);
std::string initcap(std::string_view text);
// The order in which ORDER BY sorts text (collation ORA_SORT): letters apart
// from case and accents first, then accents, then case.
int compareLinguistic(std::string_view a, std::string_view b);

}  // namespace suitedb::runtime
