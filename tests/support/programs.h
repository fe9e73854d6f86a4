// Running a program of the build as a user would on a server: a process
// without a display (no DISPLAY, no platform chosen).
#pragma once

#include "fixtures.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace fixtures {

struct Outcome {
    int status = -1;  // -1: did not end normally within five minutes
    QString err;      // standard error, then standard output
};

inline Outcome runProgram(const QString& name, const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(buildDir()) + "/bin/" + name, arguments);
    if (!p.waitForFinished(300000)) return {};
    Outcome o;
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.err = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return o;
}

}  // namespace fixtures
