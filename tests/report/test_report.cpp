/*
 * Builds a complete report in code: the constructor sets up two queries, lays out the bands and
 * attaches the events, and `open` then runs the queries, which has to happen before printing. The
 * events share state through members: the header event resets the row count, the detail event
 * raises it and the summary prints it. The detail band's two events form a pair, the second
 * undoing the layout changes of the first.
 */
#include "test_report.h"

#include <QImage>

namespace testreport {

using namespace report;

namespace {

// Returns the element with its own type, so a call can wrap `add` and still be assigned to the
// matching member.
template <typename T>
T* text(T* element, double left, double top, double width, double height, double size, bool bold = false,
        bool italic = false, Qt::Alignment alignment = Qt::AlignLeft) {
    element->setRectMm(left, top, width, height);
    element->setFont("Arial", size, bold, italic);
    element->setAlignment(alignment);
    return element;
}

}  // namespace

ChartListing::ChartListing(int companyCode, int copies) {
    // The join with R repeats the whole listing once for each account numbered up to COPIAS, which
    // yields longer reports from the same data. Sorting by R.CONTA first keeps each copy together.
    // VALOR is made up so that negative, zero and positive amounts occur: account 1 gives 1234.5 -
    // 3703.5 = -2469.
    accounts.setSql({
        "SELECT C.CLASSIFICACAO, C.DESCRICAO, C.CONTA,",
        "       KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(C.CLASSIFICACAO) NIVEL,",
        "       C.CONTA * 1234.5 - 3703.5 VALOR",
        "  FROM KORVA_FIS.CONTA_CONTABIL C, KORVA_FIS.CONTA_CONTABIL R",
        " WHERE C.CODIGO_EMPRESA = :EMPRESA",
        "   AND R.CODIGO_EMPRESA = :EMPRESA",
        "   AND R.CONTA <= :COPIAS",
        " ORDER BY R.CONTA, C.CLASSIFICACAO",
    });
    accounts.paramByName("EMPRESA").setAsFloat(companyCode);
    accounts.paramByName("COPIAS").setAsInteger(copies);
    company.setSql({"SELECT RAZAO_SOCIAL, CGC, LOGOTIPO FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"});
    company.paramByName("EMPRESA").setAsFloat(companyCode);

    report.setPaperSizeMm({210.079, 297.127});
    report.setMarginsMm({6.35, 6.35, 6.35, 6.35});
    report.setDataPipeline(&accountsPipeline);
    report.setDocumentName("Plano de Contas");
    // Taken after paper size and margins are set, since it depends on both; the full-width lines
    // use it.
    const double pageWidth = report.printableRectMm().width();

    Band& header = report.header();
    header.setHeightMm(kHeaderHeight);
    logo = header.add<Image>("logo");
    logo->setRectMm(1.323, 0.265, 42.863, 13.229);
    title = text(header.add<Label>("title", "Plano de Contas"), 91.811, 8.731, 104.775, 5, 12, true, false,
                 Qt::AlignRight);
    header.add<Line>("titleLine")->setRectMm(0, 14.023, pageWidth, 1);
    text(header.add<Label>("companyLabel", "Empresa:"), 2.646, 15.875, 8.996, 2.5, 6, false, true, Qt::AlignRight);
    companyName = text(header.add<DataText>("companyName", &companyPipeline, "RAZAO_SOCIAL"), 11.906, 15.875, 83.079,
                       2.5, 6, false, true);
    text(header.add<Label>("taxLabel", "CNPJ:"), 95.515, 15.875, 6.085, 2.5, 6, false, true);
    taxNumber = text(header.add<DataText>("taxNumber", &companyPipeline, "CGC"), 102.129, 15.875, 31.75, 2.5, 6,
                     false, true);
    firstPageNote = text(header.add<Label>("firstPageNote", "Somente na primeira folha"), 152.4, 15.875, 44, 2.5, 6);
    // Designed at the top; placed by the report's first event, in inches.
    captionClassification = text(header.add<Label>("captionClassification", "Classificação"), 8.731, 0, 25, 3, 7);
    captionDescription = text(header.add<Label>("captionDescription", "Descrição"), 48, 0, 60, 3, 7);
    captionAmount = text(header.add<Label>("captionAmount", "Valor"), 120, 0, 30, 3, 7, false, false, Qt::AlignRight);
    captionLine = header.add<Line>("captionLine");
    captionLine->setRectMm(0, 0, pageWidth, 1);

    Band& detail = report.detail();
    detail.setHeightMm(kDetailHeight);
    classification = text(detail.add<DataText>("classification", &accountsPipeline, "CLASSIFICACAO"), 8.731, 0, 25, 3, 6);
    reduced = text(detail.add<DataText>("reduced", &accountsPipeline, "CONTA"), 34, 0, 10, 3, 6, false, false,
                   Qt::AlignRight);
    description = text(detail.add<DataText>("description", &accountsPipeline, "DESCRICAO"), 48, 0, 40, 3, 6);
    // Only this field may wrap; a text wider than its 40 mm makes the row taller.
    description->setStretch(true);
    amount = text(detail.add<DataText>("amount", &accountsPipeline, "VALOR"), 120, 0, 30, 3, 6, false, false,
                  Qt::AlignRight);
    // The sections stand for positive, negative and zero values. The negative one has no minus
    // sign, so -2469 prints as 2.469,00.
    amount->setDisplayFormat(",0.00;,0.00;,0.00");

    Band& footer = report.footer();
    footer.setHeightMm(kFooterHeight);
    auto* footerLine = footer.add<Line>("footerLine");
    footerLine->setRectMm(0, 0.794, pageWidth, 1);
    issuedLabel = text(footer.add<Label>("issuedLabel", "Emissão:"), 115.623, 1.323, 11.642, 3.5, 8);
    issued = text(footer.add<SystemVariable>("issued", SystemVariable::Kind::PrintDateTime, "dd/mm/yyyy hh:nn"),
                  128.059, 1.323, 22.013, 3.5, 8);
    // Page number, slash and page count are separate elements. The number is right-aligned to end
    // at 8.265, just before the slash at 9.5, and the count starts at 12.5, so they read as "1 /
    // 3".
    currentPage = text(footer.add<SystemVariable>("currentPage", SystemVariable::Kind::PageNumber), 0.265, 1.323, 8, 3.5,
                       8, false, false, Qt::AlignRight);
    pageSeparator = text(footer.add<Label>("pageSeparator", "/"), 9.5, 1.323, 2, 3.5, 8);
    pageCount = text(footer.add<SystemVariable>("pageCount", SystemVariable::Kind::PageCount), 12.5, 1.323, 8, 3.5, 8);
    pageLabel = text(footer.add<Label>("pageLabel", "Página:"), 182.298, 1.323, 9.26, 3.5, 8);
    pageNumber = text(footer.add<Variable>("pageNumber"), 192.352, 1.323, 4.763, 3.5, 8, false, false, Qt::AlignRight);

    Band& summary = report.summary();
    summary.setHeightMm(12);
    summary.add<Line>("summaryLine")->setRectMm(8.202, 6.35, 63.5, 1);
    totalLabel = text(summary.add<Label>("totalLabel", "Total de contas:"), 8.202, 7.938, 30, 3.5, 8, true);
    total = text(summary.add<Variable>("total"), 40, 7.938, 20, 3.5, 8, true);

    // The design above uses the Mm setters. From here on the plain setters, such as setTop and
    // setHeight in the events below, take inches.
    report.setUnits(Units::Inches);

    report.beforePrint = [this] {
        // The tag marks the logo as loaded, so the blob is read and decoded on the first print
        // only. The company query must be open by then.
        if (logo->isVisible() && logo->tag == 0) {
            logo->tag = 1;
            ++logoLoads;
            logo->setImage(QImage::fromData(company.fieldByName("LOGOTIPO").asBlob()));
        }
        for (Label* caption : {captionClassification, captionDescription, captionAmount}) caption->setTop(kCaptionTopInches);
        // 0.14 inch is about 3.6 mm, which puts the line just below captions that are 3 mm high.
        captionLine->setTop(kCaptionTopInches + 0.14);
    };
    header.beforePrint = [this] {
        // Restarting at page 1 keeps a second pass, or another print of the same object, from
        // adding to the rows already counted.
        if (report.currentPage() == 1) rowsPrinted = 0;
        firstPageNote->setVisible(report.currentPage() == 1);
    };
    // Upper levels of the chart print with a gap above them.
    detail.beforePrint = [this] {
        // Levels 1 and 2 get the taller band; deeper levels leave it as it is.
        if (accounts.fieldByName("NIVEL").asInteger() > 2) return;
        // The change stays on the band and its fields until it is undone after printing; otherwise
        // the rows below would inherit the height and the gap.
        report.detail().setHeight(kUpperHeightInches);
        for (DataText* field : {classification, reduced, description, amount}) field->setTop(kUpperGapInches);
    };
    detail.afterPrint = [this] {
        // Counted before the level check, because the early return would otherwise leave out the
        // rows of level 3 and deeper.
        ++rowsPrinted;
        if (accounts.fieldByName("NIVEL").asInteger() > 2) return;
        // Must test the same level as the event before printing, so that whatever was changed
        // there is put back here. A top of 0 is the same in either unit.
        report.detail().setHeightMm(kDetailHeight);
        for (DataText* field : {classification, reduced, description, amount}) field->setTop(0);
    };
    footer.beforePrint = [this] {
        pageNumber->setValue(report.currentPage() + pageOffset);
        lastPageNumber = report.absolutePageCount() + pageOffset;
    };
    // The summary prints after the last detail row, so the count is complete by now.
    summary.beforePrint = [this] { total->setValue(rowsPrinted); };
    // Reads the limit from the text of the page count element, so "3" becomes a limit of 3. Text
    // that is not a number becomes 0, the value the tests set for a full print.
    accountsPipeline.onLast = [this] { report.setPageLimit(pageCount->text().toInt()); };
}

// Kept apart from the constructor so that a caller can still change settings first. The events
// read fields of both queries, so both must be open.
void ChartListing::open() {
    accounts.open();
    company.open();
}

}  // namespace testreport
