#include "ledger.h"

#include "suitedb/contract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace suitedb::datagen {

std::uint64_t mixSeed(std::uint64_t seed, std::initializer_list<std::int64_t> keys) {
    Random r(seed);
    std::uint64_t h = r.next();
    for (std::int64_t k : keys) {
        Random step(h ^ std::uint64_t(k) * 0x9E3779B97F4A7C15ull);
        h = step.next();
    }
    return h;
}

void writeNatures(sqlite3* db, int company, const std::vector<Nature>& natures) {
    schema::Query q(db, R"(INSERT INTO "KORVA_FIS.NATUREZA_CONTA" (CODIGO_EMPRESA, CLASSIFICACAO, NATUREZA)
                           VALUES (?1, ?2, ?3))");
    for (const Nature& n : natures) q.bind(1, company).bind(2, n.classification).bind(3, n.nature).run();
}

void bindAmount(schema::Query& q, int index, std::int64_t cents) {
    if (cents % 100 == 0)
        q.bind(index, std::int64_t(cents / 100));
    else
        q.bind(index, double(cents) / 100);  // the double nearest to the exact amount
}

std::string isoDate(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", year, month, day);
    return buf;
}

LedgerWriter::LedgerWriter(sqlite3* db)
    : m_db(db),
      m_entry(db, R"(INSERT INTO "KORVA_FIS.LANCAMENTO_CONTABIL"
                         (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, ORIGEM, HISTORICO)
                     VALUES (?1, ?2, ?3, ?4, ?5))"),
      m_item(db, R"(INSERT INTO "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                        (ID_ITEM_LANCAMENTO_CONTABIL, ID_LANCAMENTO_CONTABIL, CODIGO_CONTA_CONTABIL,
                         ID_FILIAL, TIPO, VALOR)
                    VALUES (?1, ?2, ?3, ?4, ?5, ?6))"),
      m_total(db, R"(INSERT INTO "KORVA_FIS.SALDO_CONTA"
                         (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO)
                     VALUES (?1, ?2, ?3, ?4, ?5))") {}

LedgerWriter::~LedgerWriter() = default;

void LedgerWriter::post(const Entry& e) {
    std::int64_t debit = 0, credit = 0;
    for (const Line& l : e.lines) {
        if (l.cents <= 0) throw std::logic_error("journal line without amount: " + e.history);
        (l.type == 'D' ? debit : credit) += l.cents;
    }
    if (debit != credit || e.lines.empty()) throw std::logic_error("unbalanced journal entry: " + e.history);
    if (e.year != m_year || e.month != m_month) {
        if (e.year * 12 + e.month < m_year * 12 + m_month) throw std::logic_error("journal entries out of order");
        flushMonth();
        m_year = e.year;
        m_month = e.month;
    }

    std::int64_t id = m_nextEntry++;
    m_entry.bind(1, id).bind(2, e.company).bind(3, isoDate(e.year, e.month, e.day)).bind(4, e.origin);
    m_entry.bind(5, e.history).run();
    for (const Line& l : e.lines) {
        m_item.bind(1, m_nextItem++).bind(2, id).bind(3, l.account);
        if (l.branch == 0)
            m_item.bindNull(4);
        else
            m_item.bind(4, l.branch);
        m_item.bind(5, std::string(1, l.type));
        bindAmount(m_item, 6, l.cents);
        m_item.run();

        Totals& t = m_monthTotals[{l.account, l.branch}];
        (l.type == 'D' ? t.debit : t.credit) += l.cents;
        m_balances[{l.account, l.branch}] += l.type == 'D' ? l.cents : -l.cents;
    }
}

std::int64_t LedgerWriter::balance(std::int64_t account, std::int64_t branch) const {
    auto it = m_balances.find({account, branch});
    return it == m_balances.end() ? 0 : it->second;
}

void LedgerWriter::closeYear(int year, int company, const std::vector<std::int64_t>& accounts,
                             const std::vector<std::int64_t>& branches, std::int64_t target) {
    for (std::int64_t branch : branches) {
        Entry e{year, 12, 31, 9, company, "Encerramento do exercício - apuração do resultado", {}};
        std::int64_t net = 0;
        for (std::int64_t account : accounts) {
            std::int64_t b = balance(account, branch);
            if (b == 0) continue;
            e.lines.push_back({account, branch, b > 0 ? 'C' : 'D', b > 0 ? b : -b});
            net += b;
        }
        if (e.lines.empty()) continue;
        if (net != 0) e.lines.push_back({target, branch, net > 0 ? 'D' : 'C', net > 0 ? net : -net});
        post(e);
    }
}

void LedgerWriter::flushMonth() {
    if (m_monthTotals.empty()) return;
    std::string date = isoDate(m_year, m_month, 1);
    for (const auto& [key, t] : m_monthTotals) {
        m_total.bind(1, key.account).bind(2, date);
        if (key.branch == 0)
            m_total.bindNull(3);
        else
            m_total.bind(3, key.branch);
        bindAmount(m_total, 4, t.debit);
        bindAmount(m_total, 5, t.credit);
        m_total.run();
    }
    m_monthTotals.clear();
}

void LedgerWriter::finish() { flushMonth(); }

std::string cnpj(const std::string& base8, int order) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%04d", base8.c_str(), order);
    std::string d = buf;
    auto digit = [&](const int* weights, int n) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += (d[i] - '0') * weights[i];
        int r = sum % 11;
        return char('0' + (r < 2 ? 0 : 11 - r));
    };
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    d += digit(w1, 12);
    d += digit(w2, 13);
    return d;
}

std::string cpf(const std::string& base9) {
    std::string d = base9;
    for (int len = 9; len <= 10; ++len) {
        int sum = 0;
        for (int i = 0; i < len; ++i) sum += (d[i] - '0') * (len + 1 - i);
        int r = sum % 11;
        d += char('0' + (r < 2 ? 0 : 11 - r));
    }
    return d;
}

std::string formatCpf(const std::string& s) {
    return s.substr(0, 3) + '.' + s.substr(3, 3) + '.' + s.substr(6, 3) + '-' + s.substr(9, 2);
}

NewDatabase::NewDatabase(const std::string& path) : m_path(path) {
    namespace fs = std::filesystem;
    if (fs::exists(path)) throw std::runtime_error(path + " already exists");
    m_temp = path + ".part-" + std::to_string(::getpid());
    fs::remove(m_temp);
    // The file holds password hashes: readable by its owner only, from its
    // first byte (SQLite gives its journal the same mode).
    int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + m_temp + ": " + std::strerror(errno));
    ::close(fd);
    if (sqlite3_open_v2(m_temp.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot create " + m_temp + ": " + msg);
    }
    try {
        // Nothing to protect until the file is renamed into place.
        schema::exec(m_db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;");
        createSchema(m_db);
        // Running balances are made once from all the monthly totals.
        suspendRunningBalances(m_db);
        schema::exec(m_db, "BEGIN");
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        std::filesystem::remove(m_temp);
        throw;
    }
}

NewDatabase::~NewDatabase() {
    if (m_db) {
        sqlite3_close(m_db);
        std::filesystem::remove(m_temp);
    }
}

void NewDatabase::finish() {
    rebuildRunningBalances(m_db);
    schema::exec(m_db, "COMMIT");
    // Statistics for the query planner, then a plain rollback-journal file
    // that can be copied as it is.
    schema::exec(m_db, "ANALYZE; PRAGMA journal_mode = DELETE;");
    if (sqlite3_close(m_db) != SQLITE_OK) throw std::runtime_error("cannot close " + m_temp);
    m_db = nullptr;
    std::filesystem::rename(m_temp, m_path);
}

}  // namespace suitedb::datagen
