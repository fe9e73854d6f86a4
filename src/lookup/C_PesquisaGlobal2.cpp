#include "lookup/C_PesquisaGlobal2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>
#include <ui/application.h>

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : LookupForm(parent) {
    setObjectName("F_PesquisaGlobal2");
    resize(705, 440);
    centerOnScreen();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QHBoxLayout* bar = nullptr;
    root->addWidget(makeToolBar(bar));
    B_OK = addToolButton(bar, "B_OK", "&OK", QString(), ui::Glyph::None);
    B_Cancela = addToolButton(bar, "B_Cancela", "&Cancela", QString(), ui::Glyph::Exit);
    bar->addWidget(new ui::ToolBarDivider("ToolButton1", 8, bar->parentWidget()));
    B_Tabela = addToolButton(bar, "B_Tabela", "&Tabela", QString(), ui::Glyph::Details);
    B_Tabela->hide();
    bar->addStretch(1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    m_search.create(Panel1, lookup::operatorsContendoFirst());
    ComboBox1 = m_search.ComboBox1;
    ComboBox2 = m_search.ComboBox2;
    Word_Search = m_search.Word_Search;
    RadioMaiuscula = m_search.RadioMaiuscula;
    RadioMinuscula = m_search.RadioMinuscula;
    RadioIdentico = m_search.RadioIdentico;
    B_Pesquisa = new QPushButton("&Pesquisar", Panel1);
    B_Pesquisa->setObjectName("B_Pesquisa");
    B_Pesquisa->setAutoDefault(false);
    static_cast<QGridLayout*>(Panel1->layout())->addWidget(B_Pesquisa, 1, 3);
    root->addWidget(Panel1);

    DBGrid1 = new ui::DataGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setQuery(&Query);
    root->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Pesquisar1 = addMenuItem(PopupMenu1, "Pesquisar1", "&Pesquisar", Qt::Key_F3, [this] { B_PesquisaClick(Pesquisar1); });
    PopupMenu1->addSeparator();
    OK1 = addMenuItem(PopupMenu1, "OK1", "OK", Qt::Key_Return, [this] { B_OK->click(); });
    Cancela1 = addMenuItem(PopupMenu1, "Cancela1", "Cancela", Qt::Key_Escape, [this] { B_Cancela->click(); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    Localizar1 = addMenuItem(PopupMenu2, "Localizar1", "&Localizar", Qt::Key_Return, [this] {
        B_PesquisaClick(Localizar1);
        DBGrid1->setFocus();
    });
    assignMenu(this, PopupMenu1);
    assignMenu(DBGrid1, PopupMenu1);
    assignMenu(Panel1, PopupMenu2);
    watchKeys();

    ui::on(B_OK, &QAbstractButton::clicked, [this] { accept(); });
    ui::on(B_Cancela, &QAbstractButton::clicked, [this] { reject(); });
    ui::on(B_Pesquisa, &QAbstractButton::clicked, [this] { B_PesquisaClick(B_Pesquisa); });
    connect(DBGrid1, &ui::DataGrid::titleClicked, this,
            [this](int, const QString& field) { ui::dispatch([&] { DBGrid1TitleClick(field); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { ui::dispatch([this] { B_OK->click(); }); });
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style) {
    auto closeQuery = qScopeGuard([this] { Query.close(); });
    Query.close();
    Query.setSql(lookup::layoutA(SQL));
    Query.open();

    if (Style == pgWordSearch) {
        B_Pesquisa->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        for (int i = 0; i < Query.fieldCount(); ++i) ComboBox1->addItem(Query.field(i).fieldName());
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    } else {
        Panel1->hide();
        Pesquisar1->setEnabled(false);
    }

    if (exec() != QDialog::Accepted || !Query.active()) return QVariant();
    const int index = ResultField - 1;
    if (index < 0 || index >= Query.fieldCount())
        throw ui::Error(QString("List index out of bounds (%1)").arg(index));
    return Query.field(index).value();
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

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) {
    ui::BusyCursor busy;
    Query.setSql(m_search.rewrite(Query.sql()));
    Query.open();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(const QString& FieldName) {
    ui::BusyCursor busy;
    Query.setSql(lookup::applySort(Query.sql(), FieldName));
    Query.open();
}
