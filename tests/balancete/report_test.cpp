// The trial balance as printed, read back from the PDF: the header with and
// without the release warning, the columns, the spacing of the upper levels,
// the opening balance, the signatures and logo, and the page numbers that
// continue the accounting book.
#include "balancete_fixture.h"

#include "output/U_Preview.h"
#include "output/U_RelatorioExportar.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>

#include <QFileSystemModel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <ui/format.h>
#include <xlsx_reader.h>
#include <optional>

using namespace balancete_test;

namespace {

constexpr double kTolerance = 0.2;
constexpr double kFooterTop = kPaperHeight - kMargin - 7.144;

class TrialBalanceReport : public Screen {
protected:
    // Presses export and saves in the dialog's format `format` (0 Excel,
    // 1 PDF) to `path`; returns the message the export shows.
    QString exportAs(int format, const QString& path) {
        QString message;
        fixtures::onNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TF_RelatorioExportar*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->cxComboFormaExportar->setCurrentIndex(format);
            dialog->caminho->setText(path);
            fixtures::onNextModal(
                [&](QWidget* box) {
                    auto* b = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(b, nullptr);
                    message = b->text();
                    // "No" where the workbook offers to open itself.
                    auto* answer = b->findChild<QAbstractButton*>("No");
                    if (!answer) answer = b->findChild<QAbstractButton*>("OK");
                    ASSERT_NE(answer, nullptr);
                    answer->click();
                },
                15000, dialog);
            dialog->B_Localiza->click();
            dialog->close();
        });
        screen->B_Exportar->click();
        return message;
    }
};

// The word `text` on `page` whose left edge lies nearest `left` (mm from the
// band's left edge).
std::optional<pdfread::Word> wordAt(const pdfread::Document& pdf, const QString& text, int page, double left) {
    std::optional<pdfread::Word> best;
    for (const pdfread::Word& w : pdf.find(text, page))
        if (!best || std::abs(w.box.left() - kMargin - left) < std::abs(best->box.left() - kMargin - left)) best = w;
    return best;
}

// The printed row of a classification: its top, and its words left to right.
struct Row {
    int page = 0;
    double top = 0;
    QStringList words;
    std::vector<pdfread::Word> boxes;
};

std::optional<Row> rowOf(const pdfread::Document& pdf, const QString& classification) {
    for (const pdfread::Word& w : pdf.words) {
        if (w.text != classification || std::abs(w.box.left() - kMargin - 8.731) > kTolerance) continue;
        Row row{w.page, w.box.top(), {}, {}};
        for (const pdfread::Word& other : pdf.words)
            if (other.page == w.page && std::abs(other.box.top() - w.box.top()) < kTolerance)
                row.boxes.push_back(other);
        std::sort(row.boxes.begin(), row.boxes.end(),
                  [](const pdfread::Word& a, const pdfread::Word& b) { return a.box.left() < b.box.left(); });
        for (const pdfread::Word& b : row.boxes) row.words << b.text;
        return row;
    }
    return std::nullopt;
}

// Pages on which `text` stands where the column captions are.
int captionPages(const pdfread::Document& pdf, const QString& text) {
    int pages = 0;
    for (int page = 1; page <= pdf.pageCount; ++page)
        for (const pdfread::Word& w : pdf.find(text, page))
            if (std::abs(w.box.top() - kMargin - 1.0208 * kMmPerInch) < kTolerance) {
                ++pages;
                break;
            }
    return pages;
}

int pagesWith(const pdfread::Document& pdf, const QString& text) {
    int pages = 0;
    for (int page = 1; page <= pdf.pageCount; ++page) pages += pdf.find(text, page).empty() ? 0 : 1;
    return pages;
}

bool hasImage(const report::Page& page, const QRectF& rect) {
    for (const report::PageItem& item : page.items)
        if (const auto* image = std::get_if<report::ImageItem>(&item))
            if (std::abs(image->rect.left() - rect.left()) < 0.01 && std::abs(image->rect.top() - rect.top()) < 0.01 &&
                std::abs(image->rect.width() - rect.width()) < 0.01 &&
                std::abs(image->rect.height() - rect.height()) < 0.01)
                return true;
    return false;
}

}  // namespace

TEST_F(TrialBalanceReport, HeaderColumnsAndFooterAtTheirDesignPositions) {
    setPeriod(3, year);
    const pdfread::Document pdf = print("march");
    ASSERT_GE(pdf.pageCount, 2);
    // The PDF writes its page size in whole points.
    EXPECT_NEAR(pdf.pageSize.width(), 210.079, 0.2);
    EXPECT_NEAR(pdf.pageSize.height(), kPaperHeight, 0.2);

    enum Edge { Left, Right };
    const struct {
        QString text;
        Edge edge;
        double x, top;
    } expected[] = {
        {"Balancete", Right, 91.811 + 104.775, 8.731},
        {"Empresa:", Right, 2.646 + 8.996, 15.875},
        {"(", Left, 11.906, 15.875},
        {"CNPJ:", Left, 95.515, 15.875},
        {"45.723.174/0001-10", Left, 102.129, 15.875},
        {"Inscr.", Left, 152.400, 15.875},
        {"90412387-51", Left, 167.482, 15.875},
        {"Filial:", Right, 6.879 + 4.763, 18.521},
        {"Referência:", Left, 0.794, 21.431},
        {"Classificação", Left, 8.731, 1.0208 * kMmPerInch},
        {"Red.", Right, 28.575 + 8.996, 1.0208 * kMmPerInch},
        {"Descrição", Left, 38.365, 1.0208 * kMmPerInch},
        {"Anterior", Right, 125.413 + 23.019, 1.0208 * kMmPerInch},
        {"Movimento", Right, 149.225 + 23.283, 1.0208 * kMmPerInch},
        {"Atual", Right, 173.567 + 23.548, 1.0208 * kMmPerInch},
        {"Korva", Left, 0.265, kFooterTop - kMargin + 1.323},
        {"Usuário:", Left, 44.979, kFooterTop - kMargin + 1.323},
        {"DEMO", Left, 56.092, kFooterTop - kMargin + 1.323},
        {"Emissão:", Left, 115.623, kFooterTop - kMargin + 1.323},
        {"Página:", Left, 182.298, kFooterTop - kMargin + 1.323},
        {"2", Left, 192.352, kFooterTop - kMargin + 1.323},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        const int page = e.text == "2" ? 2 : 1;
        const auto w = wordAt(pdf, e.text, page, e.edge == Left ? e.x : e.x - 10);
        ASSERT_TRUE(w.has_value());
        EXPECT_NEAR((e.edge == Left ? w->box.left() : w->box.right()) - kMargin, e.x, kTolerance);
        EXPECT_NEAR(w->box.top() - kMargin, e.top, kTolerance);
    }
    // The maker's caption ends inside its box: a wider one would be cut.
    const auto software = wordAt(pdf, "Software", 1, 15);
    ASSERT_TRUE(software.has_value());
    EXPECT_LE(software->box.right() - kMargin, 0.265 + 26.374);
    EXPECT_NEAR(software->box.top() - kMargin, kFooterTop - kMargin + 1.323, kTolerance);

    QStringList fonts;
    for (const pdfread::Font& f : pdf.fonts)
        if (f.embedded) fonts << f.name;
    fonts.sort();
    EXPECT_EQ(fonts, QStringList({"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"}));
    EXPECT_TRUE(pdf.pageText(1).contains(QString("Referência: Março de %1").arg(year)));
    EXPECT_TRUE(pdf.pageText(1).contains("Filial: 0 / 1 / 2 / 3 / 4"));
    const QString issued = pdf.pageText(1);
    EXPECT_TRUE(issued.contains("Emissão: " + QDate::currentDate().toString("dd/MM/yyyy")));

    // No release to warn of: the first row right under the captions, a
    // level-1 row 3.703 mm down in its band.
    EXPECT_TRUE(pdf.find("Os", 1).empty());
    EXPECT_FALSE(screen->ppLabel25->isVisible());
    const auto first = rowOf(pdf, "1");
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(first->top - kMargin, 1.1875 * kMmPerInch + 3.703, kTolerance);

    // A level-5 row: each field in its column, amounts right-aligned with
    // the side mark right of them.
    const auto row = rowOf(pdf, "1.1.01.002.0001");
    ASSERT_TRUE(row.has_value());
    const struct {
        QString text;
        double right;
    } cells[] = {
        {"8", 28.575 + 8.996},         {"879.573,22", 125.413 + 20.108}, {"1.490,04", 149.754 + 20.109},
        {"C", 170.127 + 2.381},        {"878.083,18", 173.832 + 20.108}, {"D", 194.205 + 2.910},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.text.toStdString());
        const auto it = std::find_if(row->boxes.begin(), row->boxes.end(), [&](const pdfread::Word& w) {
            return w.text == cell.text && std::abs(w.box.right() - kMargin - cell.right) < 1;
        });
        ASSERT_NE(it, row->boxes.end()) << row->words.join(' ').toStdString();
        EXPECT_NEAR(it->box.right() - kMargin, cell.right, kTolerance);
    }
    EXPECT_EQ(row->words,
              QStringList({"1.1.01.002.0001", "8", "Banco", "Conta", "Movimento", "-", "Matriz", "879.573,22", "D",
                           "1.490,04", "C", "878.083,18", "D"}));
    const auto top = rowOf(pdf, "1");
    EXPECT_NEAR(wordAt(pdf, "ATIVO", top->page, 38.629)->box.left() - kMargin, 38.629, kTolerance);
}

TEST_F(TrialBalanceReport, MakerCaptionIsASetting) {
    EXPECT_EQ(screen->ppLabel16->caption(), "Korva Software");
    qputenv("BALANCETE_MAKER_CAPTION", "Exemplo Software");
    open();
    qunsetenv("BALANCETE_MAKER_CAPTION");
    EXPECT_EQ(screen->ppLabel16->caption(), "Exemplo Software");
}

TEST_F(TrialBalanceReport, ReleasedClosingWidensTheHeaderWithARedWarning) {
    setPeriod(3, year - 1);
    const pdfread::Document pdf = print("released");
    const QString warning = QString("Os dados deste relatório podem estar inconsistentes, pois houve liberação de "
                                    "fechamento nos dias 10/03/%1 que ainda não foram reprocessadas.")
                                .arg(year - 1);
    EXPECT_TRUE(screen->ppLabel25->isVisible());
    EXPECT_EQ(screen->ppLabel25->caption(), warning);
    EXPECT_EQ(screen->ppLabel25->color(), QColor(Qt::red));
    for (int page = 1; page <= pdf.pageCount; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pdf.pageText(page).contains(warning.left(60)));
        const auto os = wordAt(pdf, "Os", page, 1.852);
        ASSERT_TRUE(os.has_value());
        EXPECT_NEAR(os->box.left() - kMargin, 1.852, kTolerance);
        EXPECT_NEAR(os->box.top() - kMargin, 25.135, kTolerance);
        const auto caption = wordAt(pdf, "Classificação", page, 8.731);
        ASSERT_TRUE(caption.has_value());
        EXPECT_NEAR(caption->box.top() - kMargin, 1.2604 * kMmPerInch, kTolerance);
    }
    const auto first = rowOf(pdf, "1");
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(first->top - kMargin, 1.4375 * kMmPerInch + 3.703, kTolerance);

    // The next run without a release goes back to the narrow header.
    setPeriod(3, year);
    const pdfread::Document after = print("not-released");
    EXPECT_FALSE(screen->ppLabel25->isVisible());
    EXPECT_EQ(screen->ppLabel25->caption(), "");
    EXPECT_NEAR(rowOf(after, "1")->top - kMargin, 1.1875 * kMmPerInch + 3.703, kTolerance);
}

TEST_F(TrialBalanceReport, UpperLevelsPrintWithAGapAbove) {
    setPeriod(3, year);
    const pdfread::Document pdf = print("levels");
    // A level-5 row, then levels 2, 3, 4 and two of level 5 again.
    const QString sequence[] = {"1.1.05.001.0002", "1.2", "1.2.02", "1.2.02.001", "1.2.02.001.0001", "1.2.02.001.0003"};
    const double steps[] = {
        3.876 + 3.703,          // a level-5 band after an upper row, then the gap of the level-2 row
        7.940,                  // one upper band to the next
        7.940 - 3.703,          // the level-4 row's fields sit at the top of its band
        0.1526 * kMmPerInch,    // 3.876 mm from here on
        0.1526 * kMmPerInch,
    };
    std::vector<Row> rows;
    for (const QString& c : sequence) {
        const auto row = rowOf(pdf, c);
        ASSERT_TRUE(row.has_value()) << c.toStdString();
        rows.push_back(*row);
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(sequence[i].toStdString());
        ASSERT_EQ(rows[i].page, rows[0].page);
        EXPECT_NEAR(rows[i].top - rows[i - 1].top, steps[i - 1], kTolerance);
    }
}

TEST_F(TrialBalanceReport, AmountsPrintWithoutSignAndZeroWithoutMark) {
    setPeriod(3, year);
    const pdfread::Document pdf = print("amounts");
    // Depreciation: every amount on the credit side.
    const auto credit = rowOf(pdf, "1.2.02.002");
    ASSERT_TRUE(credit.has_value());
    EXPECT_EQ(credit->words.mid(credit->words.size() - 6),
              QStringList({"1.009.780,00", "C", "18.270,00", "C", "1.028.050,00", "C"}));
    const auto zero = rowOf(pdf, "1.1.04");
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->words, QStringList({"1.1.04", "TRIBUTOS", "A", "RECUPERAR", "0,00", "0,00", "0,00"}));
    const QRegularExpression minus("^-[0-9]");
    for (const pdfread::Word& w : pdf.words) EXPECT_FALSE(minus.match(w.text).hasMatch()) << w.text.toStdString();
}

TEST_F(TrialBalanceReport, OpeningBalanceHidesTheColumnsAndPrintsItsTextOnTheChosenPages) {
    setPeriod(1, year);
    screen->CheckBox7->setChecked(true);
    const pdfread::Document firstOnly = print("opening-first");
    ASSERT_GE(firstOnly.pageCount, 3);
    EXPECT_EQ(pagesWith(firstOnly, "SALDOS"), 1);
    EXPECT_FALSE(firstOnly.find("SALDOS", 1).empty());
    EXPECT_TRUE(firstOnly.pageText(1).contains("Balancete de Abertura"));
    EXPECT_TRUE(firstOnly.pageText(1).contains("EM 00/00/0000 QUE"));
    EXPECT_EQ(captionPages(firstOnly, "Anterior"), 0);
    EXPECT_EQ(captionPages(firstOnly, "Movimento"), 0);
    EXPECT_EQ(captionPages(firstOnly, "Atual"), firstOnly.pageCount);
    // Only the current balance and its mark remain on a row.
    const auto row = rowOf(firstOnly, "1.2.02.002");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->words.filter(",").size(), 1) << row->words.join(' ').toStdString();
    EXPECT_EQ(row->words.count("C"), 1);
    EXPECT_EQ(row->words.last(), "C");

    screen->RadioButton4->setChecked(true);
    const pdfread::Document everyPage = print("opening-every");
    EXPECT_EQ(pagesWith(everyPage, "SALDOS"), everyPage.pageCount);

    screen->RadioButton3->setChecked(true);
    screen->CheckBox7->setChecked(false);
    const pdfread::Document normal = print("after-opening");
    EXPECT_EQ(pagesWith(normal, "SALDOS"), 0);
    EXPECT_EQ(pagesWith(normal, "Referência:"), normal.pageCount);
    EXPECT_EQ(captionPages(normal, "Movimento"), normal.pageCount);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceReport, BookNumberingContinuesTheBookAndStoresItsLastPage) {
    // The current year's book of company 1 ends at page 57.
    screen->CheckBox2->setChecked(true);
    EXPECT_EQ(screen->Label8->text(), "58");
    pdfread::Document pdf = print("book");
    const int pages = pdf.pageCount;
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(wordAt(pdf, QString::number(57 + page), page, 192.352).has_value()) << page;
    EXPECT_EQ(paginaBase(), 57);
    EXPECT_EQ(paginaFinal(), 57 + pages);
    EXPECT_EQ(lastPageOfBook(1, year), 57);  // not asked to store it

    screen->CheckBox3->setChecked(true);
    print("book-stored");
    EXPECT_EQ(lastPageOfBook(1, year), 57 + pages);

    // A cancelled print dialog produces no page and stores nothing.
    host->execute("update korva_fis.configuracao_exercicio set ultima_pagina = 57 where codigo_empresa = 1");
    screen->ppRelatorio.setShowPrintDialog(true);
    bool dialogShown = false;
    fixtures::onNextModal([&](QWidget* dialog) {
        dialogShown = true;
        static_cast<QDialog*>(dialog)->reject();
    });
    screen->B_Imprime->click();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(paginaFinal(), 0);
    EXPECT_EQ(lastPageOfBook(1, year), 57);

    // Still checked once hidden: pages counted from 1 are not the book's,
    // and storing their count would take the book back.
    screen->CheckBox2->setChecked(false);
    ASSERT_TRUE(screen->CheckBox3->isChecked());
    pdf = print("book-hidden");
    EXPECT_TRUE(wordAt(pdf, "1", 1, 192.352).has_value());
    EXPECT_EQ(paginaBase(), 0);
    EXPECT_EQ(lastPageOfBook(1, year), 57);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Pages of consecutive runs on one screen follow each other in the book of
// the month's fiscal year, and another connection sees each stored page at
// once, while the screen is still open.
TEST_F(TrialBalanceReport, ConsecutiveRunsContinueTheBookOfTheirYear) {
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    const auto storedElsewhere = [&](int bookYear) {
        return host->ownerNumber("select ultima_pagina from korva_fis.configuracao_exercicio where codigo_empresa = 1"
                                 " and to_char(data_inicio, 'yyyy') = '" + std::to_string(bookYear) + "'");
    };
    int next = 58;
    for (int month : {3, 4, 5}) {
        setPeriod(month, year);
        const pdfread::Document pdf = print("book-" + QString::number(month));
        ASSERT_GE(pdf.pageCount, 1);
        EXPECT_TRUE(wordAt(pdf, QString::number(next), 1, 192.352).has_value()) << month;
        next += pdf.pageCount;
        EXPECT_EQ(storedElsewhere(year), next - 1) << month;
        EXPECT_EQ(screen->Label8->text(), QString::number(next)) << month;
    }

    // December of the year before continues that year's book (page 248).
    setPeriod(12, year - 1);
    const pdfread::Document december = print("book-december");
    EXPECT_TRUE(wordAt(december, "249", 1, 192.352).has_value());
    EXPECT_EQ(storedElsewhere(year - 1), 248 + december.pageCount);
    EXPECT_EQ(storedElsewhere(year), next - 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Presses Imprime and, in the print dialog, types `file` as its output file
// the way a user does: the dialog's completer lists the folder as the name
// is typed, with the icons of its files.
static void printThroughTheDialog(TF_RelBalancete& screen, const QString& file) {
    screen.ppRelatorio.setShowPrintDialog(true);
    bool printed = false;
    fixtures::onNextModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>("filename");
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(name->isEnabled());
            ASSERT_NE(name->completer(), nullptr);
            auto* files = qobject_cast<QFileSystemModel*>(name->completer()->model());
            ASSERT_NE(files, nullptr);
            name->setFocus();
            name->clear();
            const QString folder = QFileInfo(file).absolutePath();
            QTest::keyClicks(name, folder + "/");
            ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(folder)) > 0; }, 10000));
            name->completer()->complete();
            QWidget* list = name->completer()->popup();
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
            list->grab();
            QTest::keyClicks(name, QFileInfo(file).fileName());
            printed = true;
            dialog->accept();
        },
        15000);
    screen.B_Imprime->click();
    ASSERT_TRUE(printed);
}

// The book printed through the print dialog, to files beside the database,
// on a screen that stays open: after each print another program reads the
// stored last page, a numbered batch run in between continues after it, and
// the screen's next print continues after the batch's pages.
TEST_F(TrialBalanceReport, PrintsThroughThePrintDialogAreTheBookForEveryWorkstation) {
    const std::string& database = host->databasePath;
    const QString folder =
        fixtures::isServer(database) ? scratchFile("") : QFileInfo(QString::fromStdString(database)).absolutePath();
    const QString book = "select ultima_pagina from korva_fis.configuracao_exercicio where codigo_empresa = 1"
                         " and to_char(data_inicio, 'yyyy') = '" + QString::number(year) + "'";
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    int next = 58;
    const auto printMonth = [&](int month) {
        setPeriod(month, year);
        const QString file = folder + QString("/livro-%1.pdf").arg(month);
        printThroughTheDialog(*screen, file);
        const pdfread::Document pdf = pdfread::read(file);
        ASSERT_GE(pdf.pageCount, 1);
        EXPECT_TRUE(wordAt(pdf, QString::number(next), 1, 192.352).has_value()) << month;
        next += pdf.pageCount;
        EXPECT_EQ(readElsewhere(database, book), QString::number(next - 1)) << month;
        EXPECT_EQ(screen->Label8->text(), QString::number(next)) << month;
    };
    for (int month : {3, 4, 5}) printMonth(month);

    const QString batchPdf = folder + "/livro-lote.pdf";
    const fixtures::Outcome batch = fixtures::runProgram(
        "balancete-batch", {"--db", QString::fromStdString(database), "--user", QString::fromStdString(fixtures::demoUser()),
                            "--password", QString::fromStdString(fixtures::demoPassword()), "--company", "1", "--month",
                            QString("06/%1").arg(year), "--book", "--pdf", batchPdf});
    ASSERT_EQ(batch.status, 0) << batch.err.toStdString();
    const pdfread::Document batchPages = pdfread::read(batchPdf);
    EXPECT_TRUE(wordAt(batchPages, QString::number(next), 1, 192.352).has_value());
    next += batchPages.pageCount;
    EXPECT_EQ(readElsewhere(database, book), QString::number(next - 1));

    printMonth(7);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Viewing uses none of the book's pages; each print from the preview is an
// output of its own: it holds the book, prints with the book's numbers as
// they stand then (another workstation may have moved them since the
// preview was made), and stores its last page at once.
TEST_F(TrialBalanceReport, ThePreviewUsesTheBookOnlyWhenItPrints) {
    const std::string& database = host->databasePath;
    const QString book = "select ultima_pagina from korva_fis.configuracao_exercicio where codigo_empresa = 1"
                         " and to_char(data_inicio, 'yyyy') = '" + QString::number(year) + "'";
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    setPeriod(3, year);
    screen->ppRelatorio.setShowPrintDialog(false);
    std::vector<pdfread::Document> printed;
    int shown = 0;
    fixtures::onNextModal([&](QWidget* w) {
        auto* preview = qobject_cast<TF_Preview*>(w);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->ppViewer1->pageCount() > 0; }, 10000));
        shown = preview->ppViewer1->pageCount();
        EXPECT_EQ(readElsewhere(database, book), "57");
        host->execute("update korva_fis.configuracao_exercicio set ultima_pagina = 70 where codigo_empresa = 1");
        for (const char* name : {"preview-1.pdf", "preview-2.pdf"}) {
            screen->ppRelatorio.printer().setOutputFileName(scratchFile(name));
            preview->B_Imprime->click();
            printed.push_back(pdfread::read(scratchFile(name)));
            EXPECT_EQ(readElsewhere(database, book), QString::number(70 + int(printed.size()) * shown));
        }
        preview->close();
    });
    screen->B_Visualiza->click();
    ASSERT_EQ(printed.size(), 2u);
    ASSERT_GE(shown, 2);
    EXPECT_TRUE(wordAt(printed[0], "71", 1, 192.352).has_value());
    EXPECT_TRUE(wordAt(printed[1], QString::number(71 + shown), 1, 192.352).has_value());
    EXPECT_EQ(lastPageOfBook(1, year), 70 + 2 * shown);
    EXPECT_EQ(screen->Label8->text(), QString::number(71 + 2 * shown));

    // Looked at and closed: the book stays where it is.
    fixtures::onNextModal([&](QWidget* w) {
        auto* preview = qobject_cast<TF_Preview*>(w);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->ppViewer1->pageCount() > 0; }, 10000));
        preview->close();
    });
    screen->B_Visualiza->click();
    EXPECT_EQ(lastPageOfBook(1, year), 70 + 2 * shown);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Runs one test of this suite in a child process, on the database at `path`.
static void startChild(QProcess& child, const std::string& path, const QString& test) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BALANCETE_TEST_DATABASE", QString::fromStdString(path));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TrialBalanceReport." + test});
}

// Run in a child process by the next test: one numbered run, then the
// process is killed before anything else can commit or close.
TEST_F(TrialBalanceReport, ChildKilledRightAfterABookRun) {
    if (!std::getenv("BALANCETE_TEST_DATABASE")) GTEST_SKIP() << "run by KilledRightAfterARunTheBookKeepsItsPage";
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    print("killed");
    std::printf("PAGINA_FINAL=%d\n", int(paginaFinal()));
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
}

TEST_F(TrialBalanceReport, KilledRightAfterARunTheBookKeepsItsPage) {
    if (std::getenv("BALANCETE_TEST_DATABASE")) GTEST_SKIP();
    const std::string path = fixtures::freshDemoCopy();
    QProcess child;
    startChild(child, path, "ChildKilledRightAfterABookRun");
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QRegularExpression final("PAGINA_FINAL=(\\d+)");
    const auto m = final.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const int last = m.captured(1).toInt();
    EXPECT_GT(last, 57);

    HostSession after(path);
    EXPECT_EQ(after.ownerNumber("select ultima_pagina from korva_fis.configuracao_exercicio where codigo_empresa = 1"
                                " and to_char(data_inicio, 'yyyy') = '" + std::to_string(year) + "'"),
              last);
}

// Run in a child process by the next test: one numbered run, its first and
// last page on standard output.
TEST_F(TrialBalanceReport, ChildNumberedRun) {
    if (!std::getenv("BALANCETE_TEST_DATABASE")) GTEST_SKIP() << "run by TwoWorkstationsNeverPrintTheSamePages";
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    std::printf("READY\n");
    std::fflush(stdout);
    char go[8];
    ASSERT_NE(std::fgets(go, sizeof go, stdin), nullptr);  // the other workstation holds the book now
    print("numbered");
    std::printf("PAGINA_BASE=%d PAGINA_FINAL=%d\n", int(paginaBase()), int(paginaFinal()));
    std::fflush(stdout);
}

// Another workstation holds the book (its run has not stored its last page
// yet) when this one starts numbering: this one waits, then continues after
// the pages the other stored, never over them.
TEST_F(TrialBalanceReport, TwoWorkstationsNeverPrintTheSamePages) {
    if (std::getenv("BALANCETE_TEST_DATABASE")) GTEST_SKIP();
    const std::string path = fixtures::freshDemoCopy();
    QProcess child;
    startChild(child, path, "ChildNumberedRun");
    QString out;
    while (!out.contains("READY") && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        out += QString::fromUtf8(child.readAllStandardOutput());
    }
    ASSERT_TRUE(out.contains("READY")) << out.toStdString();
    engine::Session& other = engine::Session::named("other-workstation");
    engine::Connection& holder = other.adopt(other.openLocal(fixtures::ownerTarget(path)));
    holder.setAutoCommit(false);
    const std::string book = "codigo_empresa = 1 and to_char(data_inicio, 'yyyy') = '" + std::to_string(year) + "'";
    engine::Statement(holder, "update korva_fis.configuracao_exercicio set ultima_pagina = ultima_pagina where " + book)
        .execute();
    child.write("GO\n");
    child.waitForBytesWritten(1000);
    QTest::qWait(1500);  // the child is at the book by now, waiting
    // This workstation's run ends: pages 58 to 70 are the book's.
    engine::Statement(holder, "update korva_fis.configuracao_exercicio set ultima_pagina = 70 where " + book).execute();
    holder.commit();
    other.close(holder.handle());

    ASSERT_TRUE(child.waitForFinished(120000));
    out += QString::fromUtf8(child.readAllStandardOutput());
    const auto m = QRegularExpression("PAGINA_BASE=(\\d+) PAGINA_FINAL=(\\d+)").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 70);
    EXPECT_GT(m.captured(2).toInt(), 70);
    HostSession after(path);
    EXPECT_EQ(after.ownerNumber("select ultima_pagina from korva_fis.configuracao_exercicio where " + book),
              m.captured(2).toInt());
}

// A numbered run holds the book only while it lays out and prints its
// pages: while its statement runs, another workstation posts. On the file
// the book's lock is the single writer, and held through the statement it
// made posting workstations wait, and fail after the engine's busy wait.
TEST_F(TrialBalanceReport, ANumberedRunLeavesOtherWritersFreeWhileItsStatementRuns) {
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    engine::Session& other = engine::Session::named("posting-workstation");
    engine::Connection& poster = other.adopt(other.openLocal(fixtures::ownerTarget(host->databasePath)));
    std::string posted = "the statement did not run";
    QObject context;
    QObject::connect(&screen->Q_Relatorio, &data::Query::opened, &context, [&] {
        try {
            engine::Statement(poster, "update korva_fis.empresa set cidade = cidade where codigo_empresa = 1").execute();
            posted.clear();
        } catch (const std::exception& e) {
            posted = e.what();
        }
    });
    const pdfread::Document pdf = print("numbered-while-posting");
    other.close(poster.handle());
    EXPECT_EQ(posted, "");
    EXPECT_EQ(lastPageOfBook(1, year), 57 + pdf.pageCount);
}

// A run that fails half-way leaves the book as it was, and the book free.
TEST_F(TrialBalanceReport, AnAbandonedNumberedRunLeavesTheBookFree) {
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);
    screen->MemoFilial->setPlainText("999");  // no such branch: the run stops
    fixtures::onNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    screen->B_Imprime->click();
    EXPECT_EQ(lastPageOfBook(1, year), 57);
    EXPECT_TRUE(screen->Q_Impressao.database().connection().autoCommit());
    EXPECT_FALSE(screen->Q_Impressao.database().connection().inTransaction());
    // Another workstation may write the book at once.
    engine::Session& other = engine::Session::named("other-workstation");
    engine::Connection& writer = other.adopt(other.openLocal(fixtures::ownerTarget(host->databasePath)));
    engine::Statement(writer, "update korva_fis.configuracao_exercicio set ultima_pagina = 60 where codigo_empresa = 1")
        .execute();
    other.close(writer.handle());
    EXPECT_EQ(lastPageOfBook(1, year), 60);
}

// A print to file chosen in the print dialog is for that print only: after
// a PDF export (which turns the dialog off) printing goes to a printer, and
// where there is none the user is asked; no file is ever written over.
TEST_F(TrialBalanceReport, PrintingAfterAPdfExportNeverWritesToAFile) {
    const QString chosen = scratchFile("printed-to-file.pdf");
    screen->ppRelatorio.printer().setOutputFileName(chosen);
    screen->ppRelatorio.setShowPrintDialog(true);
    fixtures::onNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    screen->B_Imprime->click();
    ASSERT_TRUE(QFileInfo::exists(chosen));
    const QByteArray printed = fixtures::readFile(chosen.toStdString()).c_str();
    const QString exported = scratchFile("exported");
    EXPECT_EQ(exportAs(1, exported), "Relatório exportado com sucesso");
    ASSERT_FALSE(screen->ppRelatorio.showPrintDialog());
    const QByteArray exportedBytes = fixtures::readFile((exported + ".pdf").toStdString()).c_str();

    for (const char* answer : {"No", "Yes"}) {
        fixtures::SeenBox seen;
        bool dialogShown = false;
        fixtures::answerNextBox(answer, &seen);
        if (QString(answer) == "Yes")
            fixtures::onNextModal(
                [&](QWidget* w) {
                    if (qobject_cast<QMessageBox*>(w)) return;
                    dialogShown = true;
                    static_cast<QDialog*>(w)->reject();
                },
                5000);
        screen->B_Imprime->click();
        QTest::qWait(200);
        EXPECT_EQ(seen.text, "Nenhuma impressora está disponível. Deseja escolher onde imprimir?") << answer;
        EXPECT_EQ(dialogShown, QString(answer) == "Yes");
        EXPECT_EQ(QByteArray(fixtures::readFile(chosen.toStdString()).c_str()), printed);
        EXPECT_EQ(QByteArray(fixtures::readFile((exported + ".pdf").toStdString()).c_str()), exportedBytes);
        EXPECT_EQ(paginaFinal(), 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Nothing to list: the page still names the report, its period and user,
// and says why it lists nothing.
TEST_F(TrialBalanceReport, AnEmptyReportNamesItsTitlePeriodAndUser) {
    setPeriod(3, year);
    screen->CheckBox8->setChecked(true);
    screen->Edit2->setText("9");
    const pdfread::Document pdf = print("empty");
    ASSERT_TRUE(screen->Q_Relatorio.isEmpty());
    ASSERT_EQ(pdf.pageCount, 1);
    const QString text = pdf.pageText(1);
    EXPECT_TRUE(text.contains("Balancete")) << text.toStdString();
    EXPECT_TRUE(text.contains("Referência: Março de " + QString::number(year))) << text.toStdString();
    EXPECT_TRUE(wordAt(pdf, "DEMO", 1, 56.092).has_value()) << text.toStdString();
    EXPECT_TRUE(text.contains("Nenhuma conta tem saldo ou movimento para as opções escolhidas.")) << text.toStdString();

    // The same screen with rows again prints them, without that line.
    screen->CheckBox8->setChecked(false);
    const pdfread::Document full = print("full");
    EXPECT_EQ(pagesWith(full, "Nenhuma"), 0);
    EXPECT_EQ(pagesWith(full, "DEMO"), full.pageCount);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

namespace {
// The color of the printed text that begins with `prefix` on the report's pages.
std::optional<QColor> colorOf(const report::Report& report, const QString& prefix) {
    for (const report::Page& page : report.pages())
        for (const report::PageItem& item : page.items)
            if (const auto* t = std::get_if<report::TextItem>(&item))
                if (t->text.startsWith(prefix)) return t->color;
    return std::nullopt;
}
}  // namespace

namespace {
// Debits and credits of each account's subtree in a month, in cents, from
// the journal lines of the branches given: the account itself and the
// accounts that continue its classification after a separator.
std::map<QString, std::pair<qint64, qint64>> journalDebitsCredits(engine::Connection& c, int year, int month,
                                                                  const QString& branches) {
    engine::Statement lines(c, QString("select c.classificacao, i.tipo, i.valor"
                                       "  from korva_fis.item_lancamento_contabil i, korva_fis.lancamento_contabil l,"
                                       "       korva_fis.conta_contabil c"
                                       " where l.id_lancamento_contabil = i.id_lancamento_contabil"
                                       "   and c.codigo_conta_contabil = i.codigo_conta_contabil"
                                       "   and c.codigo_empresa = 1 and nvl(i.id_filial, 0) in (%1)"
                                       "   and to_char(l.data, 'yyyymm') = '%2'")
                                   .arg(branches)
                                   .arg(year * 100 + month)
                                   .toStdString());
    lines.execute();
    std::map<QString, std::pair<qint64, qint64>> leaves, subtrees;
    while (lines.next()) {
        const qint64 cents = std::llround(lines.value(2).number() * 100);
        auto& sums = leaves[QString::fromStdString(lines.value(0).text())];
        (lines.value(1).text() == "D" ? sums.first : sums.second) += cents;
    }
    engine::Statement chart(c, "select classificacao from korva_fis.conta_contabil where codigo_empresa = 1");
    chart.execute();
    while (chart.next()) {
        const QString account = QString::fromStdString(chart.value(0).text());
        auto& sums = subtrees[account];
        for (const auto& [leaf, amounts] : leaves)
            if (leaf == account || leaf.startsWith(account + ".")) {
                sums.first += amounts.first;
                sums.second += amounts.second;
            }
    }
    return subtrees;
}
}  // namespace

// The workbook as a user opens it: the query's columns in order under
// captions, one row per account, the extra sheet; amounts as the exact
// decimal they are, shown with two decimals; the debits and credits those
// of the journal.
TEST_F(TrialBalanceReport, TheWorkbookHasCaptionsExactAmountsAndTheJournalsDebitsAndCredits) {
    setPeriod(3, year);
    // The cash account's debits of the month: 9,326,332.20 with its branches'
    // 76,777.62, which sixteen significant digits write as 9326332.199999999.
    host->execute("update korva_fis.saldo_conta set total_debito = 9249554.58"
                  " where codigo_conta_contabil = 100000 + (select conta from korva_fis.conta_contabil"
                  "   where codigo_empresa = 1 and classificacao = '1.1.01.001.0001')"
                  " and data = to_date('01/03/" + std::to_string(year) + "', 'dd/mm/yyyy') and id_filial is null");
    const QString file = scratchFile("captions");
    ASSERT_EQ(exportAs(0, file), "Exportação concluída! \r\nDeseja visualizar a planilha?");
    const xlsxread::Book book = xlsxread::read(file);
    EXPECT_EQ(book.names(), QStringList({"Relatório", "Sheet2"}));
    const xlsxread::Sheet& sheet = book.sheets.at(0);
    EXPECT_EQ(sheet.rowTexts(0),
              QStringList({"Classificação", "Conta Reduzida", "Descrição", "Saldo Anterior", "D/C Saldo Anterior",
                           "Movimento", "D/C Movimento", "Saldo Atual", "D/C Saldo Atual", "Ordem", "Débito", "Crédito",
                           "Nível", "Desconsiderar Encerramento", "Título", "Imprimir Texto", "Empresa", "CNPJ",
                           "Inscrição Estadual", "Referência", "Usuário"}));
    data::Query& q = screen->Q_Relatorio;
    ASSERT_EQ(sheet.rowCount(), q.recordCount() + 1);

    const int amounts[] = {3, 5, 7, 10, 11};
    static const QRegularExpression exact("^-?\\d+(\\.\\d{1,2})?$");
    bool residueSeen = false;
    for (int row = 0; row < q.recordCount(); ++row) {
        ASSERT_NE(sheet.at(row + 1, 0), nullptr);
        EXPECT_EQ(sheet.at(row + 1, 0)->value, q.fieldByName("CLASSIFICACAO").displayTextAt(row));
        for (int column : amounts) {
            const xlsxread::Cell* cell = sheet.at(row + 1, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->text);
            EXPECT_EQ(cell->numberFormat, 4) << row << "," << column;
            EXPECT_TRUE(exact.match(cell->value).hasMatch()) << cell->value.toStdString();
            EXPECT_EQ(cell->number, q.field(column).valueAt(row).toDouble());
            residueSeen = residueSeen || (column == 10 && cell->value == "9326332.2" &&
                                          q.fieldByName("CLASSIFICACAO").displayTextAt(row) == "1.1.01.001.0001");
        }
        EXPECT_EQ(sheet.at(row + 1, 12)->numberFormat, 0);  // the level is no amount
    }
    EXPECT_TRUE(residueSeen);

    // Debits and credits, account by account, are the journal's.
    screen->CheckBox5->setChecked(true);  // from the journal, leaving the closing entries out (none in March)
    ASSERT_EQ(exportAs(0, file), "Exportação concluída! \r\nDeseja visualizar a planilha?");
    const xlsxread::Sheet journal = xlsxread::read(file).sheets.at(0);
    const auto expected = journalDebitsCredits(host->connection, year, 3, "0, 11, 12, 13, 14");
    ASSERT_EQ(journal.rowCount(), q.recordCount() + 1);
    int moved = 0;
    for (int row = 1; row < journal.rowCount(); ++row) {
        const QString account = journal.at(row, 0)->value;
        ASSERT_TRUE(expected.count(account)) << account.toStdString();
        EXPECT_EQ(std::llround(journal.at(row, 10)->number * 100), expected.at(account).first) << account.toStdString();
        EXPECT_EQ(std::llround(journal.at(row, 11)->number * 100), expected.at(account).second) << account.toStdString();
        moved += expected.at(account).first != 0;
    }
    EXPECT_GT(moved, 10);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Imprimir débitos e créditos": the month's debits and credits stand in
// place of the movement, on an A4 portrait page, each account's the journal's;
// a description too long for the narrower column takes a second line.
TEST_F(TrialBalanceReport, DebitsAndCreditsTakeThePlaceOfTheMovement) {
    setPeriod(3, year);
    screen->CheckBox10->setChecked(true);
    screen->CheckBox9->setChecked(true);
    const pdfread::Document pdf = print("debits-credits");
    EXPECT_NEAR(pdf.pageSize.width(), 210.079, 0.2);
    EXPECT_NEAR(pdf.pageSize.height(), kPaperHeight, 0.2);
    const double captions = 1.0208 * kMmPerInch;
    const struct {
        QString text;
        double right;
    } header[] = {{"Anterior", 104.4 + 23.019}, {"Débito", 128.7 + 20.108}, {"Crédito", 151.0 + 20.108},
                  {"Atual", 173.567 + 23.548}};
    for (const auto& h : header) {
        const auto w = wordAt(pdf, h.text, 1, h.right - 10);
        ASSERT_TRUE(w.has_value()) << h.text.toStdString();
        EXPECT_NEAR(w->box.right() - kMargin, h.right, kTolerance) << h.text.toStdString();
        EXPECT_NEAR(w->box.top() - kMargin, captions, kTolerance) << h.text.toStdString();
    }
    for (const pdfread::Word& w : pdf.find("Movimento"))
        EXPECT_GT(std::abs(w.box.top() - kMargin - captions), 1) << "the movement's caption on page " << w.page;
    for (const pdfread::Word& w : pdf.words) EXPECT_LE(w.box.right(), kMargin + 197.379 + kTolerance) << w.text.toStdString();

    // Each account's row: its debits and its credits under their captions,
    // as the journal has them (the month's totals hold what it posted).
    const auto journal = journalDebitsCredits(host->connection, year, 3, "0, 11, 12, 13, 14");
    data::Query& q = screen->Q_Relatorio;
    int checked = 0;
    for (int row = 0; row < q.recordCount(); ++row) {
        const QString account = q.fieldByName("CLASSIFICACAO").displayTextAt(row);
        const auto printed = rowOf(pdf, account);
        ASSERT_TRUE(printed.has_value()) << account.toStdString();
        for (const auto& [right, cents] : {std::pair{128.7 + 20.108, journal.at(account).first},
                                           std::pair{151.0 + 20.108, journal.at(account).second}}) {
            const QString amount = ui::formatFloat(double(cents) / 100, ",0.00");
            const bool found = std::any_of(printed->boxes.begin(), printed->boxes.end(), [&](const pdfread::Word& w) {
                return w.text == amount && std::abs(w.box.right() - kMargin - right) < kTolerance;
            });
            EXPECT_TRUE(found) << account.toStdString() << ": " << amount.toStdString() << " in "
                               << printed->words.join(' ').toStdString();
        }
        ++checked;
    }
    EXPECT_GT(checked, 50);

    // Every word of the longest description is printed.
    QString longest;
    for (int row = 0; row < q.recordCount(); ++row)
        if (q.fieldByName("DESCRICAO").displayTextAt(row).trimmed().size() > longest.size())
            longest = q.fieldByName("DESCRICAO").displayTextAt(row).trimmed();
    QString all;
    for (int page = 1; page <= pdf.pageCount; ++page) all += pdf.pageText(page) + " ";
    EXPECT_TRUE(all.simplified().contains(longest.simplified())) << longest.toStdString();

    // The totals: the debits and credits under their columns.
    const QString debits = ui::formatFloat(double(screen->totais().debito) / 100, ",0.00");
    const auto total = wordAt(pdf, debits, pdf.pageCount, 128.7);
    ASSERT_TRUE(total.has_value());
    EXPECT_NEAR(total->box.right() - kMargin, 128.7 + 20.108, kTolerance);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceReport, TotalsProveTheReportAndShowADifferenceInRed) {
    setPeriod(3, year);
    pdfread::Document pdf = print("no-totals");
    EXPECT_EQ(pagesWith(pdf, "Totais"), 0);

    screen->CheckBox9->setChecked(true);
    pdf = print("totals");
    // The sums of the level-1 rows, computed here from the query's rows.
    qint64 debit = 0, credit = 0, current = 0;
    data::Query& q = screen->Q_Relatorio;
    for (int row = 0; row < q.recordCount(); ++row)
        if (q.fieldByName("NIVEL").valueAt(row).toInt() == 1) {
            debit += std::llround(q.fieldByName("VALOR_DEBITO").valueAt(row).toDouble() * 100);
            credit += std::llround(q.fieldByName("VALOR_CREDITO").valueAt(row).toDouble() * 100);
            current += std::llround(q.fieldByName("SALDO_ATUAL").valueAt(row).toDouble() * 100);
        }
    ASSERT_GT(debit, 0);
    EXPECT_EQ(debit, credit);
    EXPECT_EQ(current, 0);
    const QString last = pdf.pageText(pdf.pageCount);
    EXPECT_TRUE(last.contains("Totais")) << last.toStdString();
    EXPECT_TRUE(last.contains("Débitos: " + ui::formatFloat(double(debit) / 100, ",0.00"))) << last.toStdString();
    EXPECT_TRUE(last.contains("Débitos e créditos conferem.")) << last.toStdString();
    EXPECT_EQ(colorOf(screen->ppRelatorio, "Débitos e créditos conferem."), QColor(Qt::black));

    // The workbook ends with the same totals.
    const QString book = scratchFile("totals");
    exportAs(0, book);
    const xlsxread::Sheet sheet = xlsxread::read(book).sheets.at(0);
    const int lastRow = sheet.rowCount() - 1;
    EXPECT_EQ(lastRow, q.recordCount() + 1);
    ASSERT_NE(sheet.at(lastRow, 2), nullptr);
    EXPECT_EQ(sheet.at(lastRow, 2)->value, "Totais: Débitos e créditos conferem.");
    EXPECT_EQ(std::llround(sheet.at(lastRow, 10)->number * 100), debit);
    EXPECT_EQ(std::llround(sheet.at(lastRow, 11)->number * 100), credit);

    // Ten cents debited without a credit: the check names the difference, in red.
    host->execute("update korva_fis.saldo_conta set total_debito = total_debito + 0.1"
                  " where codigo_conta_contabil = 100000 + (select conta from korva_fis.conta_contabil"
                  "   where codigo_empresa = 1 and classificacao = '1.1.01.001.0001')"
                  " and data = to_date('01/03/" + std::to_string(year) + "', 'dd/mm/yyyy') and id_filial is null");
    pdf = print("unbalanced");
    const QString expected =
        "Débitos e créditos não conferem: débitos e créditos diferem em 0,10 D; o saldo atual soma 0,10 D.";
    EXPECT_TRUE(pdf.pageText(pdf.pageCount).contains(expected)) << pdf.pageText(pdf.pageCount).toStdString();
    EXPECT_EQ(colorOf(screen->ppRelatorio, "Débitos e créditos não conferem"), QColor(Qt::red));

    // Differences in every column, and the signatures: the check takes the
    // lines it needs, every amount whole, and the signatures follow it.
    for (const auto& [month, amount] : {std::pair{2, "1234567.89"}, std::pair{3, "9876543.21"}})
        host->execute("update korva_fis.saldo_conta set total_debito = total_debito + " + std::string(amount) +
                      " where codigo_conta_contabil = 100000 + (select conta from korva_fis.conta_contabil"
                      "   where codigo_empresa = 1 and classificacao = '1.1.01.001.0001')"
                      " and data = to_date('01/0" + std::to_string(month) + "/" + std::to_string(year) +
                      "', 'dd/mm/yyyy') and id_filial is null");
    screen->CheckBox1->setChecked(true);
    pdf = print("unbalanced-wide");
    const QString wide = "Débitos e créditos não conferem: débitos e créditos diferem em 9.876.543,31 D; o saldo "
                         "anterior soma 1.234.567,89 D; o saldo atual soma 11.111.111,20 D.";
    const QString page = pdf.pageText(pdf.pageCount);
    EXPECT_TRUE(page.contains(wide)) << page.toStdString();
    // The check's last amount is the lowest of its two prints (the totals' row holds it too).
    std::optional<pdfread::Word> end;
    for (const pdfread::Word& w : pdf.find("11.111.111,20", pdf.pageCount))
        if (!end || w.box.top() > end->box.top()) end = w;
    const auto start = wordAt(pdf, "conferem:", pdf.pageCount, 40);
    const auto signature = wordAt(pdf, "Marta", pdf.pageCount, 8.202);
    ASSERT_TRUE(end && start && signature);
    EXPECT_GT(end->box.top(), start->box.top());  // on a line of its own
    EXPECT_LE(end->box.right(), kMargin + 197.379 + kTolerance);
    EXPECT_GT(signature->box.top(), end->box.bottom());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceReport, SignatureBlockAtTheEndWhenAskedFor) {
    pdfread::Document pdf = print("no-signatures");
    EXPECT_EQ(pagesWith(pdf, "Kowalski"), 0);

    screen->CheckBox1->setChecked(true);
    pdf = print("signatures");
    const int last = pdf.pageCount;
    const auto marta = wordAt(pdf, "Marta", last, 8.202);
    const auto kowalski = wordAt(pdf, "Kowalski", last, 40);
    const auto crc = wordAt(pdf, "PR-052718/O-6", last, 40);
    const auto eduardo = wordAt(pdf, "Eduardo", last, 130.44);
    const auto tomazoni = wordAt(pdf, "Tomazoni", last, 160);
    ASSERT_TRUE(marta && kowalski && crc && eduardo && tomazoni);
    // Centred in their 63.5 mm columns, the registration under the name.
    EXPECT_NEAR((marta->box.left() + kowalski->box.right()) / 2 - kMargin, 8.202 + 31.75, kTolerance);
    EXPECT_NEAR((eduardo->box.left() + tomazoni->box.right()) / 2 - kMargin, 130.44 + 31.75, kTolerance);
    EXPECT_NEAR(crc->box.top() - marta->box.top(), 11.377 - 7.938, kTolerance);
    EXPECT_NEAR(eduardo->box.top(), marta->box.top(), kTolerance);
    EXPECT_TRUE(pdf.pageText(last).contains("318.472.659-28"));
}

TEST_F(TrialBalanceReport, LogoLoadsOncePerScreen) {
    const QRectF box(kMargin + 1.323, kMargin + 0.265, 42.863, 13.229);
    print("logo");
    ASSERT_FALSE(screen->ppRelatorio.pages().empty());
    EXPECT_TRUE(hasImage(screen->ppRelatorio.pages().front(), box));
    EXPECT_EQ(screen->ppImage1->tag, 1);

    // The session's company now has no logo; this screen keeps the one it loaded.
    DataModule_Library->SetEmpresa(7);
    print("logo-again");
    EXPECT_TRUE(hasImage(screen->ppRelatorio.pages().back(), box));

    // A new screen on that company: no logo, and no error.
    open();
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "6");
    print("no-logo");
    EXPECT_FALSE(hasImage(screen->ppRelatorio.pages().front(), box));
    EXPECT_EQ(screen->ppImage1->tag, 1);

    // The logo is the report's company's, whatever the session's: company
    // 01's report carries 01's, company 08's none.
    for (const auto& [company, logo] : {std::pair{1.0, true}, std::pair{8.0, false}, std::pair{1.0, true}}) {
        screen->DBLookupComboBox1->setKeyValue(company);
        screen->DBLookupComboBox1CloseUp(screen->DBLookupComboBox1);
        print("logo-of-the-company");
        EXPECT_EQ(hasImage(screen->ppRelatorio.pages().front(), box), logo) << company;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceReport, ExportStoresTheBooksLastPageOnlyWhenItMadePages) {
    screen->CheckBox2->setChecked(true);
    screen->CheckBox3->setChecked(true);

    // The workbook holds rows, not pages: the book's counter stays.
    const QString book = scratchFile("balancete");
    EXPECT_EQ(exportAs(0, book), "Exportação concluída! \r\nDeseja visualizar a planilha?");
    EXPECT_TRUE(QFileInfo::exists(book));
    EXPECT_EQ(paginaFinal(), 0);
    EXPECT_EQ(lastPageOfBook(1, year), 57);

    EXPECT_EQ(exportAs(1, book), "Relatório exportado com sucesso");
    const pdfread::Document pdf = pdfread::read(book + ".pdf");
    ASSERT_GE(pdf.pageCount, 2);
    EXPECT_TRUE(wordAt(pdf, "58", 1, 192.352).has_value());
    EXPECT_EQ(lastPageOfBook(1, year), 57 + pdf.pageCount);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
