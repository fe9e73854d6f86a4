// Pages per second of the chart-of-accounts listing cut at 100 pages: to a
// PDF file (both passes and the file) and to screen pages (both passes),
// plus drawing the pages as the viewer does at page width on a wide screen.
//
// Usage: report-bench [demo database]; without one, a fresh demo database is
// made in a temporary folder with suite-db.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <data/database.h>

#include "test_report.h"

namespace {

constexpr int kPages = 100;
constexpr int kRounds = 3;

struct Figure {
    double best = 0;  // pages per second, best of the rounds
};

template <typename Run>
Figure measure(Run run) {
    Figure f;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const int pages = run();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        f.best = std::max(f.best, pages / seconds);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString database = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (database.isEmpty()) {
        database = scratch.filePath("demo.db");
        if (QProcess::execute(SUITE_DB_TOOL, {"create", "--demo", database}) != 0) {
            std::fprintf(stderr, "could not make a demo database with %s\n", SUITE_DB_TOOL);
            return 1;
        }
    }
    data::Database db("Data_Base");
    db.setParams({"SERVER NAME=" + database, "USER NAME=DEMO", "PASSWORD=demo"});

    // Enough copies of the chart for more than 100 pages; the limit cuts there.
    testreport::ChartListing probe;
    probe.open();
    probe.report.generate();
    const int pagesPerChart = std::max<int>(1, int(probe.report.pages().size()));
    testreport::ChartListing listing(1, kPages / pagesPerChart + 2);
    listing.open();
    listing.report.setPageLimit(kPages);

    const Figure screen = measure([&] {
        listing.report.setDeviceType(report::kScreenDevice);
        listing.report.print();
        return int(listing.report.pages().size());
    });
    const QString pdf = scratch.filePath("bench.pdf");
    const Figure file = measure([&] {
        listing.report.setDeviceType(report::kPdfDevice);
        listing.report.setTextFileName(pdf);
        listing.report.print();
        return int(listing.report.pages().size());
    });
    const Figure drawn = measure([&] {
        for (const report::Page& page : listing.report.pages()) report::renderPageImage(page, 1200 / page.size.width() * 25.4);
        return int(listing.report.pages().size());
    });

    std::printf("report listing, %d pages (%d rows per copy of the chart, %d copies), best of %d\n", kPages,
                probe.accounts.recordCount(), kPages / pagesPerChart + 2, kRounds);
    std::printf("  screen pages (two passes)      %8.1f pages/s\n", screen.best);
    std::printf("  PDF file (two passes + file)   %8.1f pages/s   %.2f x the screen rate, %lld KB\n", file.best,
                file.best / screen.best, QFileInfo(pdf).size() / 1024);
    std::printf("  drawing pages 1200 px wide     %8.1f pages/s\n", drawn.best);
    return 0;
}
