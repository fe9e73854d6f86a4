// The suite's PL/SQL packages as SQLite functions (internal to suitedb).
//
// Every routine of routines() is registered on each connection with a
// Context as its user data: the connection's SessionState plus the caches
// that keep the trial balance's per-row calls cheap.
#pragma once

#include "suitedb/contract.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace suitedb::packages {

// What cached data was read from. Changes committed by any connection move
// the file's data version; this connection's own changes to the cached tables
// are counted by triggers, twice: in `localChanges` (never goes back) and in
// the temp table suitedb_changes (a rollback restores it). Only a cache read
// inside a write transaction can be undone by a rollback, so only then is the
// transactional count read and compared.
struct Stamp {
    unsigned dataVersion = 0;
    std::uint64_t localChanges = 0;
    bool inWrite = false;             // read inside a write transaction on main
    std::int64_t undoableChanges = 0;  // suitedb_changes.n, when inWrite
};

// A number as the routines hand it back: integral values as SQLite integers.
struct Amount {
    bool integral = true;
    std::int64_t whole = 0;
    double real = 0;
};

struct BalanceKey {
    std::int64_t account;
    std::int64_t selector;  // 1 head office, branch id + 1 for a branch
    bool operator==(const BalanceKey&) const = default;
};
struct BalanceKeyHash {
    std::size_t operator()(const BalanceKey& k) const {
        return std::hash<std::int64_t>()(k.account * 1000003 + k.selector);
    }
};

// Previous balances of every (account, branch selector) before one date.
struct BalanceSet {
    Stamp stamp;
    std::string date;
    std::unordered_map<BalanceKey, Amount, BalanceKeyHash> values;
};

struct Context {
    SessionState* state = nullptr;
    std::uint64_t localChanges = 0;

    bool treeValid = false;
    Stamp treeStamp;
    std::unordered_set<std::int64_t> accountsWithChildren;

    std::vector<BalanceSet> balances;  // most recently used first

    Stamp stamp() const;                 // of the data as it is now
    bool stillValid(const Stamp& cached) const;
};

void registerAll(sqlite3* db, SessionState& state);

// Implementations, one per routine (see the .cpp files for what each does).
void setNlsParameters(sqlite3_context*, int, sqlite3_value**);
void setEmpresa(sqlite3_context*, int, sqlite3_value**);
void getEmpresa(sqlite3_context*, int, sqlite3_value**);
void mensagemErro(sqlite3_context*, int, sqlite3_value**);
void gravaInconsistencia(sqlite3_context*, int, sqlite3_value**);
void zeraInconsistencia(sqlite3_context*, int, sqlite3_value**);
void nivel(sqlite3_context*, int, sqlite3_value**);
void possuiFilhos(sqlite3_context*, int, sqlite3_value**);
void saldoAnterior(sqlite3_context*, int, sqlite3_value**);
void classificacao(sqlite3_context*, int, sqlite3_value**);
void verificaLiberacao(sqlite3_context*, int, sqlite3_value**);

// Helpers shared by the routines.
inline Context& contextOf(sqlite3_context* ctx) { return *static_cast<Context*>(sqlite3_user_data(ctx)); }
// A numeric argument: integer, real, or text in the session's number format.
// Throws std::runtime_error with Oracle's conversion error otherwise.
double numberArg(const SessionState& state, sqlite3_value* v);
std::int64_t integerArg(const SessionState& state, sqlite3_value* v);
// A date argument as 'YYYY-MM-DD HH:MM:SS'.
std::string dateArg(sqlite3_value* v);
void resultNumber(sqlite3_context* ctx, double v);
void resultAmount(sqlite3_context* ctx, const Amount& a);

}  // namespace suitedb::packages
