// The trial balance screen: company, branches, month, year and printing
// options; its run (B_VisualizaClick, bound to view, print and export) and
// its report ppRelatorio with the events that number the book's pages.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <map>
#include <data/query.h>
#include <report/query_pipeline.h>
#include <report/report.h>
#include <ui/language.h>
#include <ui/lookupcombo.h>
#include <ui/speedbutton.h>

#include "forms/NumEdit.h"
#include "output/C_Print_Form5.h"

class TF_RelBalancete : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RelBalancete(QWidget* owner = nullptr);
    ~TF_RelBalancete() override;

    // Queries first: the controls and the report read them.
    data::Query Q_Empresa{"Data_Base"};
    data::Query Q_Filial{"Data_Base"};
    data::Query Q_Impressao{"Data_Base"};
    data::Query Q_Id{"Data_Base"};
    data::Query Q_Liberacao{"Data_Base"};
    data::Query Q_Relatorio{"Data_Base"};

    QLabel* Label1;
    ui::LookupCombo* DBLookupComboBox1;
    QLabel* Label2;
    QPlainTextEdit* MemoFilial;
    ui::SpeedButton* b_filial;
    QLabel* Label4;
    TNumEdit* NumEdit3;
    QLabel* Label21;
    TNumEdit* NumEdit2;
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox8;
    QLineEdit* Edit2;
    QCheckBox* CheckBox4;
    TNumEdit* NumEdit1;
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox5;
    // Prints the level-1 totals and their check at the end of the report.
    QCheckBox* CheckBox9;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox7;
    QGroupBox* GroupBox2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QLineEdit* Edit1;
    QLabel* Label6;
    QLabel* Label5;
    QLabel* Label7;
    QLabel* Label8;

    // The company whose branches MemoFilial was last loaded with; 0 before.
    double empresa = 0;

    report::Report ppRelatorio;
    report::QueryPipeline BDERelatorio{"BDERelatorio", &Q_Relatorio};
    report::QueryPipeline ppBDEPipeline2{"ppBDEPipeline2", &Q_Empresa};

    // Header band.
    report::Image* ppImage1;
    report::DataText* ppDBText1;
    report::Line* ppLine4;
    report::Label* ppLabel8;
    report::Label* ppLabel29;
    report::Label* ppLabel19;
    report::DataText* ppDBText16;
    report::Label* ppLabel20;
    report::DataText* ppDBText17;
    report::Label* ppLabel22;
    report::Label* ppLabel23;
    report::DataText* ppDBText2;
    report::Label* ppLabel25;
    report::Line* ppLine1;
    report::Label* ppLabel1;
    report::Label* ppLabel2;
    report::Label* ppLabel3;
    report::Label* ppLabel4;
    report::Label* ppLabel6;
    report::Label* ppLabel7;
    report::Line* ppLine2;
    // Detail band.
    report::DataText* ppDBText7;
    report::DataText* ppDBText8;
    report::DataText* ppDBText9;
    report::DataText* ppDBText10;
    report::DataText* ppDBText13;
    report::DataText* ppDBText11;
    report::DataText* ppDBText14;
    report::DataText* ppDBText12;
    report::DataText* ppDBText15;
    // Footer band.
    report::Line* ppLine5;
    report::Label* ppLabel16;
    report::Label* ppLabel5;
    report::DataText* ppDBText5;
    report::Label* ppLabel17;
    report::SystemVariable* ppSystemVariable1;
    report::SystemVariable* TotalPaginas;
    report::Label* ppLabel18;
    report::Variable* ppVariable1;
    // Summary band: the signature block.
    report::Line* ppLine15;
    report::Label* ppLabel9;
    report::Label* ppLabel10;
    report::Line* ppLine3;
    report::Label* ppLabel11;
    report::Label* ppLabel12;
    // What an empty report prints in place of its row fields: the title, the
    // reference line, the user, and a line saying why nothing is listed.
    report::Label* ppTituloSemContas;
    report::Label* ppReferenciaSemContas;
    report::Label* ppUsuarioSemContas;
    report::Label* ppLabelSemContas;
    // Summary band: the totals of the level-1 rows and their check.
    report::Line* ppTotaisLinha;
    report::Label* ppTotaisTitulo;
    report::Label* ppTotalSaldoAnterior;
    report::Label* ppTotalSiglaSaldoAnterior;
    report::Label* ppTotalMovimento;
    report::Label* ppTotalSiglaMovimento;
    report::Label* ppTotalSaldoAtual;
    report::Label* ppTotalSiglaSaldoAtual;
    report::Label* ppTotaisDebitoCredito;
    report::Label* ppTotaisConferencia;

    // Texts of this screen in the three languages.
    ui::TranslationTable siLang_F_RelBalancete;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender);
    void DBLookupComboBox1CloseUp(QObject* Sender);
    void b_filialClick(QObject* Sender);
    void MemoFilialKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void CheckBox2Click(QObject* Sender);
    void CheckBox4Click(QObject* Sender);
    void CheckBox7Click(QObject* Sender);
    void CheckBox8Click(QObject* Sender);
    void B_VisualizaClick(QObject* Sender) override;

    void ppRelatorioBeforePrint();
    void ppHeaderBand1BeforePrint();
    void ppDetailBand1BeforePrint();
    void ppDetailBand1AfterPrint();
    void ppFooterBand1BeforePrint();
    void BDERelatorioLast();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;


private:
    void buildControls();
    void buildReport();
    void AtualizaNumeracaoLivro();
    void setHeaderGeometry(bool warning);
    double chosenCompany();
    // Reads the book configuration of `company` for the fiscal year that
    // holds `date`, and shows its numbering.
    void readBookConfiguration(double company, const QDate& date);
    // Refuses a month or a year outside its range, with a message unless
    // the field's own exit check has just shown it.
    void checkPeriod();
    void showOutOfRange(TNumEdit* field);
    // Fills the summary band: the empty-report line, the totals, the
    // signatures below them; returns nothing, sets the band's height.
    void setSummary(bool empty);
    // The totals as the workbook's last row.
    void WriteLinhasFinais(xlsx::Worksheet& sheet, int row);
    QString tr3(const char* key) const;

    bool m_rangeMessageShown = false;
public:
    // Whether branch `codigoFilial` of the head company is registered and
    // active while its own company is hidden from the user: not granted,
    // rather than not registered.
    bool filialRestrita(double empresaMatriz, const QString& codigoFilial);
public:
    // The totals of the last run's level-1 rows, in cents, and their check.
    struct Totais {
        qint64 anterior = 0, debito = 0, credito = 0, movimento = 0, atual = 0;
        QString conferencia;
    };
    const Totais& totais() const { return m_totais; }

private:
    Totais m_totais;
    // Design tops of the summary band's elements (mm), before setSummary
    // moves them down.
    std::map<const report::Element*, double> m_summaryTops;
};

extern TF_RelBalancete* F_RelBalancete;

// The book numbering of the unit: the book's last page before the current
// run (0 without book numbering) and the last page that run reached.
double paginaBase();
double paginaFinal();
