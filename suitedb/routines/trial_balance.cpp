// The trial balance statement of the accounting module, answered by a plan
// of the database's own instead of its generic translation.
//
// The module sends one fixed statement (its text is below). Run generically
// it is a join of the chart with itself for the roll-up, a correlated
// subquery per account and branch for the previous balances and a sort of
// the month's monthly totals to group them: most of its time goes into
// SQLite stepping through rows that a direct pass does not need. This plan
// reads what the month needs once: the chart, the month's monthly totals
// (or journal lines), one running balance per account, and computes the
// very same rows, exact to the last digit, in the statement's order. Any
// other text, even one that differs only by a comment, takes the generic
// translation; the tests compare both on every option.
#include "routines.h"

#include "../schema/running_balance.h"
#include "../schema/sqlite_util.h"
#include "suitedb/decimal.h"
#include "suitedb/runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <variant>

namespace suitedb::packages {

namespace {

// The statement as the module writes it (whitespace between tokens does not
// matter).
const char* const kStatement = R"sql(SELECT /*PRG # 4417*/
       P.*
  FROM
     (
SELECT CLASSIFICACAO,
       TO_CHAR(CONTA) CONTA,
       DESCRICAO,
       SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ SALDO_ANTERIOR,
       CASE WHEN (SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ < 0)  THEN
                 'C'
            WHEN (SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ > 0) then
                 'D'
            ELSE ''
       END SIGLA_SALDO_ANTERIOR,
       MOVIMENTO,
       CASE WHEN (MOVIMENTO < 0)  THEN
                 'C'
            WHEN (MOVIMENTO > 0) then
                 'D'
            ELSE ''
       END SIGLA_MOVIMENTO,
       (SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ + MOVIMENTO) SALDO_ATUAL,
       CASE WHEN ((SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ + MOVIMENTO) < 0)  THEN
                 'C'
            WHEN ((SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ + MOVIMENTO) > 0) then
                 'D'
            ELSE ''
       END SIGLA_SALDO_ATUAL,
       DECODE(:P_ORDEM, 'C', CLASSIFICACAO, (CASE WHEN ((CONTA <> 0) AND (KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(CLASSIFICACAO) >= 5)) THEN
                                                       SUBSTR(CLASSIFICACAO, 1, (KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO(CLASSIFICACAO)))||TRIM(DESCRICAO)
                                                  ELSE
                                                    CLASSIFICACAO
                                             END)) ORDEM,
       VALOR_DEBITO,
       VALOR_CREDITO,
       KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(CLASSIFICACAO) NIVEL,
       :P_ENCERRAMENTO P_ENCERRAMENTO,
       :P_TITULO P_TITULO,
       :P_IMPRIMIR_TEXTO P_IMPRIMIR_TEXTO,
       'Empresa: '||(SELECT '('||to_char(codigo_empresa,'09')||') '||RAZAO_SOCIAL
                     FROM   KORVA_FIS.EMPRESA
                     WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA) P_EMPRESA,
       'CNPJ: '||(SELECT CGC
                  FROM   KORVA_FIS.EMPRESA
                  WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA) P_CNPJ,
       'Inscr.Estadual: '||(SELECT INSCRICAO_ESTADUAL
                            FROM   KORVA_FIS.EMPRESA
                            WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA) P_INSCRICAO_ESTADUAL,
       :P_REFERENCIA P_REFERENCIA,
       TRIM(USER) USUARIO
FROM ( SELECT C.CLASSIFICACAO,
              SUBSTR(RPAD(' ', (4*(KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO)-1)))||C.DESCRICAO,1,90) DESCRICAO,
              DECODE(KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL),0,C.CONTA) CONTA,
              NVL(SUM((SELECT SUM(KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(F.CODIGO_CONTA_CONTABIL, :P_DATA_INICIAL, I.ID_FILIAL + 1, NULL, NULL, NULL))
                         FROM KORVA_FIS.FILIAL I WHERE ID_FILIAL IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)
                      )),0) SALDO_ANTERIOR_FILIAL,
              NVL(SUM((SELECT SUM(KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(F.CODIGO_CONTA_CONTABIL, :P_DATA_INICIAL, 1, NULL, NULL, NULL))
                         FROM DUAL WHERE 0 IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)
                      )),0) SALDO_ANTERIOR_MATRIZ,
                        NVL(SUM(S.VALOR_DEBITO), 0) VALOR_DEBITO,
              NVL(SUM(S.VALOR_CREDITO), 0) VALOR_CREDITO,
              NVL(SUM(S.MOVIMENTO), 0) MOVIMENTO,
              MAX(NVL(F.ATIVA,0)) CONTA_ATIVA_F,
              NVL(C.ATIVA,0) CONTA_ATIVA_C
       FROM ( SELECT CODIGO_CONTA_CONTABIL,
                     SUM(TOTAL_DEBITO) VALOR_DEBITO,
                     SUM(TOTAL_CREDITO) VALOR_CREDITO,
                     SUM(TOTAL_DEBITO - TOTAL_CREDITO) MOVIMENTO
              FROM   KORVA_FIS.SALDO_CONTA S
              WHERE  DATA BETWEEN :P_DATA_INICIAL AND LAST_DAY(:P_DATA_INICIAL)
              AND    NVL(ID_FILIAL,0) IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)
              AND    :P_ENCERRAMENTO = 'N'
              GROUP  BY CODIGO_CONTA_CONTABIL

              UNION ALL

             SELECT I.CODIGO_CONTA_CONTABIL,
                    SUM(DECODE(I.TIPO,'D',I.VALOR,0)) VALOR_DEBITO,
                    SUM(DECODE(I.TIPO,'C',I.VALOR,0)) VALOR_CREDITO,
                    SUM(DECODE(I.TIPO,'D',I.VALOR,0)) - SUM(DECODE(I.TIPO,'C',I.VALOR,0)) MOVIMENTO
               FROM KORVA_FIS.LANCAMENTO_CONTABIL L,
                    KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I
              WHERE L.DATA BETWEEN :P_DATA_INICIAL AND LAST_DAY(:P_DATA_INICIAL)
                AND NVL(I.ID_FILIAL,0) IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1)
                AND :P_ENCERRAMENTO = 'S'
                AND L.ID_LANCAMENTO_CONTABIL   = I.ID_LANCAMENTO_CONTABIL
                AND L.ORIGEM <> 9
              GROUP BY CODIGO_CONTA_CONTABIL
       ) S,
               KORVA_FIS.CONTA_CONTABIL C,
              KORVA_FIS.CONTA_CONTABIL F
       WHERE  C.CODIGO_EMPRESA                                     = :P_CODIGO_EMPRESA_MATRIZ
       AND    KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO) <= TO_NUMBER(DECODE(:P_NIVEL, NULL, KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO), :P_NIVEL))
       AND    F.CODIGO_EMPRESA                                     = C.CODIGO_EMPRESA
       AND    F.CLASSIFICACAO                                   LIKE C.CLASSIFICACAO||'%'
       AND    S.CODIGO_CONTA_CONTABIL(+)                           = F.CODIGO_CONTA_CONTABIL
       AND    F.CLASSIFICACAO                                       like :CLASSIFICACAO || '%'
       GROUP BY C.CLASSIFICACAO,
                C.DESCRICAO,
                C.CONTA,
                C.CODIGO_CONTA_CONTABIL,
                NVL(C.ATIVA,0)
)
WHERE  (((:P_SEM_MOVIMENTO = 'S') AND ( (ABS(SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ) + ABS(VALOR_DEBITO) + ABS(VALOR_CREDITO)) <> 0))
         OR
        ((:P_SEM_MOVIMENTO = 'N') AND ( (CONTA_ATIVA_F = 1 AND CONTA_ATIVA_C = 1) OR
             ( (ABS(SALDO_ANTERIOR_FILIAL + SALDO_ANTERIOR_MATRIZ) + ABS(VALOR_DEBITO) + ABS(VALOR_CREDITO)) <> 0)
         ))
        )
ORDER BY ORDEM
)P)sql";

// Runs of blanks outside quotes become one blank; the ends are trimmed.
std::string normalized(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    bool blank = false;
    for (char ch : sql) {
        // Quoted text is copied as it stands, so blanks inside a literal still count in the
        // comparison. A doubled quote closes the literal and opens it again on the next character,
        // which leaves both quotes in place.
        if (quote) {
            out += ch;
            if (ch == quote) quote = 0;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') {
            // The blank is only remembered here and written before the next token, so a trailing
            // run is dropped and a leading one is too, since `out` is still empty. "  A \n B "
            // becomes "A B". A blank against no blank still counts: "A=B" and "A = B" stay
            // different.
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += ch;
        if (ch == '\'' || ch == '"') quote = ch;
    }
    return out;
}

// Arguments of the table-valued function, in its hidden columns' order.
const char* const kArguments[] = {"P_DATA_INICIAL", "P_CODIGO_EMPRESA", "P_CODIGO_EMPRESA_MATRIZ", "P_ORDEM",
                                  "CLASSIFICACAO",  "P_NIVEL",          "P_ENCERRAMENTO",          "P_SEM_MOVIMENTO",
                                  "P_TITULO",       "P_IMPRIMIR_TEXTO", "P_REFERENCIA"};
// Positions in the argument array that run() receives. The order must follow kArguments, with the
// user last, because bestIndex hands SQLite the hidden column's position as the argument's
// position.
enum Arg { kDate, kCompany, kHead, kOrder, kFilter, kLevel, kClosing, kUnmoved, kTitle, kPrintText, kReference, kUser };
// Also sets the number of hidden columns that connect declares, the bit mask bestIndex requires
// and the count filter checks. It has to grow together with kArguments and Arg.
constexpr int kArgumentCount = 12;  // and the session's user
// The result columns are declared before the hidden ones, so hidden column a0 has index 21 in the
// virtual table, and bestIndex subtracts this number to find the argument.
constexpr int kColumns = 21;

// --- exact amounts ---

constexpr std::int64_t kCentsLimit = 900'000'000'000'000;  // as the runtime's sums

// An exact amount: whole cents while they fit, else a Decimal.
class Money {
public:
    // Whether addCents(c) would keep whole cents.
    bool fits(std::int64_t c) const {
        // The limits are exclusive on both sides, the same test as in addCents. It exists apart so
        // that several sums can be tested before one of them is changed.
        std::int64_t r;
        return !m_big && !__builtin_add_overflow(m_cents, c, &r) && r < kCentsLimit && r > -kCentsLimit;
    }
    // A false result leaves the amount as it was, and the caller must then add the value as a
    // Decimal. Once the amount has become a Decimal the answer is always false, so it does not
    // return to whole cents.
    bool addCents(std::int64_t c) {
        if (m_big) return false;
        std::int64_t r;
        if (__builtin_add_overflow(m_cents, c, &r) || r >= kCentsLimit || r <= -kCentsLimit) return false;
        m_cents = r;
        return true;
    }
    // Two cent amounts add as integers. When either side is a Decimal already, or the sum would
    // reach the limit, both are turned into Decimals and m_cents is cleared, since from then on
    // m_big alone holds the value.
    void add(const Money& o) {
        if (!o.m_big && addCents(o.m_cents)) return;
        m_big = total().add(o.total());
        m_cents = 0;
    }
    void add(const Decimal& d) {
        m_big = total().add(d);
        m_cents = 0;
    }
    // Works on a negated copy, so the operand keeps its value and a caller can go on using it.
    void subtract(const Money& o) {
        Money n = o;
        n.negate();
        add(n);
    }
    void negate() {
        if (m_big) m_big = m_big->negated();
        else m_cents = -m_cents;
    }
    // 12345 cents give 123.45. The division is by 100, so the result ends within two decimals.
    Decimal total() const { return m_big ? *m_big : Decimal::fromInt(m_cents).div(Decimal::fromInt(100)); }
    int sign() const { return m_big ? m_big->sign() : (m_cents > 0) - (m_cents < 0); }
    const std::optional<Decimal>& big() const { return m_big; }
    std::int64_t cents() const { return m_cents; }

private:
    std::int64_t m_cents = 0;
    std::optional<Decimal> m_big;
};

// Tells whether a double stands for whole cents, and leaves `c` alone when it does not. The range
// test is written so that a NaN fails it too, and 9e12 times 100 is just kCentsLimit. The rounded
// cents must divide back to the same double: 0.1 gives 10 and then 0.1 again, but 0.125 gives 12
// and then 0.12, so it is refused.
bool centsOfDouble(double v, std::int64_t& c) {
    if (!(v > -9e12 && v < 9e12)) return false;
    const double r = std::nearbyint(v * 100.0);
    const auto ci = static_cast<std::int64_t>(r);
    if (static_cast<double>(ci) / 100.0 != v) return false;
    c = ci;
    return true;
}

// An integer or double that is whole cents (as the runtime's sums take them).
bool centsOf(sqlite3_value* v, std::int64_t& c) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const std::int64_t i = sqlite3_value_int64(v);
        // Within this bound the product with 100 cannot overflow. The bound itself gives
        // 900'000'000'000'000, which addCents and fits still refuse, so the largest value ends up
        // as a Decimal.
        if (i > 9'000'000'000'000 || i < -9'000'000'000'000) return false;
        c = i * 100;
        return true;
    }
    case SQLITE_FLOAT: return centsOfDouble(sqlite3_value_double(v), c);
    // Null, text and blobs all answer false, which sends the caller to addValue, where each of
    // them has its own treatment.
    default: return false;
    }
}

// A stored number added as the runtime's SUM adds it. False for null.
bool addValue(Money& m, sqlite3_value* v, const SessionState& state) {
    // The result tells a null from a zero: both leave the sum unchanged, but run() must know when
    // one side of a difference was null. Each kind of number tries the cents first and falls back
    // to a Decimal when it has too many decimals or the sum grows too large.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: {
        const std::int64_t i = sqlite3_value_int64(v);
        if (!(i <= 9'000'000'000'000 && i >= -9'000'000'000'000 && m.addCents(i * 100))) m.add(Decimal::fromInt(i));
        return true;
    }
    case SQLITE_FLOAT: {
        std::int64_t c;
        const double d = sqlite3_value_double(v);
        if (!(centsOfDouble(d, c) && m.addCents(c))) m.add(Decimal::fromDouble(d));
        return true;
    }
    case SQLITE_BLOB: {
        auto d = Decimal::fromBlob(sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)));
        if (!d) throw std::runtime_error("ORA-01722: invalid number");
        m.add(*d);
        return true;
    }
    default: {
        // Text is read with the session's decimal separator, so the same stored text may give
        // another number, or the error, after the session's settings change. The text is fetched
        // before its byte count because fetching may convert the value and alter the count.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        auto d = runtime::textToNumber(std::string_view(p, std::size_t(sqlite3_value_bytes(v))), state.decimalSeparator);
        if (!d) throw std::runtime_error("ORA-01722: invalid number");
        m.add(*d);
        return true;
    }
    }
}

// Adds a balance in the first form it offers: the exact Decimal if there is one, then the whole
// number, and the double last. A whole 12 goes in as 1200 cents, and whatever does not fit in
// cents is added as a Decimal.
void addAmount(Money& m, const Amount& a) {
    if (a.exact) return m.add(*a.exact);
    if (a.integral) {
        if (!(a.whole <= 9'000'000'000'000 && a.whole >= -9'000'000'000'000 && m.addCents(a.whole * 100)))
            m.add(Decimal::fromInt(a.whole));
        return;
    }
    std::int64_t c;
    if (!(centsOfDouble(a.real, c) && m.addCents(c))) m.add(Decimal::fromDouble(a.real));
}

// --- result cells ---

using Cell = std::variant<std::monostate, std::int64_t, double, std::string, std::vector<unsigned char>>;
Cell textCell(std::string s) {
    if (s.empty()) return std::monostate{};  // Oracle's '' is null
    return Cell(std::in_place_type<std::string>, std::move(s));
}

// The Decimal itself says in which of SQLite's storage classes it belongs, so an integer, a real
// or a blob comes out according to the value and not to the column.
Cell numberCell(const Decimal& d) {
    switch (d.storage()) {
    case Decimal::Storage::Integer: return *d.toInt64();
    case Decimal::Storage::Real: return d.toDouble();
    case Decimal::Storage::Blob: {
        const std::string b = d.blob();
        return std::vector<unsigned char>(b.begin(), b.end());
    }
    }
    return std::monostate{};
}

// Amounts without a fraction come out as integers and the others as reals: 12300 cents give the
// integer 123, and 12345 give the real 123.45.
Cell moneyCell(const Money& m) {
    if (m.big()) return numberCell(*m.big());
    if (m.cents() % 100 == 0) return m.cents() / 100;
    return double(m.cents()) / 100.0;
}

// Copies the value, with its type, into the cell. The arguments belong to SQLite and last only for
// the call of filter, while the cells are read later, row by row, through column.
Cell valueCell(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return Cell(std::in_place_type<std::string>, reinterpret_cast<const char*>(sqlite3_value_text(v)),
                    std::size_t(sqlite3_value_bytes(v)));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
        return std::vector<unsigned char>(p, p + sqlite3_value_bytes(v));
    }
    default: return std::monostate{};
    }
}

// Credit balances are negative and debit balances positive throughout the plan. Zero gives a null
// cell, as the statement's '' does.
Cell mark(int sign) { return sign < 0 ? textCell("C") : sign > 0 ? textCell("D") : Cell(); }

// --- text as the runtime treats it ---

std::size_t utf8Length(unsigned char lead) {
    // Length of a character from its first byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0
    // gives 4. Anything else, such as a stray continuation byte, counts as 1, so the loops that
    // step by this length always move forward.
    return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
}

// SUBSTR(s, 1, n) in characters.
std::string leadingChars(const std::string& s, std::int64_t n) {
    if (n < 1) return {};
    std::size_t at = 0;
    // Steps whole characters, so a cut does not split one: three characters of "São" take four
    // bytes. A last character that is itself incomplete can carry `at` past the end, hence the
    // minimum below.
    for (std::int64_t k = 0; k < n && at < s.size(); ++k) at += utf8Length(static_cast<unsigned char>(s[at]));
    return s.substr(0, std::min(at, s.size()));
}

// LIKE with % and _ over characters, case-sensitive, no escape.
bool like(std::string_view pattern, std::string_view text) {
    // `star` is the pattern position after the last % met and `mark` the text position where its
    // remainder was last tried. On a mismatch that % takes in one more character and the remainder
    // is tried again. Remembering the last % is enough, since an earlier one could gain nothing by
    // taking more. When the text ends, only further % signs may be left in the pattern.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            star = ++p;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == '_') {
            ++p;
            t += utf8Length(static_cast<unsigned char>(text[t]));
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star;
            mark += utf8Length(static_cast<unsigned char>(text[mark]));
            t = mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

// Counts segments by their dots: "1" is level 1 and "1.1.02" is level 3.
int levelOf(const std::string& classification) {
    return 1 + int(std::count(classification.begin(), classification.end(), '.'));
}

std::string trimmed(const std::string& s) {  // SQLite's trim: blanks only
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Reads a number as a double, for the levels and active flags, where exactness to the cent plays
// no part; amounts go through Money or decimalOf instead. A null ends in the error, so the callers
// test for null before.
double numberOf(sqlite3_value* v, const SessionState& state) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_BLOB: {
        auto d = Decimal::fromBlob(sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)));
        if (d) return d->toDouble();
        break;
    }
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (auto d = runtime::textToNumber(std::string_view(p, std::size_t(sqlite3_value_bytes(v))), state.decimalSeparator))
            return d->toDouble();
        break;
    }
    default: break;
    }
    throw std::runtime_error("ORA-01722: invalid number");
}

// A stored number exactly (as the runtime reads it).
Decimal decimalOf(sqlite3_value* v, const SessionState& state) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Decimal::fromInt(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Decimal::fromDouble(sqlite3_value_double(v));
    case SQLITE_BLOB:
        if (auto d = Decimal::fromBlob(sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)))) return *d;
        break;
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (auto d = runtime::textToNumber(std::string_view(p, std::size_t(sqlite3_value_bytes(v))), state.decimalSeparator))
            return *d;
        break;
    }
    default: break;
    }
    throw std::runtime_error("ORA-01722: invalid number");
}

// Only a value stored as text can match, and the case of its letters counts. A null or numeric
// option therefore matches neither 'S' nor 'N'.
bool isText(sqlite3_value* v, const char* text) {
    return sqlite3_value_type(v) == SQLITE_TEXT && std::strcmp(reinterpret_cast<const char*>(sqlite3_value_text(v)), text) == 0;
}

// An account id as the statements compare it with the chart's integer ids.
std::optional<std::int64_t> accountOf(sqlite3_value* v) {
    // A real such as 12.0 matches account 12, while 12.5 and text match none. The bound of 9e18
    // lies below the largest 64-bit integer, so the conversion is defined.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (d == std::trunc(d) && std::fabs(d) < 9e18) return std::int64_t(d);
    }
    return std::nullopt;
}

// --- the plan ---

// Per account of `accounts`, the balance before `date` summed over the
// branch selectors given and, apart, over the head office, read from the
// running balances (one row per account); false when the file keeps none or
// one that is needed is not exact.
template <class Previous, class Accounts>
bool previousFromRunningBalances(sqlite3* db, const std::string& date, const std::vector<std::int64_t>& selectors,
                                 bool headOffice, const Accounts& accounts,
                                 std::unordered_map<std::int64_t, Previous>& out) {
    // A false result may come after some accounts have been stored in `out`, so the caller has to
    // discard what is there before taking the other source.
    if (!running::ready(db)) return false;
    // The balances are cumulative, so the latest row before the date already holds everything that
    // came earlier and one row per account is enough.
    schema::Query q(db, R"(SELECT SALDOS FROM main."SUITE.SALDO_ACUMULADO"
                            WHERE CODIGO_CONTA_CONTABIL = ?1 AND DATA < ?2
                            ORDER BY DATA DESC LIMIT 1)");
    q.bind(2, date);
    std::vector<running::Balance> balances;
    for (const auto& account : accounts) {
        // A reset keeps the bound values, so the date stays in place and only the account changes
        // from one pass to the next.
        sqlite3_reset(q.stmt());
        sqlite3_bind_int64(q.stmt(), 1, account.id);
        if (!q.step()) continue;  // nothing before the date
        const auto* json = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt(), 0));
        if (!json || !running::parse(std::string_view(json, std::size_t(sqlite3_column_bytes(q.stmt(), 0))), balances))
            return false;
        Previous* p = nullptr;
        for (const running::Balance& b : balances) {
            // Stored branches carry the branch's own number, with 0 for the head office, while the
            // selectors are that number plus one: stored branch 3 is found as selector 4. The head
            // office is decided by its own flag and not by the list.
            const bool head = b.branch == 0;
            if (!(head ? headOffice : std::find(selectors.begin(), selectors.end(), b.branch + 1) != selectors.end()))
                continue;
            // Tested after the branches that were not chosen have been skipped, so an inexact
            // balance in one of those does not force the slower source.
            if (!b.exact) return false;
            // The entry is created only when a chosen branch has a balance. An account without an
            // entry counts as zero in the roll-up.
            if (!p) p = &out[account.id];
            Money& m = head ? p->head : p->branches;
            if (!m.addCents(b.cents)) m.add(Decimal::fromInt(b.cents).div(Decimal::fromInt(100)));
        }
    }
    return true;
}

// The movement is a sum of its own and not always debit minus credit: with the monthly totals, a
// row in which one side is null adds the other side to its column but nothing to the movement,
// since in SQL a difference with null is null.
struct Movement {
    Money debit, credit, movement;
};

// A copy of this struct shares the pointer in `conta`, and the struct has no destructor. The value
// is freed once for each chart entry by the Release object in run().
struct Account {
    std::int64_t id;
    std::string classification, description;
    sqlite3_value* conta = nullptr;  // owned
    double active = 0;               // NVL(ATIVA, 0)
    int level = 1;
    bool hasChildren = false;
};

// Computes the whole report in one call: the chosen branches, the chart, the month's movement, the
// previous balances, the roll-up into groups, and then the rows with their order. The maps by
// account id are filled first because the roll-up only looks them up. Errors leave as exceptions,
// which filter turns into SQLite errors.
std::vector<std::vector<Cell>> run(Context& context, sqlite3_value** argv) {
    SessionState& state = *context.state;
    sqlite3* db = state.db;
    auto arg = [&](Arg a) { return argv[a]; };

    // The branches chosen: key 1 of the session's keyed list, as numbers.
    std::vector<double> chosen;
    {
        schema::Query q(db, R"(SELECT NUMERO FROM "KORVA.CLAUSULA_IN" WHERE CHAVE = 1)");
        while (q.step()) {
            const int t = sqlite3_column_type(q.stmt(), 0);
            // Only membership in this list matters, so a number entered twice does not count a
            // branch twice. Nulls and text are left out.
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) chosen.push_back(sqlite3_column_double(q.stmt(), 0));
        }
    }
    auto isChosen = [&](double id) { return std::find(chosen.begin(), chosen.end(), id) != chosen.end(); };
    // Number 0 stands for the head office, which is also how movement rows with a null branch are
    // read below.
    const bool headOffice = isChosen(0);
    // Selectors of the balance routine for the chosen branches that exist.
    std::vector<std::int64_t> selectors;
    {
        schema::Query q(db, R"(SELECT ID_FILIAL FROM main."KORVA_FIS.FILIAL")");
        while (q.step())
            if (!q.isNull(0) && isChosen(sqlite3_column_double(q.stmt(), 0))) selectors.push_back(q.integer(0) + 1);
    }

    // The chart of the head company.
    std::vector<Account> chart;
    // Frees the duplicated values on a normal return and on an exception alike. It must be
    // declared after `chart`, so that it is destroyed first, while the entries still exist.
    struct Release {
        std::vector<Account>& chart;
        ~Release() {
            for (Account& a : chart) sqlite3_value_free(a.conta);
        }
    } release{chart};
    {
        schema::Query q(db, R"(SELECT CODIGO_CONTA_CONTABIL, CLASSIFICACAO, DESCRICAO, CONTA, ATIVA
                                 FROM main."KORVA_FIS.CONTA_CONTABIL" WHERE CODIGO_EMPRESA = ?1)");
        sqlite3_bind_value(q.stmt(), 1, arg(kHead));
        while (q.step()) {
            // A null classification is LIKE nothing, so such an account could neither form a group
            // nor add to one.
            if (q.isNull(1)) continue;
            Account a;
            a.id = q.integer(0);
            a.classification = q.text(1);
            a.description = q.text(2);
            // The column's value is valid only until the next step of the query, and the account
            // number is needed when the rows are built, so it is duplicated here.
            a.conta = sqlite3_value_dup(q.value(3));
            if (!a.conta) throw std::bad_alloc();
            a.active = q.isNull(4) ? 0 : numberOf(q.value(4), state);
            a.level = levelOf(a.classification);
            chart.push_back(std::move(a));
        }
    }
    // In classification order, which the report's order mostly is already.
    std::sort(chart.begin(), chart.end(),
              [](const Account& a, const Account& b) { return a.classification < b.classification; });
    // An account has children when another one's classification extends
    // its own by whole segments (as POSSUI_FILHOS says).
    {
        // Holds indexes into the chart, as do the groups further down, so the sort above has to
        // come first and the chart must keep its order from here on.
        std::unordered_map<std::string, std::size_t> byClassification;
        for (std::size_t i = 0; i < chart.size(); ++i) byClassification.emplace(chart[i].classification, i);
        for (const Account& a : chart)
            for (std::size_t p = a.classification.find('.'); p != std::string::npos; p = a.classification.find('.', p + 1)) {
                // Each dot ends one possible parent: "1.1.02" marks "1" and "1.1" when they exist.
                // "1.10" marks "1" but not "1.1", because only whole segments are looked up.
                auto it = byClassification.find(a.classification.substr(0, p));
                if (it != byClassification.end()) chart[it->second].hasChildren = true;
            }
    }

    // The month's movement per account, from the monthly totals or, with the
    // closing entries left out, from the journal.
    std::unordered_map<std::int64_t, Movement> movement;
    // A null date matches no row in the statement, so the movement and the previous balances stay
    // zero and neither is queried.
    const bool dated = sqlite3_value_type(arg(kDate)) != SQLITE_NULL;
    // With any value other than 'N' or 'S' both halves of the statement's UNION are empty, so no
    // account has movement, though previous balances are still shown.
    const bool fromTotals = isText(arg(kClosing), "N"), fromJournal = isText(arg(kClosing), "S");
    if (dated && (fromTotals || fromJournal)) {
        // The range starts at the date given, not at the first of its month, and runs to the
        // month's last day. The two queries share their first two columns, and the loop reads the
        // other two according to `fromTotals`.
        schema::Query q(db, fromTotals ? R"(SELECT CODIGO_CONTA_CONTABIL, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO
                                              FROM main."KORVA_FIS.SALDO_CONTA"
                                             WHERE DATA BETWEEN ?1 AND ora_last_day(?1))"
                                       : R"(SELECT I.CODIGO_CONTA_CONTABIL, I.ID_FILIAL, I.TIPO, I.VALOR
                                              FROM main."KORVA_FIS.LANCAMENTO_CONTABIL" L
                                              JOIN main."KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" I
                                                ON L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL
                                             WHERE L.DATA BETWEEN ?1 AND ora_last_day(?1) AND L.ORIGEM <> 9)");
        sqlite3_bind_value(q.stmt(), 1, arg(kDate));
        while (q.step()) {
            // A null branch counts as 0, the head office, as the statement's NVL does.
            const double branch = q.isNull(1) ? 0 : sqlite3_column_double(q.stmt(), 1);
            if (!isChosen(branch)) continue;
            const auto account = accountOf(q.value(0));
            Movement scratch;
            Movement& m = account ? movement[*account] : scratch;  // an id no account has: summed, never shown
            if (fromTotals) {
                // Amounts in whole cents, the usual case, added as they are.
                std::int64_t dc, cc;
                sqlite3_value* debit = q.value(2);
                sqlite3_value* credit = q.value(3);
                // All three sums are tested before the first is changed, so a row is added either
                // wholly here or wholly by the general way below, and the results of addCents need
                // no check. A debit of 150.25 and a credit of 100 add 15025, 10000 and 5025 cents.
                if (centsOf(debit, dc) && centsOf(credit, cc) && m.debit.fits(dc) && m.credit.fits(cc) &&
                    m.movement.fits(dc - cc)) {
                    m.debit.addCents(dc);
                    m.credit.addCents(cc);
                    m.movement.addCents(dc - cc);
                    continue;
                }
                // The row's two amounts are read into sums of their own first, because the
                // movement needs their exact difference and each side may be null independently of
                // the other.
                Money d, c;
                const bool hasDebit = addValue(d, debit, state), hasCredit = addValue(c, credit, state);
                if (hasDebit) m.debit.add(d);
                if (hasCredit) m.credit.add(c);
                if (hasDebit && hasCredit) {
                    // `d` is overwritten with the difference, so this has to follow its addition
                    // to the debit.
                    d.subtract(c);
                    m.movement.add(d);
                }
            } else {
                Money v;
                // A null amount leaves `v` at zero. An item whose type is neither 'D' nor 'C' adds
                // to neither side, although its account still gets an entry.
                addValue(v, q.value(3), state);
                const std::string type = q.text(2);
                if (type == "D") m.debit.add(v);
                if (type == "C") m.credit.add(v);
            }
        }
        if (fromJournal)
            for (auto& [id, m] : movement) {
                // Done once per account after the last item, when debit and credit are complete.
                // Here a null amount has simply counted as zero, unlike in the monthly totals.
                m.movement = m.debit;
                m.movement.subtract(m.credit);
            }
    }

    // Previous balances of each account over the chosen branches and over
    // the head office: one running balance per account, or, where one of
    // them is not exact (or the file keeps none), the connection's exact
    // balances summed from the monthly totals.
    struct Previous {
        Money branches, head;
    };
    std::unordered_map<std::int64_t, Previous> previous;
    // Stays null while the running balances serve. Once set, the roll-up reads it in place of
    // `previous`.
    std::shared_ptr<BalanceSet> balances;
    // With no existing branch chosen and no head office there is nothing to sum, so both sources
    // are left unread and the previous balances are zero.
    if (dated && !(selectors.empty() && !headOffice)) {
        const std::string date = dateArg(arg(kDate));
        if (!previousFromRunningBalances(db, date, selectors, headOffice, chart, previous)) {
            // Drops the accounts stored before the running balances had to be given up, so that
            // the two sources are not mixed.
            previous.clear();
            balances = previousBalances(context, date);
        }
    }

    // The roll-up: every account with all accounts of its company whose
    // classification is LIKE its own followed by anything, under the filter.
    std::optional<double> levelLimit;
    // No value means no limit, which is what the statement gets by comparing an account's level
    // with itself.
    if (sqlite3_value_type(arg(kLevel)) != SQLITE_NULL) levelLimit = numberOf(arg(kLevel), state);
    // A null filter becomes "%", which lets every classification through, and "1.1" becomes
    // "1.1%". Wildcards within the filter's own text keep their meaning.
    const std::string filter =
        (sqlite3_value_type(arg(kFilter)) == SQLITE_NULL ? std::string()
                                                          : std::string(reinterpret_cast<const char*>(sqlite3_value_text(arg(kFilter))))) +
        "%";
    // The filter applies to the accounts that contribute, not to the groups. With filter "1.1" the
    // group "1" still appears, but it sums only the accounts under "1.1".
    std::vector<char> inFilter(chart.size());
    for (std::size_t i = 0; i < chart.size(); ++i) inFilter[i] = like(filter, chart[i].classification);

    // The sums of one report line, kept at the index of its account in the chart. `any` stays
    // false when no contributing account fell in the group, and such a group yields no row, as
    // with the statement's inner join.
    struct Group {
        Money previousBranches, previousHead, debit, credit, movement;
        double maxActive = 0;
        bool any = false;
    };
    std::vector<Group> groups(chart.size());
    // The keys are views into the chart's own strings, so the chart must be neither resized nor
    // reordered while this map is in use.
    std::unordered_map<std::string_view, std::size_t> byClassification;
    // Looking up one prefix for each distinct length replaces a comparison of all pairs of
    // accounts. With "1", "1.1" and "1.1.02" the lengths are 1, 3 and 6, and "1.1.02" finds all
    // three, itself included.
    std::vector<std::size_t> lengths;   // of the classifications looked up
    std::vector<std::size_t> wildcards;  // accounts whose classification holds % or _
    for (std::size_t i = 0; i < chart.size(); ++i) {
        const Account& c = chart[i];
        // The limit removes groups only. Deeper accounts still go through the loop below and add
        // their amounts to the ancestors that remain.
        if (levelLimit && !(double(c.level) <= *levelLimit)) continue;
        // In the statement such a classification is itself a LIKE pattern, which a lookup of equal
        // text cannot answer, so these few are matched one by one.
        if (c.classification.find_first_of("%_") != std::string::npos) {
            wildcards.push_back(i);
        } else {
            byClassification.emplace(c.classification, i);
            if (std::find(lengths.begin(), lengths.end(), c.classification.size()) == lengths.end())
                lengths.push_back(c.classification.size());
        }
    }
    for (std::size_t f = 0; f < chart.size(); ++f) {
        if (!inFilter[f]) continue;
        const Account& account = chart[f];
        // What this account adds to every group it falls in.
        Money branches, head;
        // The connection's balances are kept by account and selector, the selector being the
        // branch number plus one, so the head office is selector 1. An account without a balance
        // adds nothing.
        if (balances) {
            for (std::int64_t s : selectors)
                if (const Amount* a = balances->values.find(account.id, s)) addAmount(branches, *a);
            if (headOffice)
                if (const Amount* a = balances->values.find(account.id, 1)) addAmount(head, *a);
        } else if (auto p = previous.find(account.id); p != previous.end()) {
            branches = p->second.branches;
            head = p->second.head;
        }
        const auto moved = movement.find(account.id);
        auto addTo = [&](std::size_t c) {
            Group& g = groups[c];
            // The first account sets the maximum outright, so the initial 0 does not take part in
            // it.
            g.maxActive = g.any ? std::max(g.maxActive, account.active) : account.active;
            g.any = true;
            g.previousBranches.add(branches);
            g.previousHead.add(head);
            if (moved != movement.end()) {
                g.debit.add(moved->second.debit);
                g.credit.add(moved->second.credit);
                g.movement.add(moved->second.movement);
            }
        };
        const std::string_view cls = account.classification;
        for (std::size_t n : lengths) {
            if (n > cls.size()) continue;
            // The prefix is plain text and need not end at a dot: "1.1" also takes in "1.10.2", as
            // the statement's LIKE does. This differs from the search for children above, which
            // goes by whole segments.
            auto it = byClassification.find(cls.substr(0, n));
            if (it != byClassification.end()) addTo(it->second);
        }
        for (std::size_t c : wildcards)
            if (like(chart[c].classification + "%", cls)) addTo(c);
    }

    // The company's lines of the header.
    std::string company, taxNumber, registration;
    {
        schema::Query q(db, R"(SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, INSCRICAO_ESTADUAL
                                 FROM main."KORVA_FIS.EMPRESA" WHERE CODIGO_EMPRESA = ?1)");
        sqlite3_bind_value(q.stmt(), 1, arg(kCompany));
        int rows = 0;
        while (q.step()) {
            // The statement reads these fields in scalar subqueries, which fail when they find two
            // rows, so a repeated company code raises the same error here. Without any row the
            // three texts stay empty and the labels are printed alone.
            if (++rows > 1) throw std::runtime_error("ORA-01427: single-row subquery returns more than one row");
            company = "(" + runtime::formatNumber(decimalOf(q.value(0), state), "09", runtime::nlsOf(state)) + ") " +
                      q.text(1);
            taxNumber = q.text(2);
            registration = q.text(3);
        }
    }
    const std::string user = sqlite3_value_type(argv[kUser]) == SQLITE_NULL
                                 ? std::string()
                                 : trimmed(reinterpret_cast<const char*>(sqlite3_value_text(argv[kUser])));

    const bool byClassificationOrder = isText(arg(kOrder), "C");
    // With a value other than 'S' or 'N' both flags are false and the report comes out empty, as
    // both branches of the statement's condition fail.
    const bool hideUnmoved = isText(arg(kUnmoved), "S"), showActive = isText(arg(kUnmoved), "N");
    struct Row {
        std::vector<Cell> cells;
        // Empty when the sort key is null, which `before` places after all the others.
        std::optional<std::string> order;
    };
    std::vector<Row> rows;
    for (std::size_t i = 0; i < chart.size(); ++i) {
        const Group& g = groups[i];
        if (!g.any) continue;
        const Account& c = chart[i];
        Money previous = g.previousBranches;
        previous.add(g.previousHead);
        // Debit and credit are tested apart rather than through the movement: a debit of 50 and a
        // credit of 50 leave a movement of zero, yet the account did move and is shown.
        const bool moved = previous.sign() != 0 || g.debit.sign() != 0 || g.credit.sign() != 0;
        const bool activeC = c.active == 1;
        // With 'S' only moved accounts pass. With 'N' an account also passes without movement if
        // it is active and the highest flag among the accounts in its group is 1.
        if (!((hideUnmoved && moved) || (showActive && ((g.maxActive == 1 && activeC) || moved)))) continue;

        Row r;
        r.cells.resize(kColumns);
        r.cells[0] = textCell(c.classification);
        // Only an account without children shows its number; for the others the cell stays null.
        // The null test also guards decimalOf, which throws on null.
        const bool leaf = !c.hasChildren && sqlite3_value_type(c.conta) != SQLITE_NULL;
        if (leaf) r.cells[1] = textCell(runtime::numberToText(decimalOf(c.conta, state), runtime::nlsOf(state)));
        const std::string description =
            leadingChars(std::string(std::size_t(4 * (c.level - 1)), ' ') + c.description, 90);
        r.cells[2] = textCell(description);
        r.cells[3] = moneyCell(previous);
        r.cells[4] = mark(previous.sign());
        r.cells[5] = moneyCell(g.movement);
        r.cells[6] = mark(g.movement.sign());
        Money current = previous;
        current.add(g.movement);
        r.cells[7] = moneyCell(current);
        r.cells[8] = mark(current.sign());
        // In any order but 'C', numbered accounts without children at level 5 or deeper sort by
        // description among their siblings. The last segment of the classification gives way to
        // the description: "1.1.1.01.003" with "Caixa" sorts as "1.1.1.01.Caixa". The indentation
        // is trimmed off first, since it would otherwise become part of the key.
        std::string order = c.classification;
        if (!byClassificationOrder && leaf && c.level >= 5) {
            // CONTA <> 0, read as a number.
            if (decimalOf(c.conta, state).sign() != 0) {
                const std::size_t dot = c.classification.rfind('.');
                order = leadingChars(c.classification, dot == std::string::npos ? 0 : std::int64_t(dot + 1)) +
                        trimmed(description);
            }
        }
        r.cells[9] = textCell(order);
        if (!order.empty()) r.order = order;
        r.cells[10] = moneyCell(g.debit);
        r.cells[11] = moneyCell(g.credit);
        r.cells[12] = std::int64_t(c.level);
        r.cells[13] = valueCell(arg(kClosing));
        r.cells[14] = valueCell(arg(kTitle));
        r.cells[15] = valueCell(arg(kPrintText));
        r.cells[16] = textCell("Empresa: " + company);
        r.cells[17] = textCell("CNPJ: " + taxNumber);
        r.cells[18] = textCell("Inscr.Estadual: " + registration);
        r.cells[19] = valueCell(arg(kReference));
        r.cells[20] = textCell(user);
        rows.push_back(std::move(r));
    }
    // Two missing keys compare as equal, which keeps this a valid ordering for the sort.
    const auto before = [](const Row& a, const Row& b) {
        if (!a.order || !b.order) return a.order.has_value() && !b.order.has_value();  // nulls last
        return runtime::compareLinguistic(*a.order, *b.order) < 0;
    };
    // The rows come in classification order, so the check often spares the sort. The sort is
    // stable, so rows with equal keys stay in classification order either way.
    if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
    std::vector<std::vector<Cell>> out;
    out.reserve(rows.size());
    for (Row& r : rows) out.push_back(std::move(r.cells));
    return out;
}

// --- the table-valued function ---

struct Table {
    // Must stay the first member: SQLite holds only a pointer to this base, and the callbacks cast
    // it back to the whole Table. The same holds for the base in Cursor.
    sqlite3_vtab base{};
    Context* context = nullptr;
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    // The complete result of the last filter call; `at` is the index of the current row in it.
    std::vector<std::vector<Cell>> rows;
    std::size_t at = 0;
};

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    std::string schema = "CREATE TABLE x(";
    for (int i = 1; i <= kColumns; ++i) schema += "c" + std::to_string(i) + ", ";
    // SQLite passes the arguments of a table-valued function to the hidden columns in the order of
    // their declaration, so this order is the order in which ownPlan must write them.
    for (int i = 0; i < kArgumentCount; ++i) schema += "a" + std::to_string(i) + " HIDDEN" + (i + 1 < kArgumentCount ? ", " : ")");
    const int rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK) return rc;
    // Allocated only once the declaration has succeeded, so the error return above has nothing to
    // free. The Context is borrowed, and disconnect deletes just the Table.
    auto* t = new Table;
    t->context = static_cast<Context*>(aux);
    *out = &t->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<Table*>(v);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    int seen = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // Each argument arrives as an equality on its hidden column: column 21 is argument 0 and
        // is handed to filter as the first value. Constraints on result columns or the rowid come
        // out negative and are left to SQLite.
        const int argument = c.iColumn - kColumns;
        if (argument < 0) continue;
        // An argument that has no value yet in the join order being considered makes that plan
        // impossible, and this code tells SQLite to try another.
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = argument + 1;
        // Asks SQLite not to check the equality again, since column gives no value back for the
        // hidden columns.
        info->aConstraintUsage[i].omit = 1;
        seen |= 1 << argument;
    }
    // One bit per argument, so all twelve together make 4095. A call with an argument left out is
    // refused here, before run() could read past the values it was given.
    if (seen != (1 << kArgumentCount) - 1) return SQLITE_CONSTRAINT;
    info->estimatedCost = 1;
    // The rows do come sorted, but SQLite is not told so, and a query with an ORDER BY of its own
    // is sorted by SQLite.
    info->orderByConsumed = 0;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new Cursor)->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<Cursor*>(c);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* c, int, const char*, int argc, sqlite3_value** argv) {
    auto* cursor = reinterpret_cast<Cursor*>(c);
    auto* table = reinterpret_cast<Table*>(c->pVtab);
    // SQLite may call filter again on an open cursor with new arguments, so the earlier rows and
    // position are dropped first.
    cursor->rows.clear();
    cursor->at = 0;
    if (argc != kArgumentCount) return SQLITE_ERROR;
    try {
        // The whole report is computed here, before the first row is read; next, eof and column
        // only walk through the stored rows. Exceptions must end in this function, because the
        // caller is C code.
        cursor->rows = run(*table->context, argv);
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        // SQLite frees this message itself, so it has to come from its own allocator, and an
        // earlier one still there is freed before it is replaced.
        sqlite3_free(table->base.zErrMsg);
        table->base.zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int next(sqlite3_vtab_cursor* c) {
    ++reinterpret_cast<Cursor*>(c)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* c) {
    auto* cursor = reinterpret_cast<Cursor*>(c);
    return cursor->at >= cursor->rows.size();
}

int column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
    auto* cursor = reinterpret_cast<Cursor*>(c);
    if (i >= kColumns) return SQLITE_OK;  // arguments are not read back
    const Cell& cell = cursor->rows[cursor->at][std::size_t(i)];
    // Text and blobs are handed over with SQLITE_TRANSIENT, so SQLite takes its own copy and the
    // cells may be replaced by the next filter call.
    if (const auto* v = std::get_if<std::int64_t>(&cell)) sqlite3_result_int64(ctx, *v);
    else if (const auto* d = std::get_if<double>(&cell)) sqlite3_result_double(ctx, *d);
    else if (const auto* s = std::get_if<std::string>(&cell)) sqlite3_result_text(ctx, s->data(), int(s->size()), SQLITE_TRANSIENT);
    else if (const auto* b = std::get_if<std::vector<unsigned char>>(&cell)) sqlite3_result_blob(ctx, b->data(), int(b->size()), SQLITE_TRANSIENT);
    else sqlite3_result_null(ctx);
    return SQLITE_OK;
}

// The row's position in the current result, which identifies it only until the next filter call.
int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
    *out = sqlite3_int64(reinterpret_cast<Cursor*>(c)->at);
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 0;
    m.xCreate = nullptr;  // eponymous only: a function, never a table of the file
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

// SQLite keeps the pointer to the module for as long as it is registered, so it needs static
// lifetime.
const sqlite3_module kModule = makeModule();

}  // namespace

// To be called once for each connection that runs the plan. The Context is handed to connect and
// registered without a destructor, so the caller keeps ownership and it must outlive the
// connection's use of the function.
void registerTrialBalance(sqlite3* db, Context* context) {
    if (sqlite3_create_module_v2(db, "suitedb_trial_balance", &kModule, context, nullptr) != SQLITE_OK)
        schema::fail(db, "registering suitedb_trial_balance");
}

}  // namespace suitedb::packages

namespace suitedb {

// Gives the SQL to run in place of the module's statement, or nothing when the generic translation
// must be used. Text, names and types of the binds must all fit, because the plan relies on each
// of them.
std::optional<std::string> ownPlan(std::string_view sql, const std::vector<std::string>& paramNames, int userParam,
                                   const std::vector<Kind>& bindTypes) {
    // Normalized once, on the first call, and shared by all later ones.
    static const std::string statement = packages::normalized(packages::kStatement);
    // Normalizing can only shorten a text, so one below half the length cannot match, and most
    // short statements are turned away without being copied.
    if (sql.size() < statement.size() / 2 || packages::normalized(sql) != statement) return std::nullopt;
    // The binds as the module sets them; any other types take the generic way.
    auto position = [&](const char* name) {
        // Names are compared in upper case and the first match counts. The index starts at 0,
        // whereas the parameter numbers written below start at 1.
        for (std::size_t i = 0; i < paramNames.size(); ++i) {
            std::string upper;
            for (char ch : paramNames[i]) upper += char(std::toupper(static_cast<unsigned char>(ch)));
            if (upper == name) return int(i);
        }
        return -1;
    };
    // A bind without a known type is taken as text, so a missing type for the date or a company
    // code sends the statement the generic way.
    auto type = [&](int i) { return i < int(bindTypes.size()) ? bindTypes[std::size_t(i)] : Kind::Text; };
    std::string args;
    for (const char* name : packages::kArguments) {
        const int i = position(name);
        if (i < 0) return std::nullopt;
        const std::string_view n = name;
        const Kind expected = n == "P_DATA_INICIAL" ? Kind::Date
                              : n == "P_CODIGO_EMPRESA" || n == "P_CODIGO_EMPRESA_MATRIZ" ? Kind::Number
                                                                                             : Kind::Text;
        const Kind given = type(i);
        // The level may come as text or as a number, since run() reads it through numberOf, which
        // accepts both.
        const bool fits = given == expected || (n == "P_NIVEL" && given == Kind::Number);
        if (!fits) return std::nullopt;
        // Numbered parameters refer to the caller's own binds, so these need not be rearranged: a
        // name found at index 4 is written as ?5, wherever it falls in the function's argument
        // list.
        args += "?" + std::to_string(i + 1) + ", ";
    }
    // The user's parameter number starts at 1. Without one the function's last argument would be
    // missing, so the plan is declined.
    if (userParam <= 0) return std::nullopt;
    args += "?" + std::to_string(userParam);
    std::string columns;
    for (int i = 1; i <= packages::kColumns; ++i) columns += (i > 1 ? ", " : "") + std::string("\"c") + std::to_string(i) + '"';
    return "SELECT " + columns + " FROM suitedb_trial_balance(" + args + ")";
}

}  // namespace suitedb
