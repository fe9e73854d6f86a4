/*
 * A combo box that shows one field of a query's rows and holds another field as its key. Opening
 * or closing the query rebuilds the list, with m_keys kept parallel to the combo's rows. A
 * selection moves both the key and the query's current row, while m_key lasts through rebuilds so
 * that the choice can be found again. Focus losses to its own pop-up do not count as leaving.
 */
#include "ui/lookupcombo.h"

#include "ui/application.h"
#include "ui/focus.h"

#include <QFocusEvent>

namespace ui {

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, &LookupCombo::selectionChanged);
}

LookupCombo::~LookupCombo() = default;

void LookupCombo::setListSource(data::Query* query) {
    for (const auto& link : m_links) disconnect(link);
    m_links.clear();
    m_listSource = query;
    if (query) {
        m_links << connect(query, &data::Query::opened, this, &LookupCombo::rebuild)
                << connect(query, &data::Query::closed, this, &LookupCombo::rebuild);
    }
    rebuild();
}

void LookupCombo::setKeyField(const QString& fieldName) {
    m_keyField = fieldName;
    rebuild();
}

void LookupCombo::setListField(const QString& fieldName) {
    m_listField = fieldName;
    rebuild();
}

void LookupCombo::rebuild() {
    m_rebuilding = true;
    // Clearing and filling move the combo's index, since the first item added becomes current.
    // m_rebuilding keeps selectionChanged from overwriting m_key meanwhile.
    clear();
    m_keys.clear();
    data::Query* q = m_listSource;
    data::Field* keyField = q && q->active() ? q->findField(m_keyField) : nullptr;
    data::Field* listField = q && q->active() ? q->findField(m_listField) : nullptr;
    if (keyField && listField) {
        for (int row = 0; row < q->recordCount(); ++row) {
            m_keys.append(keyField->valueAt(row));
            addItem(listField->displayTextAt(row));
        }
    }
    // The key outlives the list: a reopened list shows it again, and its row
    // is the query's current row once more.
    const int index = indexOfKey(m_key);
    setCurrentIndex(index);
    if (index >= 0) q->setRecNo(index);
    m_rebuilding = false;
}

int LookupCombo::indexOfKey(const QVariant& key) const {
    if (key.isNull()) return -1;
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) return i;
    return -1;
}

QVariant LookupCombo::keyValue() const { return m_key; }

// A key that is not in the list becomes null. If the row changes, setCurrentIndex leads to
// selectionChanged, which emits the signal; if it stays the same, for instance at -1 when a
// remembered key is cleared, the signal has to be emitted here.
void LookupCombo::setKeyValue(const QVariant& key) {
    const int found = indexOfKey(key);
    const QVariant old = m_key;
    m_key = found >= 0 ? m_keys[found] : QVariant();
    if (found == currentIndex()) {
        if (m_key != old) emit keyValueChanged();
        return;
    }
    setCurrentIndex(found);
}

void LookupCombo::selectionChanged(int index) {
    if (m_rebuilding) return;
    m_key = index >= 0 && index < m_keys.size() ? m_keys[index] : QVariant();
    // The chosen row becomes the list query's current row.
    if (data::Query* q = m_listSource; q && q->active() && index >= 0) dispatch([&] { q->setRecNo(index); });
    emit keyValueChanged();
}

// The list hides before the combo applies the row picked in it; the close-up
// is reported once that row is the selection.
void LookupCombo::hidePopup() {
    QComboBox::hidePopup();
    QMetaObject::invokeMethod(this, &LookupCombo::closeUp, Qt::QueuedConnection);
}

void LookupCombo::focusInEvent(QFocusEvent* event) {
    m_active = true;
    QComboBox::focusInEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // m_active makes exited fire once per visit, even if more focus losses follow.
    if (m_active && isControlFocusChange(*event)) {
        m_active = false;
        emit exited();
    }
}

}  // namespace ui
