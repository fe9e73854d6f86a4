// The module's application object: owner of the global forms, its exception
// hook, and the one dispatcher through which every event handler runs.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

namespace ui {

// The silent abort: a screen raises it after showing its own message; it
// ends the action and is never shown.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void silentAbort();  // throws Abort

// A plain error carrying a message for the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class Application {
public:
    using ExceptionHook = std::function<void(const std::exception&)>;

    static Application& instance();

    // The module's hidden application window; global forms are its children
    // (as separate top-level windows), so freeing it frees them.
    QWidget* mainWindow();
    bool hasMainWindow() const { return !m_mainWindow.isNull(); }
    void destroyMainWindow();

    // Called with every exception that escapes an event handler, except the
    // silent abort. Without a hook, a message box shows the exception's text.
    // The hook may be re-entered: an error raised in a window that the hook
    // keeps open (a modal listing) comes back to it. An error raised while
    // the hook shows an error (see ShowingError), or by the hook itself,
    // goes to the plain box instead, so that nothing can loop.
    void setExceptionHook(ExceptionHook hook) { m_hook = std::move(hook); }
    bool hasExceptionHook() const { return bool(m_hook); }
    void handleException(const std::exception& e);

    // Marks, for its lifetime, that the hook is showing an error.
    class ShowingError {
    public:
        ShowingError() { ++instance().m_showingError; }
        ~ShowingError() { --instance().m_showingError; }
        ShowingError(const ShowingError&) = delete;
        ShowingError& operator=(const ShowingError&) = delete;
    };

private:
    Application() = default;
    QPointer<QWidget> m_mainWindow;
    ExceptionHook m_hook;
    int m_showingError = 0;
    // The event-loop levels at which the hook is running, innermost last.
    std::vector<int> m_hookLevels;
};

// Runs an event handler: the silent abort is dropped, any other exception
// goes to the application's hook; nothing ever propagates into Qt.
void dispatch(const std::function<void()>& handler);

// Connects a Qt signal to a handler run through dispatch():
// ui::on(button, &QAbstractButton::clicked, [this] { B_SairClick(button); });
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection on(Sender* sender, Signal signal, Handler handler) {
    return QObject::connect(sender, signal, sender, [handler](auto&&...) { dispatch(handler); });
}

// Shows the hourglass until the end of the scope, also when an exception leaves it.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// "Process messages": lets the event loop handle what is pending.
void processMessages();

}  // namespace ui
