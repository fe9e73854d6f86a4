// TF_Print_Form5: the base of the module's report screens. It supplies the
// report tool bar (view, print, export, send, exit), a guard around view and
// print that ends any edit in progress and refuses a second press while the
// first is being handled, the Enter-key rule, and Preview.
//
// Binding handlers: a design binds a button's click with setOnClick; the
// base design binds B_Visualiza to B_VisualizaClick, B_Imprime to
// B_ImprimeClick and B_Sair to B_SairClick. These are virtual, so a derived
// screen's own B_VisualizaClick is the one that the base binding reaches; a
// derived design may also bind B_Imprime and B_Exportar to it. FormCreate
// then saves the bindings of B_Visualiza and B_Imprime and puts the guard
// in their place.
//
// Creation: a plain TF_Print_Form5 runs FormCreate at the end of its
// constructor. A derived screen uses the protected constructor, binds its
// buttons, and calls its own FormCreate (which calls this one first) at the
// end of its constructor.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <map>
#include <report/report.h>
#include <ui/focus.h>
#include <ui/language.h>
#include <ui/speedbutton.h>
#include <xlsx/workbook.h>

namespace data {
class Query;
}
class TDataModule_Library;

class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    QWidget* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QWidget* ToolBar1;
    ui::SpeedButton* B_Sair;
    ui::SpeedButton* B_Imprime;
    ui::SpeedButton* B_Visualiza;
    QFrame* Bevel_Panel;
    ui::SpeedButton* B_Envia;
    ui::TranslationTable siLang_F_Print_Form5;
    ui::SpeedButton* B_Exportar;
    ui::ToolBarDivider* ToolButton1;
    // The spreadsheet writer of exportar_excel2: each export with this
    // instance appends a worksheet to it.
    xlsx::Workbook XLS;
    // The space under the tool bar, where derived screens put their controls.
    QWidget* ClientArea;

    // The click handler a design bound to a button (empty: none).
    TNotifyEvent onClick(QAbstractButton* button) const;
    void setOnClick(QAbstractButton* button, TNotifyEvent handler);

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);

    // Shows `Report` in the preview window, modally; the caller sets the
    // report's device to "Screen" before.
    void Preview(QObject* Sender, report::Report* Report);

    // The exports. exportar_excel2 writes every row of the query to a
    // workbook through XLS, column by field type, and offers to open it;
    // exportar_excel writes the first NumeroTotalColunas fields (0: all),
    // each cell typed by the text of its value; exportar_pdf prints the
    // report into a PDF file; exportar_relatorio opens the export dialog.
    void exportar_excel(data::Query* Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(data::Query* Q_Registro, const QString& caminho);
    void exportar_pdf(report::Report* ppRelatorio, const QString& caminho);
    void exportar_relatorio(data::Query* Q_Registro, report::Report* ppRelatorio, int NumeroTotalColunas);

    // Rows a screen adds to the workbook of exportar_excel2 after the
    // query's rows, from row `row` on (totals, for instance); the export
    // dialog carries them from the screen that opened it.
    std::function<void(xlsx::Worksheet& sheet, int row)> OnLinhasFinais;
    // A further file type of the export dialog, after "Excel" and "PDF" (its
    // caption, "Name (*.ext)"), and how the screen writes it to a path;
    // none while OnExportarAdicional is empty.
    QString FormatoAdicional;
    std::function<void(const QString& caminho)> OnExportarAdicional;

    // True while a guarded view or print handler runs.
    bool botaoClicado() const { return BotaoClicado; }

protected:
    struct DerivedDesign {};
    TF_Print_Form5(QWidget* owner, DerivedDesign);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ChamaVisualizaFilho(QObject* Sender);
    void ChamaImprimeFilho(QObject* Sender);
    void guarded(const TNotifyEvent& handler, QObject* Sender);
    // Opens a written workbook in the spreadsheet program; on failure it
    // shows its own warning and never raises.
    void abrir_planilha(const QString& caminho);
    void buildTranslations();

    bool BotaoClicado = false;
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;
    std::map<QAbstractButton*, TNotifyEvent> m_onClick;
    ui::KeyPreview* m_keyPreview = nullptr;
    QPointer<TDataModule_Library> m_languages;
};

extern TF_Print_Form5* F_Print_Form5;
