// What the lookup dialogs share: the style of a lookup, the tool bar, the
// search panel of the marker-based dialogs, and context menus whose shortcuts
// behave as on the original forms.
#pragma once

#include "lookup/LookupSql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>
#include <ui/speedbutton.h>

class QHBoxLayout;

// pgSingle: list only; pgWordSearch: with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

namespace lookup {

// The operator lists: "Contendo" first in the older dialog, "Iniciado"
// first in the others.
QStringList operatorsContendoFirst();
QStringList operatorsIniciadoFirst();

// Base of the lookup dialogs.
//
// Keys: a key pressed in a control goes to the first context menu found on
// the control or on one of its parents up to the form that has an enabled
// item with that shortcut; that item runs and the key goes no further. Enter
// and Esc that no menu takes do nothing (there is no default button).
class LookupForm : public QDialog {
    Q_OBJECT
public:
    explicit LookupForm(QWidget* parent = nullptr);

protected:
    // A tool bar along the top; buttons are added to its layout.
    QWidget* makeToolBar(QHBoxLayout*& layout);
    ui::SpeedButton* addToolButton(QHBoxLayout* layout, const QString& name, const QString& caption,
                                   const QString& hint, ui::Glyph glyph);

    // A context menu item with a shortcut; the item runs `handler` through
    // the dispatcher.
    QAction* addMenuItem(QMenu* menu, const QString& objectName, const QString& caption,
                         const QKeySequence& shortcut, std::function<void()> handler);
    // `menu` becomes the right-click menu of `control` and takes its keys.
    void assignMenu(QWidget* control, QMenu* menu);
    // Starts routing keys; call once every control exists.
    void watchKeys();

    void centerOnScreen();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHash<QWidget*, QMenu*> m_menus;
};

// The search controls of the marker-based dialogs, made inside `panel`.
struct SearchControls {
    QComboBox* ComboBox1 = nullptr;  // search column
    QComboBox* ComboBox2 = nullptr;  // operator
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

    void create(QWidget* panel, const QStringList& operators);
    CaseMode caseMode() const;
    // The current statement with its WHERE block replaced by this search.
    QStringList rewrite(const QStringList& lines) const;
};

}  // namespace lookup
