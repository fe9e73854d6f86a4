/*
 * Turns Qt's key and focus events into form-level behaviour: a form sees a key before its focused
 * control does, Enter can move on like Tab, a ring marks the focused control, and controls report
 * being entered and left. The event filters let events pass, except that KeyPreview stops a key
 * press whose character its handler has blanked; enterAsTab blanks Enter in just this way.
 * isControlFocusChange decides which focus losses count as leaving, so that switching windows or
 * opening a menu does not.
 */
#include "ui/focus.h"

#include "ui/application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

// Gives the character of a key press, or a null QChar if there is none to offer. The named keys
// are tested before Ctrl, so Ctrl+Enter still gives 13, while Ctrl+A to Ctrl+Z give 1 to 26.
QChar keyChar(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) return QChar();
    switch (event.key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    if (mods & Qt::ControlModifier) {
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) return QChar(event.key() - Qt::Key_A + 1);
        return QChar();
    }
    const QString text = event.text();
    if (text.isEmpty() || text[0] < QChar(32) || text[0] == QChar(127)) return QChar();
    return text[0];
}

bool isControlFocusChange(const QFocusEvent& event) {
    const Qt::FocusReason r = event.reason();
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason) return false;
    // The focus going into an open pop-up (a combo's list) stays with the control.
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* to = QApplication::focusWidget();
    return !(popup && to && to->window() == popup);
}

// --- KeyPreview ---

KeyPreview::KeyPreview(QWidget* form, Handler handler)
    : QObject(form), m_form(form), m_handler(std::move(handler)) {
    // Key events go to the focused control, not to the form, so the filter sits on the application
    // and eventFilter narrows it down to this form.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() { qApp->removeEventFilter(this); }

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != m_form) return false;
    // A key that nobody takes travels up to the parents; the form sees it
    // once, on its way to the control that has the focus.
    QWidget* target = m_form->focusWidget() ? m_form->focusWidget() : m_form;
    if (w != target) return false;
    QChar key = keyChar(*static_cast<QKeyEvent*>(event));
    if (key.isNull()) return false;
    dispatch([&] { m_handler(watched, key); });
    // True stops the event. If the handler puts another character in place of the key, the control
    // still gets the original event unchanged.
    return key.isNull();
}

// --- Enter as Tab ---

namespace {

bool isMemo(QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w); }

bool takesTabFocus(QWidget* w, QWidget* form) {
    return w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() &&
           !w->focusProxy();
}

}  // namespace

// Blanking the key marks it as used. In a memo Enter still has to break the line, and a grid steps
// its own column; in both cases the key stays 13.
void enterAsTab(QWidget* form, QChar& key) {
    if (key != QChar(13)) return;
    QWidget* focused = activeControl(form);
    if (auto* grid = dynamic_cast<ColumnStepping*>(focused)) {
        grid->stepSelectedColumn();
        return;
    }
    if (focused && isMemo(focused)) return;
    key = QChar();
    focusNextControl(form);
}

void focusNextControl(QWidget* form) {
    QWidget* start = activeControl(form);
    if (!start) start = form;
    // The focus chain is a ring: back at the start, no other control has qualified and the focus
    // stays put.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (takesTabFocus(w, form)) {
            // Qt shows the focus frame only after a focus change by Tab;
            // a move by Enter is one as well.
            form->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QWidget* activeControl(QWidget* form) {
    QWidget* w = form->focusWidget();
    return w && w != form ? w : nullptr;
}

void clearActiveControl(QWidget* form) {
    QWidget* w = activeControl(form);
    if (!w) return;
    if (w->hasFocus()) {
        w->clearFocus();
        return;
    }
    // The window is not the active one, so Qt sends no focus events; the
    // control still has to leave (and may take the focus back).
    w->clearFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

// --- Focus frame ---

namespace {

// Drawn over the control's parent, around the control; the clicks go through.
class FocusRing : public QWidget {
public:
    // The ring is a sibling of the control and belongs to their parent, so both share one
    // coordinate system. It stays hidden until the next FocusIn, even if the control has the focus
    // already.
    explicit FocusRing(QWidget* control) : QWidget(control->parentWidget()), m_control(control) {
        setObjectName(control->objectName() + "FocusFrame");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_control) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            place();
            show();
            raise();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        p.setPen(QPen(colour, kWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0), 2, 2);
    }

private:
    static constexpr int kWidth = 2;
    // A control at 10,10 sized 100x20 gets a ring at 8,8 sized 104x24.
    void place() { setGeometry(m_control->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth)); }
    QWidget* m_control;
};

}  // namespace

void showFocusFrame(QWidget* control) {
    if (control->parentWidget()) new FocusRing(control);
}

// --- ControlEvents ---

ControlEvents::ControlEvents(QWidget* control) : QObject(control) {
    setObjectName("ControlEvents");
    control->installEventFilter(this);
    m_active = control->hasFocus();
}

// Keeps one watcher per control, found again by its object name, so that callers share the same
// signals.
ControlEvents* ControlEvents::of(QWidget* control) {
    if (auto* existing = control->findChild<ControlEvents*>("ControlEvents", Qt::FindDirectChildrenOnly))
        return existing;
    return new ControlEvents(control);
}

// A focus loss to a pop-up or another window leaves m_active set, so the return does not emit
// entered again. The flag changes before the signal, so a slot that moves the focus meets the new
// state.
bool ControlEvents::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && !m_active) {
        m_active = true;
        emit entered();
    } else if (event->type() == QEvent::FocusOut && m_active &&
               isControlFocusChange(*static_cast<QFocusEvent*>(event))) {
        m_active = false;
        emit exited();
    }
    return false;
}

}  // namespace ui
