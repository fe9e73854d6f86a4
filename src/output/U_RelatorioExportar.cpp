#include "output/U_RelatorioExportar.h"

#include <QFileInfo>
#include <QStyle>
#include <ui/application.h>
#include <ui/language.h>
#include <ui/messages.h>

#include "output/C_Print_Form5.h"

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

    // Not "&Salvar": Alt+S is the Exit button's.
    B_Localiza->setText("S&alvar");
    B_Localiza->setToolTip("Salvar");
    B_Localiza->setIcon(ui::glyph(ui::Glyph::Export));
    b_detalhe->hide();
    b_imprime->hide();

    cxComboFormaExportar = new QComboBox(ClientArea);
    cxComboFormaExportar->setObjectName("cxComboFormaExportar");
    cxComboFormaExportar->addItems({"Excel", "PDF"});
    cxComboFormaExportar->setGeometry(75, 37, 219, 21);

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
    FormCreate(this);
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    FormDestroy(this);
    if (F_RelatorioExportar == this) F_RelatorioExportar = nullptr;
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
    const QString extensao = FormatoAdicional.section("*.", 1).section(')', 0, 0);
    if (adicional)
        SaveDialog1->setNameFilter(FormatoAdicional);
    else
        SaveDialog1->setNameFilters(m_filtros);
    SaveDialog1->setDefaultSuffix(adicional && !extensao.isEmpty() ? extensao : QString("xlsx"));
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
        ui::messageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
                       ui::MsgType::Information, {ui::Button::OK});
        caminho->setFocus();
        ui::silentAbort();
    }
    m_printForm->OnLinhasFinais = OnLinhasFinais;
    if (cxComboFormaExportar->currentIndex() == 2 && OnExportarAdicional)
        OnExportarAdicional(caminho->text());
    else if (cxComboFormaExportar->currentIndex() == 0)
        m_printForm->exportar_excel2(Q_Registro, caminho->text());
    else
        m_printForm->exportar_pdf(ppRelatorio, caminho->text() + ".pdf");
}
