// The report engine on its own: page layout in millimetres and inches,
// fonts in the PDF, and the devices' failures. The listing over the demo
// database (listing_test.cpp) covers data, events and pagination.
#include <QDialog>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>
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

TEST(ReportEngine, CancelledPrintDialogProducesNothing) {
    OnePage p;
    int generated = 0;
    p.report.beforePrint = [&] { ++generated; };
    const QString path = scratchFile("cancelled.pdf");
    p.report.printer().setOutputFileName(path);
    p.report.setDeviceType(kPrinterDevice);
    p.report.setShowPrintDialog(true);
    bool seen = false;
    fixtures::onNextModal([&](QWidget* w) {
        seen = true;
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(p.report.print());
    EXPECT_TRUE(seen);
    EXPECT_EQ(generated, 0);
    EXPECT_FALSE(QFile::exists(path));

    // Accepted, the same dialog prints to the chosen file.
    fixtures::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_TRUE(p.report.print());
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(pdfread::read(path).pageCount, 1);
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

    const double dpi = 200, dotsPerMm = dpi / kMmPerInch;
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
