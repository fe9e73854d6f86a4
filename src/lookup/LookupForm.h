// What the lookup dialogs share: the style of a lookup, the tool bar, the
// grid over the dialog's query, the two context menus whose shortcuts behave
// as on the original forms, the search panel of the marker-based dialogs,
// and the steps of searching, sorting and confirming.
#pragma once

#include "lookup/LookupSql.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <data/query.h>
#include <functional>
#include <optional>
#include <ui/datagrid.h>
#include <ui/language.h>
#include <ui/speedbutton.h>

class QHBoxLayout;
class QVBoxLayout;

// pgSingle: list only; pgWordSearch: with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

namespace lookup {

// The operator lists: "Contendo" first in the older dialog, "Iniciado"
// first in the others.
QStringList operatorsContendoFirst();
QStringList operatorsIniciadoFirst();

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
    // The current statement with its WHERE block replaced by this search:
    // the column's name and the operator as the statement writes them,
    // whatever the lists show.
    QStringList rewrite(const QStringList& lines) const;
};

// Base of the lookup dialogs. Its constructor makes the tool bar (B_OK,
// B_Cancela, a divider and the hidden B_Tabela); a dialog then adds, top to
// bottom, its search panel, its grid and its other controls, its menus, and
// finally starts routing keys with watchKeys().
//
// Keys: a key pressed in a control goes to the first context menu found on
// the control or on one of its parents up to the form that has an enabled
// item with that shortcut; that item runs and the key goes no further. Enter
// and Esc that no menu takes do nothing (there is no default button).
class LookupForm : public QDialog {
    Q_OBJECT
public:
    // The dialog's texts in the three languages (its dialogs add theirs),
    // and the titles of the callers' columns that it knows ("Coluna." and
    // the column's name).
    ui::TranslationTable siLang_F_Pesquisa;
    ui::SpeedButton* B_OK;       // confirms
    ui::SpeedButton* B_Cancela;  // cancels
    ui::SpeedButton* B_Tabela;   // hidden, no action
    data::Query Query{"Data_Base"};
    // The grid's menu: the dialog's search (F3), "OK" (Enter), "Cancela" (Esc).
    QMenu* PopupMenu1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    // The search box's (or search panel's) menu: the search (Enter).
    QMenu* PopupMenu2 = nullptr;

protected:
    LookupForm(const QString& objectName, QWidget* parent);

    // "&Localizar" in the tool bar after the divider, disabled until the
    // dialog enables it.
    ui::SpeedButton* addLocalizaButton();
    // Puts `widget` under what the dialog holds so far.
    void addRow(QWidget* widget, int stretch = 0);
    // Panel1 with the marker search controls, under the tool bar.
    QWidget* addSearchPanel(SearchControls& search, const QStringList& operators);
    // A grid over Query that takes the rest of the height.
    ui::DataGrid* addGrid(const QString& objectName);
    // The grid of a single-pick dialog: a double click confirms, a click on a
    // title runs `titleClick` with the column and its field name.
    void bindPickGrid(ui::DataGrid* grid, std::function<void(int column, const QString& field)> titleClick);

    // The two menus, each with its search item (object name and caption)
    // running `search`: PopupMenu1 also carries OK and Cancela and becomes
    // `grid`'s menu; the item of PopupMenu2 then moves the focus to `grid`.
    // Returns the two search items.
    struct MenuItem {
        const char* objectName;
        const char* caption[3];  // Portuguese, Spanish, English
    };
    std::pair<QAction*, QAction*> addMenus(MenuItem findItem, MenuItem searchItem, QWidget* grid,
                                           std::function<void(QObject* Sender)> search);
    // `menu` becomes the right-click menu of `control` and takes its keys.
    void assignMenu(QWidget* control, QMenu* menu);
    // Starts routing keys; call once every control exists.
    void watchKeys();

    // A caller's column as the dialog titles it, in the language shown:
    // the column's own name unless the table knows it.
    QString columnTitle(const QString& name) const;
    // The search-column list: each column titled, its name behind it.
    void addSearchColumn(QComboBox* list, const QString& name);
    // Shows `text`, translated, through `show`; the table's own add.
    void translate(const QString& key, const char* portuguese, const char* spanish, const char* english,
                   ui::TranslationTable::Apply show = {});

    // The marker search and sort of the statement in Query, which is opened again.
    void searchByMarkers(const SearchControls& search);
    void sortByMarkers(const QString& fieldName);
    // Shows the dialog modally. Confirmed, the value of column `resultField`
    // (from 1) of the current row; cancelled, nothing.
    std::optional<QVariant> pick(int resultField);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Opens centred on the window it was opened from (or on the screen).
    void showEvent(QShowEvent* event) override;

private:
    QAction* addMenuItem(QMenu* menu, const QString& objectName, const QString& caption,
                         const QKeySequence& shortcut);

    QVBoxLayout* m_rows;
    QHBoxLayout* m_toolBar;
    QHash<QWidget*, QMenu*> m_menus;
};

}  // namespace lookup
