// The chart-of-accounts listing over the demo database: data from two
// pipelines, band events, stretching and growing detail bands, two passes,
// page numbers, the page limit, and the same pages on every device.
#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <data/database.h>
#include <gtest/gtest.h>
#include <report/viewer.h>
#include <ui/format.h>

#include "fixtures.h"
#include "pdf_reader.h"
#include "test_report.h"

using namespace report;
using testreport::ChartListing;

namespace {

// Both values repeat the paper and margin settings of ChartListing in millimetres. Boxes read back
// are measured from the page's corner, while the design places elements inside their bands, so
// each expected position adds the margin: the title at 8.731 in the header is looked for at 6.35 +
// 8.731 = 15.081.
constexpr double kMargin = 6.35;
constexpr double kPaperHeight = 297.127;

QString scratchFile(const QString& name) { return QString::fromStdString(fixtures::scratchDir()) + "/" + name; }

// One database object serves the whole suite, while each test builds its own ChartListing, so
// changed settings and event state do not pass from one test to the next.
class Listing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db = new data::Database("Data_Base");
        db->setParams({QString::fromStdString("SERVER NAME=" + fixtures::demoDatabase()),
                       QString::fromStdString("USER NAME=" + fixtures::demoUser()),
                       QString::fromStdString("PASSWORD=" + fixtures::demoPassword())});
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }

    // Leaves the listing set to the PDF device, so a test that wants another output has to change
    // the device afterwards. A failed print is recorded without stopping here; if no readable file
    // results, the read throws.
    pdfread::Document printPdf(ChartListing& listing, const QString& name) {
        const QString path = scratchFile(name);
        listing.report.setDeviceType(kPdfDevice);
        listing.report.setTextFileName(path);
        EXPECT_TRUE(listing.report.print());
        return pdfread::read(path);
    }

    static data::Database* db;
};

data::Database* Listing::db = nullptr;

// The one word `text` on `page` whose top lies nearest `top`.
std::optional<pdfread::Word> wordAt(const pdfread::Document& doc, int page, const QString& text) {
    // The match is on the whole word, punctuation included, and the first hit in the document's
    // word order is taken. A text that occurs several times on a page therefore gives its earliest
    // word.
    auto found = doc.find(text, page);
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace

TEST_F(Listing, PdfCarriesEveryPartOfTheDesign) {
    ChartListing listing;
    // An offset makes the footer's own number differ from the physical page: page 1 shows "Página:
    // 58", so the two cannot be mistaken for each other.
    listing.pageOffset = 57;
    listing.open();
    const int rows = listing.accounts.recordCount();
    ASSERT_GT(rows, 100);
    const pdfread::Document doc = printPdf(listing, "listing.pdf");
    const int pages = doc.pageCount;
    ASSERT_GE(pages, 2);
    EXPECT_EQ(int(listing.report.pages().size()), pages);

    const QString companyName = listing.company.fieldByName("RAZAO_SOCIAL").asString();
    // Formatted from the report's own printing time rather than the clock, so a minute that passes
    // during the test cannot break the comparison.
    const QString issued = ui::formatDateTime(listing.report.printDateTime(), "dd/mm/yyyy hh:nn");
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString text = doc.pageText(p);
        EXPECT_TRUE(text.contains("Plano de Contas"));
        EXPECT_TRUE(text.contains("Empresa: " + companyName));
        EXPECT_TRUE(text.contains("Emissão: " + issued));
        // Two passes: the count is known on the first page already; the
        // footer event's offset shows on every page.
        EXPECT_TRUE(text.contains(QString("%1 / %2").arg(p).arg(pages)));
        EXPECT_TRUE(text.contains(QString("Página: %1").arg(p + 57)));
        // Comparing two booleans checks both directions at once: the text has to be on the one
        // page named and absent from all the others.
        EXPECT_EQ(text.contains("Somente na primeira folha"), p == 1);
        EXPECT_EQ(text.contains("Total de contas:"), p == pages);
        // Header and footer sit where the design puts them.
        const auto title = wordAt(doc, p, "Plano");
        ASSERT_TRUE(title);
        EXPECT_NEAR(title->box.top(), kMargin + 8.731, 0.2);
        const auto pageLabel = wordAt(doc, p, "Página:");
        ASSERT_TRUE(pageLabel);
        EXPECT_NEAR(pageLabel->box.left(), kMargin + 182.298, 0.2);
        // The footer is anchored to the bottom margin, so its top is the paper height less margin
        // and band height; 1.323 is the label's place inside the band.
        EXPECT_NEAR(pageLabel->box.top(), kPaperHeight - kMargin - ChartListing::kFooterHeight + 1.323, 0.2);
    }
    EXPECT_TRUE(doc.pageText(pages).contains(QString("Total de contas: %1").arg(rows)));
    // The footer event stores this value each time it runs, so after the print it holds what the
    // last footer computed.
    EXPECT_EQ(listing.lastPageNumber, pages + 57);

    // The right edge of a right-aligned title, and captions placed in inches.
    const auto contas = wordAt(doc, 1, "Contas");
    ASSERT_TRUE(contas);
    // Left edge plus width of the title's rectangle gives the right edge the text must end at:
    // 6.35 + 91.811 + 104.775 = 202.936.
    EXPECT_NEAR(contas->box.right(), kMargin + 91.811 + 104.775, 0.2);
    const auto caption = wordAt(doc, 1, "Descrição");
    ASSERT_TRUE(caption);
    EXPECT_NEAR(caption->box.left(), kMargin + 48, 0.2);
    // The captions are designed at top 0, so this position is reached only if the report's first
    // event has moved them before the header is laid out.
    EXPECT_NEAR(caption->box.top(), kMargin + ChartListing::kCaptionTopInches * 25.4, 0.2);

    // Rows of the upper levels print with a gap above them in a taller band;
    // the band goes back to its height after them.
    const double body = kMargin + ChartListing::kHeaderHeight;
    const double gap = ChartListing::kUpperGapInches * 25.4;
    const double upper = ChartListing::kUpperHeightInches * 25.4;
    // The first two rows each take the taller band and start one gap below its top. The third
    // starts right after those two bands with no gap, and the fourth one normal detail height
    // lower, which shows that both height and field tops were restored.
    const struct {
        const char* classification;
        double top;
    } rowsAt[] = {{"1", body + gap},
                  {"1.1", body + upper + gap},
                  {"1.1.01", body + 2 * upper},
                  {"1.1.01.001", body + 2 * upper + ChartListing::kDetailHeight}};
    for (const auto& r : rowsAt) {
        const auto word = wordAt(doc, 1, r.classification);
        ASSERT_TRUE(word) << r.classification;
        EXPECT_NEAR(word->box.left(), kMargin + 8.731, 0.2) << r.classification;
        EXPECT_NEAR(word->box.top(), r.top, 0.2) << r.classification;
    }

    // Amounts take the display format: no minus sign, Brazilian separators.
    std::map<QString, int> amounts;
    // Picks the amount column by its right edge, since the texts are right-aligned: the field ends
    // at 120 + 30 = 150 from the margin. The vertical limits keep header and footer words out.
    for (const pdfread::Word& w : doc.words)
        if (w.box.right() > kMargin + 140 && w.box.right() < kMargin + 150.2 && w.box.top() > body &&
            w.box.bottom() < kPaperHeight - kMargin - ChartListing::kFooterHeight)
            ++amounts[w.text];
    // The query computes CONTA * 1234.5 - 3703.5: account 2 gives -1234.5, account 4 gives 1234.5
    // and account 3 gives 0. The first two print alike because the format drops the sign.
    EXPECT_GE(amounts["1.234,50"], 2);  // accounts 2 and 4
    EXPECT_GE(amounts["0,00"], 1);      // account 3
    for (const auto& [text, count] : amounts)
        EXPECT_TRUE(QRegularExpression("^\\d{1,3}(\\.\\d{3})*,\\d\\d$").match(text).hasMatch()) << text.toStdString();

    // Arial comes out as Liberation Sans, embedded with only the glyphs used:
    // a whole face is 130 KB or more.
    ASSERT_EQ(doc.fonts.size(), 3u);
    // The three fonts are the regular, bold and italic faces; no element of the design is both
    // bold and italic. A program size of 0 means that no length was found for the font.
    for (const pdfread::Font& f : doc.fonts) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+LiberationSans").match(f.name).hasMatch());
        EXPECT_TRUE(f.embedded && f.subset);
        EXPECT_GT(f.programSize, 0);
        EXPECT_LT(f.programSize, 40 * 1024);
    }
}

TEST_F(Listing, LongDescriptionsStretchTheirRow) {
    ChartListing listing;
    listing.open();
    const pdfread::Document doc = printPdf(listing, "stretch.pdf");
    // "(-) Depreciação de Máquinas e Equipamentos" does not fit its 40 mm at
    // 6 points: it takes two lines and pushes the next account down.
    std::optional<pdfread::Word> row, next;
    // The search stops at the first page that holds the row, and the next account is looked up on
    // that same page. Were the two split by a page break, `next` would stay empty and the
    // assertion below would fail.
    for (int p = 1; p <= doc.pageCount && !row; ++p) {
        row = wordAt(doc, p, "1.2.02.002.0002");
        next = wordAt(doc, p, "1.2.02.002.0003");
    }
    ASSERT_TRUE(row && next);
    ASSERT_EQ(row->page, next->page);
    const double lineHeight = listing.description->lineHeightMm();
    // Makes sure two lines really exceed the normal band height; otherwise the distance measured
    // next could come from the unstretched band.
    EXPECT_GT(2 * lineHeight, ChartListing::kDetailHeight);
    EXPECT_NEAR(next->box.top() - row->box.top(), 2 * lineHeight, 0.2);
    // Looks for the wrapped second line: a word one line height below the row's top, inside the
    // description column, which runs from 48 to 48 + 40 = 88.
    bool continued = false;
    for (const pdfread::Word& w : doc.words)
        if (w.page == row->page && std::abs(w.box.top() - (row->box.top() + lineHeight)) < 0.2 &&
            w.box.left() >= kMargin + 48 - 0.1 && w.box.right() <= kMargin + 88 + 0.2)
            continued = true;
    EXPECT_TRUE(continued);
}

TEST_F(Listing, PrinterPdfAndScreenPagesAreTheSame) {
    ChartListing listing;
    listing.open();
    const pdfread::Document direct = printPdf(listing, "direct.pdf");

    const QString printed = scratchFile("printer.pdf");
    listing.report.printer().setOutputFileName(printed);
    listing.report.setDeviceType(kPrinterDevice);
    // The run is unattended, so the print must not wait for an answer to a dialog.
    listing.report.setShowPrintDialog(false);
    ASSERT_TRUE(listing.report.print());
    const pdfread::Document viaPrinter = pdfread::read(printed);

    listing.report.setDeviceType(kScreenDevice);
    ASSERT_TRUE(listing.report.print());
    const std::vector<Page>& screen = listing.report.pages();

    // The printing time may move on between the outputs; everything else stays.
    const QRectF issued = listing.issued->rectMm().translated(kMargin, kPaperHeight - kMargin - ChartListing::kFooterHeight)
                              .adjusted(-0.5, -0.5, 0.5, 0.5);
    // Leaves out words that start inside the issue time's rectangle, which was moved from footer
    // to page coordinates and widened by 0.5 mm on each side to absorb rounding.
    auto comparable = [&](const pdfread::Word& w) { return !issued.contains(w.box.topLeft()); };
    ASSERT_EQ(direct.pageCount, viaPrinter.pageCount);
    ASSERT_EQ(int(screen.size()), direct.pageCount);
    std::vector<pdfread::Word> a, b;
    std::copy_if(direct.words.begin(), direct.words.end(), std::back_inserter(a), comparable);
    std::copy_if(viaPrinter.words.begin(), viaPrinter.words.end(), std::back_inserter(b), comparable);
    // Has to stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_NEAR(a[i].box.left(), b[i].box.left(), 0.05) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].box.top(), b[i].box.top(), 0.05) << a[i].text.toStdString();
    }

    // The screen pages hold the same words, page by page.
    for (int p = 1; p <= direct.pageCount; ++p) {
        // A text item may hold several words, so it is split at blanks to match the PDF's single
        // words. Sorting removes the difference between element order and reading order, while
        // repeated words still have to occur equally often.
        QStringList onScreen, inPdf;
        for (const PageItem& item : screen[std::size_t(p - 1)].items) {
            const auto* t = std::get_if<TextItem>(&item);
            if (t && !issued.contains(t->rect.topLeft())) onScreen << t->text.split(' ', Qt::SkipEmptyParts);
        }
        for (const pdfread::Word& w : a)
            if (w.page == p) inPdf << w.text;
        onScreen.sort();
        inPdf.sort();
        EXPECT_EQ(onScreen, inPdf) << "page " << p;
    }
    const QString png = scratchFile("listing-page1.png");
    ASSERT_TRUE(renderPageImage(screen.front(), 100).save(png));
}

TEST_F(Listing, PageLimitStopsThePagesAndCountsOnlyThose) {
    ChartListing listing;
    listing.open();
    listing.report.setPageLimit(1);
    const pdfread::Document doc = printPdf(listing, "limited.pdf");
    ASSERT_EQ(doc.pageCount, 1);
    // The total printed after the slash is that of the limited run, not of the whole listing, and
    // the summary with its account total is not reached.
    EXPECT_TRUE(doc.pageText(1).contains("1 / 1"));
    EXPECT_FALSE(doc.pageText(1).contains("Total de contas:"));
    EXPECT_EQ(listing.report.pageLimit(), 1);

    // The limit that the pipeline's last-row event sets holds for that print only.
    listing.report.setPageLimit(0);
    // Printing the same listing again shows that the earlier limit and event state do not carry
    // over once the limit is back to 0.
    const pdfread::Document full = printPdf(listing, "full.pdf");
    EXPECT_GT(full.pageCount, 1);
    EXPECT_EQ(listing.report.pageLimit(), 0);
    // The logo's tag stays set after the first print, so the second one reuses the image.
    EXPECT_EQ(listing.logoLoads, 1);
}

TEST_F(Listing, DataFailuresEndThePrintAndLeaveTheReportUsable) {
    ChartListing listing;
    listing.open();
    listing.report.setDeviceType(kScreenDevice);
    ASSERT_TRUE(listing.report.print());
    // Pages must exist before the failing run; without them the later check that they are gone
    // would prove nothing.
    ASSERT_FALSE(listing.report.pages().empty());

    listing.description->setField("NO_SUCH_FIELD");
    // A try block instead of EXPECT_THROW, because the message is checked as well: it has to name
    // the missing field.
    try {
        listing.report.print();
        ADD_FAILURE() << "an unknown field printed";
    } catch (const Error& e) {
        EXPECT_TRUE(QString(e.what()).contains("NO_SUCH_FIELD")) << e.what();
    }
    EXPECT_FALSE(listing.report.generating());
    EXPECT_TRUE(listing.report.pages().empty()) << "the previous run's pages outlived the failed one";

    // The valid field name goes back first, so that the next exception can only be put down to the
    // closed query.
    listing.description->setField("DESCRICAO");
    listing.accounts.close();
    EXPECT_THROW(listing.report.print(), Error);

    // Reopening the query is all that is needed: the same report object prints in full again after
    // two failures.
    listing.accounts.open();
    EXPECT_TRUE(listing.report.print());
    EXPECT_GE(listing.report.pages().size(), 2u);
}
