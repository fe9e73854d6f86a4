// The lookup for report filters: one row or any number of ticked rows,
// optionally narrowed to active or inactive records through a status column,
// handed back as a list of texts. The caller fills parametrosPesquisa before
// each Open; every Open leaves it at its defaults again.
#pragma once

#include "lookup/LookupForm.h"

#include <QCheckBox>
#include <QStringList>
#include <QToolButton>
#include <memory>

struct TParametrosPesquisa {
    QString Sql;
    // Returned column, from 1, counted after SEL in multi-selection mode.
    QVariant ResultField = 1;
    // Preselected search column, from 1, among the listed columns.
    QVariant DefaultField = 2;
    // Preselected operator, from 1: 3 is "Contendo".
    QVariant DefaultOperator = 3;
    // Status column (upper case); empty: detected from the statement.
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;  // not read: the search panel always shows
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public lookup::LookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // The chosen values as texts, or none when the user cancels or the
    // opening fails.
    std::unique_ptr<QStringList> Open();

    QString Predicado(const QString& operador, const QString& valor) const {
        return lookup::Predicado(operador, valor);
    }

    ui::SpeedButton* B_Localiza;
    QWidget* Panel1;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QLineEdit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QWidget* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    QWidget* pnlMultiplasSelecao;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;
    ui::DataGrid* cxGrid1;
    QAction* Localizar1;  // in PopupMenu1
    QAction* Localizar2;  // in PopupMenu2

    void B_LocalizaClick(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void cxGrid1DBTableView1DblClick(QObject* Sender);
    void cxGrid1DBTableView1CustomDrawCell(ui::DataGrid::CellStyle& Cell);
    void Word_SearchChange(QObject* Sender);
    void FormShow(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mark { Tick, Untick, Invert };
    void montarConsulta();
    void limparParametros();
    void markRows(Mark mark);
    void fitColumns();
    std::unique_ptr<QStringList> chosenValues();

    lookup::SearchControls m_search;
    bool m_multi = false;
    QString m_statusField;
    bool m_fitToContent = false;
    bool m_showFailed = false;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
