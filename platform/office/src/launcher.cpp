#include "office/launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace office {

namespace {

// How long xdg-open may take to report that no program takes the file. One
// still running after that counts as having handed it on (some desktops run
// the handler in its foreground); the screen waits no longer than this.
constexpr int kDesktopWaitMs = 1000;

bool startDetached(const QString& name, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(name);
    return !program.isEmpty() && QProcess::startDetached(program, arguments);
}

// xdg-open tells by its exit code whether a program took the file.
bool openWithDesktop(const QString& url) {
    const QString program = QStandardPaths::findExecutable("xdg-open");
    if (program.isEmpty()) return false;
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (!process->waitForFinished(kDesktopWaitMs)) {
        // Still running: it is the user's now; deleting it would kill it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
}

}  // namespace

QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

bool hasSpreadsheetProgram() {
    for (const char* name : {"localc", "gnumeric", "soffice", "libreoffice"})
        if (!QStandardPaths::findExecutable(name).isEmpty()) return true;
    const QString mime = QStandardPaths::findExecutable("xdg-mime");
    if (mime.isEmpty()) return false;
    QProcess query;
    query.start(mime, {"query", "default", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"});
    if (!query.waitForFinished(kDesktopWaitMs)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool openWorkbook(const QString& path) {
    // Absolute, so that no program reads a name beginning with "-" as an option.
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString url = fileUrl(path);
    return startDetached("localc", {file}) || startDetached("gnumeric", {file}) ||
           startDetached("soffice", {"--calc", url}) || startDetached("libreoffice", {"--calc", url}) ||
           openWithDesktop(url);
}

}  // namespace office
