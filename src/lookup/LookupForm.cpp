/*
 * Supplies the frame the lookup dialogs are built on: tool bar, search panel, grid, menus, key
 * routing and the running of the dialog. A derived constructor stacks its parts with the add
 * functions, ties menus to controls with assignMenu and then calls watchKeys. At run time pick
 * runs the dialog and reads the confirmed row, while searchByMarkers and sortByMarkers rewrite the
 * statement in the shared Query and reopen it. Key presses pass through eventFilter, which looks
 * for a matching item in the menus of the control and its parents and triggers it.
 */
#include "lookup/LookupForm.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <ui/application.h>

namespace lookup {

// Callers choose an operator by its position from 1, so the order is part of the interface: here 1
// is Contendo and 4 is "=".
QStringList operatorsContendoFirst() {
    return {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
}

// The same operators in another order: 1 is Iniciado and 3 is Contendo, so a DefaultOperator below
// 4 means something else than in the other list.
QStringList operatorsIniciadoFirst() {
    return {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
}

namespace {

// The operators as the lists show them; the statement always gets the
// Portuguese word.
const char* const kOperatorTexts[][3] = {
    {"Contendo", "Contiene", "Contains"},
    {"Iniciado", "Empieza por", "Starts with"},
    {"Finalizado", "Termina en", "Ends with"},
};

// The callers' column titles this module knows (the branch lookup's).
const char* const kColumnTitles[][3] = {
    {"Código", "Código", "Code"},
    {"Razão Social", "Razón social", "Company name"},
};

}  // namespace

LookupForm::LookupForm(const QString& objectName, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setFont(ui::screenFont());
    setWindowTitle("Pesquisa ");
    translate("Caption", "Pesquisa ", "Búsqueda ", "Search ", [this](const QString& s) { setWindowTitle(s); });
    // The key is built from the Portuguese title, which is also the column name that columnTitle
    // is asked for.
    for (const auto& title : kColumnTitles)
        translate(QString("Coluna.") + QString::fromUtf8(title[0]), title[0], title[1], title[2]);

    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName("ToolBar1");
    bar->setAutoFillBackground(true);
    m_toolBar = new QHBoxLayout(bar);
    m_toolBar->setContentsMargins(2, 2, 2, 2);
    m_toolBar->setSpacing(0);
    B_OK = new ui::SpeedButton("B_OK", "&OK", QString(), ui::Glyph::None, bar);
    B_Cancela = new ui::SpeedButton("B_Cancela", "&Cancela", QString(), ui::Glyph::Exit, bar);
    B_Tabela = new ui::SpeedButton("B_Tabela", "&Tabela", QString(), ui::Glyph::Details, bar);
    // Hidden, yet kept in the layout, where addLocalizaButton uses its position.
    B_Tabela->hide();
    m_toolBar->addWidget(B_OK);
    m_toolBar->addWidget(B_Cancela);
    m_toolBar->addWidget(new ui::ToolBarDivider("ToolButton1", 8, bar));
    m_toolBar->addWidget(B_Tabela);
    m_toolBar->addStretch(1);
    m_rows->addWidget(bar);

    ui::on(B_OK, &QAbstractButton::clicked, [this] { accept(); });
    ui::on(B_Cancela, &QAbstractButton::clicked, [this] { reject(); });
    translate("B_Cancela", "&Cancela", "&Cancelar", "&Cancel", [this](const QString& s) { B_Cancela->setText(s); });
    translate("B_Tabela", "&Tabela", "&Tabla", "&Table", [this](const QString& s) { B_Tabela->setText(s); });
}

void LookupForm::translate(const QString& key, const char* portuguese, const char* spanish, const char* english,
                           ui::TranslationTable::Apply show) {
    siLang_F_Pesquisa.add(key, QString::fromUtf8(portuguese), QString::fromUtf8(spanish), QString::fromUtf8(english),
                          std::move(show));
}

QString LookupForm::columnTitle(const QString& name) const {
    const QString title = siLang_F_Pesquisa.text("Coluna." + name);
    return title.isEmpty() ? name : title;
}

// The entry shows the translated title but carries the field name as data, which rewrite passes
// on.
void LookupForm::addSearchColumn(QComboBox* list, const QString& name) { list->addItem(columnTitle(name), name); }

void LookupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored; the dialog then stays where the user put it.
    if (event->spontaneous()) return;
    // The dialogs belong to the hidden application window: Qt would centre
    // them on it, at the screen's corner.
    const auto candidate = [this](QWidget* w) {
        // Popup without the Window bit leaves 0x8, a bit that Popup, Tool, ToolTip and
        // SplashScreen share; a plain Window or Dialog lacks it and qualifies.
        return w && w != this && w->isVisible() && w->isWindow() && !(w->windowType() & Qt::Popup & ~Qt::Window);
    };
    QWidget* opener = QApplication::activeWindow();
    if (!candidate(opener)) opener = QApplication::activeModalWidget();
    // No window active (the last one closed a message): the newest shown.
    if (!candidate(opener)) {
        opener = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (candidate(w) && w->windowType() != Qt::ToolTip) opener = w;
    }
    const QRect over = opener ? opener->frameGeometry()
                       : screen()     ? screen()->availableGeometry()
                                      : QRect();
    if (over.isEmpty()) return;
    // move() places the window frame, so the centring is done on the frame, title bar included.
    QRect frame = frameGeometry();
    frame.moveCenter(over.center());
    move(frame.topLeft());
}

ui::SpeedButton* LookupForm::addLocalizaButton() {
    auto* b = new ui::SpeedButton("B_Localiza", "&Localizar", "Localiza um registro", ui::Glyph::Find,
                                  m_toolBar->parentWidget());
    b->setEnabled(false);
    // The tool bar holds B_OK, B_Cancela, the divider and B_Tabela, so the button goes in at index
    // 3 and B_Tabela moves to 4.
    m_toolBar->insertWidget(m_toolBar->indexOf(B_Tabela), b);
    translate("B_Localiza", "&Localizar", "&Buscar", "&Find", [b](const QString& s) { b->setText(s); });
    translate("B_Localiza.Hint", "Localiza um registro", "Busca un registro", "Finds a record",
              [b](const QString& s) { b->setToolTip(s); });
    return b;
}

void LookupForm::addRow(QWidget* widget, int stretch) { m_rows->addWidget(widget, stretch); }

QWidget* LookupForm::addSearchPanel(SearchControls& search, const QStringList& operators) {
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    search.create(panel, operators);
    addRow(panel);
    const auto text = [](QAbstractButton* b) { return [b](const QString& s) { b->setText(s); }; };
    translate("RadioMaiuscula", "&Maiúsculas", "&Mayúsculas", "&Upper case", text(search.RadioMaiuscula));
    translate("RadioMinuscula", "Mi&núsculas", "Mi&núsculas", "&Lower case", text(search.RadioMinuscula));
    translate("RadioIdentico", "&Idêntico", "&Idéntico", "&As typed", text(search.RadioIdentico));
    QComboBox* list = search.ComboBox2;
    for (const auto& op : kOperatorTexts) {
        // The item is found by its data, the Portuguese word, and only its text changes: in
        // English the entry shows Contains while currentData stays Contendo. Operators such as "="
        // have no row in the table and keep their sign.
        const int index = list->findData(QString::fromUtf8(op[0]));
        if (index >= 0)
            translate(QString("Operador.") + op[0], op[0], op[1], op[2],
                      [list, index](const QString& s) { list->setItemText(index, s); });
    }
    return panel;
}

ui::DataGrid* LookupForm::addGrid(const QString& objectName) {
    auto* grid = new ui::DataGrid(this);
    grid->setObjectName(objectName);
    grid->setQuery(&Query);
    addRow(grid, 1);
    return grid;
}

void LookupForm::bindPickGrid(ui::DataGrid* grid, std::function<void(int, const QString&)> titleClick) {
    connect(grid, &ui::DataGrid::titleClicked, this,
            [titleClick](int column, const QString& field) { ui::dispatch([&] { titleClick(column, field); }); });
    // Goes through the button, so that a double click, Enter and a mouse click on B_OK share one
    // path.
    ui::on(grid, &QAbstractItemView::doubleClicked, [this] { B_OK->click(); });
}

// Builds PopupMenu1 with F3, Enter and Escape for the form and the grid, and PopupMenu2 with Enter
// as search. Both search items run the same callback; which one a key reaches depends on the
// focused control.
std::pair<QAction*, QAction*> LookupForm::addMenus(MenuItem findItem, MenuItem searchItem, QWidget* grid,
                                                   std::function<void(QObject*)> search) {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->setFont(font());
    QAction* find = addMenuItem(PopupMenu1, findItem.objectName, QString::fromUtf8(findItem.caption[0]), Qt::Key_F3);
    ui::on(find, &QAction::triggered, [search, find] { search(find); });
    PopupMenu1->addSeparator();
    OK1 = addMenuItem(PopupMenu1, "OK1", "OK", Qt::Key_Return);
    ui::on(OK1, &QAction::triggered, [this] { B_OK->click(); });
    Cancela1 = addMenuItem(PopupMenu1, "Cancela1", "Cancela", Qt::Key_Escape);
    ui::on(Cancela1, &QAction::triggered, [this] { B_Cancela->click(); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu2->setFont(font());
    QAction* enter =
        addMenuItem(PopupMenu2, searchItem.objectName, QString::fromUtf8(searchItem.caption[0]), Qt::Key_Return);
    const auto menuText = [](QAction* a) { return [a](const QString& s) { a->setText(s); }; };
    for (const auto& [a, item] : {std::pair{find, findItem}, std::pair{enter, searchItem}})
        translate(item.objectName, item.caption[0], item.caption[1], item.caption[2], menuText(a));
    translate("Cancela1", "Cancela", "Cancelar", "Cancel", menuText(Cancela1));
    // Moving the focus to the grid makes the next Enter confirm the row, because the grid's menu
    // is PopupMenu1.
    ui::on(enter, &QAction::triggered, [search, enter, grid] {
        search(enter);
        grid->setFocus();
    });
    assignMenu(grid, PopupMenu1);
    return {find, enter};
}

QAction* LookupForm::addMenuItem(QMenu* menu, const QString& objectName, const QString& caption,
                                 const QKeySequence& shortcut) {
    auto* a = menu->addAction(caption);
    a->setObjectName(objectName);
    a->setShortcut(shortcut);
    // Keys reach the items through the form's routing, never through Qt's
    // own shortcut map.
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
}

// Ties a menu to a control for the right click and, through m_menus, for the keys. Call it once
// per control: a second call replaces the map entry but keeps the first connection, so both menus
// would open.
void LookupForm::assignMenu(QWidget* control, QMenu* menu) {
    m_menus.insert(control, menu);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, menu, [control, menu](const QPoint& pos) {
        // A scroll area reports the position in viewport coordinates, so the viewport has to do
        // the mapping.
        auto* area = qobject_cast<QAbstractScrollArea*>(control);
        QWidget* origin = area ? area->viewport() : control;
        menu->popup(origin->mapToGlobal(pos));
    });
}

// Covers only widgets that exist now; the keys of one created afterwards are seen only if it
// passes them up to a watched parent.
void LookupForm::watchKeys() {
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}


// Rewrites the lines Query holds now, not the caller's text, so lines changed by sortByMarkers are
// part of the input, and the other way round.
void LookupForm::searchByMarkers(const SearchControls& search) {
    ui::BusyCursor busy;
    Query.setSql(search.rewrite(Query.sql()));
    Query.open();
}

void LookupForm::sortByMarkers(const QString& fieldName) {
    ui::BusyCursor busy;
    Query.setSql(applySort(Query.sql(), fieldName));
    Query.open();
}

// Returns nothing on cancel. resultField counts from 1 and is checked after the user confirms: 1
// reads field 0, while 0 gives index -1 and throws. The value comes from the row Query stands on,
// so Query has to stay open until this returns.
std::optional<QVariant> LookupForm::pick(int resultField) {
    if (exec() != QDialog::Accepted || !Query.active()) return std::nullopt;
    const int index = resultField - 1;
    if (index < 0 || index >= Query.fieldCount())
        throw ui::Error(QString("List index out of bounds (%1)").arg(index));
    return Query.field(index).value();
}

namespace {

// Disabled or hidden items do not match, which is how a form switches a key off together with its
// menu item.
bool matches(const QAction* action, const QKeySequence& pressed) {
    return action->isEnabled() && action->isVisible() && !action->isSeparator() &&
           action->shortcut().matches(pressed) == QKeySequence::ExactMatch;
}

}  // namespace

// The nearest menu wins. F3 typed in the word box finds no match in PopupMenu2, climbs on to the
// form and triggers the find item of PopupMenu1; Enter stops at PopupMenu2 and searches.
bool LookupForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    // Pop-ups (a combo's list) keep their keys.
    if (!control || control->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int code = key->key();
    // Keypad Enter counts as Return, and the keypad modifier is dropped below, since the shortcuts
    // are set without it.
    if (code == Qt::Key_Enter) code = Qt::Key_Return;
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(code)));
    for (QWidget* w = control; w; w = w == this ? nullptr : w->parentWidget()) {
        QMenu* menu = m_menus.value(w);
        if (!menu) continue;
        for (QAction* a : menu->actions()) {
            if (matches(a, pressed)) {
                a->trigger();
                return true;
            }
        }
    }
    return false;
}

// Enter and Escape that no menu item took end here; QDialog would otherwise press its default
// button or reject the dialog.
void LookupForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void SearchControls::create(QWidget* panel, const QStringList& operators) {
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(14);
    ComboBox2 = new QComboBox(panel);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setEditable(false);
    for (const QString& op : operators) ComboBox2->addItem(op, op);
    Word_Search = new QLineEdit(panel);
    Word_Search->setObjectName("Word_Search");
    RadioMaiuscula = new QRadioButton("&Maiúsculas", panel);
    RadioMaiuscula->setObjectName("RadioMaiuscula");
    // Radio buttons of one parent exclude each other, so one of the three stays checked from here
    // on, and caseMode can treat Upper as the remaining case.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton("Mi&núsculas", panel);
    RadioMinuscula->setObjectName("RadioMinuscula");
    RadioIdentico = new QRadioButton("&Idêntico", panel);
    RadioIdentico->setObjectName("RadioIdentico");

    grid->addWidget(ComboBox1, 0, 0);
    grid->addWidget(ComboBox2, 0, 1);
    grid->addWidget(Word_Search, 0, 2, 1, 2);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    radios->addStretch(1);
    grid->addLayout(radios, 1, 0, 1, 4);
    grid->setColumnStretch(2, 1);
}

CaseMode SearchControls::caseMode() const {
    if (RadioMinuscula->isChecked()) return CaseMode::Lower;
    if (RadioIdentico->isChecked()) return CaseMode::Identical;
    return CaseMode::Upper;
}

// Takes the field name and the Portuguese operator from the item data, not from the translated
// texts. With no entry selected, currentData is invalid and applySearch gets an empty string.
QStringList SearchControls::rewrite(const QStringList& lines) const {
    return applySearch(lines, ComboBox1->currentData().toString(), caseMode(), ComboBox2->currentData().toString(),
                       Word_Search->text());
}

}  // namespace lookup
