/*
 * Runs a lookup that returns a list of texts, taken from the current row or from the rows ticked
 * in a SEL column. Open reads parametrosPesquisa, opens the statement to learn its columns,
 * prepares the panels and runs the dialog; FormShow then queues the first search. B_LocalizaClick
 * starts again from the caller's statement each time, so the record must stay filled until the
 * dialog ends. Ticks live in Query's SEL field, written by markRows and the double click and read
 * back by chosenValues, after which the guard in Open restores the defaults.
 */
#include "lookup/C_PesquisaGlobal5Report.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QShowEvent>
#include <tuple>
#include <ui/application.h>
#include <ui/messages.h>

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

enum class MarkIcon { All, None, Invert };

// Pictures of the marking buttons: ticked boxes, empty boxes, one of each.
QIcon markIcon(MarkIcon kind) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    auto box = [&p](QRect r, bool ticked) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        if (!ticked) return;
        p.setPen(QPen(QColor(0, 100, 0), 2));
        // For the back box, with edges 2 and 11 and centre 6, the tick runs through (4,6), (6,9)
        // and (10,4).
        p.drawPolyline(QPolygon({QPoint(r.left() + 2, r.center().y()), QPoint(r.center().x(), r.bottom() - 2),
                                 QPoint(r.right() - 1, r.top() + 2)}));
    };
    const QRect back(2, 2, 10, 10);
    const QRect front(8, 8, 10, 10);
    switch (kind) {
    case MarkIcon::All: box(back, true); box(front, true); break;
    case MarkIcon::None: box(back, false); box(front, false); break;
    case MarkIcon::Invert: box(back, true); box(front, false); break;
    }
    // The painter has to let go of the pixmap before QIcon copies it.
    p.end();
    return QIcon(pm);
}

QToolButton* markButton(const QString& name, const QString& hint, MarkIcon kind, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(markIcon(kind));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    // Clicking a mark button leaves the focus where it was, so Enter keeps its meaning there.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Largest number of visible data columns; Open derives both its column limit and the position of
// the hidden column from it.
constexpr int MaxDataColumns = 9;

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : LookupForm("F_PesquisaGlobal5Report", parent) {
    resize(526, 380);
    B_Localiza = addLocalizaButton();
    Panel1 = addSearchPanel(m_search, lookup::operatorsIniciadoFirst());
    ComboBox1 = m_search.ComboBox1;
    ComboBox2 = m_search.ComboBox2;
    Word_Search = m_search.Word_Search;
    RadioMaiuscula = m_search.RadioMaiuscula;
    RadioMinuscula = m_search.RadioMinuscula;
    RadioIdentico = m_search.RadioIdentico;
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName("pnlAtivo");
    auto* status = new QHBoxLayout(pnlAtivo);
    status->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox("Ativos", pnlAtivo);
    chkAtivos->setObjectName("chkAtivos");
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox("Inativos", pnlAtivo);
    chkInativos->setObjectName("chkInativos");
    status->addWidget(chkAtivos);
    status->addWidget(chkInativos);
    status->addStretch(1);
    static_cast<QGridLayout*>(Panel1->layout())->addWidget(pnlAtivo, 2, 0, 1, 4);

    cxGrid1 = addGrid("cxGrid1");
    cxGrid1->setTitleAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(41);
    cxGrid1->setCellStyleHook([this](ui::DataGrid::CellStyle& cell) { cxGrid1DBTableView1CustomDrawCell(cell); });

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName("pnlMultiplasSelecao");
    auto* marks = new QHBoxLayout(pnlMultiplasSelecao);
    marks->setContentsMargins(2, 2, 2, 2);
    b_SelecionarTodos = markButton("b_SelecionarTodos", "Selecionar Todos", MarkIcon::All, pnlMultiplasSelecao);
    b_DesmarcarTodos = markButton("b_DesmarcarTodos", "Desmarcar Todos", MarkIcon::None, pnlMultiplasSelecao);
    b_InverterSelecao = markButton("b_InverterSelecao", "Inverter Seleção", MarkIcon::Invert, pnlMultiplasSelecao);
    marks->addWidget(b_SelecionarTodos);
    marks->addWidget(b_DesmarcarTodos);
    marks->addWidget(b_InverterSelecao);
    marks->addStretch(1);
    addRow(pnlMultiplasSelecao);

    std::tie(Localizar1, Localizar2) = addMenus({"Localizar1", {"&Localizar", "&Buscar", "&Find"}},
                                                {"Localizar2", {"Localizar", "Buscar", "Find"}}, cxGrid1,
                                                [this](QObject* sender) { B_LocalizaClick(sender); });
    assignMenu(this, PopupMenu1);
    assignMenu(Word_Search, PopupMenu2);
    watchKeys();

    ui::on(B_Localiza, &QAbstractButton::clicked, [this] { B_LocalizaClick(B_Localiza); });
    ui::on(Word_Search, &QLineEdit::textChanged, [this] { Word_SearchChange(Word_Search); });
    // The clicked signal comes from user clicks and not from setChecked, so FormShow can reset the
    // boxes without starting a search.
    ui::on(chkAtivos, &QAbstractButton::clicked, [this] { B_LocalizaClick(chkAtivos); });
    ui::on(chkInativos, &QAbstractButton::clicked, [this] { B_LocalizaClick(chkInativos); });
    ui::on(b_SelecionarTodos, &QAbstractButton::clicked, [this] { b_SelecionarTodosClick(b_SelecionarTodos); });
    ui::on(b_DesmarcarTodos, &QAbstractButton::clicked, [this] { b_DesmarcarTodosClick(b_DesmarcarTodos); });
    ui::on(b_InverterSelecao, &QAbstractButton::clicked, [this] { b_InverterSelecaoClick(b_InverterSelecao); });
    ui::on(cxGrid1, &QAbstractItemView::doubleClicked, [this] { cxGrid1DBTableView1DblClick(cxGrid1); });
    connect(cxGrid1, &ui::DataGrid::refreshed, this, [this] { fitColumns(); });

    const auto text = [](QAbstractButton* b) { return [b](const QString& s) { b->setText(s); }; };
    const auto tip = [](QWidget* w) { return [w](const QString& s) { w->setToolTip(s); }; };
    translate("chkAtivos", "Ativos", "Activos", "Active", text(chkAtivos));
    translate("chkInativos", "Inativos", "Inactivos", "Inactive", text(chkInativos));
    translate("b_SelecionarTodos", "Selecionar Todos", "Seleccionar todos", "Select all", tip(b_SelecionarTodos));
    translate("b_DesmarcarTodos", "Desmarcar Todos", "Desmarcar todos", "Clear all", tip(b_DesmarcarTodos));
    translate("b_InverterSelecao", "Inverter Seleção", "Invertir selección", "Invert the selection",
              tip(b_InverterSelecao));
    translate("Situacao", "Informe uma das situações, \"Ativo\" ou \"Inativo\" !",
              "¡Informe una de las situaciones, \"Activo\" o \"Inactivo\"!",
              "Choose one of the states, \"Active\" or \"Inactive\"!");

    limparParametros();
}

void TF_PesquisaGlobal5Report::limparParametros() { parametrosPesquisa = TParametrosPesquisa(); }

// Puts the caller's statement back, dropping the search and status lines of an earlier search;
// B_LocalizaClick would otherwise append its status lines again.
void TF_PesquisaGlobal5Report::montarConsulta() {
    Query.close();
    Query.setSql(lookup::layoutB(parametrosPesquisa.Sql));
    Query.open();
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open() {
    // Whatever happens, the record is back at its defaults and the rows are gone.
    auto reset = qScopeGuard([this] {
        limparParametros();
        Query.close();
    });
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        m_multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(m_multi);
        cxGrid1->setCheckField(m_multi ? QString("SEL") : QString());

        // The test is on the text alone: a statement with ATIVO anywhere, even inside a longer
        // word, must also return a column named ATIVO, or the check below ends the opening.
        if (p.nomeCampoAtivo.isEmpty() && lookup::upperAscii(p.Sql).contains("ATIVO")) p.nomeCampoAtivo = "ATIVO";
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        // A copy for the cell colouring; the reset at the end of Open clears the record but not
        // this.
        m_statusField = p.nomeCampoAtivo;

        montarConsulta();
        // Nine data columns, plus SEL and the status column.
        if (Query.fieldCount() > MaxDataColumns + (m_multi ? 2 : 1))
            throw ui::Error(QString("Too many columns: %1").arg(Query.fieldCount()));
        if (!p.nomeCampoAtivo.isEmpty() && !Query.findField(p.nomeCampoAtivo))
            throw ui::Error(QString("Field '%1' not found").arg(p.nomeCampoAtivo));

        B_Localiza->show();
        Panel1->show();
        Localizar1->setEnabled(true);

        ComboBox1->clear();
        int status = -1;
        int sel = -1;
        for (int i = 0; i < Query.fieldCount(); ++i) {
            const QString name = Query.field(i).fieldName();
            const QString upper = lookup::upperAscii(name);
            addSearchColumn(ComboBox1, name);
            const bool isStatus = upper == p.nomeCampoAtivo;
            const bool isSel = m_multi && upper == "SEL";
            if (isStatus) status = i;
            if (isSel) sel = i;
            // The table view's column after its nine data columns is the
            // hidden one that carries the status.
            const int viewColumn = m_multi ? i : i + 1;
            // In single mode field 9 gets view column 10, above MaxDataColumns, and is hidden. In
            // multi-selection mode SEL is 0, the data columns are 1 to 9, and field 10 is the
            // hidden one. A status column is hidden at any position.
            cxGrid1->setFieldHidden(name, isStatus || viewColumn > MaxDataColumns);
            cxGrid1->setFieldTitle(name, isSel ? QString("") : columnTitle(name));
        }
        // Removing the status entry moves a later SEL down by one. With SEL, CODIGO, NOME, ATIVO,
        // index 3 goes and SEL stays at 0.
        if (status >= 0) {
            ComboBox1->removeItem(status);
            if (sel > status) --sel;
        }
        // The count still includes SEL: SEL plus three data columns gives 4 and sizes by content,
        // while three data columns without SEL are stretched over the width.
        m_fitToContent = ComboBox1->count() > 3;
        fitColumns();
        if (sel >= 0) ComboBox1->removeItem(sel);
        // SEL and the status column have left the list by now, so DefaultField counts what
        // remains: with CODIGO and NOME, 2 selects NOME.
        ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);

        // Cleared before exec, because the queued first search may set it during the modal loop.
        m_showFailed = false;
        const int result = exec();
        if (m_showFailed || result != QDialog::Accepted) return nullptr;
        // Runs before the guard resets the record and closes the query, since it needs both.
        return chosenValues();
    } catch (...) {
        // A failed opening looks like a cancellation to the caller.
        return nullptr;
    }
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::chosenValues() {
    const int resultField = parametrosPesquisa.ResultField.toInt();
    // In multi-selection mode field 0 is SEL, so ResultField counts after it.
    const int index = m_multi ? resultField : resultField - 1;
    if (!Query.active() || index < 0 || index >= Query.fieldCount())
        throw ui::Error(QString("List index out of bounds (%1)").arg(index));
    auto list = std::make_unique<QStringList>();
    data::Field& value = Query.field(index);
    if (!m_multi) {
        list->append(value.asString());
        return list;
    }
    Query.first();
    // A single row counts as chosen even when it is not ticked, so the automatic confirmation in
    // B_LocalizaClick returns its value.
    if (Query.recordCount() == 1) {
        list->append(value.asString());
        return list;
    }
    // With no row ticked the list stays empty, which the caller can tell from the null of a
    // cancellation. The value field follows the cursor, so it is read again on each ticked row.
    data::Field& sel = Query.fieldByName("SEL");
    for (; !Query.eof(); Query.next())
        if (sel.asInteger() == 1) list->append(value.asString());
    return list;
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent* event) {
    LookupForm::showEvent(event);
    if (!event->spontaneous()) ui::dispatch([this] { FormShow(this); });
}

void TF_PesquisaGlobal5Report::FormShow(QObject*) {
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Each opening starts from active records only, whatever was checked the last time.
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    // The first listing runs once the modal loop is up, so that a single row
    // can confirm the dialog; a failure ends the opening without a message.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An Abort leaves the dialog open; any other exception sets m_showFailed and rejects,
            // and Open then returns null.
            try {
                B_LocalizaClick(this);
            } catch (const ui::Abort&) {
            } catch (...) {
                // Queued outside the dispatcher: nothing may escape into Qt.
                m_showFailed = true;
                reject();
            }
        },
        Qt::QueuedConnection);
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) {
    // isHidden tells whether Open hid the panel itself; isVisible would also depend on its parents
    // being on screen.
    const bool statusShown = !pnlAtivo->isHidden();
    if (statusShown && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::messageDlg(siLang_F_Pesquisa.text("Situacao"), ui::MsgType::Information, {ui::Button::OK});
        return;
    }
    {
        ui::BusyCursor busy;
        montarConsulta();
        QStringList lines = m_search.rewrite(Query.sql());
        // The status lines go after the rewritten statement, and only while the panel is shown,
        // since nomeCampoAtivo is empty otherwise.
        if (statusShown)
            lines.append(lookup::statusFilter(parametrosPesquisa.nomeCampoAtivo, chkAtivos->isChecked(),
                                              chkInativos->isChecked()));
        Query.setSql(lines);
        Query.open();
    }
    if (Query.isEmpty()) return;
    Query.first();
    if (Query.recordCount() == 1) B_OK->click();
}

// Moves Query's cursor over the rows, storing 0 or 1 in SEL and posting row by row, then returns
// to the row the user was on. Invert turns SEL values 1, 0, 0 into 0, 1, 1.
void TF_PesquisaGlobal5Report::markRows(Mark mark) {
    if (!Query.active() || Query.isEmpty()) return;
    const int current = Query.recNo();
    data::Field& sel = Query.fieldByName("SEL");
    for (Query.first(); !Query.eof(); Query.next()) {
        Query.edit();
        int value = mark == Mark::Tick ? 1 : 0;
        if (mark == Mark::Invert) value = sel.asInteger() != 0 ? 0 : 1;
        sel.setValue(value);
        Query.post();
    }
    Query.setRecNo(current);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*) { markRows(Mark::Tick); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*) { markRows(Mark::Untick); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*) { markRows(Mark::Invert); }

// In multi-selection mode the clicked row joins the ticks already set, so the result can hold
// further rows.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*) {
    if (!Query.active() || Query.isEmpty()) return;
    if (m_multi) {
        Query.edit();
        Query.fieldByName("SEL").setValue(1);
        Query.post();
    }
    B_OK->click();
}

// Selected cells get their own colours, ahead of the status. Otherwise a row is red unless its
// status text is "1", and black when the status panel is hidden. The status column is hidden in
// the grid, not removed, so columnOf and cellText can still be asked for it; a result of -1 makes
// the row red.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(ui::DataGrid::CellStyle& Cell) {
    if (Cell.selected) {
        Cell.text = Qt::white;
        Cell.background = QColor(10, 36, 106);
        return;
    }
    const bool statusShown = !pnlAtivo->isHidden();
    const int statusColumn = statusShown ? cxGrid1->columnOf(m_statusField) : -1;
    const bool active = !statusShown || (statusColumn >= 0 && cxGrid1->cellText(Cell.row, statusColumn) == "1");
    Cell.text = active ? QColor(Qt::black) : QColor(Qt::red);
}

// Called from Open and on the grid's refreshed signal. SEL is fixed at 41, the minimum section
// size set in the constructor; the other columns share the width or fit their content, as
// m_fitToContent says.
void TF_PesquisaGlobal5Report::fitColumns() {
    QHeaderView* header = cxGrid1->horizontalHeader();
    for (int c = 0; c < cxGrid1->fieldCount(); ++c) {
        if (m_multi && lookup::upperAscii(cxGrid1->fieldName(c)) == "SEL") {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            cxGrid1->setColumnWidth(c, 41);
        } else {
            header->setSectionResizeMode(c, m_fitToContent ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
        }
    }
}
