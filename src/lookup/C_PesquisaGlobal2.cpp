/*
 * Runs a modal lookup over the rows of a caller's statement and returns one column of the row the
 * user confirms. Open loads the statement into the shared Query, sets up the search panel for the
 * chosen style and hands over to the base class's pick, which runs the dialog. While it is up, the
 * search button, the menus and the grid titles rewrite the statement held in Query and reopen it.
 */
#include "lookup/C_PesquisaGlobal2.h"

#include <QGridLayout>
#include <QScopeGuard>
#include <QShowEvent>
#include <tuple>
#include <ui/application.h>

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : LookupForm("F_PesquisaGlobal2", parent) {
    resize(705, 440);
    Panel1 = addSearchPanel(m_search, lookup::operatorsContendoFirst());
    ComboBox1 = m_search.ComboBox1;
    ComboBox2 = m_search.ComboBox2;
    Word_Search = m_search.Word_Search;
    RadioMaiuscula = m_search.RadioMaiuscula;
    RadioMinuscula = m_search.RadioMinuscula;
    RadioIdentico = m_search.RadioIdentico;
    B_Pesquisa = new QPushButton("&Pesquisar", Panel1);
    B_Pesquisa->setObjectName("B_Pesquisa");
    B_Pesquisa->setAutoDefault(false);
    // The cast relies on SearchControls::create having given the panel a QGridLayout.
    static_cast<QGridLayout*>(Panel1->layout())->addWidget(B_Pesquisa, 1, 3);
    DBGrid1 = addGrid("DBGrid1");
    bindPickGrid(DBGrid1, [this](int, const QString& field) { DBGrid1TitleClick(field); });

    std::tie(Pesquisar1, Localizar1) = addMenus({"Pesquisar1", {"&Pesquisar", "&Buscar", "&Search"}},
                                                {"Localizar1", {"&Localizar", "&Buscar", "&Find"}}, DBGrid1,
                                                [this](QObject* sender) { B_PesquisaClick(sender); });
    assignMenu(this, PopupMenu1);
    assignMenu(Panel1, PopupMenu2);
    // Must follow the creation of the widgets: it installs the key filter only on children that
    // already exist.
    watchKeys();

    ui::on(B_Pesquisa, &QAbstractButton::clicked, [this] { B_PesquisaClick(B_Pesquisa); });
    translate("B_Pesquisa", "&Pesquisar", "&Buscar", "&Search", [this](const QString& s) { B_Pesquisa->setText(s); });
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style) {
    // Closes the query on return and on a throw alike; pick has read the value by then.
    auto closeQuery = qScopeGuard([this] { Query.close(); });
    Query.close();
    Query.setSql(lookup::layoutA(SQL));
    Query.open();

    if (Style == pgWordSearch) {
        B_Pesquisa->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        for (int i = 0; i < Query.fieldCount(); ++i) addSearchColumn(ComboBox1, Query.field(i).fieldName());
        // DefaultField counts from 1: 2 selects index 1, and 0 gives -1, which leaves no column
        // selected.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    } else {
        Panel1->hide();
        // The key routing passes over disabled items, so F3 does nothing while the panel is
        // hidden.
        Pesquisar1->setEnabled(false);
    }

    for (int i = 0; i < Query.fieldCount(); ++i)
        DBGrid1->setFieldTitle(Query.field(i).fieldName(), columnTitle(Query.field(i).fieldName()));
    return pick(ResultField).value_or(QVariant());
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    LookupForm::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

void TF_PesquisaGlobal2::FormShow(QObject*) {
    if (Panel1->isVisibleTo(this))
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) { searchByMarkers(m_search); }

void TF_PesquisaGlobal2::DBGrid1TitleClick(const QString& FieldName) { sortByMarkers(FieldName); }
