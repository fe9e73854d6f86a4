// Every statement of the corpus translates, with the bind names and the
// result columns (names and types) that the module reads by.
#include "fixtures.h"
#include "sql_db.h"
#include "suitedb/contract.h"
#include "suitedb/sql/translator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sqlite3.h>

using engine::Type;

namespace {

struct Expected {
    // Compared as a whole vector, so order and letter case both count: "codigo_empresa" and
    // "CODIGO_EMPRESA" are different names here.
    std::vector<std::string> binds;
    std::vector<std::pair<std::string, Type>> columns;  // empty for statements that are no query
};

const Type N = Type::Number, T = Type::Text, D = Type::Date, B = Type::Binary;

// Keyed by file name with its extension. The map is built on the first call and the same object is
// returned ever after, which is what lets the test compare an iterator from one call with end()
// from another.
const std::map<std::string, Expected>& expectations() {
    // Each value is the bind list followed by the column list. For example, branch_count.sql takes
    // CODIGO_EMPRESA and returns one number, QTDE, while session_delete.sql, with both lists
    // empty, takes no binds and is not a query. A .sql file added to the corpus needs an entry
    // here.
    static const std::map<std::string, Expected> m = {
        {"affiliated_check.sql", {{"codigo_empresa"}, {{"1", N}}}},
        {"book_configuration.sql",
         {{"EMPRESA", "DATA"},
          {{"NUMERO_LIVRO", N}, {"ULTIMA_PAGINA", N}, {"CODIGO_EMPRESA", N}, {"CONTADOR_NOME", T},
           {"CONTADOR_CRC", T}, {"DIRETOR_NOME", T}, {"DIRETOR_CPF", T}}}},
        {"branch_count.sql", {{"CODIGO_EMPRESA"}, {{"QTDE", N}}}},
        {"branch_lookup.sql", {{}, {{"Código", N}, {"Razão Social", T}}}},
        {"branch_registered.sql", {{"codigo_empresa", "codigo_filial"}, {{"1", N}}}},
        {"branch_resolution.sql", {{"codigo_empresa", "codigo_filial"}, {{"ID_FILIAL", N}, {"RAZAO_FILIAL", T}}}},
        {"company_list.sql",
         {{}, {{"CODIGO_EMPRESA", N}, {"RAZAO_SOCIAL", T}, {"EMPRESA", T}, {"CGC", T}, {"INSCRICAO_ESTADUAL", T}}}},
        {"company_logo.sql", {{}, {{"LOGOTIPO", B}}}},
        {"company_name.sql", {{"empresa"}, {{"NOME", T}}}},
        {"current_company.sql", {{}, {{"EMPRESA", N}}}},
        {"default_branches.sql",
         {{"CODIGO_EMPRESA"},
          {{"ID_FILIAL", N}, {"CODIGO_EMPRESA", N}, {"CODIGO_EMPRESA_FILIAL", N}, {"CODIGO_FILIAL", N},
           {"RAZAO_SOCIAL", T}}}},
        {"error_message.sql", {{"1"}, {{"MENSAGEM", T}}}},
        {"head_company.sql", {{"codigo_empresa"}, {{"CODIGO_EMPRESA", N}}}},
        {"in_list_clear.sql", {{"Chave"}, {}}},
        {"in_list_insert_date.sql", {{"CHAVE", "DADOS"}, {}}},
        {"in_list_insert_number.sql", {{"CHAVE", "DADOS"}, {}}},
        {"in_list_insert_text.sql", {{"CHAVE", "DADOS"}, {}}},
        {"inconsistency_listing.sql",
         {{},
          {{"CODIGO_EMPRESA", N}, {"DATA", D}, {"CHAVE", N}, {"ESPECIE", T}, {"DOCUMENTO", T}, {"DESCRICAO_ERRO", T},
           {"DESCRICAO", T}}}},
        {"inconsistency_record.sql", {{}, {}}},
        {"inconsistency_reset.sql", {{}, {}}},
        {"lookup_layout_a.sql", {{}, {{"Código", N}, {"Razão Social", T}}}},
        {"lookup_layout_b.sql", {{}, {{"Código", N}, {"Razão Social", T}, {"ATIVO", N}}}},
        {"month_name.sql", {{}, {{"MES", T}}}},
        {"nls_parameters.sql", {{}, {}}},
        {"preselect_company.sql", {{"CODIGO_EMPRESA"}, {{"CODIGO_EMPRESA", N}}}},
        {"release_check.sql", {{"codigo_empresa", "data_inicial"}, {{"DATAS", T}}}},
        {"server_clock.sql", {{}, {{"Data", D}}}},
        {"session_delete.sql", {{}, {}}},
        {"session_read.sql", {{}, {{"NAME", T}, {"C_VALUE", T}, {"N_VALUE", N}}}},
        {"set_company.sql", {{"empresa"}, {}}},
        {"trial_balance.sql",
         {{"P_ORDEM", "P_ENCERRAMENTO", "P_TITULO", "P_IMPRIMIR_TEXTO", "P_CODIGO_EMPRESA", "P_REFERENCIA",
           "P_DATA_INICIAL", "P_CODIGO_EMPRESA_MATRIZ", "P_NIVEL", "CLASSIFICACAO", "P_SEM_MOVIMENTO"},
          {{"CLASSIFICACAO", T}, {"CONTA", T}, {"DESCRICAO", T}, {"SALDO_ANTERIOR", N},
           {"SIGLA_SALDO_ANTERIOR", T}, {"MOVIMENTO", N}, {"SIGLA_MOVIMENTO", T}, {"SALDO_ATUAL", N},
           {"SIGLA_SALDO_ATUAL", T}, {"ORDEM", T}, {"VALOR_DEBITO", N}, {"VALOR_CREDITO", N}, {"NIVEL", N},
           {"P_ENCERRAMENTO", T}, {"P_TITULO", T}, {"P_IMPRIMIR_TEXTO", T}, {"P_EMPRESA", T}, {"P_CNPJ", T},
           {"P_INSCRICAO_ESTADUAL", T}, {"P_REFERENCIA", T}, {"USUARIO", T}}}},
    };
    return m;
}

// The directory and the map are checked against each other in both directions: the lookup catches
// a file without an entry, and the final count catches an entry without a file.
TEST(CorpusTranslation, EveryStatementTranslatesWithItsBindsAndColumns) {
    sqltest::TestDb db;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures::corpusPath(""))) {
        std::string name = entry.path().filename().string();
        // Skipped before the count, so that other files in the directory cannot upset the
        // comparison at the end.
        if (entry.path().extension() != ".sql") continue;
        ++files;
        SCOPED_TRACE(name);
        auto it = expectations().find(name);
        // Fatal, because the iterator is dereferenced below; the files not yet visited then go
        // unchecked in this run.
        ASSERT_NE(it, expectations().end()) << "no expectation for a new corpus file";
        std::string sql = fixtures::readCorpus(name);
        // The marker in braces is replaced in the text itself, not bound, so it does not show up
        // among the expected binds. A statement without the marker passes through unchanged.
        sql = std::regex_replace(sql, std::regex("\\{CODIGO_EMPRESA\\}"), "1");
        try {
            // The statement is constructed but not executed: names, types and binds are read from
            // it without giving any bind a value.
            engine::Statement st(db.connection(), sql);
            EXPECT_EQ(st.parameterNames(), it->second.binds);
            // An empty column list in the map therefore also asserts that the statement is not a
            // query.
            EXPECT_EQ(st.isQuery(), !it->second.columns.empty());
            // Fatal, because the loop below runs to columnCount() and indexes the expected columns
            // with it; a longer result would read past their end.
            ASSERT_EQ(st.columnCount(), int(it->second.columns.size()));
            for (int i = 0; i < st.columnCount(); ++i) {
                EXPECT_EQ(st.column(i).name, it->second.columns[std::size_t(i)].first);
                EXPECT_EQ(st.column(i).type, it->second.columns[std::size_t(i)].second) << st.column(i).name;
            }
        } catch (const engine::Error& e) {
            // Recorded without leaving the loop, so one statement that fails to translate does not
            // hide the results of the others.
            ADD_FAILURE() << e.what();
        }
    }
    // File names are unique in a directory and each one counted was found in the map, so equal
    // totals mean that no entry is left over.
    EXPECT_EQ(files, expectations().size());
}

// On the server, each account's previous balance is computed once per
// account, through a table of the distinct accounts joined to the chart,
// not once for every ancestor the account is rolled up into.
TEST(CorpusTranslation, TheServersTrialBalanceComputesPreviousBalancesOncePerAccount) {
    sqltest::TestDb db;
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(db.path().c_str(), &file), SQLITE_OK);
    // Declared outside the try block so that the checks at the end can read it. If translation
    // throws, it stays empty and they fail as well.
    std::string sql;
    try {
        // The session and the catalog live inside the try block, so both are gone before the
        // handle they were given is closed.
        suitedb::SessionState session;
        suitedb::prepareConnection(file, session);
        suitedb::sql::SqliteCatalog catalog(file);
        // Only the PostgreSQL text is produced and inspected; the test does not run it on a
        // server, and the catalog works from the local SQLite file. If the translation has no
        // steps, at(0) throws and the handler below reports it.
        sql = suitedb::sql::translate(fixtures::readCorpus("trial_balance.sql"), catalog, {},
                                      suitedb::sql::Target::PostgreSQL)
                  .steps.at(0);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    // Placed after the handler so that the handle is closed whether or not the translation threw.
    sqlite3_close(file);
    // Both checks look for literal text, so a change in the translator's spacing, quoting or alias
    // numbering fails them even if the query still means the same.
    EXPECT_NE(sql.find("(SELECT DISTINCT "), std::string::npos) << sql;
    EXPECT_NE(sql.find(" AS \"v2\" FROM "), std::string::npos) << sql;
}

}  // namespace
