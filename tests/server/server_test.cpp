// The suite database on a PostgreSQL server against the embedded one: the
// module's statements give the same answers on both, and the server keeps
// every user to its own companies.
#include "cluster.h"
#include "engine/engine.h"
#include "engine_helpers.h"
#include "fixtures.h"
#include "suitedb/server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <future>
#include <map>

namespace {

using cluster::adminUrl;
using cluster::serverUrl;
// Runs statements through the engine and checks answers and error numbers, in two fixtures.
// Targets opens one demo user on the embedded database and on the server, sends each statement to
// both and compares columns and rows, so most of its checks ask for agreement and not for a fixed
// answer. ServerRights works on the server alone, with a user granted a single company, and
// expects hidden rows or an Oracle error number. Handles belong to the default session, which
// turns them into connections. A server login has to take the role before the company tables
// answer it.
std::string pgDir() { return cluster::dir(); }

// The password goes between double quotes into SET ROLE, where a line end would count as part of
// it, so trailing line ends are cut: "abc\r\n" becomes "abc". An empty text ends the loop before
// back() is called on it.
std::string serverRolePassword() {
    std::string pw = fixtures::readFile(pgDir() + "/demo.role");
    while (!pw.empty() && (pw.back() == '\n' || pw.back() == '\r')) pw.pop_back();
    return pw;
}

using testengine::Binds;
using testengine::run;
using Answer = testengine::Result;

// Gives 0 when f returns normally, so a check for "not 0" means that some engine error was raised.
// Exceptions of other types pass through and fail the test.
int errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const engine::Error& e) {
        return e.code();
    }
    return 0;
}

// Both connections stay open for the whole test and see the same statements in the same order,
// which keeps the session state of the two targets comparable from one call of same() to the next.
class Targets : public ::testing::Test {
protected:
    // The assertion leaves SetUp before anything is opened when the directory is unknown; both
    // handles are then still null, and the test body does not run.
    void SetUp() override {
        ASSERT_FALSE(pgDir().empty()) << "SUITE_PG_DIR is not set";
        auto& s = engine::Session::defaultSession();
        embedded = s.open({"SERVER NAME=" + fixtures::demoDatabase(), "USER NAME=DEMO", "PASSWORD=demo"});
        server = s.open({"SERVER NAME=" + serverUrl(), "USER NAME=DEMO", "PASSWORD=demo"});
        // Only the server connection takes the role here; the embedded one is used just as it was
        // opened.
        run(s.adopt(server), "SET ROLE KORVA_USER IDENTIFIED BY \"" + serverRolePassword() + "\"");
    }
    void TearDown() override {
        auto& s = engine::Session::defaultSession();
        // TearDown runs even after SetUp failed part of the way, so either handle may still be
        // null.
        if (embedded) s.close(embedded);
        if (server) s.close(server);
    }
    engine::Connection& on(engine::Handle h) { return engine::Session::defaultSession().adopt(h); }

    // The same statement on both targets, with the same answer.
    void same(const std::string& sql, const Binds& binds = {}, const std::string& before = "",
              const Binds& beforeBinds = {}) {
        // Names the statement in every failure below it. The report texts are long, so the first
        // 120 characters have to do; a shorter statement is shown whole.
        SCOPED_TRACE(sql.substr(0, 120));
        // Index 0 is the embedded answer and index 1 the server's, following the order of the
        // handles in the loop.
        Answer answers[2];
        int i = 0;
        for (engine::Handle h : {embedded, server}) {
            if (!before.empty()) run(on(h), before, beforeBinds);
            // Both targets run the statement before anything is compared, so a mismatch does not
            // leave one of them a statement behind the other.
            answers[i++] = run(on(h), sql, binds);
        }
        // The loops below index the server's answer with the embedded answer's sizes, so the
        // counts must agree first. A failed ASSERT leaves only this helper: the calling test goes
        // on with its next statement.
        ASSERT_EQ(answers[0].columns.size(), answers[1].columns.size());
        for (std::size_t c = 0; c < answers[0].columns.size(); ++c) {
            EXPECT_EQ(answers[0].columns[c].name, answers[1].columns[c].name);
            EXPECT_EQ(answers[0].columns[c].type, answers[1].columns[c].type) << answers[0].columns[c].name;
        }
        // Rows are compared by position and values with ==, without tolerance. The same rows in
        // another order are a failure, so a statement with several rows needs an order that both
        // databases keep.
        ASSERT_EQ(answers[0].rows.size(), answers[1].rows.size());
        for (std::size_t r = 0; r < answers[0].rows.size(); ++r)
            for (std::size_t c = 0; c < answers[0].rows[r].size(); ++c)
                EXPECT_EQ(answers[0].rows[r][c], answers[1].rows[r][c])
                    << "row " << r << ", column " << answers[0].columns[c].name;
    }

    // Null means not opened; TearDown closes whichever one was set.
    engine::Handle embedded = nullptr, server = nullptr;
};

// Takes the year from the machine's local time; tm_year counts from 1900, so 124 gives 2024. The
// tests build their periods from it and so ask for months of the year in which they run.
int currentYear() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year + 1900;
}

// Each entry is a statement file with one set of binds. A file listed more than once is asked with
// other values, such as company 3 and company 99 for the head company, so that different answers
// are compared too.
TEST_F(Targets, EveryModuleStatementAnswersAlike) {
    // The first of March of the running year is the date bound for the book configuration.
    const engine::DateTime march = engine::DateTime::fromParts(currentYear(), 3, 1);
    struct Case {
        const char* file;
        Binds binds;
    };
    // Numbers are bound as doubles and codes such as " 2" as text with their leading blank, so the
    // conversion of the bind is compared along with the statement. Two empty answers also count as
    // equal: an entry proves agreement, not that a row was found.
    const Case cases[] = {
        {"company_name.sql", {{"empresa", 7.0}}},
        {"company_logo.sql", {}},
        {"current_company.sql", {}},
        {"head_company.sql", {{"codigo_empresa", 3.0}}},
        {"head_company.sql", {{"codigo_empresa", 99.0}}},
        {"preselect_company.sql", {{"CODIGO_EMPRESA", 7.0}}},
        {"default_branches.sql", {{"CODIGO_EMPRESA", 1.0}}},
        {"book_configuration.sql", {{"EMPRESA", 1.0}, {"DATA", march}}},
        {"affiliated_check.sql", {{"codigo_empresa", 7.0}}},
        {"branch_registered.sql", {{"codigo_filial", " 2"}, {"codigo_empresa", 1.0}}},
        {"branch_registered.sql", {{"codigo_filial", "5"}, {"codigo_empresa", 1.0}}},
        {"branch_resolution.sql", {{"codigo_filial", " 2"}, {"codigo_empresa", 1.0}}},
        {"branch_resolution.sql", {{"codigo_filial", "0"}, {"codigo_empresa", 1.0}}},
        {"branch_count.sql", {{"CODIGO_EMPRESA", 1.0}}},
        {"month_name.sql", {}},
        {"release_check.sql", {{"codigo_empresa", 1.0}, {"data_inicial", engine::DateTime::fromParts(currentYear() - 1, 3, 1)}}},
        {"error_message.sql", {{"1", "ORA-01722: invalid number"}}},
        {"error_message.sql", {{"1", "ORA-20001: Lote fechado\nlinha 2"}}},
        {"lookup_layout_a.sql", {}},
        {"lookup_layout_b.sql", {}},
    };
    for (const Case& c : cases) same(fixtures::readCorpus(c.file), c.binds);
    // In the inline view's order, which the outer filter (a join on the
    // server) must not lose.
    same(fixtures::readCorpus("company_list.sql"));
    // This file carries the company as a placeholder in its text and not as a bind, so it is
    // filled in before running. The placeholder is 16 characters long with its braces. Each turn
    // searches from the beginning, and the loop ends because the inserted "1" never forms a new
    // placeholder.
    std::string lookup = fixtures::readCorpus("branch_lookup.sql");
    for (std::size_t p; (p = lookup.find("{CODIGO_EMPRESA}")) != std::string::npos;) lookup.replace(p, 16, "1");
    same(lookup);
}

// The order of the calls matters: later statements run on connections that have already been
// through the earlier ones. Each call finishes on both targets before the next begins, so the two
// sessions pass through the same states.
TEST_F(Targets, SessionStatementsWorkOnEachConnection) {
    same(fixtures::readCorpus("set_company.sql"), {{"empresa", 8.0}});
    same(fixtures::readCorpus("current_company.sql"));
    // The list entries of this test use key 3, while the trial balance tests fill key 1.
    same(fixtures::readCorpus("in_list_clear.sql"), {{"Chave", 3}});
    // Numbers, dates and texts all arrive as text in DADOS. "12,5" has a decimal comma and
    // "15/01/2024" puts the day first, so both targets must read them by the same national
    // settings.
    same(fixtures::readCorpus("in_list_insert_number.sql"), {{"CHAVE", 3}, {"DADOS", "12,5"}});
    same(fixtures::readCorpus("in_list_insert_date.sql"), {{"CHAVE", 3}, {"DADOS", "15/01/2024"}});
    same(fixtures::readCorpus("in_list_insert_text.sql"), {{"CHAVE", 3}, {"DADOS", "abc"}});
    // Ordering by all three value columns fixes the row order whichever of them an entry fills;
    // without it each database could return the rows in its own order and the comparison by
    // position would fail.
    same("SELECT CHAVE, NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN ORDER BY NUMERO, DATA, CARACTER");
    // Goes back from company 8 to company 1 before the inconsistency statements run.
    same(fixtures::readCorpus("set_company.sql"), {{"empresa", 1.0}});
    same(fixtures::readCorpus("inconsistency_record.sql"));
    // The listing is compared before and after the reset, so the targets have to agree in both
    // states.
    same(fixtures::readCorpus("inconsistency_listing.sql"));
    same(fixtures::readCorpus("inconsistency_reset.sql"));
    same(fixtures::readCorpus("inconsistency_listing.sql"));
}

// Runs the report four times, once for each pair of order (C, A) and closing flag (N, S), with all
// other binds unchanged. The amounts must be equal as values; no rounding difference is let
// through.
TEST_F(Targets, TrialBalanceAgreesToTheCent) {
    // Puts the active branches of company 1 under key 1, and the number 0 as one entry more.
    const std::string fill = "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, ID_FILIAL FROM KORVA_FIS.FILIAL "
                             "WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1 UNION ALL SELECT 1, 0 FROM DUAL";
    // Old entries of key 1 go first, on both targets, so that the list holds each branch once when
    // the fill has run.
    for (engine::Handle h : {embedded, server}) run(on(h), "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1");
    for (engine::Handle h : {embedded, server}) run(on(h), fill);
    for (const char* order : {"C", "A"})
        for (const char* closing : {"N", "S"})
            same(fixtures::readCorpus("trial_balance.sql"),
                 {{"P_DATA_INICIAL", engine::DateTime::fromParts(currentYear(), 5, 1)},
                  {"P_CODIGO_EMPRESA", 1.0},
                  {"P_CODIGO_EMPRESA_MATRIZ", 1.0},
                  {"P_ORDEM", order},
                  {"classificacao", engine::Value()},
                  {"P_NIVEL", engine::Value()},
                  {"P_ENCERRAMENTO", closing},
                  {"P_SEM_MOVIMENTO", "N"},
                  {"P_TITULO", "Balancete"},
                  {"P_REFERENCIA", "Referência: Maio"},
                  {"P_IMPRIMIR_TEXTO", "P"}});
}

// Previous balances come from running balances kept as the monthly totals
// change: a total added, changed or deleted, and a new journal line, show in
// the very next run. All in one transaction, rolled back at the end.
TEST_F(Targets, AChangedMonthlyTotalOrJournalLineShowsInTheNextRun) {
    // Only the server is used here; the report is compared with its own earlier run and not with
    // the embedded database.
    engine::Connection& c = on(server);
    run(c, "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1");
    run(c, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, ID_FILIAL FROM KORVA_FIS.FILIAL "
           "WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1 UNION ALL SELECT 1, 0 FROM DUAL");
    // Picks accounts without children, in order of classification, so that the first one can take
    // totals and journal lines directly and has its ancestors above it in the report.
    Answer leaves = run(c, "SELECT C.CODIGO_CONTA_CONTABIL, C.CLASSIFICACAO FROM KORVA_FIS.CONTA_CONTABIL C "
                           "WHERE C.CODIGO_EMPRESA = 1 AND KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0 "
                           "ORDER BY C.CLASSIFICACAO");
    // The next lines read the first row, so an empty answer has to stop the test here.
    ASSERT_FALSE(leaves.rows.empty());
    const engine::Value account = leaves.rows[0][0];
    // The top-level account is the part before the first dot: "1.1.01" gives "1". Without a dot
    // find() returns npos and the whole text is taken, which makes leaf and top the same account.
    const std::string leaf = leaves.rows[0][1].text(), top = leaf.substr(0, leaf.find('.'));
    // The report starts in May, so a total dated March belongs to the previous balance and one
    // dated May to the movement.
    const engine::DateTime march = engine::DateTime::fromParts(currentYear(), 3, 1),
                           may = engine::DateTime::fromParts(currentYear(), 5, 1);
    // Previous balance and movement in cents, of the leaf and of its top-level account.
    struct Columns {
        // Whole cents make sums and comparisons exact, which doubles would not: 1234567.89 is kept
        // as 123456789.
        long long previous = 0, movement = 0;
        // Lets EXPECT_EQ compare whole maps, with both amounts of both accounts, in one step.
        bool operator==(const Columns&) const = default;
    };
    // Runs the May report anew on the test's connection, so it sees changes that are not committed
    // yet. Of the answer it keeps only the rows of the leaf and its top account, keyed by
    // classification: row[3] is the previous balance, row[5] the movement. llround takes away the
    // binary remainder of the multiplication by 100.
    auto columns = [&](const char* closing) {
        Answer a = run(c, fixtures::readCorpus("trial_balance.sql"),
                       {{"P_DATA_INICIAL", may}, {"P_CODIGO_EMPRESA", 1.0}, {"P_CODIGO_EMPRESA_MATRIZ", 1.0},
                        {"P_ORDEM", "C"}, {"classificacao", engine::Value()}, {"P_NIVEL", engine::Value()},
                        {"P_ENCERRAMENTO", closing}, {"P_SEM_MOVIMENTO", "N"}, {"P_TITULO", "Balancete"},
                        {"P_REFERENCIA", "Maio"}, {"P_IMPRIMIR_TEXTO", "P"}});
        std::map<std::string, Columns> found;
        for (const auto& row : a.rows)
            if (row[0].text() == leaf || row[0].text() == top)
                found[row[0].text()] = {std::llround(row[3].number() * 100), std::llround(row[5].number() * 100)};
        return found;
    };
    // Builds the expected map from an earlier one. The map comes in by value, so the caller's copy
    // stays as the base for later steps. Both accounts move by the same amount, because what is
    // posted to the leaf is also summed into its ancestor.
    auto moved = [](std::map<std::string, Columns> m, long long previous, long long movement) {
        for (auto& [k, v] : m) v.previous += previous, v.movement += movement;
        return m;
    };
    // From here on the changes stay in one open transaction, which the report still sees because
    // it runs on the same connection.
    c.setAutoCommit(false);
    // A destructor does the clean-up so that it also happens when an assertion returns early or a
    // statement throws. It runs at the end of the test body, before TearDown closes the connection
    // it refers to.
    struct Undo {
        engine::Connection& c;
        ~Undo() {
            // The rollback comes first, while the changes still belong to the open transaction;
            // only then does the connection return to auto-commit.
            c.rollback();
            c.setAutoCommit(true);
        }
    } undo{c};

    const auto before = columns("N");
    // Two entries prove that both accounts are in the report and are different ones; otherwise the
    // shifts below would be compared on an incomplete map.
    ASSERT_EQ(before.size(), 2u);
    const std::string total = "INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, "
                              "TOTAL_CREDITO) VALUES (:c, :d, NULL, :deb, 0)";
    // A debit of 1234567.89 in March must raise the previous balance by 123456789 cents and leave
    // the movement of May alone.
    run(c, total, {{"c", account}, {"d", march}, {"deb", 1234567.89}});
    EXPECT_EQ(columns("N"), moved(before, 123456789, 0));
    // The credit of 0.89 leaves 1234567.89 - 0.89 = 1234567.00, or 123456700 cents. The unusual
    // debit amount in the WHERE clause tells the inserted row from other totals of the same
    // account and date.
    run(c, "UPDATE KORVA_FIS.SALDO_CONTA SET TOTAL_CREDITO = 0.89 WHERE CODIGO_CONTA_CONTABIL = :c AND DATA = :d "
           "AND TOTAL_DEBITO = 1234567.89",
        {{"c", account}, {"d", march}});
    EXPECT_EQ(columns("N"), moved(before, 123456700, 0));
    // A total of the month itself is movement, not previous balance.
    run(c, total, {{"c", account}, {"d", may}, {"deb", 0.05}});
    // The 0.05 dated May shows as 5 cents of movement, next to the March amount that is still
    // there.
    EXPECT_EQ(columns("N"), moved(before, 123456700, 5));
    // Without the March total the previous balance is back at its starting value, while the 5
    // cents of May remain.
    run(c, "DELETE KORVA_FIS.SALDO_CONTA WHERE CODIGO_CONTA_CONTABIL = :c AND DATA = :d AND TOTAL_DEBITO = 1234567.89",
        {{"c", account}, {"d", march}});
    EXPECT_EQ(columns("N"), moved(before, 0, 5));

    // A new base, because the closing flag differs and the 5 cents of May are still in the
    // transaction. The journal line is then measured against this run alone.
    const auto journal = columns("S");
    // The entry's header goes in before its item, which refers to it by this identifier.
    run(c, "INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, ORIGEM, HISTORICO) "
           "VALUES (987654321, 1, :d, 1, 'Teste')",
        {{"d", may}});
    run(c, "INSERT INTO KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO_CONTABIL, ID_LANCAMENTO_CONTABIL, "
           "CODIGO_CONTA_CONTABIL, ID_FILIAL, TIPO, VALOR) VALUES (9876543211, 987654321, :c, NULL, 'D', 7.5)",
        {{"c", account}});
    // The debit of 7.5 is 750 cents; dated May, it counts as movement and leaves the previous
    // balance as it was.
    EXPECT_EQ(columns("S"), moved(journal, 0, 750));
}

// Two workstations reserving the same book's pages: the second one's lock
// waits for the first one's commit and then reads its last page.
TEST_F(Targets, ARowLockedForUpdateWaitsForTheOtherTransaction) {
    auto& s = engine::Session::defaultSession();
    // A lock only makes another transaction wait, so the second workstation needs a connection of
    // its own, and the role has to be taken on it again.
    engine::Handle other = s.open({"SERVER NAME=" + serverUrl(), "USER NAME=DEMO", "PASSWORD=demo"});
    run(on(other), "SET ROLE KORVA_USER IDENTIFIED BY \"" + serverRolePassword() + "\"");
    // The subquery narrows the lock to one row, the company's book with the earliest start date.
    const std::string lock = "SELECT ULTIMA_PAGINA FROM KORVA_FIS.CONFIGURACAO_EXERCICIO "
                             "WHERE CODIGO_EMPRESA = 1 AND DATA_INICIO = (SELECT MIN(DATA_INICIO) FROM "
                             "KORVA_FIS.CONFIGURACAO_EXERCICIO WHERE CODIGO_EMPRESA = 1) FOR UPDATE";
    engine::Connection& first = on(server);
    engine::Connection& second = on(other);
    // With auto-commit the lock would end with its own statement; both sides need a transaction
    // that stays open.
    first.setAutoCommit(false);
    second.setAutoCommit(false);
    Answer before = run(first, lock);
    ASSERT_EQ(before.rows.size(), 1u);
    // A book with no last page yet counts as page 0, so the update below writes 10.
    double page = before.rows[0][0].isNull() ? 0 : before.rows[0][0].number();
    // The call blocks until the row is free, so it needs its own thread. launch::async makes it
    // start at once; a deferred call would not run until get() and would never wait for the lock.
    // The main thread leaves the second connection alone until then.
    auto waiting = std::async(std::launch::async, [&] { return run(second, lock); });
    // Still unfinished after half a second means that the statement is waiting; a lock that was
    // granted at once would give "ready".
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    run(first, "UPDATE KORVA_FIS.CONFIGURACAO_EXERCICIO SET ULTIMA_PAGINA = :p WHERE CODIGO_EMPRESA = 1 AND "
               "DATA_INICIO = (SELECT MIN(DATA_INICIO) FROM KORVA_FIS.CONFIGURACAO_EXERCICIO WHERE CODIGO_EMPRESA = 1)",
        {{"p", page + 10}});
    // The update has to be still open at this point; otherwise the waiting statement could have
    // been released before the commit below.
    EXPECT_TRUE(first.inTransaction());
    // Frees the row for the second connection. The new page number is committed, so it stays in
    // the table after the test.
    first.commit();
    // Waits for the second thread and raises here any error its statement met.
    Answer after = waiting.get();
    ASSERT_EQ(after.rows.size(), 1u);
    // The waiting statement must return the page committed in the meantime, page + 10, and not the
    // one that was valid when it began to wait. With a last page of 40 it reads 50.
    EXPECT_EQ(after.rows[0][0], engine::Value(page + 10));
    // NOWAIT fails at once while the second one holds the row.
    first.setAutoCommit(true);
    // Error 54 is Oracle's "resource busy". The second connection got the row through its own FOR
    // UPDATE and has not ended its transaction yet.
    EXPECT_EQ(errorCode([&] { run(first, lock.substr(0, lock.size()) + " NOWAIT"); }), 54);
    // Ends the transaction that holds the row before the connection returns to auto-commit and is
    // closed.
    second.rollback();
    second.setAutoCommit(true);
    s.close(other);
}

// --- rights enforced by the server ---

class ServerRights : public ::testing::Test {
protected:
    // Runs once for the whole fixture, before its first test, and uses the administrator's address
    // because the tests' own users are only logged in with.
    static void SetUpTestSuite() {
        // A user who may see company 8 only.
        suitedb::server::createUser(adminUrl(), "OUTRO", "senha-do-outro", {8});
    }
    // Only opens the connection: no role is taken and the handle is not recorded. A refused login
    // throws and leaves nothing to close; a caller that expects success adds the handle to the
    // list itself.
    engine::Handle login(const std::string& user, const std::string& password) {
        return engine::Session::defaultSession().open(
            {"SERVER NAME=" + serverUrl(), "USER NAME=" + user, "PASSWORD=" + password});
    }
    engine::Connection& on(engine::Handle h) { return engine::Session::defaultSession().adopt(h); }
    void TearDown() override {
        for (engine::Handle h : handles) engine::Session::defaultSession().close(h);
    }
    // The handle is recorded before the role is asked for, so TearDown closes the connection even
    // when SET ROLE throws.
    engine::Handle withRole(const std::string& user, const std::string& password) {
        engine::Handle h = login(user, password);
        handles.push_back(h);
        run(on(h), "SET ROLE KORVA_USER IDENTIFIED BY \"" + serverRolePassword() + "\"");
        return h;
    }
    // Connections opened by the current test, closed by TearDown. GoogleTest makes a new fixture
    // object for each test, so the list starts empty.
    std::vector<engine::Handle> handles;
};

TEST_F(ServerRights, AUserSeesAndWritesNoRowOfACompanyNotGrantedToIt) {
    engine::Connection& c = on(withRole("OUTRO", "senha-do-outro"));
    for (const char* table : {"KORVA_FIS.EMPRESA", "KORVA_FIS.FILIAL", "KORVA_FIS.CONTA_CONTABIL", "KORVA_FIS.SALDO_CONTA",
                              "KORVA_FIS.LANCAMENTO_CONTABIL", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL",
                              "KORVA_FIS.CONFIGURACAO_EXERCICIO", "KORVA_FIS.LIBERACAO_FECHAMENTO",
                              "KORVA_FIS.INCONSISTENCIA_PENDENTE"}) {
        SCOPED_TRACE(table);
        // Counts what the user can see outside company 8. A row whose company is null would not be
        // counted, since <> with a null is not true in SQL.
        Answer a = run(c, std::string("SELECT COUNT(*) FROM ") + table + " WHERE CODIGO_EMPRESA <> 8");
        EXPECT_EQ(a.rows.at(0).at(0), engine::Value(0.0));
    }
    // The zeros above would also come out if the user saw nothing at all; its own accounts must be
    // there.
    Answer own = run(c, "SELECT COUNT(*) FROM KORVA_FIS.CONTA_CONTABIL");
    EXPECT_GT(own.rows.at(0).at(0).number(), 0);
    Answer listed = run(c, "SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS");
    ASSERT_EQ(listed.rows.size(), 1u);
    EXPECT_EQ(listed.rows[0][0], engine::Value(8.0));
    // Routines see through the same rights: company 1's balances are not there.
    Answer balance = run(c, "SELECT KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(100001, SYSDATE, 1, NULL, NULL, NULL) S FROM DUAL");
    EXPECT_EQ(balance.rows.at(0).at(0), engine::Value(0.0));

    // A new row for company 1 is refused outright with 1031, Oracle's "insufficient privileges".
    EXPECT_EQ(errorCode([&] {
                  run(c, "INSERT INTO KORVA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO, "
                         "DESCRICAO, CONTA) VALUES (999001, 1, '9.9', 'Intrusa', 99901)");
              }),
              1031);
    // Here no error is expected: the row of company 1 is invisible to the user, so the WHERE
    // clause finds nothing and the statement succeeds with 0 rows. A Statement is used directly
    // because the count of affected rows is what matters.
    engine::Statement update(c, "UPDATE KORVA_FIS.EMPRESA SET RAZAO_SOCIAL = 'X' WHERE CODIGO_EMPRESA = 1");
    update.execute();
    EXPECT_EQ(update.rowsAffected(), 0);
    engine::Statement remove(c, "DELETE KORVA_FIS.SALDO_CONTA WHERE CODIGO_CONTA_CONTABIL = 100001");
    remove.execute();
    EXPECT_EQ(remove.rowsAffected(), 0);
    // Moving its own company's row to another company is refused too.
    EXPECT_EQ(errorCode([&] { run(c, "UPDATE KORVA_FIS.CONTA_CONTABIL SET CODIGO_EMPRESA = 1 WHERE CODIGO_EMPRESA = 8"); }),
              1031);
}

TEST_F(ServerRights, UsersCannotChangeTheirOwnGrants) {
    engine::Connection& c = on(withRole("OUTRO", "senha-do-outro"));
    // Any error number will do for these two; what counts is that neither statement succeeds.
    EXPECT_NE(errorCode([&] { run(c, "INSERT INTO KORVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('OUTRO', 1)"); }), 0);
    EXPECT_NE(errorCode([&] { run(c, "UPDATE KORVA_FIS.EMPRESA SET CODIGO_EMPRESA = 1 WHERE CODIGO_EMPRESA = 8"); }), 0);
    // Still exactly one permitted company after both attempts.
    Answer listed = run(c, "SELECT COUNT(*) FROM KORVA.EMPRESAS_PERMITIDAS");
    EXPECT_EQ(listed.rows.at(0).at(0), engine::Value(1.0));
}

TEST_F(ServerRights, WrongPasswordsAreRefused) {
    // A wrong password and an unknown user give the same number, 1017, so the answer does not tell
    // which of the two was wrong.
    EXPECT_EQ(errorCode([&] { login("DEMO", "not-demo"); }), 1017);
    EXPECT_EQ(errorCode([&] { login("NOBODY", "demo"); }), 1017);
    engine::Handle h = login("DEMO", "demo");
    handles.push_back(h);
    // A wrong role password gives 1979 but leaves the login itself open, so the next statement can
    // show what a session without the role reaches.
    EXPECT_EQ(errorCode([&] { run(on(h), "SET ROLE KORVA_USER IDENTIFIED BY \"WRONG123\""); }), 1979);
    // Without the role no company row is reached at all.
    EXPECT_EQ(errorCode([&] { run(on(h), "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA"); }), 1031);
}

TEST_F(ServerRights, BindsAndLookupTextsStayValues) {
    engine::Connection& c = on(withRole("DEMO", "demo"));
    // The bound text is compared with a number and fails to convert, which is error 1722; no part
    // of it is read as SQL.
    EXPECT_EQ(errorCode([&] {
                  run(c, fixtures::readCorpus("company_name.sql"), {{"empresa", "1; DELETE FROM korva_fis.empresa"}});
              }),
              1722);
    // Each doubled quote stands for one quote inside the literal, so the pattern is %' OR '1'='1%
    // as a single text. If the quotes ended the literal, the OR would be true for every company
    // and the count would not be 0.
    Answer quoted = run(c, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE '%'' OR ''1''=''1%'");
    EXPECT_EQ(quoted.rows.at(0).at(0), engine::Value(0.0));
    Answer byBind = run(c, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE RAZAO_SOCIAL = :n", {{"n", "x' OR '1'='1"}});
    EXPECT_EQ(byBind.rows.at(0).at(0), engine::Value(0.0));
    // All eight companies are still there, so the DELETE inside the bound text was not carried
    // out, and the zeros above do not come from an empty table.
    Answer all = run(c, "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA");
    EXPECT_EQ(all.rows.at(0).at(0), engine::Value(8.0));
}

}  // namespace
