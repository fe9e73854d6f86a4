// The suite's PL/SQL packages as SQLite functions (internal to suitedb).
//
// Every routine of routines() is registered on each connection with a
// Context as its user data: the connection's SessionState plus the caches
// that keep the trial balance's per-row calls cheap.
#pragma once

#include "suitedb/contract.h"
#include "suitedb/decimal.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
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

// A number as the routines hand it back: whole cents as an integer or a
// double, any other sum exactly.
struct Amount {
    bool integral = true;
    std::int64_t whole = 0;
    double real = 0;
    std::shared_ptr<const Decimal> exact;  // when set, the value
};

// Ids to small numbers, by open addressing with linear probing: the trial
// balance looks up hundreds of thousands of accounts per statement, and
// node-based maps spend most of that time chasing pointers.
class IdIndex {
public:
    std::uint32_t* find(std::int64_t id) {
        if (m_used == 0) return nullptr;
        for (std::size_t i = slot(id);; i = (i + 1) & m_mask) {
            Entry& e = m_entries[i];
            if (!e.used) return nullptr;
            if (e.id == id) return &e.value;
        }
    }
    // The value of `id`, 0 when it was not there yet.
    std::uint32_t& operator[](std::int64_t id) {
        if ((m_used + 1) * 2 > m_entries.size()) grow();
        for (std::size_t i = slot(id);; i = (i + 1) & m_mask) {
            Entry& e = m_entries[i];
            if (!e.used) {
                e.used = true;
                e.id = id;
                ++m_used;
                return e.value;
            }
            if (e.id == id) return e.value;
        }
    }

private:
    struct Entry {
        std::int64_t id = 0;
        std::uint32_t value = 0;
        bool used = false;
    };
    std::size_t slot(std::int64_t id) const {
        std::uint64_t z = std::uint64_t(id) * 0x9E3779B97F4A7C15ull;
        return std::size_t(z ^ (z >> 29)) & m_mask;
    }
    void grow() {
        std::vector<Entry> old = std::move(m_entries);
        m_entries.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
        m_mask = m_entries.size() - 1;
        m_used = 0;
        for (const Entry& e : old)
            if (e.used) (*this)[e.id] = e.value;
    }

    std::vector<Entry> m_entries;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

// Values per account and branch selector (1 the head office, a branch id + 1
// a branch): accounts through an IdIndex, then the account's few selectors
// side by side. The monthly totals come grouped by account, so filling this
// touches little memory.
template <class V>
class BalanceTable {
public:
    V* find(std::int64_t account, std::int64_t selector) {
        std::uint32_t* i = m_accounts.find(account);
        if (!i) return nullptr;
        for (auto& [s, v] : m_rows[*i - 1])
            if (s == selector) return &v;
        return nullptr;
    }
    V& operator()(std::int64_t account, std::int64_t selector) {
        std::uint32_t& i = m_accounts[account];
        if (i == 0) {
            m_rows.emplace_back();
            m_ids.push_back(account);
            i = std::uint32_t(m_rows.size());
        }
        auto& row = m_rows[i - 1];
        for (auto& [s, v] : row)
            if (s == selector) return v;
        return row.emplace_back(selector, V{}).second;
    }
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            for (const auto& [s, v] : m_rows[i]) f(m_ids[i], s, v);
    }

private:
    IdIndex m_accounts;  // index + 1 into m_rows
    std::vector<std::int64_t> m_ids;
    std::vector<std::vector<std::pair<std::int64_t, V>>> m_rows;
};

// Previous balances of every (account, branch selector) before one date.
struct BalanceSet {
    Stamp stamp;
    std::string date;
    BalanceTable<Amount> values;
};

struct Context {
    SessionState* state = nullptr;
    std::uint64_t localChanges = 0;

    bool treeValid = false;
    Stamp treeStamp;
    std::unordered_set<std::int64_t> accountsWithChildren;

    std::vector<std::shared_ptr<BalanceSet>> balances;  // most recently used first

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
