// The suite-sql shell as other checks call it: its output, its statement
// splitting, its binds and its errors.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    std::string out, err;
    int status = -1;
};

Outcome suiteSql(std::vector<std::string> args, const std::string& input = "") {
    static int serial = 0;
    std::string base = fixtures::scratchDir() + "/suite-sql-" + std::to_string(++serial);
    {
        std::ofstream in(base + ".in");
        in << input;
    }
    args.insert(args.begin(), SUITE_SQL_TOOL);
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
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = fixtures::readFile(base + ".out");
    r.err = fixtures::readFile(base + ".err");
    return r;
}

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

TEST_F(SuiteSql, PrintsAHeaderAndTabSeparatedRows) {
    Outcome r = suiteSql(login({"-e", "select 1.50 a, 'x' \"Bb\", null n, "
                                  "to_date('05/03/2024 10:20:30','dd/mm/yyyy hh24:mi:ss') d, 1e20 big, -0.5 neg "
                                  "from dual"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A\tBb\tN\tD\tBIG\tNEG\n1.5\tx\t\t2024-03-05 10:20:30\t100000000000000000000\t-0.5\n");
    EXPECT_EQ(r.err, "");
}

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

TEST_F(SuiteSql, BindsOfEachType) {
    Outcome r = suiteSql(login({"--bind", "n=number:2.5", "--bind", "t=text:abc", "--bind", "d=date:05/03/2024",
                            "--bind", "h=date:05/03/2024 10:00:01", "--bind", "z=null:", "-e",
                            "select :N, :t, :d, :h, nvl(:z, 'null') from dual"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ":N\t:T\t:D\t:H\tNVL(:Z,'NULL')\n2.5\tabc\t2024-03-05 00:00:00\t2024-03-05 10:00:01\tnull\n");
    EXPECT_EQ(suiteSql(login({"--bind", "d=date:31/02/2024", "-e", "select :d from dual"})).status, 2);
    for (const char* number : {"inf", "-nan", "0x10", "1.000,5", ""})
        EXPECT_EQ(suiteSql(login({"--bind", std::string("n=number:") + number, "-e", "select :n from dual"})).status, 2)
            << number;
}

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

}  // namespace
