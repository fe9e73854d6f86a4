// The ECD's periodic balance records of the demo's companies: the file read
// back by the layout's framing rules and compared, month by month and
// account by account, with the trial balance statement and with the raw
// journal; broken books refused with their messages and no file; the
// batch's --ecd; the export dialog's file type on the trial balance screen.
#include "balancete_fixture.h"

#include "ecd/EcdArquivo.h"
#include "ecd/EcdExportacao.h"
#include "output/U_RelatorioExportar.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <export_support.h>
#include <map>
#include <programs.h>
#include <set>

using namespace balancete_test;

namespace {

// One account's month in cents: previous and final balances signed (debit
// positive), debits and credits.
struct Valores {
    qint64 anterior = 0, debito = 0, credito = 0, atual = 0;
    bool operator==(const Valores&) const = default;
};
void PrintTo(const Valores& v, std::ostream* os) {
    *os << "{" << v.anterior << ", " << v.debito << ", " << v.credito << ", " << v.atual << "}";
}
// By month (1 to 12), then by classification.
using Meses = std::map<int, std::map<QString, Valores>>;

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of each line, the record's name first, without the pipes
// that open and close the line.
QList<QList<QByteArray>> records(const QByteArray& bytes) {
    QList<QList<QByteArray>> out;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty()) continue;
        QByteArray body = line.chopped(line.endsWith('\r') ? 1 : 0);
        out << body.mid(1, body.size() - 2).split('|');
    }
    return out;
}

qint64 cents(const QByteArray& amount) {
    static const QRegularExpression form("^(\\d+),(\\d\\d)$");
    const auto m = form.match(QString::fromLatin1(amount));
    EXPECT_TRUE(m.hasMatch()) << amount.toStdString();
    return m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong();
}

qint64 signedCents(const QByteArray& amount, const QByteArray& side) {
    EXPECT_TRUE(side == "D" || side == "C") << side.toStdString();
    return side == "C" ? -cents(amount) : cents(amount);
}

// The I155 records of the file, by the month of their I150.
Meses fileMonths(const QByteArray& bytes) {
    Meses out;
    int month = 0;
    for (const QList<QByteArray>& r : records(bytes)) {
        if (r[0] == "I150") month = r[1].mid(2, 2).toInt();
        if (r[0] != "I155") continue;
        out[month][QString::fromLatin1(r[1])] = {signedCents(r[3], r[4]), cents(r[5]), cents(r[6]),
                                                 signedCents(r[7], r[8])};
    }
    return out;
}

qint64 centsOf(const engine::Value& v) { return v.isNull() ? 0 : std::llround(v.number() * 100); }

// The analytic rows of the trial balance statement (the corpus copy of the
// module's) for `branches`, closing entries included, accounts with a
// balance or movement only.
std::map<QString, Valores> trialBalance(HostSession& host, int company, int head, const std::set<qint64>& branches,
                                        int year, int month) {
    host.execute(fixtures::readCorpus("in_list_clear.sql"), {{"Chave", 1}});
    for (qint64 id : branches)
        host.execute(fixtures::readCorpus("in_list_insert_number.sql"), {{"CHAVE", 1}, {"DADOS", std::to_string(id)}});
    engine::Statement st(host.connection, fixtures::readCorpus("trial_balance.sql"));
    const std::vector<std::pair<std::string, engine::Value>> binds = {
        {"P_DATA_INICIAL", engine::Value(engine::DateTime::fromParts(year, month, 1))},
        {"P_CODIGO_EMPRESA", double(company)},
        {"P_CODIGO_EMPRESA_MATRIZ", double(head)},
        {"P_ORDEM", "C"},
        {"classificacao", engine::Value()},
        {"P_NIVEL", engine::Value()},
        {"P_ENCERRAMENTO", "N"},
        {"P_SEM_MOVIMENTO", "S"},
        {"P_TITULO", "Balancete"},
        {"P_REFERENCIA", "Referência"},
        {"P_IMPRIMIR_TEXTO", "P"}};
    for (const auto& [name, value] : binds) st.bind(name, value);
    st.execute();
    std::map<QString, Valores> out;
    while (st.next()) {
        if (st.value(1).isNull()) continue;  // CONTA: accounts with accounts below them have none
        out[QString::fromStdString(st.value(0).text())] = {centsOf(st.value(3)), centsOf(st.value(10)),
                                                           centsOf(st.value(11)), centsOf(st.value(7))};
    }
    return out;
}

// The same months computed from the journal lines and the chart alone.
Meses journalMonths(HostSession& host, int head, const std::set<qint64>& branches, int year) {
    std::map<qint64, QString> chart;
    {
        engine::Statement st(host.connection,
                             "SELECT CODIGO_CONTA_CONTABIL, CLASSIFICACAO FROM KORVA_FIS.CONTA_CONTABIL "
                             "WHERE CODIGO_EMPRESA = :c");
        st.bind("c", double(head));
        st.execute();
        while (st.next()) chart[qint64(st.value(0).number())] = QString::fromStdString(st.value(1).text());
    }
    std::set<qint64> leaves;
    for (const auto& [id, cls] : chart)
        if (std::none_of(chart.begin(), chart.end(), [&](const auto& o) { return o.second.startsWith(cls + '.'); }))
            leaves.insert(id);

    std::map<QString, std::map<int, Valores>> byAccount;  // month 0: everything before the year
    engine::Statement st(host.connection,
                         "SELECT I.CODIGO_CONTA_CONTABIL, NVL(I.ID_FILIAL, 0), I.TIPO, I.VALOR, L.DATA "
                         "FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L "
                         "WHERE L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL");
    st.execute();
    while (st.next()) {
        const qint64 account = qint64(st.value(0).number());
        if (!leaves.count(account) || !branches.count(qint64(st.value(1).number()))) continue;
        int y, m, d, h, mi, s;
        st.value(4).date().toParts(y, m, d, h, mi, s);
        if (y > year) continue;
        const qint64 amount = centsOf(st.value(3));
        Valores& v = byAccount[chart[account]][y < year ? 0 : m];
        (st.value(2).text() == "D" ? v.debito : v.credito) += amount;
    }
    Meses out;
    for (const auto& [cls, months] : byAccount) {
        qint64 balance = 0;
        for (int m = 0; m <= 12; ++m) {
            const auto it = months.find(m);
            const Valores moved = it == months.end() ? Valores{} : it->second;
            if (m > 0 && (balance != 0 || moved.debito != 0 || moved.credito != 0))
                out[m][cls] = {balance, moved.debito, moved.credito, balance + moved.debito - moved.credito};
            balance += moved.debito - moved.credito;
        }
    }
    return out;
}

class Ecd : public Screen {
protected:
    QString write(int company, int forYear, const QString& name) {
        const QString path = scratchFile(name);
        const ecd::Resultado r = ecd::gerar(company, {QDate(forYear, 1, 1), 12}, path, false, 1);
        EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join('\n').toStdString();
        EXPECT_TRUE(r.gravado);
        return path;
    }
    fixtures::Outcome batch(QStringList arguments) {
        arguments.prepend("--password=demo");
        arguments.prepend("--db=" + QString::fromStdString(host->databasePath));
        return fixtures::runProgram("balancete-batch", arguments);
    }
    // A statement of the database's owner, who alone writes grants.
    void asOwner(const std::string& sql) {
        engine::Session& session = engine::Session::defaultSession();
        const engine::Handle handle = session.openLocal(fixtures::ownerTarget(host->databasePath));
        try {
            engine::Statement(session.adopt(handle), sql).execute();
        } catch (...) {
            session.close(handle);
            throw;
        }
        session.close(handle);
    }
};

}  // namespace

// Head company 01 with its branches (the inactive one too, which moved in
// the first half of the year before), its affiliated company 07 on the same
// chart, company 08 on its own: every month equals the trial balance's
// analytic rows and the journal, account by account and to the cent.
TEST_F(Ecd, EveryMonthEqualsTheTrialBalanceAndTheJournal) {
    const struct {
        int company, head, year;
        std::set<qint64> branches;
    } books[] = {
        {1, 1, year - 1, {0, 11, 12, 13, 14, 15}},
        {7, 1, year, {16}},
        {8, 8, year, {0}},
    };
    for (const auto& b : books) {
        SCOPED_TRACE("company " + std::to_string(b.company));
        const Meses file = fileMonths(readBytes(write(b.company, b.year, QString("equal-%1.txt").arg(b.company))));
        const Meses journal = journalMonths(*host, b.head, b.branches, b.year);
        ASSERT_EQ(file.size(), 12u);
        for (int month = 1; month <= 12; ++month) {
            SCOPED_TRACE("month " + std::to_string(month));
            const auto& records = file.at(month);
            EXPECT_GT(records.size(), 10u);
            EXPECT_EQ(records, trialBalance(*host, b.company, b.head, b.branches, b.year, month));
            EXPECT_EQ(records, journal.at(month));
        }
    }
}

// The file as the layout frames it: one record a line between pipes, CR LF,
// ISO 8859-1, amounts with a decimal comma and no thousands separator,
// dates ddmmaaaa, indicators always present, the chart before the months
// with every account after the one above it, and I990 counting block I.
TEST_F(Ecd, TheFileReadsBackByTheLayoutsFramingRules) {
    const QByteArray bytes = readBytes(write(1, year - 1, "framing.txt"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    for (const QByteArray& line : bytes.split('\n').mid(0, bytes.count('\n'))) {
        EXPECT_TRUE(line.startsWith('|') && line.endsWith("|\r")) << line.toStdString();
    }

    // Latin-1 bytes for accented names: every name decoded as Latin-1 is the
    // chart's.
    const QString y = QString::number(year - 1);
    EXPECT_TRUE(bytes.contains(QByteArray("|I050|0101") + y.toLatin1() +
                               "|01|S|4|1.1.01.003|1.1.01|APLICA\xC7\xD5" "ES FINANCEIRAS DE LIQUIDEZ IMEDIATA|\r\n"));
    std::map<QString, QString> names;
    {
        engine::Statement st(host->connection,
                             "SELECT CLASSIFICACAO, DESCRICAO FROM KORVA_FIS.CONTA_CONTABIL WHERE CODIGO_EMPRESA = 1");
        st.execute();
        while (st.next()) names[QString::fromStdString(st.value(0).text())] = QString::fromStdString(st.value(1).text());
    }
    int accented = 0;

    const QList<QList<QByteArray>> r = records(bytes);
    const std::map<QByteArray, int> fields = {{"I001", 2}, {"I050", 8}, {"I150", 3}, {"I155", 9}, {"I990", 2}};
    std::map<QByteArray, int> count;
    std::map<QByteArray, QList<QByteArray>> chart;  // COD_CTA -> I050
    static const QRegularExpression date("^(\\d\\d)(\\d\\d)(\\d{4})$");
    ASSERT_EQ(r.first(), (QList<QByteArray>{"I001", "0"}));
    QByteArray previousType;
    for (const QList<QByteArray>& f : r) {
        ++count[f[0]];
        ASSERT_TRUE(fields.count(f[0])) << f[0].toStdString();
        EXPECT_EQ(f.size(), fields.at(f[0])) << f.join('|').toStdString();
        if (f[0] == "I050") {
            EXPECT_TRUE(previousType == "I001" || previousType == "I050");
            EXPECT_EQ(f[1], "0101" + y.toLatin1());
            EXPECT_TRUE(QList<QByteArray>({"01", "02", "03", "04", "05", "09"}).contains(f[2])) << f[2].toStdString();
            EXPECT_TRUE(f[3] == "S" || f[3] == "A");
            const int level = f[4].toInt();
            if (level == 1) {
                EXPECT_TRUE(f[6].isEmpty());
            } else {
                ASSERT_TRUE(chart.count(f[6])) << "parent after its child: " << f.join('|').toStdString();
                EXPECT_EQ(chart[f[6]][3], "S");
                EXPECT_EQ(chart[f[6]][4].toInt(), level - 1);
            }
            chart[f[5]] = f;
            EXPECT_EQ(QString::fromLatin1(f[7]), names[QString::fromLatin1(f[5])]);
            accented += QString::fromLatin1(f[7]).contains(QRegularExpression("[^\\x20-\\x7E]"));
        }
        if (f[0] == "I150") {
            const auto from = date.match(QString::fromLatin1(f[1])), to = date.match(QString::fromLatin1(f[2]));
            ASSERT_TRUE(from.hasMatch() && to.hasMatch());
            const QDate first(from.captured(3).toInt(), from.captured(2).toInt(), from.captured(1).toInt());
            EXPECT_EQ(first.day(), 1);
            EXPECT_EQ(first.month(), count["I150"]);
            EXPECT_EQ(QDate(to.captured(3).toInt(), to.captured(2).toInt(), to.captured(1).toInt()),
                      first.addMonths(1).addDays(-1));
        }
        if (f[0] == "I155") {
            ASSERT_TRUE(chart.count(f[1])) << f[1].toStdString();
            EXPECT_EQ(chart[f[1]][3], "A");
            EXPECT_TRUE(f[2].isEmpty());  // no cost centre
            EXPECT_EQ(signedCents(f[3], f[4]) + cents(f[5]) - cents(f[6]), signedCents(f[7], f[8]));
        }
        previousType = f[0];
    }
    EXPECT_EQ(r.last()[0], "I990");
    EXPECT_EQ(r.last()[1].toInt(), r.size());
    EXPECT_EQ(count["I150"], 12);
    EXPECT_GT(accented, 10);
    EXPECT_EQ(count["I001"], 1);
    // Natures by the longest classification: equity under the liabilities.
    EXPECT_EQ(chart["2.3.01.001.0001"][2], "03");
    EXPECT_EQ(chart["2.1.01.001.0001"][2], "02");
    EXPECT_EQ(chart["3.1.01.001.0001"][2], "04");
    EXPECT_EQ(chart["1"][2], "01");
    // An account that ends a month at zero still says D.
    EXPECT_TRUE(bytes.contains("|0,00|D|\r\n"));
    // Closed in December: the results end at zero.
    const Meses months = fileMonths(bytes);
    EXPECT_EQ(months.at(12).at("3.1.01.001.0001").atual, 0);
    EXPECT_NE(months.at(11).at("3.1.01.001.0001").atual, 0);
}

namespace {

// Account ids are the chart's company x 100000 + the reduced number: 800005
// is company 08's 1.1.01.001.0001 (Caixa Geral), 800054 its 2.1.01.001.0001
// (Fornecedores de Mercadorias).
struct Broken {
    const char* what;
    int company;
    std::vector<std::string> statements;  // {Y} is the year before the demo's
    bool asOwner;
    int language;
    const char* message;  // {Y} as above
};
void PrintTo(const Broken& b, std::ostream* os) { *os << b.what; }

std::string withYear(std::string text, int y) {
    for (std::size_t at; (at = text.find("{Y}")) != std::string::npos;) text.replace(at, 3, std::to_string(y));
    return text;
}

class BrokenBooks : public Ecd, public ::testing::WithParamInterface<Broken> {};

}  // namespace

TEST_P(BrokenBooks, GiveTheirMessageAndNoFile) {
    const Broken& b = GetParam();
    const int y = year - 1;
    for (const std::string& sql : b.statements) {
        if (b.asOwner)
            asOwner(withYear(sql, y));
        else
            host->execute(withYear(sql, y));
    }
    const QString path = scratchFile(QString("broken-%1.txt").arg(b.what));
    const ecd::Resultado r = ecd::gerar(b.company, {QDate(y, 1, 1), 12}, path, false, b.language);
    const QString expected = QString::fromStdString(withYear(b.message, y));
    EXPECT_TRUE(std::any_of(r.falhas.begin(), r.falhas.end(), [&](const QString& f) { return f.contains(expected); }))
        << expected.toStdString() << "\nnot among:\n" << r.falhas.join('\n').toStdString();
    EXPECT_FALSE(r.gravado);
    EXPECT_FALSE(QFileInfo::exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Demo, BrokenBooks,
    ::testing::Values(
        Broken{"a month missing",
               8,
               {"DELETE FROM KORVA_FIS.SALDO_CONTA WHERE DATA = TO_DATE('01/01/{Y}', 'dd/mm/yyyy') "
                "AND CODIGO_CONTA_CONTABIL BETWEEN 800000 AND 899999"},
               false, 1, "Empresa 08, 01/{Y}: nenhuma conta com saldo ou movimento"},
        Broken{"an unbalanced month",
               8,
               {"UPDATE KORVA_FIS.SALDO_CONTA SET TOTAL_DEBITO = TOTAL_DEBITO + 10 "
                "WHERE CODIGO_CONTA_CONTABIL = 800005 AND DATA = TO_DATE('01/03/{Y}', 'dd/mm/yyyy')"},
               false, 2, "Empresa 08, 03/{Y}: débitos"},
        // Totals with a time of day on the month's last day: in no month's
        // movement, in the next month's previous balance.
        Broken{"a previous balance that does not continue the last month",
               8,
               {"INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO) "
                "VALUES (800005, TO_DATE('31/03/{Y} 12:00:00', 'dd/mm/yyyy hh24:mi:ss'), NULL, 25, 0)",
                "INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO) "
                "VALUES (800054, TO_DATE('31/03/{Y} 12:00:00', 'dd/mm/yyyy hh24:mi:ss'), NULL, 0, 25)"},
               false, 1, "Empresa 08, 04/{Y}, conta 1.1.01.001.0001: saldo anterior"},
        // An account of company 08's chart moved at a branch of company 01.
        Broken{"an analytic account missing from the chart",
               1,
               {"INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO) "
                "VALUES (800005, TO_DATE('01/03/{Y}', 'dd/mm/yyyy'), 11, 7, 7)"},
               false, 1,
               "Empresa 01, 03/{Y}, conta #800005: tem saldo anterior 0,00, débitos 7,00 e créditos 7,00, mas não está "
               "no plano de contas da empresa 01."},
        Broken{"a chart of three levels",
               10,
               {"INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (10, 'Três Níveis Ltda.')",
                "INSERT INTO KORVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('DEMO', 10)",
                "INSERT INTO KORVA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO, DESCRICAO, "
                "CONTA) SELECT 1000000 + CONTA, 10, CLASSIFICACAO, DESCRICAO, CONTA FROM KORVA_FIS.CONTA_CONTABIL "
                "WHERE CODIGO_EMPRESA = 8 AND CLASSIFICACAO IN ('1', '1.1', '1.1.01', '2', '2.1', '2.1.01')",
                "INSERT INTO KORVA_FIS.NATUREZA_CONTA (CODIGO_EMPRESA, CLASSIFICACAO, NATUREZA) "
                "SELECT 10, CLASSIFICACAO, NATUREZA FROM KORVA_FIS.NATUREZA_CONTA WHERE CODIGO_EMPRESA = 8",
                "INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, TOTAL_DEBITO, TOTAL_CREDITO) "
                "SELECT CODIGO_CONTA_CONTABIL, TO_DATE('01/01/{Y}', 'dd/mm/yyyy'), "
                "DECODE(CLASSIFICACAO, '1.1.01', 100, 0), DECODE(CLASSIFICACAO, '2.1.01', 100, 0) "
                "FROM KORVA_FIS.CONTA_CONTABIL WHERE CODIGO_EMPRESA = 10 AND CLASSIFICACAO IN ('1.1.01', '2.1.01')"},
               true, 1, "Empresa 10: o plano de contas do arquivo tem 3 níveis; o validador exige ao menos 4."},
        // Debits and credits carry no sign in the records: a negative debit
        // and a negative credit (on company 08's fund and telex).
        Broken{"negative monthly totals",
               8,
               {"INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, TOTAL_DEBITO, TOTAL_CREDITO) "
                "SELECT CODIGO_CONTA_CONTABIL, TO_DATE('01/06/{Y}', 'dd/mm/yyyy'), -5, 0 FROM KORVA_FIS.CONTA_CONTABIL "
                "WHERE CODIGO_EMPRESA = 8 AND CLASSIFICACAO = '1.1.01.003.0002'",
                "INSERT INTO KORVA_FIS.SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, TOTAL_DEBITO, TOTAL_CREDITO) "
                "SELECT CODIGO_CONTA_CONTABIL, TO_DATE('01/06/{Y}', 'dd/mm/yyyy'), 0, -5 FROM KORVA_FIS.CONTA_CONTABIL "
                "WHERE CODIGO_EMPRESA = 8 AND CLASSIFICACAO = '4.2.02.001.0009'"},
               false, 1,
               "Empresa 08, 06/{Y}, conta 4.2.02.001.0009: saldo final 5,00 D difere de saldo anterior 0,00 + débitos "
               "0,00 - créditos 5,00."},
        Broken{"an account without a nature",
               8,
               {"DELETE FROM KORVA_FIS.NATUREZA_CONTA WHERE CODIGO_EMPRESA = 8 AND CLASSIFICACAO = '4'"},
               false, 3, "Company 08, account 4.2.01.001.0001: no nature (COD_NAT)"}),
    [](const ::testing::TestParamInfo<Broken>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The batch: one company's file, a failing company named with exit status
// 1 and no file (with --force its file), mistakes refused with status 2.
TEST_F(Ecd, TheBatchWritesChecksAndRefuses) {
    const QString y = QString::number(year - 1);
    const QString file = scratchFile("batch.txt");
    fixtures::Outcome r = batch({"--company=8", "--ecd", file, "--year", y});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("( 08) Ipê Indústria e Comércio de Cereais S.A.: 12 months")) << r.err.toStdString();
    EXPECT_EQ(readBytes(file), ecd::registros(ecd::lerLivro(8, {QDate(year - 1, 1, 1), 12})));

    const QString folder = scratchFile("some");
    QDir().mkpath(folder);
    r = batch({"--company=1,8", "--ecd", folder, "--months", "03/" + y + "-05/" + y});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"ecd-01-" + y + "-03-05.txt", "ecd-08-" + y + "-03-05.txt"}));
    EXPECT_EQ(records(readBytes(folder + "/ecd-08-" + y + "-03-05.txt")).count({"I150", "0103" + y.toLatin1(),
                                                                                "3103" + y.toLatin1()}),
              1);

    host->execute("UPDATE KORVA_FIS.SALDO_CONTA SET TOTAL_DEBITO = TOTAL_DEBITO + 10 WHERE CODIGO_CONTA_CONTABIL = "
                  "800005 AND DATA = TO_DATE('01/03/" + y.toStdString() + "', 'dd/mm/yyyy')");
    const QString all = scratchFile("all");
    QDir().mkpath(all);
    r = batch({"--all-companies", "--ecd", all, "--year", y, "--language=3"});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("( 08) Ipê Indústria e Comércio de Cereais S.A.: FAILED the ECD's checks, no file written"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Company 08, 03/" + y + ": debits")) << r.err.toStdString();
    EXPECT_EQ(QDir(all).entryList(QDir::Files), (QStringList{"ecd-01-" + y + ".txt", "ecd-07-" + y + ".txt"}));
    r = batch({"--company=8", "--ecd", file, "--year", y, "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("written although it FAILED")) << r.err.toStdString();
    EXPECT_TRUE(records(readBytes(file)).last()[0] == "I990");

    const struct {
        QStringList arguments;
        QString message;
    } mistakes[] = {
        {{"--company=1", "--ecd", file}, "give either --year or --months with --ecd"},
        {{"--company=1", "--ecd", file, "--year", y, "--months", "01/" + y + "-02/" + y}, "give either --year or --months"},
        {{"--company=1", "--ecd", file, "--year", "1979"}, "--year: the year must be 1980 to 9999"},
        {{"--company=1", "--ecd", file, "--months", "11/2024-02/2025"}, "the months must be of one fiscal year"},
        {{"--company=1", "--ecd", file, "--months", "05/2025-02/2025"}, "the first month comes after the last"},
        {{"--company=1", "--ecd", file, "--months", "13/2025-12/2025"}, "a month must be 1 to 12, not 13"},
        {{"--company=1", "--ecd", file, "--months", "2025"}, "is not MM/YYYY-MM/YYYY"},
        {{"--company=1", "--ecd", file, "--year", y, "--month=03/2025"}, "--month does not apply to --ecd"},
        {{"--company=1", "--ecd", file, "--year", y, "--pdf", file}, "--pdf does not apply to --ecd"},
        {{"--company=1", "--month=03/2025", "--pdf", file, "--year", y}, "--year goes with --ecd"},
        {{"--company=1,8", "--ecd", file, "--year", y}, "does not exist"},
        {{"--company=9", "--ecd", file, "--year", y}, "company 9 does not exist or may not be seen by user DEMO"},
    };
    QFile::remove(file);
    for (const auto& m : mistakes) {
        r = batch(m.arguments);
        EXPECT_EQ(r.status, 2) << m.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(m.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

// The trial balance screen's export dialog offers the file type and writes
// the screen's company for the year of its month; a book that fails its
// checks gets a message in the screen's language and no file.
TEST_F(Ecd, TheExportDialogWritesTheScreensCompanyAndYear) {
    screen->DBLookupComboBox1->setKeyValue(8.0);
    screen->DBLookupComboBox1CloseUp(screen->DBLookupComboBox1);
    setPeriod(5, year - 1);
    const QString path = scratchFile("dialog-ecd");
    auto exportTo = [&](const QString& target, const QStringList& answers = {"OK"}) {
        exporttest::Boxes boxes(answers);
        fixtures::onNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TF_RelatorioExportar*>(w);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->cxComboFormaExportar->count(), 3);
            EXPECT_EQ(dialog->cxComboFormaExportar->itemText(2), screen->FormatoAdicional);
            dialog->cxComboFormaExportar->setCurrentIndex(2);
            dialog->caminho->setText(target);
            dialog->B_Localiza->click();
            dialog->B_Sair->click();
        });
        screen->B_Exportar->click();
        return boxes.seen;
    };
    EXPECT_EQ(screen->FormatoAdicional, "ECD - saldos periódicos (*.txt)");
    QList<fixtures::SeenBox> seen = exportTo(path);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].text.contains("Saldos periódicos do ECD de " + QString::number(year - 1) + " gravados em \"" +
                                      path + ".txt\": 12 meses")) << seen[0].text.toStdString();
    EXPECT_EQ(readBytes(path + ".txt"), ecd::registros(ecd::lerLivro(8, {QDate(year - 1, 1, 1), 12})));
    // The same path again: asked first, and left alone on No.
    const QDateTime written = QFileInfo(path + ".txt").lastModified();
    seen = exportTo(path + ".txt", {"No"});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].text.startsWith("O Arquivo informado já existe.")) << seen[0].text.toStdString();
    EXPECT_EQ(QFileInfo(path + ".txt").lastModified(), written);

    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(3);
    EXPECT_EQ(screen->FormatoAdicional, "ECD - periodic balances (*.txt)");
    host->execute("DELETE FROM KORVA_FIS.NATUREZA_CONTA WHERE CODIGO_EMPRESA = 8");
    seen = exportTo(scratchFile("refused.txt"));
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].text.startsWith("The ECD file was not written")) << seen[0].text.toStdString();
    EXPECT_TRUE(seen[0].text.contains("Company 08: no account nature (COD_NAT)")) << seen[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(scratchFile("refused.txt")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
