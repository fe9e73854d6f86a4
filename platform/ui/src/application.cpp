#include "ui/application.h"

#include "ui/messages.h"

#include <QApplication>
#include <QCursor>
#include <QScopeGuard>
#include <QThread>

namespace ui {

void silentAbort() { throw Abort(); }

Application& Application::instance() {
    static Application app;
    return app;
}

QWidget* Application::mainWindow() {
    if (m_mainWindow.isNull()) {
        m_mainWindow = new QWidget(nullptr, Qt::Window);
        m_mainWindow->setObjectName("Application");
        m_mainWindow->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return m_mainWindow;
}

void Application::destroyMainWindow() { delete m_mainWindow.data(); }

void Application::handleException(const std::exception& e) {
    if (dynamic_cast<const Abort*>(&e)) return;
    // Raised by the hook itself: at the event-loop level the hook runs on.
    const int level = QThread::currentThread()->loopLevel();
    const bool fromHook = !m_hookLevels.empty() && m_hookLevels.back() == level;
    if (m_showingError > 0 || fromHook || !m_hook) {
        showMessage(QString::fromUtf8(e.what()));
        return;
    }
    m_hookLevels.push_back(level);
    const auto leave = qScopeGuard([this] { m_hookLevels.pop_back(); });
    try {
        m_hook(e);
    } catch (const Abort&) {
    } catch (const std::exception& inner) {
        showMessage(QString::fromUtf8(inner.what()));
    } catch (...) {
    }
}

void dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        Application::instance().handleException(e);
    } catch (...) {
        showMessage("Unknown error");
    }
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

void processMessages() { QCoreApplication::processEvents(); }

}  // namespace ui
