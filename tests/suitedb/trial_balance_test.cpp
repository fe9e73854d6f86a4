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

// The tree is carried by classification alone, a dotted path such as 1.1.02; no parent id is read.
// reduced is the CONTA column, which the statement prints for accounts without children.
struct Account {
    std::int64_t id;
    std::string classification, description;
    std::int64_t reduced;
    int active;
};

struct JournalLine {
    std::int64_t account, branch;  // branch 0: the head office
    std::int64_t cents;            // debit positive
    // Fixed-width text, so comparing two dates as strings compares them in time.
    std::string date;              // YYYY-MM-DD
    int origin;
};

// What the report holds, read straight from the tables with plain SQLite.
struct Books {
    std::map<int, std::vector<Account>> accounts;  // by company
    std::vector<JournalLine> lines;

    // Loads the whole chart and journal once and closes the file again. The result is a snapshot:
    // after a change of the books a new Books has to be made, as the check in TrialBalanceChanges
    // does.
    explicit Books(const std::string& path) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        // Runs one query and hands each row to f. A query that does not prepare throws with
        // SQLite's message, so a renamed table or column fails the test loudly instead of leaving
        // the books empty.
        auto each = [&](const char* sql, auto f) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
            while (sqlite3_step(st) == SQLITE_ROW) f(st);
            sqlite3_finalize(st);
        };
        // Copies the text at once, because SQLite's pointer holds only until the next step of the
        // statement. The column must not be NULL.
        auto text = [](sqlite3_stmt* st, int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        // In the SQLite file the schema is part of the table's name, so the name with its dot is
        // quoted as one identifier.
        each(R"(SELECT CODIGO_CONTA_CONTABIL, CLASSIFICACAO, DESCRICAO, CONTA, ATIVA, CODIGO_EMPRESA
                  FROM "KORVA_FIS.CONTA_CONTABIL")",
             [&](sqlite3_stmt* st) {
                 accounts[sqlite3_column_int(st, 5)].push_back({sqlite3_column_int64(st, 0), text(st, 1), text(st, 2),
                                                                sqlite3_column_int64(st, 3), sqlite3_column_int(st, 4)});
             });
        // A NULL branch becomes 0, the id that Options and runReport use for the head office. The
        // time of day is cut off the date, so that the last day of a month compares equal to the
        // end date.
        each(R"(SELECT i.CODIGO_CONTA_CONTABIL, ifnull(i.ID_FILIAL, 0), i.TIPO, i.VALOR, substr(l.DATA, 1, 10), l.ORIGEM
                  FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i
                  JOIN "KORVA_FIS.LANCAMENTO_CONTABIL" l ON l.ID_LANCAMENTO_CONTABIL = i.ID_LANCAMENTO_CONTABIL)",
             [&](sqlite3_stmt* st) {
                 // Rounds instead of truncating, since a decimal amount is rarely exact in binary:
                 // 1.15 * 100 comes out just below 115 and would be cut to 114. From here on sums
                 // are whole cents and exact.
                 std::int64_t cents = std::llround(sqlite3_column_double(st, 3) * 100);
                 lines.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                                  text(st, 2) == "D" ? cents : -cents, text(st, 4), sqlite3_column_int(st, 5)});
             });
        sqlite3_close(db);
    }
};

// One request for the report. The same object drives both runReport and expectedRows, so the two
// sides cannot drift apart in what they were asked for.
struct Options {
    const char* what;
    int company;
    std::set<std::int64_t> branches;  // ids, 0 for the head office
    int yearOffset;                   // 0 the demo's year, -1 the one before
    int month;
    std::string closingLeftOut, withoutMovementHidden, order;  // "S"/"N", "S"/"N", "C"/"A"
    // Left empty, level and classification go to the report as null and set no limit in
    // expectedRows.
    std::optional<int> level;
    std::optional<std::string> classification;
};

// GoogleTest finds this by its name and the argument's type, and prints the description when a
// case fails instead of the object's bytes.
void PrintTo(const Options& o, std::ostream* os) { *os << o.what; }

// One more than the number of dots: "1" is level 1, "1.1.02" is level 3.
int levelOf(const std::string& c) { return 1 + int(std::count(c.begin(), c.end(), '.')); }

// Goes through the same text helper as the report's own cells, so both sides format a number
// alike.
std::string amount(std::int64_t cents) { return testengine::text(Value(double(cents) / 100)); }
// The debit or credit letter for a signed balance. Zero has neither, and is written as the text
// "null" to match an empty cell of the report.
std::string mark(std::int64_t cents) { return cents > 0 ? "D" : cents < 0 ? "C" : "null"; }

// One line per report row, in the statement's column order.
std::vector<std::string> expectedRows(const Books& books, const Options& o, int year) {
    // First and last day of the month, both inclusive, in the form of JournalLine::date.
    char start[16], end[16];
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = year + o.yearOffset;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    std::snprintf(start, sizeof start, "%04d-%02d-01", y, o.month);
    // The condition adds one day in February of a leap year: 2024-02 ends on 28 + 1 = 29, 2025-02
    // on 28.
    std::snprintf(end, sizeof end, "%04d-%02d-%02d", y, o.month, days[o.month - 1] + (o.month == 2 && leap));

    struct Totals {
        std::int64_t previous = 0, debit = 0, credit = 0;
    };
    // Keyed by account id and filled from the journal of every company; the chart loop below picks
    // out the accounts of the one asked for.
    std::map<std::int64_t, Totals> perAccount;
    for (const JournalLine& l : books.lines) {
        // An empty set skips every line. The report must then still show the chart, with zero
        // amounts, when accounts without movement are wanted.
        if (!o.branches.count(l.branch)) continue;
        Totals& t = perAccount[l.account];
        // Closing entries (origin 9) before the month stay in the previous balance whatever the
        // option says; closingLeftOut drops them from the month's movement only. Lines after the
        // end date count nowhere.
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
        // The limit hides rows, not amounts: the inner loop has no such test, so a level 2 row
        // still adds up its accounts of level 3 and below.
        if (o.level && level > *o.level) continue;
        // Looks at the whole chart, whatever the level limit or filter hides, so a parent whose
        // children are not shown still prints no CONTA. The added dot keeps "1.1" from being taken
        // for the parent of "1.10".
        bool hasChildren = std::any_of(chart.begin(), chart.end(), [&](const Account& f) {
            return f.classification.rfind(c.classification + ".", 0) == 0;
        });
        Totals g;
        bool anyActive = false, inFilter = false;
        for (const Account& f : chart) {
            // The account itself and those that continue it after a separator.
            if (f.classification != c.classification && f.classification.rfind(c.classification + ".", 0) != 0)
                continue;
            // The filter applies to the accounts summed, not to the row itself. With "1.1" the row
            // "1" is still printed, but holds only amounts of accounts whose classification begins
            // with "1.1".
            if (o.classification && f.classification.rfind(*o.classification, 0) != 0) continue;
            inFilter = true;
            anyActive = anyActive || f.active == 1;
            // An account without journal lines gets a fresh entry of zeros here, so no lookup can
            // fail.
            const Totals& t = perAccount[f.id];
            g.previous += t.previous;
            g.debit += t.debit;
            g.credit += t.credit;
        }
        if (!inFilter) continue;
        {
            // Judged on the sums of the subtree. Previous balances of +500 and -500 in two
            // children cancel and count as nothing, while a debit and a credit of 100 each still
            // count as movement because they are kept apart.
            bool moved = g.previous != 0 || g.debit != 0 || g.credit != 0;
            // With "S" a row needs an amount. With "N" a row without one also stays if the account
            // is active and some account in its filtered subtree is too; an inactive account is
            // therefore shown only when it has an amount.
            if (o.withoutMovementHidden == "S" ? !moved : !(moved || (anyActive && c.active == 1))) continue;
            // Credits are negative throughout: previous 10000, debit 2500 and credit 4000 give a
            // movement of -1500, marked C, and a current balance of 8500, marked D.
            std::int64_t movement = g.debit - g.credit, current = g.previous + movement;
            // Four spaces of indent for each level below the first, and the cut to 90 comes after
            // the indent: at level 5 the 16 spaces leave 74 for the description.
            std::string description = (std::string(std::size_t(4 * (level - 1)), ' ') + c.description).substr(0, 90);
            std::string ordem = c.classification;
            // Only accounts without children at level 5 or deeper sort by name; parents keep their
            // classification as key. "1.1.01.001.0002" named "Caixa" gets the key
            // "1.1.01.001.Caixa" and so stays among its siblings. Two siblings of the same name
            // share a key.
            if (o.order == "A" && !hasChildren && level >= 5) {
                // Taken from the description already cut, so the key is cut with it. The
                // description must hold something other than spaces, or substr throws.
                std::string trimmed = description.substr(description.find_first_not_of(' '));
                ordem = c.classification.substr(0, c.classification.rfind('.') + 1) + trimmed;
            }
            // Thirteen fields in the order of the report's first thirteen columns; the tests build
            // their actual lines with the same separator and compare whole strings.
            rows.push_back(c.classification + "|" + (hasChildren ? "null" : std::to_string(c.reduced)) + "|" + description +
                           "|" + amount(g.previous) + "|" + mark(g.previous) + "|" + amount(movement) + "|" + mark(movement) +
                           "|" + amount(current) + "|" + mark(current) + "|" + ordem + "|" + amount(g.debit) + "|" +
                           amount(g.credit) + "|" + std::to_string(level));
        }
    }
    return rows;
}

// The branches do not travel as a parameter: they are first stored as a list under key 1, and the
// report is then run on the same login.
Result runReport(Login& db, const Options& o, int year) {
    // A login may run several reports. Without clearing, the branches of the run before would
    // still be in the list.
    db.run(fixtures::readCorpus("in_list_clear.sql"), {{"Chave", 1}});
    for (std::int64_t id : o.branches)
        db.run(fixtures::readCorpus("in_list_insert_number.sql"), {{"CHAVE", 1}, {"DADOS", std::to_string(id)}});
    // Only the first day of the month is passed. expectedRows works out the last day for itself,
    // so the end of the period is tested too.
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

// All cases share one copy of the demo and one reading of its books, which is sound because none
// of them posts to the journal. Each case opens its own login.
class TrialBalance : public ::testing::TestWithParam<Options> {
protected:
    // The path has to be set first, since the books are read from it.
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

    // Stops the case here on a wrong count, because the loops below index columns and cells up to
    // 20.
    ASSERT_EQ(r.columns.size(), 21u);
    const char* names[] = {"CLASSIFICACAO", "CONTA", "DESCRICAO", "SALDO_ANTERIOR", "SIGLA_SALDO_ANTERIOR", "MOVIMENTO",
                           "SIGLA_MOVIMENTO", "SALDO_ATUAL", "SIGLA_SALDO_ATUAL", "ORDEM", "VALOR_DEBITO", "VALOR_CREDITO",
                           "NIVEL", "P_ENCERRAMENTO", "P_TITULO", "P_IMPRIMIR_TEXTO", "P_EMPRESA", "P_CNPJ",
                           "P_INSCRICAO_ESTADUAL", "P_REFERENCIA", "USUARIO"};
    for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(r.columns[i].name, names[i]);

    // orderKeys keeps the order in which the report gave its rows; actual is sorted further down
    // and loses it.
    std::vector<std::string> actual, orderKeys;
    for (const auto& row : r.rows) {
        std::string line;
        // The first thirteen columns are the figures that expectedRows computes. The others repeat
        // parameters or hold heading text.
        for (std::size_t i = 0; i < 13; ++i) line += (i ? "|" : "") + testengine::text(row[i]);
        actual.push_back(line);
        orderKeys.push_back(row[9].text());
        // The heading texts are spelled out for company 1 only, so cases for another company skip
        // them.
        if (o.company == 1) {
            EXPECT_EQ(row[16].text(), "Empresa: ( 01) Distribuidora Araucária de Alimentos Ltda.");
            EXPECT_EQ(row[17].text(), "CNPJ: 45723174000110");
            EXPECT_EQ(row[18].text(), "Inscr.Estadual: 90412387-51");
        }
        EXPECT_EQ(row[20].text(), "DEMO");
    }
    // Uses the runtime's linguistic comparison, because a plain byte comparison would place
    // accented and lower-case letters elsewhere. Equal neighbours pass.
    EXPECT_TRUE(std::is_sorted(orderKeys.begin(), orderKeys.end(),
                               [](const std::string& a, const std::string& b) {
                                   return suitedb::runtime::compareLinguistic(a, b) < 0;
                               }))
        << "rows come in ORDEM order";

    std::vector<std::string> expected = expectedRows(*s_books, o, year);
    // Two empty lists would compare equal, so a case that expects no rows would prove nothing.
    ASSERT_FALSE(expected.empty());
    // insert reports false for a classification already seen, which names the repeated account
    // directly instead of leaving it to be found in the long list comparison.
    std::set<std::string> classifications;
    for (const auto& row : r.rows)
        EXPECT_TRUE(classifications.insert(row[0].text()).second) << "account printed twice: " << row[0].text();
    // Rows come in ORDEM order, which ties under the alphabetical order.
    std::sort(actual.begin(), actual.end());
    // Both sides are sorted the same way, so ties in ORDEM cannot fail the comparison; the
    // report's own order was checked above.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
}

// Several cases come in pairs that differ in one option, such as december with and without the
// closing entries, or company 08 with and without the accounts that have no movement.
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
        // GoogleTest takes only letters, digits and underscores in a case name, so "top two
        // levels" becomes "top_two_levels". Descriptions must stay different after this
        // replacement, as names may not repeat.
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
    // Without an inactive account in the chart the comparison below would pass and show nothing
    // about the case this test is for.
    ASSERT_TRUE(std::any_of(chart.begin(), chart.end(), [](const Account& a) { return a.active == 0; }));

    Login db(path);
    // Both runs use one login, so the second also shows that nothing of the first run's branch
    // list or options carries over.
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

// --- Changes of the books between runs --------------------------------------

namespace {

// cents is positive here and type gives the side, unlike JournalLine, where the sign does.
struct Posted {
    std::int64_t account, branch;  // branch 0: the head office
    char type;
    std::int64_t cents;
};

// Writes as the suite's posting does, through any connection to the file:
// the journal entry and, in the same transaction, the monthly totals it
// moves. Returns the entry's id.
class Writer {
public:
    explicit Writer(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
        // A report connection may be open on the same file. The writer waits up to five seconds
        // for a lock instead of failing at once.
        sqlite3_busy_timeout(m_db, 5000);
    }
    // When a statement throws halfway through a change, COMMIT is not reached, and closing the
    // connection rolls the change back.
    ~Writer() { sqlite3_close(m_db); }

    std::int64_t post(int year, int month, int day, int origin, const std::vector<Posted>& lines) {
        exec("BEGIN");
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", year, month, day);
        // The new id is one above the highest, so the table must already hold an entry. Entries
        // are posted for company 1.
        exec("INSERT INTO \"KORVA_FIS.LANCAMENTO_CONTABIL\" (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, ORIGEM) "
             "SELECT max(ID_LANCAMENTO_CONTABIL) + 1, 1, '" + std::string(date) + "', " + std::to_string(origin) +
             " FROM \"KORVA_FIS.LANCAMENTO_CONTABIL\"");
        // Read before the item lines go in, as those inserts replace the value. The rowid serves
        // as the entry's id only while the id column is the table's integer primary key.
        const std::int64_t entry = sqlite3_last_insert_rowid(m_db);
        for (const Posted& l : lines) {
            exec("INSERT INTO \"KORVA_FIS.ITEM_LANCAMENTO_CONTABIL\" (ID_LANCAMENTO_CONTABIL, CODIGO_CONTA_CONTABIL, "
                 "ID_FILIAL, TIPO, VALOR) VALUES (" + std::to_string(entry) + ", " + std::to_string(l.account) + ", " +
                 branch(l.branch) + ", '" + l.type + "', " + amount(l.cents) + ")");
            total(l, year, month, 1);
        }
        exec("COMMIT");
        return entry;
    }

    // Takes one line out of the journal, and out of its monthly total.
    void remove(std::int64_t entry, std::int64_t account) {
        exec("BEGIN");
        // Read before the delete: its branch, side and amount are needed to correct the monthly
        // total. The entry must have a single line for the account, because the delete takes every
        // line that matches.
        const Posted l = line(entry, account);
        const auto [year, month] = monthOf(entry);
        exec("DELETE FROM \"KORVA_FIS.ITEM_LANCAMENTO_CONTABIL\" WHERE ID_LANCAMENTO_CONTABIL = " +
             std::to_string(entry) + " AND CODIGO_CONTA_CONTABIL = " + std::to_string(account));
        total(l, year, month, -1);
        exec("COMMIT");
    }

    // Changes the amount of one line, and its monthly total with it.
    void change(std::int64_t entry, std::int64_t account, std::int64_t cents) {
        exec("BEGIN");
        const Posted old = line(entry, account);
        const auto [year, month] = monthOf(entry);
        exec("UPDATE \"KORVA_FIS.ITEM_LANCAMENTO_CONTABIL\" SET VALOR = " + amount(cents) +
             " WHERE ID_LANCAMENTO_CONTABIL = " + std::to_string(entry) + " AND CODIGO_CONTA_CONTABIL = " +
             std::to_string(account));
        // Takes the old amount off whole and adds the new one, so side and branch need no special
        // case: 1234.56 changed to 0.99 leaves the total 1233.57 lower.
        total(old, year, month, -1);
        total(Posted{old.account, old.branch, old.type, cents}, year, month, 1);
        exec("COMMIT");
    }

    // The message is copied before SQLite's buffer is freed, and the statement is added to it so
    // that a failure shows which step of a change broke.
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + ": " + sql);
        }
    }

private:
    static std::string branch(std::int64_t b) { return b == 0 ? "NULL" : std::to_string(b); }
    // Writes cents as a decimal literal without going through floating point: 7001 gives 70.01 and
    // 99 gives 0.99. The amount must not be negative, as the side is kept in type.
    static std::string amount(std::int64_t cents) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                      static_cast<long long>(cents % 100));
        return buf;
    }
    // Adds a line to (sign 1) or takes it from (sign -1) its monthly total.
    void total(const Posted& l, int year, int month, int sign) {
        // A monthly total is filed under the first day of its month, whatever the day of the
        // entry.
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-01 00:00:00", year, month);
        const std::string column = l.type == 'D' ? "TOTAL_DEBITO" : "TOTAL_CREDITO";
        // The head office is stored as NULL, which SQL's = never matches, so it needs IS NULL.
        const std::string where = " WHERE CODIGO_CONTA_CONTABIL = " + std::to_string(l.account) + " AND DATA = '" +
                                  date + "' AND " + (l.branch == 0 ? "ID_FILIAL IS NULL" : "ID_FILIAL = " + branch(l.branch));
        // Rounding after each step keeps binary remainders from building up in the stored total.
        exec("UPDATE \"KORVA_FIS.SALDO_CONTA\" SET " + column + " = round(" + column + (sign > 0 ? " + " : " - ") +
             amount(l.cents) + ", 2)" + where);
        // No row updated means the first line of this account, branch and month, so the row is
        // made. Changes made by triggers do not enter this count. Amounts are taken away only for
        // lines already in the books, whose total has its row.
        if (sqlite3_changes(m_db) == 0)
            exec("INSERT INTO \"KORVA_FIS.SALDO_CONTA\" (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, " + column +
                 ") VALUES (" + std::to_string(l.account) + ", '" + date + "', " + branch(l.branch) + ", " +
                 amount(l.cents) + ")");
    }
    // Returns the line in the form post takes, the head office as 0, so that total can be called
    // with it directly. A missing line throws.
    Posted line(std::int64_t entry, std::int64_t account) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT ifnull(ID_FILIAL, 0), TIPO, VALOR FROM \"KORVA_FIS.ITEM_LANCAMENTO_CONTABIL\" "
                                "WHERE ID_LANCAMENTO_CONTABIL = " + std::to_string(entry) +
                                " AND CODIGO_CONTA_CONTABIL = " + std::to_string(account);
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW) throw std::runtime_error("no such line");
        Posted p{account, sqlite3_column_int64(st, 0), char(sqlite3_column_text(st, 1)[0]),
                 std::llround(sqlite3_column_double(st, 2) * 100)};
        sqlite3_finalize(st);
        return p;
    }
    std::pair<int, int> monthOf(std::int64_t entry) {
        sqlite3_stmt* st = nullptr;
        // The pieces are text; reading them as integers turns "03" into 3.
        const std::string sql = "SELECT substr(DATA, 1, 4), substr(DATA, 6, 2) FROM \"KORVA_FIS.LANCAMENTO_CONTABIL\" "
                                "WHERE ID_LANCAMENTO_CONTABIL = " + std::to_string(entry);
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW) throw std::runtime_error("no such entry");
        std::pair<int, int> r{sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)};
        sqlite3_finalize(st);
        return r;
    }

    sqlite3* m_db = nullptr;
};

// The thirteen computed columns of each row, sorted, to be compared with expectedLines. The order
// of the rows is left out of this comparison.
std::vector<std::string> reportLines(const Result& r) {
    std::vector<std::string> out;
    for (const auto& row : r.rows) {
        std::string line;
        for (std::size_t i = 0; i < 13; ++i) line += (i ? "|" : "") + testengine::text(row[i]);
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> expectedLines(const Books& books, const Options& o, int year) {
    std::vector<std::string> out = expectedRows(books, o, year);
    std::sort(out.begin(), out.end());
    return out;
}

// Two leaf accounts of company 1 and its active branch ids.
struct DemoChart {
    std::int64_t cash = 0, supplier = 0;
    std::vector<std::int64_t> branches;
};

DemoChart demoChart(Login& db) {
    DemoChart c;
    // An active account with no classification continuing its own after a dot, the same test for
    // children as in expectedRows.
    const Result leaves = db.run("SELECT C.CODIGO_CONTA_CONTABIL FROM KORVA_FIS.CONTA_CONTABIL C "
                                 "WHERE C.CODIGO_EMPRESA = 1 AND C.ATIVA = 1 AND NOT EXISTS (SELECT 1 FROM "
                                 "KORVA_FIS.CONTA_CONTABIL F WHERE F.CODIGO_EMPRESA = 1 AND F.CLASSIFICACAO LIKE "
                                 "C.CLASSIFICACAO || '.%') ORDER BY C.CLASSIFICACAO");
    // Chosen by place in the chart, not by name: the first and the last active leaf by
    // classification. At least one must exist.
    c.cash = std::int64_t(leaves.rows.front()[0].number());
    c.supplier = std::int64_t(leaves.rows.back()[0].number());
    // Active branches only; the head office has no id here, and the test adds it as 0.
    const Result branches = db.run("SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1");
    for (const auto& row : branches.rows) c.branches.push_back(std::int64_t(row[0].number()));
    return c;
}

}  // namespace

// Each change of the books (a new journal line, a deleted one, a changed
// monthly total, a new branch) shows in the next run: on the connection
// that ran the report before the change, and on a new one. Every report is
// checked account by account against the journal as it then is.
TEST(TrialBalanceChanges, ShowInTheNextRunWarmAndCold) {
    const std::string path = fixtures::freshDemoCopy();
    const int year = testengine::demoYear(path);
    // Stays open through all the changes, so anything this connection keeps from an earlier run
    // would show as a wrong report.
    Login warm(path);
    const DemoChart chart = demoChart(warm);
    // Lines are later removed and changed by entry and account, so the two sides of an entry need
    // different accounts.
    ASSERT_NE(chart.cash, chart.supplier);
    std::set<std::int64_t> branches(chart.branches.begin(), chart.branches.end());
    branches.insert(0);
    // June of the demo's year: the previous balance comes from the running
    // balances, the movement from the monthly totals or, without the
    // closing entries, from the journal.
    auto options = [&] {
        // Built anew at each call from the captured set, so the branch added at the end is
        // included without touching the checks.
        return std::vector<Options>{Options{"all branches", 1, branches, 0, 6, "N", "S", "C", {}, {}},
                                    Options{"all branches, journal movement", 1, branches, 0, 6, "S", "S", "C", {}, {}}};
    };
    auto check = [&](const std::string& what) {
        // The books are read again for each check, which makes the expected figures follow the
        // change just made.
        const Books books(path);
        for (const Options& o : options()) {
            const std::vector<std::string> expected = expectedLines(books, o, year);
            EXPECT_EQ(reportLines(runReport(warm, o, year)), expected) << what << ", warm, " << o.what;
            // Opened after the change, so it starts with nothing from before.
            Login cold(path);
            EXPECT_EQ(reportLines(runReport(cold, o, year)), expected) << what << ", cold, " << o.what;
        }
    };
    // Besides giving the starting point, this makes the warm connection run both reports before
    // the first change.
    check("as made");

    Writer writer(path);
    const std::int64_t branch = chart.branches.front();
    // Posted in March, so in a June report these 1234.56 belong to the previous balance; the June
    // entry of 70.01 belongs to the movement.
    const std::int64_t earlier = writer.post(year, 3, 10, 1, {{chart.cash, branch, 'D', 123456},
                                                            {chart.supplier, branch, 'C', 123456}});
    const std::int64_t during = writer.post(year, 6, 5, 1, {{chart.cash, 0, 'D', 7001}, {chart.supplier, 0, 'C', 7001}});
    check("new journal lines in March and in June");

    // Only one side of each entry goes. The books no longer balance, which does not matter here:
    // report and expectation both just add up lines.
    writer.remove(earlier, chart.supplier);
    writer.remove(during, chart.cash);
    check("a journal line deleted in March and one in June");

    // The cash line of March is still there, since only its counterpart was removed above.
    writer.change(earlier, chart.cash, 99);
    check("a monthly total of March changed with its line");

    // A branch opened in April, moved in April and in June.
    writer.exec("INSERT INTO \"KORVA_FIS.EMPRESA\" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (977, 'Filial Nova')");
    writer.exec("INSERT INTO \"KORVA_FIS.FILIAL\" (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL) "
                "VALUES (977, 1, 977, 97)");
    writer.post(year, 4, 2, 1, {{chart.cash, 977, 'D', 50000}, {chart.supplier, 977, 'C', 50000}});
    writer.post(year, 6, 20, 1, {{chart.cash, 977, 'C', 1234}, {chart.supplier, 977, 'D', 1234}});
    // Added before the check so that the report is asked for it. Its cash account then shows
    // 500.00 before June and 12.34 credited in June, 487.66 in all.
    branches.insert(977);
    check("a new branch");
}

// A file made before running balances and the chart's range index were
// kept: the first connection brings it up to date and says so on standard
// error, later ones find it done. A table left stale by a writer without its triggers is never read:
// a connection already open sums the monthly totals, the next one rebuilds.
TEST(TrialBalanceChanges, FileMadeBeforeIsBroughtUpToDateOnce) {
    const std::string path = fixtures::freshDemoCopy();
    const int year = testengine::demoYear(path);
    // Drops the triggers on the monthly totals whose name does not contain the given text, and
    // returns how many went. The names are collected and the reading connection closed first, so
    // that no read lock stands in the way of the drops.
    auto dropTriggers = [&](Writer& w, const char* except) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'KORVA_FIS.SALDO_CONTA'",
                           -1, &st, nullptr);
        std::vector<std::string> names;
        while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        int dropped = 0;
        for (const std::string& n : names)
            if (n.find(except) == std::string::npos) w.exec("DROP TRIGGER \"" + n + "\""), ++dropped;
        return dropped;
    };
    const Options o{"all branches", 1, {0, 11, 12, 13, 14}, 0, 6, "N", "S", "C", {}, {}};
    // Computed once for the whole test: what follows alters triggers, an index and derived
    // balances, but no journal line.
    const std::vector<std::string> expected = expectedLines(Books(path), o, year);
    {
        Writer older(path);
        // No trigger is meant to contain this text, so all of them go; the count confirms it.
        EXPECT_EQ(dropTriggers(older, "\x01"), 3);
        older.exec("DROP TABLE \"SUITE.SALDO_ACUMULADO\"");
        older.exec("DROP INDEX \"KORVA_FIS.CONTA_CONTABIL_ARVORE\"");
    }
    // Looks into the schema with plain SQLite, because opening a Login would itself bring the file
    // up to date and hide the state being checked.
    auto chartIndexed = [&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'KORVA_FIS.CONTA_CONTABIL_ARVORE'", -1, &st, nullptr);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return found;
    };
    EXPECT_FALSE(chartIndexed());

    // The message is written while the login connects, so capturing begins before the connection
    // and ends before the report runs.
    testing::internal::CaptureStderr();
    std::string told;
    {
        Login first(path);
        told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reportLines(runReport(first, o, year)), expected);
    }
    EXPECT_NE(told.find("brought up to date"), std::string::npos) << told;
    // Exactly one line break: the message is a single line and nothing else was written.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_TRUE(chartIndexed());
    testing::internal::CaptureStderr();
    // Kept open beyond this point, as the connection that was there before the balances are
    // spoiled below.
    Login open(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reportLines(runReport(open, o, year)), expected);

    // Balances made wrong where no trigger keeps them any more.
    {
        Writer careless(path);
        // Two dropped with one kept also shows that the first connection put the triggers back.
        EXPECT_EQ(dropTriggers(careless, "UPDATE"), 2);
        // There is no condition, so every stored balance becomes wrong and a report that read any
        // of them would not match.
        careless.exec("UPDATE \"SUITE.SALDO_ACUMULADO\" SET SALDOS = '{\"0\":1,\"11\":2}'");
    }
    // The figures are still right on a connection that found everything in order when it opened,
    // so it must notice the missing triggers by itself.
    EXPECT_EQ(reportLines(runReport(open, o, year)), expected) << "the connection open before";
    testing::internal::CaptureStderr();
    Login after(path);
    told = testing::internal::GetCapturedStderr();
    // The repair is announced again, with the same words as for the older file.
    EXPECT_NE(told.find("brought up to date"), std::string::npos) << told;
    EXPECT_EQ(reportLines(runReport(after, o, year)), expected) << "a new connection";
}
