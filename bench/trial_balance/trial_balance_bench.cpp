// trial-balance-bench: the trial balance statement through the engine, as a
// user meets it: the first month in a fresh process (cold) and a second
// month in the same process (warm), for every branch, one branch and with
// the closing entries left out; beside ledger producing the same four
// columns for the same month from the same postings, and checking that both
// agree on the top-level totals.
//
//   trial-balance-bench --db FILE --journal FILE [--runs N] [--ledger-runs N]
//                       [--month YYYY-MM] [--ledger PATH] [--no-ledger]
//                       [--targets base|large|none]
//
// Every run of a variant is a child process of its own, so that its peak
// memory is its own and its first month is cold; the journal for ledger is
// exported from the database when it was not exported from that very
// database before. Times are wall clock, as a user waits for them, and CPU
// time, which a loaded machine disturbs less; ratios are given for both.
#include "engine/engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// An empty child means the process is the parent that runs the benchmark; runVariant sets it to
// "all", "one" or "noclose" when it starts the program again. A year of 0 means no month was
// given, and runBenchmark then takes the year from the database.
struct Options {
    std::string db, journal, ledger = "ledger", child, targets = "base";
    int runs = 5, ledgerRuns = 1, year = 0, month = 12;
    bool withLedger = true;
};

// Totals per top-level account, in cents: previous balance, debits, credits
// (as a positive amount), current balance.
struct TopTotals {
    // Keyed by the account's classification text. The four maps are filled together, so a key in
    // previous is in the other three too; runBenchmark relies on that when it looks them up with
    // at(), which throws on a missing key.
    std::map<std::string, std::int64_t> previous, debit, credit, current;
};

// Rounds to the nearest cent, since a decimal amount is seldom exact in binary: 0.29 * 100 comes
// out just under 29, and cutting it off would give 28. Sums and comparisons are then done on whole
// numbers.
std::int64_t cents(double v) { return std::llround(v * 100); }

// The sign is written apart from the digits because integer division drops it for amounts under
// one unit: -5 / 100 is 0, yet the text must be "-0.05". Likewise -12345 becomes "-123.45".
std::string money(std::int64_t c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100, std::llabs(c) % 100);
    return buf;
}

// --- the statement, in a child process ---

std::vector<double> branchIds(engine::Connection& c) {
    std::vector<double> ids;
    // The order by id makes the "one" variant choose the same branch, the one with the lowest id,
    // in each of its runs.
    engine::Statement st(c, "SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1 ORDER BY ID_FILIAL");
    st.execute();
    while (st.next()) ids.push_back(st.value(0).number());
    return ids;
}

// CPU time of the calling thread alone, so work done on other threads would not show here. The
// figure measure() takes for a ledger run covers the whole process instead.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The body of a child process. Its result goes to standard output as lines that start with a
// keyword, which runVariant reads back word by word; a change to a line here needs the same change
// there. An exception reaches main, which exits with 1, and measure() in the parent then throws.
int runStatement(const Options& o) {
    auto& session = engine::Session::defaultSession();
    engine::Handle h = session.open({"SERVER NAME=" + o.db, "USER NAME=DEMO", "PASSWORD=demo"});
    engine::Connection& c = session.adopt(h);

    std::vector<double> branches = branchIds(c);
    // The braces make a list with one element, the id 0, which stands for the head office beside
    // the branches. The "noclose" variant keeps this full list and differs from "all" just in the
    // P_ENCERRAMENTO parameter.
    std::vector<double> chosen{0};
    chosen.insert(chosen.end(), branches.begin(), branches.end());
    // With no active branch, at() throws and the child fails rather than timing a statement for
    // nothing.
    if (o.child == "one") chosen = {branches.at(0)};
    {
        // Rows already stored under key 1 go first, so that the table holds exactly the chosen ids
        // under that key, whatever an earlier run put there.
        engine::Statement clear(c, "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1");
        clear.execute();
        engine::Statement insert(c, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :ID)");
        for (double id : chosen) {
            insert.bind("ID", id);
            insert.execute();
        }
    }

    // The text is read before either clock starts, so reading the file counts in neither the cold
    // nor the warm time.
    std::ifstream in(std::string(BALANCETE_SQL_DIR) + "/trial_balance.sql");
    std::stringstream sql;
    sql << in.rdbuf();

    // The month asked for first (cold), then the next one (warm).
    struct Run {
        double seconds = 0, cpu = 0;
        std::size_t rows = 0;
    };
    TopTotals top;
    // Runs the statement for one month. The statement object is built anew inside the timed part
    // in both calls, so the warm figure gains from what the process and connection keep, not from
    // a statement that is still open.
    auto run = [&](int year, int month, bool keep) {
        Run r;
        auto started = Clock::now();
        const double cpu = cpuNow();
        engine::Statement st(c, sql.str());
        st.bind("P_DATA_INICIAL", engine::DateTime::fromParts(year, month, 1));
        st.bind("P_CODIGO_EMPRESA", 1.0);
        st.bind("P_CODIGO_EMPRESA_MATRIZ", 1.0);
        st.bind("P_ORDEM", "C");
        st.bind("classificacao", engine::Value());
        st.bind("P_NIVEL", engine::Value());
        st.bind("P_ENCERRAMENTO", o.child == "noclose" ? "S" : "N");
        st.bind("P_SEM_MOVIMENTO", "S");
        st.bind("P_TITULO", "Balancete");
        st.bind("P_REFERENCIA", "Referência");
        st.bind("P_IMPRIMIR_TEXTO", "P");
        st.execute();
        while (st.next()) {
            ++r.rows;
            // The values are thrown away, but fetching every column of every row puts the cost of
            // delivering the result into the time.
            for (int i = 0; i < st.columnCount(); ++i) (void)st.value(i);
            // Only rows with 1 in column 12 enter the totals, as sums over lower levels would
            // count the same postings again. Rows that share a classification are added up.
            if (keep && st.value(12).number() == 1) {
                std::string cls = st.value(0).text();
                top.previous[cls] += cents(st.value(3).number());
                top.debit[cls] += cents(st.value(10).number());
                top.credit[cls] += cents(st.value(11).number());
                top.current[cls] += cents(st.value(7).number());
            }
        }
        // Taken while the statement still exists, so its destruction is not part of the time.
        r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        r.cpu = cpuNow() - cpu;
        return r;
    };
    // This call must come first: anything run before it on the same statement would warm the
    // process. Its totals alone are kept, because ledger is asked for this month and not for the
    // next.
    const Run cold = run(o.year, o.month, true);
    // December rolls over: for 12/2023 the year becomes 2024 and 12 % 12 + 1 gives 1. For month 5,
    // 5 % 12 + 1 gives 6 in the same year.
    const Run warm = run(o.month == 12 ? o.year + 1 : o.year, o.month % 12 + 1, false);
    rusage usage{};
    // Read after both months, so the peak covers the cold and the warm run together. Linux gives
    // ru_maxrss in kilobytes.
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "rows " << cold.rows << "\npeak_kb " << usage.ru_maxrss << "\ncold " << cold.seconds << ' ' << cold.cpu
              << "\nwarm " << warm.seconds << ' ' << warm.cpu << '\n';
    // One line per account, in the order previous, debit, credit, current. The reader splits at
    // white space, so a classification must not contain any.
    for (const auto& [cls, v] : top.previous)
        std::cout << "top " << cls << ' ' << v << ' ' << top.debit[cls] << ' ' << top.credit[cls] << ' '
                  << top.current[cls] << '\n';
    session.close(h);
    return 0;
}

// --- processes ---

struct Measured {
    std::string output;
    double seconds = 0;
    double cpu = 0;  // user and system time of the process
    long peakKb = 0;
    // The raw status from wait4, to be taken apart with WIFEXITED and WEXITSTATUS; it is not the
    // exit code itself.
    int status = 0;
};

// Runs a command to its end and collects its standard output, while its error output goes where
// the parent's goes. The wall time includes starting and ending the process. A command that cannot
// start, exits with another code than 0 or dies by a signal ends in an exception.
Measured measure(const std::vector<std::string>& command) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) throw std::runtime_error("pipe failed");
    auto started = Clock::now();
    pid_t pid = fork();
    // The child does not leave this block: execvp replaces the program, or _exit ends it. _exit
    // rather than exit, so that output buffers copied from the parent are not written a second
    // time.
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        close(pipeFd[0]);
        close(pipeFd[1]);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    // The parent must give up its own writing end, or read() would not see the end of the output
    // after the child has gone and the loop below would wait for ever.
    close(pipeFd[1]);
    Measured m;
    char buf[65536];
    // Read to the end before waiting: a child whose output fills the pipe blocks until someone
    // reads, so waiting first could leave both processes stuck.
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) m.output.append(buf, std::size_t(n));
    close(pipeFd[0]);
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage with RUSAGE_CHILDREN would mix in
    // the children that ran before it.
    wait4(pid, &m.status, 0, &usage);
    m.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    m.peakKb = usage.ru_maxrss;
    m.cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec) +
            double(usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(m.status) || WEXITSTATUS(m.status) != 0)
        throw std::runtime_error("failed: " + command.front() + " " + (command.size() > 1 ? command[1] : ""));
    return m;
}

// --- the ledger journal ---

// The first line of the journal names what it was exported from, so that a
// new database gets a new journal (opening a database touches its file).
std::string journalHeader(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT (SELECT count(*) FROM "KORVA_FIS.LANCAMENTO_CONTABIL"),
                                     (SELECT count(*) FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"),
                                     (SELECT sum(VALOR) FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"))",
                       -1, &st, nullptr);
    // The leading semicolon makes the line a comment to ledger. The two row counts and the sum of
    // the amounts follow it, separated by spaces.
    std::string header = "; postings of the trial balance benchmark:";
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 3; ++i) header += std::string(" ") + reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    sqlite3_finalize(st);
    return header;
}

void exportJournal(const Options& o) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(o.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + o.db);
    std::string header = journalHeader(db);
    std::string current;
    // A journal that does not exist yet leaves this string empty, which differs from the header,
    // so it is exported like an outdated one.
    std::getline(std::ifstream(o.journal), current);
    if (current == header) {
        sqlite3_close(db);
        return;
    }
    std::cout << "Exporting the postings as a ledger journal..." << std::endl;
    // The header is the first thing written, so a half-finished file would pass for a current
    // journal. Writing under another name and renaming at the end means the journal's name is
    // given to a complete file.
    std::string temp = o.journal + ".part";
    std::ofstream out(temp);
    out << header << '\n';
    sqlite3_stmt* st = nullptr;
    // Accounts as ledger trees: 1.1.01.001.0001 becomes 1:1:01:001:0001.
    const char* sql = R"(SELECT l.ID_LANCAMENTO_CONTABIL, substr(l.DATA, 1, 10), replace(c.CLASSIFICACAO, '.', ':'),
                                i.TIPO, i.VALOR
                           FROM "KORVA_FIS.LANCAMENTO_CONTABIL" l
                           JOIN "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i ON i.ID_LANCAMENTO_CONTABIL = l.ID_LANCAMENTO_CONTABIL
                           JOIN "KORVA_FIS.CONTA_CONTABIL" c ON c.CODIGO_CONTA_CONTABIL = i.CODIGO_CONTA_CONTABIL
                          ORDER BY l.ID_LANCAMENTO_CONTABIL, i.ID_ITEM_LANCAMENTO_CONTABIL)";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    std::int64_t entry = -1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::int64_t id = sqlite3_column_int64(st, 0);
        // The query sorts by entry id, so a change of id marks a new entry; its postings follow
        // below a single date line. An unsorted result would split entries, and ledger would
        // reject the unbalanced pieces.
        if (id != entry) {
            std::string date = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            std::replace(date.begin(), date.end(), '-', '/');
            out << '\n' << date << " Lançamento " << id << '\n';
            entry = id;
        }
        std::int64_t c = cents(sqlite3_column_double(st, 4));
        // Credits become negative, as ledger expects an entry's postings to add up to zero. The
        // "amount > 0" and "amount < 0" limits in runBenchmark depend on this sign to tell debits
        // from credits.
        if (reinterpret_cast<const char*>(sqlite3_column_text(st, 3))[0] == 'C') c = -c;
        // Ledger needs the indentation to see a posting and at least two spaces before the amount,
        // since a single space may belong to the account name.
        out << "    " << sqlite3_column_text(st, 2) << "  " << money(c) << '\n';
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    out.close();
    // Checked after close(), so that a failure while writing out the last buffered data, such as a
    // full disk, is noticed before the rename.
    if (!out) throw std::runtime_error("cannot write " + temp);
    fs::rename(temp, o.journal);
}

int lastYear(const Options& o) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(o.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT max(substr(DATA, 1, 4)) FROM "KORVA_FIS.LANCAMENTO_CONTABIL")", -1, &st, nullptr);
    // max() over an empty table still returns one row, holding NULL, which reads as 0.
    int year = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return year;
}

// Top-level lines of ledger's balance tree: the amount, two spaces, then an
// account name that is not indented.
std::map<std::string, std::int64_t> ledgerTop(const std::string& output, bool negate) {
    std::map<std::string, std::int64_t> top;
    // The two spaces must be followed at once by the name, so deeper, further indented accounts do
    // not match, nor does the total line, which has no name. Ledger joins a parent and its only
    // child on one line: "  1250.00  1:1:01" counts 1250.00 for account "1".
    static const std::regex line(R"(^\s*(-?[0-9.]+)  ([^ :]+)(:.*)?$)");
    std::istringstream in(output);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        double amount = 0;  // from_chars reads "." whatever the C locale says
        std::from_chars(l.data() + m.position(1), l.data() + m.position(1) + m.length(1), amount);
        // Credits are negative in the journal; negate turns them positive, as TopTotals holds
        // them.
        top[m[2]] += (negate ? -1 : 1) * cents(amount);
    }
    return top;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. {3, 1, 2}
// gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct VariantResult {
    std::string name;
    // One element per run, in seconds. The peak is the highest of the runs, while rows and top are
    // those of the last one.
    std::vector<double> cold, coldCpu, warm, warmCpu;
    long peakKb = 0;
    std::size_t rows = 0;
    TopTotals top;
};

VariantResult runVariant(const Options& o, const std::string& self, const std::string& variant, const std::string& name) {
    VariantResult r;
    r.name = name;
    for (int run = 0; run < o.runs; ++run) {
        // Starts this same program with --child, which leads main to runStatement. The month may
        // go without a leading zero, as main reads it with "%d-%d".
        Measured m = measure({self, "--db", o.db, "--child", variant, "--month",
                              std::to_string(o.year) + "-" + std::to_string(o.month)});
        std::istringstream in(m.output);
        // Emptied for each run, so that the accounts left at the end all come from the last run.
        r.top = TopTotals{};
        for (std::string word; in >> word;) {
            double seconds = 0, cpu = 0;
            if (word == "rows") in >> r.rows;
            if (word == "peak_kb") {
                long kb = 0;
                in >> kb;
                r.peakKb = std::max(r.peakKb, kb);
            }
            // The commas keep the reading and both push_back calls under the one if; with
            // semicolons the pushes would happen for every word.
            if (word == "cold") in >> seconds >> cpu, r.cold.push_back(seconds), r.coldCpu.push_back(cpu);
            if (word == "warm") in >> seconds >> cpu, r.warm.push_back(seconds), r.warmCpu.push_back(cpu);
            if (word == "top") {
                std::string cls;
                in >> cls >> r.top.previous[cls] >> r.top.debit[cls] >> r.top.credit[cls] >> r.top.current[cls];
            }
        }
    }
    return r;
}

int runBenchmark(const Options& given, const std::string& self) {
    Options o = given;
    if (o.year == 0) o.year = lastYear(o) - 1;  // the penultimate year's December: closing entries included
    // Must come before the first ledger run, which reads the file written here.
    if (o.withLedger) exportJournal(o);
    char month[16];
    std::snprintf(month, sizeof month, "%04d/%02d/01", o.year, o.month);
    char next[16];
    std::snprintf(next, sizeof next, "%04d/%02d/01", o.month == 12 ? o.year + 1 : o.year, o.month % 12 + 1);
    std::printf("Month %02d/%04d (cold: the first in a fresh process; warm: %02d/%04d next, in the same process), "
                "%d processes per variant\n\n",
                o.month, o.year, o.month % 12 + 1, o.month == 12 ? o.year + 1 : o.year, o.runs);
    // The runs that follow can take long; without this the heading could sit in the buffer until
    // they are over when the output goes to a file or pipe.
    std::fflush(stdout);

    // The variant with every branch must stay first: ours.front() is what gets compared with
    // ledger and held against the targets.
    std::vector<VariantResult> ours = {runVariant(o, self, "all", "every branch and the head office"),
                                       runVariant(o, self, "one", "one branch"),
                                       runVariant(o, self, "noclose", "closing entries left out")};

    struct Column {
        const char* name;
        std::vector<std::string> args;
        bool negate;
    };
    // Ledger includes the --begin date and leaves out the --end date. For December 2023 the
    // previous balance is therefore everything before 2023/12/01, and the month runs up to, but
    // not including, 2024/01/01. The order of the entries must match that of the array mine in the
    // comparison below.
    const std::vector<Column> columns = {
        {"previous balance", {"--end", month}, false},
        {"debits", {"--begin", month, "--end", next, "--limit", "amount > 0"}, false},
        {"credits", {"--begin", month, "--end", next, "--limit", "amount < 0"}, true},
        {"current balance", {"--end", next}, false},
    };
    double ledgerTotal = 0, ledgerCpu = 0;
    long ledgerMaxKb = 0;
    std::vector<std::map<std::string, std::int64_t>> ledgerTops(columns.size());
    if (o.withLedger) {
        std::vector<std::vector<double>> ledgerSeconds(columns.size()), ledgerCpus(columns.size());
        std::vector<long> ledgerPeak(columns.size());
        for (int run = 0; run < o.ledgerRuns; ++run) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                std::vector<std::string> cmd = {o.ledger, "-f", o.journal, "balance"};
                cmd.insert(cmd.end(), columns[i].args.begin(), columns[i].args.end());
                Measured m = measure(cmd);
                ledgerSeconds[i].push_back(m.seconds);
                ledgerCpus[i].push_back(m.cpu);
                ledgerPeak[i] = std::max(ledgerPeak[i], m.peakKb);
                ledgerTops[i] = ledgerTop(m.output, columns[i].negate);
            }
        }
        std::printf("%-36s %10s %10s %10s\n", "ledger, one run a column", "median s", "CPU s", "peak MB");
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // The total is the sum of the columns' medians, as ledger needs all four runs to give
            // what the statement gives in one. The peak is the highest of the columns, since they
            // run one after another.
            ledgerTotal += median(ledgerSeconds[i]);
            ledgerCpu += median(ledgerCpus[i]);
            ledgerMaxKb = std::max(ledgerMaxKb, ledgerPeak[i]);
            std::printf("  %-34s %10.2f %10.2f %10.1f\n", columns[i].name, median(ledgerSeconds[i]),
                        median(ledgerCpus[i]), ledgerPeak[i] / 1024.0);
        }
        std::printf("  %-34s %10.2f %10.2f\n\n", "the four columns", ledgerTotal, ledgerCpu);
    }

    std::printf("%-36s %9s %9s %9s %9s %8s %7s", "trial balance statement, medians", "cold s", "cold CPU", "warm s",
                "warm CPU", "peak MB", "rows");
    if (o.withLedger) std::printf(" %15s %15s", "ledger / cold", "ledger / warm");
    std::printf("\n");
    for (const VariantResult& r : ours) {
        std::printf("  %-34s %9.3f %9.3f %9.3f %9.3f %8.1f %7zu", r.name.c_str(), median(r.cold), median(r.coldCpu),
                    median(r.warm), median(r.warmCpu), r.peakKb / 1024.0, r.rows);
        if (o.withLedger)
            std::printf("   %5.0fx (%4.0fx)   %5.0fx (%4.0fx)", ledgerTotal / median(r.cold),
                        ledgerCpu / median(r.coldCpu), ledgerTotal / median(r.warm), ledgerCpu / median(r.warmCpu));
        std::printf("\n");
    }
    if (o.withLedger) std::printf("  (ratios by wall time, in brackets by CPU time)\n");

    const VariantResult& all = ours.front();
    // Stays true when ledger is left out, so such a run ends with status 0.
    bool agree = true;
    if (o.withLedger) {
        // Both sides must report the same figures for the whole company.
        agree = !all.top.previous.empty();
        for (const auto& [cls, v] : all.top.previous) {
            std::int64_t mine[] = {v, all.top.debit.at(cls), all.top.credit.at(cls), all.top.current.at(cls)};
            for (std::size_t i = 0; i < columns.size(); ++i) {
                auto it = ledgerTops[i].find(cls);
                // Ledger leaves accounts with a zero balance out of its report, so a missing
                // account counts as 0 and not as a difference.
                std::int64_t theirs = it == ledgerTops[i].end() ? 0 : it->second;
                if (theirs != mine[i]) {
                    agree = false;
                    std::printf("  account %s, %s: statement %s, ledger %s\n", cls.c_str(), columns[i].name,
                                money(mine[i]).c_str(), money(theirs).c_str());
                }
            }
        }
        std::printf("\nTop-level totals %s with ledger.\n", agree ? "agree" : "DO NOT agree");
    }

    // Targets, for every branch and the head office.
    const double cold = median(all.cold), warm = median(all.warm);
    const double peakMb = all.peakKb / 1024.0;
    // These ratios need ledger's times, so with --no-ledger the base targets are not printed.
    // Example: 12 s for ledger's four columns against 0.04 s cold is 300 times, which just meets
    // the first one.
    if (o.targets == "base" && o.withLedger) {
        std::printf("Target cold, at least 300 times faster than ledger's four runs: %.0fx, %s.\n", ledgerTotal / cold,
                    ledgerTotal / cold >= 300 ? "met" : "NOT met");
        std::printf("Target warm, at least 1,000 times faster: %.0fx, %s.\n", ledgerTotal / warm,
                    ledgerTotal / warm >= 1000 ? "met" : "NOT met");
        std::printf("Target peak memory under 100 MB: %.1f MB, %s.\n", peakMb, peakMb < 100 ? "met" : "NOT met");
    } else if (o.targets == "large") {
        std::printf("Target cold under 1 s: %.3f s, %s.\n", cold, cold < 1 ? "met" : "NOT met");
        std::printf("Target peak memory under 300 MB: %.1f MB, %s.\n", peakMb, peakMb < 300 ? "met" : "NOT met");
    }
    // One line for scripts that gather several databases.
    std::printf("SUMMARY cold=%.4f cold_cpu=%.4f warm=%.4f warm_cpu=%.4f peak_mb=%.1f rows=%zu ledger=%.2f "
                "ledger_cpu=%.2f ledger_peak_mb=%.0f\n",
                cold, median(all.coldCpu), warm, median(all.warmCpu), peakMb, all.rows, o.withLedger ? ledgerTotal : 0.0,
                o.withLedger ? ledgerCpu : 0.0, ledgerMaxKb / 1024.0);
    // The status tells whether the totals agree; a missed target is printed but does not change
    // it.
    return agree ? 0 : 1;
}

int usage() {
    std::cerr << "usage: trial-balance-bench --db FILE --journal FILE [--runs N] [--ledger-runs N] [--month YYYY-MM] "
                 "[--ledger PATH] [--no-ledger] [--targets base|large|none]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-ledger") {
            o.withLedger = false;
            continue;
        }
        // Every option but --no-ledger takes a value, so one at the end of the line without it is
        // a usage error.
        if (i + 1 >= args.size()) return usage();
        const std::string& v = args[++i];
        // The --month branch does its work in the condition: sscanf fills year and month, and a
        // malformed value or a month outside 1 to 12 falls through to usage(). A run count that is
        // not a number, or is below 1, becomes 1.
        if (a == "--db") o.db = v;
        else if (a == "--journal") o.journal = v;
        else if (a == "--ledger") o.ledger = v;
        else if (a == "--child") o.child = v;
        else if (a == "--targets" && (v == "base" || v == "large" || v == "none")) o.targets = v;
        else if (a == "--runs") o.runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--ledger-runs") o.ledgerRuns = std::max(1, std::atoi(v.c_str()));
        else if (a == "--month" && std::sscanf(v.c_str(), "%d-%d", &o.year, &o.month) == 2 && o.month >= 1 && o.month <= 12) {}
        else return usage();
    }
    // A child needs no journal, as it only runs the statement; nor does a benchmark without
    // ledger.
    if (o.db.empty() || (o.child.empty() && o.withLedger && o.journal.empty())) return usage();
    try {
        if (!o.child.empty()) return runStatement(o);
        // The resolved path of the running program lets measure() start it again whatever name or
        // search path it was called by.
        return runBenchmark(o, fs::canonical("/proc/self/exe").string());
    } catch (const std::exception& e) {
        std::cerr << "trial-balance-bench: " << e.what() << '\n';
        return 1;
    }
}
