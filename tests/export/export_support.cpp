#include "export_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>
#include <ui/application.h>

#include "demo_database.h"
#include "fixtures.h"

namespace exporttest {

Boxes::Boxes(QStringList answers) : m_answers(std::move(answers)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen.append({box->windowTitle(), box->text(), true});
        const QString key = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        if (auto* button = key.isEmpty() ? nullptr : box->findChild<QAbstractButton*>(key))
            button->click();
        else
            box->reject();
    });
    m_timer.start();
}

Boxes::~Boxes() { m_timer.stop(); }

QString newFolder(const QString& name) {
    static int n = 0;
    const QString path = QString::fromStdString(fixtures::scratchDir()) + "/" + name + QString::number(++n);
    QDir().mkpath(path);
    return path;
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
}

PrivatePath::PrivatePath() : m_saved(qgetenv("PATH")), m_folder(newFolder("bin")) {
    qputenv("PATH", QFile::encodeName(m_folder));
}

PrivatePath::~PrivatePath() { qputenv("PATH", m_saved); }

void PrivatePath::addProgram(const QString& name, int exitCode, int seconds) {
    const QString path = m_folder + "/" + name;
    // The stand-in runs on the private PATH: sleep is looked up on the saved one.
    const QString sleep = QStandardPaths::findExecutable("sleep", QString::fromLocal8Bit(m_saved).split(':'));
    const QString wait = seconds > 0 ? QString("'%1' %2\n").arg(sleep).arg(seconds) : QString();
    writeText(path, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n%1exit %2\n").arg(wait).arg(exitCode));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString PrivatePath::argumentsFile(const QString& name) const { return m_folder + "/" + name + ".args"; }

QStringList PrivatePath::argumentsOf(const QString& name) const {
    const QString file = argumentsFile(name);
    // Started detached: the file may come a moment later.
    if (!QTest::qWaitFor([&] { return QFile::exists(file) && QFileInfo(file).size() > 0; }, 3000)) return {};
    QStringList lines = readText(file).split('\n');
    lines.removeLast();
    return lines;
}

AccountsReport::AccountsReport() {
    accounts.setSql({"SELECT CLASSIFICACAO, DESCRICAO FROM KORVA_FIS.CONTA_CONTABIL",
                     " WHERE CODIGO_EMPRESA = 1 AND KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(CLASSIFICACAO) = 1",
                     " ORDER BY CLASSIFICACAO"});
    accounts.open();
    report.setDataPipeline(&pipeline);
    report.setDocumentName("Contas");
    report::Band& header = report.header();
    header.setHeightMm(12);
    auto* title = header.add<report::Label>("title", "Plano de Contas");
    title->setRectMm(0, 2, 120, 6);
    title->setFont("Arial", 12, true);
    report::Band& detail = report.detail();
    detail.setHeightMm(5);
    auto* classification = detail.add<report::DataText>("classification", &pipeline, "CLASSIFICACAO");
    classification->setRectMm(0, 0, 30, 4.5);
    classification->setFont("Arial", 9);
    auto* description = detail.add<report::DataText>("description", &pipeline, "DESCRICAO");
    description->setRectMm(32, 0, 120, 4.5);
    description->setFont("Arial", 9);
}

data::Database* ExportTest::db = nullptr;

void ExportTest::SetUpTestSuite() {
    db = new data::Database("Data_Base");
    fixtures::connectToDemo(*db, fixtures::demoDatabase());
}

void ExportTest::TearDownTestSuite() {
    delete db;
    db = nullptr;
}

void ExportTest::SetUp() {
    ui::Application::instance().setExceptionHook([this](const std::exception& e) { errors << e.what(); });
    path = std::make_unique<PrivatePath>();
}

void ExportTest::TearDown() {
    path.reset();
    ui::Application::instance().setExceptionHook(nullptr);
}

}  // namespace exporttest
