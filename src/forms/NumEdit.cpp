#include "forms/NumEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <ui/application.h>
#include <ui/focus.h>
#include <ui/format.h>
#include <ui/messages.h>

namespace numedit {

double valueOf(const QString& text, QChar decimalSeparator) {
    QString number = "0";
    bool separatorSeen = false;
    for (QChar c : text) {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (c == decimalSeparator && !separatorSeen) {
            number += '.';
            separatorSeen = true;
        }
    }
    double value = QLocale::c().toDouble(number);
    if (number != "0" && text.startsWith('-')) value = -value;
    return value;
}

KeyResult filterKey(const EditState& state, QChar key, int decimals, QChar sep) {
    KeyResult r{state.text, state.caret, false, key, false};
    const auto refuse = [&r] {
        r.key = QChar();
        r.beep = true;
        return r;
    };
    const int length = int(r.text.size());
    const bool allSelected = state.selLength == length;

    // Character filter.
    if (key == ',' || key == '.') key = sep;
    r.key = key;
    const bool accepted = (key >= '0' && key <= '9') || key == sep || key == '-' || key == QChar(8) ||
                          key == QChar(1) || key == QChar(3) || key == QChar(22) || key == QChar(24);
    if (!accepted) return refuse();
    // Ctrl+A selects the whole text, as in any edit box.
    if (key == QChar(1)) return r;
    // No digit may go in front of the sign.
    if (valueOf(r.text, sep) < 0 && state.caret == 0 && state.selLength == 0 && key != '-') return refuse();
    if (key == sep && decimals == 0) return refuse();

    // Sign: replaces a wholly selected text, otherwise toggles the sign.
    if (key == '-') {
        if (allSelected) return r;
        const double value = valueOf(r.text, sep);
        if (value < 0)
            r.text.remove(0, 1);
        else if (value > 0)
            r.text.prepend('-');
        r.caret = std::max(0, state.caret + int(r.text.size()) - length);
        r.repositioned = true;
        r.key = QChar();
        return r;
    }

    // Decimal separator: at most one, with at most `decimals` digits behind it.
    if (key == sep && !allSelected) {
        const int existing = int(r.text.indexOf(sep));
        if (existing >= 0) {
            r.caret = existing + 1;
            r.repositioned = true;
            r.key = QChar();
            return r;
        }
        if (state.caret + decimals < length) {
            r.text.truncate(state.caret + decimals);
            r.repositioned = true;
        }
        return r;
    }

    // Decimal limit: a full decimal part keeps its length. Backspace and the
    // clipboard keys are no digits: they neither push one out nor beep.
    const bool clipboard = key == QChar(3) || key == QChar(22) || key == QChar(24);
    const int separatorAt = int(r.text.indexOf(sep));
    if (separatorAt >= 0 && state.caret > separatorAt && state.selLength == 0 &&
        length - separatorAt - 1 >= decimals && key != QChar(8) && !clipboard) {
        if (state.caret >= length) return refuse();
        r.text.chop(1);
        r.repositioned = true;
    }
    return r;
}

}  // namespace numedit

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setAlignment(m_alignment);
    setValue(0);
}

void TNumEdit::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    QLineEdit::setAlignment(m_alignment);
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals) {
    const double value = Value();
    m_decimals = std::clamp(decimals, 0, 255);
    setValue(value);
}

void TNumEdit::setShowSeparator(bool show) {
    m_showSeparator = show;
    update();
}

double TNumEdit::Value() const { return numedit::valueOf(text(), ui::formatSettings().decimalSeparator); }

void TNumEdit::setValue(double value) {
    setText(ui::formatFixed(value, m_decimals, false));
    if (hasFocus()) selectAll();
    update();
}

QString TNumEdit::displayText() const { return ui::formatFixed(Value(), m_decimals, m_showSeparator); }

void TNumEdit::setOnKeyDown(std::function<void(QObject*, int&, Qt::KeyboardModifiers)> handler) {
    m_onKeyDown = std::move(handler);
}

void TNumEdit::setOnKeyPress(std::function<void(QObject*, QChar&)> handler) { m_onKeyPress = std::move(handler); }

bool TNumEdit::inRange() const {
    if (m_minValue == 0 && m_maxValue == 0) return true;
    const double v = Value();
    return m_minValue <= v && v <= m_maxValue;
}

bool TNumEdit::fitsWidth(const QString& candidate) const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins m = textMargins();
    // The line edit keeps a small margin of its own on both sides.
    const int available = area.width() - m.left() - m.right() - 4;
    return fontMetrics().horizontalAdvance(candidate) <= available;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    if (m_onKeyDown) {
        int code = event->key();
        ui::dispatch([&] { m_onKeyDown(this, code, event->modifiers()); });
        if (code == 0) {
            event->accept();
            return;
        }
    }
    QChar key = ui::keyChar(*event);
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_onKeyPress) ui::dispatch([&] { m_onKeyPress(this, key); });
    if (key.isNull()) return;

    numedit::EditState state;
    state.text = text();
    state.caret = hasSelectedText() ? selectionStart() : cursorPosition();
    state.selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    const QChar sep = ui::formatSettings().decimalSeparator;
    const numedit::KeyResult r = numedit::filterKey(state, key, m_decimals, sep);
    if (r.beep) ui::beep();
    if (r.repositioned) {
        if (r.text != state.text) setText(r.text);
        setCursorPosition(r.caret);
        state = {r.text, r.caret, 0};
    }
    if (r.key.isNull()) return;

    const bool printable = r.key >= QChar(32);
    if (printable) {
        // The edit window does not scroll: a character that would not fit is refused.
        QString after = state.text;
        after.replace(state.caret, state.selLength, r.key);
        if (!fitsWidth(after)) {
            ui::beep();
            return;
        }
        QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), QString(r.key));
        QLineEdit::keyPressEvent(&typed);
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    if (m_active) {
        // The window came back, or the focus was set back after a refused exit.
        QLineEdit::focusInEvent(event);
        update();
        return;
    }
    m_active = true;
    m_mouseEntering = event->reason() == Qt::MouseFocusReason;
    setText(ui::formatFixed(Value(), m_decimals, false));
    QLineEdit::focusInEvent(event);
    emit entered();
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    if (!m_active || !ui::isControlFocusChange(*event)) {
        QLineEdit::focusOutEvent(event);
        update();
        return;
    }
    if (inRange()) {
        m_active = false;
        update();
        QLineEdit::focusOutEvent(event);
        emit exited();
        return;
    }
    // Where the focus is going; a handler that sends it elsewhere decides.
    QWidget* going = window()->focusWidget();
    if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::outOfRange)))
        emit outOfRange();
    else
        ui::beep();
    selectAll();
    if (window()->focusWidget() == going)
        setFocus(Qt::OtherFocusReason);
    else if (window()->focusWidget() != this)
        m_active = false;
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (m_mouseEntering) {
        m_mouseEntering = false;
        selectAll();
    }
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The formatted value stands where the line edit would draw it, so
    // nothing moves when the control takes or loses the focus.
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    const QRect area =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    p.setClipRect(area);
    const QString shown = displayText();
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = std::max(fm.boundingRect(shown).height(), fm.height());
    const int top = area.y() + (area.height() - lineHeight + 1) / 2;
    const int margin = 2;  // the line edit's own horizontal margin
    const QRect line(area.x() + margin, top, area.width() - 2 * margin, lineHeight);
    const int used = qRound(QFontMetricsF(font()).horizontalAdvance(shown)) + 1;  // text and caret
    int scroll = 0;
    if (used <= line.width()) {
        if (m_alignment & Qt::AlignRight)
            scroll = used - line.width() + 1;
        else if (m_alignment & Qt::AlignHCenter)
            scroll = (used - line.width()) / 2;
    }
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(QPoint(line.x() - scroll, top + fm.ascent()), shown);
}
