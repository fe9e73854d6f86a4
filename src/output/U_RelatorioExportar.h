// TF_RelatorioExportar: the export dialog. The user picks a format, "Excel"
// or "PDF", and a target path, and presses "S&alvar"; the dialog writes the
// workbook of the query's rows or the report's PDF through a hidden report
// screen base of its own, made per opening (so the worksheets appended by
// the workbook export accumulate only within one opening). A PDF's name
// gets ".pdf" unless it ends so already; the file dialog completes a name
// with the chosen format's ending.
#pragma once

#include "forms/C_Consult_Form5.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <ui/language.h>
#include <xlsx/workbook.h>

namespace data {
class Query;
}
namespace report {
class Report;
}
class TF_Print_Form5;

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    QComboBox* cxComboFormaExportar;
    QFileDialog* SaveDialog1;
    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QLabel* Label11;
    QLabel* Label1;
    // Its texts in the three languages, and its messages.
    ui::TranslationTable siLang_F_RelatorioExportar;

    // Set by exportar_relatorio before the dialog is shown.
    data::Query* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    // The caller's count of printed columns; the workbook holds every column
    // of the query all the same.
    int NumeroTotalColunas = 0;
    // Rows the screen adds after the query's rows in a workbook.
    std::function<void(xlsx::Worksheet& sheet, int row)> OnLinhasFinais;
    // The screen's further file type: item 2 of the format choice.
    QString FormatoAdicional;
    std::function<void(const QString& caminho)> OnExportarAdicional;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    void b_arquivoClick(QObject* Sender);
    void B_LocalizaClick(QObject* Sender) override;

private:
    void buildTranslations();
    QString suffixOf(int format) const;
    void formatChanged();

    QPointer<TF_Print_Form5> m_printForm;
    int m_formato = 0;  // the format chosen before the current one
    QStringList m_filtros;  // the file dialog's own
};

extern TF_RelatorioExportar* F_RelatorioExportar;
