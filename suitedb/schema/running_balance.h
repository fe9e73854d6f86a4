// Running balances: for every account and every date of its monthly totals
// (KORVA_FIS.SALDO_CONTA), the balance of each of its branches up to and
// including that date, kept by triggers in the same statement (and so the
// same transaction) as each change of the monthly totals. A balance before
// a date is then one row per account, whatever the history behind it.
//
// "SUITE.SALDO_ACUMULADO" (CODIGO_CONTA_CONTABIL, DATA, SALDOS): SALDOS is a
// JSON object from branch id (0 for the head office) to the balance in
// cents, debits positive, or "x" where a monthly total was not whole cents
// within 64 bits; such balances are summed exactly from the monthly totals
// instead. The triggers are plain SQL, so any writer of the file keeps the
// table, also one that knows nothing of it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suitedb::running {

// Creates the table and its triggers in a new, empty file.
void create(sqlite3* db);

// Whether the table and all its triggers are in place (cheap; cached per
// schema version by the caller if needed).
bool ready(sqlite3* db);

// Makes the table again from the monthly totals and (re)creates the
// triggers, inside the caller's transaction. Returns the rows written.
std::int64_t rebuild(sqlite3* db);

// Drops the triggers, for writing many monthly totals at once; rebuild()
// puts them back. Without them ready() is false and nothing trusts the table.
void suspend(sqlite3* db);

// Brings a file made before running balances up to date, once, when it can
// be written: returns what to tell the user, or nothing.
std::optional<std::string> upgrade(sqlite3* db);

// Balances of one account at one branch.
struct Balance {
    std::int64_t branch = 0;  // 0: the head office
    std::int64_t cents = 0;
    bool exact = true;  // false: sum the monthly totals instead
};

// Parses SALDOS; false when the text is not what the triggers write.
bool parse(std::string_view json, std::vector<Balance>& out);

}  // namespace suitedb::running
