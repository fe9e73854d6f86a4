/*
 * Lays bands out into pages held in memory and sends those pages to a printer or a PDF file.
 * generate() runs a Pass once, or twice so that the page count is known while the final pages are
 * laid out, and stores the result in m_pages. print() generates afresh, while output() reuses
 * pages that exist. toPrinter() and toPdf() only read m_pages, so a generation has to come first.
 * Layout works in millimetres.
 */
#include "report/report.h"

#include "pdf_fonts.h"
#include "pdf_writer.h"
#include "report/texts.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

// --- Band ------------------------------------------------------------------

Band::Band(Report* report, Kind kind) : m_report(report), m_kind(kind) {}

// Heights are stored in millimetres and seen in the report's units: with inches, setHeight(2)
// stores 50.8 and height() gives back 2.
double Band::height() const { return m_report->fromMm(m_height); }
void Band::setHeight(double value) { m_height = m_report->toMm(value); }

void Band::adopt(std::unique_ptr<Element> element) {
    // The back pointer is set before the move, after which `element` is null.
    element->m_band = this;
    m_elements.push_back(std::move(element));
}

Element* Band::find(const QString& name) const {
    // The first match in insertion order wins when names repeat; the band keeps ownership of what
    // is returned.
    for (const auto& e : m_elements)
        if (e->name() == name) return e.get();
    return nullptr;
}

// The band grows to hold its visible stretching texts but never shrinks below its set height: with
// a height of 10 mm, such a text at top 6 that needs 9 gives 15.
double Band::printHeightMm() const {
    double h = m_height;
    for (const auto& e : m_elements) {
        const auto* text = dynamic_cast<const TextElement*>(e.get());
        if (text && text->stretch() && text->isVisible())
            h = std::max(h, text->rectMm().top() + text->printHeightMm());
    }
    return h;
}

// --- Report ----------------------------------------------------------------

Report::Report(QObject* parent) : QObject(parent) {}
Report::~Report() = default;

QSizeF Report::pageSizeMm() const {
    // m_paperSize is the portrait size; landscape swaps it, so 210 x 297 becomes 297 x 210.
    return m_orientation == Orientation::Portrait ? m_paperSize : m_paperSize.transposed();
}

QRectF Report::printableRectMm() const {
    return QRectF(QPointF(0, 0), pageSizeMm()).marginsRemoved(m_margins);
}

double Report::toMm(double value) const { return m_units == Units::Inches ? value * kMmPerInch : value; }
double Report::fromMm(double mm) const { return m_units == Units::Inches ? mm / kMmPerInch : mm; }

Element* Report::findElement(const QString& name) const {
    // A name used in two bands resolves to the one that comes earlier in this order.
    for (const Band* band : {&m_header, &m_detail, &m_footer, &m_summary})
        if (Element* e = band->find(name)) return e;
    return nullptr;
}

void Report::setDeviceType(const QString& device) {
    if (device != kScreenDevice && device != kPrinterDevice && device != kPdfDevice)
        throw Error(QString("Dispositivo de saída desconhecido: \"%1\".").arg(device));
    m_deviceType = device;
}

QPrinter& Report::printer() {
    // Created on first use and then kept, so a printer chosen in one dialog still applies to the
    // next job.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// --- Producing pages -------------------------------------------------------

namespace {

// Thrown inside a pass when the page limit stops it.
struct LimitReached {};

}  // namespace

// One run over the data that fills `pages`. y is the layout cursor, in millimetres from the top
// edge of the page, and bodyPrinted tells whether the current page holds a body band yet. Page
// number, limit and bands belong to the report, so event handlers can change them during the pass.
class Report::Pass {
public:
    Pass(Report& report, std::vector<Page>& pages) : r(report), pages(pages) {}

    void run() {
        pages.clear();
        r.m_currentPage = 0;
        try {
            startPage();
            // Without a pipeline the detail prints once. With an empty one it does not print and
            // onLast is not called, but the summary still prints.
            if (Pipeline* pipeline = r.m_pipeline) {
                bool any = false;
                for (pipeline->first(); !pipeline->eof(); pipeline->next()) {
                    printBody(r.m_detail);
                    any = true;
                }
                if (any && pipeline->onLast) pipeline->onLast();
            } else {
                printBody(r.m_detail);
            }
            printBody(r.m_summary);
            finishPage();
        } catch (const LimitReached&) {
        }
    }

private:
    QRectF area() const { return r.printableRectMm(); }

    double bodyBottom() const {
        return area().bottom() - (r.m_footer.isVisible() ? r.m_footer.heightMm() : 0.0);
    }

    void place(const Band& band, double top) {
        // The first of two passes only counts the pages.
        if (r.m_twoPass && r.m_pass == 1) return;
        const QPointF origin(area().left(), top);
        for (const auto& e : band.elements()) e->produce(origin, pages.back());
    }

    void startPage() {
        // The last page's item count serves as a guess for the new page, to spare reallocations;
        // it must be read before push_back changes what back() means.
        const std::size_t itemsBefore = pages.empty() ? 0 : pages.back().items.size();
        pages.push_back(Page{++r.m_currentPage, r.pageSizeMm(), {}});
        pages.back().items.reserve(itemsBefore);
        emit r.statusChanged((r.m_pass == 1 && r.m_twoPass ? texts().calculating : texts().generating)
                                 .arg(r.m_currentPage));
        // Set before the early returns below, so a page without a header starts its body at the
        // top margin.
        y = area().top();
        bodyPrinted = false;
        Band& header = r.m_header;
        if (!header.isVisible()) return;
        if (header.beforePrint) header.beforePrint();
        // beforePrint may have hidden the band, so visibility is tested again. The height is also
        // measured only after it, since the handler may have changed the texts. Footer and body
        // bands follow the same order.
        if (!header.isVisible()) return;
        place(header, y);
        y += header.printHeightMm();
        if (header.afterPrint) header.afterPrint();
    }

    void finishPage() {
        Band& footer = r.m_footer;
        if (!footer.isVisible()) return;
        if (footer.beforePrint) footer.beforePrint();
        if (!footer.isVisible()) return;
        // The footer hangs from the bottom margin: with the area ending at 287 and a height of 12,
        // it starts at 275.
        place(footer, area().bottom() - footer.printHeightMm());
        if (footer.afterPrint) footer.afterPrint();
    }

    void newPage() {
        // The footer prints before the limit is tested, so the last allowed page is complete. With
        // a limit of 3 the throw comes when page 4 would start; 0 means no limit.
        finishPage();
        if (r.m_pageLimit > 0 && r.m_currentPage >= r.m_pageLimit) throw LimitReached{};
        startPage();
    }

    void printBody(Band& band) {
        if (!band.isVisible()) return;
        if (band.beforePrint) band.beforePrint();
        if (!band.isVisible()) return;
        // Measured after the handler, so m_currentPage is still the old page's number there even
        // if the band then moves on. The 1e-6 below absorbs rounding in the summed heights, so
        // bands that fill the page exactly cause no break.
        const double height = band.printHeightMm();
        // A band taller than an empty page still prints, on a page of its own.
        if (bodyPrinted && y + height > bodyBottom() + 1e-6) newPage();
        place(band, y);
        y += height;
        bodyPrinted = true;
        if (band.afterPrint) band.afterPrint();
    }

    Report& r;
    std::vector<Page>& pages;
    double y = 0;
    bool bodyPrinted = false;
};

void Report::runPass(std::vector<Page>& pages) { Pass(*this, pages).run(); }

void Report::generate() {
    // Stops a handler from starting a generation inside another. The test comes before Reset
    // exists, so the refused call does not clear the outer one's flag.
    if (m_generating) throw Error(QString("O relatório já está sendo gerado."));
    m_generating = true;
    const int designLimit = m_pageLimit;
    // Restores the state on every way out, exceptions included, and undoes changes that handlers
    // made to the page limit.
    struct Reset {
        Report& r;
        int limit;
        ~Reset() {
            r.m_generating = false;
            r.m_pass = 0;
            r.m_pageLimit = limit;
        }
    } reset{*this, designLimit};

    // The last run's pages go first: a generation that fails must leave
    // nothing behind that could be shown or printed as its own.
    if (!m_pages.empty()) {
        m_pages.clear();
        emit pagesCleared();
    }
    m_printDateTime = QDateTime::currentDateTime();
    // Handlers see 0 as the page count in a first or only pass, and the counted total in the
    // second.
    m_pageCount = 0;
    if (beforePrint) beforePrint();

    // Built apart and moved into m_pages only when complete, so an exception from a handler or the
    // pipeline leaves the report without pages.
    std::vector<Page> pages;
    if (m_twoPass) {
        // The first pass only counts; whatever its events changed is put back
        // so that the second lays out the very same pages.
        const Band* bands[] = {&m_header, &m_detail, &m_footer, &m_summary};
        // Flat lists, filled and read back in the same band and element order, so b and s find
        // each state by position. This relies on no element being added or removed during the
        // pass.
        std::vector<std::pair<double, bool>> bandStates;
        std::vector<Element::State> elementStates;
        for (const Band* band : bands) {
            bandStates.emplace_back(band->heightMm(), band->isVisible());
            for (const auto& e : band->elements()) elementStates.push_back(e->saveState());
        }
        m_pass = 1;
        runPass(pages);
        m_pageCount = int(pages.size());
        std::size_t b = 0, s = 0;
        for (Band* band : {&m_header, &m_detail, &m_footer, &m_summary}) {
            band->setHeightMm(bandStates[b].first);
            band->setVisible(bandStates[b++].second);
            for (const auto& e : band->elements()) e->restoreState(elementStates[s++]);
        }
        m_pageLimit = designLimit;
    }
    m_pass = m_twoPass ? 2 : 1;
    runPass(pages);
    m_pageCount = int(pages.size());
    m_pages = std::move(pages);
    emit pagesGenerated();
}

// --- Devices ---------------------------------------------------------------

bool Report::print() {
    if (m_deviceType == kPrinterDevice) {
        // The printer is settled before generating, so a cancelled dialog costs no run and leaves
        // the earlier pages in place. The page count is not known yet, hence 0.
        if (!preparePrinter(0)) return false;
        generate();
        toPrinter();
        return true;
    }
    generate();
    if (m_deviceType == kPdfDevice) toPdf();
    return true;
}

bool Report::output(const QString& device) {
    if (device != kScreenDevice && device != kPrinterDevice && device != kPdfDevice)
        throw Error(QString("Dispositivo de saída desconhecido: \"%1\".").arg(device));
    if (device == kPrinterDevice) {
        if (!preparePrinter(int(m_pages.size()))) return false;
        if (m_pages.empty()) generate();
        toPrinter();
        return true;
    }
    if (m_pages.empty()) generate();
    if (device == kPdfDevice) toPdf();
    return true;
}

bool Report::preparePrinter(int knownPages) {
    QPrinter& p = printer();
    p.setDocName(m_documentName);
    // The origin is the paper's edge, because the items' positions already include the report's
    // margins.
    p.setFullPage(true);
    p.setPageSize(QPageSize(m_paperSize, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    p.setPageOrientation(m_orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    // Drops a page range left on this shared printer by an earlier dialog.
    p.setPrintRange(QPrinter::AllPages);
    bool showDialog = m_showPrintDialog;
    if (!showDialog) {
        // A file chosen in an earlier dialog was meant for that job; without this step a later run
        // without a dialog would write to it again. An output file with another name is left
        // alone.
        if (!m_dialogFile.isEmpty() && p.outputFileName() == m_dialogFile) {
            p.setOutputFileName(QString());
            p.setPrinterName(QPrinterInfo::defaultPrinterName());
        }
        // Output to a file needs no printer; otherwise the printer must still be in the system's
        // list.
        const bool reachable = !p.outputFileName().isEmpty() ||
                               (!p.printerName().isEmpty() && QPrinterInfo::availablePrinterNames().contains(p.printerName()));
        if (!reachable) {
            if (!noPrinter) throw Error(texts().noPrinter);
            // A handler that returns true leads to the dialog, even with m_showPrintDialog off;
            // false cancels the job.
            if (!noPrinter()) return false;
            showDialog = true;
        }
    }
    m_dialogFile.clear();
    if (!showDialog) return true;
    QPrintDialog dialog(&p);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // 9999 stands in while the page count is unknown; toPrinter() cuts the range's end to the
    // pages that exist.
    dialog.setMinMax(1, knownPages > 0 ? knownPages : 9999);
    if (dialog.exec() != QDialog::Accepted) return false;
    m_dialogFile = p.outputFileName();
    return true;
}

void Report::toPrinter() {
    QPrinter& p = printer();
    int from = 1, to = int(m_pages.size());
    // With 5 pages, a chosen range of 4 to 9 prints 4 and 5.
    if (p.printRange() == QPrinter::PageRange && p.fromPage() > 0) {
        from = std::max(1, p.fromPage());
        to = std::min(to, p.toPage() > 0 ? p.toPage() : to);
    }
    QPainter painter;
    if (!painter.begin(&p)) {
        const QString name = p.outputFileName().isEmpty() ? p.printerName() : p.outputFileName();
        throw Error(name.isEmpty() ? texts().noPrinter : texts().cannotPrintTo.arg(name));
    }
    const double dotsPerMm = p.resolution() / kMmPerInch;
    for (int i = from; i <= to; ++i) {
        // An active painter already has its first page, so newPage() comes only between pages;
        // calling it first would leave a blank sheet. The PDF loop follows the same rule.
        if (i > from) p.newPage();
        renderPage(m_pages[std::size_t(i - 1)], painter, dotsPerMm);
    }
    painter.end();
}

void Report::toPdf() {
    if (m_textFileName.isEmpty()) throw Error(QString("Não foi informado o arquivo PDF de saída."));
    // Written beside the target and renamed over it once complete, so a
    // failure never leaves a partial file in place of an earlier one.
    QSaveFile file(m_textFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(texts().cannotWrite.arg(m_textFileName));
    if (const std::optional<QByteArray> pdf = writePdf(m_pages, m_documentName)) {
        if (file.write(*pdf) != pdf->size() || !file.commit())
            throw Error(texts().cannotWrite.arg(m_textFileName));
        return;
    }
    // Pages this writer does not draw faithfully go through Qt's engine,
    // made in memory first: the fonts' names are completed before it is written.
    QBuffer made;
    made.open(QIODevice::WriteOnly);
    QPdfWriter writer(&made);
    constexpr int kPdfDpi = 1200;
    writer.setResolution(kPdfDpi);
    writer.setTitle(m_documentName);
    // Zero margins, since positions already include the report's own; ExactMatch keeps the given
    // size rather than a near standard one.
    writer.setPageLayout(QPageLayout(QPageSize(m_paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     m_orientation == Orientation::Portrait ? QPageLayout::Portrait
                                                                            : QPageLayout::Landscape,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(texts().cannotWrite.arg(m_textFileName));
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (i > 0) writer.newPage();
        // 1200 / 25.4 is about 47.24 dots per millimetre.
        renderPage(m_pages[i], painter, kPdfDpi / kMmPerInch);
    }
    // Ending the painter completes the document, so made.data() may be read only after this.
    if (!painter.end()) throw Error(texts().cannotWrite.arg(m_textFileName));
    const QByteArray pdf = tagFontSubsets(made.data());
    if (file.write(pdf) != pdf.size() || !file.commit())
        throw Error(texts().cannotWrite.arg(m_textFileName));
}

}  // namespace report
