// load-bench: many workstations on one suite database. Printers run the
// module's trial balance statement over and over; posters commit balanced
// journal entries in the same month meanwhile. Every trial balance is checked
// against the raw journal:
//
//   - on a server, in the same snapshot: each printer's trial balance and
//     its check run in one REPEATABLE READ transaction (the bench user's
//     default), so the four columns of every top-level account must equal
//     the journal's sums to the cent;
//   - on the embedded file, where one statement is one snapshot: the
//     previous balances must equal the monthly balances', the month's debits
//     and credits lie between the journal's sums read before and after it.
//
// On both, the month's debits equal its credits (every entry balances), so
// a torn read shows.
//
// Each printer is also a workstation printing the legal book: it alternates
// checked trial balances with runs of the batch program (the module's
// screen, offscreen) with the book's numbering on, to a PDF, and reads back
// the page numbers printed in its footers. At the end the pages of all runs must be
// the book's next pages, each once, and the book's stored last page the
// highest printed.
//
//   load-bench --db FILE|URL [--user NAME --password PW] [--role-password-file F]
//              [--seconds 60] [--printers 8] [--posters 2] [--cold]
//              [--book-dir DIR] [--no-book]
//
// --cold runs the statement once on a fresh connection and prints its time.
// --book-dir is where the workstations write their PDFs (a scratch folder).
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string db, user = "DEMO", password = "demo", roleFile, bookDir;
    int seconds = 60, printers = 8, posters = 2;
    bool cold = false, book = true;
};

struct Columns {
    std::int64_t previous = 0, debit = 0, credit = 0, current = 0;
    bool operator==(const Columns&) const = default;
};
using Totals = std::map<std::string, Columns>;

std::int64_t cents(const engine::Value& v) { return v.isNull() ? 0 : std::llround(v.number() * 100); }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void run(engine::Connection& c, const std::string& sql, const std::vector<std::pair<std::string, engine::Value>>& binds = {}) {
    engine::Statement st(c, sql);
    for (const auto& [n, v] : binds) st.bind(n, v);
    st.execute();
}

struct Link {
    engine::Handle handle = nullptr;
    engine::Connection* c = nullptr;
    explicit Link(const Options& o) {
        auto& s = engine::Session::defaultSession();
        handle = s.open({"SERVER NAME=" + o.db, "USER NAME=" + o.user, "PASSWORD=" + o.password});
        c = &s.adopt(handle);
        if (!o.roleFile.empty()) {
            std::string pw = readFile(o.roleFile);
            while (!pw.empty() && (pw.back() == '\n' || pw.back() == '\r')) pw.pop_back();
            run(*c, "SET ROLE KORVA_USER IDENTIFIED BY \"" + pw + "\"");
        }
        run(*c, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    }
    ~Link() { engine::Session::defaultSession().close(handle); }
};

// The month the benchmark prints and posts in: the journal's last one.
engine::DateTime lastMonth(engine::Connection& c) {
    engine::Statement st(c, "SELECT TRUNC(MAX(DATA), 'MM') FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = 1");
    st.execute();
    st.next();
    return st.value(0).date();
}

engine::DateTime nextMonth(engine::DateTime d) {
    int y, m, day, h, mi, s;
    d.toParts(y, m, day, h, mi, s);
    return m == 12 ? engine::DateTime::fromParts(y + 1, 1, 1) : engine::DateTime::fromParts(y, m + 1, 1);
}

void chooseBranches(engine::Connection& c) {
    run(c, "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1");
    run(c, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, ID_FILIAL FROM KORVA_FIS.FILIAL "
           "WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1 UNION ALL SELECT 1, 0 FROM DUAL");
}

// The module's statement: top-level totals, and its time.
Totals trialBalance(engine::Connection& c, const std::string& sql, engine::DateTime month, double& seconds) {
    auto started = Clock::now();
    engine::Statement st(c, sql);
    st.bind("P_DATA_INICIAL", month);
    st.bind("P_CODIGO_EMPRESA", 1.0);
    st.bind("P_CODIGO_EMPRESA_MATRIZ", 1.0);
    st.bind("P_ORDEM", "C");
    st.bind("classificacao", engine::Value());
    st.bind("P_NIVEL", engine::Value());
    // The month's movement from the journal, closing entries left out.
    st.bind("P_ENCERRAMENTO", "S");
    st.bind("P_SEM_MOVIMENTO", "S");
    st.bind("P_TITULO", "Balancete");
    st.bind("P_REFERENCIA", "Referência");
    st.bind("P_IMPRIMIR_TEXTO", "P");
    st.execute();
    Totals top;
    while (st.next()) {
        if (st.value(12).number() != 1) continue;
        Columns& t = top[st.value(0).text()];
        t.previous += cents(st.value(3));
        t.debit += cents(st.value(10));
        t.credit += cents(st.value(11));
        t.current += cents(st.value(7));
    }
    seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return top;
}

// The same four columns without the module's statement: the previous
// balances straight from the monthly balances, the month's debits and
// credits straight from the journal (closing entries, origin 9, left out,
// as the statement does when asked to).
Totals journal(engine::Connection& c, engine::DateTime month) {
    static const char* previous =
        "SELECT SUBSTR(C.CLASSIFICACAO, 1, INSTR(C.CLASSIFICACAO || '.', '.') - 1) K, "
        "SUM(S.TOTAL_DEBITO - S.TOTAL_CREDITO) FROM KORVA_FIS.SALDO_CONTA S, KORVA_FIS.CONTA_CONTABIL C "
        "WHERE C.CODIGO_CONTA_CONTABIL = S.CODIGO_CONTA_CONTABIL AND C.CODIGO_EMPRESA = 1 AND S.DATA < :INI "
        "GROUP BY SUBSTR(C.CLASSIFICACAO, 1, INSTR(C.CLASSIFICACAO || '.', '.') - 1)";
    static const char* movement =
        "SELECT SUBSTR(C.CLASSIFICACAO, 1, INSTR(C.CLASSIFICACAO || '.', '.') - 1) K, "
        "SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)), SUM(DECODE(I.TIPO, 'C', I.VALOR, 0)) "
        "FROM KORVA_FIS.LANCAMENTO_CONTABIL L, KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.CONTA_CONTABIL C "
        "WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL AND C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL "
        "AND C.CODIGO_EMPRESA = 1 AND L.DATA >= :INI AND L.DATA < :FIM AND L.ORIGEM <> 9 "
        "GROUP BY SUBSTR(C.CLASSIFICACAO, 1, INSTR(C.CLASSIFICACAO || '.', '.') - 1)";
    Totals t;
    {
        engine::Statement st(c, previous);
        st.bind("INI", month);
        st.execute();
        while (st.next()) t[st.value(0).text()].previous = cents(st.value(1));
    }
    engine::Statement st(c, movement);
    st.bind("INI", month);
    st.bind("FIM", nextMonth(month));
    st.execute();
    while (st.next()) {
        Columns& k = t[st.value(0).text()];
        k.debit = cents(st.value(1));
        k.credit = cents(st.value(2));
    }
    for (auto& [k, v] : t) v.current = v.previous + v.debit - v.credit;
    return t;
}

bool balanced(const Totals& t) {
    std::int64_t d = 0, c = 0;
    for (const auto& [k, v] : t) d += v.debit, c += v.credit;
    return d == c;
}

// Embedded: what one statement saw lies between two reads of the journal.
bool between(const Totals& before, const Totals& seen, const Totals& after) {
    for (const auto& [k, v] : seen) {
        Columns b = before.count(k) ? before.at(k) : Columns{}, a = after.count(k) ? after.at(k) : Columns{};
        if (v.previous != b.previous || v.previous != a.previous) return false;
        if (v.current != v.previous + v.debit - v.credit) return false;
        if (v.debit < b.debit || v.debit > a.debit || v.credit < b.credit || v.credit > a.credit) return false;
    }
    return true;
}

// One numbered print: the page numbers its PDF shows, in order.
struct BookRun {
    std::vector<int> pages;
    double seconds = 0;
};

struct Shared {
    std::mutex mutex;
    std::vector<double> seconds;
    std::vector<BookRun> bookRuns;
    std::atomic<long> balances{0}, entries{0}, errors{0}, mismatches{0};
    // The posters' longest wait for the file's writer (or the server's
    // locks): the first change of an entry, in seconds.
    double longestWait = 0;
    // The posters' longest hold of it: from their first change to the commit.
    double longestHold = 0;
    std::vector<std::string> problems;
    void problem(const std::string& p) {
        std::lock_guard lock(mutex);
        if (problems.size() < 10) problems.push_back(p);
    }
};

// --- The legal book ----------------------------------------------------------

// The book's stored last page for the month's fiscal year (company 1's book).
int bookLastPage(engine::Connection& c, engine::DateTime month) {
    engine::Statement st(c, "SELECT ULTIMA_PAGINA FROM KORVA_FIS.CONFIGURACAO_EXERCICIO "
                            "WHERE CODIGO_EMPRESA = 1 AND :DATA BETWEEN DATA_INICIO AND DATA_FINAL");
    st.bind("DATA", month);
    st.execute();
    if (!st.next()) throw std::runtime_error("company 1 has no book for the month printed");
    return int(st.value(0).number());
}

// Runs a program with `env` as its whole environment, its output to `log`:
// its exit status, or -1 when it did not start or did not exit.
int spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The page number in each page's footer ("Página: N"), page by page; a page
// without exactly one gives 0 there.
std::vector<int> printedPages(const std::string& text) {
    static const std::regex number("P\xC3\xA1gina:\\s*([0-9][0-9.]*)");
    std::vector<int> pages;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\f', start);
        if (end == std::string::npos) end = text.size();
        const std::string page = text.substr(start, end - start);
        start = end + 1;
        if (page.find_first_not_of(" \n\r\t") == std::string::npos) continue;  // after the last page
        std::vector<int> found;
        for (std::sregex_iterator it(page.begin(), page.end(), number), last; it != last; ++it) {
            std::string digits = (*it)[1];
            digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
            found.push_back(std::stoi(digits));
        }
        pages.push_back(found.size() == 1 ? found[0] : 0);
    }
    return pages;
}

std::string tail(const std::string& text, std::size_t n = 300) {
    std::string t = text.size() > n ? text.substr(text.size() - n) : text;
    for (char& ch : t)
        if (ch == '\n') ch = ' ';
    return t;
}

struct Workstation {
    std::string batch;             // the batch program
    std::vector<std::string> env;  // its environment
    std::string month;             // MM/YYYY
};

// The batch program's path: beside this program.
std::string besideSelf(const std::string& name) {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return name;
    std::string self(buf.data(), std::size_t(n));
    return self.substr(0, self.rfind('/') + 1) + name;
}

Workstation workstation(const Options& o, engine::DateTime month) {
    Workstation w;
    w.batch = besideSelf("balancete-batch");
    int y, m, d, h, mi, s;
    month.toParts(y, m, d, h, mi, s);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%04d", m, y);
    w.month = text;
    // The office's own settings: not the isolation this bench's checks ask for.
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("PGOPTIONS=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            v.rfind("BALANCETE_ROLE_PASSWORD", 0) == 0)
            continue;
        w.env.push_back(v);
    }
    w.env.push_back("QT_QPA_PLATFORM=offscreen");
    if (!o.roleFile.empty()) w.env.push_back("BALANCETE_ROLE_PASSWORD_FILE=" + o.roleFile);
    return w;
}

// One numbered print of company 1's trial balance to a PDF, as a workstation
// does it; its pages as printed, or a problem.
bool printBook(const Options& o, const Workstation& w, int printer, int run, Shared& shared, BookRun& out) {
    const std::string base = o.bookDir + "/printer" + std::to_string(printer) + "-" + std::to_string(run);
    const std::string pdf = base + ".pdf", log = base + ".log", text = base + ".txt";
    const auto started = Clock::now();
    const int rc = spawn({w.batch, "--db", o.db, "--user", o.user, "--password", o.password, "--company", "1",
                          "--month", w.month, "--book", "--pdf", pdf},
                         w.env, log);
    out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (rc != 0) {
        shared.problem("book print (exit " + std::to_string(rc) + "): " + tail(readFile(log)));
        return false;
    }
    if (spawn({"pdftotext", "-enc", "UTF-8", pdf, text}, w.env, base + ".pdftotext.log") != 0) {
        shared.problem("book print: pdftotext could not read " + pdf);
        return false;
    }
    out.pages = printedPages(readFile(text));
    if (out.pages.empty() || std::count(out.pages.begin(), out.pages.end(), 0)) {
        shared.problem("book print: a page of " + pdf + " shows no single page number");
        return false;
    }
    std::remove(pdf.c_str());
    std::remove(text.c_str());
    return true;
}

void printer(const Options& o, int index, const Workstation* book, const std::string& sql, engine::DateTime month,
             Clock::time_point end, Shared& shared) {
    try {
        Link link(o);
        engine::Connection& c = *link.c;
        const bool server = engine::isServerName(o.db);
        chooseBranches(c);
        int runs = 0;
        // Half the printers begin with the book: on a slow target each
        // printer may have time for one of each only.
        for (int step = index % 2; Clock::now() < end; ++step) {
            if (step % 2 == 0) {
                if (!book) continue;
                BookRun run;
                if (!printBook(o, *book, index, runs++, shared, run)) {
                    ++shared.errors;
                    continue;
                }
                std::lock_guard lock(shared.mutex);
                shared.bookRuns.push_back(std::move(run));
                continue;
            }
            double seconds = 0;
            bool ok = true;
            if (server) {
                // One transaction: the statement and its check read one snapshot.
                c.setAutoCommit(false);
                Totals seen = trialBalance(c, sql, month, seconds);
                Totals check = journal(c, month);
                c.commit();
                c.setAutoCommit(true);
                ok = seen == check && balanced(seen);
            } else {
                Totals before = journal(c, month);
                Totals seen = trialBalance(c, sql, month, seconds);
                Totals after = journal(c, month);
                ok = between(before, seen, after) && balanced(seen);
            }
            std::lock_guard lock(shared.mutex);
            shared.seconds.push_back(seconds);
            ++shared.balances;
            if (!ok) {
                ++shared.mismatches;
                if (shared.problems.size() < 10) shared.problems.push_back("a trial balance differs from its journal");
            }
        }
    } catch (const std::exception& e) {
        ++shared.errors;
        shared.problem(std::string("printer: ") + e.what());
    }
}

void poster(const Options& o, int index, engine::DateTime month, Clock::time_point end, Shared& shared) {
    try {
        Link link(o);
        engine::Connection& c = *link.c;
        // Leaf accounts and branches the journal already posts to.
        std::vector<std::pair<double, double>> targets;
        {
            engine::Statement st(c, "SELECT CODIGO_CONTA_CONTABIL, ID_FILIAL FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL "
                                    "WHERE ROWNUM <= 200");
            st.execute();
            while (st.next()) targets.emplace_back(st.value(0).number(), st.value(1).isNull() ? 0 : st.value(1).number());
        }
        if (targets.size() < 2) throw std::runtime_error("no postings to imitate");
        std::mt19937 random(unsigned(index + 1));
        // Ids of their own: no two posters ever take the same.
        double id = 900000000000.0 + double(index) * 1000000000.0;
        {
            // After the ids an earlier run took.
            engine::Statement last(c, "SELECT MAX(ID_LANCAMENTO_CONTABIL) FROM KORVA_FIS.LANCAMENTO_CONTABIL "
                                      "WHERE ID_LANCAMENTO_CONTABIL BETWEEN :LO AND :HI");
            last.bind("LO", id);
            last.bind("HI", id + 999999999);
            last.execute();
            if (last.next() && !last.value(0).isNull()) id = last.value(0).number();
        }
        int y, m, d, h, mi, s;
        month.toParts(y, m, d, h, mi, s);
        engine::Statement entry(c, "INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, "
                                   "DATA, ORIGEM, HISTORICO) VALUES (:ID, 1, :DATA, 1, 'Carga')");
        engine::Statement item(c, "INSERT INTO KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO_CONTABIL, "
                                  "ID_LANCAMENTO_CONTABIL, CODIGO_CONTA_CONTABIL, ID_FILIAL, TIPO, VALOR) "
                                  "VALUES (:ITEM, :ID, :CONTA, :FILIAL, :TIPO, :VALOR)");
        while (Clock::now() < end) {
            c.setAutoCommit(false);
            ++id;
            auto [debitAccount, debitBranch] = targets[random() % targets.size()];
            auto [creditAccount, creditBranch] = targets[random() % targets.size()];
            double value = double(random() % 100000 + 1) / 100;
            entry.bind("ID", id);
            entry.bind("DATA", engine::DateTime::fromParts(y, m, 1 + int(random() % 28), 10, 0, 0));
            // The entry's first change waits for the writer (the file) or
            // for nothing (the server): how long, also when it fails.
            const auto asked = Clock::now();
            try {
                entry.execute();
            } catch (const std::exception& e) {
                const double waited = std::chrono::duration<double>(Clock::now() - asked).count();
                throw std::runtime_error(std::string(e.what()) + " (after " + std::to_string(waited) + " s)");
            }
            const auto held = Clock::now();
            {
                const double waited = std::chrono::duration<double>(held - asked).count();
                std::lock_guard lock(shared.mutex);
                shared.longestWait = std::max(shared.longestWait, waited);
            }
            int n = 0;
            for (auto [account, branch, type] : {std::tuple{debitAccount, debitBranch, "D"}, {creditAccount, creditBranch, "C"}}) {
                item.bind("ITEM", id * 10 + ++n);
                item.bind("ID", id);
                item.bind("CONTA", account);
                item.bind("FILIAL", branch ? engine::Value(branch) : engine::Value());
                item.bind("TIPO", type);
                item.bind("VALOR", value);
                item.execute();
            }
            c.commit();
            c.setAutoCommit(true);
            ++shared.entries;
            const double hold = std::chrono::duration<double>(Clock::now() - held).count();
            std::lock_guard lock(shared.mutex);
            shared.longestHold = std::max(shared.longestHold, hold);
        }
    } catch (const std::exception& e) {
        ++shared.errors;
        shared.problem(std::string("poster: ") + e.what());
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

int usage() {
    std::cerr << "usage: load-bench --db FILE|URL [--user NAME --password PW] [--role-password-file F] "
                 "[--seconds N] [--printers N] [--posters N] [--cold] [--book-dir DIR] [--no-book]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "--db") o.db = value();
            else if (a == "--user") o.user = value();
            else if (a == "--password") o.password = value();
            else if (a == "--role-password-file") o.roleFile = value();
            else if (a == "--seconds") o.seconds = std::stoi(value());
            else if (a == "--printers") o.printers = std::stoi(value());
            else if (a == "--posters") o.posters = std::stoi(value());
            else if (a == "--cold") o.cold = true;
            else if (a == "--book-dir") o.bookDir = value();
            else if (a == "--no-book") o.book = false;
            else return usage();
        } catch (const std::exception&) {
            return usage();
        }
    }
    if (o.db.empty() || (o.book && !o.cold && o.bookDir.empty())) return usage();
    // A printer's statement and its check read one snapshot: this bench's
    // own connections only, the workstations keep the server's default.
    if (engine::isServerName(o.db)) setenv("PGOPTIONS", "-c default_transaction_isolation=repeatable\\ read", 1);
    const std::string sql = readFile(std::string(BALANCETE_SQL_DIR) + "/trial_balance.sql");
    try {
        Link setup(o);
        chooseBranches(*setup.c);
        const engine::DateTime month = lastMonth(*setup.c);
        if (o.cold) {
            double seconds = 0;
            Totals t = trialBalance(*setup.c, sql, month, seconds);
            std::printf("cold statement: %.3f s (%zu top-level accounts)\n", seconds, t.size());
            return 0;
        }
        Shared shared;
        const Workstation book = workstation(o, month);
        const int firstPage = o.book ? bookLastPage(*setup.c, month) + 1 : 0;
        const auto started = Clock::now();
        const auto end = started + std::chrono::seconds(o.seconds);
        std::vector<std::thread> threads;
        for (int i = 0; i < o.printers; ++i)
            threads.emplace_back(printer, std::cref(o), i, o.book ? &book : nullptr, std::cref(sql), month, end,
                                 std::ref(shared));
        for (int i = 0; i < o.posters; ++i) threads.emplace_back(poster, std::cref(o), i, month, end, std::ref(shared));
        for (auto& t : threads) t.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("%s: %d printers, %d posters, %.0f s\n", engine::isServerName(o.db) ? "server" : "embedded", o.printers,
                    o.posters, elapsed);
        std::printf("  trial balances: %ld (%.1f a minute), entries posted: %ld\n", shared.balances.load(),
                    double(shared.balances) * 60 / elapsed, shared.entries.load());
        std::printf("  statement: median %.3f s, 95th percentile %.3f s\n", percentile(shared.seconds, 0.5),
                    percentile(shared.seconds, 0.95));
        std::printf("  posters: longest wait for their first change %.3f s, longest entry from first change to commit %.3f s\n",
                    shared.longestWait, shared.longestHold);
        bool bookOk = true;
        if (o.book) {
            // Every page once, from the book's next page to the stored last one.
            std::map<int, int> printed;
            std::vector<double> times;
            std::size_t pages = 0;
            for (const auto& run : shared.bookRuns) {
                for (int p : run.pages) ++printed[p];
                pages += run.pages.size();
                times.push_back(run.seconds);
            }
            const int stored = bookLastPage(*setup.c, month);
            const int highest = printed.empty() ? firstPage - 1 : printed.rbegin()->first;
            int repeated = 0, missing = 0, before = 0;
            for (const auto& [p, n] : printed) {
                if (n > 1) repeated += n - 1;
                if (p < firstPage) ++before;
            }
            for (int p = firstPage; p <= highest; ++p)
                if (!printed.count(p)) ++missing;
            bookOk = !repeated && !missing && !before && stored == highest;
            std::printf("  book: %zu numbered prints (median %.1f s, process start to PDF), %zu pages, %d to %d: "
                        "%d printed twice, %d skipped, %d before the book's next page; stored last page %d "
                        "(highest printed %d): %s\n",
                        shared.bookRuns.size(), percentile(times, 0.5), pages, firstPage, highest, repeated, missing,
                        before, stored, highest, bookOk ? "every page once" : "WRONG");
        }
        std::printf("  errors: %ld, trial balances differing from their journal: %ld\n", shared.errors.load(),
                    shared.mismatches.load());
        for (const auto& p : shared.problems) std::printf("  %s\n", p.c_str());
        return shared.errors || shared.mismatches || !bookOk ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load-bench: %s\n", e.what());
        return 1;
    }
}
