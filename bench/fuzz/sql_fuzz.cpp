// sql-fuzz: throws generated statements at the embedded database for a given
// time and reports what must never happen: a crash, a hang, a failure that
// is not an Oracle error (ORA-nnnnn), or a memory peak.
//
//   sql-fuzz --db DEMO.db --corpus DIR [--seconds N] [--seed S] [--timeout S]
//            [--memory-mb M] [--report FILE]
//
// Statements come from two sources, in turn: mutations of the module's own
// statements (the corpus folder, with binds filled in) and a grammar of the
// built-in functions, operators and literals, extreme values included. They
// run one after another in a worker process on a private copy of DEMO.db,
// logged in as the demo user, under an address-space limit; the worker
// answers each statement with a status line. A worker that dies or stays
// silent past the time bound is reported with the statement and replaced.
#include "engine/engine.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// memoryMb becomes the worker's address-space limit. The resident peak that run() reports as a
// finding has a fixed bound of its own.
struct Options {
    std::string db, corpus, report;
    double seconds = 60;
    double timeout = 10;
    long memoryMb = 2048;
    std::uint64_t seed = 1;
};

// --- the worker: one connection, one statement a line (tabs and newlines
// escaped), one status line back: "ok", "ora CODE", "other TEXT", with the
// peak resident set in kB.

std::string unescape(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash takes the next character with it: n and t become newline and tab, and
        // another character stands for itself. A lone backslash at the end is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            r += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Newlines end a message and a tab parts the status from the peak, so neither may appear raw
// inside a text. The backslash is doubled to make unescape() the exact inverse.
std::string escape(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\n') r += "\\n";
        else if (c == '\t') r += "\\t";
        else if (c == '\\') r += "\\\\";
        else r += c;
    }
    return r;
}

// The kernel keeps a high-water mark for the process, in kB on Linux. It does not fall when memory
// is freed, which is why run() replaces a worker after reporting its peak.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Checks the start of the text alone: "ORA-" and five digits, nine characters at least.
// "ORA-00942: ..." passes and "ORA-942" does not.
bool isOracleText(const std::string& s) {
    if (s.size() < 9 || s.compare(0, 4, "ORA-") != 0) return false;
    for (int i = 4; i < 9; ++i)
        if (s[std::size_t(i)] < '0' || s[std::size_t(i)] > '9') return false;
    return true;
}

// Runs in the forked child and serves statements until the driver's end of the pipe closes. The
// return value becomes the exit status.
int worker(const std::string& db, long memoryMb, int in, int out) {
    rlimit lim{};
    // Megabytes to bytes: 2048 << 20 is 2147483648. The limit is set before the connection opens,
    // so the engine's own memory counts towards it. A failed allocation thrown as std::bad_alloc
    // while a statement runs is answered as "other".
    lim.rlim_cur = lim.rlim_max = rlim_t(memoryMb) << 20;
    setrlimit(RLIMIT_AS, &lim);
    auto& session = engine::Session::defaultSession();
    engine::Handle h = session.open({"SERVER NAME=" + db, "USER NAME=DEMO", "PASSWORD=demo"});
    engine::Connection& c = session.adopt(h);
    FILE* rf = fdopen(in, "r");
    FILE* wf = fdopen(out, "w");
    // getline() grows this buffer as needed and uses it again for the next line, so long nested
    // statements arrive whole.
    char* line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, rf) > 0) {
        std::string sql = line;
        if (!sql.empty() && sql.back() == '\n') sql.pop_back();
        sql = unescape(sql);
        std::string status;
        try {
            engine::Statement st(c, sql);
            // Each bind gets the number 1.5 whatever type the statement expects, so a type error
            // from it is an ordinary outcome.
            for (const std::string& name : st.parameterNames()) st.bind(name, engine::Value(1.5));
            st.execute();
            // Fetching stops after 10000 rows, which bounds the work on a large join. Numbers are
            // also turned into exact text, so that their formatting is exercised along with the
            // query.
            for (int rows = 0; rows < 10000 && st.next(); ++rows)
                for (int i = 0; i < st.columnCount(); ++i) {
                    const engine::Value& v = st.value(i);
                    if (v.type() == engine::Type::Number) (void)v.exactNumber().text();
                }
            status = "ok";
        } catch (const engine::Error& e) {
            std::string what = e.what();
            // An ordinary Oracle error needs both the text form and a positive code. Code 600 is
            // Oracle's internal error, so it goes to "other" and becomes a finding. The message is
            // escaped because it may span lines.
            status = isOracleText(what) && e.code() > 0 && e.code() != 600 ? "ora " + std::to_string(e.code())
                                                                           : "other " + escape(what);
        } catch (const std::exception& e) {
            status = std::string("other ") + escape(e.what());
        }
        std::fprintf(wf, "%s\t%ld\n", status.c_str(), peakKb());
        // Output to a pipe is buffered in full. Without the flush the answer would stay here while
        // the driver waits for it until the time bound.
        std::fflush(wf);
    }
    return 0;
}

// --- statements

std::vector<std::string> corpusStatements(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".sql") continue;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        // The branch lookup's company code is written into the text.
        for (std::size_t p; (p = text.find("{CODIGO_EMPRESA}")) != std::string::npos;) text.replace(p, 16, "1");
        // One .sql file is one statement, whatever it holds. Files in subfolders are not read.
        out.push_back(text);
    }
    return out;
}

// Makes the statements from one seeded engine, without looking at the answers. The same build,
// seed and corpus order repeat the same sequence, and one more or one fewer pick() shifts what
// comes after it.
class Generator {
public:
    Generator(std::uint64_t seed, std::vector<std::string> corpus) : m_rng(seed), m_corpus(std::move(corpus)) {}

    // Even counts mutate the corpus and odd ones use the grammar, starting with a mutation. With
    // an empty corpus the grammar serves both turns, which also keeps any() off an empty list.
    std::string next() { return (m_count++ % 2 == 0 && !m_corpus.empty()) ? mutated() : fromGrammar(); }

private:
    std::mt19937_64 m_rng;
    std::vector<std::string> m_corpus;
    std::uint64_t m_count = 0;

    // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined, so callers
    // check that a list or text is not empty first.
    int pick(int n) { return int(m_rng() % std::uint64_t(n)); }
    template <class T>
    const T& any(const std::vector<T>& v) {
        return v[std::size_t(pick(int(v.size())))];
    }

    std::string number() {
        static const std::vector<std::string> extreme = {
            "0", "1", "-1", "0.5", "0.1", "99999999999999.99", "0.01", "9223372036854775807", "-9223372036854775808",
            "18446744073709551616", "1e38", "1e125", "9.99e125", "1e126", "1e-130", "1e-131", "1e-2000000000",
            "1e2147483647", "123456789012345678901234567890123456789012345", "2469135780246.03", "-34393879880.57",
            "481.516", "3", "7", "2147483648", "4294967296", ".000001", "1.5e300"};
        // One pick in three is an ordinary decimal from -1000 to 999 with up to two digits after
        // the point, for example -7 and 5 as "-7.5". The others come from the list above, which
        // goes past NUMBER's range on both sides.
        if (pick(3) == 0) return std::to_string(std::int64_t(m_rng() % 2000) - 1000) + "." + std::to_string(pick(100));
        return any(extreme);
    }

    std::string text() {
        static const std::vector<std::string> texts = {"'a'", "'São Paulo'", "'1,5'", "'abc'", "''", "'%'", "'_x'",
                                                       "'31/02/2024'", "'01/01/2024'", "'1e5'", "' 7 '", "'ção'"};
        return any(texts);
    }

    std::string date() {
        static const std::vector<std::string> dates = {"DATE '2024-02-29'", "DATE '0001-01-01'", "DATE '9999-12-31'",
                                                       "SYSDATE", "TO_DATE('01/03/2024', 'DD/MM/YYYY')"};
        // An impossible date tends to end its statement in an error before the rest is evaluated,
        // so one pick in twenty takes one.
        static const std::vector<std::string> impossible = {"DATE '2023-02-31'", "DATE '2024-13-01'", "DATE '0000-01-01'"};
        return pick(20) == 0 ? any(impossible) : any(dates);
    }

    std::string column() {
        // The names need the aliases E and F. Under a FROM that lacks them the statement is
        // expected to fail as an unknown column, which counts as an ordinary Oracle error.
        static const std::vector<std::string> cols = {"E.CODIGO_EMPRESA", "E.RAZAO_SOCIAL", "E.CGC", "F.ID_FILIAL",
                                                      "F.CODIGO_FILIAL", "F.ATIVO"};
        return any(cols);
    }

    // Operands are drawn without regard to type, so implicit conversions and type errors are part
    // of the test. At depth 0 the odds are one in five each for a text, a date and a column, and
    // two in five for a number.
    std::string expr(int depth) {
        if (depth <= 0) {
            switch (pick(5)) {
            case 0: return text();
            case 1: return date();
            case 2: return column();
            default: return number();
            }
        }
        // Each nested operand is one level shallower, which ends the recursion. A CASE over
        // BETWEEN has the most operands, five, so depth 4 stays within 5^4 = 625 leaves.
        auto e = [&] { return expr(depth - 1); };
        switch (pick(30)) {
        case 0: return "(" + e() + " + " + e() + ")";
        case 1: return "(" + e() + " - " + e() + ")";
        case 2: return "(" + e() + " * " + e() + ")";
        case 3: return "(" + e() + " / " + e() + ")";
        case 4: return "-" + e();
        case 5: return "(" + e() + " || " + e() + ")";
        case 6: return "NVL(" + e() + ", " + e() + ")";
        case 7: return "DECODE(" + e() + ", " + e() + ", " + e() + ", " + e() + ")";
        case 8: return "ROUND(" + e() + ", " + number() + ")";
        case 9: return "TRUNC(" + e() + (pick(2) ? ", " + number() : "") + ")";
        case 10: return "TO_CHAR(" + e() + (pick(2) ? ", '" + std::string(pick(2) ? "FM9G999G990D00" : "DD/MM/YYYY") + "'" : "") + ")";
        // The mask is drawn apart from the argument, so a number may meet a date mask and a date a
        // number mask.
        case 11: return "TO_NUMBER(" + e() + ")";
        case 12: return "SUBSTR(" + e() + ", " + number() + (pick(2) ? ", " + number() : "") + ")";
        case 13: return (pick(2) ? "RPAD(" : "LPAD(") + e() + ", " + number() + (pick(2) ? ", " + text() : "") + ")";
        case 14: return "REPLACE(" + e() + ", " + e() + ", " + e() + ")";
        case 15: return "INSTR(" + e() + ", " + e() + ")";
        case 16: return (pick(2) ? "UPPER(" : "INITCAP(") + e() + ")";
        case 17: return "MOD(" + e() + ", " + e() + ")";
        case 18: return "ABS(" + e() + ")";
        case 19: return "CASE WHEN " + cond(depth - 1) + " THEN " + e() + " ELSE " + e() + " END";
        // Takes a date() where other cases take any expression, so that the extreme number reaches
        // the date arithmetic more often than a type error stops it.
        case 20: return "ADD_MONTHS(" + date() + ", " + number() + ")";
        case 21: return "(" + date() + " + " + number() + ")";
        case 22: return "LAST_DAY(" + e() + ")";
        case 23: return "TO_DATE(" + e() + ", 'DD/MM/YYYY')";
        case 24: return "GREATEST(" + e() + ", " + e() + ")";
        case 25: return "(SELECT " + e() + " FROM DUAL)";
        case 26: return "SIGN(" + e() + ")";
        case 27: return "FLOOR(" + e() + ")";
        case 28: return "LENGTH(" + e() + ")";
        default: return "TRIM(" + e() + ")";
        }
    }

    // Passes the depth on unchanged, so a caller inside expr() must lower it first. Otherwise a
    // CASE could recurse without end.
    std::string cond(int depth) {
        static const std::vector<std::string> ops = {"=", "<>", "<", "<=", ">", ">="};
        switch (pick(4)) {
        case 0: return expr(depth) + " " + any(ops) + " " + expr(depth);
        case 1: return expr(depth) + " BETWEEN " + expr(depth) + " AND " + expr(depth);
        case 2: return expr(depth) + " IN (" + expr(depth) + ", " + expr(depth) + ")";
        default: return "NOT (" + expr(depth) + " IS NULL)";
        }
    }

    std::string nested() {
        // Between 50 and 3049 levels, meant to strain recursion in the parser and evaluator. The
        // forms close whatever they open, so the depth is what is tested and not broken syntax.
        int n = 50 + pick(3000);
        switch (pick(6)) {
        case 0: return "SELECT " + std::string(std::size_t(n), '(') + "1" + std::string(std::size_t(n), ')') + " FROM DUAL";
        case 1: {
            std::string s = "SELECT 1 FROM DUAL WHERE ";
            for (int i = 0; i < n; ++i) s += "NOT ";
            return s + "1 = 1";
        }
        // With n = 1 this gives SELECT (SELECT 1 FROM DUAL) FROM DUAL.
        case 2: {
            std::string s = "SELECT ";
            for (int i = 0; i < n; ++i) s += "(SELECT ";
            s += "1 FROM DUAL";
            for (int i = 0; i < n; ++i) s += ") FROM DUAL";
            return s;
        }
        case 3: {
            std::string s = "BEGIN ";
            for (int i = 0; i < n; ++i) s += "BEGIN ";
            s += "NULL;";
            for (int i = 0; i < n; ++i) s += " END;";
            return s + " END;";
        }
        // A flat chain and not a nested one: its length grows while the text holds no parentheses.
        case 4: {
            std::string s = "SELECT 1 FROM DUAL WHERE 1 = 0";
            for (int i = 0; i < n; ++i) s += " OR 1 = " + std::to_string(i);
            return s;
        }
        default: {
            std::string s = "SELECT ";
            for (int i = 0; i < n; ++i) s += "NVL(";
            s += "1";
            for (int i = 0; i < n; ++i) s += ", 2)";
            return s + " FROM DUAL";
        }
        }
    }

    std::string fromGrammar() {
        // One grammar statement in forty is a deep one. The others have expressions of depth 1 to
        // 4.
        if (pick(40) == 0) return nested();
        int depth = 1 + pick(4);
        switch (pick(5)) {
        case 0: return "SELECT " + expr(depth) + " FROM DUAL";
        case 1: return "SELECT " + expr(depth) + ", " + expr(depth) + " FROM KORVA_FIS.EMPRESA E WHERE " + cond(depth);
        case 2:
            return "SELECT SUM(" + expr(depth) + "), MAX(" + expr(depth) +
                   ") FROM KORVA_FIS.EMPRESA E, KORVA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA";
        // The grammar's one writing form. Its rows go to the copy of the database that run() made.
        case 3: return "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (9, " + expr(depth) + ", " + expr(1) + ")";
        default:
            return "SELECT X FROM (SELECT " + expr(depth) + " X FROM KORVA_FIS.EMPRESA E WHERE ROWNUM <= " + number() +
                   ") ORDER BY 1";
        }
    }

    // Token-level changes to a statement of the module: cut, doubled,
    // swapped or replaced pieces, extreme literals, wrapped in nesting.
    std::string mutated() {
        std::string s = any(m_corpus);
        int changes = 1 + pick(4);
        // A cut can leave the text empty, and pick() must not be called with 0, so the loop ends
        // there.
        for (int k = 0; k < changes && !s.empty(); ++k) {
            // Positions and lengths are in bytes, so a change may start inside a word or a
            // multibyte letter. The length may reach past the end, where erase() and substr() stop
            // by themselves.
            std::size_t at = std::size_t(pick(int(s.size())));
            std::size_t len = std::size_t(1 + pick(12));
            switch (pick(9)) {
            case 0: s.erase(at, len); break;
            case 1: s.insert(at, s.substr(at, len)); break;
            case 2: s.insert(at, " " + number() + " "); break;
            case 3: s.insert(at, " " + expr(2) + " "); break;
            // Several of these open something that nothing closes, such as a quote, a comment or a
            // parenthesis.
            case 4: s.insert(at, any(std::vector<std::string>{"(", ")", ",", "'", "\"", "/*", "--", ";", "||", "+",
                                                              " NOT ", " OR ", " SELECT ", " FROM ", " ROWNUM ", " NULL "}));
                break;
            case 5: {
                std::size_t other = std::size_t(pick(int(s.size())));
                // Copied out first, because the source and the replaced range may overlap.
                std::string piece = s.substr(other, len);
                s.replace(at, std::min(len, s.size() - at), piece);
                break;
            }
            // Later rounds work on the wrapped text, so wrappers can nest up to four deep or be
            // damaged themselves.
            case 6: s = "SELECT * FROM (" + s + ") WHERE ROWNUM <= " + number(); break;
            case 7: s = "SELECT COUNT(*) FROM (" + s + ")"; break;
            default: {
                // a number of the text becomes an extreme one
                std::size_t d = s.find_first_of("0123456789", at);
                // One digit is replaced, not the whole number: 25 with 1e38 put at the 2 becomes
                // 1e385. Without a digit from `at` onwards the round changes nothing.
                if (d != std::string::npos) s.replace(d, 1, number());
            }
            }
        }
        return s;
    }
};

// --- the driver

struct Worker {
    // The driver's side of one child. A pid of -1 means there is no process to kill, and the
    // buffer holds answer bytes until their newline arrives.
    pid_t pid = -1;
    int to = -1, from = -1;
    std::string buffer;
};

Worker startWorker(const Options& o, const std::string& db) {
    int a[2], b[2];
    if (pipe(a) != 0 || pipe(b) != 0) throw std::runtime_error("pipe failed");
    // Output still buffered here would be copied into the child by the fork and could then be
    // written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(a[1]);
        close(b[0]);
        // _exit() skips the exit handlers and static destructors that the child inherited from the
        // driver.
        _exit(worker(db, o.memoryMb, a[0], b[1]));
    }
    // The driver gives up its copies of the child's ends. While it held b[1], a dead worker would
    // not show as end of file on b[0].
    close(a[0]);
    close(b[1]);
    Worker w;
    w.pid = pid;
    w.to = a[1];
    w.from = b[0];
    return w;
}

// SIGKILL also ends a worker stuck in a loop, and waitpid() then collects it so that no zombie
// stays. The reset drops a partial answer, which would otherwise be read as the next worker's.
void stopWorker(Worker& w) {
    if (w.pid > 0) {
        kill(w.pid, SIGKILL);
        waitpid(w.pid, nullptr, 0);
    }
    close(w.to);
    close(w.from);
    w = Worker{};
}

// Holds the statement unescaped, as the generator made it.
struct Finding {
    std::string kind, detail, sql;
};

// Sends one statement at a time and waits for its answer before the next, so an answer needs no
// number to match it. Returns 0 without findings and 1 with some.
int run(const Options& o) {
    // The process id in the name keeps runs side by side off each other's copy.
    std::string db = (fs::temp_directory_path() / ("sql-fuzz-" + std::to_string(getpid()) + ".db")).string();
    fs::copy_file(o.db, db, fs::copy_options::overwrite_existing);
    // A read-only source may pass its mode on to the copy, and the statements include writes.
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
    // Writing to a worker that has died then fails with an error instead of ending the driver. The
    // failed write leaves `done` false and leads to the restart below.
    signal(SIGPIPE, SIG_IGN);
    Generator gen(o.seed, corpusStatements(o.corpus));
    Worker w = startWorker(o, db);
    std::vector<Finding> findings;
    std::map<std::string, long> outcomes;
    long statements = 0, peak = 0;
    // 524288 kB, that is 512 MB of resident memory, whatever --memory-mb says.
    const long peakLimitKb = 512 * 1024;
    auto started = Clock::now();
    // The time is checked between statements, so the last one may run past the end by up to its
    // own time bound.
    while (std::chrono::duration<double>(Clock::now() - started).count() < o.seconds) {
        std::string sql = gen.next();
        std::string line = escape(sql) + "\n";
        ++statements;
        bool sent = write(w.to, line.data(), line.size()) == ssize_t(line.size());
        std::string answer;
        bool done = false;
        auto asked = Clock::now();
        while (sent && !done) {
            // Worked out afresh on each round, so an answer arriving in pieces or an interrupted
            // poll() does not extend the bound.
            double left = o.timeout - std::chrono::duration<double>(Clock::now() - asked).count();
            if (left <= 0) break;
            pollfd p{w.from, POLLIN, 0};
            if (poll(&p, 1, int(left * 1000)) <= 0) continue;
            char buf[4096];
            ssize_t n = read(w.from, buf, sizeof buf);
            if (n <= 0) break;
            w.buffer.append(buf, std::size_t(n));
            // A read may bring part of a line, so bytes gather until the newline completes the
            // answer.
            if (auto nl = w.buffer.find('\n'); nl != std::string::npos) {
                answer = w.buffer.substr(0, nl);
                w.buffer.erase(0, nl + 1);
                done = true;
            }
        }
        if (!done) {
            int status = 0;
            bool exited = waitpid(w.pid, &status, WNOHANG) == w.pid;
            if (exited && WIFSIGNALED(status)) findings.push_back({"crash", strsignal(WTERMSIG(status)), sql});
            else if (exited) findings.push_back({"crash", "exit " + std::to_string(WEXITSTATUS(status)), sql});
            else findings.push_back({"hang", "no answer in " + std::to_string(o.timeout) + " s", sql});
            // waitpid() has already collected this process. Its pid may be given to another one,
            // so stopWorker() must not signal it.
            if (exited) w.pid = -1;
            stopWorker(w);
            w = startWorker(o, db);
            // The statement stays in the total but has no entry in the outcomes, as there is no
            // status to parse.
            continue;
        }
        // "ora 942", a tab and 51200 split into the status "ora 942" and 51200 kB.
        auto tab = answer.rfind('\t');
        std::string status = answer.substr(0, tab);
        long kb = std::atol(answer.c_str() + tab + 1);
        if (status.rfind("other ", 0) == 0) findings.push_back({"non-Oracle error", unescape(status.substr(6)), sql});
        // Oracle errors are tallied by code, without leading zeros: "ora 942" counts under
        // "ORA-942". The various "other" texts share one entry, and their wording is kept in the
        // findings.
        ++outcomes[status.rfind("ora ", 0) == 0 ? "ORA-" + status.substr(4) : status.rfind("other", 0) == 0 ? "other" : status];
        if (kb > peak) peak = kb;
        if (kb > peakLimitKb) {
            findings.push_back({"memory peak", std::to_string(kb / 1024) + " MB", sql});
            stopWorker(w);  // start afresh, so that the next peak is its own
            w = startWorker(o, db);
        }
    }
    stopWorker(w);
    fs::remove(db);
    // Removing a file that is not there returns false and is no error.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(db + suffix);

    std::ostringstream r;
    // The seconds shown are those asked for, not those measured.
    r << "statements " << statements << " in " << o.seconds << " s, seed " << o.seed << ", peak " << peak / 1024
      << " MB\n";
    for (const auto& [what, count] : outcomes) r << "  " << what << ": " << count << "\n";
    r << "findings " << findings.size() << "\n";
    for (const Finding& f : findings)
        r << "--- " << f.kind << " (" << f.detail << ")\n" << f.sql.substr(0, 2000) << (f.sql.size() > 2000 ? " ..." : "") << "\n";
    std::cout << r.str();
    if (!o.report.empty()) std::ofstream(o.report) << r.str();
    return findings.empty() ? 0 : 1;
}

}  // namespace

// Options come in pairs of name and value. Exit status 2 means bad usage or a failed run, apart
// from the 0 and 1 that run() returns.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--db") o.db = v;
        else if (a == "--corpus") o.corpus = v;
        else if (a == "--seconds") o.seconds = std::atof(v.c_str());
        else if (a == "--seed") o.seed = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--timeout") o.timeout = std::atof(v.c_str());
        else if (a == "--memory-mb") o.memoryMb = std::atol(v.c_str());
        else if (a == "--report") o.report = v;
        else {
            std::cerr << "unknown option " << a << "\n";
            return 2;
        }
    }
    // With the program's name, complete pairs make argc odd. An even argc means an option lacks
    // its value, which the loop above passes over without a word.
    if (o.db.empty() || o.corpus.empty() || argc % 2 == 0) {
        std::cerr << "usage: sql-fuzz --db DEMO.db --corpus DIR [--seconds N] [--seed S] [--timeout S] "
                     "[--memory-mb M] [--report FILE]\n";
        return 2;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::cerr << "sql-fuzz: " << e.what() << "\n";
        return 2;
    }
}
