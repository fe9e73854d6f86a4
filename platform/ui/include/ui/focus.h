// Keyboard and focus behaviour that the forms share: the form previewing
// keys, Enter acting as Tab, clearing the active control, and the enter and
// exit events of controls.
//
// A control's exit is a change of the active control inside one window: the
// focus moving to another control of the window, or the active control being
// cleared. Another window taking the activation is not an exit, and neither
// is a pop-up (a menu, a combo's list) opening over the control; when the
// window comes back the control is still the active one and is not entered
// again.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

class QFocusEvent;
class QKeyEvent;

namespace ui {

// The character a key press types, as key handlers see it: the printable
// text, Backspace (8), Enter (13), Esc (27) and Ctrl+letter (1 to 26).
// Keys that type nothing (Tab, arrows, Delete, function keys, Alt
// combinations) give a null character.
QChar keyChar(const QKeyEvent& event);

// Whether a focus event is part of a change of the active control rather
// than of the window's activation or of a pop-up.
bool isControlFocusChange(const QFocusEvent& event);

// Key preview: `handler` sees every character key pressed on `form` or on
// one of its controls before the control does. Setting the key to a null
// character swallows it; any other value lets the original key through.
class KeyPreview : public QObject {
public:
    using Handler = std::function<void(QObject* sender, QChar& key)>;
    KeyPreview(QWidget* form, Handler handler);  // owned by the form
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_form;
    Handler m_handler;
};

// Implemented by grids: Enter moves their selected column instead of the focus.
class ColumnStepping {
public:
    virtual ~ColumnStepping() = default;
    // One column to the right; from the last column back to the first.
    virtual void stepSelectedColumn() = 0;
};

// The Enter rule of the forms, for a key seen through a KeyPreview of `form`:
// - in a grid (ColumnStepping) the selected column moves and the key goes on;
// - in a multi-line text control (memo) nothing happens: the key starts a line;
// - anywhere else the key is swallowed and the focus moves to the next
//   control in tab order.
// Keys other than Enter are left alone.
void enterAsTab(QWidget* form, QChar& key);

// Moves the focus to the control after the focused one in the tab order of
// `form`, as Tab does.
void focusNextControl(QWidget* form);

// The form's active control: its focused control, also while the window is
// not active.
QWidget* activeControl(QWidget* form);

// Leaves the form without an active control. The control that had it runs
// its exit handling first (an edit in progress ends, a lookup combo applies
// its choice), also when the window is not the active one.
void clearActiveControl(QWidget* form);

// A frame in the highlight colour around `control` while it has the
// focus, for controls whose style draws none of its own (a combo's list, a
// memo), so the user sees where the keys go. Lives as long as the control.
void showFocusFrame(QWidget* control);

// Enter and exit events of any control, for handlers that need them
// (OnEnter, OnExit). Made on first use; lives as long as the control.
class ControlEvents : public QObject {
    Q_OBJECT
public:
    static ControlEvents* of(QWidget* control);
    // True from the control's enter to its exit.
    bool isActive() const { return m_active; }

signals:
    void entered();
    void exited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ControlEvents(QWidget* control);
    bool m_active = false;
};

}  // namespace ui
