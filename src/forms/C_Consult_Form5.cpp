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

namespace {

struct SavedParam {
    QString name;
    data::ParamType type;
    QVariant value;
};

void restore(data::Param& p, const SavedParam& s) {
    switch (s.type) {
    case data::ParamType::Float: p.setAsFloat(s.value.toDouble()); break;
    case data::ParamType::Integer: p.setAsInteger(s.value.toInt()); break;
    case data::ParamType::String: p.setAsString(s.value.toString()); break;
    case data::ParamType::Date: p.setAsDate(s.value.toDateTime().date()); break;
    case data::ParamType::DateTime: p.setAsDateTime(s.value.toDateTime()); break;
    case data::ParamType::Unknown: return;
    }
    if (s.value.isNull()) p.clear();
}

}  // namespace

void TF_Consult_Form5::CliqueTitulo(ui::DataGrid* grid, int column) {
    ui::BusyCursor busy;
    data::Query* query = grid->query();
    if (!query) return;
    const QString field = grid->fieldName(column);
    // Changing the statement drops the parameters' values; the same
    // statement with another order needs them again.
    QList<SavedParam> saved;
    for (int i = 0; i < query->paramCount(); ++i) {
        const data::Param& p = query->param(i);
        saved.append({p.name(), p.type(), p.value()});
    }
    query->setSql(orderedByField(query->sql(), field));
    for (const SavedParam& s : saved)
        if (data::Param* p = query->findParam(s.name)) restore(*p, s);
    query->open();
}

void TF_Consult_Form5::bindTitleClicks(ui::DataGrid* grid) {
    connect(grid, &ui::DataGrid::titleClicked, this,
            [this, grid](int column) { ui::dispatch([&] { CliqueTitulo(grid, column); }); });
}
