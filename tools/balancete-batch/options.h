// The batch program's command line, read and checked before anything runs.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace batch {

struct Options {
    QString database;  // absolute path
    QString user = "DEMO";
    QString password;
    std::vector<int> companies;  // empty with allCompanies
    bool allCompanies = false;
    int month = 0, year = 0;
    QStringList branches;  // empty: the screen's default branches
    std::optional<int> level;
    std::optional<QString> filter;
    bool alphabetical = false;
    bool withoutClosing = false;
    bool allAccounts = false;
    bool signatures = false;
    bool totals = false;
    bool book = false;
    std::optional<QString> opening;
    QString language = "1";
    QString pdf, xlsx;  // files with one company, folders with several
    // The ECD's periodic balance records of months firstMonth to lastMonth
    // of `year`, instead of trial balances: a file with one company, a
    // folder with several; written despite failed checks with `force`.
    QString ecd;
    int firstMonth = 1, lastMonth = 12;
    bool force = false;

    // Several reports: the outputs are folders.
    bool several() const { return allCompanies || companies.size() > 1; }
};

// What reading the command line gave: options to run, a text to print and
// leave (help), or a refusal with its message.
struct Parsed {
    std::optional<Options> options;
    QString help;
    QString error;
};

Parsed parse(const QStringList& arguments);

// The outputs' files for one company: explicit files with one company,
// balancete-CODE-YYYY-MM.pdf / .xlsx inside the folders with several.
QString pdfFor(const Options& o, int company);
QString xlsxFor(const Options& o, int company);
// ecd-CODE-YYYY.txt for a whole year, ecd-CODE-YYYY-MM-MM.txt for some months.
QString ecdFor(const Options& o, int company);

}  // namespace batch
