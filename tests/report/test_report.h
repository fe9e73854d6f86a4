// A listing of a company's chart of accounts that uses every feature of the
// report engine: a header with the company's logo and data from a second
// pipeline, captions placed at run time in inches, a detail band per account
// that stretches with long descriptions and grows above the upper levels, a
// formatted amount, a footer with the printing time, "Página:" with a page
// number offset by an event and "n / N" from the two passes, a summary, and
// a page limit set when the data runs out.
#pragma once

#include <data/query.h>
#include <memory>
#include <report/query_pipeline.h>
#include <report/report.h>

namespace testreport {

struct ChartListing {
    // `copies` repeats the chart that many times (for long reports).
    explicit ChartListing(int company = 1, int copies = 1);

    // Opens both queries.
    void open();

    data::Query accounts;
    data::Query company;
    report::QueryPipeline accountsPipeline{"Contas", &accounts};
    report::QueryPipeline companyPipeline{"Empresa", &company};
    report::Report report;

    // Printed page numbers start after this one ("Página:" shows page + offset).
    int pageOffset = 0;
    // Set by the footer event: the last printed page number (offset included).
    int lastPageNumber = 0;
    // Rows printed in the current pass, shown by the summary.
    int rowsPrinted = 0;
    // How often the logo was read from the database.
    int logoLoads = 0;

    report::Image* logo;
    report::Label* title;
    report::Label* firstPageNote;
    report::DataText* companyName;
    report::DataText* taxNumber;
    report::Label* captionClassification;
    report::Label* captionDescription;
    report::Label* captionAmount;
    report::Line* captionLine;

    report::DataText* classification;
    report::DataText* reduced;
    report::DataText* description;
    report::DataText* amount;

    report::Label* issuedLabel;
    report::SystemVariable* issued;
    report::Label* pageLabel;
    report::Variable* pageNumber;
    report::SystemVariable* currentPage;
    report::Label* pageSeparator;
    report::SystemVariable* pageCount;

    report::Label* totalLabel;
    report::Variable* total;

    // Design values the tests compare positions with (mm).
    static constexpr double kHeaderHeight = 30.0;
    static constexpr double kCaptionTopInches = 0.95;
    static constexpr double kDetailHeight = 3.2;
    static constexpr double kUpperGapInches = 0.1;
    static constexpr double kUpperHeightInches = 0.25;
    static constexpr double kFooterHeight = 7.144;
};

}  // namespace testreport
