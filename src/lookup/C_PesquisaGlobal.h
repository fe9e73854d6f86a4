// The oldest single-pick lookup: the caller sets the statement on the
// dialog's query; the search fills the parameter "WordSearch"; a title click
// sorts by splitting the statement text, alternating the direction; every
// column of the confirmed row stays readable through GetResults.
#pragma once

#include "lookup/LookupForm.h"

#include <QPushButton>
#include <QVector>

class TF_PesquisaGlobal : public lookup::LookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    int ResultField = 1;  // column returned by Open, from 1
    bool WordSearch = false;  // shows the search panel
    QWidget* TableForm = nullptr;

    // The value of column ResultField of the confirmed row, or null when the
    // user cancels.
    QVariant Open();
    // Column `index` (from 1) of the row confirmed by the last successful
    // Open; null outside the row.
    QVariant GetResults(int index) const;

    QWidget* Panel1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QLineEdit* Word_Search;
    QPushButton* B_Pesquisa;
    ui::DataGrid* DBGrid1;
    QAction* Pesquisar1;  // in PopupMenu1
    QAction* Localizar1;  // in PopupMenu2

    void B_PesquisaClick(QObject* Sender);
    void DBGrid1TitleClick(int Column);
    void FormShow(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setWordSearchParam();
    QVector<QVariant> Results;
};

// Orders the query behind `Grid` by the field of `Column`, ascending, or
// descending when it is already ordered ascending by it. When the database
// refuses the new statement, says "Erro no filtro!", puts the statement back
// and ends silently.
void OrdenaGrid(ui::DataGrid* Grid, int Column);

extern TF_PesquisaGlobal* F_PesquisaGlobal;
