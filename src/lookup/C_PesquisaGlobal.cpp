#include "lookup/C_PesquisaGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>
#include <tuple>
#include <ui/application.h>
#include <ui/messages.h>
#include <vector>

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : LookupForm("F_PesquisaGlobal", parent) {
    resize(426, 336);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(4, 4, 4, 4);
    auto* modes = new QHBoxLayout;
    auto* label = new QLabel("Modo de Pesquisa:", Panel1);
    label->setObjectName("Label1");
    RadioButton1 = new QRadioButton("Conteúdo", Panel1);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton("Iniciado por", Panel1);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton3 = new QRadioButton("Finalizado por", Panel1);
    RadioButton3->setObjectName("RadioButton3");
    modes->addWidget(label);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch(1);
    auto* line = new QHBoxLayout;
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName("Word_Search");
    B_Pesquisa = new QPushButton("&Pesquisar", Panel1);
    B_Pesquisa->setObjectName("B_Pesquisa");
    B_Pesquisa->setAutoDefault(false);
    line->addWidget(Word_Search, 1);
    line->addWidget(B_Pesquisa);
    panel->addLayout(modes);
    panel->addLayout(line);
    addRow(Panel1);
    DBGrid1 = addGrid("DBGrid1");
    bindPickGrid(DBGrid1, [this](int column, const QString&) { DBGrid1TitleClick(column); });

    // Only the grid carries the first menu here.
    std::tie(Pesquisar1, Localizar1) = addMenus({"Pesquisar1", {"&Pesquisar", "&Buscar", "&Search"}},
                                                {"Localizar1", {"&Localizar", "&Buscar", "&Find"}}, DBGrid1,
                                                [this](QObject* sender) { B_PesquisaClick(sender); });
    assignMenu(Panel1, PopupMenu2);
    watchKeys();

    ui::on(B_Pesquisa, &QAbstractButton::clicked, [this] { B_PesquisaClick(B_Pesquisa); });
    const auto text = [](auto* w) { return [w](const QString& s) { w->setText(s); }; };
    translate("Label1", "Modo de Pesquisa:", "Modo de búsqueda:", "Search mode:", text(label));
    translate("RadioButton1", "Conteúdo", "Contenido", "Contains", text(RadioButton1));
    translate("RadioButton2", "Iniciado por", "Empieza por", "Starts with", text(RadioButton2));
    translate("RadioButton3", "Finalizado por", "Termina en", "Ends with", text(RadioButton3));
    translate("B_Pesquisa", "&Pesquisar", "&Buscar", "&Search", text(B_Pesquisa));
    translate("ErroFiltro", "Erro no filtro!", "¡Error en el filtro!", "The filter failed!");
}

QVariant TF_PesquisaGlobal::Open() {
    auto closeQuery = qScopeGuard([this] { Query.close(); });
    const std::optional<QVariant> result = pick(ResultField);
    if (!result) return QVariant();
    Results.resize(Query.fieldCount());
    for (int i = 0; i < Query.fieldCount(); ++i) Results[i] = Query.field(i).value();
    return *result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > Results.size()) return QVariant();
    return Results[index - 1];
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event) {
    LookupForm::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

void TF_PesquisaGlobal::FormShow(QObject*) {
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        setWordSearchParam();
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
    Query.close();
    Query.open();
    for (int i = 0; i < Query.fieldCount(); ++i)
        DBGrid1->setFieldTitle(Query.field(i).fieldName(), columnTitle(Query.field(i).fieldName()));
}

void TF_PesquisaGlobal::setWordSearchParam() {
    lookup::WordSearchMode mode = lookup::WordSearchMode::Contains;
    if (RadioButton2->isChecked()) mode = lookup::WordSearchMode::StartsWith;
    if (RadioButton3->isChecked()) mode = lookup::WordSearchMode::EndsWith;
    Query.paramByName("WordSearch").setAsString(lookup::wordSearchPattern(Word_Search->text(), mode));
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*) {
    setWordSearchParam();
    ui::BusyCursor busy;
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int Column) { OrdenaGrid(DBGrid1, Column); }

void OrdenaGrid(ui::DataGrid* Grid, int Column) {
    ui::BusyCursor busy;
    data::Query* q = Grid->query();
    if (!q) return;
    // The parameters keep their values across the new statement text.
    const QStringList before = q->sql();
    q->setSql({lookup::sortBySplitting(lookup::joinLines(before), Grid->fieldName(Column))});
    try {
        q->close();
        q->open();
    } catch (const std::exception&) {
        const auto* form = qobject_cast<lookup::LookupForm*>(Grid->window());
        ui::messageDlg(form ? form->siLang_F_Pesquisa.text("ErroFiltro") : QString("Erro no filtro!"),
                       ui::MsgType::Error, {ui::Button::OK});
        q->setSql(before);
        q->close();
        q->open();
        ui::silentAbort();
    }
}
