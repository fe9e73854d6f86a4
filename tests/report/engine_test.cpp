// The report engine on its own: page layout in millimetres and inches,
// fonts in the PDF, and the devices' failures. The listing over the demo
// database (listing_test.cpp) covers data, events and pagination.
#include <QDialog>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <memory>
#include <report/report.h>

#include "fixtures.h"
#include "modal.h"
#include "pdf_reader.h"

using namespace report;

namespace {

QString scratchFile(const QString& name) { return QString::fromStdString(fixtures::scratchDir()) + "/" + name; }

// One page: a header with labels in the three alignments, a line, a word-wrapped
// label, and a footer; no pipeline, so the detail band prints once.
struct OnePage {
    Report report;
    Label* left;
    Label* right;
    Label* centre;
    Label* wrapped;
    Label* moved;

    OnePage() {
        report.setPaperSizeMm({210.079, 297.127});
        report.header().setHeightMm(30);
        left = report.header().add<Label>("left", "Classificação");
        left->setFont("Arial", 7);
        left->setRectMm(8.731, 5, 19.05, 3);
        right = report.header().add<Label>("right", "Balancete");
        right->setFont("Arial", 12, true);
        right->setRectMm(91.811, 8.731, 104.775, 5);
        right->setAlignment(Qt::AlignRight);
        centre = report.header().add<Label>("centre", "Centro");
        centre->setFont("Arial", 8, false, true);
        centre->setRectMm(50, 20, 100, 4);
        centre->setAlignment(Qt::AlignHCenter);
        auto* line = report.header().add<Line>("line");
        line->setRectMm(0, 14.023, report.printableRectMm().width(), 1);
        wrapped = report.detail().add<Label>(
            "wrapped", "Os dados deste relatório podem estar inconsistentes, pois houve liberação de fechamento");
        wrapped->setFont("Arial", 7);
        wrapped->setRectMm(1.852, 0, 40, 7);
        wrapped->setWordWrap(true);
        wrapped->setColor(Qt::red);
        report.detail().setHeightMm(10);
        report.footer().setHeightMm(7.144);
        moved = report.footer().add<Label>("moved", "Página:");
        moved->setFont("Arial", 8);
        moved->setRectMm(182.298, 1.323, 9.26, 3.5);
    }
};

double near(double a, double b) { return std::abs(a - b); }

}  // namespace

TEST(ReportEngine, PdfPlacesTextWhereTheDesignSaysInLiberationSansSubsets) {
    OnePage p;
    // Positions set at run time are in the report's units.
    p.report.setUnits(Units::Inches);
    p.moved->setLeft(7.0);
    p.moved->setTop(0.1);
    EXPECT_NEAR(p.moved->rectMm().left(), 177.8, 1e-9);
    EXPECT_NEAR(p.report.footer().height(), 7.144 / 25.4, 1e-12);

    const QString path = scratchFile("one-page.pdf");
    p.report.setDeviceType(kPdfDevice);
    p.report.setTextFileName(path);
    ASSERT_TRUE(p.report.print());
    const pdfread::Document doc = pdfread::read(path);
    QString why;
    EXPECT_TRUE(pdfread::crossReferenceIsExact(path, &why)) << why.toStdString();
    ASSERT_EQ(doc.pageCount, 1);
    // A PDF page is a whole number of points.
    EXPECT_NEAR(doc.pageSize.width(), 210.079, 25.4 / 72 / 2);
    EXPECT_NEAR(doc.pageSize.height(), 297.127, 25.4 / 72 / 2);

    const double m = 6.35;
    auto only = [&](const QString& text) {
        auto found = doc.find(text);
        EXPECT_EQ(found.size(), 1u) << text.toStdString();
        return found.empty() ? QRectF() : found.front().box;
    };
    const QRectF left = only("Classificação");
    EXPECT_LT(near(left.left(), m + 8.731), 0.2);
    EXPECT_LT(near(left.top(), m + 5), 0.2);
    const QRectF right = only("Balancete");
    EXPECT_LT(near(right.right(), m + 91.811 + 104.775), 0.2);
    EXPECT_LT(near(right.top(), m + 8.731), 0.2);
    const QRectF centre = only("Centro");
    EXPECT_LT(near(centre.center().x(), m + 100), 0.2);
    const QRectF moved = only("Página:");
    EXPECT_LT(near(moved.left(), m + 177.8), 0.2);
    EXPECT_LT(near(moved.top(), 297.127 - m - 7.144 + 2.54), 0.2);

    // The wrapped label breaks between words, line under line, inside its width.
    const QRectF first = only("Os");
    const QRectF next = only("inconsistentes,");
    EXPECT_LT(near(first.left(), m + 1.852), 0.2);
    EXPECT_GT(next.top(), first.top() + 1);
    for (const pdfread::Word& w : doc.words) {
        if (w.box.top() > m + 30 - 0.1 && w.box.top() < m + 37) {
            EXPECT_LT(w.box.right(), m + 1.852 + 40 + 0.2) << w.text.toStdString();
        }
    }

    // Regular, bold and italic, each a subset (a whole face is 130 KB or
    // more) named with its subset tag, in a file whose cross-reference
    // table still points at every object.
    ASSERT_EQ(doc.fonts.size(), 3u);
    for (const pdfread::Font& f : doc.fonts) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+LiberationSans").match(f.name).hasMatch());
        EXPECT_TRUE(f.embedded);
        EXPECT_TRUE(f.subset);
        EXPECT_GT(f.programSize, 0);
        EXPECT_LT(f.programSize, 40 * 1024);
    }
}

TEST(ReportEngine, DeviceFailuresAreClearErrors) {
    OnePage p;
    EXPECT_THROW(p.report.setDeviceType("Fax"), Error);
    EXPECT_EQ(p.report.deviceType(), kScreenDevice);

    p.report.setDeviceType(kPdfDevice);
    p.report.setTextFileName(scratchFile("no-such-folder/out.pdf"));
    try {
        p.report.print();
        ADD_FAILURE() << "writing into a missing folder succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(QString(e.what()).contains("no-such-folder/out.pdf")) << e.what();
    }

    // Without a print server the default printer cannot start.
    p.report.setDeviceType(kPrinterDevice);
    p.report.setShowPrintDialog(false);
    if (!p.report.printer().isValid() || p.report.printer().printerName().isEmpty()) {
        try {
            p.report.print();
            ADD_FAILURE() << "printing without a printer succeeded";
        } catch (const Error& e) {
            EXPECT_TRUE(QString(e.what()).contains("impressora")) << e.what();
        }
    }
}

// The print dialog opens over the window that asked (one of its own would
// be the application's last window when it closes); the output's hooks come
// after it is accepted, around the pages made for the printer.
TEST(ReportEngine, CancelledPrintDialogProducesNothing) {
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    OnePage p;
    QStringList steps;
    int generated = 0;
    p.report.beforePrint = [&] {
        ++generated;
        steps << "pages";
    };
    p.report.beforeOutput = [&] {
        steps << "held";
        return false;
    };
    p.report.afterOutput = [&](bool written) { steps << (written ? "written" : "failed"); };
    const QString path = scratchFile("cancelled.pdf");
    p.report.printer().setOutputFileName(path);
    p.report.setDeviceType(kPrinterDevice);
    p.report.setShowPrintDialog(true);
    fixtures::onNextModal([&](QWidget* w) {
        steps << "dialog";
        EXPECT_EQ(w->parentWidget(), &window);
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(p.report.print());
    EXPECT_EQ(steps, QStringList({"dialog"}));
    EXPECT_EQ(generated, 0);
    EXPECT_FALSE(QFile::exists(path));

    // Accepted, the same dialog prints to the chosen file.
    steps.clear();
    fixtures::onNextModal([&](QWidget* w) {
        steps << "dialog";
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_TRUE(p.report.print());
    EXPECT_EQ(steps, QStringList({"dialog", "held", "pages", "written"}));
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(p.report.lastOutputPage(), 1);
    EXPECT_EQ(pdfread::read(path).pageCount, 1);

    // Pages that cannot be sent: the hook hears of it.
    steps.clear();
    p.report.setShowPrintDialog(false);
    p.report.printer().setOutputFileName(scratchFile("no/such/folder/x.pdf"));
    EXPECT_ANY_THROW(p.report.print());
    EXPECT_EQ(steps, QStringList({"held", "pages", "failed"}));
}

// A text wider than its box is cut at the box's sides, so it never runs
// into the next column.
TEST(ReportEngine, TextWiderThanItsBoxStaysInsideIt) {
    Report report;
    report.setMarginsMm({0, 0, 0, 0});
    report.header().setHeightMm(20);
    auto* left = report.header().add<Label>("left", "DESCRIÇÃO MUITO LONGA QUE NÃO CABE NA CAIXA");
    left->setFont("Arial", 8);
    left->setRectMm(20, 5, 20, 4);
    auto* right = report.header().add<Label>("right", "1.234.567.890.123,45");
    right->setFont("Arial", 8);
    right->setRectMm(100, 12, 10, 4);
    right->setAlignment(Qt::AlignRight);
    report.generate();
    ASSERT_EQ(report.pages().size(), 1u);

    const double dpi = 300, dotsPerMm = dpi / kMmPerInch;
    const QImage page = renderPageImage(report.pages().front(), dpi);
    auto inkBetween = [&](double fromMm, double toMm, double topMm, double bottomMm) {
        for (int y = int(topMm * dotsPerMm); y < int(bottomMm * dotsPerMm); ++y)
            for (int x = int(fromMm * dotsPerMm); x < int(toMm * dotsPerMm); ++x)
                if (qGray(page.pixel(x, y)) < 128) return true;
        return false;
    };
    EXPECT_TRUE(inkBetween(20, 40, 5, 9));     // the box itself is written
    EXPECT_FALSE(inkBetween(40.3, 80, 4, 10));  // nothing past its right side
    EXPECT_TRUE(inkBetween(100, 110, 12, 16));
    EXPECT_FALSE(inkBetween(60, 99.7, 11, 17));  // nothing past a right-aligned box's left side
}

// The PDF is drawn by its own writer, not by the painter that draws the
// screen pages: both must show the same page. Large accented letters (made
// of several glyphs in the font), kerned and aligned texts, a text cut at
// its box, colours, a line and a half-transparent picture, compared in
// cells of 1 mm.
TEST(ReportEngine, PdfPageLooksLikeTheScreenPage) {
    Report report;
    report.setPaperSizeMm({210, 120});
    Band& header = report.header();
    header.setHeightMm(100);
    auto* accents = header.add<Label>("accents", "Ação Não Ç ÃÉ çõ");
    accents->setFont("Arial", 28, true);
    accents->setRectMm(5, 5, 190, 12);
    auto* kerned = header.add<Label>("kerned", "AVATAR To WAVE");
    kerned->setFont("Arial", 20);
    kerned->setRectMm(20, 25, 170, 9);
    kerned->setAlignment(Qt::AlignRight);
    auto* centred = header.add<Label>("centred", "Referência: Março");
    centred->setFont("Arial", 16, false, true);
    centred->setRectMm(20, 40, 170, 8);
    centred->setAlignment(Qt::AlignHCenter);
    centred->setColor(Qt::red);
    auto* cut = header.add<Label>("cut", "DESCRIÇÃO LONGA DEMAIS");
    cut->setFont("Arial", 16);
    cut->setRectMm(10, 55, 60, 8);
    auto* line = header.add<Line>("line", 2);
    line->setRectMm(0, 70, 190, 1);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x / 5 + y / 5) % 2) picture.setPixel(x, y, qRgba(0, 0, 200, 255));
    auto* image = header.add<Image>("image");
    image->setImage(picture);
    image->setRectMm(10, 80, 40, 20);

    const QString path = scratchFile("looks.pdf");
    report.setDeviceType(kPdfDevice);
    report.setTextFileName(path);
    ASSERT_TRUE(report.print());
    ASSERT_EQ(report.pages().size(), 1u);
    QString why;
    EXPECT_TRUE(pdfread::crossReferenceIsExact(path, &why)) << why.toStdString();

    const double dpi = 300, dotsPerMm = dpi / kMmPerInch;
    const QImage screen = renderPageImage(report.pages().front(), dpi).convertToFormat(QImage::Format_RGB32);
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
    ASSERT_TRUE(doc);
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    const poppler::image drawn = renderer.render_page(page.get(), dpi, dpi);
    ASSERT_TRUE(drawn.is_valid());
    const QImage pdf = QImage(reinterpret_cast<const uchar*>(drawn.const_data()), drawn.width(), drawn.height(),
                              drawn.bytes_per_row(), QImage::Format_ARGB32)
                           .convertToFormat(QImage::Format_RGB32);

    // Mean darkness of each colour channel per cell; a missing accent or a
    // shifted word moves a cell's mean by far more than the two renderers'
    // antialiasing does.
    const int cell = int(2 * dotsPerMm);
    double worst = 0;
    QString where;
    int inked = 0;
    for (int cy = 0; cy + cell <= std::min(screen.height(), pdf.height()); cy += cell)
        for (int cx = 0; cx + cell <= std::min(screen.width(), pdf.width()); cx += cell) {
            double sum[2][3] = {};
            for (int y = cy; y < cy + cell; ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(pdf.constScanLine(y));
                for (int x = cx; x < cx + cell; ++x) {
                    sum[0][0] += 255 - qRed(a[x]), sum[0][1] += 255 - qGreen(a[x]), sum[0][2] += 255 - qBlue(a[x]);
                    sum[1][0] += 255 - qRed(b[x]), sum[1][1] += 255 - qGreen(b[x]), sum[1][2] += 255 - qBlue(b[x]);
                }
            }
            const double n = double(cell * cell);
            if (sum[0][0] + sum[0][1] + sum[0][2] > 30 * n) ++inked;
            for (int c = 0; c < 3; ++c) {
                const double d = std::abs(sum[0][c] - sum[1][c]) / n;
                if (d > worst) {
                    worst = d;
                    where = QString("%1 mm, %2 mm").arg(cx / dotsPerMm, 0, 'f', 0).arg(cy / dotsPerMm, 0, 'f', 0);
                }
            }
        }
    EXPECT_GT(inked, 60);
    EXPECT_LT(worst, 60) << "at " << where.toStdString();
}
