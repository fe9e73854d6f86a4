/*
 * Builds the trial balance screen and its report for one company and month, and runs it as a
 * preview, a print or an export. Choosing a company loads its book configuration and branch codes.
 * A run validates the input, puts the branch ids under key 1 of KORVA.CLAUSULA_IN, opens the
 * report query, then sizes the header and summary before the output starts. Report events adjust
 * the bands and number the pages through two counters shared by the unit. When the numbering is to
 * be stored, the book's row stays reserved from the reading of its last page until the new one is
 * written.
 */
#include "balancete/U_RelBalancete.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMarginsF>
#include <QTimer>
#include <cmath>
#include <optional>
#include <data/database.h>
#include <ui/application.h>
#include <ui/format.h>
#include <ui/messages.h>

#include "ecd/EcdExportacao.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "session/Settings.h"
#include "session/U_Datamodule_Library.h"
#include "session/U_KORVA.h"

// The destructor resets this pointer, but just when it still points to the form being destroyed.
TF_RelBalancete* F_RelBalancete = nullptr;

namespace {

// The book numbering of the last run, kept by the unit rather than by a
// screen: the page offset of every printed page number, and the last page
// that the run reached.
double PaginaBase = 0;
// Set to zero at the start of a run and written by the footer event, so a value above zero
// afterwards means that this run laid out at least one page.
double PaginaFinal = 0;

// Companies the user may choose. The NOT IN leaves out a company that is a non-affiliated branch
// (COLIGADA = 0) of another one, since it is reported under its owner. A CGC of 14 characters gets
// its punctuation here, so ABCDEFGHIJKLMN becomes AB.CDE.FGH/IJKL-MN; one of another length is
// shown as stored.
const QStringList kEmpresa = {
    "SELECT /*PRG # 4417*/ * FROM (",
    "   SELECT CODIGO_EMPRESA,",
    "          RAZAO_SOCIAL,",
    "          '('||to_char(codigo_empresa,'09')||') '||razao_social EMPRESA,",
    "          DECODE(LENGTH(CGC),14,SUBSTR(CGC,1,2)||'.'||SUBSTR(CGC,3,3)||'.'||SUBSTR(CGC,6,3)||'/'||SUBSTR(CGC,9,4)||'-'||SUBSTR(CGC,13,2),CGC) CGC,",
    "          INSCRICAO_ESTADUAL",
    "     FROM KORVA_FIS.EMPRESA",
    "    WHERE CODIGO_EMPRESA NOT IN(SELECT CODIGO_EMPRESA_FILIAL FROM KORVA_FIS.FILIAL WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_FILIAL AND COLIGADA = 0)",
    "   ORDER BY RAZAO_SOCIAL",
    "   )",
    "WHERE CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS)",
};

// The first half finds the company as an affiliated branch of another company, the second finds
// its own non-affiliated branches. The constant row adds the head office as code 0, whatever the
// company has. ID_FILIAL is shifted by one here so that 1 is left for the head office; kId returns
// the id without that shift, so the two must not be mixed.
const QStringList kFilial = {
    " SELECT /*PRG # 4417*/ * FROM(",
    "  SELECT (F.ID_FILIAL + 1) ID_FILIAL,",
    "     F.CODIGO_EMPRESA,",
    "     F.CODIGO_EMPRESA_FILIAL,",
    "     F.CODIGO_FILIAL,",
    "     '('||TO_CHAR(F.CODIGO_FILIAL,'09')||') '||E.RAZAO_SOCIAL RAZAO_SOCIAL",
    "    FROM KORVA_FIS.FILIAL F,",
    "     KORVA_FIS.EMPRESA E",
    "   WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA",
    "     AND F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA",
    "     AND F.PADRAO                = 1",
    "     AND F.ATIVO                 = 1",
    "     AND F.COLIGADA              = 1",
    "   UNION ALL",
    "  SELECT (F.ID_FILIAL + 1) ID_FILIAL,",
    "     F.CODIGO_EMPRESA,",
    "     F.CODIGO_EMPRESA_FILIAL,",
    "     F.CODIGO_FILIAL,",
    "     '('||TO_CHAR(F.CODIGO_FILIAL,'09')||') '||E.RAZAO_SOCIAL RAZAO_SOCIAL",
    "    FROM KORVA_FIS.FILIAL F,",
    "     KORVA_FIS.EMPRESA E",
    "   WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA",
    "     AND F.CODIGO_EMPRESA        = :CODIGO_EMPRESA",
    "     AND F.PADRAO                = 1",
    "     AND F.ATIVO                 = 1",
    "     AND F.COLIGADA              = 0",
    "   UNION ALL",
    "   SELECT (1),(1),(1),(0), '<Matriz>' FROM DUAL",
    "  )",
    " ORDER BY CODIGO_FILIAL",
};

// One row per fiscal year: the date picks the configuration whose period contains it. A null
// parameter makes the comparison unknown and gives no row. The page numbering and the names under
// the signatures both come from this row.
const QStringList kImpressao = {
    "SELECT /*PRG # 4417*/ * FROM(",
    "   SELECT NUMERO_LIVRO,",
    "          ULTIMA_PAGINA,",
    "          CODIGO_EMPRESA,",
    "          CONTADOR_NOME,",
    "          CONTADOR_CRC,",
    "          DIRETOR_NOME,",
    "          DIRETOR_CPF",
    "     FROM KORVA_FIS.CONFIGURACAO_EXERCICIO CE",
    "    WHERE CE.CODIGO_EMPRESA = :EMPRESA",
    "      AND :DATA BETWEEN CE.DATA_INICIO AND CE.DATA_FINAL",
    ")",
};

// Locks the book's configuration row for the rest of the transaction (an
// update to the same value): a second workstation numbering the same book
// waits here until this run has stored its last page.
const QStringList kReservaLivro = {
    "UPDATE /*PRG # 4417*/ KORVA_FIS.CONFIGURACAO_EXERCICIO",
    "   SET ULTIMA_PAGINA = ULTIMA_PAGINA",
    " WHERE CODIGO_EMPRESA = :EMPRESA",
    "   AND :DATA BETWEEN DATA_INICIO AND DATA_FINAL",
};

// A run that stores the book's last page holds the book from the read of
// that page to the store, in one transaction: two workstations never print
// the same page numbers, and an abandoned run leaves the book as it was.
// A connection the host runs without auto-commit keeps its own transaction.
class BookReservation {
public:
    // Auto-commit goes off before the update, because otherwise the update would be committed at
    // once and its row lock released. When auto-commit was already off, m_held stays false, and
    // commit and the destructor then leave the transaction alone.
    BookReservation(engine::Connection& connection, double company, const QDate& date) : m_connection(connection) {
        if (!connection.autoCommit()) return;
        m_connection.setAutoCommit(false);
        m_held = true;
        data::Query lock;
        lock.setSql(kReservaLivro);
        lock.paramByName("EMPRESA").setAsFloat(company);
        lock.paramByName("DATA").setAsDate(date);
        lock.execSql();
    }
    // Reached with m_held still true when a run ends early, for instance through an exception. The
    // rollback must come before auto-commit is turned on again, since turning it on commits
    // whatever is pending. Exceptions stop here because one that leaves a destructor ends the
    // program.
    ~BookReservation() {
        if (!m_held) return;
        try {
            m_connection.rollback();
            m_connection.setAutoCommit(true);
        } catch (...) {
            // The connection is gone: nothing of this run was committed.
        }
    }
    // m_held is cleared after the commit has gone through, so if the commit throws, the destructor
    // still tries the rollback.
    void commit() {
        if (!m_held) return;
        m_connection.setAutoCommit(true);  // commits the stored page
        m_held = false;
    }
    // A copy would roll back the same transaction a second time, so there is one owner for each
    // reservation.
    BookReservation(const BookReservation&) = delete;
    BookReservation& operator=(const BookReservation&) = delete;

private:
    // Held by reference: the connection must outlive the reservation.
    engine::Connection& m_connection;
    // True from the moment this object turns auto-commit off until commit succeeds; it tells
    // whether there is a transaction of its own to end.
    bool m_held = false;
};

// Maps the session's company to the one to show first. The first half gives the owner when the
// company is a non-affiliated branch, the second gives the company itself. ROWNUM = 1 leaves at
// most one row, also when several match.
const QStringList kPreselecao = {
    " SELECT CODIGO_EMPRESA FROM (",
    "                              SELECT CODIGO_EMPRESA",
    "                                FROM KORVA_FIS.FILIAL",
    "                               WHERE CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA",
    "                                 AND COLIGADA = 0",
    "      UNION ALL",
    "                   SELECT CODIGO_EMPRESA",
    "                     FROM KORVA_FIS.EMPRESA",
    "                    WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
    " ) WHERE ROWNUM = 1",
};

// An existence test: any row back means that the company is itself an affiliated branch, and its
// branch field is then locked.
const QStringList kColigada = {
    " Select /*PRG # 4417*/ 1 from korva_fis.filial ",
    "  where codigo_empresa_filial = :codigo_empresa ",
    "    and coligada = 1 ",
};

// The one added stands for the head office, which the count does not include. A company with three
// active branches gives 4, to be compared with the number of codes entered in the branch field.
const QStringList kQuantidadeFiliais = {
    "SELECT /*PRG # 4417*/ COUNT(*) + 1 QTDE FROM KORVA_FIS.FILIAL ",
    " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
    "   AND ATIVO = 1 ",
};

// Turns a branch code into the id the report filters by, and into a name for the header. Code 0
// comes from the second half with id 0, which matches the report's NVL(ID_FILIAL,0), so postings
// without a branch count as the head office's. The join with EMPRESA means that a branch whose
// company row is hidden from the user gives no row.
const QStringList kId = {
    "select /*PRG # 4417*/ f.id_filial, f.codigo_filial || '-' || e.razao_social razao_filial",
    "  from korva_fis.filial f, korva_fis.empresa e",
    " where f.codigo_empresa_filial = e.codigo_empresa",
    "   and f.codigo_empresa = :codigo_empresa",
    "   and f.codigo_filial  = :codigo_filial",
    "   and f.ativo          = 1",
    "union all",
    "select 0, '< Matriz >'",
    "  from dual",
    " where :codigo_filial = 0",
};

// A branch code of the company, active, whatever company the branch is.
const QStringList kRegistrada = {
    "select /*PRG # 4417*/ 1 from korva_fis.filial",
    " where codigo_empresa = :codigo_empresa",
    "   and codigo_filial  = :codigo_filial",
    "   and ativo          = 1",
};

// Oracle treats an empty string as null, so TRIM turns a blank answer into null, which the run
// reads as nothing to warn about.
const QStringList kLiberacao = {
    "SELECT/*PRG # 4417*/ trim(korva_fis.pkg_contabilizacao.verifica_liberacao(:codigo_empresa, :data_inicial)) datas FROM dual",
};

// Amounts are signed: debit positive, credit negative. Row C sums the accounts F whose
// classification starts with its own, so parents already contain their children. Movement comes
// from SALDO_CONTA when P_ENCERRAMENTO is 'N', otherwise from the entries whose ORIGEM is not 9;
// the other half of the union stays empty. The earlier balance is the sum of two parts, because
// SALDO_ANTERIOR takes the branch id plus one and 1 for the head office: with ids 0 and 7 chosen
// it is called with 1 and 8. The branch ids must be in CLAUSULA_IN before this opens.
const QStringList kRelatorio = {
    "SELECT /*PRG # 4417*/",
    "       P.*",
    "  FROM",
    "     (",
    "SELECT CLASSIFICACAO,",
    "       TO_CHAR(CONTA) CONTA,",
    "       DESCRICAO,",
    "       SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ SALDO_ANTERIOR,",
    "       CASE WHEN (SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ < 0)  THEN",
    "                 'C'",
    "            WHEN (SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ > 0) then",
    "                 'D'",
    "            ELSE ''",
    "       END SIGLA_SALDO_ANTERIOR,",
    "       MOVIMENTO,",
    "       CASE WHEN (MOVIMENTO < 0)  THEN",
    "                 'C'",
    "            WHEN (MOVIMENTO > 0) then",
    "                 'D'",
    "            ELSE ''",
    "       END SIGLA_MOVIMENTO,",
    "       (SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ + MOVIMENTO) SALDO_ATUAL,",
    "       CASE WHEN ((SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ + MOVIMENTO) < 0)  THEN",
    "                 'C'",
    "            WHEN ((SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ + MOVIMENTO) > 0) then",
    "                 'D'",
    "            ELSE ''",
    "       END SIGLA_SALDO_ATUAL,",
    "       DECODE(:P_ORDEM, 'C', CLASSIFICACAO, (CASE WHEN ((CONTA <> 0) AND (KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(CLASSIFICACAO) >= 5)) THEN",
    "                                                       SUBSTR(CLASSIFICACAO, 1, (KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO(CLASSIFICACAO)))||TRIM(DESCRICAO)",
    "                                                  ELSE",
    "                                                    CLASSIFICACAO",
    "                                             END)) ORDEM,",
    "       VALOR_DEBITO,",
    "       VALOR_CREDITO,",
    "       KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(CLASSIFICACAO) NIVEL,",
    "       :P_ENCERRAMENTO P_ENCERRAMENTO,",
    "       :P_TITULO P_TITULO,",
    "       :P_IMPRIMIR_TEXTO P_IMPRIMIR_TEXTO,",
    "       'Empresa: '||(SELECT '('||to_char(codigo_empresa,'09')||') '||RAZAO_SOCIAL",
    "                     FROM   KORVA_FIS.EMPRESA",
    "                     WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA) P_EMPRESA,",
    "       'CNPJ: '||(SELECT CGC",
    "                  FROM   KORVA_FIS.EMPRESA",
    "                  WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA) P_CNPJ,",
    "       'Inscr.Estadual: '||(SELECT INSCRICAO_ESTADUAL",
    "                            FROM   KORVA_FIS.EMPRESA",
    "                            WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA) P_INSCRICAO_ESTADUAL,",
    "       :P_REFERENCIA P_REFERENCIA,",
    "       TRIM(USER) USUARIO",
    "FROM ( SELECT C.CLASSIFICACAO,",
    "              SUBSTR(RPAD(' ', (4*(KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO)-1)))||C.DESCRICAO,1,90) DESCRICAO,",
    "              DECODE(KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL),0,C.CONTA) CONTA,",
    "              NVL(SUM((SELECT SUM(KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(F.CODIGO_CONTA_CONTABIL, :P_DATA_INICIAL, I.ID_FILIAL + 1, NULL, NULL, NULL))",
    "                         FROM KORVA_FIS.FILIAL I WHERE ID_FILIAL IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)",
    "                      )),0) SALDO_ANTERIOR_FILIAL,",
    "              NVL(SUM((SELECT SUM(KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(F.CODIGO_CONTA_CONTABIL, :P_DATA_INICIAL, 1, NULL, NULL, NULL))",
    "                         FROM DUAL WHERE 0 IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)",
    "                      )),0) SALDO_ANTERIOR_MATRIZ,",
    "                        NVL(SUM(S.VALOR_DEBITO), 0) VALOR_DEBITO,",
    "              NVL(SUM(S.VALOR_CREDITO), 0) VALOR_CREDITO,",
    "              NVL(SUM(S.MOVIMENTO), 0) MOVIMENTO,",
    "              MAX(NVL(F.ATIVA,0)) CONTA_ATIVA_F,",
    "              NVL(C.ATIVA,0) CONTA_ATIVA_C",
    "       FROM ( SELECT CODIGO_CONTA_CONTABIL,",
    "                     SUM(TOTAL_DEBITO) VALOR_DEBITO,",
    "                     SUM(TOTAL_CREDITO) VALOR_CREDITO,",
    "                     SUM(TOTAL_DEBITO - TOTAL_CREDITO) MOVIMENTO",
    "              FROM   KORVA_FIS.SALDO_CONTA S",
    "              WHERE  DATA BETWEEN :P_DATA_INICIAL AND LAST_DAY(:P_DATA_INICIAL)",
    "              AND    NVL(ID_FILIAL,0) IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)",
    "              AND    :P_ENCERRAMENTO = 'N'",
    "              GROUP  BY CODIGO_CONTA_CONTABIL",
    "",
    "              UNION ALL",
    "",
    "             SELECT I.CODIGO_CONTA_CONTABIL,",
    "                    SUM(DECODE(I.TIPO,'D',I.VALOR,0)) VALOR_DEBITO,",
    "                    SUM(DECODE(I.TIPO,'C',I.VALOR,0)) VALOR_CREDITO,",
    "                    SUM(DECODE(I.TIPO,'D',I.VALOR,0)) - SUM(DECODE(I.TIPO,'C',I.VALOR,0)) MOVIMENTO",
    "               FROM KORVA_FIS.LANCAMENTO_CONTABIL L,",
    "                    KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I",
    "              WHERE L.DATA BETWEEN :P_DATA_INICIAL AND LAST_DAY(:P_DATA_INICIAL)",
    "                AND NVL(I.ID_FILIAL,0) IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)",
    "                AND :P_ENCERRAMENTO = 'S'",
    "                AND L.ID_LANCAMENTO_CONTABIL   = I.ID_LANCAMENTO_CONTABIL",
    "                AND L.ORIGEM <> 9",
    "              GROUP BY CODIGO_CONTA_CONTABIL",
    "       ) S,",
    "               KORVA_FIS.CONTA_CONTABIL C,",
    "              KORVA_FIS.CONTA_CONTABIL F",
    "       WHERE  C.CODIGO_EMPRESA                                     = :P_CODIGO_EMPRESA_MATRIZ",
    "       AND    KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO) <= TO_NUMBER(DECODE(:P_NIVEL, NULL, KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO), :P_NIVEL))",
    "       AND    F.CODIGO_EMPRESA                                     = C.CODIGO_EMPRESA",
    "       AND    F.CLASSIFICACAO                                   LIKE C.CLASSIFICACAO||'%'",
    "       AND    S.CODIGO_CONTA_CONTABIL(+)                           = F.CODIGO_CONTA_CONTABIL",
    "       AND    F.CLASSIFICACAO                                       like :CLASSIFICACAO || '%'",
    "       GROUP BY C.CLASSIFICACAO,",
    "                C.DESCRICAO,",
    "                C.CONTA,",
    "                C.CODIGO_CONTA_CONTABIL,",
    "                NVL(C.ATIVA,0)",
    ")",
    "WHERE  (((:P_SEM_MOVIMENTO = 'S') AND ( (ABS(SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ) + ABS(VALOR_DEBITO) + ABS(VALOR_CREDITO)) <> 0))",
    "         OR",
    "        ((:P_SEM_MOVIMENTO = 'N') AND ( (CONTA_ATIVA_F = 1 AND CONTA_ATIVA_C = 1) OR",
    "             ( (ABS(SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ) + ABS(VALOR_DEBITO) + ABS(VALOR_CREDITO)) <> 0)",
    "         ))",
    "        )",
    "ORDER BY ORDEM",
    ")P",
};

// The branch lookup's statement: ten pieces joined with nothing between
// them, the company code in the second and the fourth.
QString branchLookupSql(const QString& company) {
    // The code is pasted into the text, so it must be plain digits. For company 12 the condition
    // becomes DECODE(12,0,F.CODIGO_EMPRESA,12), which is 12; for 0 it would compare the column
    // with itself and match any company. The head office is added as code 0, because it has no row
    // of its own in this selection.
    return QString("SELECT /*PRG # 4417*/ * FROM(                   SELECT F.CODIGO_FILIAL \"Código\",                  E.RAZAO_SOCIAL \"Razão Social\"        FROM KORVA_FIS.FILIAL F,               \t KORVA_FIS.EMPRESA E                    WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA      AND F.CODIGO_EMPRESA        = DECODE( ") +
           company + ",0,F.CODIGO_EMPRESA," + company + ") " + "     AND F.ATIVO                 = 1 " +
           "     AND F.COLIGADA              = 0 " + "   UNION ALL                         " +
           "   SELECT (0) \"Código\", '<Matriz>' \"Razão Social\" FROM DUAL " + "  ) ORDER BY \"Código\" ";
}

// Places and formats an element and hands it back in its own type, so that a call can add it to a
// band and assign the result to a typed member in one expression.
template <typename T>
T* text(T* element, double left, double top, double width, double height, double size, bool bold = false,
        bool italic = false, Qt::Alignment alignment = Qt::AlignLeft) {
    element->setRectMm(left, top, width, height);
    // "Arial" resolves to its metric twin where the PDF and the screen draw it.
    element->setFont("Arial", size, bold, italic);
    element->setAlignment(alignment);
    return element;
}

// Heights of one text line of the report's fonts, as the designs size them (mm).
constexpr double k6pt = 2.381;
constexpr double k7pt = 2.910;
constexpr double k8pt = 3.440;
constexpr double k12pt = 5.027;

// The sections for positive, negative and zero are alike and carry no minus sign: an amount is
// printed unsigned, and the D or C beside it tells its side.
const QString kAmountFormat = QStringLiteral(",0.00;,0.00;,0.00");

// The screen's own texts: Portuguese, Spanish, English. A key that names a
// control is its caption; the others are messages.
const struct {
    // The constructor searches the form for a child with this name. A new message key must
    // therefore differ from the object names of the controls, or the message would be shown as
    // that control's caption.
    const char* key;
    // The order must stay Portuguese, Spanish, English, since the constructor passes the three by
    // position.
    const char* texts[3];
} kTextos[] = {
    {"F_RelBalancete", {"Balancete", "Balance de comprobación", "Trial Balance"}},
    {"Label1", {"Empresa", "Empresa", "Company"}},
    {"Label2", {"Filial", "Sucursal", "Branch"}},
    {"Label4", {"Mês", "Mes", "Month"}},
    {"Label21", {"Ano", "Año", "Year"}},
    {"GroupBox1", {"Opções de Impressão", "Opciones de impresión", "Print Options"}},
    {"CheckBox8", {"Filtrar Classificação", "Filtrar clasificación", "Filter classification"}},
    {"CheckBox4", {"Imprimir até o nível", "Imprimir hasta el nivel", "Print down to level"}},
    {"CheckBox6", {"Ocultar contas sem movimentação", "Ocultar cuentas sin movimiento", "Hide accounts without movement"}},
    {"CheckBox1", {"Imprimir Assinaturas no final do relatório", "Imprimir firmas al final del informe",
                   "Print signatures at the end of the report"}},
    {"CheckBox9", {"Imprimir totais", "Imprimir totales", "Print totals"}},
    {"CheckBox5", {"Desconsiderar movimento de encerramento do exercício",
                   "Descartar el movimiento de cierre del ejercicio", "Leave out the year-end closing entries"}},
    {"CheckBox2", {"Utilizar numeração de páginas do Diário Geral", "Usar la numeración de páginas del Libro Diario",
                   "Use the General Journal's page numbering"}},
    {"CheckBox3", {"Gravar numeração ", "Grabar numeración ", "Store the numbering "}},
    {"Label6", {"No. Livro:", "N.º libro:", "Book no.:"}},
    {"Label7", {"Página inicial:", "Página inicial:", "First page:"}},
    {"RadioButton1", {"Ordem Classificação", "Orden por clasificación", "Classification order"}},
    {"RadioButton2", {"Ordem Alfabética", "Orden alfabético", "Alphabetical order"}},
    {"CheckBox7", {"Balancete de Abertura", "Balance de apertura", "Opening trial balance"}},
    {"GroupBox2", {"Imprimir Texto", "Imprimir texto", "Print Text"}},
    {"RadioButton3", {"Apenas na 1ª folha", "Solo en la 1.ª hoja", "On the first sheet only"}},
    {"RadioButton4", {"Todas as folhas", "Todas las hojas", "On every sheet"}},
    {"b_filial", {"Pesquisar filiais (F3)", "Buscar sucursales (F3)", "Search branches (F3)"}},
    {"Filial", {"É necessário informar a filial!", "¡Es necesario informar la sucursal!", "A branch must be given!"}},
    {"FilialNaoCadastrada",
     {"Filial (%1) não cadastrada para empresa informada!", "¡Sucursal (%1) no registrada para la empresa informada!",
      "Branch (%1) is not registered for the chosen company!"}},
    {"FilialNaoPermitida",
     {"Filial (%1) não liberada para o usuário na empresa informada!",
      "¡Sucursal (%1) no permitida al usuario en la empresa informada!",
      "Branch (%1) of the chosen company is not granted to the user!"}},
    {"Mes", {"Mês inválido: informe um mês de 1 a 12.", "Mes inválido: informe un mes de 1 a 12.",
             "Invalid month: enter a month from 1 to 12."}},
    {"Ano", {"Ano inválido: informe um ano de 1980 a 9999.", "Año inválido: informe un año de 1980 a 9999.",
             "Invalid year: enter a year from 1980 to 9999."}},
    {"SemImpressora",
     {"Nenhuma impressora está disponível. Deseja escolher onde imprimir?",
      "No hay ninguna impresora disponible. ¿Desea elegir dónde imprimir?",
      "No printer is available. Do you want to choose where to print?"}},
    {"Empresa", {"É necessário informar a empresa!", "¡Es necesario informar la empresa!",
                 "A company must be chosen!"}},
};

// Amounts of the report in whole cents; the query's amounts have two decimals.
qint64 cents(const QVariant& v) { return v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 100)); }
// Drops the sign, so mark must be shown beside it: -12345 cents gives 123.45 here and "C" there.
QString amountText(qint64 c) { return ui::formatFloat(double(std::llabs(c)) / 100, kAmountFormat); }
// Zero belongs to neither side and gets an empty mark, as in the report query.
QString mark(qint64 c) { return c > 0 ? "D" : c < 0 ? "C" : QString(); }

}  // namespace

// The counters have internal linkage, so other units can read them through these two functions but
// cannot change them.
double paginaBase() { return PaginaBase; }
double paginaFinal() { return PaginaFinal; }

// The order of the steps matters: the controls must exist before the captions are matched to them
// by name, and FormCreate comes last because it opens queries that the controls already use.
TF_RelBalancete::TF_RelBalancete(QWidget* owner) : TF_Print_Form5(owner, DerivedDesign{}) {
    setObjectName("F_RelBalancete");
    setWindowTitle("Balancete");
    setFixedSize(508, 541);

    Q_Empresa.setSql(kEmpresa);
    Q_Filial.setSql(kFilial);
    Q_Impressao.setSql(kImpressao);
    Q_Id.setSql(kId);
    Q_Liberacao.setSql(kLiberacao);
    Q_Relatorio.setSql(kRelatorio);

    buildControls();
    buildReport();
    // Registers each text with a function that shows it. The form's own name leads to the window
    // title and the name of a child control to that control; for a message the function stays
    // empty, as tr3 fetches its text when it is needed.
    for (const auto& t : kTextos) {
        ui::TranslationTable::Apply show;
        const QString key = QString::fromUtf8(t.key);
        if (key == objectName()) {
            show = [this](const QString& text) { setWindowTitle(text); };
        } else if (QWidget* control = findChild<QWidget*>(key)) {
            // A button without text, such as the icon-only b_filial, fails the first test and
            // falls through to the last branch, so its text becomes a tooltip instead of widening
            // the button.
            show = [control](const QString& text) {
                if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->text().size())
                    button->setText(text);
                else if (auto* label = qobject_cast<QLabel*>(control))
                    label->setText(text);
                else if (auto* group = qobject_cast<QGroupBox*>(control))
                    group->setTitle(text);
                else
                    control->setToolTip(text);
            };
        }
        siLang_F_RelBalancete.add(key, QString::fromUtf8(t.texts[0]), QString::fromUtf8(t.texts[1]),
                                  QString::fromUtf8(t.texts[2]), show);
    }
    // The company's ECD balance records of the year of the month shown, a
    // further file type of the export dialog named in the user's words.
    FormatoAdicional = ecd::kFormato;
    siLang_F_RelBalancete.add("FormatoAdicional", ecd::kFormato, "ECD - saldos periódicos (*.txt)",
                              "ECD - periodic balances (*.txt)", [this](const QString& s) { FormatoAdicional = s; });
    // The form also works without the library data module; its texts are then not attached to the
    // common language switch.
    if (DataModule_Library) DataModule_Library->siLangDispatcher_Main.attach(&siLang_F_RelBalancete);
    // The totals row is written from the figures that setSummary stored for the same run.
    OnLinhasFinais = [this](xlsx::Worksheet& sheet, int row) { WriteLinhasFinais(sheet, row); };
    // Company, year and language are read when the export happens, so they are those on the screen
    // at that moment and not those at construction.
    OnExportarAdicional = [this](const QString& caminho) {
        ecd::exportarAno(int(chosenCompany()), int(NumEdit2->Value()), caminho,
                         DataModule_Library ? DataModule_Library->siLangDispatcher_Main.activeLanguage() : 1);
    };
    // Returns true when the user answers Yes, that is, wants to choose where to print.
    ppRelatorio.noPrinter = [this] {
        return ui::messageDlg(tr3("SemImpressora"), ui::MsgType::Warning, {ui::Button::Yes, ui::Button::No}) ==
               ui::Button::Yes;
    };

    // Print and export share the handler of the preview button, so all three validate and prepare
    // the report alike; the sender decides the output at the end.
    setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
    B_Exportar->setVisible(true);
    setOnClick(B_Exportar, [this](QObject* s) { B_VisualizaClick(s); });
    FormCreate(this);
}

TF_RelBalancete::~TF_RelBalancete() {
    // Controls losing the focus while the window goes must not run handlers.
    DBLookupComboBox1->blockSignals(true);
    // The filter's handler uses members of this form, so no key event may reach it once
    // destruction has begun.
    MemoFilial->removeEventFilter(this);
    FormDestroy(this);
    // The translation table goes away with the form, so the dispatcher must let go of its address
    // first.
    if (DataModule_Library) DataModule_Library->siLangDispatcher_Main.detach(&siLang_F_RelBalancete);
    // The combo is a child widget, which Qt deletes in the base destructor after this body; it is
    // separated from Q_Empresa here so that it does not use the query on its way out.
    DBLookupComboBox1->setListSource(nullptr);
    if (F_RelBalancete == this) F_RelBalancete = nullptr;
}

// Lays out the controls in fixed positions and connects their signals at the end, so that setting
// the first values here runs none of the handlers.
void TF_RelBalancete::buildControls() {
    QWidget* area = ClientArea;
    auto label = [](const QString& name, const QString& caption, QWidget* parent, const QRect& at,
                    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(name);
        l->setGeometry(at);
        l->setAlignment(alignment);
        return l;
    };
    // A whole-number field with its limits. The limits given here are also the ones that
    // checkPeriod tests before a run, so changing them changes what a run accepts.
    auto numEdit = [](const QString& name, QWidget* parent, const QRect& at, int maxLength, double min, double max,
                      double value) {
        auto* e = new TNumEdit(parent);
        e->setObjectName(name);
        e->setGeometry(at);
        e->setDecimals(0);
        e->setMaxLength(maxLength);
        e->setMinValue(min);
        e->setMaxValue(max);
        e->setAlignment(Qt::AlignHCenter);
        e->setValue(value);
        return e;
    };

    Label1 = label("Label1", "Empresa", area, QRect(8, 14, 60, 21));
    DBLookupComboBox1 = new ui::LookupCombo(area);
    DBLookupComboBox1->setObjectName("DBLookupComboBox1");
    DBLookupComboBox1->setGeometry(74, 14, 420, 21);
    DBLookupComboBox1->setKeyField("CODIGO_EMPRESA");
    DBLookupComboBox1->setListField("EMPRESA");
    DBLookupComboBox1->setListSource(&Q_Empresa);

    Label2 = label("Label2", "Filial", area, QRect(8, 44, 60, 21));
    MemoFilial = new QPlainTextEdit(area);
    MemoFilial->setObjectName("MemoFilial");
    MemoFilial->setGeometry(74, 44, 392, 84);
    MemoFilial->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Tab key moves on to the month instead of putting a tab character among the branch codes.
    MemoFilial->setTabChangesFocus(true);
    MemoFilial->installEventFilter(this);
    b_filial = new ui::SpeedButton("b_filial", QString(), QString(), ui::Glyph::Search, area);
    b_filial->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b_filial->setFixedSize(23, 22);
    b_filial->move(471, 44);

    Label4 = label("Label4", "Mês", area, QRect(8, 138, 60, 21));
    NumEdit3 = numEdit("NumEdit3", area, QRect(74, 138, 36, 21), 2, 1, 12, 1);
    Label21 = label("Label21", "Ano", area, QRect(116, 138, 30, 21));
    NumEdit2 = numEdit("NumEdit2", area, QRect(152, 138, 52, 21), 4, 1980, 9999, 2001);
    // Without this a year could be shown with a thousands separator, as 2,001.
    NumEdit2->setShowSeparator(false);

    GroupBox1 = new QGroupBox("Opções de Impressão", area);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 170, 492, 326);
    // Child widgets inherit the bold font of the group's title, which is why the controls inside
    // are given the plain font one by one.
    QFont bold = GroupBox1->font();
    bold.setBold(true);
    GroupBox1->setFont(bold);
    QFont plain = bold;
    plain.setBold(false);

    auto check = [&](const QString& name, const QString& caption, int x, int y, bool checked) {
        auto* c = new QCheckBox(caption, GroupBox1);
        c->setObjectName(name);
        c->setFont(plain);
        c->setGeometry(x, y, 290, 20);
        c->setChecked(checked);
        return c;
    };
    auto radio = [&](const QString& name, const QString& caption, QWidget* parent, const QRect& at, bool checked) {
        auto* r = new QRadioButton(caption, parent);
        r->setObjectName(name);
        r->setFont(plain);
        r->setGeometry(at);
        r->setChecked(checked);
        return r;
    };

    CheckBox8 = check("CheckBox8", "Filtrar Classificação", 14, 22, false);
    CheckBox8->setFixedWidth(170);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit2->setFont(plain);
    Edit2->setGeometry(190, 21, 150, 21);
    // Edit2 and NumEdit1 appear when their check boxes are ticked; while hidden, their values are
    // not passed to the query.
    Edit2->setVisible(false);
    CheckBox4 = check("CheckBox4", "Imprimir até o nível", 14, 48, false);
    CheckBox4->setFixedWidth(170);
    NumEdit1 = numEdit("NumEdit1", GroupBox1, QRect(190, 47, 24, 21), 1, 1, 9, 1);
    NumEdit1->setFont(plain);
    NumEdit1->setAlignment(Qt::AlignRight);
    NumEdit1->setVisible(false);
    CheckBox6 = check("CheckBox6", "Ocultar contas sem movimentação", 14, 74, true);
    CheckBox1 = check("CheckBox1", "Imprimir Assinaturas no final do relatório", 14, 98, false);
    CheckBox9 = check("CheckBox9", "Imprimir totais", 310, 98, false);
    CheckBox9->setFixedWidth(170);
    CheckBox5 = check("CheckBox5", "Desconsiderar movimento de encerramento do exercício", 14, 122, false);
    CheckBox5->setFixedWidth(460);
    CheckBox2 = check("CheckBox2", "Utilizar numeração de páginas do Diário Geral", 14, 146, false);
    CheckBox3 = check("CheckBox3", "Gravar numeração ", 34, 170, false);
    CheckBox3->setFixedWidth(140);
    QFont italic = plain;
    italic.setItalic(true);
    CheckBox3->setFont(italic);
    CheckBox3->setVisible(false);

    // Builds the labels of the book line, with values in bold navy and captions plain. They start
    // hidden, and CheckBox2Click shows them together with CheckBox3.
    auto bookLabel = [&](const QString& name, const QString& caption, int x, int width, bool value) {
        QLabel* l = label(name, caption, GroupBox1, QRect(x, 170, width, 20), Qt::AlignLeft | Qt::AlignVCenter);
        if (value) {
            l->setFont(bold);
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, ui::navy());
            l->setPalette(pal);
        } else {
            l->setFont(plain);
        }
        l->setVisible(false);
        return l;
    };
    Label6 = bookLabel("Label6", "No. Livro:", 190, 56, false);
    Label5 = bookLabel("Label5", "###", 248, 50, true);
    Label7 = bookLabel("Label7", "Página inicial:", 310, 80, false);
    Label8 = bookLabel("Label8", "###", 392, 60, true);

    RadioButton1 = radio("RadioButton1", "Ordem Classificação", GroupBox1, QRect(14, 200, 170, 20), true);
    RadioButton2 = radio("RadioButton2", "Ordem Alfabética", GroupBox1, QRect(190, 200, 170, 20), false);
    CheckBox7 = check("CheckBox7", "Balancete de Abertura", 14, 228, false);

    // A second group box gives RadioButton3 and RadioButton4 a parent of their own. Radio buttons
    // exclude one another within a parent, so without it choosing a sheet option would clear the
    // sort order.
    GroupBox2 = new QGroupBox("Imprimir Texto", GroupBox1);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setFont(plain);
    GroupBox2->setGeometry(14, 252, 464, 66);
    RadioButton3 = radio("RadioButton3", "Apenas na 1ª folha", GroupBox2, QRect(10, 18, 170, 20), true);
    RadioButton4 = radio("RadioButton4", "Todas as folhas", GroupBox2, QRect(190, 18, 170, 20), false);
    Edit1 = new QLineEdit(GroupBox2);
    Edit1->setObjectName("Edit1");
    QFont small = plain;
    small.setPointSizeF(plain.pointSizeF() - 1);
    Edit1->setFont(small);
    Edit1->setGeometry(10, 40, 444, 20);
    Edit1->setMaxLength(120);
    // A template with a zero date for the user to fill in. It is printed as the reference line of
    // an opening trial balance.
    Edit1->setText("SALDOS INICIAIS EM 00/00/0000 QUE TRANSFERIMOS DO EXERCÍCIO CONTÁBL ANTERIOR PARA O EXERCÍCIO "
                   "ORA INICIADO");
    // The text is wider than the box, so the cursor goes to the start to show its beginning rather
    // than its end.
    Edit1->setCursorPosition(0);
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton3, RadioButton4, Edit1}) w->setEnabled(false);

    const QWidget* order[] = {DBLookupComboBox1, MemoFilial, NumEdit3, NumEdit2, CheckBox8, Edit2, CheckBox4,
                              NumEdit1, CheckBox6, CheckBox1, CheckBox9, CheckBox5, CheckBox3, CheckBox2, RadioButton1,
                              RadioButton2, CheckBox7, RadioButton3, RadioButton4, Edit1};
    // Links neighbours in pairs from first to last. Qt builds the chain from these calls in
    // sequence, so a new control has to be inserted in the array at its place.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

    // The style draws no focus frame on these two; the edits have theirs.
    ui::showFocusFrame(DBLookupComboBox1);
    ui::showFocusFrame(MemoFilial);

    // Closing the list and leaving the combo run the same handler, so a company chosen with the
    // keyboard, without the list being opened, is loaded as well. Running it twice for one company
    // does not reload the branches.
    ui::on(DBLookupComboBox1, &ui::LookupCombo::closeUp, [this] { DBLookupComboBox1CloseUp(DBLookupComboBox1); });
    ui::on(DBLookupComboBox1, &ui::LookupCombo::exited, [this] { DBLookupComboBox1CloseUp(DBLookupComboBox1); });
    ui::on(b_filial, &QAbstractButton::clicked, [this] { b_filialClick(b_filial); });
    // The toggled signal also fires when code changes a check box, so the dependent controls
    // follow in that case too.
    ui::on(CheckBox2, &QAbstractButton::toggled, [this] { CheckBox2Click(CheckBox2); });
    ui::on(CheckBox4, &QAbstractButton::toggled, [this] { CheckBox4Click(CheckBox4); });
    ui::on(CheckBox7, &QAbstractButton::toggled, [this] { CheckBox7Click(CheckBox7); });
    ui::on(CheckBox8, &QAbstractButton::toggled, [this] { CheckBox8Click(CheckBox8); });
    // Month and year report a value outside their limits as soon as the field detects it;
    // checkPeriod repeats the test when a run starts.
    for (TNumEdit* field : {NumEdit3, NumEdit2})
        ui::on(field, &TNumEdit::outOfRange, [this, field] { showOutOfRange(field); });
}

// Creates the report's elements once; later runs change captions, visibility and positions on the
// same objects. The captions left empty here are filled by the run.
void TF_RelBalancete::buildReport() {
    using namespace report;
    ppRelatorio.setObjectName("ppRelatorio");
    ppRelatorio.setPaperSizeMm({210.079, 297.127});
    ppRelatorio.setOrientation(Orientation::Portrait);
    ppRelatorio.setMarginsMm(QMarginsF(6.35, 6.35, 6.35, 6.35));
    // The first pass finds the page count that TotalPaginas holds, which BDERelatorioLast needs
    // when the last row is reached.
    ppRelatorio.setTwoPass(true);
    ppRelatorio.setDocumentName("Report");
    ppRelatorio.setDataPipeline(&BDERelatorio);
    // Read after the paper size and margins are set, since it depends on both: 210.079 less twice
    // 6.35 gives 197.379 mm.
    const double page = ppRelatorio.printableRectMm().width();
    // A negative width, the default, stands for the full printable width.
    auto line = [page](Line* l, double left, double top, double width = -1) {
        l->setRectMm(left, top, width < 0 ? page : width, 1);
        return l;
    };

    Band& header = ppRelatorio.header();
    // The design height includes room for the warning about released days: 36.513 mm is the 1.4375
    // inches that setHeaderGeometry uses with the warning.
    header.setHeightMm(36.513);
    ppImage1 = header.add<Image>("ppImage1");
    ppImage1->setRectMm(1.323, 0.265, 42.863, 13.229);
    ppImage1->setStretch(true);
    ppDBText1 = text(header.add<DataText>("ppDBText1", &BDERelatorio, "P_TITULO"), 91.811, 8.731, 104.775, k12pt, 12,
                     true, false, Qt::AlignRight);
    ppLine4 = line(header.add<Line>("ppLine4"), 0, 14.023);
    ppLabel8 = text(header.add<Label>("ppLabel8", "Empresa:"), 2.646, 15.875, 8.996, k6pt, 6, false, true,
                    Qt::AlignRight);
    ppLabel29 = text(header.add<Label>("ppLabel29"), 11.906, 15.875, 83.079, k6pt, 6, false, true);
    ppLabel19 = text(header.add<Label>("ppLabel19", "CNPJ:"), 95.515, 15.875, 6.085, k6pt, 6, false, true);
    ppDBText16 = text(header.add<DataText>("ppDBText16", &ppBDEPipeline2, "CGC"), 102.129, 15.875, 31.750, k6pt, 6,
                      false, true);
    ppLabel20 = text(header.add<Label>("ppLabel20", "Inscr. Estadual:"), 152.400, 15.875, 14.552, k6pt, 6, false, true);
    ppDBText17 = text(header.add<DataText>("ppDBText17", &ppBDEPipeline2, "INSCRICAO_ESTADUAL"), 167.482, 15.875,
                      27.781, k6pt, 6, false, true);
    ppLabel22 = text(header.add<Label>("ppLabel22", "Filial:"), 6.879, 18.521, 4.763, k6pt, 6, false, true,
                     Qt::AlignRight);
    ppLabel23 = text(header.add<Label>("ppLabel23"), 11.906, 18.521, 83.079, k6pt, 6, false, true);
    ppDBText2 = text(header.add<DataText>("ppDBText2", &BDERelatorio, "P_REFERENCIA"), 0.794, 21.431, 188.119, k6pt, 6,
                     false, true);
    // In place of the two row fields when no row comes back.
    ppTituloSemContas = text(header.add<Label>("ppTituloSemContas"), 91.811, 8.731, 104.775, k12pt, 12, true, false,
                             Qt::AlignRight);
    ppReferenciaSemContas = text(header.add<Label>("ppReferenciaSemContas"), 0.794, 21.431, 188.119, k6pt, 6, false,
                                 true);
    // Fills the gap above ppLine1: 25.135 plus 6.879 ends at 32.014 mm, where the line starts.
    // Longer text wraps inside this box, and without a warning the run closes the gap.
    ppLabel25 = text(header.add<Label>("ppLabel25"), 1.852, 25.135, 188.913, 6.879, 7);
    ppLabel25->setColor(Qt::red);
    ppLabel25->setWordWrap(true);
    ppLine1 = line(header.add<Line>("ppLine1"), 0, 32.015);
    ppLabel1 = text(header.add<Label>("ppLabel1", "Classificação"), 8.731, 32.808, 19.050, k7pt, 7);
    ppLabel2 = text(header.add<Label>("ppLabel2", "Red."), 28.575, 32.808, 8.996, k7pt, 7, false, false,
                    Qt::AlignRight);
    ppLabel3 = text(header.add<Label>("ppLabel3", "Descrição"), 38.365, 32.808, 85.196, k7pt, 7);
    ppLabel4 = text(header.add<Label>("ppLabel4", "Saldo Anterior"), 125.413, 32.808, 23.019, k7pt, 7, false, false,
                    Qt::AlignRight);
    ppLabel6 = text(header.add<Label>("ppLabel6", "Movimento"), 149.225, 32.808, 23.283, k7pt, 7, false, false,
                    Qt::AlignRight);
    ppLabel7 = text(header.add<Label>("ppLabel7", "Saldo Atual"), 173.567, 32.808, 23.548, k7pt, 7, false, false,
                    Qt::AlignRight);
    ppLine2 = line(header.add<Line>("ppLine2"), 0, 36.248);

    Band& detail = ppRelatorio.detail();
    // One line of the 6 pt font. The detail events change this height for the upper account
    // levels.
    detail.setHeightMm(2.381);
    // An amount column gets the unsigned format, so it needs its D or C column next to it. The
    // previous balance, for example, ends at 145.521 mm and its mark starts at 145.786.
    auto field = [&detail, this](const char* name, const char* column, double left, double width,
                                 Qt::Alignment alignment, bool amount = false) {
        DataText* t = text(detail.add<DataText>(name, &BDERelatorio, column), left, 0, width, k6pt, 6, false, false,
                           alignment);
        if (amount) t->setDisplayFormat(kAmountFormat);
        return t;
    };
    ppDBText7 = field("ppDBText7", "CLASSIFICACAO", 8.731, 19.050, Qt::AlignLeft);
    ppDBText8 = field("ppDBText8", "CONTA", 28.575, 8.996, Qt::AlignRight);
    ppDBText9 = field("ppDBText9", "DESCRICAO", 38.629, 85.196, Qt::AlignLeft);
    ppDBText10 = field("ppDBText10", "SALDO_ANTERIOR", 125.413, 20.108, Qt::AlignRight, true);
    ppDBText13 = field("ppDBText13", "SIGLA_SALDO_ANTERIOR", 145.786, 2.646, Qt::AlignRight);
    ppDBText11 = field("ppDBText11", "MOVIMENTO", 149.754, 20.109, Qt::AlignRight, true);
    ppDBText14 = field("ppDBText14", "SIGLA_MOVIMENTO", 170.127, 2.381, Qt::AlignRight);
    ppDBText12 = field("ppDBText12", "SALDO_ATUAL", 173.832, 20.108, Qt::AlignRight, true);
    ppDBText15 = field("ppDBText15", "SIGLA_SALDO_ATUAL", 194.205, 2.910, Qt::AlignRight);

    Band& footer = ppRelatorio.footer();
    footer.setHeightMm(7.144);
    ppLine5 = line(footer.add<Line>("ppLine5"), 0, 0.794);
    ppLabel16 = text(footer.add<Label>("ppLabel16", settings::makerCaption()), 0.265, 1.323, 26.374, k8pt, 8);
    ppLabel5 = text(footer.add<Label>("ppLabel5", "Usuário:"), 44.979, 1.323, 10.583, k8pt, 8);
    ppDBText5 = text(footer.add<DataText>("ppDBText5", &BDERelatorio, "USUARIO"), 56.092, 1.323, 42.863, k8pt, 8);
    ppUsuarioSemContas = text(footer.add<Label>("ppUsuarioSemContas"), 56.092, 1.323, 42.863, k8pt, 8);
    ppLabel17 = text(footer.add<Label>("ppLabel17", "Emissão:"), 115.623, 1.323, 11.642, k8pt, 8);
    ppSystemVariable1 = text(footer.add<SystemVariable>("ppSystemVariable1", SystemVariable::Kind::PrintDateTime,
                                                        "dd/mm/yyyy hh:nn"),
                             128.059, 1.323, 22.013, k8pt, 8);
    TotalPaginas = text(footer.add<SystemVariable>("TotalPaginas", SystemVariable::Kind::PageCount), 151.607, 1.323,
                        1.566, k8pt, 8);
    // Invisible on paper: the element serves as a holder for the page count, which
    // BDERelatorioLast reads from its text.
    TotalPaginas->setVisible(false);
    ppLabel18 = text(footer.add<Label>("ppLabel18", "Página:"), 182.298, 1.323, 9.260, k8pt, 8);
    // Its value is set by the footer event, because the printed number can start from the book's
    // last page instead of 1.
    ppVariable1 = text(footer.add<Variable>("ppVariable1"), 192.352, 1.323, 4.763, k8pt, 8);

    Band& summary = ppRelatorio.summary();
    summary.setHeightMm(17.463);
    // The captions come from the book's configuration row when the run asks for signatures.
    auto signature = [&summary](const char* name, double left, double top) {
        return text(summary.add<Label>(name), left, top, 63.500, k8pt, 8, true, false, Qt::AlignHCenter);
    };
    ppLine15 = line(summary.add<Line>("ppLine15"), 8.202, 6.350, 63.500);
    ppLabel9 = signature("ppLabel9", 8.202, 7.938);
    ppLabel10 = signature("ppLabel10", 8.202, 11.377);
    ppLine3 = line(summary.add<Line>("ppLine3"), 130.440, 6.350, 63.500);
    ppLabel11 = signature("ppLabel11", 130.440, 7.938);
    ppLabel12 = signature("ppLabel12", 130.440, 11.377);

    // Placed by setSummary before each output, above the signatures.
    ppLabelSemContas = text(summary.add<Label>("ppLabelSemContas",
                                               "Nenhuma conta tem saldo ou movimento para as opções escolhidas."),
                            8.731, 1.5, 185, k7pt, 7);
    ppTotaisLinha = line(summary.add<Line>("ppTotaisLinha"), 0, 1.0);
    ppTotaisTitulo = text(summary.add<Label>("ppTotaisTitulo", "Totais"), 38.629, 2.0, 60, k7pt, 7, true);
    // Starts 5 mm further left than the detail column to make room for bold 7 pt figures but ends
    // at the same place: 120.413 + 25.108 and 125.413 + 20.108 both give 145.521 mm, so totals
    // line up with the amounts above.
    auto total = [&summary](const char* name, double left, double width) {
        return text(summary.add<Label>(name), left, 2.0, width, k7pt, 7, true, false, Qt::AlignRight);
    };
    ppTotalSaldoAnterior = total("ppTotalSaldoAnterior", 120.413, 25.108);
    ppTotalSiglaSaldoAnterior = total("ppTotalSiglaSaldoAnterior", 145.786, 2.646);
    ppTotalMovimento = total("ppTotalMovimento", 144.754, 25.109);
    ppTotalSiglaMovimento = total("ppTotalSiglaMovimento", 170.127, 2.381);
    ppTotalSaldoAtual = total("ppTotalSaldoAtual", 168.832, 25.108);
    ppTotalSiglaSaldoAtual = total("ppTotalSiglaSaldoAtual", 194.205, 2.910);
    ppTotaisDebitoCredito = text(summary.add<Label>("ppTotaisDebitoCredito"), 38.629, 5.6, 150, k6pt, 6);
    ppTotaisConferencia = text(summary.add<Label>("ppTotaisConferencia"), 38.629, 8.6, 150, k7pt, 7, true);
    // Keeps the design position of each summary element. setSummary computes from these values, so
    // repeated runs do not push the elements further down. An element added to the band after this
    // loop would have no entry, and at() would throw for it.
    for (const auto& e : summary.elements()) m_summaryTops[e.get()] = e->rectMm().top();

    // Designed in millimetres; the run and the events place things in inches.
    ppRelatorio.setUnits(Units::Inches);

    // From here on the engine calls back into the form while it lays out pages; the handlers read
    // the queries and check boxes directly, so these must keep their values until the output ends.
    ppRelatorio.beforePrint = [this] { ppRelatorioBeforePrint(); };
    header.beforePrint = [this] { ppHeaderBand1BeforePrint(); };
    detail.beforePrint = [this] { ppDetailBand1BeforePrint(); };
    detail.afterPrint = [this] { ppDetailBand1AfterPrint(); };
    footer.beforePrint = [this] { ppFooterBand1BeforePrint(); };
    BDERelatorio.onLast = [this] { BDERelatorioLast(); };
}

// --- Screen ----------------------------------------------------------------

void TF_RelBalancete::FormCreate(QObject* Sender) {
    TF_Print_Form5::FormCreate(Sender);
    // The company list must be open before FormShow selects a company, because chosenCompany reads
    // it from this query.
    Q_Empresa.open();
    Q_Impressao.open();  // no parameter values yet: no row
}

// Sets the period to the current month and preselects the session's company, or its owner when it
// is a non-affiliated branch. If no company is found, the combo and the branch field stay as they
// are.
void TF_RelBalancete::FormShow(QObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    const QDate today = QDate::currentDate();
    NumEdit3->setValue(today.month());
    NumEdit2->setValue(today.year());
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton3, RadioButton4, Edit1}) w->setEnabled(false);
    // Forgets the company whose branches were loaded, so that the next choice loads them again
    // even when it is the same one.
    empresa = 0;

    data::Query head;
    head.setSql(kPreselecao);
    head.paramByName("CODIGO_EMPRESA").setAsFloat(GetEmpresaAtual().toDouble());
    head.open();
    if (head.isEmpty()) return;
    DBLookupComboBox1->setKeyValue(head.fieldByName("CODIGO_EMPRESA").asFloat());
    // Called directly so that the book and the branches of the preselected company are loaded
    // without any action by the user.
    DBLookupComboBox1CloseUp(DBLookupComboBox1);
}

void TF_RelBalancete::FormDestroy(QObject*) {
    Q_Empresa.close();
    Q_Filial.close();
    Q_Impressao.close();
}

// Takes the company from the current row of Q_Empresa, not from the combo's key.
// DBLookupComboBox1CloseUp, b_filialClick and B_VisualizaClick therefore test the key for null
// before they call it.
double TF_RelBalancete::chosenCompany() { return Q_Empresa.fieldByName("CODIGO_EMPRESA").asFloat(); }

void TF_RelBalancete::DBLookupComboBox1CloseUp(QObject*) {
    // Without a chosen company there is nothing to load: the branch field
    // stays as it is until the user picks one.
    if (DBLookupComboBox1->keyValue().isNull()) return;
    const double company = chosenCompany();
    // A month or year still being typed has no book yet.
    const QDate date(int(NumEdit2->Value()), int(NumEdit3->Value()), 1);
    // A month of 0 or 13 makes the date invalid, while a half-typed year such as 20 is a valid
    // date and has to be refused by the lower limit, the same 1980 as in the year field.
    if (date.isValid() && date.year() >= 1980) {
        readBookConfiguration(company, date);
    } else {
        Q_Impressao.close();
        Q_Impressao.open();  // no valid date: no row
        AtualizaNumeracaoLivro();
    }

    // The same company keeps the user's edits of the branch field.
    if (company == empresa) return;
    Q_Filial.close();
    Q_Filial.paramByName("CODIGO_EMPRESA").setAsFloat(company);
    Q_Filial.open();

    data::Query coligada;
    coligada.setSql(kColigada);
    coligada.paramByName("codigo_empresa").setAsFloat(company);
    coligada.open();
    // Affiliated means that the company is recorded as a branch of another one. Its branch codes
    // are then fixed by that record and cannot be edited here.
    const bool affiliated = !coligada.isEmpty();

    QStringList lines;
    for (Q_Filial.first(); !Q_Filial.eof(); Q_Filial.next()) {
        const double branch = Q_Filial.fieldByName("codigo_filial").asFloat();
        if (!affiliated || branch > 0) lines << ui::formatNumber(branch);
    }
    MemoFilial->setPlainText(lines.join('\n'));

    MemoFilial->setEnabled(!affiliated);
    QPalette pal = MemoFilial->palette();
    // Grey shows that the field is locked. The other case restores the application's colour,
    // because the previous company may have left the field grey.
    pal.setColor(QPalette::Base, affiliated ? QColor(212, 208, 200) : QApplication::palette().color(QPalette::Base));
    MemoFilial->setPalette(pal);
    b_filial->setEnabled(!affiliated);
    // Recorded last, so that a failure in one of the queries above leaves the old value and the
    // next call loads the branches again.
    empresa = company;
}

// Opens the configuration row for the company and date and refreshes the book labels. The
// parameters stay in Q_Impressao, and the run takes them from there when it stores the last page,
// so reading and storing address the same row.
void TF_RelBalancete::readBookConfiguration(double company, const QDate& date) {
    Q_Impressao.close();
    Q_Impressao.paramByName("EMPRESA").setAsFloat(company);
    Q_Impressao.paramByName("DATA").setAsDate(date);
    Q_Impressao.open();
    AtualizaNumeracaoLivro();
}

QString TF_RelBalancete::tr3(const char* key) const { return siLang_F_RelBalancete.text(key); }

// Chooses between two messages after Q_Id found nothing. kRegistrada reads the branch table alone,
// while kId also joins the company's name: a row here and none there means that the branch exists
// but its company is hidden from the user.
bool TF_RelBalancete::filialRestrita(double empresaMatriz, const QString& codigoFilial) {
    // Registered and active, but in a company whose rows the user may not
    // see (the server's row-level security hides its name).
    data::Query registrada;
    registrada.setSql(kRegistrada);
    registrada.paramByName("codigo_empresa").setAsFloat(empresaMatriz);
    registrada.paramByName("codigo_filial").setAsString(codigoFilial);
    registrada.open();
    return !registrada.isEmpty();
}

void TF_RelBalancete::showOutOfRange(TNumEdit* field) {
    ui::messageDlg(tr3(field == NumEdit3 ? "Mes" : "Ano"), ui::MsgType::Error, {ui::Button::OK});
    // A run pressed while the field refused its exit checks the same value
    // next, within this same event: it must not say it twice.
    m_rangeMessageShown = true;
    // A timer of zero fires once control is back in the event loop, that is, after the click that
    // moved the focus has been handled. A later run then shows its message again.
    QTimer::singleShot(0, this, [this] { m_rangeMessageShown = false; });
}

// Guards the date that the run builds. A bad month or year gets the focus, and the run ends there;
// the message is left out when showOutOfRange has just shown it.
void TF_RelBalancete::checkPeriod() {
    for (TNumEdit* field : {NumEdit3, NumEdit2}) {
        const double v = field->Value();
        // The text is tested as well as the number, so that an empty field is refused whatever
        // value it reports.
        if (field->text().trimmed().isEmpty() || v < field->MinValue() || v > field->MaxValue()) {
            if (!m_rangeMessageShown)
                ui::messageDlg(tr3(field == NumEdit3 ? "Mes" : "Ano"), ui::MsgType::Error, {ui::Button::OK});
            field->setFocus();
            ui::silentAbort();
        }
    }
}

void TF_RelBalancete::AtualizaNumeracaoLivro() {
    Label5->setText(ui::formatNumber(Q_Impressao.fieldByName("NUMERO_LIVRO").asFloat()));
    // The configuration holds the last page used, so the next run starts one later: 120 stored is
    // shown as 121.
    Label8->setText(ui::formatNumber(Q_Impressao.fieldByName("ULTIMA_PAGINA").asFloat() + 1));
}

void TF_RelBalancete::b_filialClick(QObject*) {
    MemoFilial->setFocus();
    // Code 0 would list the branches of every company.
    if (DBLookupComboBox1->keyValue().isNull()) return;
    // The company code goes into the statement as text, which is why it is formatted first. The
    // dialog's answer is null when nothing was chosen, and the field then stays unchanged.
    const QVariant chosen = F_PesquisaGlobal5->Open(branchLookupSql(ui::formatNumber(chosenCompany())), 1, 2, 3,
                                                    pgWordSearch, QString());
    if (chosen.isNull()) return;
    // Adds the code on a line of its own, which is the form the run expects.
    MemoFilial->appendPlainText(ui::variantToText(chosen));
}

bool TF_RelBalancete::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MemoFilial && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The handler gets the key code by reference and may set it to 0 to swallow the key.
        // MemoFilialKeyDown leaves it as it is, so typing reaches the field as usual.
        int code = key->key();
        ui::dispatch([&] { MemoFilialKeyDown(MemoFilial, code, key->modifiers()); });
        if (code == 0) return true;
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

void TF_RelBalancete::MemoFilialKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    // click does nothing on a disabled button, so F3 cannot open the search for an affiliated
    // company either.
    if (Key == Qt::Key_F3) b_filial->click();
}

// Hiding CheckBox3 does not untick it. The run therefore looks at both boxes before it stores a
// page number.
void TF_RelBalancete::CheckBox2Click(QObject*) {
    const bool on = CheckBox2->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Label6, Label7, Label8, CheckBox3}) w->setVisible(on);
    AtualizaNumeracaoLivro();
}

// While the field is hidden its value has no effect, because the run then leaves P_NIVEL null.
void TF_RelBalancete::CheckBox4Click(QObject*) { NumEdit1->setVisible(CheckBox4->isChecked()); }

// The text and the choice of sheets apply to an opening trial balance, where the text replaces the
// month as the reference line.
void TF_RelBalancete::CheckBox7Click(QObject*) {
    const bool on = CheckBox7->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton3, RadioButton4, Edit1}) w->setEnabled(on);
}

void TF_RelBalancete::CheckBox8Click(QObject*) { Edit2->setVisible(CheckBox8->isChecked()); }

// --- Run -------------------------------------------------------------------

void TF_RelBalancete::B_VisualizaClick(QObject* Sender) {
    // Without a chosen company the report would name none and read another
    // company's rows: nothing runs until the user picks one.
    if (DBLookupComboBox1->keyValue().isNull()) {
        ui::messageDlg(tr3("Empresa"), ui::MsgType::Error, {ui::Button::OK});
        DBLookupComboBox1->setFocus();
        ui::silentAbort();
    }
    // Must come before the date is built: past this point month and year are within their limits,
    // so inicio is a valid first day of a month.
    checkPeriod();
    const int mes = int(NumEdit3->Value());
    const int ano = int(NumEdit2->Value());
    // The first day is enough to describe the period, as the report query finds the end of the
    // month with LAST_DAY.
    const QDate inicio(ano, mes, 1);
    const double company = chosenCompany();

    // The book as stored now, for the fiscal year of the month printed: an
    // earlier run of this screen, or another workstation, may have moved it.
    // Only a run with the numbering in use stores its last page: counted
    // from page 1 it would take the book back and repeat its pages.
    const bool gravaPagina = CheckBox2->isChecked() && CheckBox3->isChecked();
    // Needed even when the numbering is off, because the names under the signatures come from this
    // row.
    readBookConfiguration(company, inicio);
    // Cleared so that a page number left by an earlier run cannot be stored as the result of this
    // one.
    PaginaFinal = 0;

    int totalFiliais = 0;
    {
        data::Query count;
        count.setSql(kQuantidadeFiliais);
        count.paramByName("CODIGO_EMPRESA").setAsFloat(company);
        count.open();
        if (!count.isEmpty()) totalFiliais = count.fieldByName("QTDE").asInteger();
    }
    // Branch codes and accounts are looked up under this company, while the header and the book
    // use the chosen one.
    const int matriz = GetEmpresaMatriz(company);

    if (MemoFilial->toPlainText().isEmpty()) {
        ui::messageDlg(tr3("Filial"), ui::MsgType::Error, {ui::Button::OK});
        MemoFilial->setFocus();
        ui::silentAbort();
    }

    // Empties key 1 before the loop fills it. Ids left from an earlier run would otherwise be
    // added to this report.
    LimpaClausulaIn(1);
    QString filiais;
    int linhas = 0;
    for (const QString& line : MemoFilial->toPlainText().split('\n')) {
        // Blank lines are skipped and not counted, so an empty line left in the field does no
        // harm.
        if (line.trimmed().isEmpty()) continue;
        Q_Id.close();
        Q_Id.paramByName("codigo_filial").setAsString(line);
        Q_Id.paramByName("codigo_empresa").setAsFloat(matriz);
        Q_Id.open();
        // An unknown code stops the whole run before the report query opens, rather than giving a
        // report that silently lacks a branch.
        if (Q_Id.isEmpty()) {
            ui::messageDlg(tr3(filialRestrita(matriz, line) ? "FilialNaoPermitida" : "FilialNaoCadastrada").arg(line),
                           ui::MsgType::Error, {ui::Button::OK});
            MemoFilial->setFocus();
            ui::silentAbort();
        }
        // Stores the id and not the code, because the postings carry the id; the head office goes
        // in as 0.
        InsereClausulaIn(1, QVariant(Q_Id.fieldByName("id_filial").asFloat()));
        // Builds the header text for several branches: codes 0, 2 and 5 become "0 / 2 / 5".
        filiais += (filiais.isEmpty() ? QString() : QString(" / ")) + line.trimmed();
        ++linhas;
    }
    // The order of these two tests matters. A company without branches has a total of 1, so a
    // single line satisfies both, and the second replaces "<Todas>" with the name "< Matriz >".
    if (linhas == totalFiliais) filiais = "<Todas>";
    // Q_Id still stands on the last code looked up, which with one line is the one wanted.
    if (linhas == 1) filiais = Q_Id.fieldByName("razao_filial").asString();

    // Closed before the new parameters are set, so that the later open runs the statement again
    // with them.
    Q_Relatorio.close();
    ppLabel23->setCaption(filiais);
    ppLabel29->setCaption(DBLookupComboBox1->currentText());

    Q_Relatorio.paramByName("P_DATA_INICIAL").setAsDate(inicio);
    Q_Relatorio.paramByName("P_CODIGO_EMPRESA").setAsFloat(company);
    Q_Relatorio.paramByName("P_CODIGO_EMPRESA_MATRIZ").setAsFloat(matriz);
    // "C" sorts by classification. With "A", accounts from level 5 down are sorted by description
    // within their parent, while the levels above keep their place by classification.
    Q_Relatorio.paramByName("P_ORDEM").setAsString(RadioButton1->isChecked() ? "C" : "A");
    // In Oracle a null joined with '%' is just '%', so clearing the parameter lets all
    // classifications through. With text, accounts whose classification starts with it are kept.
    if (CheckBox8->isChecked())
        Q_Relatorio.paramByName("classificacao").setAsString(Edit2->text());
    else
        Q_Relatorio.paramByName("classificacao").clear();
    // With a null level the query compares the account's level with itself, which holds for all
    // levels. With 3, accounts of levels 1 to 3 are listed and their amounts still include the
    // levels below.
    if (CheckBox4->isChecked())
        Q_Relatorio.paramByName("P_NIVEL").setAsFloat(NumEdit1->Value());
    else
        Q_Relatorio.paramByName("P_NIVEL").clear();
    // "S" makes the query add up single entries, where the closing ones can be told apart; "N"
    // uses the stored totals per account.
    Q_Relatorio.paramByName("P_ENCERRAMENTO").setAsString(CheckBox5->isChecked() ? "S" : "N");
    // "S" drops accounts whose earlier balance, debits and credits are all zero. "N" also keeps
    // such an account if it is active and has an active account beneath it, where the account
    // itself counts.
    Q_Relatorio.paramByName("P_SEM_MOVIMENTO").setAsString(CheckBox6->isChecked() ? "S" : "N");

    const bool abertura = CheckBox7->isChecked();
    // An opening trial balance shows the current balance alone. Visibility is set in both cases
    // because the elements are kept between runs.
    for (report::Element* e :
         std::initializer_list<report::Element*>{ppLabel4, ppLabel6, ppDBText10, ppDBText11, ppDBText13, ppDBText14})
        e->setVisible(!abertura);
    if (abertura) {
        Q_Relatorio.paramByName("P_TITULO").setAsString("Balancete de Abertura");
        Q_Relatorio.paramByName("P_REFERENCIA").setAsString(Edit1->text());
    } else {
        Q_Relatorio.paramByName("P_TITULO").setAsString("Balancete");
        data::Query mesExtenso;
        // The server writes the month's name in Portuguese whatever the session's language. Oracle
        // pads it with blanks, hence the trim below: month 3 of 2024 gives "Referência: Março de
        // 2024". Both values are integers, so they can be joined into the statement as text.
        mesExtenso.setSql({"select /*PRG # 4417*/ initcap(to_char(to_date('01/" + QString::number(mes) + "/" +
                           QString::number(ano) +
                           "','dd/mm/yyyy'), 'month', 'nls_date_language=Portuguese')) mes from dual"});
        mesExtenso.open();
        if (!mesExtenso.isEmpty())
            Q_Relatorio.paramByName("P_REFERENCIA")
                .setAsString("Referência: " + mesExtenso.fieldByName("mes").asString().trimmed() + " de " +
                             QString::number(ano));
    }
    // The value just comes back as a column of the rows; which pages carry the text is decided in
    // ppHeaderBand1BeforePrint from the radio button itself.
    Q_Relatorio.paramByName("P_IMPRIMIR_TEXTO").setAsString(RadioButton3->isChecked() ? "P" : "T");

    // Has to be settled before setSummary, which reads the visibility of ppLine15 to work out the
    // height of the band.
    const bool assinaturas = CheckBox1->isChecked();
    for (report::Element* e :
         std::initializer_list<report::Element*>{ppLine15, ppLine3, ppLabel9, ppLabel10, ppLabel11, ppLabel12})
        e->setVisible(assinaturas);
    if (assinaturas) {
        ppLabel9->setCaption(Q_Impressao.fieldByName("CONTADOR_NOME").asString());
        ppLabel10->setCaption(Q_Impressao.fieldByName("CONTADOR_CRC").asString());
        ppLabel11->setCaption(Q_Impressao.fieldByName("DIRETOR_NOME").asString());
        ppLabel12->setCaption(Q_Impressao.fieldByName("DIRETOR_CPF").asString());
    }

    Q_Relatorio.open();
    // Follows the open because the totals are added up from the fetched rows, and comes before the
    // output because it fixes the summary's layout.
    setSummary(Q_Relatorio.isEmpty());

    Q_Liberacao.close();
    Q_Liberacao.paramByName("data_inicial").setAsDate(inicio);
    Q_Liberacao.paramByName("codigo_empresa").setAsFloat(company);
    Q_Liberacao.open();
    data::Field& datas = Q_Liberacao.fieldByName("datas");
    // No dates means no warning: the label is hidden and the header closes up. Both branches set
    // everything, as an earlier run may have left the other state.
    if (datas.isNull()) {
        ppLabel25->setCaption(QString());
        ppLabel25->setVisible(false);
        setHeaderGeometry(false);
    } else {
        ppLabel25->setVisible(true);
        setHeaderGeometry(true);
        ppLabel25->setCaption("Os dados deste relatório podem estar inconsistentes, pois houve liberação de "
                              "fechamento nos dias " +
                              datas.asString() + " que ainda não foram reprocessadas.");
    }

    // The book is held from the read of its last page to the store of the
    // new one. The statement above runs before: other workstations numbering
    // the book (and, on the file, every other writer) wait only while these
    // pages are laid out and printed.
    std::optional<BookReservation> reserva;
    // The book is read again once its row is locked. Another workstation may have stored a page
    // since the first read, and numbering from the old value would repeat its pages.
    if (gravaPagina) {
        reserva.emplace(Q_Impressao.database().connection(), company, inicio);
        readBookConfiguration(company, inicio);
    }
    // With 120 as the last page the first sheet is printed as 121. Without the book's numbering
    // the offset is 0 and pages count from 1.
    PaginaBase = CheckBox2->isChecked() ? Q_Impressao.fieldByName("ULTIMA_PAGINA").asFloat() : 0;

    // The output runs inside the reservation, and its footers set PaginaFinal, which is tested
    // below.
    if (Sender == B_Visualiza) {
        ppRelatorio.setDeviceType(report::kScreenDevice);
        Preview(Sender, &ppRelatorio);
    } else if (Sender == B_Imprime) {
        ppRelatorio.setDeviceType(report::kPrinterDevice);
        ppRelatorio.print();
    } else {
        exportar_relatorio(&Q_Relatorio, &ppRelatorio, 9);
    }

    // A run that produced no page (a cancelled print or export, a
    // spreadsheet) leaves the book's counter alone.
    if (gravaPagina && PaginaFinal > 0) {
        data::Query grava;
        grava.setSql({"UPDATE /*PRG # 4417*/ KORVA_FIS.CONFIGURACAO_EXERCICIO",
                      "   SET ULTIMA_PAGINA = :ULTIMA_PAGINA",
                      " WHERE CODIGO_EMPRESA = :EMPRESA",
                      "   AND :DATA BETWEEN DATA_INICIO AND DATA_FINAL"});
        grava.paramByName("ULTIMA_PAGINA").setAsFloat(PaginaFinal);
        // The key is taken from the parameters of the last configuration read, so the page is
        // stored in the very row that supplied the starting number.
        const data::Param& empresaLida = Q_Impressao.paramByName("EMPRESA");
        const data::Param& dataLida = Q_Impressao.paramByName("DATA");
        if (empresaLida.isNull())
            grava.paramByName("EMPRESA").clear();
        else
            grava.paramByName("EMPRESA").setAsFloat(empresaLida.value().toDouble());
        if (dataLida.isNull())
            grava.paramByName("DATA").clear();
        else
            grava.paramByName("DATA").setAsDate(dataLida.value().toDate());
        grava.execSql();
    }
    // Reached also when no page was produced; the commit then just releases the row. If the output
    // throws, this is skipped and the destructor of reserva rolls back.
    if (reserva) {
        reserva->commit();
        // "Página inicial" shows where the next run starts.
        readBookConfiguration(company, inicio);
    }
}

// The totals as the workbook's last row, under the query's columns.
void TF_RelBalancete::WriteLinhasFinais(xlsx::Worksheet& sheet, int row) {
    // Nothing is written unless totals were asked for and the report query is still open, since
    // the columns are found through its fields.
    if (!CheckBox9->isChecked() || !Q_Relatorio.active()) return;
    // A field's position in the query serves as its column in the sheet, so the totals depend on
    // the export writing the fields in that order.
    const auto column = [this](const char* name) { return Q_Relatorio.fieldByName(name).index(); };
    sheet.setText(row, column("DESCRICAO"), "Totais: " + m_totais.conferencia);
    // Debits and credits have no mark column of their own, hence the null pointers that the loop
    // tests.
    const struct {
        const char* amount;
        const char* mark;
        qint64 value;
    } cells[] = {{"SALDO_ANTERIOR", "SIGLA_SALDO_ANTERIOR", m_totais.anterior},
                 {"MOVIMENTO", "SIGLA_MOVIMENTO", m_totais.movimento},
                 {"SALDO_ATUAL", "SIGLA_SALDO_ATUAL", m_totais.atual},
                 {"VALOR_DEBITO", nullptr, m_totais.debito},
                 {"VALOR_CREDITO", nullptr, m_totais.credito}};
    for (const auto& c : cells) {
        // Signed as the query's own amount columns are.
        sheet.setNumber(row, column(c.amount), double(c.value) / 100);
        if (c.mark) sheet.setText(row, column(c.mark), mark(c.value));
    }
}

void TF_RelBalancete::setSummary(bool empty) {
    // An empty report still names its title, period and user.
    ppDBText1->setVisible(!empty);
    // The row fields and the plain labels occupy the same places, so exactly one of each pair may
    // be visible.
    ppDBText5->setVisible(!empty);
    ppTituloSemContas->setVisible(empty);
    ppUsuarioSemContas->setVisible(empty);
    ppLabelSemContas->setVisible(empty);
    if (empty) {
        // Title and reference normally arrive as columns of the rows. Without rows they are taken
        // from the parameters that would have supplied those columns.
        ppTituloSemContas->setCaption(Q_Relatorio.paramByName("P_TITULO").value().toString());
        ppReferenciaSemContas->setCaption(Q_Relatorio.paramByName("P_REFERENCIA").value().toString());
        // The session's user, as USER names it in the report query.
        ppUsuarioSemContas->setCaption(
            QString::fromStdString(Q_Relatorio.database().connection().userName()).trimmed());
    }

    const bool totais = CheckBox9->isChecked();
    const bool abertura = CheckBox7->isChecked();
    qint64 anterior = 0, debito = 0, credito = 0, movimento = 0, atual = 0;
    // Adds up level 1 alone, because those rows already contain the accounts below them: 100.00 at
    // level 1 with a child of 100.00 would otherwise count as 200.00. valueAt reads by row number,
    // without stepping the query through its rows. Summing whole cents keeps the comparisons with
    // zero below exact, which sums of doubles would not.
    for (int row = 0; row < Q_Relatorio.recordCount(); ++row) {
        if (Q_Relatorio.fieldByName("NIVEL").valueAt(row).toInt() != 1) continue;
        anterior += cents(Q_Relatorio.fieldByName("SALDO_ANTERIOR").valueAt(row));
        debito += cents(Q_Relatorio.fieldByName("VALOR_DEBITO").valueAt(row));
        credito += cents(Q_Relatorio.fieldByName("VALOR_CREDITO").valueAt(row));
        movimento += cents(Q_Relatorio.fieldByName("MOVIMENTO").valueAt(row));
        atual += cents(Q_Relatorio.fieldByName("SALDO_ATUAL").valueAt(row));
    }
    ppTotalSaldoAnterior->setCaption(amountText(anterior));
    ppTotalSiglaSaldoAnterior->setCaption(mark(anterior));
    ppTotalMovimento->setCaption(amountText(movimento));
    ppTotalSiglaMovimento->setCaption(mark(movimento));
    ppTotalSaldoAtual->setCaption(amountText(atual));
    ppTotalSiglaSaldoAtual->setCaption(mark(atual));
    ppTotaisDebitoCredito->setCaption("Débitos: " + amountText(debito) + "    Créditos: " + amountText(credito));
    // Debits are positive and credits negative, so a balanced ledger adds up to zero. Debits of
    // 1,000.00 against credits of 990.00 are reported as a difference of 10.00 D.
    QStringList diferencas;
    if (debito != credito)
        diferencas << "débitos e créditos diferem em " + amountText(debito - credito) + " " + mark(debito - credito);
    // Left out for an opening trial balance, whose earlier balance is not printed.
    if (!abertura && anterior != 0)
        diferencas << "o saldo anterior soma " + amountText(anterior) + " " + mark(anterior);
    if (atual != 0) diferencas << "o saldo atual soma " + amountText(atual) + " " + mark(atual);
    ppTotaisConferencia->setCaption(diferencas.isEmpty() ? QStringLiteral("Débitos e créditos conferem.")
                                                         : "Débitos e créditos não conferem: " +
                                                               diferencas.join("; ") + ".");
    ppTotaisConferencia->setColor(diferencas.isEmpty() ? QColor(Qt::black) : QColor(Qt::red));
    // Kept for WriteLinhasFinais, so the spreadsheet shows the same totals and the same verdict as
    // the printed summary.
    m_totais = {anterior, debito, credito, movimento, atual, ppTotaisConferencia->caption()};

    // Stacked from the top: the empty-report line, the totals, the signatures.
    report::Band& summary = ppRelatorio.summary();
    // Each part takes its height in mm only when shown, and the parts below move down by it. With
    // all three the signature line, designed at 6.35, lands at 6.35 + 6 + 13 = 25.35.
    const double vazio = empty ? 6.0 : 0.0;
    const double totaisAltura = totais ? 13.0 : 0.0;
    const bool assinaturas = ppLine15->isVisible();
    using Elements = std::initializer_list<report::Element*>;
    for (report::Element* e : Elements{ppTotaisLinha, ppTotaisTitulo, ppTotalSaldoAnterior, ppTotalSiglaSaldoAnterior,
                                       ppTotalMovimento, ppTotalSiglaMovimento, ppTotalSaldoAtual,
                                       ppTotalSiglaSaldoAtual, ppTotaisDebitoCredito, ppTotaisConferencia}) {
        e->setVisible(totais);
        QRectF r = e->rectMm();
        // Computed from the design position and not from the present one, so a second run does not
        // add the shift again.
        r.moveTop(m_summaryTops.at(e) + vazio);
        e->setRectMm(r);
    }
    // Must follow the loop above, which shows all totals; for an opening trial balance it hides
    // again those whose columns are not printed.
    for (report::Element* e : Elements{ppTotalSaldoAnterior, ppTotalSiglaSaldoAnterior, ppTotalMovimento,
                                       ppTotalSiglaMovimento})
        e->setVisible(totais && !abertura);
    for (report::Element* e : Elements{ppLine15, ppLabel9, ppLabel10, ppLine3, ppLabel11, ppLabel12}) {
        QRectF r = e->rectMm();
        r.moveTop(m_summaryTops.at(e) + vazio + totaisAltura);
        e->setRectMm(r);
    }
    // Without any of the three the band keeps its design height, as before.
    const double assinaturasAltura = 17.463;
    // An empty report without totals or signatures needs 6 mm, totals alone 13, and all three
    // parts 36.463.
    summary.setHeightMm(vazio + totaisAltura + (assinaturas || !(empty || totais) ? assinaturasAltura : 0.0));
}

// Switches the header between two fixed layouts, with and without room for the warning. The
// figures are inches, as buildReport leaves the report in that unit, and a change to one layout
// has to move the lines and captions together.
void TF_RelBalancete::setHeaderGeometry(bool warning) {
    ppRelatorio.header().setHeight(warning ? 1.4375 : 1.1875);
    ppLine1->setTop(warning ? 1.2604 : 0.9896);
    for (report::Label* caption : {ppLabel1, ppLabel2, ppLabel3, ppLabel4, ppLabel6, ppLabel7})
        caption->setTop(warning ? 1.2604 : 1.0208);
    ppLine2->setTop(warning ? 1.4271 : 1.1563);
}

// --- Report events ---------------------------------------------------------

void TF_RelBalancete::ppRelatorioBeforePrint() {
    // Once per screen: a logo that failed to load is not tried again.
    if (!ppImage1->isVisible() || ppImage1->tag != 0) return;
    // Marked before loading, so that a failed attempt counts too and a second run does not ask for
    // the image again.
    ppImage1->tag = 1;
    try {
        // Failing to get the logo does not stop the report; the image is emptied and the rest is
        // printed.
        ppImage1->setImage(GetLogotipoEmpresa());
    } catch (...) {
        ppImage1->clear();
    }
}

void TF_RelBalancete::ppHeaderBand1BeforePrint() {
    bool shown = true;
    if (CheckBox7->isChecked()) {
        ppDBText2->setFontSize(6);
        // With the first-sheet option the text is shown on page 1 and hidden from page 2 on. An
        // ordinary trial balance shows its reference on all pages.
        shown = !RadioButton3->isChecked() || ppRelatorio.currentPage() == 1;
    }
    const bool empty = Q_Relatorio.isEmpty();
    // At most one of the two is visible: the row field when there are rows, the label when there
    // are none.
    ppDBText2->setVisible(shown && !empty);
    ppReferenciaSemContas->setVisible(shown && empty);
}

// Sets levels 1 to 3 apart by a taller band with the text moved down, which leaves white space
// above them. Deeper levels are printed without the gap.
void TF_RelBalancete::ppDetailBand1BeforePrint() {
    if (Q_Relatorio.fieldByName("NIVEL").asInteger() > 3) return;
    ppRelatorio.detail().setHeight(0.3126);
    for (report::DataText* f : {ppDBText7, ppDBText8, ppDBText9, ppDBText10, ppDBText13, ppDBText11, ppDBText14,
                                ppDBText12, ppDBText15})
        f->setTop(0.1458);
}

// Undoes the change after the row is printed, using the same test on the same row. Without it the
// next deeper account would inherit the gap. The two lists of fields have to match.
void TF_RelBalancete::ppDetailBand1AfterPrint() {
    if (Q_Relatorio.fieldByName("NIVEL").asInteger() > 3) return;
    ppRelatorio.detail().setHeight(0.1526);
    for (report::DataText* f : {ppDBText7, ppDBText8, ppDBText9, ppDBText10, ppDBText13, ppDBText11, ppDBText14,
                                ppDBText12, ppDBText15})
        f->setTop(0);
}

// Prints the page number with the book's offset and notes the last page reached. With an offset of
// 120, the third sheet shows 123, and a count of five pages sets PaginaFinal to 125. Each footer
// overwrites the value, so the last one decides what is stored.
void TF_RelBalancete::ppFooterBand1BeforePrint() {
    ppVariable1->setValue(double(ppRelatorio.currentPage()) + PaginaBase);
    PaginaFinal = ppRelatorio.absolutePageCount() + PaginaBase;
}

// Passes the page count on as the limit when the last row is reached. It is read from the hidden
// element's text, and text that is not a number gives 0.
void TF_RelBalancete::BDERelatorioLast() { ppRelatorio.setPageLimit(TotalPaginas->text().toInt()); }
