/*
 * Builds the base dialog for printing a report: a tool bar, an empty client area for a screen's
 * own controls, and the texts in three languages. A click looks up the button's current handler in
 * m_onClick and runs it. FormCreate puts a guard in front of the view and print handlers, so these
 * must be set before it runs; from then on both go through guarded, which shares the BotaoClicado
 * flag between them. Preview shows a report in a preview window that lives for that one call.
 */
#include "output/C_Print_Form5.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <ui/application.h>
#include <ui/centring.h>
#include <ui/messages.h>
#include <ui/toolbarband.h>
#include <report/texts.h>

#include "output/U_Preview.h"
#include "session/U_Datamodule_Library.h"

TF_Print_Form5* F_Print_Form5 = nullptr;

// A form made directly has no handlers of its own to add, so FormCreate can follow the design at
// once.
TF_Print_Form5::TF_Print_Form5(QWidget* owner) : TF_Print_Form5(owner, DerivedDesign{}) {
    FormCreate(this);
}

// Builds everything but does not call FormCreate. Whoever uses this constructor can still replace
// the view and print handlers with setOnClick and must then call FormCreate, or clicks run without
// the guard.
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
    // These two start hidden and get no handler below, so even when made visible they do nothing
    // until setOnClick gives them one. Their texts are translated all the same.
    B_Exportar->setVisible(false);
    B_Envia->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair, ToolButton1})
        band->addButton(w);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(ClientArea, 1);

    // The handler is looked up at the moment of the click, not when connecting, so a later
    // setOnClick takes effect without a new connection. The lambda works on its own copy, which
    // stays whole even if the handler replaces its own entry in m_onClick while it runs.
    for (ui::SpeedButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair})
        ui::on(b, &QAbstractButton::clicked, [this, b] {
            if (const TNotifyEvent handler = onClick(b)) handler(b);
        });
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    setOnClick(B_Sair, [this](QObject* s) { B_SairClick(s); });

    // The key is passed on by reference, so FormKeyPress and what it calls can change it.
    m_keyPreview = new ui::KeyPreview(this, [this](QObject* s, QChar& key) { FormKeyPress(s, key); });

    // The table is filled before it is attached, so the dispatcher never holds a half-built one.
    buildTranslations();
    if (DataModule_Library) {
        // Remembers which data module the table joined, so that the destructor detaches from that
        // one rather than from whatever the global points to by then.
        m_languages = DataModule_Library;
        m_languages->siLangDispatcher_Main.attach(&siLang_F_Print_Form5);
    }
}

// The table is a member and dies with the form, so it has to leave the dispatcher first. The
// global is cleared only when it points to this very form; destroying another instance leaves it
// alone.
TF_Print_Form5::~TF_Print_Form5() {
    if (m_languages) m_languages->siLangDispatcher_Main.detach(&siLang_F_Print_Form5);
    if (F_Print_Form5 == this) F_Print_Form5 = nullptr;
}

// Fills the table with each key's Portuguese, Spanish and English text, in that order. Entries
// with a function put the text where it is shown; those without one are only kept for reading by
// key.
void TF_Print_Form5::buildTranslations() {
    ui::TranslationTable& t = siLang_F_Print_Form5;
    // The caption is the base form's own: a screen that shows a caption of
    // its own keeps it.
    t.add("Caption", "Relatorio", "Reporte", "Report", [this](const QString& s) {
        // All three texts are tested because the title may already have been switched: after
        // Spanish it reads "Reporte" and must still change to "Report". A title such as
        // "Balancete" is not in the list and stays. The list has to match the three texts added
        // here.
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
        // The pointer is copied out because the lambdas outlive the buttons array, which ends with
        // this method.
        ui::SpeedButton* button = b.button;
        // The keys come from the object name, as in "B_Sair.Caption" and "B_Sair.Hint", so
        // renaming a button's object also renames its keys.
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
    // The first column serves twice: with "Message." in front it is the key in this table, and
    // alone it is the key in ui::messageTexts(). That second table does not belong to the form, so
    // the texts set there remain after the form is gone.
    for (const auto& m : messages) {
        const QString key = QString::fromUtf8(m[0]);
        t.add("Message." + key, QString::fromUtf8(m[1]), QString::fromUtf8(m[2]), QString::fromUtf8(m[3]),
              [key](const QString& s) { ui::messageTexts()[key] = s; });
    }
    // What the exports say (the Portuguese as the suite has always said it).
    const char* said[][4] = {
        {"Sobrescrever", "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?",
         "El archivo informado ya existe. \r\n¿Desea sobrescribir el archivo existente?",
         "The file given already exists. \r\nDo you want to overwrite it?"},
        {"Exportado", "Relatório exportado com sucesso", "Informe exportado con éxito", "Report exported successfully"},
        {"ExportacaoConcluida", "Exportação concluída! \r\nDeseja visualizar a planilha?",
         "¡Exportación concluida! \r\n¿Desea ver la hoja de cálculo?",
         "Export complete! \r\nDo you want to view the spreadsheet?"},
        {"ProcessoConcluido", ".:: Processo Concluído ::.", ".:: Proceso concluido ::.", ".:: Process Complete ::."},
        {"ErroOffice",
         "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
         "¡Error al generar el archivo! Por favor, verifique si está instalado el programa: Office u OpenOffice.",
         "Error generating the file! Please check that Office or OpenOffice is installed."},
        {"ErroPasta", "Erro ao Gerar Arquivo!\r\nA pasta \"%1\" não existe.",
         "¡Error al generar el archivo!\r\nLa carpeta \"%1\" no existe.",
         "Error generating the file!\r\nThe folder \"%1\" does not exist."},
        {"ErroPermissao", "Erro ao Gerar Arquivo!\r\nNão há permissão para gravar em \"%1\".",
         "¡Error al generar el archivo!\r\nNo hay permiso para escribir en \"%1\".",
         "Error generating the file!\r\nThere is no permission to write to \"%1\"."},
        {"ErroEmUso",
         "Erro ao Gerar Arquivo!\r\nO arquivo \"%1\" está aberto em outro programa. Feche-o e tente novamente.",
         "¡Error al generar el archivo!\r\nEl archivo \"%1\" está abierto en otro programa. Ciérrelo e inténtelo "
         "de nuevo.",
         "Error generating the file!\r\nThe file \"%1\" is open in another program. Close it and try again."},
        {"ErroOutro", "Erro ao Gerar Arquivo!\r\n%1", "¡Error al generar el archivo!\r\n%1",
         "Error generating the file!\r\n%1"},
        {"SemPlanilha",
         "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão "
         "instalado!",
         "No fue posible iniciar Microsoft Excel u OpenOffice.\r\n¡Verifique si alguno de estos programas está "
         "instalado!",
         "Microsoft Excel or OpenOffice could not be started.\r\nCheck that one of them is installed!"},
        {"Advertencia", ".:: Advertência ::.", ".:: Advertencia ::.", ".:: Warning ::."},
        {"ConsultaFechada", "A consulta do relatório não está aberta.", "La consulta del informe no está abierta.",
         "The report's query is not open."},
    };
    // No function is given, as these texts have no fixed place on the form. A %1 in them is left
    // for the caller to fill with a folder, a file or an error text.
    for (const auto& m : said)
        t.add(QString::fromUtf8(m[0]), QString::fromUtf8(m[1]), QString::fromUtf8(m[2]), QString::fromUtf8(m[3]));
    // The report engine's words: the preview's status line and the failures
    // of printing and of the PDF.
    const struct {
        // A pointer to member names the field of report::Texts that a row fills, so one loop can
        // serve every field.
        QString report::Texts::*text;
        const char* key;
        const char* texts[3];
    } engine[] = {
        {&report::Texts::pageOf, "Report.PageOf", {"Página %1 de %2", "Página %1 de %2", "Page %1 of %2"}},
        {&report::Texts::calculating, "Report.Calculating",
         {"Calculando página %1", "Calculando página %1", "Counting page %1"}},
        {&report::Texts::generating, "Report.Generating",
         {"Gerando página %1", "Generando página %1", "Making page %1"}},
        {&report::Texts::noPrinter, "Report.NoPrinter",
         {"Não foi possível imprimir: nenhuma impressora está disponível.",
          "No fue posible imprimir: no hay ninguna impresora disponible.",
          "Could not print: no printer is available."}},
        {&report::Texts::cannotPrintTo, "Report.CannotPrintTo",
         {"Não foi possível imprimir em \"%1\".", "No fue posible imprimir en \"%1\".", "Could not print to \"%1\"."}},
        {&report::Texts::cannotWrite, "Report.CannotWrite",
         {"Não foi possível gravar o arquivo \"%1\".", "No fue posible escribir el archivo \"%1\".",
          "Could not write the file \"%1\"."}},
    };
    // The member pointer is captured by value, since the engine array is gone when a language is
    // applied. Like the message texts, these go to an object outside the form.
    for (const auto& e : engine)
        t.add(e.key, QString::fromUtf8(e.texts[0]), QString::fromUtf8(e.texts[1]), QString::fromUtf8(e.texts[2]),
              [text = e.text](const QString& s) { report::texts().*text = s; });
}

// Gives an empty handler for a button without an entry; callers test for that before calling.
// Using find keeps the lookup from adding an entry to the map.
TF_Print_Form5::TNotifyEvent TF_Print_Form5::onClick(QAbstractButton* button) const {
    const auto it = m_onClick.find(button);
    return it == m_onClick.end() ? TNotifyEvent() : it->second;
}

// A button has one handler at a time, so a new one replaces the old rather than running beside it.
void TF_Print_Form5::setOnClick(QAbstractButton* button, TNotifyEvent handler) { m_onClick[button] = std::move(handler); }

// Moves the current view and print handlers into the two Evento fields, then puts the guarded
// calls in their place. The order matters: read after the replacement, the fields would hold the
// guarded calls themselves. For the same reason it must run once only, as after a second run a
// click would meet its own BotaoClicado flag and end in silentAbort.
void TF_Print_Form5::FormCreate(QObject*) {
    ui::processMessages();
    EventoVisualizaFilho = onClick(B_Visualiza);
    EventoImprimeFilho = onClick(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject* s) { ChamaVisualizaFilho(s); });
    setOnClick(B_Imprime, [this](QObject* s) { ChamaImprimeFilho(s); });
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject*) {}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored. Those are left out, so FormShow runs only when the program itself shows the form.
void TF_Print_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

// Esc and Enter do only what the form's handlers make them do (a plain
// dialog would close on Esc and press a default button on Enter).
void TF_Print_Form5::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) { ui::enterAsTab(this, Key); }

// These two do nothing by themselves; they are what FormCreate picks up when no other handler has
// been set.
void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}
void TF_Print_Form5::B_SairClick(QObject*) { close(); }

void TF_Print_Form5::ChamaVisualizaFilho(QObject* Sender) { guarded(EventoVisualizaFilho, Sender); }
void TF_Print_Form5::ChamaImprimeFilho(QObject* Sender) { guarded(EventoImprimeFilho, Sender); }

// Lets one view or print action run at a time. If a handler processes events and a second click
// arrives, on either button, the flag is still set and that click goes to silentAbort.
void TF_Print_Form5::guarded(const TNotifyEvent& handler, QObject* Sender) {
    ui::clearActiveControl(this);
    if (BotaoClicado) ui::silentAbort();
    BotaoClicado = true;
    // Clears the flag on leaving, also when the handler throws; otherwise both buttons would stay
    // blocked. It is made after the test above, so a refused click does not clear the flag of the
    // action still running.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    // An empty handler is allowed: the click then only sets and clears the flag.
    if (handler) handler(Sender);
}

// The preview is released as soon as Execute returns, so Execute has to last as long as the window
// is in use, and Report must stay alive until then.
void TF_Print_Form5::Preview(QObject*, report::Report* Report) {
    // Made before the window, so the cleanup also runs when Execute throws. deleteLater leaves the
    // deletion to the event loop, where events still under way for the window can finish, while
    // F_Preview becomes null at once.
    struct Release {
        ~Release() {
            if (F_Preview) F_Preview->deleteLater();
            F_Preview = nullptr;
        }
    } release;
    // The main window is the owner, not this dialog, so the preview is not tied to the dialog's
    // lifetime.
    F_Preview = new TF_Preview(ui::Application::instance().mainWindow());
    F_Preview->Execute(Report);
}
