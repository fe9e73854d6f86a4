// TF_Consult_Form5: the base of consult screens. Adds Find, Details, Print
// and Chart buttons, a printer dialog for descendants, and ordering a grid's
// rows by a click on a column title.
#pragma once

#include "forms/C_Form5.h"

#include <QStringList>

class QPrintDialog;

namespace ui {
class DataGrid;
}

// The statement lines ordered by `fieldName`: the last ORDER BY marker line
// (not counting the first line) and every line after it are replaced, or,
// without one, a WHERE marker line is appended first; then the ORDER BY
// marker line and the ORDER BY line follow.
QStringList orderedByField(QStringList lines, const QString& fieldName);

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);

    ui::ToolBarDivider* ToolButton1;
    ui::SpeedButton* B_Localiza;
    ui::SpeedButton* b_detalhe;
    ui::SpeedButton* b_imprime;
    ui::SpeedButton* b_grafico;

    // A printer dialog for descendants, made on first use.
    QPrintDialog* PrintDialog1();

    // Leaves the form without an active control. Descendants call it first
    // and then open their search.
    virtual void B_LocalizaClick(QObject* Sender);

    // Reorders the grid's query by the clicked column and reopens it. The
    // parameters' values are carried over to the rewritten statement. When
    // the database refuses the column the error goes on and the query stays
    // closed with the new lines.
    virtual void CliqueTitulo(ui::DataGrid* grid, int column);
    // Runs CliqueTitulo for every title click of `grid`.
    void bindTitleClicks(ui::DataGrid* grid);

private:
    QPrintDialog* m_printDialog = nullptr;
};
