#include "ecd/EcdLivro.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <data/query.h>

#include "session/U_KORVA.h"

namespace ecd {

namespace {

// The keyed IN-list key of the company's branches; the trial balance's
// run keeps key 1 for the branches its screen shows.
constexpr int kChaveFiliais = 2;

// The company's own branches under key `chave` of the keyed IN-list, 0
// standing for the head office: a head company's head office and every
// branch registered under it that is not an affiliated company (those keep
// books of their own); an affiliated company's own registrations.
QStringList filiais(int chave) {
    const QString k = QString::number(chave);
    return {
        "INSERT /*PRG # 4417*/ INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO)",
        "SELECT " + k + ", ID_FILIAL",
        "  FROM KORVA_FIS.FILIAL",
        " WHERE CODIGO_EMPRESA = :MATRIZ",
        "   AND ((:EMPRESA = :MATRIZ AND COLIGADA = 0) OR CODIGO_EMPRESA_FILIAL = :EMPRESA)",
        "UNION ALL",
        "SELECT " + k + ", 0 FROM DUAL WHERE :EMPRESA = :MATRIZ",
    };
}

const QStringList kPlano = {
    "SELECT /*PRG # 4417*/ CODIGO_CONTA_CONTABIL,",
    "       CLASSIFICACAO,",
    "       DESCRICAO,",
    "       KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(CLASSIFICACAO) NIVEL,",
    "       KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) POSSUI_FILHOS",
    "  FROM KORVA_FIS.CONTA_CONTABIL",
    " WHERE CODIGO_EMPRESA = :MATRIZ",
};

const QStringList kNaturezas = {
    "SELECT /*PRG # 4417*/ CLASSIFICACAO, NATUREZA",
    "  FROM KORVA_FIS.NATUREZA_CONTA",
    " WHERE CODIGO_EMPRESA = :MATRIZ",
};

// Each account's balance before the period, in cents, summed over the
// branches as the trial balance sums its previous balances.
QStringList saldosAnteriores(int chave) {
    const QString lista = QString("(SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = %1)").arg(chave);
    return {
        "SELECT /*PRG # 4417*/ C.CODIGO_CONTA_CONTABIL,",
        "       (NVL((SELECT SUM(KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(C.CODIGO_CONTA_CONTABIL, :P_DATA_INICIAL, I.ID_FILIAL + 1, NULL, NULL, NULL))",
        "               FROM KORVA_FIS.FILIAL I WHERE I.ID_FILIAL IN " + lista + "), 0)",
        "      + NVL((SELECT KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(C.CODIGO_CONTA_CONTABIL, :P_DATA_INICIAL, 1, NULL, NULL, NULL)",
        "               FROM DUAL WHERE 0 IN " + lista + "), 0)) * 100 ANTERIOR",
        "  FROM KORVA_FIS.CONTA_CONTABIL C",
        " WHERE C.CODIGO_EMPRESA = :P_CODIGO_EMPRESA_MATRIZ",
    };
}

// The period's monthly totals, in cents, by account and date. Head-office
// totals (no branch id) of accounts of another company's chart are that
// company's; any other total at the branches is the company's own, in its
// chart or not. (Branch ids and the head office are tested apart, so that
// the server looks each branch id up in a hash rather than in a list.)
QStringList totaisDoPeriodo(int chave) {
    const QString lista = QString("(SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = %1)").arg(chave);
    return {
        "SELECT /*PRG # 4417*/ S.CODIGO_CONTA_CONTABIL,",
        "       S.DATA,",
        "       SUM(S.TOTAL_DEBITO) * 100 DEBITO,",
        "       SUM(S.TOTAL_CREDITO) * 100 CREDITO",
        "  FROM KORVA_FIS.SALDO_CONTA S",
        " WHERE S.DATA >= :P_DATA_INICIAL",
        "   AND S.DATA < :P_DATA_SEGUINTE",
        "   AND (S.ID_FILIAL IN " + lista,
        "        OR (S.ID_FILIAL IS NULL",
        "            AND 0 IN " + lista,
        "            AND NOT EXISTS (SELECT 1 FROM KORVA_FIS.CONTA_CONTABIL O",
        "                             WHERE O.CODIGO_CONTA_CONTABIL = S.CODIGO_CONTA_CONTABIL",
        "                               AND O.CODIGO_EMPRESA <> :P_CODIGO_EMPRESA_MATRIZ)))",
        // In the order of the index on the date: no sort before the sums.
        " GROUP BY S.DATA, S.CODIGO_CONTA_CONTABIL",
    };
}

// An amount in cents as read (the statements multiply by 100): whole cents,
// or rounded and noted.
qint64 centavos(double valor, int mes, qint64 conta, std::vector<ValorFracionado>& fracionados) {
    const double inteiro = std::nearbyint(valor);
    if (inteiro != valor || std::abs(valor) >= 9e15) fracionados.push_back({mes, conta, valor});
    return qint64(inteiro);
}

}  // namespace

std::vector<std::map<qint64, Saldo>> lerSaldosMensais(int matriz, int chave, const Periodo& periodo,
                                                      std::vector<ValorFracionado>& fracionados) {
    const int meses = periodo.meses;
    // Per account: the balance before the period, and what each month adds
    // to the balances before the later months and to its own movement.
    struct Movimento {
        qint64 anterior = 0;
        std::vector<qint64> depois;  // the month's totals dated before the next month
        std::vector<Saldo> mes;      // debits and credits of the month
    };
    std::map<qint64, Movimento> contas;
    auto conta = [&](qint64 id) -> Movimento& {
        Movimento& m = contas[id];
        if (m.mes.empty()) {
            m.depois.assign(std::size_t(meses), 0);
            m.mes.assign(std::size_t(meses), Saldo{});
        }
        return m;
    };

    {
        data::Query q;
        q.setSql(saldosAnteriores(chave));
        q.paramByName("P_DATA_INICIAL").setAsDate(periodo.inicio);
        q.paramByName("P_CODIGO_EMPRESA_MATRIZ").setAsFloat(matriz);
        q.open();
        data::Field& id = q.fieldByName("CODIGO_CONTA_CONTABIL");
        data::Field& anterior = q.fieldByName("ANTERIOR");
        for (; !q.eof(); q.next()) {
            const qint64 c = qint64(id.asFloat());
            const qint64 valor = centavos(anterior.asFloat(), 0, c, fracionados);
            if (valor != 0) conta(c).anterior = valor;
        }
    }

    // A monthly total counts in the movement of its month when dated from
    // the month's first day to its last day at midnight, as the trial
    // balance reads a month; in the balance of every later month.
    {
        data::Query q;
        q.setSql(totaisDoPeriodo(chave));
        q.paramByName("P_DATA_INICIAL").setAsDate(periodo.inicio);
        q.paramByName("P_DATA_SEGUINTE").setAsDate(periodo.inicio.addMonths(meses));
        q.paramByName("P_CODIGO_EMPRESA_MATRIZ").setAsFloat(matriz);
        q.open();
        data::Field& id = q.fieldByName("CODIGO_CONTA_CONTABIL");
        data::Field& data = q.fieldByName("DATA");
        data::Field& debito = q.fieldByName("DEBITO");
        data::Field& credito = q.fieldByName("CREDITO");
        for (; !q.eof(); q.next()) {
            const QDateTime quando = data.asDateTime();
            const QDate dia = quando.date();
            const int i = (dia.year() - periodo.inicio.year()) * 12 + dia.month() - periodo.inicio.month();
            if (i < 0 || i >= meses) continue;
            const qint64 c = qint64(id.asFloat());
            const qint64 d = centavos(debito.asFloat(), i, c, fracionados);
            const qint64 k = centavos(credito.asFloat(), i, c, fracionados);
            Movimento& m = conta(c);
            m.depois[std::size_t(i)] += d - k;
            const QDate ultimo = periodo.mes(i).addMonths(1).addDays(-1);
            if (dia < ultimo || quando.time() == QTime(0, 0)) {
                m.mes[std::size_t(i)].debito += d;
                m.mes[std::size_t(i)].credito += k;
            }
        }
    }

    std::vector<std::map<qint64, Saldo>> saldos;
    saldos.resize(std::size_t(meses));
    for (auto& [id, m] : contas) {
        qint64 anterior = m.anterior;
        for (int i = 0; i < meses; ++i) {
            Saldo s = m.mes.empty() ? Saldo{} : m.mes[std::size_t(i)];
            s.anterior = anterior;
            if (!s.vazio()) saldos[std::size_t(i)].emplace(id, s);
            if (!m.depois.empty()) anterior += m.depois[std::size_t(i)];
        }
    }
    return saldos;
}

Livro lerLivro(int empresa, const Periodo& periodo) {
    Livro livro;
    livro.empresa = empresa;
    livro.matriz = GetEmpresaMatriz(empresa);
    livro.periodo = periodo;

    LimpaClausulaIn(kChaveFiliais);
    {
        data::Query q;
        q.setSql(filiais(kChaveFiliais));
        q.paramByName("MATRIZ").setAsFloat(livro.matriz);
        q.paramByName("EMPRESA").setAsFloat(empresa);
        q.execSql();
    }
    {
        data::Query q;
        q.setSql(kPlano);
        q.paramByName("MATRIZ").setAsFloat(livro.matriz);
        q.open();
        for (; !q.eof(); q.next())
            livro.plano.push_back({qint64(q.fieldByName("CODIGO_CONTA_CONTABIL").asFloat()),
                                   q.fieldByName("CLASSIFICACAO").asString(), q.fieldByName("DESCRICAO").asString(),
                                   q.fieldByName("NIVEL").asInteger(), q.fieldByName("POSSUI_FILHOS").asInteger() == 0});
        // By classification as its characters sort, so that every account
        // comes after the accounts above it.
        std::sort(livro.plano.begin(), livro.plano.end(), [](const Conta& a, const Conta& b) {
            return QString::compare(a.classificacao, b.classificacao, Qt::CaseSensitive) < 0;
        });
    }
    {
        data::Query q;
        q.setSql(kNaturezas);
        q.paramByName("MATRIZ").setAsFloat(livro.matriz);
        q.open();
        for (; !q.eof(); q.next())
            livro.naturezas[q.fieldByName("CLASSIFICACAO").asString()] = q.fieldByName("NATUREZA").asString().trimmed();
    }
    livro.saldos = lerSaldosMensais(livro.matriz, kChaveFiliais, periodo, livro.fracionados);
    return livro;
}

}  // namespace ecd
