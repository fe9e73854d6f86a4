/*
 * Lets the user pick one row from a caller's statement, optionally narrowing it by a word first.
 * Open fills Query and the panel, records the style in Tag and calls pick; FormShow then reads Tag
 * to place the focus, so Tag has to be set before the dialog runs. A search reopens Query with the
 * rewritten statement and, when a single row is left, presses B_OK, which ends the dialog and lets
 * pick read that row.
 */
#include "lookup/C_PesquisaGlobal5.h"

#include <QScopeGuard>
#include <QShowEvent>
#include <tuple>
#include <ui/application.h>

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : LookupForm("F_PesquisaGlobal5", parent) {
    resize(540, 438);
    B_Localiza = addLocalizaButton();
    Panel1 = addSearchPanel(m_search, lookup::operatorsIniciadoFirst());
    ComboBox1 = m_search.ComboBox1;
    ComboBox2 = m_search.ComboBox2;
    Word_Search = m_search.Word_Search;
    RadioMaiuscula = m_search.RadioMaiuscula;
    RadioMinuscula = m_search.RadioMinuscula;
    RadioIdentico = m_search.RadioIdentico;
    DBGrid1 = addGrid("DBGrid1");
    DBGrid1->setFieldHidden("ROWID", true);
    bindPickGrid(DBGrid1, [this](int, const QString& field) { DBGrid1TitleClick(field); });

    std::tie(Localizar1, Localizar2) = addMenus({"Localizar1", {"&Localizar", "&Buscar", "&Find"}},
                                                {"Localizar2", {"Localizar", "Buscar", "Find"}}, DBGrid1,
                                                [this](QObject* sender) { B_LocalizaClick(sender); });
    assignMenu(this, PopupMenu1);
    // Only the word box gets PopupMenu2: Enter there searches, while Enter in the combo boxes
    // climbs to the form's PopupMenu1 and confirms.
    assignMenu(Word_Search, PopupMenu2);
    watchKeys();

    ui::on(B_Localiza, &QAbstractButton::clicked, [this] { B_LocalizaClick(B_Localiza); });
    ui::on(Word_Search, &QLineEdit::textChanged, [this] { Word_SearchChange(Word_Search); });
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    auto closeQuery = qScopeGuard([this] { Query.close(); });
    Query.close();
    Query.setSql(lookup::layoutA(SQL, OrderField));
    Query.open();

    if (Style == pgWordSearch) {
        B_Localiza->show();
        Panel1->show();
        Localizar1->setEnabled(true);
        ComboBox1->clear();
        int rowid = -1;
        for (int i = 0; i < Query.fieldCount(); ++i) {
            const QString name = Query.field(i).fieldName();
            addSearchColumn(ComboBox1, name);
            if (lookup::upperAscii(name) == "ROWID") rowid = i;
        }
        // DefaultField counts every column, ROWID included.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        // Removing an entry shifts the later ones: with ROWID, CODIGO, NOME and DefaultField 3,
        // index 2 becomes 1 and still means NOME. A DefaultField that points at ROWID itself
        // leaves nothing selected.
        if (rowid >= 0) {
            const int chosen = ComboBox1->currentIndex();
            ComboBox1->removeItem(rowid);
            ComboBox1->setCurrentIndex(chosen == rowid ? -1 : chosen > rowid ? chosen - 1 : chosen);
        }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->hide();
        Panel1->hide();
        Localizar1->setEnabled(false);
        Tag = 0;
    }

    for (int i = 0; i < Query.fieldCount(); ++i)
        DBGrid1->setFieldTitle(Query.field(i).fieldName(), columnTitle(Query.field(i).fieldName()));
    return pick(ResultField).value_or(QVariant());
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    LookupForm::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

void TF_PesquisaGlobal5::FormShow(QObject*) {
    if (Tag == 1) {
        Word_Search->setFocus();
        // The text of the previous opening is still there; being selected, it is replaced by the
        // first key typed.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// Switches the button only; F3 and Enter in the word box still search with an empty word.
void TF_PesquisaGlobal5::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    searchByMarkers(m_search);
    // Exactly one row confirms it at once; more leave the user on the first.
    if (Query.isEmpty()) return;
    Query.first();
    if (Query.recordCount() == 1) B_OK->click();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(const QString& FieldName) { sortByMarkers(FieldName); }
