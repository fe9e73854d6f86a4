// The spreadsheet exports of the report screen base over the demo database:
// exportar_excel2 (every row, cells by field type, the success question,
// the error message, opening the workbook) and exportar_excel (overwrite
// question, leading columns, cells by the text of the value, widths).
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>
#include <ui/messages.h>

#include "export_support.h"
#include "output/C_Print_Form5.h"
#include "xlsx_reader.h"
#include "zone.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using exporttest::Boxes;
using exporttest::newFolder;
using exporttest::readText;
using exporttest::writeText;

namespace {

// One month of the head office's monthly totals: text, text of digits,
// numbers, dates.
const QStringList kMonthlyTotals = {
    "SELECT C.CLASSIFICACAO, TO_CHAR(C.CONTA) CONTA_TEXTO, C.DESCRICAO, C.CONTA, S.DATA,",
    "       S.TOTAL_DEBITO, S.TOTAL_CREDITO",
    "  FROM KORVA_FIS.SALDO_CONTA S, KORVA_FIS.CONTA_CONTABIL C",
    " WHERE C.CODIGO_CONTA_CONTABIL = S.CODIGO_CONTA_CONTABIL",
    "   AND C.CODIGO_EMPRESA = 1 AND S.ID_FILIAL IS NULL",
    "   AND S.DATA = (SELECT MIN(DATA) FROM KORVA_FIS.SALDO_CONTA)",
    " ORDER BY C.CLASSIFICACAO",
};

const QString kQuestion = "Exportação concluída! \r\nDeseja visualizar a planilha?";
const QString kError = "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.";
const QString kOverwrite = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";

long long cents(double value) { return std::llround(value * 100); }

class ExcelExport : public exporttest::ExportTest {
protected:
    void open(data::Query& q, const QStringList& sql) {
        q.setSql(sql);
        q.open();
    }
    void expectFailureKeeping(data::Query* query, const QString& file, const QString& message = kError);
    TF_Print_Form5 form;
};

}  // namespace

TEST_F(ExcelExport, WritesEveryRowFromTheFirstWithCellsByFieldType) {
    data::Query q;
    open(q, kMonthlyTotals);
    ASSERT_GT(q.recordCount(), 10);
    q.fieldByName("DESCRICAO").setDisplayLabel("Descrição");
    q.setRecNo(q.recordCount() / 2);
    const QString file = newFolder("excel2") + "/balancete.xlsx";
    {
        Boxes boxes({"No"});
        form.exportar_excel2(&q, file);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].title, ".:: Processo Concluído ::.");
        EXPECT_EQ(boxes.seen[0].text, kQuestion);
    }
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(errors.isEmpty());

    const xlsxread::Book book = xlsxread::read(file);
    ASSERT_EQ(book.names(), QStringList({"Relatório", "Sheet2"}));
    EXPECT_TRUE(book.sheets[1].cells.empty());
    const xlsxread::Sheet& s = book.sheets[0];
    EXPECT_EQ(s.rowTexts(0), QStringList({"CLASSIFICACAO", "CONTA_TEXTO", "Descrição", "CONTA", "DATA", "TOTAL_DEBITO",
                                          "TOTAL_CREDITO"}));
    ASSERT_EQ(s.rowCount(), q.recordCount() + 1);
    for (int r = 0; r < q.recordCount(); ++r) {
        q.setRecNo(r);
        const int row = r + 1;
        SCOPED_TRACE(row);
        for (int c : {0, 1, 2}) {  // text stays text, digits included
            ASSERT_TRUE(s.at(row, c) && s.at(row, c)->text);
            EXPECT_EQ(s.at(row, c)->value, q.field(c).asString());
        }
        for (int c : {3, 5, 6}) {
            ASSERT_TRUE(s.at(row, c) && !s.at(row, c)->text);
            EXPECT_EQ(cents(s.at(row, c)->number), cents(q.field(c).asFloat()));
            EXPECT_EQ(s.at(row, c)->numberFormat, 0);
        }
        ASSERT_TRUE(s.at(row, 4) && !s.at(row, 4)->text);
        EXPECT_EQ(s.at(row, 4)->number, QDate(1899, 12, 30).daysTo(q.field(4).asDateTime().date()));
        EXPECT_EQ(s.at(row, 4)->numberFormat, 14);
    }
}

TEST_F(ExcelExport, NullsAreZeroInNumberAndDateColumnsAndDatesShowTheirParts) {
    data::Query q;
    open(q, {"SELECT 'texto' TEXTO, 12.34 VALOR, TO_DATE('15/03/2024', 'dd/mm/yyyy') DATA FROM DUAL",
             "UNION ALL SELECT NULL, NULL, NULL FROM DUAL",
             "UNION ALL SELECT 'hora', 0, TO_DATE('30/12/1899 08:15', 'dd/mm/yyyy hh24:mi') FROM DUAL",
             "UNION ALL SELECT 'data e hora', -1, TO_DATE('15/03/2024 10:30', 'dd/mm/yyyy hh24:mi') FROM DUAL"});
    ASSERT_EQ(q.fieldByName("VALOR").dataType(), data::FieldType::Float);
    ASSERT_EQ(q.fieldByName("DATA").dataType(), data::FieldType::DateTime);
    const QString file = newFolder("nulls") + "/nulos.xlsx";
    Boxes boxes({"No"});
    form.exportar_excel2(&q, file);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, kQuestion);

    const xlsxread::Sheet s = xlsxread::read(file).sheets[0];
    ASSERT_EQ(s.rowCount(), 5);
    const struct {
        int row;
        double value, date;
        int dateFormat;
    } rows[] = {{1, 12.34, 45366, 14}, {2, 0, 0, 14}, {3, 0, 0.34375, 20}, {4, -1, 45366.4375, 22}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_TRUE(s.at(r.row, 1) && !s.at(r.row, 1)->text);
        EXPECT_DOUBLE_EQ(s.at(r.row, 1)->number, r.value);
        ASSERT_TRUE(s.at(r.row, 2) && !s.at(r.row, 2)->text);
        EXPECT_DOUBLE_EQ(s.at(r.row, 2)->number, r.date);
        EXPECT_EQ(s.at(r.row, 2)->numberFormat, r.dateFormat);
    }
    // A null text is an empty cell.
    EXPECT_TRUE(!s.at(2, 0) || (s.at(2, 0)->text && s.at(2, 0)->value.isEmpty()));
    EXPECT_EQ(s.at(3, 0)->value, "hora");
}

TEST_F(ExcelExport, AQueryWithoutRowsGivesTheHeaderAndStillSucceeds) {
    data::Query q;
    open(q, QStringList(kMonthlyTotals).replaceInStrings("ORDER BY", "AND 1 = 0 ORDER BY"));
    ASSERT_TRUE(q.isEmpty());
    const QString file = newFolder("empty") + "/vazio.xlsx";
    Boxes boxes({"No"});
    form.exportar_excel2(&q, file);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, kQuestion);
    const xlsxread::Sheet s = xlsxread::read(file).sheets[0];
    EXPECT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.rowTexts(0).first(), "CLASSIFICACAO");
}

TEST_F(ExcelExport, AnExistingFileIsReplacedWithoutAskingUnderExactlyTheTypedName) {
    data::Query q;
    open(q, kMonthlyTotals);
    const QString folder = newFolder("replace");
    const QString file = folder + "/balancete";
    writeText(file, "antigo");
    for (const QStringList& sheets : {QStringList{"Relatório", "Sheet2"}, QStringList{"Relatório", "Sheet2", "Sheet3"}}) {
        Boxes boxes({"No"});
        form.exportar_excel2(&q, file);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, kQuestion);
        EXPECT_EQ(xlsxread::read(file).names(), sheets);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"balancete"});
}

// Answers the error of a failed export and checks that `file` is as before.
void ExcelExport::expectFailureKeeping(data::Query* query, const QString& file, const QString& message) {
    const QString before = readText(file);
    Boxes boxes({"OK"});
    form.exportar_excel2(query, file);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].title, ui::messageTexts().value("Information"));
    EXPECT_EQ(boxes.seen[0].text, message);
    EXPECT_EQ(readText(file), before);
}

TEST_F(ExcelExport, ATargetThatCannotBeWrittenShowsTheErrorAndKeepsTheOldFile) {
    data::Query q;
    open(q, kMonthlyTotals);
    data::Query closed;
    closed.setSql(kMonthlyTotals);
    // A text longer than a cell may hold (32,767 characters): the save
    // fails whoever runs it. SQL caps its own texts at 4,000 characters, so
    // the long one comes in a bind.
    data::Query tooLong;
    tooLong.setSql({"SELECT 'curto' TEXTO FROM DUAL UNION ALL SELECT :LONGO FROM DUAL"});
    tooLong.paramByName("LONGO").setAsString(QString(40000, 'x'));
    tooLong.open();
    ASSERT_EQ(tooLong.recordCount(), 2);
    tooLong.last();
    ASSERT_EQ(tooLong.fieldByName("TEXTO").asString().size(), 40000);
    const QString missing = newFolder("missing") + "/nao";
    // A file that an office program holds open has its lock file beside it.
    const QString inUse = newFolder("in-use") + "/balancete.xlsx";
    writeText(QFileInfo(inUse).absolutePath() + "/.~lock.balancete.xlsx#", "usuario");
    // Not even root may create a file there.
    const QString forbidden = ::geteuid() == 0 ? QString("/sys/balancete.xlsx") : QString();
    const QString failed = "Erro ao Gerar Arquivo!\r\n";
    const struct {
        const char* what;
        QString file;
        data::Query* query;
        QString message;
    } cases[] = {
        // Without a spreadsheet program, a failure that names no cause keeps
        // the old advice about the office programs.
        {"a folder", newFolder("folder-target"), &q, kError},
        {"a closed query", newFolder("closed") + "/balancete.xlsx", &closed, kError},
        {"a text too long for a cell", newFolder("too-long") + "/balancete.xlsx", &tooLong, kError},
        {"a missing folder", missing + "/existe.xlsx", &q, failed + "A pasta \"" + missing + "\" não existe."},
        {"a file in use", inUse, &q,
         failed + "O arquivo \"" + inUse + "\" está aberto em outro programa. Feche-o e tente novamente."},
        {"a folder without permission", forbidden, &q, failed + "Não há permissão para gravar em \"/sys\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.isEmpty()) continue;
        if (!QFileInfo(c.file).isDir() && QFileInfo::exists(QFileInfo(c.file).absolutePath()) &&
            !c.file.startsWith("/sys/"))
            writeText(c.file, "antigo");
        expectFailureKeeping(c.query, c.file, c.message);
    }

    // With a spreadsheet program there, the advice would mislead: the box
    // says what went wrong.
    path->addProgram("localc");
    expectFailureKeeping(&closed, newFolder("closed-with-program") + "/balancete.xlsx",
                         failed + "A consulta do relatório não está aberta.");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExcelExport, AReadOnlyFolderShowsTheErrorAndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    data::Query q;
    open(q, kMonthlyTotals);
    const QString folder = newFolder("readonly");
    const QString file = folder + "/balancete.xlsx";
    writeText(file, "antigo");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    expectFailureKeeping(&q, file, "Erro ao Gerar Arquivo!\r\nNão há permissão para gravar em \"" + folder + "\".");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(errors.isEmpty());
}

// On a workstation in a zone whose midnight was skipped on the day daylight
// saving began, that day is still an ordinary date cell.
TEST_F(ExcelExport, ADayWithoutLocalMidnightIsAnOrdinaryDate) {
    fixtures::ZoneWithGap zone;
    SKIP_WITHOUT_ZONE_DATA(zone);
    data::Query q;
    open(q, {"SELECT TO_DATE('04/11/2018', 'dd/mm/yyyy') DIA,",
             "       TO_DATE('04/11/2018 00:30', 'dd/mm/yyyy hh24:mi') MOMENTO FROM DUAL"});
    const QString file = newFolder("gap") + "/horario-de-verao.xlsx";
    Boxes boxes({"No"});
    form.exportar_excel2(&q, file);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, kQuestion);
    const xlsxread::Sheet s = xlsxread::read(file).sheets[0];
    const double day = QDate(1899, 12, 30).daysTo(fixtures::ZoneWithGap::gapDay());
    ASSERT_TRUE(s.at(1, 0) && s.at(1, 1));
    EXPECT_DOUBLE_EQ(s.at(1, 0)->number, day);
    EXPECT_EQ(s.at(1, 0)->numberFormat, 14);
    EXPECT_DOUBLE_EQ(s.at(1, 1)->number, day + 0.5 / 24);
    EXPECT_EQ(s.at(1, 1)->numberFormat, 22);
}

TEST_F(ExcelExport, ViewingTheWorkbookStartsTheSpreadsheetProgramOrWarnsOnce) {
    data::Query q;
    open(q, kMonthlyTotals);
    const QString file = newFolder("view") + "/balancete.xlsx";
    {
        Boxes boxes({"Yes", "OK"});
        form.exportar_excel2(&q, file);
        ASSERT_EQ(boxes.seen.size(), 2);
        EXPECT_EQ(boxes.seen[0].text, kQuestion);
        EXPECT_EQ(boxes.seen[1].title, ".:: Advertência ::.");
        EXPECT_EQ(boxes.seen[1].text, "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum "
                                      "destes softwares estão instalado!");
        EXPECT_EQ(xlsxread::read(file).sheets[0].rowCount(), q.recordCount() + 1);
    }
    path->addProgram("gnumeric");
    {
        Boxes boxes({"Yes"});
        form.exportar_excel2(&q, file);
        EXPECT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(path->argumentsOf("gnumeric"), QStringList{QFileInfo(file).absoluteFilePath()});
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExcelExport, TheOlderExportAsksBeforeReplacingAndTypesCellsByTheirText) {
    data::Query q;
    open(q, kMonthlyTotals);
    q.fieldByName("DESCRICAO").setDisplayLabel("Descrição");
    const QString file = newFolder("excel") + "/balancete.xlsx";
    writeText(file, "antigo");
    {
        Boxes boxes({"No"});
        form.exportar_excel(&q, file, 5);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].title, ui::messageTexts().value("Warning"));
        EXPECT_EQ(boxes.seen[0].text, kOverwrite);
        EXPECT_EQ(readText(file), "antigo");
    }
    {
        Boxes boxes({"Yes", "OK"});
        form.exportar_excel(&q, file, 5);
        ASSERT_EQ(boxes.seen.size(), 2);
        EXPECT_EQ(boxes.seen[1].title, ui::messageTexts().value("Information"));
        EXPECT_EQ(boxes.seen[1].text, "Relatório exportado com sucesso");
    }
    const xlsxread::Book book = xlsxread::read(file);
    ASSERT_EQ(book.names(), QStringList{"Sheet1"});
    const xlsxread::Sheet& s = book.sheets[0];
    EXPECT_EQ(s.rowTexts(0), QStringList({"CLASSIFICACAO", "CONTA_TEXTO", "Descrição", "CONTA", "DATA"}));
    ASSERT_EQ(s.rowCount(), q.recordCount() + 1);
    q.first();
    EXPECT_TRUE(s.at(1, 0)->text);    // a classification is no number
    EXPECT_FALSE(s.at(1, 1)->text);   // digits in a text column become a number
    EXPECT_EQ(s.at(1, 1)->number, q.fieldByName("CONTA").asFloat());
    EXPECT_EQ(s.at(1, 4)->numberFormat, 14);
    EXPECT_EQ(s.at(1, 4)->number, QDate(1899, 12, 30).daysTo(q.fieldByName("DATA").asDateTime().date()));
    // Columns widen to the header plus 3, or to a longer value plus 10.
    EXPECT_NEAR(s.widths.at(0), 13 + 3, 1);   // "CLASSIFICACAO", values of 15 characters
    EXPECT_NEAR(s.widths.at(1), 11 + 3, 1);   // "CONTA_TEXTO", short values
    EXPECT_NEAR(s.widths.at(4), 10 + 10, 1);  // "DATA", dates of 10 characters

    // Every field when the count is 0; without rows, not even the header.
    data::Query empty;
    open(empty, QStringList(kMonthlyTotals).replaceInStrings("ORDER BY", "AND 1 = 0 ORDER BY"));
    const QString emptyFile = newFolder("excel-empty") + "/vazio.xlsx";
    Boxes boxes({"OK"});
    form.exportar_excel(&empty, emptyFile, 0);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(xlsxread::read(emptyFile).sheets[0].cells.empty());
    EXPECT_TRUE(errors.isEmpty());
}
