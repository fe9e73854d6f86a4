// Pieces shared by the data writers: a deterministic random source, the
// journal writer that keeps the monthly totals equal to the journal, and
// the file handling.
#pragma once

#include "../schema/sqlite_util.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace suitedb::datagen {

// splitmix64: the same numbers on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) / double(1ull << 53); }  // [0, 1)
    int below(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t m_state;
};

// A seed for one independent stream, mixed from a base seed and some keys.
std::uint64_t mixSeed(std::uint64_t seed, std::initializer_list<std::int64_t> keys);

struct Line {
    std::int64_t account;
    std::int64_t branch;  // ID_FILIAL; 0 for the head office (stored as null)
    char type;            // 'D' or 'C'
    std::int64_t cents;   // > 0
};

struct Entry {
    int year, month, day;
    int origin;
    int company;
    std::string history;
    std::vector<Line> lines;
};

// Writes journal entries (in date order) and, month by month, the monthly
// totals of KORVA_FIS.SALDO_CONTA summed from those same entries.
class LedgerWriter {
public:
    explicit LedgerWriter(sqlite3* db);
    ~LedgerWriter();

    void post(const Entry& entry);  // balanced entries only
    // Running balance (debit positive, cents) of an account at a branch.
    std::int64_t balance(std::int64_t account, std::int64_t branch) const;
    // Year-end closing (origin 9) on 31 December: for each branch, one entry
    // that brings every listed account to zero against `target`.
    void closeYear(int year, int company, const std::vector<std::int64_t>& accounts,
                   const std::vector<std::int64_t>& branches, std::int64_t target);
    void finish();  // writes the last month's totals

private:
    struct Key {
        std::int64_t account, branch;
        bool operator<(const Key& o) const { return account != o.account ? account < o.account : branch < o.branch; }
    };
    struct Totals {
        std::int64_t debit = 0, credit = 0;
    };
    void flushMonth();

    sqlite3* m_db;
    schema::Query m_entry, m_item, m_total;
    std::int64_t m_nextEntry = 1, m_nextItem = 1;
    int m_year = 0, m_month = 0;
    std::map<Key, Totals> m_monthTotals;
    std::map<Key, std::int64_t> m_balances;
};

// The ECD's nature of a company's accounts, by classification prefix.
struct Nature {
    const char* classification;
    const char* nature;  // COD_NAT: "01" to "09"
};
void writeNatures(sqlite3* db, int company, const std::vector<Nature>& natures);

void bindAmount(schema::Query& q, int index, std::int64_t cents);
std::string isoDate(int year, int month, int day);  // 'YYYY-MM-DD 00:00:00'

// CNPJ and CPF with their check digits, unformatted.
std::string cnpj(const std::string& base8, int order);
std::string cpf(const std::string& base9);
std::string formatCpf(const std::string& digits);  // 000.000.000-00

// Opens a new database file beside `path`, creates the schema, and on
// finish() analyses it and renames it onto `path`.
class NewDatabase {
public:
    explicit NewDatabase(const std::string& path);
    ~NewDatabase();
    sqlite3* db() const { return m_db; }
    void finish();

private:
    std::string m_path, m_temp;
    sqlite3* m_db = nullptr;
};

}  // namespace suitedb::datagen
