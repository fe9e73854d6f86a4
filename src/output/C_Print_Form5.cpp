#include "output/C_Print_Form5.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <ui/application.h>
#include <ui/centring.h>
#include <ui/messages.h>
#include <ui/toolbarband.h>

#include "output/U_Preview.h"
#include "session/U_Datamodule_Library.h"

TF_Print_Form5* F_Print_Form5 = nullptr;

TF_Print_Form5::TF_Print_Form5(QWidget* owner) : TF_Print_Form5(owner, DerivedDesign{}) {
    FormCreate(this);
}

TF_Print_Form5::TF_Print_Form5(QWidget* owner, DerivedDesign) : QDialog(owner) {
    setObjectName("F_Print_Form5");
    setWindowTitle("Relatorio");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(ui::screenFont());
    setFixedSize(481, 199);
    ui::centreOnFirstShow(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* band = new ui::ToolBarBand(2, this);
    Panel_ToolBar = band;
    Panel_TopToolBar = band->topStrip();
    ToolBar1 = band->row();
    Bevel_Panel = band->bevel();

    B_Visualiza = new ui::SpeedButton("B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo", ui::Glyph::View, ToolBar1);
    B_Imprime = new ui::SpeedButton("B_Imprime", "&Imprime", "Imprimir o relatório", ui::Glyph::Print, ToolBar1);
    B_Exportar = new ui::SpeedButton("B_Exportar", "E&xportar", "Exportar", ui::Glyph::Export, ToolBar1);
    B_Envia = new ui::SpeedButton("B_Envia", "&Envia", "Enviar E-mail", ui::Glyph::Send, ToolBar1);
    B_Sair = new ui::SpeedButton("B_Sair", "&Sair", "Fechar a janela", ui::Glyph::Exit, ToolBar1);
    ToolButton1 = new ui::ToolBarDivider("ToolButton1", 8, ToolBar1);
    B_Exportar->setVisible(false);
    B_Envia->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair, ToolButton1})
        band->addButton(w);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(ClientArea, 1);

    for (ui::SpeedButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair})
        ui::on(b, &QAbstractButton::clicked, [this, b] {
            if (const TNotifyEvent handler = onClick(b)) handler(b);
        });
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    setOnClick(B_Sair, [this](QObject* s) { B_SairClick(s); });

    m_keyPreview = new ui::KeyPreview(this, [this](QObject* s, QChar& key) { FormKeyPress(s, key); });

    buildTranslations();
    if (DataModule_Library) {
        m_languages = DataModule_Library;
        m_languages->siLangDispatcher_Main.attach(&siLang_F_Print_Form5);
    }
}

TF_Print_Form5::~TF_Print_Form5() {
    if (m_languages) m_languages->siLangDispatcher_Main.detach(&siLang_F_Print_Form5);
    if (F_Print_Form5 == this) F_Print_Form5 = nullptr;
}

void TF_Print_Form5::buildTranslations() {
    ui::TranslationTable& t = siLang_F_Print_Form5;
    // The caption is the base form's own: a screen that shows a caption of
    // its own keeps it.
    t.add("Caption", "Relatorio", "Reporte", "Report", [this](const QString& s) {
        if (QStringList{"Relatorio", "Reporte", "Report"}.contains(windowTitle())) setWindowTitle(s);
    });
    const struct {
        ui::SpeedButton* button;
        const char* caption[3];
        const char* hint[3];
    } buttons[] = {
        {B_Visualiza,
         {"&Visualiza", "&Ver", "&View"},
         {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"}},
        {B_Imprime, {"&Imprime", "&Imprime", "&Print"}, {"Imprimir o relatório", "Imprimir el informe", "Print the report"}},
        // Not in the original table, where it stayed "E&xportar" in English
        // too and shared its Alt+X with "E&xit".
        {B_Exportar, {"E&xportar", "E&xportar", "&Export"}, {"Exportar", "Exportar", "Export"}},
        {B_Envia, {"&Envia", "&Envia", "&Send"}, {"Enviar E-mail", "Enviar correo", "Send E-mail"}},
        {B_Sair, {"&Sair", "&Salir", "E&xit"}, {"Fechar a janela", "Cierre la ventana", "Close the window"}},
    };
    for (const auto& b : buttons) {
        ui::SpeedButton* button = b.button;
        t.add(button->objectName() + ".Caption", QString::fromUtf8(b.caption[0]), QString::fromUtf8(b.caption[1]),
              QString::fromUtf8(b.caption[2]), [button](const QString& s) { button->setText(s); });
        t.add(button->objectName() + ".Hint", QString::fromUtf8(b.hint[0]), QString::fromUtf8(b.hint[1]),
              QString::fromUtf8(b.hint[2]), [button](const QString& s) { button->setToolTip(s); });
    }
    // The standard message boxes: their captions and buttons. The original
    // table left the platform's English texts in the Portuguese column; here
    // Portuguese reads Portuguese.
    const char* messages[][4] = {
        {"Warning", "Aviso", "Advertencia", "Warning"},
        {"Error", "Erro", "Error", "Error"},
        {"Information", "Informação", "Información", "Information"},
        {"Confirm", "Confirmação", "Confirmar", "Confirm"},
        {"Yes", "&Sim", "&Sí", "&Yes"},
        {"No", "&Não", "&No", "&No"},
        {"OK", "OK", "OK", "OK"},
        {"Cancel", "Cancelar", "Cancelar", "Cancel"},
        {"Abort", "&Anular", "&Abortar", "&Abort"},
        {"Retry", "&Repetir", "&Reintente", "&Retry"},
        {"Ignore", "&Ignorar", "&Pasar por alto", "&Ignore"},
        {"All", "&Todos", "&Todo", "&All"},
        {"No To All", "N&ão para todos", "N&o a todo", "N&o to All"},
        {"Yes To All", "Sim &para todos", "Sí &a todo", "Yes to &All"},
        {"Help", "A&juda", "&Ayudar", "&Help"},
    };
    for (const auto& m : messages) {
        const QString key = QString::fromUtf8(m[0]);
        t.add("Message." + key, QString::fromUtf8(m[1]), QString::fromUtf8(m[2]), QString::fromUtf8(m[3]),
              [key](const QString& s) { ui::messageTexts()[key] = s; });
    }
}

TF_Print_Form5::TNotifyEvent TF_Print_Form5::onClick(QAbstractButton* button) const {
    const auto it = m_onClick.find(button);
    return it == m_onClick.end() ? TNotifyEvent() : it->second;
}

void TF_Print_Form5::setOnClick(QAbstractButton* button, TNotifyEvent handler) { m_onClick[button] = std::move(handler); }

void TF_Print_Form5::FormCreate(QObject*) {
    ui::processMessages();
    EventoVisualizaFilho = onClick(B_Visualiza);
    EventoImprimeFilho = onClick(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject* s) { ChamaVisualizaFilho(s); });
    setOnClick(B_Imprime, [this](QObject* s) { ChamaImprimeFilho(s); });
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject*) {}

void TF_Print_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

// Esc and Enter do only what the form's handlers make them do (a plain
// dialog would close on Esc and press a default button on Enter).
void TF_Print_Form5::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) { ui::enterAsTab(this, Key); }

void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}
void TF_Print_Form5::B_SairClick(QObject*) { close(); }

void TF_Print_Form5::ChamaVisualizaFilho(QObject* Sender) { guarded(EventoVisualizaFilho, Sender); }
void TF_Print_Form5::ChamaImprimeFilho(QObject* Sender) { guarded(EventoImprimeFilho, Sender); }

void TF_Print_Form5::guarded(const TNotifyEvent& handler, QObject* Sender) {
    ui::clearActiveControl(this);
    if (BotaoClicado) ui::silentAbort();
    BotaoClicado = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    if (handler) handler(Sender);
}

void TF_Print_Form5::Preview(QObject*, report::Report* Report) {
    struct Release {
        ~Release() {
            if (F_Preview) F_Preview->deleteLater();
            F_Preview = nullptr;
        }
    } release;
    F_Preview = new TF_Preview(ui::Application::instance().mainWindow());
    F_Preview->Execute(Report);
}
