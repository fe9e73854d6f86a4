// The suite's package routines, called as the translated statements call
// them: SQLite functions with the storage conventions of the database.
#include "local_db.h"

#include <gtest/gtest.h>

using testdb::Connection;
using testdb::fn;

namespace {

std::string call(const std::string& routine, const std::string& args) {
    return "SELECT " + fn(routine) + "(" + args + ")";
}

const std::string kNivel = "KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL";
const std::string kClassificacao = "KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO";
const std::string kPossuiFilhos = "KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS";
const std::string kSaldoAnterior = "KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR";

}  // namespace

TEST(ChartRoutines, LevelAndParentPrefixOfAClassification) {
    Connection c(testdb::newDatabase("chart-text"));
    struct Case {
        const char* arg;
        std::optional<std::string> level, prefix;
    };
    const Case cases[] = {
        {"'1'", "1", "0"},
        {"'1.1'", "2", "2"},
        {"'2.3.01'", "3", "4"},
        {"'1.1.01.001'", "4", "7"},
        {"'1.1.01.001.0001'", "5", "11"},
        {"NULL", std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.value(call(kNivel, k.arg)), k.level) << k.arg;
        EXPECT_EQ(c.value(call(kClassificacao, k.arg)), k.prefix) << k.arg;
    }
    // The alphabetical key of the trial balance: parent prefix, then the name.
    EXPECT_EQ(c.value("SELECT substr('1.1.01.001.0002', 1, " + fn(kClassificacao) + "('1.1.01.001.0002')) || 'Banco'"),
              "1.1.01.001.Banco");
}

TEST(ChartRoutines, AnAccountHasChildrenWhenItsCompanyHasAccountsBelowIt) {
    std::string path = testdb::newDatabase("chart-tree");
    Connection c(path);
    c.exec(R"(INSERT INTO "KORVA_FIS.CONTA_CONTABIL" (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO, DESCRICAO, CONTA) VALUES
                  (1, 1, '1', 'ATIVO', 1), (2, 1, '1.1', 'CIRCULANTE', 2), (3, 1, '1.1.01.001.0001', 'Caixa', 3),
                  (4, 1, '1.2', 'NÃO CIRCULANTE', 4),
                  (6, 2, '1.2', 'NÃO CIRCULANTE', 1), (7, 2, '1.2.01', 'IMOBILIZADO', 2))");
    auto children = [&](const char* id) { return c.value(call(kPossuiFilhos, id)); };
    EXPECT_EQ(children("1"), "1");
    EXPECT_EQ(children("2"), "1") << "a grandchild two levels down counts";
    EXPECT_EQ(children("3"), "0");
    EXPECT_EQ(children("4"), "0") << "1.2 of another company is no child of this one";
    EXPECT_EQ(children("6"), "1");
    EXPECT_EQ(children("1.0"), "1") << "ids may arrive as reals";
    EXPECT_EQ(children("99"), "0");
    EXPECT_EQ(children("NULL"), std::nullopt);

    // Seen at once when the chart changes, from this connection (committed
    // or not) and from another one.
    c.exec("BEGIN");
    c.exec(R"(INSERT INTO "KORVA_FIS.CONTA_CONTABIL" VALUES (8, 1, '1.2.01', 'IMOBILIZADO', 8, 1))");
    EXPECT_EQ(children("4"), "1");
    c.exec("ROLLBACK");
    EXPECT_EQ(children("4"), "0");
    Connection other(path);
    other.exec(R"(INSERT INTO "KORVA_FIS.CONTA_CONTABIL" VALUES (9, 1, '1.1.01.001.0001.01', 'Sub', 9, 1))");
    EXPECT_EQ(children("3"), "1");
}

class PreviousBalance : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::newDatabase("balances");
        c = std::make_unique<Connection>(path);
        // Account 10 at the head office (no branch id) moves 0,10 + 0,20 - 0,30
        // over three months; at branch 5 (selector 6) it moves both ways.
        c->exec(R"(INSERT INTO "KORVA_FIS.SALDO_CONTA" (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO) VALUES
                       (10, '2024-01-01 00:00:00', NULL, 0.1, 0),
                       (10, '2024-02-01 00:00:00', NULL, 0.2, 0),
                       (10, '2024-03-01 00:00:00', NULL, 0, 0.3),
                       (10, '2024-01-01 00:00:00', 5, 100, 40.5),
                       (10, '2024-02-01 00:00:00', 5, 0.07, 1234567.89),
                       (11, '2023-12-01 00:00:00', 0, 7, 0),
                       (12, '2023-01-01 00:00:00', NULL, 50000000000000000, 0),
                       (12, '2023-02-01 00:00:00', NULL, 50000000000000000, 0))");
    }
    std::optional<std::string> balance(const std::string& args) { return c->value(call(kSaldoAnterior, args)); }

    std::string path;
    std::unique_ptr<Connection> c;
};

TEST_F(PreviousBalance, SumsTheMonthlyTotalsBeforeTheDateForOneBranch) {
    struct Case {
        const char* args;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"10, '2024-01-01 00:00:00', 1, NULL, NULL, NULL", "0"},   // nothing before January
        {"10, '2024-02-01 00:00:00', 1, NULL, NULL, NULL", "0.1"},
        {"10, '2024-03-01 00:00:00', 1, NULL, NULL, NULL", "0.3"},
        {"10, '2024-04-01 00:00:00', 1, NULL, NULL, NULL", "0"},   // exactly zero, not 5.5e-17
        {"10, '2024-02-01 00:00:00', 6, NULL, NULL, NULL", "59.5"},
        {"10, '2024-03-01 00:00:00', 6, NULL, NULL, NULL", "-1234508.32"},
        {"10, '2024-03-01 00:00:00', 6.0, NULL, NULL, NULL", "-1234508.32"},
        {"10, '2024-03-01', 6", "-1234508.32"},                    // date without time, three arguments
        {"10, '2024-03-01 00:00:00', 2, NULL, NULL, NULL", "0"},   // a branch without totals
        {"11, '2024-01-01 00:00:00', 1, NULL, NULL, NULL", "7"},   // branch id 0 is the head office too
        {"12, '2024-01-01 00:00:00', 1", "100000000000000000"},  // beyond 64 bits of cents
        {"99, '2024-03-01 00:00:00', 1, NULL, NULL, NULL", "0"},
        {"NULL, '2024-03-01 00:00:00', 1, NULL, NULL, NULL", std::nullopt},
        {"10, NULL, 1, NULL, NULL, NULL", std::nullopt},
        {"10, '2024-03-01 00:00:00', NULL, NULL, NULL, NULL", std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(balance(k.args), k.expected) << k.args;
    EXPECT_EQ(c->typeOf(call(kSaldoAnterior, "10, '2024-04-01 00:00:00', 1")), "integer");
    // A text argument is a number in the session's format, and nothing else.
    EXPECT_EQ(balance("'10', '2024-03-01 00:00:00', ' 6,0 '"), "-1234508.32");
    for (const char* selector : {"'6.0'", "'0x6'", "'inf'"})
        EXPECT_NE(c->error(call(kSaldoAnterior, std::string("10, '2024-03-01 00:00:00', ") + selector)).find("ORA-06502"),
                  std::string::npos)
            << selector;
    EXPECT_NE(c->error(call(kSaldoAnterior, "10, '01/04/2024', 1")).find("ORA-01861"), std::string::npos);
}

TEST_F(PreviousBalance, FollowsChangesOfTheMonthlyTotals) {
    const std::string april = "10, '2024-04-01 00:00:00', 6";
    // One prepared statement run twice, as the engine reruns a query.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c->db, ("SELECT " + fn(kSaldoAnterior) + "(10, ?1, 6)").c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, "2024-04-01 00:00:00", -1, SQLITE_STATIC);
    auto run = [&] {
        sqlite3_reset(st);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    };
    EXPECT_EQ(run(), "-1234508.32");

    Connection other(path);
    other.exec(R"(UPDATE "KORVA_FIS.SALDO_CONTA" SET TOTAL_CREDITO = 0 WHERE ID_FILIAL = 5 AND DATA LIKE '2024-02%')");
    EXPECT_EQ(run(), "59.57") << "a change committed by another connection";
    sqlite3_finalize(st);

    c->exec("BEGIN");
    c->exec(R"(INSERT INTO "KORVA_FIS.SALDO_CONTA" VALUES (10, '2024-03-01 00:00:00', 5, 0.43, 0))");
    EXPECT_EQ(balance(april), "60") << "this connection's change, not committed yet";
    c->exec("ROLLBACK");
    EXPECT_EQ(balance(april), "59.57");
}

// The running balances behind SALDO_ANTERIOR follow any mix of writes to the
// monthly totals (new months before and after others, amounts changed,
// rows moved to another account, branch or month, rows deleted): after
// each batch, every account, branch and date agrees with the monthly totals
// summed in cents.
TEST(RunningBalances, FollowAnyMixOfWritesToTheMonthlyTotals) {
    auto c = std::make_unique<Connection>(testdb::newDatabase("running"));
    std::uint64_t seed = 7;
    auto next = [&](int n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return int((seed >> 33) % std::uint64_t(n));
    };
    auto date = [](int month) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "'2023-%02d-01 00:00:00'", month);
        return std::string(buf);
    };
    auto amount = [&] { return std::to_string(next(100000)) + "." + std::to_string(10 + next(90)); };
    const char* branches[] = {"NULL", "5", "7"};
    for (int batch = 0; batch < 4; ++batch) {
        for (int k = 0; k < 25; ++k) {
            const std::string account = std::to_string(20 + next(4)), branch = branches[next(3)];
            switch (next(4)) {
            case 0:
            case 1:
                c->exec("INSERT INTO \"KORVA_FIS.SALDO_CONTA\" VALUES (" + account + ", " + date(1 + next(12)) + ", " +
                        branch + ", " + amount() + ", " + amount() + ")");
                break;
            case 2:
                c->exec("UPDATE \"KORVA_FIS.SALDO_CONTA\" SET TOTAL_CREDITO = " + amount() + ", CODIGO_CONTA_CONTABIL = " +
                        account + ", ID_FILIAL = " + branch + ", DATA = " + date(1 + next(12)) +
                        " WHERE rowid = (SELECT rowid FROM \"KORVA_FIS.SALDO_CONTA\" WHERE CODIGO_CONTA_CONTABIL >= 20 "
                        "ORDER BY rowid LIMIT 1 OFFSET " + std::to_string(next(20)) + ")");
                break;
            default:
                c->exec("DELETE FROM \"KORVA_FIS.SALDO_CONTA\" WHERE rowid = (SELECT rowid FROM \"KORVA_FIS.SALDO_CONTA\" "
                        "WHERE CODIGO_CONTA_CONTABIL >= 20 ORDER BY rowid LIMIT 1 OFFSET " + std::to_string(next(20)) + ")");
            }
        }
        for (int account = 20; account < 24; ++account)
            for (int month = 1; month <= 13; ++month)
                for (const char* branch : branches) {
                    const std::string at = month == 13 ? "'2024-01-01 00:00:00'" : date(month);
                    const std::string where = std::string(" WHERE CODIGO_CONTA_CONTABIL = ") + std::to_string(account) +
                                              " AND DATA < " + at + " AND ifnull(ID_FILIAL, 0) = ifnull(" + branch + ", 0)";
                    const std::optional<std::string> cents = c->value(
                        "SELECT ifnull(sum(CAST(round(TOTAL_DEBITO * 100) AS INTEGER) - CAST(round(TOTAL_CREDITO * 100) AS INTEGER)), 0) "
                        "FROM \"KORVA_FIS.SALDO_CONTA\"" + where);
                    const std::string selector = std::string(branch) == "NULL" ? "1" : std::to_string(std::stoi(branch) + 1);
                    const std::optional<std::string> balance =
                        c->value("SELECT CAST(round(" + fn(kSaldoAnterior) + "(" + std::to_string(account) + ", " + at +
                                 ", " + selector + ") * 100) AS INTEGER)");
                    ASSERT_EQ(balance, cents) << "batch " << batch << ", account " << account << ", before " << at
                                              << ", branch " << branch;
                }
    }
}

// Balances that are not whole cents (an amount of three decimals, sums past
// 64 bits of cents) are summed exactly from the monthly totals, also after
// the amount that made them so is written again.
TEST_F(PreviousBalance, StaysExactWhereCentsDoNotHoldIt) {
    c->exec(R"(INSERT INTO "KORVA_FIS.SALDO_CONTA" VALUES (30, '2024-01-01 00:00:00', NULL, 0.125, 0),
                                                          (30, '2024-02-01 00:00:00', NULL, 1.1, 0))");
    EXPECT_EQ(balance("10, '2024-03-01 00:00:00', 6"), "-1234508.32");
    EXPECT_EQ(balance("30, '2024-02-01 00:00:00', 1"), "0.125");
    EXPECT_EQ(balance("30, '2024-03-01 00:00:00', 1"), "1.225");
    c->exec(R"(UPDATE "KORVA_FIS.SALDO_CONTA" SET TOTAL_DEBITO = 0.12 WHERE CODIGO_CONTA_CONTABIL = 30 AND TOTAL_DEBITO = 0.125)");
    EXPECT_EQ(balance("30, '2024-03-01 00:00:00', 1"), "1.22");
    EXPECT_EQ(balance("12, '2024-01-01 00:00:00', 1"), "100000000000000000");
    c->exec(R"(DELETE FROM "KORVA_FIS.SALDO_CONTA" WHERE CODIGO_CONTA_CONTABIL = 12 AND DATA LIKE '2023-02%')");
    EXPECT_EQ(balance("12, '2024-01-01 00:00:00', 1"), "50000000000000000");
}

TEST(ReleaseCheck, ListsTheMonthsReleasedDaysNotReprocessed) {
    Connection c(testdb::newDatabase("releases"));
    c.exec(R"(INSERT INTO "KORVA_FIS.LIBERACAO_FECHAMENTO" (CODIGO_EMPRESA, DATA_FECHAMENTO, DATA_LIBERACAO, REPROCESSADO) VALUES
                  (1, '2024-03-10 00:00:00', '2024-04-02 00:00:00', 0),
                  (1, '2024-03-05 00:00:00', '2024-04-02 00:00:00', 0),
                  (1, '2024-03-17 00:00:00', '2024-04-02 00:00:00', 1),
                  (1, '2024-04-01 00:00:00', '2024-04-02 00:00:00', 0),
                  (2, '2024-03-11 00:00:00', '2024-04-02 00:00:00', 0))");
    const std::string routine = "KORVA_FIS.PKG_CONTABILIZACAO.VERIFICA_LIBERACAO";
    EXPECT_EQ(c.value(call(routine, "1, '2024-03-01 00:00:00'")), "05/03/2024, 10/03/2024");
    EXPECT_EQ(c.value(call(routine, "1.0, '2024-03-20 00:00:00'")), "05/03/2024, 10/03/2024");
    EXPECT_EQ(c.value(call(routine, "2, '2024-03-01 00:00:00'")), "11/03/2024");
    EXPECT_EQ(c.value(call(routine, "1, '2024-05-01 00:00:00'")), std::nullopt);
    EXPECT_EQ(c.value(call(routine, "3, '2024-03-01 00:00:00'")), std::nullopt);
}

TEST(ErrorMessage, TranslatesTheFullErrorTextForTheUser) {
    Connection c(testdb::newDatabase("errors"));
    c.exec(R"(INSERT INTO "KORVA.ERRO_TRADUCAO" VALUES ('FK_ITEM_CONTA', 'A conta possui lançamentos.'))");
    struct Case {
        const char* text;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"ORA-01722: invalid number", "Valor numérico inválido."},
        {"Erro ao abrir a consulta: ORA-00942: table or view does not exist", "Tabela ou visão inexistente no banco de dados. Verifique a instalação do sistema."},
        {"ORA-02292: integrity constraint (KORVA_FIS.FK_ITEM_CONTA) violated - child record found", "A conta possui lançamentos."},
        {"ORA-20105: Período contábil encerrado.\nORA-06512: at line 3", "Período contábil encerrado."},
        {"ORA-00600: internal error code", "Erro não previsto no banco de dados (ORA-00600). Copie as informações técnicas e envie-as ao suporte."},
        {"Tipo de dado inválido!", "Tipo de dado inválido!"},
    };
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c.db, ("SELECT " + fn("KORVA.PKG_ERRO.MENSAGEM_ERRO") + "(?1)").c_str(), -1, &st, nullptr), SQLITE_OK);
    for (const Case& k : cases) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, k.text, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), k.message) << k.text;
    }
    sqlite3_finalize(st);
    EXPECT_EQ(c.value(call("KORVA.PKG_ERRO.MENSAGEM_ERRO", "NULL")), std::nullopt);
}

TEST(Inconsistencies, RecordCopiesTheCurrentCompanysPendingRowsIntoTheSession) {
    std::string path = testdb::newDatabase("inconsistencies");
    Connection c(path), other(path);
    c.exec(R"(INSERT INTO "KORVA_FIS.INCONSISTENCIA_PENDENTE" VALUES
                  (1, '2024-02-10 00:00:00', 48213, 'NF-e Saída', '12457', 'Sem conta de receita.'),
                  (1, '2024-01-28 00:00:00', 47755, 'Duplicata', '12457/1', 'Sem histórico.'),
                  (2, '2024-02-14 00:00:00', 51877, 'CT-e', '3402', 'Sem conta de depreciação.'))");
    const std::string record = "SELECT " + fn("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA") + "()";
    const std::string reset = "SELECT " + fn("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA") + "()";
    const std::string held = R"(SELECT group_concat(CHAVE, ',') FROM (SELECT CHAVE FROM "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO" ORDER BY DATA))";

    c.exec(record);
    c.exec(record);  // recording again replaces, never doubles
    EXPECT_EQ(c.value(held), "47755,48213");
    EXPECT_EQ(other.value(held), std::nullopt);

    c.exec("SELECT " + fn("KORVA.PKG_KORVA.SET_EMPRESA") + "(2)");
    c.exec(record);
    EXPECT_EQ(c.value(held), "51877");
    c.exec(reset);
    EXPECT_EQ(c.value(held), std::nullopt);
    EXPECT_EQ(c.value(R"(SELECT count(*) FROM "KORVA_FIS.INCONSISTENCIA_PENDENTE")"), "3");
}

TEST(SessionRoutines, CurrentCompanyAndNlsSettingsBelongToOneConnection) {
    std::string path = testdb::newDatabase("session");
    Connection a(path), b(path);
    const std::string get = call("KORVA.PKG_KORVA.GET_EMPRESA", "");
    const std::string set = "KORVA.PKG_KORVA.SET_EMPRESA";
    EXPECT_EQ(a.value(get), "1");
    EXPECT_EQ(a.typeOf(get), "integer");
    a.exec(call(set, "12.0"));
    EXPECT_EQ(a.value(get), "12");
    EXPECT_EQ(b.value(get), "1");
    a.exec(call(set, "' 7 '"));
    EXPECT_EQ(a.value(get), "7");
    EXPECT_NE(a.error(call(set, "'sete'")).find("ORA-06502"), std::string::npos);
    EXPECT_NE(a.error(call(set, "NULL")).find("ORA-06502"), std::string::npos);
    EXPECT_EQ(a.value(get), "7");

    a.state.decimalSeparator = '.';
    a.state.dateFormat = "YYYY-MM-DD";
    a.exec(call("KORVA.SET_NLS_PARAMETERS", ""));
    EXPECT_EQ(a.state.decimalSeparator, ',');
    EXPECT_EQ(a.state.groupSeparator, '.');
    EXPECT_EQ(a.state.dateFormat, "DD/MM/YYYY");
}
