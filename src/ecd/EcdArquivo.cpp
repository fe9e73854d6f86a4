#include "ecd/EcdArquivo.h"

#include <QSaveFile>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <ui/application.h>

namespace ecd {

namespace {

// The texts of the checks and of the export: Portuguese, Spanish, English.
const struct {
    // The key that texto compares exactly; a misspelt key in a call is not an error there, it
    // simply comes back as the text.
    const char* chave;
    // In the checks' messages %1 is the company. With a month, %2 is the month and the arguments
    // of falha start at %3; without one they start at %2. The three languages must use the same
    // numbers, since the arguments are passed by position.
    const char* textos[3];
} kTextos[] = {
    {"Niveis",
     {"Empresa %1: o plano de contas do arquivo tem %2 níveis; o validador exige ao menos 4.",
      "Empresa %1: el plan de cuentas del archivo tiene %2 niveles; el validador exige al menos 4.",
      "Company %1: the file's chart of accounts has %2 levels; the validator requires at least 4."}},
    {"SemNaturezas",
     {"Empresa %1: nenhuma natureza de conta (COD_NAT) cadastrada para o plano de contas da empresa %2 "
      "(KORVA_FIS.NATUREZA_CONTA).",
      "Empresa %1: ninguna naturaleza de cuenta (COD_NAT) registrada para el plan de cuentas de la empresa %2 "
      "(KORVA_FIS.NATUREZA_CONTA).",
      "Company %1: no account nature (COD_NAT) is registered for the chart of accounts of company %2 "
      "(KORVA_FIS.NATUREZA_CONTA)."}},
    {"SemNatureza",
     {"Empresa %1, conta %2: sem natureza (COD_NAT); nenhuma classificação de KORVA_FIS.NATUREZA_CONTA a abrange.",
      "Empresa %1, cuenta %2: sin naturaleza (COD_NAT); ninguna clasificación de KORVA_FIS.NATUREZA_CONTA la abarca.",
      "Company %1, account %2: no nature (COD_NAT); no classification of KORVA_FIS.NATUREZA_CONTA covers it."}},
    {"SemSuperior",
     {"Empresa %1, conta %2 (nível %3): não há conta de nível %4 acima dela no plano de contas.",
      "Empresa %1, cuenta %2 (nivel %3): no hay cuenta de nivel %4 encima de ella en el plan de cuentas.",
      "Company %1, account %2 (level %3): no account of level %4 above it in the chart of accounts."}},
    {"Caractere",
     {"Empresa %1, conta %2: \"%3\" tem o caractere \"%4\", que o arquivo do ECD não aceita.",
      "Empresa %1, cuenta %2: \"%3\" tiene el carácter \"%4\", que el archivo de la ECD no acepta.",
      "Company %1, account %2: \"%3\" holds the character \"%4\", which the ECD file cannot carry."}},
    {"MesAusente",
     {"Empresa %1, %2: nenhuma conta com saldo ou movimento; o ECD exige os saldos de todos os meses do período.",
      "Empresa %1, %2: ninguna cuenta con saldo o movimiento; la ECD exige los saldos de todos los meses del período.",
      "Company %1, %2: no account has a balance or movement; the ECD requires the balances of every month of the "
      "period."}},
    {"ForaDoPlano",
     {"Empresa %1, %2, conta %3: tem saldo anterior %4, débitos %5 e créditos %6, mas não está no plano de contas "
      "da empresa %7.",
      "Empresa %1, %2, cuenta %3: tiene saldo anterior %4, débitos %5 y créditos %6, pero no está en el plan de "
      "cuentas de la empresa %7.",
      "Company %1, %2, account %3: has a previous balance of %4, debits of %5 and credits of %6, but is not in the "
      "chart of accounts of company %7."}},
    {"Sintetica",
     {"Empresa %1, %2, conta %3: é sintética (há contas abaixo dela) e tem saldo anterior %4, débitos %5 e "
      "créditos %6; no ECD só contas analíticas têm saldos.",
      "Empresa %1, %2, cuenta %3: es sintética (hay cuentas debajo de ella) y tiene saldo anterior %4, débitos %5 "
      "y créditos %6; en la ECD solo las cuentas analíticas tienen saldos.",
      "Company %1, %2, account %3: is synthetic (accounts lie below it) and has a previous balance of %4, debits "
      "of %5 and credits of %6; in the ECD only analytic accounts carry balances."}},
    {"Fracionado",
     {"Empresa %1, %2, conta %3: o valor %4 tem mais de duas casas decimais.",
      "Empresa %1, %2, cuenta %3: el valor %4 tiene más de dos decimales.",
      "Company %1, %2, account %3: the amount %4 has more than two decimals."}},
    {"NaoAnalitica",
     {"Empresa %1, %2, conta %3: tem saldos, mas não consta do plano de contas do arquivo como analítica.",
      "Empresa %1, %2, cuenta %3: tiene saldos, pero no consta en el plan de cuentas del archivo como analítica.",
      "Company %1, %2, account %3: has balances but is not an analytic account of the file's chart of accounts."}},
    {"Duplicada",
     {"Empresa %1, %2, conta %3: informada mais de uma vez no mês.",
      "Empresa %1, %2, cuenta %3: informada más de una vez en el mes.",
      "Company %1, %2, account %3: given more than once in the month."}},
    {"SaldoFinal",
     {"Empresa %1, %2, conta %3: saldo final %4 difere de saldo anterior %5 + débitos %6 - créditos %7.",
      "Empresa %1, %2, cuenta %3: saldo final %4 difiere de saldo anterior %5 + débitos %6 - créditos %7.",
      "Company %1, %2, account %3: final balance %4 differs from previous balance %5 + debits %6 - credits %7."}},
    {"DebitosCreditos",
     {"Empresa %1, %2: débitos %3 e créditos %4 não conferem (diferença %5).",
      "Empresa %1, %2: débitos %3 y créditos %4 no cuadran (diferencia %5).",
      "Company %1, %2: debits %3 and credits %4 do not agree (difference %5)."}},
    {"SomaAnteriores",
     {"Empresa %1, %2: os saldos anteriores somam %3, e não zero (devedores %4, credores %5).",
      "Empresa %1, %2: los saldos anteriores suman %3, y no cero (deudores %4, acreedores %5).",
      "Company %1, %2: the previous balances add up to %3, not zero (debit %4, credit %5)."}},
    {"SomaFinais",
     {"Empresa %1, %2: os saldos finais somam %3, e não zero (devedores %4, credores %5).",
      "Empresa %1, %2: los saldos finales suman %3, y no cero (deudores %4, acreedores %5).",
      "Company %1, %2: the final balances add up to %3, not zero (debit %4, credit %5)."}},
    {"Continuidade",
     {"Empresa %1, %2, conta %3: saldo anterior %4 difere do saldo final %5 de %6.",
      "Empresa %1, %2, cuenta %3: saldo anterior %4 difiere del saldo final %5 de %6.",
      "Company %1, %2, account %3: previous balance %4 differs from the final balance %5 of %6."}},
    {"NaoGravado",
     {"Não foi possível gravar o arquivo \"%1\": %2", "No fue posible grabar el archivo \"%1\": %2",
      "The file \"%1\" could not be written: %2"}},
    // What the export dialog tells.
    {"Sobrescrever",
     {"O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?",
      "El archivo informado ya existe. \r\n¿Desea sobrescribir el archivo existente?",
      "The file already exists. \r\nDo you want to overwrite it?"}},
    {"Gravado",
     {"Saldos periódicos do ECD de %1 gravados em \"%2\": %3 meses, %4 contas analíticas.",
      "Saldos periódicos de la ECD de %1 grabados en \"%2\": %3 meses, %4 cuentas analíticas.",
      "The ECD's periodic balances of %1 were written to \"%2\": %3 months, %4 analytic accounts."}},
    {"Falhou",
     {"O arquivo do ECD não foi gravado: os saldos de %1 não passam nas regras do validador do ECD.",
      "El archivo de la ECD no fue grabado: los saldos de %1 no pasan las reglas del validador de la ECD.",
      "The ECD file was not written: the balances of %1 fail the ECD validator's rules."}},
    {"Mais", {"... e mais %1.", "... y %1 más.", "... and %1 more."}},
};

// 123456 cents as "1234,56", the ECD's form: no thousands separator, the
// side in its own field.
QString valorEcd(qint64 centavos) {
    // The sign is dropped, so callers show the side separately. Negating in unsigned arithmetic
    // keeps even the smallest qint64 from overflowing.
    const quint64 v = centavos < 0 ? quint64(0) - quint64(centavos) : quint64(centavos);
    // The cents are padded to two digits: -5 gives v = 5 and the text "0,05".
    return QString::number(v / 100) + ',' + QString("%1").arg(v % 100, 2, 10, QChar('0'));
}

// The same as a message shows it: "1.234,56".
QString valorTexto(qint64 centavos) {
    // Takes the digits from valorEcd, so the sign is lost here too; the last three characters are
    // the comma and the cents.
    const QString ecd = valorEcd(centavos);
    QString inteiro = ecd.left(ecd.size() - 3);
    // Dots go in from the right, so an insertion does not shift the positions still to come. For
    // 123456789 cents the whole part "1234567" gets a dot at 4, then at 1, giving "1.234.567,89";
    // i > 0 prevents a leading dot.
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, '.');
    return inteiro + ecd.right(3);
}

// A balance with its side: "1.234,56 D", "0,00".
QString saldoTexto(qint64 centavos) {
    return valorTexto(centavos) + (centavos > 0 ? " D" : centavos < 0 ? " C" : "");
}

// The I155 record states a side for each balance, so zero counts as "D" here, while saldoTexto
// leaves a zero without a side.
QString indicador(qint64 centavos) { return centavos < 0 ? "C" : "D"; }

QString data(const QDate& d) { return d.toString("ddMMyyyy"); }

QString mesTexto(const QDate& d) { return d.toString("MM/yyyy"); }

// The character the ECD's ISO 8859-1 file cannot carry, if any: one beyond
// ISO 8859-1, a control character, or the field separator.
std::optional<QChar> caractereInvalido(const QString& s) {
    // Reports only the first offending character. "ç" (U+00E7) passes and "€" (U+20AC) does not; a
    // line break or a "|" would split the record or the field it stands in.
    for (const QChar c : s)
        if (c.unicode() > 0xFF || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c == '|')
            return c;
    return std::nullopt;
}

// One account's balances in one month, the source of an I155 record. The account is borrowed from
// the Livro, the balance is a copy.
struct Linha155 {
    const Conta* conta;
    Saldo saldo;
};

// One account of the file's chart, the source of an I050 record, with its parent and nature
// already looked up so that the checks and the output use the same answers.
struct Linha050 {
    const Conta* conta;
    const Conta* superior;  // null at level 1
    QString natureza;       // empty when none applies
};

// The records of a book, and on the way what its data breaks.
struct Montagem {
    // In the order of the book's plano, holding just the accounts with balances and those above
    // them.
    std::vector<Linha050> i050;
    // One entry for each month of the book's saldos, empty months included, so that the index is
    // also the month's number in the period.
    std::vector<std::vector<Linha155>> meses;
};

// Looks accounts up by id and by classification, builds the records and words the failures. It
// keeps a reference to the Livro and a pointer to the caller's list, and owns neither.
class Montador {
public:
    Montador(const Livro& livro, int idioma, QStringList* falhas)
        : m_livro(livro), m_idioma(idioma), m_falhas(falhas) {
        // emplace keeps the first entry, so if two accounts share an id or a classification,
        // lookups find the one that comes first in plano.
        for (const Conta& c : livro.plano) {
            m_porId.emplace(c.id, &c);
            m_porClassificacao.emplace(c.classificacao, &c);
        }
    }

    // Accounts that cannot carry balances are reported and left out of the records, so the monthly
    // sums checked later do not include their amounts.
    Montagem montar() {
        Montagem m;
        // The data: every month's balances, each account in or out of the records.
        std::set<const Conta*> comSaldo;
        // The position in saldos is passed on to periodo.mes for the month's name and dates, so
        // both must count months from the same start.
        for (std::size_t i = 0; i < m_livro.saldos.size(); ++i) {
            std::vector<Linha155>& linhas = m.meses.emplace_back();
            for (const auto& [id, saldo] : m_livro.saldos[i]) {
                const auto it = m_porId.find(id);
                // There is no Conta to point to, so no record can be made; nomeConta names the
                // account by its id instead.
                if (it == m_porId.end()) {
                    falha("ForaDoPlano", int(i), nomeConta(id), saldoTexto(saldo.anterior), valorTexto(saldo.debito),
                          valorTexto(saldo.credito), codigo(m_livro.matriz));
                } else if (!it->second->analitica) {
                    falha("Sintetica", int(i), nomeConta(id), saldoTexto(saldo.anterior), valorTexto(saldo.debito),
                          valorTexto(saldo.credito));
                } else {
                    linhas.push_back({it->second, saldo});
                    comSaldo.insert(it->second);
                }
            }
            // Compares the classifications as text, not as numbers: "1.1.01" comes before "1.10",
            // and "1.10" before "1.2".
            std::sort(linhas.begin(), linhas.end(), [](const Linha155& a, const Linha155& b) {
                return QString::compare(a.conta->classificacao, b.conta->classificacao, Qt::CaseSensitive) < 0;
            });
        }
        // The amount is shown with six decimals and a decimal comma, so that the digits beyond the
        // cent are visible in the message.
        for (const ValorFracionado& f : m_livro.fracionados)
            falha("Fracionado", f.mes, nomeConta(f.conta), QString::number(f.centavos / 100, 'f', 6).replace('.', ','));

        // The chart: the accounts with balances and every account above them.
        std::set<const Conta*> noPlano;
        // Climbs from each account to the top of the chart. The climb stops at an account already
        // inserted, because whoever inserted it went on to add everything above it.
        for (const Conta* c : comSaldo)
            for (const Conta* a = c; a && noPlano.insert(a).second; a = superior(*a)) {
            }
        // Walking plano rather than noPlano fixes the order of the I050 records; the set is
        // ordered by address, which may change from run to run.
        for (const Conta& c : m_livro.plano)
            if (noPlano.count(&c)) m.i050.push_back({&c, superior(c), natureza(c)});
        return m;
    }

    const Conta* superior(const Conta& c) const {
        for (qsizetype p = c.classificacao.lastIndexOf('.'); p > 0; p = c.classificacao.lastIndexOf('.', p - 1)) {
            const auto it = m_porClassificacao.find(c.classificacao.left(p));
            if (it != m_porClassificacao.end()) return it->second;
        }
        return nullptr;
    }

    // The nature of the longest mapped classification that the account's
    // equals or continues after a separator.
    QString natureza(const Conta& c) const {
        // Starts with the whole classification and then cuts only at dots. With "1" and "1.1"
        // mapped, "1.1.02" takes the nature of "1.1", but "1.10" goes straight to "1".
        for (qsizetype p = c.classificacao.size(); p > 0; p = c.classificacao.lastIndexOf('.', p - 1)) {
            const auto it = m_livro.naturezas.find(c.classificacao.left(p));
            if (it != m_livro.naturezas.end()) return it->second;
        }
        // Empty is a valid answer: verificarRegistros decides how to report it, and arquivo leaves
        // the field blank.
        return QString();
    }

    // Falls back to "#" and the id for an account outside the chart, which has no classification
    // to show.
    QString nomeConta(qint64 id) const {
        const auto it = m_porId.find(id);
        return it != m_porId.end() ? it->second->classificacao : "#" + QString::number(id);
    }

    // Company codes appear with at least two digits: 7 becomes "07".
    QString codigo(int empresa) const { return QString("%1").arg(empresa, 2, 10, QChar('0')); }

    QString mes(int i) const { return mesTexto(m_livro.periodo.mes(i)); }
    int matriz() const { return m_livro.matriz; }

    // A failure of month `mes` (negative: of the whole book): the company,
    // the month, then the arguments, put in at once, so that a "%" in an
    // account's name stays as it is.
    template <typename... Args>
    void falha(const char* chave, int mes, const Args&... argumentos) {
        // Without a list the records are built in the same way and nothing is reported; registros
        // relies on this.
        if (!m_falhas) return;
        const QString t = texto(chave, m_idioma);
        if (mes >= 0)
            m_falhas->append(t.arg(codigo(m_livro.empresa), this->mes(mes), QString(argumentos)...));
        else
            m_falhas->append(t.arg(codigo(m_livro.empresa), QString(argumentos)...));
    }

private:
    const Livro& m_livro;
    int m_idioma;
    // Null when the caller wants only the records.
    QStringList* m_falhas;
    std::map<qint64, const Conta*> m_porId;
    std::map<QString, const Conta*> m_porClassificacao;
};

// The validator's rules on the records themselves.
void verificarRegistros(const Montagem& m, Montador& f) {
    // The chart of the file.
    int niveis = 0;
    std::set<const Conta*> analiticas;
    // Tells a chart with no natures at all from one with gaps: the first gets a single message for
    // the whole chart, the second one message for each account without a nature.
    const bool algumaNatureza = std::any_of(m.i050.begin(), m.i050.end(), [](const Linha050& l) {
        return !l.natureza.isEmpty();
    });
    for (const Linha050& l : m.i050) {
        const Conta& c = *l.conta;
        niveis = std::max(niveis, c.nivel);
        if (c.analitica) analiticas.insert(&c);
        // superior may have skipped levels, so finding a parent is not enough: a level 4 account
        // whose nearest parent is at level 2 is reported as lacking level 3.
        if (c.nivel > 1 && (!l.superior || l.superior->nivel != c.nivel - 1))
            f.falha("SemSuperior", -1, c.classificacao, QString::number(c.nivel), QString::number(c.nivel - 1));
        if (l.natureza.isEmpty() && algumaNatureza) f.falha("SemNatureza", -1, c.classificacao);
        // The description is checked trimmed because that is how arquivo writes it.
        for (const QString& s : {c.classificacao, c.descricao.trimmed()})
            if (const auto ch = caractereInvalido(s)) f.falha("Caractere", -1, c.classificacao, s, QString(*ch));
    }
    // A chart without accounts gets neither this message nor the one on levels; months without
    // balances are reported below.
    if (!m.i050.empty() && !algumaNatureza) f.falha("SemNaturezas", -1, f.codigo(f.matriz()));
    if (!m.i050.empty() && niveis < 4) f.falha("Niveis", -1, QString::number(niveis));

    // Each month, and each month against the one before.
    const std::vector<Linha155>* anterior = nullptr;
    for (std::size_t i = 0; i < m.meses.size(); ++i) {
        const std::vector<Linha155>& linhas = m.meses[i];
        const int mes = int(i);
        // An empty month does not end the checks: it still goes through the comparison with the
        // month before.
        if (linhas.empty()) f.falha("MesAusente", mes);
        std::set<const Conta*> vistas;
        // The D sums collect the positive balances, the C sums the negative ones with their sign.
        // A balanced month therefore adds up to zero: 500, 300 and -800 give D = 800 and C = -800.
        qint64 debitos = 0, creditos = 0, anteriorD = 0, anteriorC = 0, finalD = 0, finalC = 0;
        for (const Linha155& l : linhas) {
            // The amounts as the record holds them: debits and credits carry
            // no sign, so a negative monthly total breaks the record.
            const Saldo& s = l.saldo;
            // With a previous balance of 1000, a debit of -200 and no credit, the record would
            // show a debit of 200, so the final balance expected below is 1200.
            const qint64 debito = std::abs(s.debito), credito = std::abs(s.credito);
            if (!vistas.insert(l.conta).second) f.falha("Duplicada", mes, l.conta->classificacao);
            // montar admits only analytic accounts and puts each of them in the chart; this holds
            // the finished records to the same rule.
            if (!analiticas.count(l.conta)) f.falha("NaoAnalitica", mes, l.conta->classificacao);
            if (s.atual() != s.anterior + debito - credito)
                f.falha("SaldoFinal", mes, l.conta->classificacao, saldoTexto(s.atual()), saldoTexto(s.anterior),
                        valorTexto(debito), valorTexto(credito));
            debitos += debito;
            creditos += credito;
            (s.anterior > 0 ? anteriorD : anteriorC) += s.anterior;
            (s.atual() > 0 ? finalD : finalC) += s.atual();
        }
        // valorTexto drops the sign, so the message gives the size of the difference and not which
        // side is larger.
        if (debitos != creditos)
            f.falha("DebitosCreditos", mes, valorTexto(debitos), valorTexto(creditos), valorTexto(debitos - creditos));
        if (anteriorD + anteriorC != 0)
            f.falha("SomaAnteriores", mes, saldoTexto(anteriorD + anteriorC), valorTexto(anteriorD),
                    valorTexto(anteriorC));
        if (finalD + finalC != 0)
            f.falha("SomaFinais", mes, saldoTexto(finalD + finalC), valorTexto(finalD), valorTexto(finalC));

        // An account missing from one side has a zero balance there.
        if (anterior) {
            // operator[] creates missing pairs as zeros, which is what makes an account present in
            // only one month compare against zero. One that ended at 500 and is absent now gives
            // (500, 0) and is reported; one that ended at zero may disappear.
            std::map<const Conta*, std::pair<qint64, qint64>> pares;  // final before, previous now
            for (const Linha155& l : *anterior) pares[l.conta].first = l.saldo.atual();
            for (const Linha155& l : linhas) pares[l.conta].second = l.saldo.anterior;
            for (const auto& [conta, par] : pares)
                if (par.first != par.second)
                    f.falha("Continuidade", mes, conta->classificacao, saldoTexto(par.second), saldoTexto(par.first),
                            f.mes(mes - 1));
        }
        // Set even when the month is empty, so balances that return after a gap are compared with
        // zero and not with the last month that had any. The pointer stays valid because m is not
        // changed here.
        anterior = &linhas;
    }
}

// Renders the records without checking them again, so a forced export goes through the same path.
// Debits and credits are written without their sign.
QByteArray arquivo(const Livro& livro, const Montagem& m) {
    QStringList linhas;
    linhas << "|I001|0|";
    // Every I050 record carries the first day of the period as its date.
    const QString alteracao = data(livro.periodo.inicio);
    for (const Linha050& l : m.i050) {
        const Conta& c = *l.conta;
        // The multi-argument arg fills all the places in one pass, so a "%1" inside a description
        // is left as it is. A top account has an empty parent field.
        linhas << QString("|I050|%1|%2|%3|%4|%5|%6|%7|")
                      .arg(alteracao, l.natureza, c.analitica ? "A" : "S", QString::number(c.nivel), c.classificacao,
                           l.superior ? l.superior->classificacao : QString(), c.descricao.trimmed());
    }
    for (std::size_t i = 0; i < m.meses.size(); ++i) {
        const QDate inicio = livro.periodo.mes(int(i));
        // Going a month forward and a day back finds the month's last day whatever its length:
        // 01022024 is paired with 29022024.
        linhas << QString("|I150|%1|%2|").arg(data(inicio), data(inicio.addMonths(1).addDays(-1)));
        for (const Linha155& l : m.meses[i]) {
            const Saldo& s = l.saldo;
            // The field after the account is left empty on purpose; removing it would shift all
            // the fields behind it.
            linhas << QString("|I155|%1||%2|%3|%4|%5|%6|%7|")
                          .arg(l.conta->classificacao, valorEcd(s.anterior), indicador(s.anterior),
                               valorEcd(s.debito), valorEcd(s.credito), valorEcd(s.atual()), indicador(s.atual()));
        }
    }
    // The + 1 counts the I990 record itself, which is not yet in the list: five records before it
    // give 6.
    linhas << QString("|I990|%1|").arg(linhas.size() + 1);
    return (linhas.join("\r\n") + "\r\n").toLatin1();
}

}  // namespace

QString texto(const char* chave, int idioma) {
    // A language outside 1 to 3 falls back to Portuguese.
    const int i = idioma >= 1 && idioma <= 3 ? idioma - 1 : 0;
    for (const auto& t : kTextos)
        if (qstrcmp(t.chave, chave) == 0) return QString::fromUtf8(t.textos[i]);
    return QString::fromLatin1(chave);
}

// The same checks that gerar makes, without reading the database or writing a file.
QStringList verificar(const Livro& livro, int idioma) {
    QStringList falhas;
    Montador montador(livro, idioma, &falhas);
    verificarRegistros(montador.montar(), montador);
    return falhas;
}

// The language is irrelevant here, since no failures are collected. The Montador is gone once
// montar returns; the records outlive it because they point into livro.
QByteArray registros(const Livro& livro) { return arquivo(livro, Montador(livro, 1, nullptr).montar()); }

// The counts of months and accounts are filled in before the decision to write, so a refused
// export still returns them, with linhas at 0 and gravado false.
Resultado gerar(int empresa, const Periodo& periodo, const QString& caminho, bool forcar, int idioma) {
    const Livro livro = lerLivro(empresa, periodo);
    Resultado r;
    Montador montador(livro, idioma, &r.falhas);
    const Montagem m = montador.montar();
    verificarRegistros(m, montador);
    r.meses = periodo.meses;
    // A set across all months, so an account with balances in twelve months counts once.
    std::set<const Conta*> contas;
    for (const auto& mes : m.meses)
        for (const Linha155& l : mes) contas.insert(l.conta);
    r.contas = int(contas.size());
    // With forcar the file is written despite the failures, and they are still returned for the
    // caller to show.
    if (!r.falhas.isEmpty() && !forcar) return r;

    const QByteArray bytes = arquivo(livro, m);
    // Each record ends in CR LF, so this equals the number in I990 as long as no field holds a
    // line break.
    r.linhas = int(bytes.count('\n'));
    QSaveFile destino(caminho);
    // The order matters: the target is replaced only by commit, and a short write stops before it.
    // When any step fails, the exception destroys destino uncommitted, and a file already at that
    // path stays as it was.
    if (!destino.open(QIODevice::WriteOnly) || destino.write(bytes) != bytes.size() || !destino.commit())
        throw ui::Error(texto("NaoGravado", idioma).arg(caminho, destino.errorString()));
    r.gravado = true;
    return r;
}

}  // namespace ecd
