// The suite-sql shell as other checks call it: its output, its statement
// splitting, its binds and its errors.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// When a signal ends the shell, status stays -1 and signal holds its number, so a crash can't pass
// for an exit code.
struct Outcome {
    std::string out, err;
    int status = -1;
    int signal = 0;     // the signal that ended the shell, if one did
    long peakKb = 0;    // the shell's peak resident memory
    bool timedOut = false;
};

// Bounds the shell runs under in the tests of limits: no statement may take
// the machine.
struct Bounds {
    long memoryMb = 0;  // address space, 0 for none
    int seconds = 0;    // killed after this, 0 for never
};

// Runs the shell once as a child process and waits for it. Input, output and errors go through
// files, not pipes, so a large output can't block the child while the parent waits. The serial
// number gives each run its own three files, and args is taken by value because the program path
// is put in front.
Outcome suiteSql(std::vector<std::string> args, const std::string& input = "", Bounds bounds = {}) {
    static int serial = 0;
    std::string base = fixtures::scratchDir() + "/suite-sql-" + std::to_string(++serial);
    {
        // The inner block closes the stream, which flushes the input to disk before the child
        // opens it.
        std::ofstream in(base + ".in");
        in << input;
    }
    args.insert(args.begin(), SUITE_SQL_TOOL);
    // These pointers lead into the strings of args, so args must not change from here until execv.
    // The null at the end is how execv finds the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open((base + ".in").c_str(), O_RDONLY);
        int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Set in the child after the fork, so the test process keeps its own limits; the limit
        // survives execv. The shift turns megabytes into bytes: 512 becomes 536870912.
        if (bounds.memoryMb) {
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = rlim_t(bounds.memoryMb) << 20;
            setrlimit(RLIMIT_AS, &lim);
        }
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the buffered output that
        // the child copied from the test process.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    Outcome r;
    auto started = std::chrono::steady_clock::now();
    for (;;) {
        // Without a time limit this call blocks until the shell ends. With one it returns at once,
        // and the loop asks again every 20 ms until the limit has passed.
        pid_t done = wait4(pid, &status, bounds.seconds ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(bounds.seconds)) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            // The killed child must still be waited for: this removes the zombie and fills in the
            // status and usage read below.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Linux gives ru_maxrss in kilobytes, the unit of peakKb.
    r.peakKb = usage.ru_maxrss;
    r.out = fixtures::readFile(base + ".out");
    r.err = fixtures::readFile(base + ".err");
    return r;
}

// The tests of this suite share one database copy, made before the first of them runs, so what one
// test commits is there for the next. login() puts the demo login in front of a test's own
// options. A test that needs its data untouched by others should make its own copy, as the
// transaction test does.
class SuiteSql : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = new std::string(fixtures::freshDemoCopy()); }
    static void TearDownTestSuite() { delete s_db; }
    static std::vector<std::string> login(std::vector<std::string> more = {}) {
        std::vector<std::string> a = {"--db", *s_db, "--user", fixtures::demoUser(), "--password",
                                      fixtures::demoPassword()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    static std::string* s_db;
};
std::string* SuiteSql::s_db = nullptr;

// An unquoted alias is printed in upper case and a quoted one as written. Null is an empty field,
// hence the two tabs in a row after x, and 1.50 loses its trailing zero while 1e20 is written out
// in full.
TEST_F(SuiteSql, PrintsAHeaderAndTabSeparatedRows) {
    Outcome r = suiteSql(login({"-e", "select 1.50 a, 'x' \"Bb\", null n, "
                                  "to_date('05/03/2024 10:20:30','dd/mm/yyyy hh24:mi:ss') d, 1e20 big, -0.5 neg "
                                  "from dual"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A\tBb\tN\tD\tBIG\tNEG\n1.5\tx\t\t2024-03-05 10:20:30\t100000000000000000000\t-0.5\n");
    EXPECT_EQ(r.err, "");
}

// The 7 comes back only if the block and the later select share a connection, since the package
// keeps it per session. The semicolons inside the block don't split it, the slash ends it, the
// delete prints nothing, and the last select runs without a semicolon.
TEST_F(SuiteSql, SplitsStatementsAsSqlPlusAndRunsThemOnOneConnection) {
    const char* input =
        "select 1 a from dual;\n"
        "\n"
        "BEGIN\n"
        "  KORVA.PKG_KORVA.SET_EMPRESA(7);\n"
        "END;\n"
        "/\n"
        "select korva.pkg_korva.get_empresa e\n"
        "  from dual;  \n"
        "delete korva.clausula_in where chave = 1;\n"
        "select 'still open at the end' t from dual\n";
    Outcome r = suiteSql(login(), input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A\n1\nE\n7\nT\nstill open at the end\n");

    std::string file = fixtures::scratchDir() + "/script.sql";
    std::ofstream(file) << "begin\n  null;\nend;\n";  // a block still open at the end runs too
    r = suiteSql(login({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// A bind is written name=type:value, and its name matches without regard to case, as n does for
// :N. A date without a time means midnight. A column without an alias is headed by its expression
// in upper case with the spaces removed.
TEST_F(SuiteSql, BindsOfEachType) {
    Outcome r = suiteSql(login({"--bind", "n=number:2.5", "--bind", "t=text:abc", "--bind", "d=date:05/03/2024",
                            "--bind", "h=date:05/03/2024 10:00:01", "--bind", "z=null:", "-e",
                            "select :N, :t, :d, :h, nvl(:z, 'null') from dual"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ":N\t:T\t:D\t:H\tNVL(:Z,'NULL')\n2.5\tabc\t2024-03-05 00:00:00\t2024-03-05 10:00:01\tnull\n");
    // Status 2 marks a bind value the shell can't read, here a day that February doesn't have;
    // errors from the database give 1.
    EXPECT_EQ(suiteSql(login({"--bind", "d=date:31/02/2024", "-e", "select :d from dual"})).status, 2);
    for (const char* number : {"inf", "-nan", "0x10", "1.000,5", ""})
        EXPECT_EQ(suiteSql(login({"--bind", std::string("n=number:") + number, "-e", "select :n from dual"})).status, 2)
            << number;
}

// The rows of the first select stay in the output, and the missing B header shows that the third
// never ran. A refused login ends with the same status.
TEST_F(SuiteSql, StopsAtTheFirstErrorWithStatusOne) {
    Outcome r = suiteSql(login(), "select 1 a from dual;\nselect * from nada;\nselect 2 b from dual;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A\n1\n");
    EXPECT_EQ(r.err, "ORA-00942: table or view does not exist: NADA\n");

    r = suiteSql({"--db", *s_db, "--user", "DEMO", "--password", "wrong", "-e", "select 1 from dual"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ORA-01017: invalid username/password; logon denied\n");
}

TEST_F(SuiteSql, WithoutAUserTheFileIsOpenedAsItsOwner) {
    Outcome r = suiteSql({"--db", *s_db, "-e", "select user from dual"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "USER\nSYS\n");
}

// Statements built to break the shell: each must end in its rows or in an
// Oracle error, within a second or so and a modest amount of memory.
TEST_F(SuiteSql, HostileStatementsEndInRowsOrOracleErrorsWithinBounds) {
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    struct Case {
        std::string name, sql;
        std::string expected;  // the output, or "ORA-nnnnn" for the error
    };
    // With 45 digits in front, e2147483647 gives a leading digit at 10 to the power 2147483691,
    // more than a 32-bit int holds, so a wrapped exponent would show up as a wrong result.
    const std::string digits45 = "123456789012345678901234567890123456789012345";
    // Deep nesting must end in an error, while flat chains of OR and || must run: 3000 repeats and
    // the last 'a' make 3001 characters. Others sit just past a limit: 1000 twos and a 1 are 1001
    // list entries, 4001 characters are one too many, and 9223372036854775808 is one more than a
    // signed 64-bit integer holds.
    const std::vector<Case> cases = {
        {"nested parentheses", "select " + repeat("(", 9000) + "1" + repeat(")", 9000) + " x from dual", "ORA-03095"},
        {"chained NOT", "select 1 x from dual where " + repeat("not ", 10000) + "1 = 1", "ORA-03095"},
        {"chained unary minus", "select " + repeat("- ", 10000) + "1 x from dual", "ORA-03095"},
        {"nested CASE", "select " + repeat("case when 1 = 1 then ", 10000) + "1" + repeat(" end", 10000) + " x from dual",
         "ORA-03095"},
        {"nested NVL", "select " + repeat("nvl(", 10000) + "1" + repeat(", 2)", 10000) + " x from dual", "ORA-03095"},
        {"nested scalar subqueries", "select " + repeat("(select ", 4000) + "1" + repeat(" from dual)", 4000) + " x from dual",
         "ORA-01778"},
        {"nested IN subqueries",
         "select 1 x from dual where 1 in (" + repeat("select 1 from dual where 1 in (", 3000) + "select 1 from dual" +
             repeat(")", 3001),
         "ORA-01778"},
        {"nested blocks", "begin " + repeat("begin ", 100000) + "null;" + repeat(" end;", 100000) + " end;", "ORA-06550"},
        {"a long chain of OR", "select 1 x from dual where 1 = 0" + repeat(" or 1 = 2", 10000) + " or 1 = 1", "X\n1\n"},
        {"a long chain of ||", "select length(" + repeat("'a' || ", 3000) + "'a') x from dual", "X\n3001\n"},
        {"smallest integer by minus one", "select -9223372036854775808 / -1 x from dual", "X\n9223372036854775808\n"},
        {"computed smallest integer by minus one", "select (-9223372036854775807 - 1) / -1 x from dual",
         "X\n9223372036854775808\n"},
        {"an exponent far below the range", "select to_number('1e-2000000000') x from dual", "X\n0\n"},
        {"an exponent far above the range", "select to_number('" + digits45 + "e2147483647') x from dual", "ORA-01426"},
        {"a padding of a billion characters", "select length(rpad('x', 1000000000, 'ab')) x from dual", "X\n4000\n"},
        {"a replacement past a text's length", "select replace(rpad('x', 4000, 'x'), 'x', 'xx') x from dual",
         "ORA-01489"},
        {"a concatenation past a text's length", "select rpad('x', 4000, 'x') || 'y' x from dual", "ORA-01489"},
        {"a text literal past a text's length", "select '" + std::string(4001, 'x') + "' x from dual", "ORA-01704"},
        {"an IN list past a thousand", "select 1 x from dual where 1 in (" + repeat("2, ", 1000) + "1)", "ORA-01795"},
        {"an ORDER BY position beyond 64 bits", "select 1 x from dual order by 99999999999999999999999", "ORA-01785"},
        {"a ROWNUM bound beyond 64 bits", "select 1 x from dual where rownum <= 99999999999999999999999", "X\n1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 512 MB of address space and 60 seconds. The statements carry no closing semicolon or
        // slash, so the end of the input is what runs them.
        Outcome r = suiteSql(login(), c.sql + "\n", {512, 60});
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, 0);
        // The form of expected picks the check. Nine characters are "ORA-" and its five digits, so
        // the error must begin with the code, whatever text follows.
        if (c.expected.rfind("ORA-", 0) == 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.substr(0, 9), c.expected) << r.err.substr(0, 300);
        } else {
            EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
            EXPECT_EQ(r.out, c.expected);
        }
    }
}

// A sort far larger than memory goes to temporary files: a distinct set of
// a million and a half texts stays within a few tens of megabytes.
TEST_F(SuiteSql, LargeSortsSpillToTemporaryFiles) {
    // The two tables are joined without a condition, so each item meets each account, and the
    // item's id in the text helps keep the texts distinct. The outer count leaves one row to
    // print, so the peak measures the sort and not the output. It must stay under 65536 KB, well
    // below the 400 MB allowed.
    Outcome r = suiteSql(login({"-e", "select count(*) n from (select distinct i.valor || c.descricao || "
                                      "i.id_item_lancamento_contabil x from korva_fis.item_lancamento_contabil i, "
                                      "korva_fis.conta_contabil c)"}),
                         "", {400, 120});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 2), "N\n");
    EXPECT_LT(r.peakKb, 64 * 1024);
}

// Every statement is run or reported: none is dropped.
TEST_F(SuiteSql, NoStatementIsSkipped) {
    // A statement may begin with a parenthesis, so the splitter can't rely on a leading keyword.
    Outcome r = suiteSql(login(), "(select 5 x from dual);\nselect 6 y from dual;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "X\n5\nY\n6\n");

    // The open comment swallows the last select. That must be reported as an error, not taken for
    // a comment at the end of the input, and the select before it has already printed.
    r = suiteSql(login(), "select 1 a from dual;\n/* a comment left open\nselect 2 b from dual;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A\n1\n");
    EXPECT_EQ(r.err.substr(0, 9), "ORA-00911");

    r = suiteSql(login(), "-- only a comment\n/* and another */\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// Numbers leave the shell exactly as the database holds them.
TEST_F(SuiteSql, PrintsNumbersExactly) {
    // A double can't hold these: 9007199254740993 is 2 to the power 53 plus 1, 1e38 + 1 needs 39
    // digits and the bind 29. A detour through floating point anywhere would change the output.
    Outcome r = suiteSql(login({"--bind", "n=number:12345678901234567890.123456789", "-e",
                                "select 1e38 + 1 a, 9007199254740993 b, :n c, 1/3 d from dual"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A\tB\tC\tD\n100000000000000000000000000000000000001\t9007199254740993\t"
                     "12345678901234567890.123456789\t0.3333333333333333333333333333333333333333\n");
}

// As SQL*Plus: changes wait for COMMIT, ROLLBACK undoes them, the end of
// the input commits, an error rolls back what is not committed.
TEST(SuiteSqlTransactions, CommitRollbackErrorsAndTheEndOfInput) {
    std::string db = fixtures::freshDemoCopy();
    std::vector<std::string> login = {"--db", db, "--user", fixtures::demoUser(), "--password", fixtures::demoPassword()};
    // Reads the name in a new shell, and so on a new connection, which sees only what earlier runs
    // committed. The result is the header line and the value.
    auto name = [&] {
        std::vector<std::string> a = login;
        a.insert(a.end(), {"-e", "select razao_social from korva_fis.empresa where codigo_empresa = 1"});
        return suiteSql(a).out;
    };
    const std::string set = "update korva_fis.empresa set razao_social = '";
    const std::string one = "' where codigo_empresa = 1;\n";
    std::string original = name();

    // X is undone, so the first select shows the original name. Y is committed, and Z is seen by
    // its own session until the division fails and ends the script before the last update.
    Outcome r = suiteSql(login, set + "X" + one + "rollback;\n"
                                "select razao_social r from korva_fis.empresa where codigo_empresa = 1;\n" +
                                set + "Y" + one + "commit;\n" + set + "Z" + one +
                                "select razao_social r from korva_fis.empresa where codigo_empresa = 1;\n"
                                "select 1 / 0 from dual;\n" + set + "never" + one);
    EXPECT_EQ(r.status, 1);
    // The part of original after its first line break is the bare value, needed because the alias
    // here gives the header R. The header 1/0 is printed before its row fails.
    EXPECT_EQ(r.out, "R\n" + original.substr(original.find('\n') + 1) + "R\nZ\n1/0\n");
    EXPECT_EQ(r.err.substr(0, 9), "ORA-01476");
    EXPECT_EQ(name(), "RAZAO_SOCIAL\nY\n");  // Z went with the error

    r = suiteSql(login, set + "W" + one);  // the end of the input commits
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(name(), "RAZAO_SOCIAL\nW\n");

    // The exit undoes V and ends the script there, so U never runs and the W of the previous run
    // remains.
    r = suiteSql(login, set + "V" + one + "exit rollback\n" + set + "U" + one);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(name(), "RAZAO_SOCIAL\nW\n");

    r = suiteSql(login, "set autocommit on\n" + set + "T" + one + "select * from nada;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(name(), "RAZAO_SOCIAL\nT\n");  // committed on its own before the error
}

// A file that is not there is named, never created.
TEST_F(SuiteSql, AMissingDatabaseIsNeverCreated) {
    // Both ways in are tried, with and without a user, and must give the same message. An ifstream
    // opens only a file that exists, so the last check shows that none was made.
    std::string missing = fixtures::scratchDir() + "/no-such.db";
    for (auto args : {std::vector<std::string>{"--db", missing, "-e", "select 1 from dual"},
                      std::vector<std::string>{"--db", missing, "--user", "DEMO", "--password", "demo", "-e",
                                               "select 1 from dual"}}) {
        Outcome r = suiteSql(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "suite-sql: the database file \"" + missing + "\" does not exist\n");
        EXPECT_FALSE(std::ifstream(missing).good());
    }
}

}  // namespace
