#include "output/U_RelatorioExportar.h"

#include <QFileInfo>
#include <QStyle>
#include <ui/application.h>
#include <ui/focus.h>
#include <ui/language.h>
#include <ui/messages.h>

#include "output/C_Print_Form5.h"
#include "session/U_Datamodule_Library.h"

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

namespace {

QLabel* rightAligned(const QString& name, const QString& caption, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

// Positions are the design's, less the 37-pixel tool bar above ClientArea.
TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner) : TF_Consult_Form5(owner) {
    setObjectName("F_RelatorioExportar");
    setWindowTitle("Exportar");
    resize(489, 168);

    B_Localiza->setIcon(ui::glyph(ui::Glyph::Export));
    b_detalhe->hide();
    b_imprime->hide();

    cxComboFormaExportar = new QComboBox(ClientArea);
    cxComboFormaExportar->setObjectName("cxComboFormaExportar");
    cxComboFormaExportar->addItems({"Excel", "PDF"});
    cxComboFormaExportar->setGeometry(75, 37, 219, 21);
    ui::showFocusFrame(cxComboFormaExportar);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix("xlsx");
    // Whether to replace a file is the export's question, not the file dialog's.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    ui::translateFileTypes(SaveDialog1);
    // Names only, as the platform's save dialog opens: the details view
    // writes dates and sizes in the workstation's locale, not the module's.
    SaveDialog1->setViewMode(QFileDialog::List);

    caminho = new QLineEdit(ClientArea);
    caminho->setObjectName("caminho");
    caminho->setGeometry(75, 67, 331, 21);

    b_arquivo = new QToolButton(ClientArea);
    b_arquivo->setObjectName("b_arquivo");
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    b_arquivo->setGeometry(412, 66, 20, 22);

    Label11 = rightAligned("Label11", "Caminho", QRect(0, 67, 70, 21), ClientArea);
    Label1 = rightAligned("Label1", "Formato", QRect(0, 37, 70, 21), ClientArea);

    setTabOrder(cxComboFormaExportar, caminho);
    ui::on(b_arquivo, &QAbstractButton::clicked, [this] { b_arquivoClick(b_arquivo); });
    ui::on(cxComboFormaExportar, &QComboBox::currentIndexChanged, [this] { formatChanged(); });
    buildTranslations();
    if (DataModule_Library)
        DataModule_Library->siLangDispatcher_Main.attach(&siLang_F_RelatorioExportar);
    else
        siLang_F_RelatorioExportar.apply(1);
    FormCreate(this);
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    FormDestroy(this);
    if (F_RelatorioExportar == this) F_RelatorioExportar = nullptr;
}

void TF_RelatorioExportar::buildTranslations() {
    ui::TranslationTable& t = siLang_F_RelatorioExportar;
    const auto title = [this](const QString& s) { setWindowTitle(s); };
    const auto text = [](auto* w) { return [w](const QString& s) { w->setText(s); }; };
    const auto tip = [](QWidget* w) { return [w](const QString& s) { w->setToolTip(s); }; };
    t.add("Caption", "Exportar", "Exportar", "Export", title);
    t.add("B_Sair.Caption", "&Sair", "&Salir", "E&xit", text(B_Sair));
    t.add("B_Sair.Hint", "Fechar a janela", "Cierre la ventana", "Close the window", tip(B_Sair));
    t.add("Sair1.Caption", "&Sair", "&Salir", "E&xit", text(Sair1));
    // Not "&Salvar": Alt+S is the Exit button's.
    t.add("B_Localiza.Caption", "S&alvar", "Gu&ardar", "&Save", text(B_Localiza));
    t.add("B_Localiza.Hint", "Salvar", "Guardar", "Save", tip(B_Localiza));
    t.add("Label1.Caption", "Formato", "Formato", "Format", text(Label1));
    t.add("Label11.Caption", "Caminho", "Ruta", "Path", text(Label11));
    t.add("b_arquivo.Hint", "Escolher o arquivo", "Elegir el archivo", "Choose the file", tip(b_arquivo));
    t.add("SemCaminho", "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
          "No se informó la ruta para guardar el archivo. ¡Por favor, verifique!",
          "No path was given to save the file. Please check!");
}

// The file name's ending that a format writes: the further file type's is
// in its name filter ("ECD (*.txt)").
QString TF_RelatorioExportar::suffixOf(int format) const {
    if (format == 0) return "xlsx";
    if (format == 1) return "pdf";
    return FormatoAdicional.section("*.", 1).section(')', 0, 0);
}

// A path that ends as the format chosen before is renamed to the new one's:
// the user who chose "x.xlsx" and then PDF means "x.pdf".
void TF_RelatorioExportar::formatChanged() {
    const int format = cxComboFormaExportar->currentIndex();
    const QString before = suffixOf(m_formato), after = suffixOf(format);
    m_formato = format;
    const QString path = caminho->text();
    if (before.isEmpty() || after.isEmpty() || !path.endsWith('.' + before, Qt::CaseInsensitive)) return;
    caminho->setText(path.chopped(before.size()) + after);
}

void TF_RelatorioExportar::FormCreate(QObject* Sender) {
    TF_Consult_Form5::FormCreate(Sender);
    m_printForm = new TF_Print_Form5(ui::Application::instance().mainWindow());
    F_Print_Form5 = m_printForm;
}

void TF_RelatorioExportar::FormShow(QObject* Sender) {
    TF_Consult_Form5::FormShow(Sender);
    if (OnExportarAdicional && cxComboFormaExportar->count() == 2) cxComboFormaExportar->addItem(FormatoAdicional);
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender) {
    TF_Consult_Form5::FormDestroy(Sender);
    if (m_printForm) m_printForm->deleteLater();
}

void TF_RelatorioExportar::b_arquivoClick(QObject*) {
    // The further file type has its own name filter and extension ("*.txt").
    if (m_filtros.isEmpty()) m_filtros = SaveDialog1->nameFilters();
    const bool adicional = cxComboFormaExportar->currentIndex() == 2;
    if (adicional)
        SaveDialog1->setNameFilter(FormatoAdicional);
    else
        SaveDialog1->setNameFilters(m_filtros);
    // A name typed without an ending gets the chosen format's.
    const QString extensao = suffixOf(cxComboFormaExportar->currentIndex());
    SaveDialog1->setDefaultSuffix(extensao.isEmpty() ? QString("xlsx") : extensao);
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
    // The file dialog leaves out its default suffix when the typed name is a
    // folder relative to the process's working folder: the suffix is added
    // here, so the result never depends on where the process runs.
    QString file = SaveDialog1->selectedFiles().constFirst();
    if (!QFileInfo(file).fileName().contains('.')) file += '.' + SaveDialog1->defaultSuffix();
    caminho->setText(file);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender) {
    TF_Consult_Form5::B_LocalizaClick(Sender);
    if (caminho->text().isEmpty()) {
        ui::messageDlg(siLang_F_RelatorioExportar.text("SemCaminho"), ui::MsgType::Information, {ui::Button::OK});
        caminho->setFocus();
        ui::silentAbort();
    }
    m_printForm->OnLinhasFinais = OnLinhasFinais;
    if (cxComboFormaExportar->currentIndex() == 2 && OnExportarAdicional) {
        OnExportarAdicional(caminho->text());
        return;
    }
    if (cxComboFormaExportar->currentIndex() == 0) {
        m_printForm->exportar_excel2(Q_Registro, caminho->text());
        return;
    }
    // A name already ending in ".pdf" is the file's whole name, not "x.pdf.pdf".
    QString file = caminho->text();
    if (!file.endsWith(".pdf", Qt::CaseInsensitive)) file += ".pdf";
    m_printForm->exportar_pdf(ppRelatorio, file);
}
