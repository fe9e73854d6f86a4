// The single-pick lookup: lists the rows of the caller's statement, searches
// and sorts through the marker lines, hides a ROWID column, and confirms a
// search that finds exactly one row by itself.
#pragma once

#include "lookup/LookupForm.h"

class TF_PesquisaGlobal5 : public lookup::LookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    // Declared as on the other lookups; Open takes its values as arguments.
    int ResultField = 0;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    // The value of column ResultField (from 1) of the confirmed row, or null
    // when the user cancels. A statement the database rejects throws.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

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
    ui::DataGrid* DBGrid1;
    QAction* Localizar1;  // in PopupMenu1
    QAction* Localizar2;  // in PopupMenu2
    int Tag = 0;

    void B_LocalizaClick(QObject* Sender);
    void DBGrid1TitleClick(const QString& FieldName);
    void Word_SearchChange(QObject* Sender);
    void FormShow(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    lookup::SearchControls m_search;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
