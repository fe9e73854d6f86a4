// The tools as a user meets them from a shell without a display: every
// one's --help exits 0, every mistake is refused with a message that names
// what is wrong, and nothing waits for a window nobody can close.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <fixtures.h>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status = -1;
    QString said;  // standard output and error
};

QString build() { return QString::fromStdString(fixtures::buildDir()); }
QString scratch(const QString& name) { return QString::fromStdString(fixtures::scratchDir()) + "/" + name; }
QString demo() { return QString::fromStdString(fixtures::demoDatabase()); }

// A program of the build (bin/NAME) or a script (scripts/NAME), run to its
// end without a display; `environment` adds NAME=VALUE pairs.
Outcome run(const QString& program, const QStringList& arguments, const QStringList& environment = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    for (const QString& pair : environment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(fixtures::scratchDir()));
    const QString path = program.startsWith("scripts/") ? QString(BALANCETE_SOURCE_DIR) + "/" + program
                                                       : build() + "/bin/" + program;
    p.start(path, arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-2, "did not end"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

}  // namespace

TEST(Tools, HelpExitsZeroEverywhere) {
    const struct {
        const char* program;
        QStringList arguments;
        const char* says;
    } cases[] = {
        {"suite-db", {"--help"}, "suite-db create --demo FILE"},
        {"suite-db", {"-h"}, "suite-db user --server URL"},
        {"suite-db", {"create", "--help"}, "suite-db create --bench FILE"},
        {"suite-db", {"user", "--help"}, "suite-db user --server URL"},
        {"suite-sql", {"--help"}, "usage: suite-sql --db"},
        {"balancete-batch", {"--help"}, "balancete-CC-YYYY-MM.pdf"},
        {"balancete-host", {"--help"}, "--screenshot"},
        {"scripts/pg-cluster", {"--help"}, "scripts/pg-cluster start [DIR]"},
        {"scripts/demo", {"--help"}, "scripts/demo [--server]"},
        // Options in any order: help is seen wherever it stands, before anything runs.
        {"scripts/demo", {"--language", "3", "--server", "--help"}, "in any order"},
        {"scripts/test", {"--help"}, "scripts/test -R NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.program, c.arguments.join(' ')).toStdString());
        const Outcome o = run(c.program, c.arguments);
        EXPECT_EQ(o.status, 0) << o.said.toStdString();
        EXPECT_TRUE(o.said.contains(c.says)) << o.said.toStdString();
    }
}

TEST(Tools, EachMistakeIsRefusedByName) {
    const QString missing = scratch("no-such.db");
    const QString noFolder = scratch("no-such-folder/x.db");
    const struct {
        const char* program;
        QStringList arguments;
        int status;
        QString says;
    } cases[] = {
        {"suite-db", {}, 2, "give a command: create or user"},
        {"suite-db", {"bogus"}, 2, "unknown command 'bogus'"},
        {"suite-db", {"create", "--demo", scratch("x.db"), "--role-password-file"}, 2,
         "--role-password-file needs a value"},
        {"suite-db", {"create", "--demo", noFolder}, 1,
         "cannot create " + noFolder + ": the folder " + scratch("no-such-folder") + " does not exist"},
        {"suite-db", {"create", "--demo", scratch("x.db"), "--accounts", "3"}, 2,
         "--accounts is an option of --bench, not of --demo"},
        {"suite-db", {"create", "--demo", scratch("x.db"), "--colour", "red"}, 2, "unknown option --colour"},
        {"suite-db", {"create", "--demo", scratch("x.db"), "stray"}, 2, "unexpected argument 'stray'"},
        {"suite-db",
         {"create", "--bench", scratch("b.db"), "--accounts", "many", "--branches", "1", "--years", "1",
          "--postings-per-month", "1", "--seed", "1"},
         2, "--accounts wants a whole number, not 'many'"},
        {"suite-db", {"user", "--server", "host=x", "--name", "ANA"}, 2, "--password-file is required"},
        {"suite-sql", {"--db", missing, "-e", "select 1 from dual"}, 1,
         "the database file \"" + missing + "\" does not exist"},
        {"suite-sql", {"--db"}, 2, "--db needs a value"},
        {"suite-sql", {"-e", "select 1 from dual"}, 2, "--db is required"},
        {"suite-sql", {"--db", demo(), "--bogus"}, 2, "unknown argument --bogus"},
        {"suite-sql", {"--db", demo(), "--user", "DEMO", "-e", "select 1 from dual"}, 2,
         "--user and --password go together"},
        {"suite-sql", {"--db", demo(), "--bind", "x"}, 2, "--bind wants NAME=TYPE:VALUE"},
        {"balancete-host", {}, 2, "--db is required"},
        {"balancete-host", {"--db", missing}, 2, "the database file \"" + missing + "\" does not exist"},
        {"balancete-host", {"--db", demo(), "--language", "4"}, 2, "--language must be 1, 2 or 3"},
        {"balancete-host", {"--db", demo(), "--bogus"}, 2, "bogus"},
        {"balancete-batch", {"--db", missing, "--company", "1", "--month", "03/2025", "--pdf", "a.pdf"}, 2,
         "the database file \"" + missing + "\" does not exist"},
        {"balancete-batch", {"--db", demo(), "--company", "1,8", "--month", "03/2025", "--pdf", "a.pdf"}, 2,
         "--pdf: several companies need a folder, one file each in it; \"" + scratch("a.pdf") + "\" does not exist"},
        {"balancete-batch", {"--db", demo(), "--company", "1", "--month", "03/2025", "--pdf"}, 2, "--pdf"},
        {"scripts/pg-cluster", {"bogus"}, 2, "unknown command 'bogus'"},
        {"scripts/pg-cluster", {}, 2, "usage: scripts/pg-cluster start|stop|url|destroy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.program, c.arguments.join(' ')).toStdString());
        const Outcome o = run(c.program, c.arguments);
        EXPECT_EQ(o.status, c.status) << o.said.toStdString();
        EXPECT_TRUE(o.said.contains(c.says)) << o.said.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(scratch("x.db")));
    EXPECT_FALSE(QFileInfo::exists(scratch("a.pdf")));
}

// The README's host command on a machine without a display: it says what
// to do instead of aborting, and with --screenshot it shows the screen
// offscreen, saves it and ends by itself, modal or not.
TEST(Tools, TheHostWithoutADisplaySaysWhatToDoAndNeverWaits) {
    const QStringList login = {"--db", demo(), "--user", "DEMO", "--password", "demo"};
    for (const QStringList& environment : {QStringList{}, QStringList{"QT_QPA_PLATFORM=offscreen"}}) {
        SCOPED_TRACE(environment.join(' ').toStdString());
        const Outcome o = run("balancete-host", login, environment);
        EXPECT_EQ(o.status, 2) << o.said.toStdString();
        for (const char* words : {"no display", "--screenshot", "balancete-batch"})
            EXPECT_TRUE(o.said.contains(words)) << o.said.toStdString();
    }
    for (const QStringList& mode : {QStringList{}, QStringList{"--non-modal"}}) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        const QString picture = scratch(mode.isEmpty() ? "modal.png" : "non-modal.png");
        const Outcome o = run("balancete-host", login + mode + QStringList{"--screenshot", picture, "--language", "3"});
        EXPECT_EQ(o.status, 0) << o.said.toStdString();
        EXPECT_TRUE(o.said.contains("saved a picture of \"Trial Balance\"")) << o.said.toStdString();
        EXPECT_FALSE(QImage(picture).isNull());
    }
}
