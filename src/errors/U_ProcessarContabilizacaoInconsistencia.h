// The accounting-inconsistency listing: the inconsistencies that the
// database recorded for a rejected accounting, in a grid and as a printed
// report. The error dialog creates, shows and releases it.
#pragma once

#include "forms/C_Form5.h"

#include <data/query.h>
#include <report/query_pipeline.h>
#include <report/report.h>
#include <ui/datagrid.h>

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;
    QString sPeriodoContabil;
    data::Query Q_Inconsistencia;
    ui::DataGrid* cxGrid1;
    ui::SpeedButton* B_Imprime;
    report::Report Relatorio;
    report::QueryPipeline Q_Relatorio{"Q_Relatorio", &Q_Inconsistencia};
    report::Label* pplbEmpresa;
    report::Label* pplbPeriodo;

    void FormCreate(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(QObject* Sender);

private:
    void buildReport();
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
