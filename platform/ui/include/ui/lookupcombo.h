// A data-aware lookup combo: its list is the rows of a list source query,
// each shown by its list field and identified by its key field; the
// selection is a key value. Choosing a row also makes it the list query's
// current row, so whoever reads that query sees the chosen row.
#pragma once

#include <QComboBox>
#include <data/query.h>
#include <QPointer>
#include <QVariant>

namespace ui {

class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);
    ~LookupCombo() override;

    // The list follows the query: rebuilt when it opens, emptied when it closes.
    void setListSource(data::Query* query);
    data::Query* listSource() const { return m_listSource; }
    void setKeyField(const QString& fieldName);
    void setListField(const QString& fieldName);
    const QString& keyField() const { return m_keyField; }
    const QString& listField() const { return m_listField; }

    // The key of the selected row; null without a selection. It stays while
    // the list query is closed and reopened. Setting a key that no row has
    // clears the selection.
    QVariant keyValue() const;
    void setKeyValue(const QVariant& key);

signals:
    // The list closed (whether or not the selection changed); the row picked
    // in it is already the selection.
    void closeUp();
    // The control stopped being the window's active control (see ui/focus.h).
    void exited();
    // The selected key changed, by the user or by setKeyValue.
    void keyValueChanged();

public:
    void hidePopup() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void rebuild();
    void selectionChanged(int index);
    int indexOfKey(const QVariant& key) const;

    QPointer<data::Query> m_listSource;
    QList<QMetaObject::Connection> m_links;
    QString m_keyField;
    QString m_listField;
    QList<QVariant> m_keys;
    QVariant m_key;
    bool m_active = false;
    bool m_rebuilding = false;
};

}  // namespace ui
