/*
 * Reads the argument list into a filled Options, a help text or one refusal message, and later
 * derives each company's output paths from that same Options. parse stops at the first problem,
 * and its order matters: the companies are read before the outputs, since several() decides
 * whether a path must be a folder or a file. The --ecd branch returns on its own, sharing with the
 * trial balance branch the login, company and language settings. pdfFor, xlsxFor and ecdFor rely
 * on what parse has enforced and check nothing again.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <engine/engine.h>

namespace batch {

namespace {

// A list of codes "1,2,3", each a whole number not below `min`.
std::optional<std::vector<int>> codes(const QString& text, int min) {
    // Empty parts are not skipped, so "", "1,,2" and "1," are refused, while "1, 2" gives {1, 2}.
    // Order and duplicates are kept.
    std::vector<int> out;
    for (const QString& part : text.split(',')) {
        bool ok = false;
        // ok is also false for a number too large for an int, so an overflow is refused like a
        // word.
        const int code = part.trimmed().toInt(&ok);
        if (!ok || code < min) return std::nullopt;
        out.push_back(code);
    }
    return out;
}

// A folder the program may write into.
QString writableFolder(const QString& folder) {
    // The answer is the problem found, and an empty string means none. Existence is tested first
    // because isDir() is false for a missing path too, and the user should read which of the two
    // it is.
    const QFileInfo info(folder);
    if (!info.exists()) return QString("the folder \"%1\" does not exist").arg(folder);
    if (!info.isDir()) return QString("\"%1\" is not a folder").arg(folder);
    if (!info.isWritable()) return QString("the folder \"%1\" cannot be written").arg(folder);
    return QString();
}

// Where an output goes: a folder with several companies, else a file whose
// folder must exist and be writable.
QString checkOutput(const QString& option, const QString& path, bool several) {
    // Returns an empty string when the path will do, otherwise a message that begins with the
    // option's name. It creates nothing: the folder must already be there.
    if (several) {
        const QFileInfo info(path);
        if (!info.isDir())
            return QString("%1: several companies need a folder, one file each in it; \"%2\" %3")
                .arg(option, path, info.exists() ? "is a file" : "does not exist");
        const QString problem = writableFolder(path);
        return problem.isEmpty() ? QString() : option + ": " + problem;
    }
    // One company needs a file name. The file itself may be missing or may exist already; what is
    // tested is its folder, so "/tmp/out/b.pdf" checks "/tmp/out".
    if (QFileInfo(path).isDir()) return QString("%1: \"%2\" is a folder; name the file to write").arg(option, path);
    const QString problem = writableFolder(QFileInfo(path).absolutePath());
    return problem.isEmpty() ? QString() : option + ": " + problem;
}

// Company 7 in March 2026 with suffix "pdf" gives balancete-07-2026-03.pdf. The widths are
// minimums: company 123 keeps its three digits, so two codes never share a name. The help text
// spells out this pattern too and must change with it.
QString fileIn(const QString& folder, int company, const Options& o, const char* suffix) {
    return QDir(folder).filePath(QString("balancete-%1-%2-%3.%4")
                                     .arg(company, 2, 10, QChar('0'))
                                     .arg(o.year, 4, 10, QChar('0'))
                                     .arg(o.month, 2, 10, QChar('0'))
                                     .arg(suffix));
}

}  // namespace

// On return the caller finds options set, or help filled, or else error filled. options is
// assigned just before the two successful returns, so a refusal never carries half-read settings.
Parsed parse(const QStringList& arguments) {
    QCommandLineParser cli;
    cli.setApplicationDescription(
        "Writes trial balances as files, without a display, for one or many companies:\n"
        "the trial balance screen run offscreen, its controls set from the options.\n"
        "With several companies --pdf and --xlsx name folders, where each company's files are\n"
        "balancete-CC-YYYY-MM.pdf and .xlsx, CC its code in two digits (balancete-01-2026-11.pdf).\n"
        "With --ecd, the ECD's periodic balance records of a fiscal year instead.\n"
        "Exit status: 0 all written; 1 some company failed (named); 2 bad input.");
    const QCommandLineOption help({"h", "help"}, "Displays this help.");
    const QCommandLineOption db("db", "Database file.", "file");
    const QCommandLineOption user("user", "User name (default DEMO).", "name", "DEMO");
    // The default is not declared to the parser, because it comes from the environment and is
    // looked up further down.
    const QCommandLineOption password("password", "Password (default: the setting BALANCETE_DB_PASSWORD).", "pw");
    const QCommandLineOption company("company", "Companies, by code.", "code[,code...]");
    const QCommandLineOption allCompanies("all-companies", "Every company the user may see.");
    const QCommandLineOption month("month", "The month of the trial balance.", "MM/YYYY");
    const QCommandLineOption branches("branches", "Branch codes (0: the head office); default: the screen's.",
                                      "code[,code...]");
    const QCommandLineOption level("level", "Print accounts down to this level (1 to 9).", "N");
    const QCommandLineOption filter("filter", "Only accounts whose classification begins with this.",
                                    "classification");
    const QCommandLineOption alphabetical("alphabetical", "Alphabetical order.");
    const QCommandLineOption withoutClosing("without-closing", "Leave out the year-end closing entries.");
    const QCommandLineOption allAccounts("all-accounts", "Also accounts without balance or movement.");
    const QCommandLineOption signatures("signatures", "Signatures at the end of the report.");
    const QCommandLineOption totals("totals", "Totals and their check at the end of the report.");
    const QCommandLineOption book("book", "Number the pages in the accounting book and store its last page.");
    const QCommandLineOption opening("opening", "An opening trial balance, with this reference text.", "text");
    const QCommandLineOption language("language", "Language: 1 Portuguese, 2 Spanish, 3 English.", "1|2|3", "1");
    const QCommandLineOption pdf("pdf", "PDF file; with several companies a folder, where each gets balancete-CC-YYYY-MM.pdf.",
                                 "path");
    const QCommandLineOption xlsx("xlsx",
                                  "Workbook file; with several companies a folder, where each gets "
                                  "balancete-CC-YYYY-MM.xlsx.",
                                  "path");
    const QCommandLineOption ecd("ecd",
                                 "Instead of trial balances, the ECD's periodic balance records (block I: I001, I050, "
                                 "I150, I155, I990), checked by the federal validator's rules first; a file (a folder "
                                 "with several companies). A company that fails the checks gets no file.",
                                 "path");
    const QCommandLineOption year("year", "With --ecd: the fiscal year, January to December.", "YYYY");
    const QCommandLineOption months("months", "With --ecd: some months of one fiscal year.", "MM/YYYY-MM/YYYY");
    const QCommandLineOption force("force",
                                   "With --ecd: write the file of a company that fails the checks all the same "
                                   "(the exit status is still 1).");
    // An option must be registered here before the parser knows it; one that is declared above but
    // left out of this list would be refused as unknown.
    cli.addOptions({help, db, user, password, company, allCompanies, month, branches, level, filter, alphabetical,
                    withoutClosing, allAccounts, signatures, totals, book, opening, language, pdf, xlsx, ecd, year,
                    months, force});

    Parsed out;
    // parse() and not process(), which would print and exit by itself; here errors and help go
    // back to the caller. As the error is looked at first, an unknown option is refused even
    // beside --help.
    if (!cli.parse(arguments)) {
        out.error = cli.errorText();
        return out;
    }
    if (cli.isSet(help)) {
        // main reads the command line before it makes the QApplication, so Qt has no program name
        // yet and puts this placeholder in the usage line.
        out.help = cli.helpText().replace("<executable_name>", "balancete-batch");
        return out;
    }
    // Captures out by reference and returns a copy of it with the message set and options still
    // empty, which main takes as a refusal.
    auto refuse = [&out](const QString& message) {
        out.error = message;
        return out;
    };
    // A stray word is refused instead of ignored: in "--company 1 2" the 2 would otherwise be
    // dropped silently and one company left out.
    if (!cli.positionalArguments().isEmpty())
        return refuse(QString("unexpected argument \"%1\"").arg(cli.positionalArguments().constFirst()));

    Options o;
    if (!cli.isSet(db)) return refuse("--db is required");
    const QFileInfo file(cli.value(db));
    // A server name is kept as typed, since it would fail the file test and must not be turned
    // into a path. Anything else has to be an existing file and is made absolute.
    if (engine::isServerName(cli.value(db).toStdString())) {
        o.database = cli.value(db);
    } else {
        if (!file.isFile()) return refuse(QString("the database file \"%1\" does not exist").arg(cli.value(db)));
        o.database = file.absoluteFilePath();
    }
    o.user = cli.value(user);
    // An explicit --password wins even when its value is empty; the environment is read when the
    // option is absent.
    o.password = cli.isSet(password) ? cli.value(password) : qEnvironmentVariable("BALANCETE_DB_PASSWORD");

    // Equal means both given or neither given, and either is refused.
    if (cli.isSet(company) == cli.isSet(allCompanies)) return refuse("give either --company or --all-companies");
    o.allCompanies = cli.isSet(allCompanies);
    if (cli.isSet(company)) {
        // Codes start at 1, as Runner::openScreen takes 0 to mean that no company is to be chosen.
        const auto list = codes(cli.value(company), 1);
        if (!list) return refuse(QString("--company: \"%1\" is not a list of company codes").arg(cli.value(company)));
        o.companies = *list;
    }

    o.language = cli.value(language);
    // Kept as text but limited to these three, so the later toInt() in Runner::runEcd cannot fail.
    if (!QStringList{"1", "2", "3"}.contains(o.language)) return refuse("--language must be 1, 2 or 3");

    if (cli.isSet(ecd)) {
        // Options of the trial balance are refused, not ignored, so nobody believes that a filter
        // or a level shaped the ECD's file. A new trial balance option belongs in this list as
        // well.
        for (const QCommandLineOption* other : {&month, &branches, &level, &filter, &alphabetical, &withoutClosing,
                                                &allAccounts, &signatures, &totals, &book, &opening, &pdf, &xlsx})
            if (cli.isSet(*other))
                return refuse(QString("--%1 does not apply to --ecd").arg(other->names().constFirst()));
        if (cli.isSet(year) == cli.isSet(months)) return refuse("give either --year or --months with --ecd");
        // With --year the months keep their defaults, 1 and 12, which is the whole year.
        if (cli.isSet(year)) {
            bool ok = false;
            o.year = cli.value(year).toInt(&ok);
            if (!ok || o.year < 1980 || o.year > 9999)
                return refuse(QString("--year: the year must be 1980 to 9999, not \"%1\"").arg(cli.value(year)));
        } else {
            // Groups 1 and 3 are the months, 2 and 4 the years: "03/2025-06/2025" gives firstMonth
            // 3, lastMonth 6 and year 2025. The pattern limits digits, not values, so month 0 or
            // 13 gets through here and is refused below.
            static const QRegularExpression range("^(\\d{1,2})/(\\d{4})-(\\d{1,2})/(\\d{4})$");
            const auto r = range.match(cli.value(months));
            if (!r.hasMatch()) return refuse(QString("--months: \"%1\" is not MM/YYYY-MM/YYYY").arg(cli.value(months)));
            o.firstMonth = r.captured(1).toInt();
            o.lastMonth = r.captured(3).toInt();
            o.year = r.captured(2).toInt();
            if (r.captured(4).toInt() != o.year) return refuse("--months: the months must be of one fiscal year");
            for (int m : {o.firstMonth, o.lastMonth})
                if (m < 1 || m > 12) return refuse(QString("--months: a month must be 1 to 12, not %1").arg(m));
            // Equal months are allowed and mean one month. With this order kept, the month count
            // that Runner::runEcd works out is at least 1.
            if (o.firstMonth > o.lastMonth) return refuse("--months: the first month comes after the last");
            if (o.year < 1980 || o.year > 9999)
                return refuse(QString("--months: the year must be 1980 to 9999, not %1").arg(o.year));
        }
        o.force = cli.isSet(force);
        o.ecd = QFileInfo(cli.value(ecd)).absoluteFilePath();
        // several() is meaningful here because the companies were settled above.
        if (const QString problem = checkOutput("--ecd", o.ecd, o.several()); !problem.isEmpty()) return refuse(problem);
        out.options = o;
        return out;
    }
    // The reverse of the check above: options that have a meaning just for the ECD are refused
    // without it.
    for (const QCommandLineOption* only : {&year, &months, &force})
        if (cli.isSet(*only)) return refuse(QString("--%1 goes with --ecd").arg(only->names().constFirst()));

    if (!cli.isSet(month)) return refuse("--month is required");
    // The year may have one to four digits so that "11/26" reaches the range check, whose message
    // names the year 26, instead of being called badly formed.
    static const QRegularExpression period("^(\\d{1,2})/(\\d{1,4})$");
    const auto m = period.match(cli.value(month));
    if (!m.hasMatch()) return refuse(QString("--month: \"%1\" is not MM/YYYY").arg(cli.value(month)));
    o.month = m.captured(1).toInt();
    o.year = m.captured(2).toInt();
    if (o.month < 1 || o.month > 12) return refuse(QString("--month: the month must be 1 to 12, not %1").arg(o.month));
    if (o.year < 1980 || o.year > 9999)
        return refuse(QString("--month: the year must be 1980 to 9999, not %1").arg(o.year));

    if (cli.isSet(branches)) {
        // Branches start at 0, the head office. Going through int also evens out the spelling:
        // "03, 0" becomes "3" and "0".
        const auto list = codes(cli.value(branches), 0);
        if (!list) return refuse(QString("--branches: \"%1\" is not a list of branch codes").arg(cli.value(branches)));
        for (int code : *list) o.branches << QString::number(code);
    }
    if (cli.isSet(level)) {
        bool ok = false;
        const int n = cli.value(level).toInt(&ok);
        if (!ok || n < 1 || n > 9) return refuse(QString("--level: the level must be 1 to 9, not \"%1\"").arg(cli.value(level)));
        o.level = n;
    }
    // An empty filter that was given differs from none: the optional then holds a value, and
    // Runner::run ticks the screen's filter box.
    if (cli.isSet(filter)) o.filter = cli.value(filter);
    o.alphabetical = cli.isSet(alphabetical);
    o.withoutClosing = cli.isSet(withoutClosing);
    o.allAccounts = cli.isSet(allAccounts);
    o.signatures = cli.isSet(signatures);
    o.totals = cli.isSet(totals);
    o.book = cli.isSet(book);
    if (cli.isSet(opening)) {
        if (cli.value(opening).size() > 120) return refuse("--opening: the text holds at most 120 characters");
        o.opening = cli.value(opening);
    }
    if (!cli.isSet(pdf) && !cli.isSet(xlsx)) return refuse("give --pdf, --xlsx or both");
    if (cli.isSet(pdf)) {
        // Made absolute before it is checked and stored, so the workbook's path can be compared
        // with it below.
        o.pdf = QFileInfo(cli.value(pdf)).absoluteFilePath();
        if (const QString problem = checkOutput("--pdf", o.pdf, o.several()); !problem.isEmpty()) return refuse(problem);
    }
    if (cli.isSet(xlsx)) {
        o.xlsx = QFileInfo(cli.value(xlsx)).absoluteFilePath();
        if (const QString problem = checkOutput("--xlsx", o.xlsx, o.several()); !problem.isEmpty())
            return refuse(problem);
    }
    // Just for one company: with several, both options may name the same folder, as the suffixes
    // keep the files apart.
    if (!o.several() && !o.pdf.isEmpty() && o.pdf == o.xlsx) return refuse("--pdf and --xlsx name the same file");
    out.options = o;
    return out;
}

// An empty answer means that no PDF was asked for, and Runner::run then skips that export.
QString pdfFor(const Options& o, int company) {
    if (o.pdf.isEmpty()) return QString();
    return o.several() ? fileIn(o.pdf, company, o, "pdf") : o.pdf;
}

// Company 5 for March to June 2025 gives ecd-05-2025-03-06.txt, and for the whole year
// ecd-05-2025.txt. The months in the name keep a partial file from replacing the whole year's in
// the same folder.
QString ecdFor(const Options& o, int company) {
    if (!o.several()) return o.ecd;
    QString name = QString("ecd-%1-%2").arg(company, 2, 10, QChar('0')).arg(o.year, 4, 10, QChar('0'));
    if (o.firstMonth != 1 || o.lastMonth != 12)
        name += QString("-%1-%2").arg(o.firstMonth, 2, 10, QChar('0')).arg(o.lastMonth, 2, 10, QChar('0'));
    return QDir(o.ecd).filePath(name + ".txt");
}

QString xlsxFor(const Options& o, int company) {
    if (o.xlsx.isEmpty()) return QString();
    return o.several() ? fileIn(o.xlsx, company, o, "xlsx") : o.xlsx;
}

}  // namespace batch
