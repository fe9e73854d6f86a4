// A data-aware grid over a query: one column per column of the open query,
// titled with the column name (bold), read-only, with a row indicator. The
// grid and the query share one current row: moving in the grid moves the
// query and the other way round. It refreshes when the query opens or closes.
//
// Column settings made by field name (title, width, hidden, check box) are
// kept across openings, so they apply to every statement that has the field.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <data/query.h>
#include <functional>
#include <ui/focus.h>

namespace ui {

class DataGrid : public QTableView, public ColumnStepping {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The query shown (the grid's data source); the grid does not own it.
    void setQuery(data::Query* query);
    data::Query* query() const { return m_query; }

    // Columns of the open query (none while it is closed).
    int fieldCount() const;
    QString fieldName(int column) const;
    int columnOf(const QString& fieldName) const;  // -1 when there is none
    // What the grid shows in a cell: the field's display text.
    QString cellText(int row, int column) const;

    // Settings by field name, matched without regard to case.
    void setFieldTitle(const QString& fieldName, const QString& title);
    void setFieldWidth(const QString& fieldName, int width);
    void setFieldHidden(const QString& fieldName, bool hidden);
    void setTitleAlignment(Qt::Alignment alignment);

    // The selected column (the one the current cell is in).
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int column);
    void stepSelectedColumn() override;

    // A footer under the column of `fieldName` showing the number of rows
    // in a display format such as "Total:,0". An empty field name removes it.
    void setFooterCount(const QString& fieldName, const QString& displayFormat);
    QString footerText() const;

    // The column of `fieldName` shows a check box and is the one editable
    // column: ticked reads "1", unticked "0"; a click or Space writes the
    // other value into the cached row (edit, set, post).
    void setCheckField(const QString& fieldName);
    QString checkField() const { return m_checkField; }

    // Called for every cell before it is drawn; it may change the text and
    // background colours. The grid fills the cell with the background and
    // draws the content over it.
    struct CellStyle {
        int row = 0;
        int column = 0;
        bool selected = false;  // the row is the current row
        QColor text;
        QColor background;
    };
    using CellStyleHook = std::function<void(CellStyle&)>;
    void setCellStyleHook(CellStyleHook hook);

    // Keeps the row clear of the footer too.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // A click on a column title.
    void titleClicked(int column, const QString& fieldName);
    // After the grid rebuilt itself for an opening or closing of the query.
    void refreshed();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Model;
    class Delegate;
    class Footer;
    friend class Model;
    friend class Delegate;
    friend class Footer;

    struct FieldSettings {
        QString title;
        bool hasTitle = false;
        int width = -1;
        bool hidden = false;
    };

    void refresh();
    void followQuery(int row);
    void applyFieldSettings();
    void placeFooter();
    int footerHeight() const;
    FieldSettings* settingsOf(const QString& fieldName);
    FieldSettings& settingsFor(const QString& fieldName);
    bool isCheckColumn(int column) const;
    void toggleCheck(int row);

    QPointer<data::Query> m_query;
    QList<QMetaObject::Connection> m_queryLinks;
    Model* m_model;
    Footer* m_footer;
    QList<std::pair<QString, FieldSettings>> m_fieldSettings;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_selectedIndex = 0;
    bool m_syncing = false;
    QString m_footerField;
    QString m_footerFormat;
    QString m_checkField;
    CellStyleHook m_cellStyleHook;
};

}  // namespace ui
