// Runs the trial balance screen offscreen as a user would: its controls set
// from the options, its export button pressed, the export dialog and the
// message boxes answered; the report is the one the screen would print.
#pragma once

#include "options.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TF_RelBalancete;

namespace batch {

struct Result {
    int company = 0;
    QString name;  // as the company list shows it
    int pages = 0;
    int accounts = 0;
    double seconds = 0;
    QStringList failures;  // what went wrong, the screen's own messages quoted
    // The ECD: its months, and whether its file was written (with --force
    // also when its checks failed).
    int months = 0;
    bool written = false;
};

// Answers the modal windows the screen opens while a report is exported.
class Answerer : public QObject {
public:
    // The next export dialog writes `format` (0 workbook, 1 PDF) to `path`,
    // which the dialog completes with ".pdf" for a PDF.
    void exportTo(int format, const QString& path) {
        m_format = format;
        m_path = path;
    }
    // The texts of the message boxes shown since the last call.
    QStringList takeMessages();
    // Other windows shown (and closed) since the last call, named.
    QStringList takeUnexpected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QWidget* window);
    int m_format = 0;
    QString m_path;
    QStringList m_messages;
    QStringList m_unexpected;
};

class Runner {
public:
    explicit Runner(const Options& options);
    ~Runner();

    // The companies to run, checked against the companies the user may see
    // and their branches; an empty text when all is well, else the refusal.
    QString resolve(std::vector<int>& companies, QStringList& names);
    Result run(int company, const QString& name);
    // The ECD's periodic balance records of one company.
    Result runEcd(int company, const QString& name);

private:
    std::unique_ptr<TF_RelBalancete> openScreen(int company);
    // Presses export for one output; true when the file was written.
    bool exportOne(TF_RelBalancete& screen, int format, const QString& target, Result& result);

    const Options& m_options;
    Answerer m_answerer;
    QStringList m_errors;  // errors that reached the application's handler
};

}  // namespace batch
