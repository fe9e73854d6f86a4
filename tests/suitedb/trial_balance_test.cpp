// The trial balance statement on the demo database, checked account by
// account and to the cent against a computation of its own from the raw
// journal lines: previous balance, debits, credits, movement and current
// balance, rolled up the chart, for several branch selections and options.
#include "engine_helpers.h"
#include "fixtures.h"

#include <gtest/gtest.h>
#include <suitedb/datagen.h>
#include <suitedb/runtime/runtime.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>

using engine::Value;
using testengine::Login;
using testengine::Result;

namespace {

struct Account {
    std::int64_t id;
    std::string classification, description;
    std::int64_t reduced;
    int active;
};

struct JournalLine {
    std::int64_t account, branch;  // branch 0: the head office
    std::int64_t cents;            // debit positive
    std::string date;              // YYYY-MM-DD
    int origin;
};

// What the report holds, read straight from the tables with plain SQLite.
struct Books {
    std::map<int, std::vector<Account>> accounts;  // by company
    std::vector<JournalLine> lines;

    explicit Books(const std::string& path) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        auto each = [&](const char* sql, auto f) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
            while (sqlite3_step(st) == SQLITE_ROW) f(st);
            sqlite3_finalize(st);
        };
        auto text = [](sqlite3_stmt* st, int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        each(R"(SELECT CODIGO_CONTA_CONTABIL, CLASSIFICACAO, DESCRICAO, CONTA, ATIVA, CODIGO_EMPRESA
                  FROM "KORVA_FIS.CONTA_CONTABIL")",
             [&](sqlite3_stmt* st) {
                 accounts[sqlite3_column_int(st, 5)].push_back({sqlite3_column_int64(st, 0), text(st, 1), text(st, 2),
                                                                sqlite3_column_int64(st, 3), sqlite3_column_int(st, 4)});
             });
        each(R"(SELECT i.CODIGO_CONTA_CONTABIL, ifnull(i.ID_FILIAL, 0), i.TIPO, i.VALOR, substr(l.DATA, 1, 10), l.ORIGEM
                  FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i
                  JOIN "KORVA_FIS.LANCAMENTO_CONTABIL" l ON l.ID_LANCAMENTO_CONTABIL = i.ID_LANCAMENTO_CONTABIL)",
             [&](sqlite3_stmt* st) {
                 std::int64_t cents = std::llround(sqlite3_column_double(st, 3) * 100);
                 lines.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                                  text(st, 2) == "D" ? cents : -cents, text(st, 4), sqlite3_column_int(st, 5)});
             });
        sqlite3_close(db);
    }
};

struct Options {
    const char* what;
    int company;
    std::set<std::int64_t> branches;  // ids, 0 for the head office
    int yearOffset;                   // 0 the demo's year, -1 the one before
    int month;
    std::string closingLeftOut, withoutMovementHidden, order;  // "S"/"N", "S"/"N", "C"/"A"
    std::optional<int> level;
    std::optional<std::string> classification;
};

void PrintTo(const Options& o, std::ostream* os) { *os << o.what; }

int levelOf(const std::string& c) { return 1 + int(std::count(c.begin(), c.end(), '.')); }

std::string amount(std::int64_t cents) { return testengine::text(Value(double(cents) / 100)); }
std::string mark(std::int64_t cents) { return cents > 0 ? "D" : cents < 0 ? "C" : "null"; }

// One line per report row, in the statement's column order.
std::vector<std::string> expectedRows(const Books& books, const Options& o, int year) {
    char start[16], end[16];
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = year + o.yearOffset;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    std::snprintf(start, sizeof start, "%04d-%02d-01", y, o.month);
    std::snprintf(end, sizeof end, "%04d-%02d-%02d", y, o.month, days[o.month - 1] + (o.month == 2 && leap));

    struct Totals {
        std::int64_t previous = 0, debit = 0, credit = 0;
    };
    std::map<std::int64_t, Totals> perAccount;
    for (const JournalLine& l : books.lines) {
        if (!o.branches.count(l.branch)) continue;
        Totals& t = perAccount[l.account];
        if (l.date < start)
            t.previous += l.cents;
        else if (l.date <= end && !(o.closingLeftOut == "S" && l.origin == 9))
            (l.cents > 0 ? t.debit : t.credit) += std::abs(l.cents);
    }

    // One row per account: the whole subtree (the account included) under
    // the classification filter.
    const std::vector<Account>& chart = books.accounts.at(o.company);
    std::vector<std::string> rows;
    for (const Account& c : chart) {
        int level = levelOf(c.classification);
        if (o.level && level > *o.level) continue;
        bool hasChildren = std::any_of(chart.begin(), chart.end(), [&](const Account& f) {
            return f.classification.rfind(c.classification + ".", 0) == 0;
        });
        Totals g;
        bool anyActive = false, inFilter = false;
        for (const Account& f : chart) {
            if (f.classification.rfind(c.classification, 0) != 0) continue;
            if (o.classification && f.classification.rfind(*o.classification, 0) != 0) continue;
            inFilter = true;
            anyActive = anyActive || f.active == 1;
            const Totals& t = perAccount[f.id];
            g.previous += t.previous;
            g.debit += t.debit;
            g.credit += t.credit;
        }
        if (!inFilter) continue;
        {
            bool moved = g.previous != 0 || g.debit != 0 || g.credit != 0;
            if (o.withoutMovementHidden == "S" ? !moved : !(moved || (anyActive && c.active == 1))) continue;
            std::int64_t movement = g.debit - g.credit, current = g.previous + movement;
            std::string description = (std::string(std::size_t(4 * (level - 1)), ' ') + c.description).substr(0, 90);
            std::string ordem = c.classification;
            if (o.order == "A" && !hasChildren && level >= 5) {
                std::string trimmed = description.substr(description.find_first_not_of(' '));
                ordem = c.classification.substr(0, c.classification.rfind('.') + 1) + trimmed;
            }
            rows.push_back(c.classification + "|" + (hasChildren ? "null" : std::to_string(c.reduced)) + "|" + description +
                           "|" + amount(g.previous) + "|" + mark(g.previous) + "|" + amount(movement) + "|" + mark(movement) +
                           "|" + amount(current) + "|" + mark(current) + "|" + ordem + "|" + amount(g.debit) + "|" +
                           amount(g.credit) + "|" + std::to_string(level));
        }
    }
    return rows;
}

Result runReport(Login& db, const Options& o, int year) {
    db.run(fixtures::readCorpus("in_list_clear.sql"), {{"Chave", 1}});
    for (std::int64_t id : o.branches)
        db.run(fixtures::readCorpus("in_list_insert_number.sql"), {{"CHAVE", 1}, {"DADOS", std::to_string(id)}});
    return db.run(fixtures::readCorpus("trial_balance.sql"),
                  {{"P_DATA_INICIAL", testengine::date(year + o.yearOffset, o.month, 1)},
                   {"P_CODIGO_EMPRESA", double(o.company)},
                   {"P_CODIGO_EMPRESA_MATRIZ", double(o.company)},
                   {"P_ORDEM", o.order},
                   {"classificacao", o.classification ? Value(*o.classification) : Value()},
                   {"P_NIVEL", o.level ? Value(*o.level) : Value()},
                   {"P_ENCERRAMENTO", o.closingLeftOut},
                   {"P_SEM_MOVIMENTO", o.withoutMovementHidden},
                   {"P_TITULO", "Balancete"},
                   {"P_REFERENCIA", "Referência: Março de 2025"},
                   {"P_IMPRIMIR_TEXTO", "P"}});
}

}  // namespace

class TrialBalance : public ::testing::TestWithParam<Options> {
protected:
    static void SetUpTestSuite() {
        s_path = new std::string(fixtures::freshDemoCopy());
        s_books = new Books(*s_path);
    }
    static void TearDownTestSuite() {
        delete s_books;
        delete s_path;
    }

    static std::string* s_path;
    static Books* s_books;
};
std::string* TrialBalance::s_path = nullptr;
Books* TrialBalance::s_books = nullptr;

TEST_P(TrialBalance, AgreesAccountByAccountWithTheJournal) {
    const Options& o = GetParam();
    Login db(*s_path);
    int year = testengine::demoYear(*s_path);
    Result r = runReport(db, o, year);

    ASSERT_EQ(r.columns.size(), 21u);
    const char* names[] = {"CLASSIFICACAO", "CONTA", "DESCRICAO", "SALDO_ANTERIOR", "SIGLA_SALDO_ANTERIOR", "MOVIMENTO",
                           "SIGLA_MOVIMENTO", "SALDO_ATUAL", "SIGLA_SALDO_ATUAL", "ORDEM", "VALOR_DEBITO", "VALOR_CREDITO",
                           "NIVEL", "P_ENCERRAMENTO", "P_TITULO", "P_IMPRIMIR_TEXTO", "P_EMPRESA", "P_CNPJ",
                           "P_INSCRICAO_ESTADUAL", "P_REFERENCIA", "USUARIO"};
    for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(r.columns[i].name, names[i]);

    std::vector<std::string> actual, orderKeys;
    for (const auto& row : r.rows) {
        std::string line;
        for (std::size_t i = 0; i < 13; ++i) line += (i ? "|" : "") + testengine::text(row[i]);
        actual.push_back(line);
        orderKeys.push_back(row[9].text());
        if (o.company == 1) {
            EXPECT_EQ(row[16].text(), "Empresa: ( 01) Distribuidora Araucária de Alimentos Ltda.");
            EXPECT_EQ(row[17].text(), "CNPJ: 45723174000110");
            EXPECT_EQ(row[18].text(), "Inscr.Estadual: 90412387-51");
        }
        EXPECT_EQ(row[20].text(), "DEMO");
    }
    EXPECT_TRUE(std::is_sorted(orderKeys.begin(), orderKeys.end(),
                               [](const std::string& a, const std::string& b) {
                                   return suitedb::runtime::compareLinguistic(a, b) < 0;
                               }))
        << "rows come in ORDEM order";

    std::vector<std::string> expected = expectedRows(*s_books, o, year);
    ASSERT_FALSE(expected.empty());
    std::set<std::string> classifications;
    for (const auto& row : r.rows)
        EXPECT_TRUE(classifications.insert(row[0].text()).second) << "account printed twice: " << row[0].text();
    // Rows come in ORDEM order, which ties under the alphabetical order.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, TrialBalance,
    ::testing::Values(
        Options{"head office and every active branch", 1, {0, 11, 12, 13, 14}, -1, 3, "N", "S", "C", {}, {}},
        Options{"december with the closing entries", 1, {0, 11, 12, 13, 14}, -1, 12, "N", "S", "C", {}, {}},
        Options{"december without the closing entries", 1, {0, 11, 12, 13, 14}, -1, 12, "S", "S", "C", {}, {}},
        Options{"one branch, accounts without movement shown", 1, {12}, 0, 12, "N", "N", "C", {}, {}},
        Options{"head office alone without closing entries", 1, {0}, 0, 12, "S", "N", "C", {}, {}},
        Options{"inactive branch and affiliated company, alphabetical", 1, {11, 15, 16}, -1, 6, "N", "S", "A", {}, {}},
        Options{"top two levels", 1, {0, 11, 12, 13, 14}, 0, 5, "N", "S", "C", 2, {}},
        Options{"classification filter, alphabetical", 1, {0, 11, 12, 13, 14}, -1, 5, "N", "N", "A", {}, "1.1"},
        Options{"no branch at all", 1, {}, 0, 1, "N", "N", "C", {}, {}},
        // An inactive account with a balance below active ones: one row each.
        Options{"company 08 in december, inactive fund with a balance", 8, {0}, 0, 12, "N", "S", "C", {}, {}},
        Options{"company 08, accounts without movement shown", 8, {0}, 0, 12, "N", "N", "C", {}, {}},
        Options{"march of the year before, inactive cash fund", 1, {0, 11, 12, 13, 14}, -1, 3, "N", "N", "C", {}, {}},
        Options{"january of the year before", 1, {0, 11, 12, 13, 14}, -1, 1, "N", "S", "A", {}, {}}),
    [](const ::testing::TestParamInfo<Options>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// A benchmark-shaped chart, where one leaf in 97 is inactive and moved like
// any other: its parents print once, with the inactive leaf's amounts.
TEST(TrialBalanceBench, OneRowPerAccountWithItsWholeSubtree) {
    const std::string path = fixtures::scratchDir() + "/bench-small.db";
    suitedb::datagen::BenchOptions options;
    options.accounts = 400;
    options.branches = 3;
    options.years = 2;
    options.postingsPerMonth = 1500;
    options.lastYear = 2025;
    suitedb::datagen::writeBench(path, fixtures::demoRolePassword(), options);
    const Books books(path);
    const auto& chart = books.accounts.at(1);
    ASSERT_TRUE(std::any_of(chart.begin(), chart.end(), [](const Account& a) { return a.active == 0; }));

    Login db(path);
    for (const char* hidden : {"S", "N"}) {
        const Options o{"all branches", 1, {0, 501, 502, 503}, 0, 7, "N", hidden, "C", {}, {}};
        const Result r = runReport(db, o, 2025);
        std::vector<std::string> actual;
        std::set<std::string> classifications;
        for (const auto& row : r.rows) {
            std::string line;
            for (std::size_t i = 0; i < 13; ++i) line += (i ? "|" : "") + testengine::text(row[i]);
            actual.push_back(line);
            EXPECT_TRUE(classifications.insert(row[0].text()).second) << "account printed twice: " << row[0].text();
        }
        std::vector<std::string> expected = expectedRows(books, o, 2025);
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(actual, expected) << hidden;
    }
}
