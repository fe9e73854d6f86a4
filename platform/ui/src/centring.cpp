#include "ui/centring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

class Centring : public QObject {
public:
    explicit Centring(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A spontaneous show is the window system restoring the window.
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            if (QScreen* screen = m_window->screen()) {
                QRect frame = m_window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                m_window->move(frame.topLeft());
            }
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
};

}  // namespace

void centreOnFirstShow(QWidget* window) { window->installEventFilter(new Centring(window)); }

}  // namespace ui
