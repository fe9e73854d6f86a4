/*
 * Supplies the small data set from which the expected answers are worked out. A target first
 * creates the tables from their column definitions, then runs the inserts through its own
 * connection. Rows, nulls and trailing blanks are all part of the answers, so an edit here can
 * change expected results in the case tables.
 */
#include "oracle_cases.h"

namespace oracle {

// The tables are built once and shared by reference, so a target can walk them twice, as the
// embedded one does to create and then to fill.
const std::vector<FixtureTable>& fixture() {
    static const std::vector<FixtureTable> tables = {
        // A chart of accounts: two trees.
        {"T.CONTA",
         "ID NUMBER(5) NOT NULL, PAI NUMBER(5), CODIGO VARCHAR2(20), NOME VARCHAR2(40)",
         {"insert into t.conta values (1, null, '1', 'Ativo')",
          "insert into t.conta values (2, 1, '1.1', 'Circulante')",
          "insert into t.conta values (3, 2, '1.1.01', 'Caixa')",
          "insert into t.conta values (4, 2, '1.1.02', 'Bancos')",
          "insert into t.conta values (5, 1, '1.2', 'Não circulante')",
          "insert into t.conta values (6, null, '2', 'Passivo')",
          "insert into t.conta values (7, 6, '2.1', 'Fornecedores')"}},
        // Sales by region and seller; one without value.
        {"T.VENDA",
         "ID NUMBER(5) NOT NULL, REGIAO VARCHAR2(10), VENDEDOR VARCHAR2(10), VALOR NUMBER(10,2), DIA DATE",
         {"insert into t.venda values (1, 'Sul', 'Ana', 100, date '2024-01-05')",
          "insert into t.venda values (2, 'Sul', 'Ana', 50.5, date '2024-01-20')",
          "insert into t.venda values (3, 'Sul', 'Bia', 200, date '2024-02-10')",
          "insert into t.venda values (4, 'Norte', 'Caio', 300, date '2024-02-15')",
          "insert into t.venda values (5, 'Norte', 'Caio', null, date '2024-03-01')",
          "insert into t.venda values (6, 'Norte', 'Dani', 75.25, date '2024-03-31')"}},
        // The same texts in a CHAR(3) and a VARCHAR2 column.
        {"T.FIXO",
         "ID NUMBER(5) NOT NULL, UF CHAR(3), NOME VARCHAR2(10)",
         {"insert into t.fixo values (1, 'SP', 'SP')", "insert into t.fixo values (2, 'RJ ', 'RJ ')",
          "insert into t.fixo values (3, 'A', 'A')"}},
    };
    // The null parents make accounts 1 and 6 the roots.
    return tables;
}

}  // namespace oracle
