// The single-pick lookup with a search button in its panel: marker-based
// search and sort, no ROWID handling and no confirmation by itself.
#pragma once

#include "lookup/LookupForm.h"

#include <QPushButton>

class TF_PesquisaGlobal2 : public lookup::LookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    // Declared as on the other lookups; Open takes its values as arguments.
    int ResultField = 0;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    // The value of column ResultField (from 1) of the confirmed row, or null
    // when the user cancels. A statement the database rejects throws.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    QString Predicado(const QString& operador, const QString& valor) const {
        return lookup::Predicado(operador, valor);
    }

    QWidget* Panel1;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QLineEdit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QPushButton* B_Pesquisa;
    ui::DataGrid* DBGrid1;
    QAction* Pesquisar1;  // in PopupMenu1
    QAction* Localizar1;  // in PopupMenu2

    void B_PesquisaClick(QObject* Sender);
    void DBGrid1TitleClick(const QString& FieldName);
    void FormShow(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    lookup::SearchControls m_search;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
