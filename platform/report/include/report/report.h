// A banded report: page setup, header, detail, footer and summary bands,
// the data pipeline that drives the detail band, events, two passes and the
// output devices ("Screen", "Printer", "PDFFile").
#pragma once

#include <QDateTime>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "report/elements.h"
#include "report/page.h"
#include "report/pipeline.h"

class QPrinter;

namespace report {

// An output or data failure, with a message for the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class Units { Millimetres, Inches };
enum class Orientation { Portrait, Landscape };

inline const QString kScreenDevice = QStringLiteral("Screen");
inline const QString kPrinterDevice = QStringLiteral("Printer");
inline const QString kPdfDevice = QStringLiteral("PDFFile");

class Band {
public:
    enum class Kind { Header, Detail, Footer, Summary };

    Band(Report* report, Kind kind);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    Kind kind() const { return m_kind; }
    Report* report() const { return m_report; }

    // In the report's units; the height may change between printings.
    double height() const;
    void setHeight(double value);
    double heightMm() const { return m_height; }
    void setHeightMm(double mm) { m_height = mm; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Creates an element owned by the band.
    template <typename T, typename... Args>
    T* add(Args&&... args) {
        auto element = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = element.get();
        adopt(std::move(element));
        return raw;
    }
    const std::vector<std::unique_ptr<Element>>& elements() const { return m_elements; }
    Element* find(const QString& name) const;

    // The height the band takes when printed now: its own height, or more
    // when a stretching element needs it (mm).
    double printHeightMm() const;

    std::function<void()> beforePrint;
    std::function<void()> afterPrint;

private:
    void adopt(std::unique_ptr<Element> element);

    Report* m_report;
    Kind m_kind;
    double m_height = 0;
    bool m_visible = true;
    std::vector<std::unique_ptr<Element>> m_elements;
};

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject* parent = nullptr);
    ~Report() override;

    // Page setup. The paper size is given upright; the orientation turns it.
    QSizeF paperSizeMm() const { return m_paperSize; }
    void setPaperSizeMm(const QSizeF& size) { m_paperSize = size; }
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    QMarginsF marginsMm() const { return m_margins; }
    void setMarginsMm(const QMarginsF& margins) { m_margins = margins; }
    QSizeF pageSizeMm() const;        // as oriented
    QRectF printableRectMm() const;   // inside the margins

    Units units() const { return m_units; }
    void setUnits(Units units) { m_units = units; }
    double toMm(double value) const;
    double fromMm(double mm) const;

    Band& header() { return m_header; }
    Band& detail() { return m_detail; }
    Band& footer() { return m_footer; }
    Band& summary() { return m_summary; }
    // The element of that name in any band, or nullptr.
    Element* findElement(const QString& name) const;

    // The pipeline traversed for the detail band (not owned); without one,
    // the detail band prints once.
    Pipeline* dataPipeline() const { return m_pipeline; }
    void setDataPipeline(Pipeline* pipeline) { m_pipeline = pipeline; }

    // With two passes the first one only counts the pages, so the page count
    // is known on every page of the second.
    bool twoPass() const { return m_twoPass; }
    void setTwoPass(bool twoPass) { m_twoPass = twoPass; }

    // Stops the pages after this many (0: no limit). A limit set by an event
    // holds for the rest of that pass; the design value returns afterwards.
    int pageLimit() const { return m_pageLimit; }
    void setPageLimit(int pages) { m_pageLimit = pages; }

    QString documentName() const { return m_documentName; }
    void setDocumentName(const QString& name) { m_documentName = name; }

    // Output: device by name, file name for "PDFFile", the print dialog for "Printer".
    QString deviceType() const { return m_deviceType; }
    void setDeviceType(const QString& device);  // throws for an unknown name
    QString textFileName() const { return m_textFileName; }
    void setTextFileName(const QString& path) { m_textFileName = path; }
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setShowPrintDialog(bool show) { m_showPrintDialog = show; }
    // The printer of the "Printer" device (made on first use). A file chosen
    // in the print dialog is the target of that print only: a later print
    // without the dialog goes to the printer again.
    QPrinter& printer();
    // Asked when a print without the dialog finds no printer to reach:
    // true opens the print dialog, false cancels the print. Without it the
    // print fails with an error.
    std::function<bool()> noPrinter;

    // Events.
    std::function<void()> beforePrint;  // once per print, before the passes
    // Around each output to paper or to a file (not the screen): after the
    // print dialog was accepted and before the pages are produced for it,
    // `beforeOutput` may claim what the pages need; it answers true when
    // pages already produced (for the screen) are out of date and must be
    // made again. `afterOutput` follows once the device holds the pages
    // (true) or when producing or sending them failed (false).
    std::function<bool()> beforeOutput;
    std::function<void(bool written)> afterOutput;

    // While pages are produced: the page being made, the pass (1 or 2) and
    // the page count (known in the second pass; 0 before).
    bool generating() const { return m_generating; }
    int currentPage() const { return m_currentPage; }
    int pass() const { return m_pass; }
    int absolutePageCount() const { return m_pageCount; }
    QDateTime printDateTime() const { return m_printDateTime; }

    // Produces the pages and sends them to the device of deviceType(). For
    // "Screen" the pages stay in pages() for the viewer. Returns false when
    // the user cancelled the print dialog. Throws report::Error when the
    // device cannot be used; events may throw anything.
    bool print();
    // Produces the pages only (the screen device).
    void generate();
    // Sends the pages already produced (producing them when there are none)
    // to `device` without producing them again.
    bool output(const QString& device);

    // The pages of the last generation, kept until the next one starts
    // (none after a generation that failed).
    const std::vector<Page>& pages() const { return m_pages; }
    // The last page the last output to paper or a file sent (a page range
    // chosen in the print dialog may end before the last page); 0 before.
    int lastOutputPage() const { return m_lastOutputPage; }

signals:
    void pagesGenerated();
    void pagesCleared();  // a new generation dropped the previous pages
    void statusChanged(const QString& status);

private:
    class Pass;
    void runPass(std::vector<Page>& pages);
    bool preparePrinter(int knownPages);  // false when the print dialog is cancelled
    // Produces the pages when `fresh` or when there are none, and sends them
    // to the printer or the PDF file, between beforeOutput and afterOutput.
    void deliver(const QString& device, bool fresh);
    void toPrinter();
    void toPdf();

    QSizeF m_paperSize{210.0, 297.0};
    Orientation m_orientation = Orientation::Portrait;
    QMarginsF m_margins{6.35, 6.35, 6.35, 6.35};
    Units m_units = Units::Millimetres;
    Band m_header{this, Band::Kind::Header};
    Band m_detail{this, Band::Kind::Detail};
    Band m_footer{this, Band::Kind::Footer};
    Band m_summary{this, Band::Kind::Summary};
    Pipeline* m_pipeline = nullptr;
    bool m_twoPass = true;
    int m_pageLimit = 0;
    QString m_documentName = "Report";
    QString m_deviceType = kScreenDevice;
    QString m_textFileName;
    bool m_showPrintDialog = true;
    QString m_dialogFile;  // the output file chosen in the last print dialog
    std::unique_ptr<QPrinter> m_printer;

    bool m_generating = false;
    int m_currentPage = 0;
    int m_pass = 0;
    int m_pageCount = 0;
    QDateTime m_printDateTime;
    std::vector<Page> m_pages;
    int m_lastOutputPage = 0;
};

}  // namespace report
