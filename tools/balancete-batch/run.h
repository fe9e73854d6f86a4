// Runs the trial balance screen offscreen as a user would: its controls set
// from the options, its export button pressed, the export dialog and the
// message boxes answered; the report is the one the screen would print.
#pragma once

#include "options.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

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

// One file of a run: the export dialog's format (0 workbook, 1 PDF) and the
// path typed, which the dialog completes with ".pdf" for a PDF.
struct Output {
    int format = 0;
    QString path;
    QStringList messages;  // what the screen said while writing it
};

// Answers the modal windows the screen opens while a report is exported.
class Answerer : public QObject {
public:
    // The next export dialog writes these, one after the other, from the
    // report it was opened with; then it is closed.
    void exportTo(std::vector<Output>* outputs) { m_outputs = outputs; }
    // The texts of the message boxes shown since the last call.
    QStringList takeMessages();
    // Other windows shown (and closed) since the last call, named.
    QStringList takeUnexpected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QWidget* window);
    std::vector<Output>* m_outputs = nullptr;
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
    // Presses export once and writes each of `targets` (format, file) from
    // that one run; the files written are in place (true), the others named
    // in the result's failures.
    std::vector<bool> exportAll(TF_RelBalancete& screen, const std::vector<std::pair<int, QString>>& targets, Result& result);

    const Options& m_options;
    Answerer m_answerer;
    QStringList m_errors;  // errors that reached the application's handler
};

}  // namespace batch
