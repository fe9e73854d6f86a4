// The suite schema, the session objects private to each connection, users,
// the role and the clock offset.
#include "local_db.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using testdb::Connection;

namespace {

std::map<std::string, std::string> declaredTypes(Connection& c, const std::string& schema, const std::string& table) {
    std::map<std::string, std::string> types;
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT name, type FROM pragma_table_info(?1, ?2)";
    sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        types[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    return types;
}

}  // namespace

// Every column the module's statements use, with the type class the
// translator must read from the catalog.
TEST(Schema, TablesHoldEveryColumnTheStatementsUseWithOracleTypes) {
    Connection c(testdb::newDatabase("columns"));
    struct Table {
        const char* schema;
        const char* name;
        std::vector<std::pair<const char*, const char*>> columns;  // name, expected type prefix
    };
    const std::vector<Table> tables = {
        {"main", "KORVA_FIS.EMPRESA",
         {{"CODIGO_EMPRESA", "NUMBER"}, {"RAZAO_SOCIAL", "VARCHAR2"}, {"CGC", "VARCHAR2"},
          {"INSCRICAO_ESTADUAL", "VARCHAR2"}, {"LOGOTIPO", "BLOB"}}},
        {"main", "KORVA_FIS.FILIAL",
         {{"ID_FILIAL", "INTEGER"}, {"CODIGO_EMPRESA", "NUMBER"}, {"CODIGO_EMPRESA_FILIAL", "NUMBER"},
          {"CODIGO_FILIAL", "NUMBER"}, {"ATIVO", "NUMBER"}, {"PADRAO", "NUMBER"}, {"COLIGADA", "NUMBER"}}},
        {"main", "KORVA_FIS.CONTA_CONTABIL",
         {{"CODIGO_CONTA_CONTABIL", "INTEGER"}, {"CODIGO_EMPRESA", "NUMBER"}, {"CLASSIFICACAO", "VARCHAR2"},
          {"DESCRICAO", "VARCHAR2"}, {"CONTA", "NUMBER"}, {"ATIVA", "NUMBER"}}},
        {"main", "KORVA_FIS.SALDO_CONTA",
         {{"CODIGO_CONTA_CONTABIL", "NUMBER"}, {"DATA", "DATE"}, {"ID_FILIAL", "NUMBER"},
          {"TOTAL_DEBITO", "NUMBER"}, {"TOTAL_CREDITO", "NUMBER"}}},
        {"main", "KORVA_FIS.LANCAMENTO_CONTABIL",
         {{"ID_LANCAMENTO_CONTABIL", "INTEGER"}, {"DATA", "DATE"}, {"ORIGEM", "NUMBER"}}},
        {"main", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL",
         {{"ID_LANCAMENTO_CONTABIL", "NUMBER"}, {"CODIGO_CONTA_CONTABIL", "NUMBER"}, {"ID_FILIAL", "NUMBER"},
          {"TIPO", "CHAR"}, {"VALOR", "NUMBER"}}},
        {"main", "KORVA_FIS.CONFIGURACAO_EXERCICIO",
         {{"CODIGO_EMPRESA", "NUMBER"}, {"DATA_INICIO", "DATE"}, {"DATA_FINAL", "DATE"}, {"NUMERO_LIVRO", "NUMBER"},
          {"ULTIMA_PAGINA", "NUMBER"}, {"CONTADOR_NOME", "VARCHAR2"}, {"CONTADOR_CRC", "VARCHAR2"},
          {"DIRETOR_NOME", "VARCHAR2"}, {"DIRETOR_CPF", "VARCHAR2"}}},
        {"main", "KORVA_FIS.NATUREZA_CONTA",
         {{"CODIGO_EMPRESA", "NUMBER"}, {"CLASSIFICACAO", "VARCHAR2"}, {"NATUREZA", "CHAR"}}},
        {"session", "KORVA.KORVA_SESSION", {{"NAME", "VARCHAR2"}, {"C_VALUE", "VARCHAR2"}, {"N_VALUE", "NUMBER"}}},
        {"session", "KORVA.CLAUSULA_IN",
         {{"CHAVE", "NUMBER"}, {"NUMERO", "NUMBER"}, {"DATA", "DATE"}, {"CARACTER", "VARCHAR2"}}},
        {"session", "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO",
         {{"CODIGO_EMPRESA", "NUMBER"}, {"DATA", "DATE"}, {"CHAVE", "NUMBER"}, {"ESPECIE", "VARCHAR2"},
          {"DOCUMENTO", "VARCHAR2"}, {"DESCRICAO_ERRO", "VARCHAR2"}}},
        {"temp", "KORVA.EMPRESAS_PERMITIDAS", {{"CODIGO_EMPRESA", "NUMBER"}}},
    };
    for (const Table& t : tables) {
        auto types = declaredTypes(c, t.schema, t.name);
        for (const auto& [column, type] : t.columns) {
            ASSERT_TRUE(types.count(column)) << t.name << "." << column;
            EXPECT_EQ(types[column].rfind(type, 0), 0u) << t.name << "." << column << " is " << types[column];
        }
    }
}

TEST(Schema, SessionTablesArePrivateToEachConnection) {
    std::string path = testdb::newDatabase("private");
    Connection a(path), b(path);
    a.exec(R"(INSERT INTO "KORVA.KORVA_SESSION" VALUES ('*BDE*SERVER NAME', 'x', 1);
              INSERT INTO "KORVA.CLAUSULA_IN" (CHAVE, NUMERO) VALUES (1, 11);
              INSERT INTO "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO" (CODIGO_EMPRESA) VALUES (1);)");
    for (const char* table : {"KORVA.KORVA_SESSION", "KORVA.CLAUSULA_IN", "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"}) {
        std::string count = std::string("SELECT count(*) FROM \"") + table + "\"";
        EXPECT_EQ(a.value(count), "1") << table;
        EXPECT_EQ(b.value(count), "0") << table;
        Connection later(path);
        EXPECT_EQ(later.value(count), "0") << table;
    }
    // They hold the host's connection parameters: never in a file, while
    // sorts may still spill to temporary files.
    EXPECT_EQ(a.value("SELECT file FROM pragma_database_list WHERE name = 'session'"), "");
    EXPECT_EQ(a.value("SELECT count(*) FROM session.sqlite_master WHERE name = 'KORVA.KORVA_SESSION'"), "1");
}

TEST(Schema, PermittedCompaniesFollowTheConnectedUser) {
    std::string path = testdb::newDatabase("permitted");
    {
        Connection setup(path);
        setup.exec(R"(INSERT INTO "KORVA_FIS.EMPRESA" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Um'), (2, 'Dois'), (3, 'Três');
                      INSERT INTO "KORVA.USUARIO_EMPRESA" VALUES ('ANA', 1), ('ANA', 3), ('BETO', 2);)");
    }
    Connection ana(path, "ANA"), beto(path, "BETO"), nobody(path, "CARLA");
    const char* list = R"(SELECT group_concat(CODIGO_EMPRESA, ',') FROM (SELECT CODIGO_EMPRESA FROM "KORVA.EMPRESAS_PERMITIDAS" ORDER BY 1))";
    EXPECT_EQ(ana.value(list), "1,3");
    EXPECT_EQ(beto.value(list), "2");
    EXPECT_EQ(nobody.value(list), std::nullopt);
}

TEST(Schema, EveryRoutineIsRegisteredForEachArgumentCount) {
    Connection c(testdb::newDatabase("registered"));
    ASSERT_EQ(suitedb::routines().size(), 11u);
    for (const auto& r : suitedb::routines()) {
        for (int n = r.minArgs; n <= r.maxArgs; ++n) {
            std::string sql = "SELECT count(*) FROM pragma_function_list WHERE name = '" + r.sqlFunction +
                              "' AND narg = " + std::to_string(n);
            EXPECT_EQ(c.value(sql), "1") << r.name << " with " << n << " arguments";
        }
    }
    EXPECT_EQ(testdb::fn("KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR"), "korva_fis__pkg_conta_contabil__saldo_anterior");
}

TEST(Users, LoginChecksTheSaltedHashOfThePassword) {
    std::string path = testdb::newDatabase("users");
    Connection c(path);
    suitedb::setUserPassword(c.db, "demo", "Senha-1");
    suitedb::setUserPassword(c.db, "OUTRO", "Senha-1");

    EXPECT_TRUE(suitedb::checkLogin(c.db, "DEMO", "Senha-1"));
    EXPECT_TRUE(suitedb::checkLogin(c.db, "Demo", "Senha-1")) << "user names are not case-sensitive";
    EXPECT_FALSE(suitedb::checkLogin(c.db, "DEMO", "senha-1")) << "passwords are";
    EXPECT_FALSE(suitedb::checkLogin(c.db, "DEMO", ""));
    EXPECT_FALSE(suitedb::checkLogin(c.db, "NINGUEM", "Senha-1"));

    // Stored salted: the same password hashes differently for two users and
    // never appears in the file.
    auto hashA = c.value(R"(SELECT PASSWORD_HASH FROM "SUITE.USERS" WHERE NAME = 'DEMO')");
    auto hashB = c.value(R"(SELECT PASSWORD_HASH FROM "SUITE.USERS" WHERE NAME = 'OUTRO')");
    ASSERT_TRUE(hashA && hashB);
    EXPECT_NE(*hashA, *hashB);
    EXPECT_EQ(hashA->find("Senha-1"), std::string::npos);

    suitedb::setUserPassword(c.db, "DEMO", "Nova");
    EXPECT_FALSE(suitedb::checkLogin(c.db, "DEMO", "Senha-1"));
    EXPECT_TRUE(suitedb::checkLogin(c.db, "DEMO", "Nova"));
    EXPECT_THROW(suitedb::setUserPassword(c.db, "DEMO", ""), std::invalid_argument);
}

TEST(Users, RolePasswordIsASettingOfTheDatabase) {
    Connection c(testdb::newDatabase("role"));
    EXPECT_FALSE(suitedb::checkRolePassword(c.db, "KORVA_USER", "anything")) << "no role until one is set";
    suitedb::setRolePassword(c.db, "KORVA_USER", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    EXPECT_TRUE(suitedb::checkRolePassword(c.db, "korva_user", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"));
    EXPECT_FALSE(suitedb::checkRolePassword(c.db, "KORVA_USER", "abcdefghijklmnopqrstuvwxyz012"));
    EXPECT_FALSE(suitedb::checkRolePassword(c.db, "OUTRO_PAPEL", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"));
}

TEST(Users, ClockOffsetIsZeroUntilChangedByPlainSql) {
    std::string path = testdb::newDatabase("clock");
    Connection c(path);
    EXPECT_EQ(suitedb::clockOffsetSeconds(c.db), 0);
    c.exec(R"(UPDATE "SUITE.SETTINGS" SET VALUE = '10800' WHERE NAME = 'CLOCK_OFFSET_SECONDS')");
    EXPECT_EQ(suitedb::clockOffsetSeconds(c.db), 10800);
    c.exec(R"(UPDATE "SUITE.SETTINGS" SET VALUE = -14400 WHERE NAME = 'CLOCK_OFFSET_SECONDS')");
    Connection other(path);
    EXPECT_EQ(suitedb::clockOffsetSeconds(other.db), -14400) << "a setting of the file, seen by every connection";
    suitedb::setClockOffsetSeconds(c.db, 60);
    EXPECT_EQ(suitedb::clockOffsetSeconds(other.db), 60);
    c.exec(R"(UPDATE "SUITE.SETTINGS" SET VALUE = ' 90.5 ' WHERE NAME = 'CLOCK_OFFSET_SECONDS')");
    EXPECT_EQ(suitedb::clockOffsetSeconds(c.db), 91) << "a point, whatever the C library's locale";
    c.exec(R"(UPDATE "SUITE.SETTINGS" SET VALUE = 'soon' WHERE NAME = 'CLOCK_OFFSET_SECONDS')");
    EXPECT_EQ(suitedb::clockOffsetSeconds(c.db), 0);
    c.exec(R"(DELETE FROM "SUITE.SETTINGS" WHERE NAME = 'CLOCK_OFFSET_SECONDS')");
    EXPECT_EQ(suitedb::clockOffsetSeconds(c.db), 0);
}
