// balancete-host: what the suite's host program does around the module.
// It opens its own connection, sets the session's NLS and company, writes
// its connection parameters as session rows, loads libbalancete.so, calls
// DBSync, Ex_F_RelBalancete and LibExit in that order and unloads it.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>
#include <engine/engine.h>

#include "suite_host.h"

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using OpenFn = void (*)(void*, unsigned char);
using ExitFn = void (*)();

// Grabs the trial balance once it is shown into `file`, then closes every
// window the module shows until the host is done: nothing waits for a user.
void scheduleScreenshot(const QString& file) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, [poll, file, waited = 0]() mutable {
        // What the user would see on top: a modal window (the screen, or a
        // message over it), else the screen shown without waiting.
        QWidget* w = QApplication::activeModalWidget();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!w && top->isVisible() && top->objectName() == "F_RelBalancete") w = top;
        if (!w && ++waited < 600) return;
        poll->stop();
        if (!w) {
            std::fprintf(stderr, "balancete-host: no window to grab\n");
        } else if (w->grab().save(file)) {
            std::printf("balancete-host: saved a picture of \"%s\" to %s\n", qPrintable(w->windowTitle()),
                        qPrintable(file));
        } else {
            std::fprintf(stderr, "balancete-host: cannot write the picture to %s\n", qPrintable(file));
        }
        auto* closer = new QTimer(qApp);
        QObject::connect(closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible()) top->close();
        });
        closer->start(50);
    });
    poll->start();
}

// Said when no window can be shown: how to get what the user came for.
const char* const kNoDisplay =
    "balancete-host: there is no display to show the trial balance on%s.\n"
    "  On a desktop (DISPLAY or WAYLAND_DISPLAY set) the screen opens in a window. Without one:\n"
    "    --screenshot FILE   opens it offscreen, saves a picture of it to FILE and closes it;\n"
    "    balancete-batch     writes the trial balance as PDF and workbook files (see its --help).\n";

}  // namespace

int main(int argc, char** argv) {
    // The options are read and answered before any window system is
    // needed: --help and a mistake work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        "Opens the trial balance module against a suite database: an embedded file or a PostgreSQL server.\n"
        "The module enables the application role with the password in the file named by\n"
        "BALANCETE_ROLE_PASSWORD_FILE (or in BALANCETE_ROLE_PASSWORD).\n"
        "The screen needs a display; without one, use --screenshot, or balancete-batch for the report's files.");
    const QCommandLineOption help({"h", "help"}, "Displays this help.");
    QCommandLineOption db("db", "Database file, or a PostgreSQL connection string (postgresql://... or host=... dbname=...).",
                          "file|url");
    QCommandLineOption user("user", "User name (default DEMO).", "name", "DEMO");
    QCommandLineOption password("password", "Password (default: $BALANCETE_DB_PASSWORD).", "password");
    QCommandLineOption language("language", "Language: 1 Portuguese, 2 Spanish, 3 English.", "n", "1");
    QCommandLineOption company("company", "Company selected for the session (default 1).", "code", "1");
    QCommandLineOption nonModal("non-modal", "Open the screen without waiting (default: modal).");
    QCommandLineOption library("library", "Module library (default: ../lib/libbalancete.so beside this program).",
                               "path");
    QCommandLineOption screenshot("screenshot",
                                  "Save a picture of the screen to a file and close it; without a display it opens "
                                  "offscreen.",
                                  "png");
    cli.addOptions({help, db, user, password, language, company, nonModal, library, screenshot});
    if (!cli.parse(arguments)) {
        std::fprintf(stderr, "balancete-host: %s (see --help)\n", qPrintable(cli.errorText()));
        return 2;
    }
    if (cli.isSet(help)) {
        std::printf("%s", qPrintable(cli.helpText().replace("<executable_name>", "balancete-host")));
        return 0;
    }
    if (!cli.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "balancete-host: unexpected argument \"%s\" (see --help)\n",
                     qPrintable(cli.positionalArguments().constFirst()));
        return 2;
    }
    if (!cli.isSet(db)) {
        std::fprintf(stderr, "balancete-host: --db is required (see --help)\n");
        return 2;
    }
    if (!QStringList{"1", "2", "3"}.contains(cli.value(language))) {
        std::fprintf(stderr, "balancete-host: --language must be 1, 2 or 3\n");
        return 2;
    }
    bool numeric = false;
    const double companyCode = cli.value(company).toDouble(&numeric);
    if (!numeric) {
        std::fprintf(stderr, "balancete-host: --company must be a company code\n");
        return 2;
    }

    const QString dbValue = cli.value(db);
    const bool server = engine::isServerName(dbValue.toStdString());
    if (!server && !QFileInfo(dbValue).isFile()) {
        std::fprintf(stderr, "balancete-host: the database file \"%s\" does not exist\n", qPrintable(dbValue));
        return 2;
    }

    // Without a display Qt would abort; offscreen, a modal window nobody can
    // close would wait for ever.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool offscreen = platform.startsWith("offscreen") || platform.startsWith("minimal");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (cli.isSet(screenshot)) {
        if (!display && platform.isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (offscreen || (!display && platform.isEmpty())) {
        std::fprintf(stderr, kNoDisplay, offscreen ? " (QT_QPA_PLATFORM is offscreen)" : "");
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("balancete-host");
    // A database server's connection string stays as written; a file is
    // named by its absolute path, as the module's own connection needs it.
    const QString dbFile = server ? dbValue : QFileInfo(dbValue).absoluteFilePath();
    const QString pw = cli.isSet(password) ? cli.value(password) : qEnvironmentVariable("BALANCETE_DB_PASSWORD");
    const QString libPath = cli.isSet(library)
                                ? cli.value(library)
                                : QDir(QApplication::applicationDirPath()).filePath("../lib/libbalancete.so");

    engine::Session& session = engine::Session::defaultSession();
    engine::Handle handle = nullptr;
    void* module = nullptr;
    int status = 0;
    try {
        handle = suitehost::openSession(session, {dbFile.toStdString(), cli.value(user).toStdString(),
                                                  pw.toStdString(), cli.value(language).toStdString(), companyCode});

        module = dlopen(libPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
        auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(module, "DBSync"));
        auto open = reinterpret_cast<OpenFn>(dlsym(module, "Ex_F_RelBalancete"));
        auto libExit = reinterpret_cast<ExitFn>(dlsym(module, "LibExit"));
        if (!dbSync || !open || !libExit) throw std::runtime_error("the module lacks an entry point");

        // Once loaded, the module is always let go through LibExit.
        auto finish = qScopeGuard([libExit] { libExit(); });
        dbSync(nullptr, handle, nullptr);
        if (cli.isSet(screenshot)) scheduleScreenshot(cli.value(screenshot));
        if (cli.isSet(nonModal)) {
            open(nullptr, 0);
            // The module's screens are children of its hidden application
            // window, so closing them is not Qt's "last window closed".
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible()) return;
                QApplication::quit();
            });
            watch.start(200);
            app.exec();
        } else {
            open(nullptr, 1);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "balancete-host: %s\n", e.what());
        status = 1;
    }
    if (module) dlclose(module);
    if (handle) session.close(handle);
    return status;
}
