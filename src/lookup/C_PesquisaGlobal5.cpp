#include "lookup/C_PesquisaGlobal5.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>
#include <ui/application.h>

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : LookupForm(parent) {
    setObjectName("F_PesquisaGlobal5");
    resize(540, 438);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QHBoxLayout* bar = nullptr;
    root->addWidget(makeToolBar(bar));
    B_OK = addToolButton(bar, "B_OK", "&OK", QString(), ui::Glyph::None);
    B_Cancela = addToolButton(bar, "B_Cancela", "&Cancela", QString(), ui::Glyph::Exit);
    bar->addWidget(new ui::ToolBarDivider("ToolButton1", 8, bar->parentWidget()));
    B_Localiza = addToolButton(bar, "B_Localiza", "&Localizar", "Localiza um registro", ui::Glyph::Find);
    B_Tabela = addToolButton(bar, "B_Tabela", "&Tabela", QString(), ui::Glyph::Details);
    B_Tabela->hide();
    bar->addStretch(1);
    B_Localiza->setEnabled(false);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    m_search.create(Panel1, lookup::operatorsIniciadoFirst());
    ComboBox1 = m_search.ComboBox1;
    ComboBox2 = m_search.ComboBox2;
    Word_Search = m_search.Word_Search;
    RadioMaiuscula = m_search.RadioMaiuscula;
    RadioMinuscula = m_search.RadioMinuscula;
    RadioIdentico = m_search.RadioIdentico;
    root->addWidget(Panel1);

    DBGrid1 = new ui::DataGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setQuery(&Query);
    DBGrid1->setFieldHidden("ROWID", true);
    root->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Localizar1 = addMenuItem(PopupMenu1, "Localizar1", "&Localizar", Qt::Key_F3, [this] { B_LocalizaClick(Localizar1); });
    PopupMenu1->addSeparator();
    OK1 = addMenuItem(PopupMenu1, "OK1", "OK", Qt::Key_Return, [this] { B_OK->click(); });
    Cancela1 = addMenuItem(PopupMenu1, "Cancela1", "Cancela", Qt::Key_Escape, [this] { B_Cancela->click(); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    Localizar2 = addMenuItem(PopupMenu2, "Localizar2", "Localizar", Qt::Key_Return, [this] {
        B_LocalizaClick(Localizar2);
        DBGrid1->setFocus();
    });
    assignMenu(this, PopupMenu1);
    assignMenu(DBGrid1, PopupMenu1);
    assignMenu(Word_Search, PopupMenu2);
    watchKeys();

    ui::on(B_OK, &QAbstractButton::clicked, [this] { accept(); });
    ui::on(B_Cancela, &QAbstractButton::clicked, [this] { reject(); });
    ui::on(B_Localiza, &QAbstractButton::clicked, [this] { B_LocalizaClick(B_Localiza); });
    ui::on(Word_Search, &QLineEdit::textChanged, [this] { Word_SearchChange(Word_Search); });
    connect(DBGrid1, &ui::DataGrid::titleClicked, this,
            [this](int, const QString& field) { ui::dispatch([&] { DBGrid1TitleClick(field); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { ui::dispatch([this] { B_OK->click(); }); });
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
            ComboBox1->addItem(name);
            if (lookup::upperAscii(name) == "ROWID") rowid = i;
        }
        // DefaultField counts every column, ROWID included.
        ComboBox1->setCurrentIndex(DefaultField - 1);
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

    if (exec() != QDialog::Accepted || !Query.active()) return QVariant();
    const int index = ResultField - 1;
    if (index < 0 || index >= Query.fieldCount())
        throw ui::Error(QString("List index out of bounds (%1)").arg(index));
    return Query.field(index).value();
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    LookupForm::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

void TF_PesquisaGlobal5::FormShow(QObject*) {
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    {
        ui::BusyCursor busy;
        Query.setSql(m_search.rewrite(Query.sql()));
        Query.open();
    }
    // Exactly one row confirms it at once; more leave the user on the first.
    if (Query.isEmpty()) return;
    Query.first();
    if (Query.recordCount() == 1) B_OK->click();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(const QString& FieldName) {
    ui::BusyCursor busy;
    Query.setSql(lookup::applySort(Query.sql(), FieldName));
    Query.open();
}
