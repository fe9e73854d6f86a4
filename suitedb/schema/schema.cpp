// The permanent suite schema (KORVA, KORVA_FIS and our own SUITE tables) and
// the per-connection session objects.
#include "suitedb/contract.h"

#include "../routines/routines.h"
#include "running_balance.h"
#include "sqlite_util.h"

#include <cstdio>

namespace suitedb {

namespace {

// Oracle types as the suite declares them. Surrogate ids are INTEGER so that
// SQLite keeps them as the rowid. Dates are 'YYYY-MM-DD HH:MM:SS' text.
const char* const kPermanentSchema = R"sql(
CREATE TABLE "KORVA_FIS.EMPRESA" (
    CODIGO_EMPRESA      NUMBER(5)    NOT NULL PRIMARY KEY,
    RAZAO_SOCIAL        VARCHAR2(100) NOT NULL,
    NOME_FANTASIA       VARCHAR2(40),
    CGC                 VARCHAR2(14),
    INSCRICAO_ESTADUAL  VARCHAR2(20),
    CIDADE              VARCHAR2(40),
    UF                  CHAR(2),
    LOGOTIPO            BLOB
);

-- A branch is a company of its own registered under its head company;
-- COLIGADA = 1 marks an affiliated company of the group.
CREATE TABLE "KORVA_FIS.FILIAL" (
    ID_FILIAL              INTEGER   NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA         NUMBER(5) NOT NULL,
    CODIGO_EMPRESA_FILIAL  NUMBER(5) NOT NULL,
    CODIGO_FILIAL          NUMBER(5) NOT NULL,
    ATIVO                  NUMBER(1) DEFAULT 1 NOT NULL,
    PADRAO                 NUMBER(1) DEFAULT 1 NOT NULL,
    COLIGADA               NUMBER(1) DEFAULT 0 NOT NULL,
    UNIQUE (CODIGO_EMPRESA, CODIGO_FILIAL)
);
CREATE INDEX "KORVA_FIS.FILIAL_EMPRESA_FILIAL" ON "KORVA_FIS.FILIAL" (CODIGO_EMPRESA_FILIAL);

CREATE TABLE "KORVA_FIS.CONTA_CONTABIL" (
    CODIGO_CONTA_CONTABIL  INTEGER      NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA         NUMBER(5)    NOT NULL,
    CLASSIFICACAO          VARCHAR2(30) NOT NULL,
    DESCRICAO              VARCHAR2(60) NOT NULL,
    CONTA                  NUMBER(10)   NOT NULL,
    ATIVA                  NUMBER(1)    DEFAULT 1 NOT NULL,
    UNIQUE (CODIGO_EMPRESA, CLASSIFICACAO),
    UNIQUE (CODIGO_EMPRESA, CONTA)
);
-- The trial balance joins the chart with itself by classification prefix:
-- covering that range keeps SQLite from an automatic index on the company
-- alone, which scans the whole chart for every account.
CREATE INDEX "KORVA_FIS.CONTA_CONTABIL_ARVORE" ON "KORVA_FIS.CONTA_CONTABIL" (CODIGO_EMPRESA, CLASSIFICACAO, ATIVA);

-- Monthly totals per account and branch, dated on the first day of the
-- month; the head office has no branch id.
CREATE TABLE "KORVA_FIS.SALDO_CONTA" (
    CODIGO_CONTA_CONTABIL  NUMBER(10)   NOT NULL,
    DATA                   DATE         NOT NULL,
    ID_FILIAL              NUMBER(10),
    TOTAL_DEBITO           NUMBER(15,2) DEFAULT 0 NOT NULL,
    TOTAL_CREDITO          NUMBER(15,2) DEFAULT 0 NOT NULL
);
-- Covers the month's movement and the previous balances without reading
-- the table itself.
CREATE INDEX "KORVA_FIS.SALDO_CONTA_DATA" ON "KORVA_FIS.SALDO_CONTA"
    (DATA, CODIGO_CONTA_CONTABIL, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO);

CREATE TABLE "KORVA_FIS.LANCAMENTO_CONTABIL" (
    ID_LANCAMENTO_CONTABIL  INTEGER       NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA          NUMBER(5)     NOT NULL,
    DATA                    DATE          NOT NULL,
    ORIGEM                  NUMBER(3)     NOT NULL,
    HISTORICO               VARCHAR2(200)
);
CREATE INDEX "KORVA_FIS.LANCAMENTO_CONTABIL_DATA" ON "KORVA_FIS.LANCAMENTO_CONTABIL" (DATA);

CREATE TABLE "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" (
    ID_ITEM_LANCAMENTO_CONTABIL  INTEGER      NOT NULL PRIMARY KEY,
    ID_LANCAMENTO_CONTABIL       NUMBER(12)   NOT NULL,
    CODIGO_CONTA_CONTABIL        NUMBER(10)   NOT NULL,
    ID_FILIAL                    NUMBER(10),
    TIPO                         CHAR(1)      NOT NULL CHECK (TIPO IN ('D', 'C')),
    VALOR                        NUMBER(15,2) NOT NULL
);
CREATE INDEX "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL_LANCAMENTO"
    ON "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" (ID_LANCAMENTO_CONTABIL);

-- Accounting book of a company for one fiscal year.
CREATE TABLE "KORVA_FIS.CONFIGURACAO_EXERCICIO" (
    CODIGO_EMPRESA  NUMBER(5)    NOT NULL,
    DATA_INICIO     DATE         NOT NULL,
    DATA_FINAL      DATE         NOT NULL,
    NUMERO_LIVRO    NUMBER(5),
    ULTIMA_PAGINA   NUMBER(6),
    CONTADOR_NOME   VARCHAR2(60),
    CONTADOR_CRC    VARCHAR2(20),
    DIRETOR_NOME    VARCHAR2(60),
    DIRETOR_CPF     VARCHAR2(14),
    PRIMARY KEY (CODIGO_EMPRESA, DATA_INICIO)
);

-- Days whose accounting closing was released (reopened); REPROCESSADO = 0
-- until the closing has been run again.
CREATE TABLE "KORVA_FIS.LIBERACAO_FECHAMENTO" (
    CODIGO_EMPRESA   NUMBER(5)    NOT NULL,
    DATA_FECHAMENTO  DATE         NOT NULL,
    DATA_LIBERACAO   DATE         NOT NULL,
    USUARIO          VARCHAR2(30),
    REPROCESSADO     NUMBER(1)    DEFAULT 0 NOT NULL,
    PRIMARY KEY (CODIGO_EMPRESA, DATA_FECHAMENTO)
);

-- Inconsistencies that the online accounting found in documents it could
-- not post; GRAVA_INCONSISTENCIA copies them into the session.
CREATE TABLE "KORVA_FIS.INCONSISTENCIA_PENDENTE" (
    CODIGO_EMPRESA  NUMBER(5)      NOT NULL,
    DATA            DATE           NOT NULL,
    CHAVE           NUMBER(12),
    ESPECIE         VARCHAR2(30),
    DOCUMENTO       VARCHAR2(30),
    DESCRICAO_ERRO  VARCHAR2(4000)
);

-- Companies each database user may see.
CREATE TABLE "KORVA.USUARIO_EMPRESA" (
    USUARIO         VARCHAR2(30) NOT NULL,
    CODIGO_EMPRESA  NUMBER(5)    NOT NULL,
    PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
);

-- User messages for error texts: a message applies when its TRECHO occurs
-- in the error text; the longest TRECHO that occurs wins.
CREATE TABLE "KORVA.ERRO_TRADUCAO" (
    TRECHO    VARCHAR2(200)  NOT NULL PRIMARY KEY,
    MENSAGEM  VARCHAR2(2000) NOT NULL
);

CREATE TABLE "SUITE.USERS" (
    NAME           VARCHAR2(30)  NOT NULL PRIMARY KEY,
    PASSWORD_HASH  VARCHAR2(255) NOT NULL
);
CREATE TABLE "SUITE.ROLES" (
    NAME           VARCHAR2(30)  NOT NULL PRIMARY KEY,
    PASSWORD_HASH  VARCHAR2(255) NOT NULL
);
CREATE TABLE "SUITE.SETTINGS" (
    NAME   VARCHAR2(60)   NOT NULL PRIMARY KEY,
    VALUE  VARCHAR2(4000)
);
INSERT INTO "SUITE.SETTINGS" (NAME, VALUE) VALUES ('CLOCK_OFFSET_SECONDS', '0');
)sql";

// Kept apart from the permanent schema because two paths run it: createSchema() for a new file and
// addLaterObjects() for one that lacks the table. IF NOT EXISTS covers the case where another
// connection makes the table between the lookup and the CREATE. The primary key allows one nature
// per company and classification.
const char* const kNatureTable = R"sql(
-- The ECD's nature of the accounts of a company's chart (COD_NAT: 01 assets,
-- 02 liabilities, 03 equity, 04 results, 05 memorandum, 09 other), by
-- classification: an account takes the nature of the longest CLASSIFICACAO
-- that its own equals or continues after a separator ("2" for "2.1.01",
-- "2.3" for "2.3.01" beside it).
CREATE TABLE IF NOT EXISTS main."KORVA_FIS.NATUREZA_CONTA" (
    CODIGO_EMPRESA  NUMBER(5)    NOT NULL,
    CLASSIFICACAO   VARCHAR2(30) NOT NULL,
    NATUREZA        CHAR(2)      NOT NULL CHECK (NATUREZA IN ('01', '02', '03', '04', '05', '09')),
    PRIMARY KEY (CODIGO_EMPRESA, CLASSIFICACAO)
);
)sql";

// One row of KORVA.ERRO_TRADUCAO: fragment goes to TRECHO and message to MENSAGEM. Both point to
// string literals, so nothing has to be freed.
struct ErrorMapping {
    const char* fragment;
    const char* message;
};

// Written only by createSchema(), so a change here reaches new files and leaves the rows of
// existing ones alone. Each fragment must be unique, because TRECHO is the primary key and a
// duplicate would make the whole schema creation roll back; messages may repeat. These fragments
// are bare codes of nine characters, so under the longest-match rule a row with a longer text,
// such as a code followed by a constraint name, takes precedence over the general one.
const ErrorMapping kErrorMappings[] = {
    {"ORA-00001", "Registro já cadastrado."},
    {"ORA-00054", "O registro está sendo alterado por outro usuário. Tente novamente em instantes."},
    {"ORA-00904", "Campo inexistente no banco de dados. Verifique a instalação do sistema."},
    {"ORA-00942", "Tabela ou visão inexistente no banco de dados. Verifique a instalação do sistema."},
    {"ORA-01008", "Nem todos os parâmetros da consulta foram informados."},
    {"ORA-01017", "Usuário ou senha inválidos."},
    {"ORA-01031", "Usuário sem permissão para executar esta operação."},
    {"ORA-01400", "Campo obrigatório não informado."},
    {"ORA-01476", "Divisão por zero."},
    {"ORA-01722", "Valor numérico inválido."},
    {"ORA-01830", "Data inválida."},
    {"ORA-01843", "Data inválida."},
    {"ORA-01847", "Data inválida."},
    {"ORA-01858", "Data inválida."},
    {"ORA-01861", "Data inválida."},
    {"ORA-01979", "Senha de acesso da aplicação inválida. Verifique a configuração do sistema."},
    {"ORA-02291", "Registro relacionado não encontrado."},
    {"ORA-02292", "O registro possui dependentes e não pode ser excluído."},
    {"ORA-03113", "A conexão com o banco de dados foi perdida. Entre novamente no sistema."},
    {"ORA-03114", "A conexão com o banco de dados foi perdida. Entre novamente no sistema."},
    {"ORA-06502", "Valor inválido."},
    {"ORA-12541", "Servidor de banco de dados indisponível."},
    {"ORA-12899", "Valor maior que o tamanho permitido para o campo."},
};

// Session tables live in the connection's own in-memory database "session",
// so each connection sees only its own rows and the host's connection
// parameters never reach a file, while sorts may still spill to temporary
// files. Views and triggers that read the permanent tables live in temp.
const char* const kSessionObjects = R"sql(
CREATE TABLE IF NOT EXISTS session."KORVA.KORVA_SESSION" (
    NAME     VARCHAR2(100)  NOT NULL,
    C_VALUE  VARCHAR2(4000),
    N_VALUE  NUMBER
);
CREATE TABLE IF NOT EXISTS session."KORVA.CLAUSULA_IN" (
    CHAVE     NUMBER(10)     NOT NULL,
    NUMERO    NUMBER,
    DATA      DATE,
    CARACTER  VARCHAR2(4000)
);
CREATE INDEX IF NOT EXISTS session."KORVA.CLAUSULA_IN_CHAVE" ON "KORVA.CLAUSULA_IN" (CHAVE);
CREATE TABLE IF NOT EXISTS session."KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO" (
    CODIGO_EMPRESA  NUMBER(5),
    DATA            DATE,
    CHAVE           NUMBER(12),
    ESPECIE         VARCHAR2(30),
    DOCUMENTO       VARCHAR2(30),
    DESCRICAO_ERRO  VARCHAR2(4000)
);
CREATE TEMP VIEW IF NOT EXISTS "KORVA.EMPRESAS_PERMITIDAS" AS
    SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL
      FROM main."KORVA_FIS.EMPRESA" E
     WHERE E.CODIGO_EMPRESA IN (SELECT U.CODIGO_EMPRESA
                                  FROM main."KORVA.USUARIO_EMPRESA" U
                                 WHERE U.USUARIO = suitedb_session_user());
)sql";

// A company's code is what other rows refer to, and what grants name: as
// Oracle's foreign keys would, it cannot change nor go while referred to.
const char* const kCompanyReferences = R"sql(
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_empresa_code BEFORE UPDATE OF CODIGO_EMPRESA ON main."KORVA_FIS.EMPRESA"
    WHEN OLD.CODIGO_EMPRESA IS NOT NEW.CODIGO_EMPRESA AND suitedb_company_referenced(OLD.CODIGO_EMPRESA)
    BEGIN SELECT RAISE(ABORT, 'ORA-02292: integrity constraint (KORVA_FIS.FK_EMPRESA) violated - child record found'); END;
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_empresa_delete BEFORE DELETE ON main."KORVA_FIS.EMPRESA"
    WHEN suitedb_company_referenced(OLD.CODIGO_EMPRESA)
    BEGIN SELECT RAISE(ABORT, 'ORA-02292: integrity constraint (KORVA_FIS.FK_EMPRESA) violated - child record found'); END;
)sql";

// The routines cache what they read from these tables and must learn of this
// connection's own changes to them, committed or not (see Stamp).
const char* const kChangeTriggers = R"sql(
CREATE TABLE IF NOT EXISTS session.suitedb_changes (n INTEGER NOT NULL);
INSERT INTO session.suitedb_changes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM session.suitedb_changes);
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_saldo_ins AFTER INSERT ON main."KORVA_FIS.SALDO_CONTA"
    BEGIN SELECT suitedb_data_changed(); UPDATE suitedb_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_saldo_upd AFTER UPDATE ON main."KORVA_FIS.SALDO_CONTA"
    BEGIN SELECT suitedb_data_changed(); UPDATE suitedb_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_saldo_del AFTER DELETE ON main."KORVA_FIS.SALDO_CONTA"
    BEGIN SELECT suitedb_data_changed(); UPDATE suitedb_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_conta_ins AFTER INSERT ON main."KORVA_FIS.CONTA_CONTABIL"
    BEGIN SELECT suitedb_data_changed(); UPDATE suitedb_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_conta_upd AFTER UPDATE ON main."KORVA_FIS.CONTA_CONTABIL"
    BEGIN SELECT suitedb_data_changed(); UPDATE suitedb_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS suitedb_conta_del AFTER DELETE ON main."KORVA_FIS.CONTA_CONTABIL"
    BEGIN SELECT suitedb_data_changed(); UPDATE suitedb_changes SET n = n + 1; END;
)sql";

// Files made before the chart's range index and the accounts' natures get
// them when first opened for writing: the index changes no answer, only the
// plan; the natures are empty until the office fills them.
void addLaterObjects(sqlite3* db) {
    // The call gives 0 only for a writable database, 1 for a read-only one and -1 when the name is
    // unknown. Both CREATE statements below need to write, so there is nothing to do in the other
    // cases.
    if (sqlite3_db_readonly(db, "main") != 0) return;
    {
        // The braces finalize each lookup before the next step, since a statement left standing on
        // a row keeps its read transaction open. A failing lookup throws out of this function,
        // unlike a failing CREATE.
        schema::Query found(db, R"(SELECT 1 FROM main.sqlite_master
                                     WHERE type = 'table' AND name = 'KORVA_FIS.NATUREZA_CONTA')");
        // The result is ignored on purpose of the flow here: if another connection holds the write
        // lock, opening still goes on, and the next writable opening finds the table missing and
        // tries again.
        if (!found.step()) sqlite3_exec(db, kNatureTable, nullptr, nullptr, nullptr);
    }
    {
        // Looks for the name only, so an index of this name with other columns would count as
        // present and stay as it is.
        schema::Query found(db, R"(SELECT 1 FROM main.sqlite_master
                                     WHERE type = 'index' AND name = 'KORVA_FIS.CONTA_CONTABIL_ARVORE')");
        // Leaves the whole function, not just the block. A further object added for older files
        // has to come before this lookup, or files that already have the index would never get it.
        if (found.step()) return;
    }
    // The columns and their order repeat the definition in kPermanentSchema and must change
    // together with it, otherwise new and older files would get different query plans. SQLite
    // takes the schema name on the index, not on the table after ON. As above, a failure is left
    // for a later opening; building the index reads the whole chart, but only once per file.
    sqlite3_exec(db, R"(CREATE INDEX IF NOT EXISTS main."KORVA_FIS.CONTA_CONTABIL_ARVORE"
                          ON "KORVA_FIS.CONTA_CONTABIL" (CODIGO_EMPRESA, CLASSIFICACAO, ATIVA))",
                 nullptr, nullptr, nullptr);
}

}  // namespace

// From here until rebuildRunningBalances(), changes to KORVA_FIS.SALDO_CONTA do not reach the
// running balances, so the stored rows go stale. No transaction is opened here. When the caller
// puts this call, its writes and the rebuild in one transaction, other connections never see the
// gap, and a rollback brings the triggers back too, because SQLite undoes schema changes like any
// others.
void suspendRunningBalances(sqlite3* db) { running::suspend(db); }
// The cost follows the full size of KORVA_FIS.SALDO_CONTA, not the number of changed rows, so it
// pays after bulk writes rather than after single ones. It also works without a suspend before it,
// as the rebuild drops the triggers itself. The count of rows written is discarded, and errors
// come out as exceptions.
void rebuildRunningBalances(sqlite3* db) { running::rebuild(db); }

// Meant for a file without these tables: the permanent schema uses plain CREATE TABLE, so a second
// run fails at the first table, throws, and is rolled back with the existing content untouched.
// The caller must not have a transaction open, since SQLite refuses a nested BEGIN. Session
// tables, temp views and temp triggers are not made here; they belong to a connection and come
// from prepareConnection().
void createSchema(sqlite3* db) {
    // Declared before the insert statement and therefore destroyed after it: when something
    // throws, the statement is finalized first and the rollback follows.
    schema::Transaction tx(db);
    schema::exec(db, kPermanentSchema);
    schema::exec(db, kNatureTable);
    // Has to follow the permanent schema, because SQLite rejects a trigger on a table that does
    // not exist. With no monthly totals yet, the empty balance table is already correct and needs
    // no rebuild.
    running::create(db);
    schema::Query insert(db, R"(INSERT INTO "KORVA.ERRO_TRADUCAO" (TRECHO, MENSAGEM) VALUES (?1, ?2))");
    // One prepared statement serves all rows: run() resets it and clears its parameters, so both
    // are bound anew on each pass.
    for (const auto& m : kErrorMappings) insert.bind(1, m.fragment).bind(2, m.message).run();
    // Without this call the destructor of tx would roll everything back, tables included.
    tx.commit();
}

// Has to run on every connection, because temp objects, the attached session database and
// registered functions vanish when it closes. The permanent tables must exist by then, since the
// temp triggers are declared on them. It should be called with no transaction open: inside one,
// the BEGIN IMMEDIATE of running::upgrade() fails and an older file stays without running
// balances. The SQL steps can be repeated on a connection without losing its session rows, as each
// creates only what is absent.
void prepareConnection(sqlite3* db, SessionState& state) {
    state.db = db;
    packages::registerAll(db, state);  // the view and the triggers call its functions
    schema::Query attached(db, "SELECT 1 FROM pragma_database_list WHERE name = 'session'");
    // A second ATTACH under a name already in use is an error, hence the lookup. Each ':memory:'
    // database is separate, so two connections never share one.
    if (!attached.step()) schema::exec(db, "ATTACH DATABASE ':memory:' AS session");
    // Needs the session database attached, because the tables are created inside it. The view
    // stores no user name: it calls suitedb_session_user() when it is queried.
    schema::exec(db, kSessionObjects);
    // The triggers fire once per changed row and record the change in two ways. The counter in
    // suitedb_changes is table data, so a rollback takes its increments back, while a function
    // call that has run is not undone. On a repeated run the counter keeps its value, because the
    // first row is inserted only when the table is empty.
    schema::exec(db, kChangeTriggers);
    // An update that writes the same company code passes without the reference check, thanks to
    // the IS NOT comparison. RAISE(ABORT) undoes the offending statement but leaves the
    // surrounding transaction open. The text starts with ORA-02292, a fragment listed in
    // kErrorMappings. As temp triggers, these bind only connections prepared here, not other
    // writers of the file.
    schema::exec(db, kCompanyReferences);
    // A file made before running balances gets them once, by the first
    // connection that may write it; until then balances are summed.
    // It says so on standard error, once: later openings find it done.
    if (auto told = running::upgrade(db)) std::fprintf(stderr, "%s\n", told->c_str());
    // Runs after the upgrade has ended its own transaction, so a failure here cannot undo the
    // running balances.
    addLaterObjects(db);
}

}  // namespace suitedb
