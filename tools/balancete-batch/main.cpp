// balancete-batch: trial balances as files, without a display, for one or
// many companies. The module's own screen runs offscreen, so a batch report
// is the report the screen would print. With --ecd, the ECD's periodic
// balance records of a fiscal year instead.
//
// Exit status: 0 every report written; 1 some could not be made or failed
// the ECD's checks (each named on standard error); 2 the command line or the
// login was refused.
#include "options.h"
#include "run.h"

#include "module/U_Module.h"
#include "suite_host.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& text) { std::fprintf(stderr, "balancete-batch: %s\n", qPrintable(text)); }

// "1 page", "2 pages".
QString counted(int n, const char* what) { return QString("%1 %2%3").arg(n).arg(what).arg(n == 1 ? "" : "s"); }

// Qt's own notes (fonts, paths) are not the user's business here.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// A bar across the companies, redrawn on one line of a terminal.
void progressBar(std::size_t done, std::size_t total) {
    constexpr int width = 30;
    const int filled = int(width * done / std::max<std::size_t>(total, 1));
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(width - filled), ' ').c_str(), done, total);
    if (done == total) std::fprintf(stderr, "\r%*s\r", width + 24, "");
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const batch::Parsed parsed = batch::parse(arguments);
    if (!parsed.help.isEmpty()) {
        std::printf("%s", qPrintable(parsed.help));
        return 0;
    }
    if (!parsed.options) {
        say(parsed.error + " (see --help)");
        return 2;
    }
    const batch::Options& o = *parsed.options;

    // No display is ever needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath(QString("balancete-batch-%1").arg(::getuid()));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    qInstallMessageHandler(quietQt);
    QApplication app(argc, argv);
    QApplication::setApplicationName("balancete-batch");

    engine::Session& session = engine::Session::defaultSession();
    engine::Handle handle = nullptr;
    try {
        const double sessionCompany = o.companies.empty() ? 1 : o.companies.front();
        handle = suitehost::openSession(session, {o.database.toStdString(), o.user.toStdString(),
                                                  o.password.toStdString(), o.language.toStdString(), sessionCompany});
    } catch (const std::exception& e) {
        say(QString("cannot log in to \"%1\" as %2: %3").arg(o.database, o.user, QString::fromUtf8(e.what())));
        return 2;
    }
    const auto closeSession = qScopeGuard([&] { session.close(handle); });

    module::startUp();
    const auto leave = qScopeGuard([] { module::libExit(); });
    int status = 0;
    try {
        module::dbSync(handle);
        batch::Runner runner(o);
        std::vector<int> companies = o.companies;
        QStringList names;
        if (const QString refusal = runner.resolve(companies, names); !refusal.isEmpty()) {
            say(refusal);
            return 2;
        }
        const bool bar = ::isatty(STDERR_FILENO);
        for (std::size_t i = 0; i < companies.size(); ++i) {
            if (bar) progressBar(i, companies.size());
            const bool ecd = !o.ecd.isEmpty();
            const batch::Result r = ecd ? runner.runEcd(companies[i], names[int(i)]) : runner.run(companies[i], names[int(i)]);
            if (bar) std::fprintf(stderr, "\r%*s\r", 60, "");
            if (ecd) {
                if (r.failures.isEmpty()) {
                    say(QString("%1: %2, %3, %4 s")
                            .arg(r.name, counted(r.months, "month"), counted(r.accounts, "account"))
                            .arg(r.seconds, 0, 'f', 2));
                    continue;
                }
                say(r.name + (r.written ? ": written although it FAILED the ECD's checks:"
                                        : ": FAILED the ECD's checks, no file written:"));
                for (const QString& failure : r.failures) std::fprintf(stderr, "  %s\n", qPrintable(failure));
                status = 1;
                continue;
            }
            if (r.failures.isEmpty()) {
                QStringList made;
                if (!o.pdf.isEmpty()) made << counted(r.pages, "page");
                made << counted(r.accounts, "account") << QString("%1 s").arg(r.seconds, 0, 'f', 2);
                say(r.name + ": " + made.join(", "));
            } else {
                say(QString("%1: FAILED: %2").arg(r.name, r.failures.join(" / ")));
                status = 1;
            }
        }
        if (bar) progressBar(companies.size(), companies.size());
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
    return status;
}
