// TNumEdit: a single-line edit box for one number. Only digits, one decimal
// separator and a sign go in; the number of decimals stays within
// Decimals; unfocused it paints the value formatted (thousands separators,
// fixed decimals, its alignment), focused it shows the plain number; it can
// refuse to lose the focus while the value lies outside [MinValue, MaxValue].
//
// The text is the only storage of the value. The editing rules are the pure
// functions of namespace numedit, so they can be checked without a window.
#pragma once

#include <QLineEdit>
#include <functional>

namespace numedit {

// What the key filter sees: the text, the caret (the start of the selection
// when there is one) and the length of the selection.
struct EditState {
    QString text;
    int caret = 0;
    int selLength = 0;
};

// What the key filter decides. `text` and `caret` are the state before the
// key goes in; when `repositioned` is set the control takes them and loses
// its selection. `key` is the character that then goes in at the caret as
// typed (replacing a selection, or deleting for Backspace), or null when the
// key is dropped; `beep` tells a refusal.
struct KeyResult {
    QString text;
    int caret = 0;
    bool repositioned = false;
    QChar key;
    bool beep = false;
};

// The value of a text: its digits and its first decimal separator, negative
// when the text begins with "-"; every other character is ignored.
double valueOf(const QString& text, QChar decimalSeparator);

// The key filter for one typed character (after the key-press handlers).
KeyResult filterKey(const EditState& state, QChar key, int decimals, QChar decimalSeparator);

}  // namespace numedit

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    // Left, right (the default) or centre; also where the painted value goes.
    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals);  // rewrites the value with the new count

    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);

    // Both 0: no range. Otherwise both bounds apply, also when one is 0.
    double MinValue() const { return m_minValue; }
    double MaxValue() const { return m_maxValue; }
    void setMinValue(double value) { m_minValue = value; }
    void setMaxValue(double value) { m_maxValue = value; }

    // Read from the text each time; written as fixed notation with Decimals
    // decimals, selected when the control has the focus.
    double Value() const;
    void setValue(double value);

    // The text painted while the control does not have the focus.
    QString displayText() const;

    // OnKeyDown: sees every key pressed (a Qt key code) before anything else;
    // setting it to 0 drops the key.
    void setOnKeyDown(std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers modifiers)> handler);
    // OnKeyPress: sees each typed character before the key filter and may
    // change it or drop it (a null character).
    void setOnKeyPress(std::function<void(QObject* sender, QChar& key)> handler);

signals:
    // OnEnter and OnExit: the control became, or stopped being, the window's
    // active control (see ui/focus.h). A refused exit does not emit exited.
    void entered();
    void exited();
    // OnOutOfRange: the value was outside the range on exit. When nothing is
    // connected the control beeps instead.
    void outOfRange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool inRange() const;
    bool fitsWidth(const QString& text) const;

    Qt::Alignment m_alignment = Qt::AlignRight;
    int m_decimals = 2;
    bool m_showSeparator = true;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_active = false;          // the window's active control
    bool m_mouseEntering = false;   // focus arrived with a mouse press
    std::function<void(QObject*, int&, Qt::KeyboardModifiers)> m_onKeyDown;
    std::function<void(QObject*, QChar&)> m_onKeyPress;
};
