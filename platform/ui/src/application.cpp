#include "ui/application.h"

#include "ui/messages.h"

#include <QApplication>
#include <QCursor>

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
    // An error raised while the hook itself shows an error is not looped back.
    if (m_handling || !m_hook) {
        showMessage(QString::fromUtf8(e.what()));
        return;
    }
    m_handling = true;
    try {
        m_hook(e);
    } catch (const Abort&) {
    } catch (const std::exception& inner) {
        showMessage(QString::fromUtf8(inner.what()));
    } catch (...) {
    }
    m_handling = false;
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
