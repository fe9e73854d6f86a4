#include "lookup/LookupForm.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <ui/application.h>

namespace lookup {

QStringList operatorsContendoFirst() {
    return {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
}

QStringList operatorsIniciadoFirst() {
    return {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
}

LookupForm::LookupForm(QWidget* parent) : QDialog(parent) {
    setFont(ui::screenFont());
    setWindowTitle("Pesquisa ");
}

QWidget* LookupForm::makeToolBar(QHBoxLayout*& layout) {
    auto* bar = new QWidget(this);
    bar->setObjectName("ToolBar1");
    bar->setAutoFillBackground(true);
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    return bar;
}

ui::SpeedButton* LookupForm::addToolButton(QHBoxLayout* layout, const QString& name, const QString& caption,
                                           const QString& hint, ui::Glyph glyph) {
    auto* b = new ui::SpeedButton(name, caption, hint, glyph, layout->parentWidget());
    layout->addWidget(b);
    return b;
}

QAction* LookupForm::addMenuItem(QMenu* menu, const QString& objectName, const QString& caption,
                                 const QKeySequence& shortcut, std::function<void()> handler) {
    auto* a = menu->addAction(caption);
    a->setObjectName(objectName);
    a->setShortcut(shortcut);
    // Keys reach the items through the form's routing, never through Qt's
    // own shortcut map.
    a->setShortcutContext(Qt::WidgetShortcut);
    ui::on(a, &QAction::triggered, handler);
    return a;
}

void LookupForm::assignMenu(QWidget* control, QMenu* menu) {
    m_menus.insert(control, menu);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, menu, [control, menu](const QPoint& pos) {
        auto* area = qobject_cast<QAbstractScrollArea*>(control);
        QWidget* origin = area ? area->viewport() : control;
        menu->popup(origin->mapToGlobal(pos));
    });
}

void LookupForm::watchKeys() {
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void LookupForm::centerOnScreen() {
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

namespace {

bool matches(const QAction* action, const QKeySequence& pressed) {
    return action->isEnabled() && action->isVisible() && !action->isSeparator() &&
           action->shortcut().matches(pressed) == QKeySequence::ExactMatch;
}

}  // namespace

bool LookupForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    // Pop-ups (a combo's list) keep their keys.
    if (!control || control->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int code = key->key();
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
    ComboBox2->addItems(operators);
    Word_Search = new QLineEdit(panel);
    Word_Search->setObjectName("Word_Search");
    RadioMaiuscula = new QRadioButton("&Maiúsculas", panel);
    RadioMaiuscula->setObjectName("RadioMaiuscula");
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

QStringList SearchControls::rewrite(const QStringList& lines) const {
    return applySearch(lines, ComboBox1->currentText(), caseMode(), ComboBox2->currentText(),
                       Word_Search->text());
}

}  // namespace lookup
