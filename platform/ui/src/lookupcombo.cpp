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
    // The selection survives a reopening when its key is still listed.
    const QVariant key = keyValue();
    m_rebuilding = true;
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
    setCurrentIndex(int(m_keys.indexOf(key)));
    m_rebuilding = false;
    if (keyValue() != key) emit keyValueChanged();
}

QVariant LookupCombo::keyValue() const {
    const int i = currentIndex();
    return i >= 0 && i < m_keys.size() ? m_keys[i] : QVariant();
}

void LookupCombo::setKeyValue(const QVariant& key) {
    int found = -1;
    for (int i = 0; i < m_keys.size() && found < 0; ++i)
        if (!key.isNull() && m_keys[i] == key) found = i;
    setCurrentIndex(found);
}

void LookupCombo::selectionChanged(int index) {
    if (m_rebuilding) return;
    // The chosen row becomes the list query's current row.
    if (data::Query* q = m_listSource; q && q->active() && index >= 0) dispatch([&] { q->setRecNo(index); });
    emit keyValueChanged();
}

void LookupCombo::hidePopup() {
    QComboBox::hidePopup();
    emit closeUp();
}

void LookupCombo::focusInEvent(QFocusEvent* event) {
    m_active = true;
    QComboBox::focusInEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (m_active && isControlFocusChange(*event)) {
        m_active = false;
        emit exited();
    }
}

}  // namespace ui
