#include "forms/C_Consult_Form5.h"

#include "lookup/LookupSql.h"

#include <QPrintDialog>
#include <data/query.h>
#include <ui/application.h>
#include <ui/datagrid.h>

QStringList orderedByField(QStringList lines, const QString& fieldName) {
    int marker = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(lookup::OrderMarker)) marker = i;
    // A marker on the first line does not count.
    if (marker > 0)
        lines.erase(lines.begin() + marker, lines.end());
    else
        lines.append(lookup::WhereMarker);
    lines.append(lookup::OrderMarker);
    lines.append("ORDER BY " + lookup::quoteIdentifier(fieldName));
    return lines;
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent) {
    setWindowTitle("F_Consult_Form5");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip("Fechar a janela");

    ToolButton1 = new ui::ToolBarDivider("ToolButton1", 8);
    B_Localiza = new ui::SpeedButton("B_Localiza", "&Localizar", "Localiza um registro", ui::Glyph::Find);
    b_detalhe = new ui::SpeedButton("b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado", ui::Glyph::Details);
    b_imprime = new ui::SpeedButton("b_imprime", "&Imprime", "Imprimir os dados da consulta", ui::Glyph::Print);
    b_grafico = new ui::SpeedButton("b_grafico", "&Gráfico", "Exibir o gráfico da consulta", ui::Glyph::Chart);
    for (QWidget* w : std::initializer_list<QWidget*>{ToolButton1, B_Localiza, b_detalhe, b_imprime, b_grafico})
        addToolButton(w);
    b_grafico->hide();
    ui::on(B_Localiza, &QAbstractButton::clicked, [this] { B_LocalizaClick(B_Localiza); });
}

QPrintDialog* TF_Consult_Form5::PrintDialog1() {
    if (!m_printDialog) {
        m_printDialog = new QPrintDialog(this);
        m_printDialog->setObjectName("PrintDialog1");
    }
    return m_printDialog;
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) { ui::clearActiveControl(this); }

void TF_Consult_Form5::CliqueTitulo(ui::DataGrid* grid, int column) {
    ui::BusyCursor busy;
    data::Query* query = grid->query();
    if (!query) return;
    // The parameters keep their values across the new statement text.
    query->setSql(orderedByField(query->sql(), grid->fieldName(column)));
    query->open();
}

void TF_Consult_Form5::bindTitleClicks(ui::DataGrid* grid) {
    connect(grid, &ui::DataGrid::titleClicked, this,
            [this, grid](int column) { ui::dispatch([&] { CliqueTitulo(grid, column); }); });
}
