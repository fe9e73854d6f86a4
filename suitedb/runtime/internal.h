// Glue shared by the runtime's SQLite functions.
#pragma once

#include "suitedb/runtime/runtime.h"
#include "suitedb/sql/error.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace suitedb::runtime {

inline SessionState& session(sqlite3_context* ctx) {
    return *static_cast<SessionState*>(sqlite3_user_data(ctx));
}

inline std::string_view textOf(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string_view(reinterpret_cast<const char*>(p), std::size_t(sqlite3_value_bytes(v)))
             : std::string_view();
}

inline void resultText(sqlite3_context* ctx, const std::string& s) {
    if (s.empty()) sqlite3_result_null(ctx);  // Oracle's '' is null
    else sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// A number in the storage convention: an integer when integral and within
// 64 bits, else the double whose shortest form is its value, else the blob
// of decimal.h.
inline void resultDecimal(sqlite3_context* ctx, const Decimal& d) {
    switch (d.storage()) {
    case Decimal::Storage::Integer: sqlite3_result_int64(ctx, *d.toInt64()); break;
    case Decimal::Storage::Real: sqlite3_result_double(ctx, d.toDouble()); break;
    case Decimal::Storage::Blob: {
        std::string b = d.blob();
        sqlite3_result_blob(ctx, b.data(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

inline void resultError(sqlite3_context* ctx, const sql::Error& e) { sqlite3_result_error(ctx, e.what(), -1); }

// A numeric argument; text is read by the session's NLS settings. False
// when null; throws ORA-01722 for text that is not a number.
bool decimalArg(sqlite3_context* ctx, sqlite3_value* v, Decimal& out);

// A date argument in the storage convention; false when null. Throws for
// text that is not a stored date.
bool dateArg(sqlite3_value* v, DateTime& out);

// The longest text a function returns, in characters, as Oracle's SQL
// caps VARCHAR2: longer results are cut (RPAD, LPAD) or refused (||,
// REPLACE), so that no call can grow without bound.
inline constexpr std::size_t kMaxTextChars = 4000;

// Runs a function body, turning every failure into the SQLite error that
// carries Oracle's text: no exception may unwind through SQLite.
template <class F>
void guarded(sqlite3_context* ctx, F&& f) {
    try {
        f();
    } catch (const sql::Error& e) {
        resultError(ctx, e);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        resultError(ctx, sql::Error(600, std::string("internal error code, arguments: [runtime], [") + e.what() + "]"));
    } catch (...) {
        resultError(ctx, sql::Error(600, "internal error code, arguments: [runtime]"));
    }
}

// A function registered with SQLite, with its body guarded.
template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void safe(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] { F(ctx, argc, argv); });
}
template <void (*F)(sqlite3_context*)>
void safeFinal(sqlite3_context* ctx) {
    guarded(ctx, [&] { F(ctx); });
}

void registerNumbers(sqlite3* db, SessionState* state);
void registerDates(sqlite3* db, SessionState* state);
void registerText(sqlite3* db, SessionState* state);
void registerMemo(sqlite3* db);
void registerMath(sqlite3* db, SessionState* state);
void registerCharacters(sqlite3* db, SessionState* state);
void registerRegex(sqlite3* db, SessionState* state);

}  // namespace suitedb::runtime
