// Packages KORVA_FIS.PKG_CONTA_CONTABIL and KORVA_FIS.PKG_CONTABILIZACAO: the
// chart of accounts, previous balances and released closings.
#include "routines.h"

#include "../schema/sqlite_util.h"
#include "suitedb/decimal.h"
#include "suitedb/runtime/runtime.h"
#include "suitedb/sql/error.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace suitedb::packages {

namespace {

constexpr std::size_t kCachedDates = 4;

std::string textArg(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_value_bytes(v))) : std::string();
}

// Adds (sign 1) or subtracts (sign -1) a stored number; the sum stays exact.
void addAmount(runtime::ExactSum& sum, sqlite3_value* v, int sign) {
    if (sqlite3_value_type(v) == SQLITE_NULL || sum.addCents(v, sign)) return;
    std::optional<Decimal> d = sqlite3_value_type(v) == SQLITE_INTEGER ? Decimal::fromInt(sqlite3_value_int64(v))
                               : sqlite3_value_type(v) == SQLITE_FLOAT ? Decimal::fromDouble(sqlite3_value_double(v))
                               : sqlite3_value_type(v) == SQLITE_BLOB
                                   ? Decimal::fromBlob(sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)))
                                   : Decimal::parse(textArg(v));
    if (!d) throw std::runtime_error("ORA-01722: invalid number");
    try {
        sum.add(sign < 0 ? d->negated() : *d);
    } catch (const sql::Error& e) {
        throw std::runtime_error(e.what());
    }
}

Amount amountOf(const runtime::ExactSum& sum) {
    Amount a;
    if (auto c = sum.cents()) {
        if (*c % 100 == 0) {
            a.whole = *c / 100;
        } else {
            a.integral = false;
            a.real = double(*c) / 100;
        }
        return a;
    }
    a.integral = false;
    a.exact = std::make_shared<Decimal>(sum.total());
    return a;
}

std::shared_ptr<BalanceSet> balancesBefore(Context& c, const std::string& date) {
    auto& sets = c.balances;
    sets.erase(std::remove_if(sets.begin(), sets.end(), [&](const auto& s) { return !c.stillValid(s->stamp); }),
               sets.end());
    auto it = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s->date == date; });
    if (it != sets.end()) {
        std::rotate(sets.begin(), it, it + 1);
        return sets.front();
    }

    auto set = std::make_shared<BalanceSet>();
    set->stamp = c.stamp();
    set->date = date;
    BalanceTable<runtime::ExactSum> sums;
    schema::Query q(c.state->db, R"(SELECT CODIGO_CONTA_CONTABIL, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO
                                      FROM main."KORVA_FIS.SALDO_CONTA"
                                     WHERE DATA < ?1)");
    q.bind(1, date);
    while (q.step()) {
        std::int64_t branch = q.isNull(1) ? 0 : q.integer(1);
        runtime::ExactSum& s = sums(q.integer(0), branch + 1);
        addAmount(s, q.value(2), 1);
        addAmount(s, q.value(3), -1);
    }
    sums.forEach([&](std::int64_t account, std::int64_t selector, const runtime::ExactSum& sum) {
        set->values(account, selector) = amountOf(sum);
    });

    if (sets.size() >= kCachedDates) sets.pop_back();
    sets.insert(sets.begin(), set);
    return set;
}

void releaseSet(void* p) { delete static_cast<std::shared_ptr<BalanceSet>*>(p); }

void loadTree(Context& c) {
    if (c.treeValid && c.stillValid(c.treeStamp)) return;
    Stamp now = c.stamp();
    struct Row {
        std::int64_t id;
        std::string key;  // company and classification
    };
    std::vector<Row> rows;
    std::unordered_set<std::string> ancestors;
    schema::Query q(c.state->db, R"(SELECT CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO
                                      FROM main."KORVA_FIS.CONTA_CONTABIL")");
    while (q.step()) {
        std::string company = q.text(1) + '|';
        std::string cls = q.text(2);
        for (std::size_t p = cls.find('.'); p != std::string::npos; p = cls.find('.', p + 1))
            ancestors.insert(company + cls.substr(0, p));
        rows.push_back({q.integer(0), company + cls});
    }
    c.accountsWithChildren.clear();
    for (const Row& r : rows)
        if (ancestors.count(r.key)) c.accountsWithChildren.insert(r.id);
    c.treeStamp = now;
    c.treeValid = true;
}

}  // namespace

// KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(classificacao): the level of an account
// in the chart, one more than the dots in its classification ('1' is 1,
// '1.1.01.001.0001' is 5).
void nivel(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const unsigned char* p = sqlite3_value_text(argv[0]);
    int level = 1;
    for (; *p; ++p) level += *p == '.';
    sqlite3_result_int(ctx, level);
}

// KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO(classificacao): how many leading
// characters name the account's parent, separator included ('1.1.01.001.0001'
// gives 11, for '1.1.01.001.'); 0 for a top-level account. The alphabetical
// order sorts an account by that prefix followed by its description, so
// accounts sort by name among their siblings.
void classificacao(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string cls = textArg(argv[0]);
    std::size_t dot = cls.rfind('.');
    sqlite3_result_int64(ctx, dot == std::string::npos ? 0 : std::int64_t(dot + 1));
}

// KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(codigo_conta_contabil): 1 when
// another account of the same company has a classification that extends the
// account's own by one or more segments, 0 otherwise (also for an unknown
// account). The chart is read once per data version and kept by the
// connection.
void possuiFilhos(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    Context& c = contextOf(ctx);
    std::int64_t id = integerArg(*c.state, argv[0]);
    loadTree(c);
    sqlite3_result_int(ctx, c.accountsWithChildren.count(id) ? 1 : 0);
}

// KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(conta, data, filial, x, y, z):
// the balance of one account (not of its subtree) before `data`, debits
// positive: the sum of TOTAL_DEBITO - TOTAL_CREDITO of the account's monthly
// totals in KORVA_FIS.SALDO_CONTA dated before `data`, closing entries
// included. `filial` selects the branch: 1 the head office (totals without a
// branch id), a branch id + 1 that branch. The last three arguments are the
// suite's optional filters and are not used. Null account, date or branch
// gives null; no totals give 0.
//
// The trial balance calls this once per account and branch, so the balances
// of every account and branch before a date are computed in one pass and kept
// by the connection until the data changes.
void saldoAnterior(sqlite3_context* ctx, int, sqlite3_value** argv) {
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    Context& c = contextOf(ctx);
    std::int64_t account = integerArg(*c.state, argv[0]), selector = integerArg(*c.state, argv[2]);
    // SQLite keeps auxiliary data of a constant argument for one run of the
    // statement: the first call finds the balances, the others reuse them, so
    // one statement sees one state of the data, as in Oracle.
    auto* held = static_cast<std::shared_ptr<BalanceSet>*>(sqlite3_get_auxdata(ctx, 1));
    std::shared_ptr<BalanceSet> set;
    if (held) {
        set = *held;
    } else {
        set = balancesBefore(c, dateArg(argv[1]));
        sqlite3_set_auxdata(ctx, 1, new std::shared_ptr<BalanceSet>(set), releaseSet);
    }
    if (const Amount* a = set->values.find(account, selector))
        resultAmount(ctx, *a);
    else
        sqlite3_result_int(ctx, 0);
}

// KORVA_FIS.PKG_CONTABILIZACAO.VERIFICA_LIBERACAO(empresa, data): the days of
// the month of `data` whose closing was released for the company and not yet
// reprocessed (KORVA_FIS.LIBERACAO_FECHAMENTO with REPROCESSADO = 0), as
// 'dd/mm/yyyy' texts joined by ', ' in date order; null when there is none.
void verificaLiberacao(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Context& c = contextOf(ctx);
    double company = numberArg(*c.state, argv[0]);
    std::string date = dateArg(argv[1]);
    int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(5, 2));
    char from[32], to[32];
    std::snprintf(from, sizeof from, "%04d-%02d-01 00:00:00", year, month);
    std::snprintf(to, sizeof to, "%04d-%02d-01 00:00:00", month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1);
    schema::Query q(c.state->db, R"(SELECT DISTINCT substr(DATA_FECHAMENTO, 1, 10)
                                      FROM main."KORVA_FIS.LIBERACAO_FECHAMENTO"
                                     WHERE CODIGO_EMPRESA = ?1 AND REPROCESSADO = 0
                                       AND DATA_FECHAMENTO >= ?2 AND DATA_FECHAMENTO < ?3
                                     ORDER BY 1)");
    q.bind(1, company).bind(2, from).bind(3, to);
    std::string days;
    while (q.step()) {
        std::string d = q.text(0);  // YYYY-MM-DD
        if (!days.empty()) days += ", ";
        days += d.substr(8, 2) + '/' + d.substr(5, 2) + '/' + d.substr(0, 4);
    }
    if (days.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, days.c_str(), int(days.size()), SQLITE_TRANSIENT);
}

}  // namespace suitedb::packages
