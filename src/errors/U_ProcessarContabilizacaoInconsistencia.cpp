/*
 * Lists the recorded accounting inconsistencies in a grid and prints them. One query,
 * Q_Inconsistencia, feeds both: the grid is bound to it directly and the report through the
 * Q_Relatorio pipeline. The constructor builds the grid and the report layout, opens the query and
 * then calls FormCreate, which collects the company and period captions. These stay in two strings
 * until printing starts, when RelatorioBeforePrint copies them into the report's header.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "session/U_KORVA.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <ui/application.h>
#include <ui/format.h>

// Set by whoever creates the listing, and cleared by the destructor.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

struct GridColumn {
    const char* field;
    const char* caption;
    int width;  // 0: the rest of the grid
};

// The fields must match the names the select returns; the captions are UTF-8 and are converted
// where they are used.
const GridColumn kColumns[] = {
    {"CODIGO_EMPRESA", "Empresa", 76}, {"DATA", "Data", 74},           {"CHAVE", "Chave", 69},
    {"ESPECIE", "Espécie", 126},       {"DOCUMENTO", "Documento", 146}, {"DESCRICAO", "Descrição", 0},
};

const QString kArial = "Arial";

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
    setObjectName("F_ProcessarContabilizacaoInconsistencia");
    setWindowTitle("Inconsistências Contábeis");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(885, 560);

    addToolButton(new ui::ToolBarDivider("ToolButton1", 8));
    B_Imprime = new ui::SpeedButton("B_Imprime", "&Imprime", "Imprimir o relatório", ui::Glyph::Print);
    addToolButton(B_Imprime);
    ui::on(B_Imprime, &QAbstractButton::clicked, [this] { B_ImprimeClick(B_Imprime); });

    cxGrid1 = new ui::DataGrid(ClientArea);
    cxGrid1->setObjectName("cxGrid1");
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);
    cxGrid1->setTitleAlignment(Qt::AlignCenter);
    for (const GridColumn& c : kColumns) {
        cxGrid1->setFieldTitle(c.field, QString::fromUtf8(c.caption));
        // A width of 0 sets none: descricao comes last in the select, after i.*, and the stretched
        // last section gives it the remaining space.
        if (c.width) cxGrid1->setFieldWidth(c.field, c.width);
    }
    // The grid shows descricao, the first 250 characters, in place of this full text; the report
    // prints the full one.
    cxGrid1->setFieldHidden("DESCRICAO_ERRO", true);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setFooterCount("CODIGO_EMPRESA", "Total:,0");
    cxGrid1->setQuery(&Q_Inconsistencia);

    Q_Inconsistencia.setSql({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                             "  from korva_fis.inconsistencia_contabilizacao i", "order by i.data,",
                             "         i.especie", " "});
    // Has to run before any printing: it creates the labels behind pplbEmpresa and pplbPeriodo,
    // which RelatorioBeforePrint uses without a test.
    buildReport();
    // An exception from here leaves the constructor before the global pointer is set; the error
    // dialog catches it and shows it as an error of its own.
    Q_Inconsistencia.open();
    // Called from a constructor, the virtual function resolves to this class's version, even if a
    // further class were derived from it.
    FormCreate(this);
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The listing is released with deleteLater, so it can outlive the call that showed it. By then
    // the global may point to a newer listing, which must not be cleared.
    if (F_ProcessarContabilizacaoInconsistencia == this) F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = GetNomeEmpresa(GetEmpresaAtual().toDouble());
    sPeriodoContabil =
        ui::formatDate(GetDataHoraServidor().date()) + " a " + ui::formatDate(GetDataHoraServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
    // Set before each print, so that the output goes to the printer whatever device the report
    // had.
    Relatorio.setDeviceType(report::kPrinterDevice);
    Relatorio.print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject*) {
    pplbEmpresa->setCaption(sEmpresaContabil);
    pplbPeriodo->setCaption(sPeriodoContabil);
}

// A4 upright, in millimetres from the left margin and each band's top.
void TF_ProcessarContabilizacaoInconsistencia::buildReport() {
    Relatorio.setPaperSizeMm({210.079, 296.863});
    Relatorio.setMarginsMm({6.35, 6.35, 6.35, 19.05});
    Relatorio.setDataPipeline(&Q_Relatorio);
    // Fills in the header captions at print time; until then both labels hold "-".
    Relatorio.beforePrint = [this] { RelatorioBeforePrint(&Relatorio); };
    const double pageWidth = 202.142;

    auto label = [](report::Band& band, const QString& name, const QString& caption, double left, double top,
                    double width, double size, bool bold = false, bool italic = false) {
        auto* l = band.add<report::Label>(name, caption);
        // The height in millimetres follows from the font size in points: 9 points give 4.05 mm. A
        // point is about 0.353 mm, so 0.45 leaves some room around the letters.
        l->setRectMm(left, top, width, size * 0.45);
        l->setFont(kArial, size, bold, italic);
        return l;
    };
    auto line = [](report::Band& band, const QString& name, double top, double width) {
        band.add<report::Line>(name)->setRectMm(0, top, width, 0.3);
    };

    report::Band& header = Relatorio.header();
    header.setHeightMm(38.1);
    // The width is written as right edge minus left, so the right-aligned title ends at 196.85 mm.
    label(header, "ppLabel1", "Relação Inconsistências Contabilização", 99.748, 11.377, 196.85 - 99.748, 14, true)
        ->setAlignment(Qt::AlignRight);
    line(header, "ppLine1", 18.256, pageWidth);
    label(header, "ppLabel2", "Empresa:", 0.794, 20.638, 14.5, 9, false, true);
    pplbEmpresa = label(header, "pplbEmpresa", "-", 15.61, 20.638, 113.242, 9, false, true);
    label(header, "ppLabel3", "Período:", 2.117, 25.4, 13.2, 9, false, true);
    pplbPeriodo = label(header, "pplbPeriodo", "-", 15.61, 25.4, 67.733, 9, false, true);
    line(header, "ppLine2", 32.808, pageWidth);
    line(header, "ppLine3", 37.306, pageWidth);
    const struct {
        const char* caption;
        double left;
    } titles[] = {{"Empresa", 0.794}, {"Data", 13.229},      {"Chave", 40.217},
                  {"Espécie", 49.477}, {"Documento", 86.519}, {"Descrição", 107.95}};
    // ppLabel1 to ppLabel3 are taken above; the six titles become ppLabel4 to ppLabel9, and the
    // footer goes on from ppLabel10.
    int n = 4;
    for (const auto& t : titles)
        label(header, QString("ppLabel%1").arg(n++), QString::fromUtf8(t.caption), t.left, 33.338, 20, 8);

    report::Band& detail = Relatorio.detail();
    detail.setHeightMm(3.704);
    const struct {
        const char* field;
        double left, width;
        bool right;
    } fields[] = {{"CODIGO_EMPRESA", 0.529, 11.113, true}, {"DATA", 13.229, 16.933, false},
                  {"CHAVE", 30.956, 17.463, true},         {"ESPECIE", 49.213, 35.983, false},
                  {"DOCUMENTO", 86.519, 20.638, false},    {"DESCRICAO_ERRO", 107.95, 85.461, false}};
    // The names follow the order of the array, so DESCRICAO_ERRO, the sixth entry, becomes
    // ppDBText6. The lookup after the loop depends on that: a field added or moved ahead of it
    // would make another column stretch.
    n = 1;
    for (const auto& f : fields) {
        auto* t = detail.add<report::DataText>(QString("ppDBText%1").arg(n++), &Q_Relatorio, f.field);
        t->setRectMm(f.left, 0, f.width, 3.704);
        t->setFont(kArial, 8);
        // The right-aligned CHAVE ends at 30.956 + 17.463 = 48.419 mm, just short of ESPECIE at
        // 49.213.
        if (f.right) t->setAlignment(Qt::AlignRight);
    }
    // The full description, over as many lines as it needs.
    static_cast<report::TextElement*>(detail.find("ppDBText6"))->setStretch(true);

    report::Band& footer = Relatorio.footer();
    footer.setHeightMm(5.027);
    line(footer, "ppLine4", 0, pageWidth);
    label(footer, "ppLabel10", "Korva - Sistemas Corporativos - RB", 0, 0.529, 70, 9);
    label(footer, "ppLabel11", "Emissão:", 138.377, 0.529, 14, 9);
    auto* date = footer.add<report::SystemVariable>("ppSystemVariable1", report::SystemVariable::Kind::PrintDateTime,
                                                     "dd/mm/yyyy");
    date->setRectMm(153.723, 0.529, 20, 4.05);
    date->setFont(kArial, 9);
    label(footer, "ppLabel12", "Pag.:", 178.859, 0.529, 9, 9);
    auto* page = footer.add<report::SystemVariable>("ppSystemVariable2", report::SystemVariable::Kind::PageNumber);
    // Written as right edge minus width: the box starts at 187.854 mm, where the "Pag.:" label
    // ends, and the right-aligned number finishes at 194.998.
    page->setRectMm(194.998 - 7.144, 0.529, 7.144, 4.05);
    page->setFont(kArial, 9);
    page->setAlignment(Qt::AlignRight);
}
