// What the export tests share: message boxes answered in order and counted,
// scratch files, stand-in spreadsheet programs on a private PATH, and a
// small report over the demo database.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <data/database.h>
#include <data/query.h>
#include <gtest/gtest.h>
#include <memory>
#include <report/query_pipeline.h>
#include <report/report.h>

#include "modal.h"

namespace exporttest {

// Answers every message box that comes up while it lives, in order, with the
// button keys given ("Yes", "No", "OK"), and records each box. A box beyond
// the answers is closed and recorded too, so a test sees it instead of hanging.
class Boxes {
public:
    explicit Boxes(QStringList answers = {});
    ~Boxes();
    QList<fixtures::SeenBox> seen;

private:
    QStringList m_answers;
    QTimer m_timer;
};

// A new empty folder in the test program's scratch folder.
QString newFolder(const QString& name);
QString readText(const QString& path);
void writeText(const QString& path, const QString& text);

// PATH holds only one private folder while it lives (restored afterwards);
// addProgram puts an executable stand-in there that writes its arguments,
// one a line, to argumentsFile(name), runs on for `seconds` and exits with
// `exitCode`.
class PrivatePath {
public:
    PrivatePath();
    ~PrivatePath();
    void addProgram(const QString& name, int exitCode = 0, int seconds = 0);
    QString argumentsFile(const QString& name) const;
    // Waits for the program to have run; its arguments, or nothing.
    QStringList argumentsOf(const QString& name) const;

private:
    QByteArray m_saved;
    QString m_folder;
};

// The top accounts of company 1's chart, four rows, one per detail band.
struct AccountsReport {
    AccountsReport();
    data::Query accounts;
    report::QueryPipeline pipeline{"Contas", &accounts};
    report::Report report;
};

// A test over the demo database (alias "Data_Base") that collects what
// reaches the application's exception hook, on a PATH where no spreadsheet
// program is found.
class ExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static data::Database* db;
    QStringList errors;
    std::unique_ptr<PrivatePath> path;
};

}  // namespace exporttest
