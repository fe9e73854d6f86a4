// The trial balance screen over a fresh demo database, with the module
// started and the host's connection adopted as the host does it; the screen
// is shown (not modally, so that the dialogs it opens are the modal ones).
#pragma once

#include "host_session.h"

#include "balancete/U_RelBalancete.h"
#include "module/U_Module.h"
#include "session/U_Datamodule_Library.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <data/query.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <modal.h>
#include <pdf_reader.h>
#include <ui/application.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace balancete_test {

constexpr double kMargin = 6.35;
constexpr double kPaperHeight = 297.127;
constexpr double kMmPerInch = 25.4;

class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module::startUp(); }
    static void TearDownTestSuite() { module::libExit(); }

    void SetUp() override {
        // A child process of a test works on its parent's copy.
        const char* given = std::getenv("BALANCETE_TEST_DATABASE");
        host = std::make_unique<HostSession>(given ? std::string(given) : fixtures::freshDemoCopy());
        module::dbSync(host->handle);
        // Errors that reach the application instead of the error dialog.
        ui::Application::instance().setExceptionHook([this](const std::exception& e) { errors << e.what(); });
        year = int(host->ownerNumber("select to_number(value) from suite.settings where name = 'DEMO_YEAR'"));
        open();
    }
    void TearDown() override {
        screen.reset();
        ui::Application::instance().setExceptionHook(nullptr);
        DataModule_Library->Database1.close();
        host.reset();
    }

    // A new screen, shown as the module shows it.
    void open() {
        screen.reset();
        screen = std::make_unique<TF_RelBalancete>();
        screen->show();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    void setPeriod(int month, int yearValue) {
        screen->NumEdit3->setValue(month);
        screen->NumEdit2->setValue(yearValue);
    }

    // Presses `button` with the report printed into a PDF file (no print
    // server here) and reads the file back.
    pdfread::Document print(const QString& name) {
        const QString path = scratchFile(name + ".pdf");
        screen->ppRelatorio.printer().setOutputFileName(path);
        screen->ppRelatorio.setShowPrintDialog(false);
        screen->B_Imprime->click();
        return pdfread::read(path);
    }

    // The values of a column of the report query, row by row.
    QStringList column(const QString& field) {
        QStringList values;
        data::Query& q = screen->Q_Relatorio;
        for (int row = 0; row < q.recordCount(); ++row) values << q.fieldByName(field).displayTextAt(row);
        return values;
    }

    // The branch ids under key 1 of the keyed IN-list, on the module's session.
    QList<double> keyedBranches() {
        data::Query q;
        q.setSql({"select numero from korva.clausula_in where chave = 1 order by numero"});
        q.open();
        QList<double> ids;
        for (; !q.eof(); q.next()) ids << q.fieldByName("NUMERO").asFloat();
        return ids;
    }

    double lastPageOfBook(int company, int bookYear) {
        return host->number("select ultima_pagina from korva_fis.configuracao_exercicio where codigo_empresa = " +
                            std::to_string(company) + " and to_char(data_inicio, 'yyyy') = '" +
                            std::to_string(bookYear) + "'");
    }

    static QString scratchFile(const QString& name) {
        return QString::fromStdString(fixtures::scratchDir()) + "/" + name;
    }

    // A suite user of the database server who may see `companies` ("1,8")
    // only, made by suite-db as an administrator makes one.
    void makeServerUser(const QString& name, const QString& password, const QString& companies) {
        const QString passwordFile = scratchFile(name + ".pw");
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((password + "\n").toUtf8());
        file.close();
        QProcess tool;
        tool.start(QString::fromStdString(fixtures::buildDir()) + "/bin/suite-db",
                   {"user", "--server", QString::fromStdString(fixtures::ownerTarget(host->databasePath)), "--name",
                    name, "--password-file", passwordFile, "--companies", companies});
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    std::unique_ptr<HostSession> host;
    std::unique_ptr<TF_RelBalancete> screen;
    QStringList errors;
    int year = 0;
};

}  // namespace balancete_test
