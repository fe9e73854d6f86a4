// The databases written by suite-db: the demo's shape and consistency, the
// role password file, and benchmark databases of the same shape.
#include "fixtures.h"
#include "local_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testdb::Connection;

namespace {

// Runs the suite-db tool in a child process and returns its exit code, or -1 if a signal ended it.
// The arguments are taken by value because the tool's path is put in front as argv[0].
int runSuiteDb(std::vector<std::string> args) {
    args.insert(args.begin(), SUITE_DB_TOOL);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here until execv
    // has run. The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied output buffers a second time.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks both check digits of a 14-digit CNPJ. The weights fall to 2 and start again at 9,
// beginning at 5 for the first digit and at 6 for the second. For 45723174000110 the first sum is
// 175, remainder 10, digit 11 - 10 = 1; the second is 187, remainder 0, digit 0.
bool validCnpj(const std::string& d) {
    // The whole text must be 14 digits, which also keeps the index d[13] below in range.
    if (!std::regex_match(d, std::regex("[0-9]{14}"))) return false;
    auto check = [&](int n) {
        int sum = 0, weight = n - 7;
        for (int i = 0; i < n; ++i) {
            sum += (d[std::size_t(i)] - '0') * weight;
            weight = weight == 2 ? 9 : weight - 1;
        }
        int r = sum % 11;
        return (r < 2 ? 0 : 11 - r) == d[std::size_t(n)] - '0';
    };
    return check(12) && check(13);
}

// Differences between the monthly totals and the journal summed by account,
// month and branch, in cents; empty when they agree everywhere.
const char* const kTotalsAgainstJournal = R"(
    WITH journal AS (
        SELECT i.CODIGO_CONTA_CONTABIL AS conta, substr(l.DATA, 1, 7) || '-01 00:00:00' AS mes,
               ifnull(i.ID_FILIAL, 0) AS filial,
               sum(CASE i.TIPO WHEN 'D' THEN CAST(round(i.VALOR * 100) AS INTEGER) ELSE 0 END) AS d,
               sum(CASE i.TIPO WHEN 'C' THEN CAST(round(i.VALOR * 100) AS INTEGER) ELSE 0 END) AS c
          FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i
          JOIN "KORVA_FIS.LANCAMENTO_CONTABIL" l ON l.ID_LANCAMENTO_CONTABIL = i.ID_LANCAMENTO_CONTABIL
         GROUP BY 1, 2, 3),
    totals AS (
        SELECT CODIGO_CONTA_CONTABIL AS conta, DATA AS mes, ifnull(ID_FILIAL, 0) AS filial,
               CAST(round(TOTAL_DEBITO * 100) AS INTEGER) AS d, CAST(round(TOTAL_CREDITO * 100) AS INTEGER) AS c
          FROM "KORVA_FIS.SALDO_CONTA")
    SELECT count(*) FROM (
        SELECT * FROM journal EXCEPT SELECT * FROM totals
        UNION ALL
        SELECT * FROM totals EXCEPT SELECT * FROM journal))";

// Counts entries whose debits and credits do not cancel out. Amounts are rounded to whole cents
// before they are summed, so 0.10 + 0.20 - 0.30 becomes 10 + 20 - 30 and gives exactly 0, which a
// sum of floating-point values might not.
const char* const kUnbalancedEntries = R"(
    SELECT count(*) FROM (
        SELECT ID_LANCAMENTO_CONTABIL
          FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
         GROUP BY 1
        HAVING sum(CASE TIPO WHEN 'D' THEN 1 ELSE -1 END * CAST(round(VALOR * 100) AS INTEGER)) <> 0))";

}  // namespace

// Fixture that looks at the stored data directly through SQLite, without the engine. The schema is
// part of the table name there, so "KORVA_FIS.FILIAL" is quoted as a single identifier. The tests
// share one copy of the demo, and each opens its own connection.
class DemoDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_path = new std::string(fixtures::freshDemoCopy()); }
    static void TearDownTestSuite() { delete s_path; }
    void SetUp() override {
        // Connects as DEMO, on whose behalf the list of permitted companies is read.
        c = std::make_unique<Connection>(*s_path, "DEMO");
        year = std::stoi(*c->value(R"(SELECT VALUE FROM "SUITE.SETTINGS" WHERE NAME = 'DEMO_YEAR')"));
    }
    // Returns the first value as text. Without a value it gives "?", which equals no expected
    // number and makes std::stoi throw, so the test fails either way.
    std::string count(const std::string& sql) { return c->value(sql).value_or("?"); }

    static std::string* s_path;
    std::unique_ptr<Connection> c;
    int year = 0;
};
std::string* DemoDatabase::s_path = nullptr;

TEST_F(DemoDatabase, HasItsLoginAndRolePassword) {
    std::string demo = fixtures::demoDatabase();
    std::string role = fixtures::demoRolePassword();
    EXPECT_TRUE(std::regex_match(role, std::regex("[A-Z0-9]{29}"))) << role;
    struct stat st {};
    // The role password lies beside the database in a file with ".role" added to the name. The
    // mask drops the file type bits and leaves the permissions, which must be read and write for
    // the owner only.
    ASSERT_EQ(stat((demo + ".role").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(suitedb::checkLogin(c->db, fixtures::demoUser(), fixtures::demoPassword()));
    // The password is the lower-case one, so its upper-case spelling has to be refused.
    EXPECT_FALSE(suitedb::checkLogin(c->db, fixtures::demoUser(), "DEMO"));
    EXPECT_TRUE(suitedb::checkRolePassword(c->db, "KORVA_USER", role));
    // The same password without its first character, to show that a partial match is not enough.
    EXPECT_FALSE(suitedb::checkRolePassword(c->db, "KORVA_USER", role.substr(1)));
    EXPECT_EQ(c->value(R"(SELECT count(*) FROM "SUITE.SETTINGS" WHERE NAME = 'CLOCK_OFFSET_SECONDS' AND VALUE = '0')"), "1");
}

TEST_F(DemoDatabase, HasTheCompaniesAndBranchesTheScreensNeed) {
    // Head company 1: active branches, an inactive one, an affiliated company.
    EXPECT_GE(std::stoi(count(R"(SELECT count(*) FROM "KORVA_FIS.FILIAL" WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1 AND COLIGADA = 0 AND PADRAO = 1)")), 3);
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.FILIAL" WHERE CODIGO_EMPRESA = 1 AND ATIVO = 0)"), "1");
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.FILIAL" WHERE CODIGO_EMPRESA = 1 AND COLIGADA = 1)"), "1");
    // The outer join finds branches whose own company record does not exist; every branch must
    // point to one.
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.FILIAL" f LEFT JOIN "KORVA_FIS.EMPRESA" e ON e.CODIGO_EMPRESA = f.CODIGO_EMPRESA_FILIAL WHERE e.CODIGO_EMPRESA IS NULL)"), "0");
    // Branch ids differ from branch codes, and none is 0 (the head office's).
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.FILIAL" WHERE ID_FILIAL = CODIGO_FILIAL OR ID_FILIAL = 0)"), "0");

    // The demo user sees all but one company.
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.EMPRESA" WHERE CODIGO_EMPRESA NOT IN (SELECT CODIGO_EMPRESA FROM "KORVA.EMPRESAS_PERMITIDAS"))"), "1");
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA.EMPRESAS_PERMITIDAS" WHERE CODIGO_EMPRESA = 1)"), "1");

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c->db, R"(SELECT CGC, RAZAO_SOCIAL, INSCRICAO_ESTADUAL FROM "KORVA_FIS.EMPRESA")", -1, &st, nullptr);
    // Counts names containing "á" or "ê", so that the demo is known to hold text beyond ASCII.
    int accented = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string cgc = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        EXPECT_TRUE(validCnpj(cgc)) << name << " " << cgc;
        EXPECT_NE(sqlite3_column_type(st, 2), SQLITE_NULL) << name;
        accented += name.find("á") != std::string::npos || name.find("ê") != std::string::npos;
    }
    // The statement has to be finalized before st is used again for the logo query.
    sqlite3_finalize(st);
    EXPECT_GT(accented, 0);

    // The head company's logo is a Windows bitmap whose header gives its size;
    // other companies have none.
    sqlite3_prepare_v2(c->db, R"(SELECT LOGOTIPO FROM "KORVA_FIS.EMPRESA" WHERE CODIGO_EMPRESA = 1)", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite owns this memory, and it stays valid only until the statement is stepped, reset or
    // finalized, so the checks come before the finalize.
    auto* logo = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
    int size = sqlite3_column_bytes(st, 0);
    // 54 bytes are the two headers of a plain Windows bitmap, 14 and 40, so a larger size means
    // there is data after them. It also keeps the byte reads below within the blob.
    ASSERT_GT(size, 54);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(logo), 2), "BM");
    // The header stores the file size with the lowest byte first, starting at offset 2. A file of
    // 1078 bytes has 54 and 4 there: 54 + 256 * 4 = 1078. Three bytes are read, enough for sizes
    // below 16 MiB.
    EXPECT_EQ(logo[2] + 256 * logo[3] + 65536 * logo[4], size);
    sqlite3_finalize(st);
    EXPECT_GT(std::stoi(count(R"(SELECT count(*) FROM "KORVA_FIS.EMPRESA" WHERE LOGOTIPO IS NULL)")), 0);
}

// The parent of an account is the one whose classification, followed by a dot, begins the
// account's own with no further dot in the rest. For 1.1.01, the candidate 1.1 leaves "01" and is
// the parent, while 1 leaves "1.01", which still has a dot, and is not.
TEST_F(DemoDatabase, ChartHasFiveLevelsUnderEachHeadCompany) {
    EXPECT_EQ(count(R"(SELECT count(DISTINCT CODIGO_EMPRESA) FROM "KORVA_FIS.CONTA_CONTABIL")"), "2");
    // Every account but the top ones has its parent in the same company's chart.
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.CONTA_CONTABIL" c
                        WHERE instr(c.CLASSIFICACAO, '.') > 0
                          AND NOT EXISTS (SELECT 1 FROM "KORVA_FIS.CONTA_CONTABIL" p
                                           WHERE p.CODIGO_EMPRESA = c.CODIGO_EMPRESA
                                             AND c.CLASSIFICACAO GLOB p.CLASSIFICACAO || '.*'
                                             AND instr(substr(c.CLASSIFICACAO, length(p.CLASSIFICACAO) + 2), '.') = 0))"),
              "0");
    // The lowest level has 15 characters, as in 1.1.01.001.0001, and its groups must be 1, 1, 2, 3
    // and 4 digits long.
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.CONTA_CONTABIL"
                        WHERE length(CLASSIFICACAO) = 15 AND CLASSIFICACAO NOT GLOB '[1-9].[1-9].[0-9][0-9].[0-9][0-9][0-9].[0-9][0-9][0-9][0-9]')"),
              "0");
    // The depth is the number of dots plus one: 1.1.01.001.0001 has 15 characters, 11 without its
    // dots, so 4 + 1 = 5.
    EXPECT_EQ(count(R"(SELECT max(length(CLASSIFICACAO) - length(replace(CLASSIFICACAO, '.', '')) + 1) FROM "KORVA_FIS.CONTA_CONTABIL")"), "5");
    EXPECT_GT(std::stoi(count(R"(SELECT count(*) FROM "KORVA_FIS.CONTA_CONTABIL" WHERE DESCRICAO GLOB '*[çãõáéíóúâêô]*')")), 10);

    // Inactive accounts, some moved and some not.
    const char* moved = R"(SELECT count(*) FROM "KORVA_FIS.CONTA_CONTABIL" c WHERE ATIVA = 0 AND %s EXISTS
                              (SELECT 1 FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i WHERE i.CODIGO_CONTA_CONTABIL = c.CODIGO_CONTA_CONTABIL))";
    char sql[512];
    // The template takes either nothing or NOT in front of EXISTS: first the inactive accounts
    // with journal items, then those without.
    std::snprintf(sql, sizeof sql, moved, "");
    EXPECT_GE(std::stoi(count(sql)), 2);
    std::snprintf(sql, sizeof sql, moved, "NOT");
    EXPECT_GE(std::stoi(count(sql)), 1);
}

TEST_F(DemoDatabase, MonthlyTotalsAreTheJournalSummedByAccountMonthAndBranch) {
    EXPECT_EQ(count(kUnbalancedEntries), "0");
    EXPECT_EQ(count(kTotalsAgainstJournal), "0");
    // From its ninth character on, a date text holds the day and the time, so every total must
    // stand at midnight on the first of its month.
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.SALDO_CONTA" WHERE substr(DATA, 9) <> '01 00:00:00')"), "0");

    // Both fiscal years, every month, and today's month too.
    std::string months = "SELECT count(DISTINCT substr(DATA, 1, 7)) FROM \"KORVA_FIS.LANCAMENTO_CONTABIL\" WHERE DATA >= '" +
                         std::to_string(year - 1) + "-01-01' AND DATA < '" + std::to_string(year + 1) + "-01-01'";
    // Two years of twelve months. The dates are compared as text, which works because they are
    // written year first with fixed widths.
    EXPECT_EQ(count(months), "24");
    // This depends on the machine's local date: it holds only while the demo's journal reaches the
    // month in which the test runs.
    EXPECT_EQ(count(R"(SELECT count(*) > 0 FROM "KORVA_FIS.LANCAMENTO_CONTABIL" WHERE substr(DATA, 1, 7) = strftime('%Y-%m', 'now', 'localtime'))"), "1");
}

// Closing entries are those with ORIGEM 9. The balances are taken over all entries up to the year
// end, so the second year can reach zero only if the first was closed as well.
TEST_F(DemoDatabase, ClosingEntriesBringTheResultAccountsToZeroAtEachYearEnd) {
    for (int y : {year - 1, year}) {
        std::string end = std::to_string(y) + "-12-31 00:00:00";
        EXPECT_GE(std::stoi(count("SELECT count(*) FROM \"KORVA_FIS.LANCAMENTO_CONTABIL\" WHERE ORIGEM = 9 AND DATA = '" + end + "'")), 2) << y;
        // Revenue and expense accounts per branch, summed up to the year end.
        std::string open = R"(SELECT count(*) FROM (
            SELECT i.CODIGO_CONTA_CONTABIL, ifnull(i.ID_FILIAL, 0),
                   sum(CASE i.TIPO WHEN 'D' THEN 1 ELSE -1 END * CAST(round(i.VALOR * 100) AS INTEGER)) AS saldo
              FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i
              JOIN "KORVA_FIS.LANCAMENTO_CONTABIL" l ON l.ID_LANCAMENTO_CONTABIL = i.ID_LANCAMENTO_CONTABIL
              JOIN "KORVA_FIS.CONTA_CONTABIL" c ON c.CODIGO_CONTA_CONTABIL = i.CODIGO_CONTA_CONTABIL
             WHERE substr(c.CLASSIFICACAO, 1, 1) IN ('3', '4') AND l.DATA <= ')" + end + R"('
             GROUP BY 1, 2 HAVING saldo <> 0))";
        // Counts account and branch pairs with a balance left, in whole cents. Items without a
        // branch are grouped under 0, the head office.
        EXPECT_EQ(count(open), "0") << y;
    }
    // No closing entry may stand on any day but 31 December.
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.LANCAMENTO_CONTABIL" WHERE ORIGEM = 9 AND substr(DATA, 6) <> '12-31 00:00:00')"), "0");
}

TEST_F(DemoDatabase, SomeAccountsMoveBothWaysAndEndTheMonthAtExactlyZero) {
    const char* cancelling = R"(SELECT count(*) FROM "KORVA_FIS.SALDO_CONTA"
                                 WHERE TOTAL_DEBITO = TOTAL_CREDITO AND TOTAL_DEBITO > 0 %s)";
    char sql[256];
    std::snprintf(sql, sizeof sql, cancelling, "");
    // Debits and credits are equal and above zero, so these months show movement although they
    // change no balance.
    EXPECT_GT(std::stoi(count(sql)), 20);
    // Added as doubles, 0.10 + 0.20 gives 0.30000000000000004, which does not equal 0.30. The row
    // is found only if the stored totals are free of that error.
    std::snprintf(sql, sizeof sql, cancelling, "AND TOTAL_DEBITO < 1");  // the 0,10 + 0,20 - 0,30 entry
    EXPECT_GT(std::stoi(count(sql)), 0);
}

TEST_F(DemoDatabase, HoldsBooksReleasesMessagesAndPendingInconsistencies) {
    // Each of the two years needs exactly one configuration for company 1, covering 1 January to
    // 31 December, with a book number and both signatories filled in.
    for (int y : {year - 1, year}) {
        std::string book = "SELECT count(*) FROM \"KORVA_FIS.CONFIGURACAO_EXERCICIO\" WHERE CODIGO_EMPRESA = 1 AND DATA_INICIO = '" +
                           std::to_string(y) + "-01-01 00:00:00' AND DATA_FINAL = '" + std::to_string(y) +
                           "-12-31 00:00:00' AND NUMERO_LIVRO > 0 AND CONTADOR_NOME IS NOT NULL AND CONTADOR_CRC IS NOT NULL "
                           "AND DIRETOR_NOME IS NOT NULL AND DIRETOR_CPF IS NOT NULL";
        EXPECT_EQ(count(book), "1") << y;
    }
    EXPECT_EQ(count(R"(SELECT count(*) FROM "KORVA_FIS.LIBERACAO_FECHAMENTO" WHERE REPROCESSADO = 0)"), "1");
    // Calls the function behind the release check directly. fn() turns its dotted name into the
    // one to use in SQL, and the result is a text written day/month/year.
    EXPECT_EQ(c->value("SELECT " + testdb::fn("KORVA_FIS.PKG_CONTABILIZACAO.VERIFICA_LIBERACAO") + "(1, '" +
                       std::to_string(year - 1) + "-03-01 00:00:00')"),
              "10/03/" + std::to_string(year - 1));
    EXPECT_GT(std::stoi(count(R"(SELECT count(*) FROM "KORVA.ERRO_TRADUCAO")")), 10);
    // Both conditions are folded into a single 0 or 1. A message of more than 250 characters is
    // needed for the inconsistency listing to have something to shorten.
    EXPECT_EQ(count(R"(SELECT count(*) > 2 AND max(length(DESCRICAO_ERRO)) > 250 FROM "KORVA_FIS.INCONSISTENCIA_PENDENTE" WHERE CODIGO_EMPRESA = 1)"), "1");
}

// The runs build on each other: each works on the file left by the one before, so their order
// matters. The tool answers 1 when the file already exists and 2 when its arguments are wrong.
TEST(SuiteDbTool, KeepsAnExistingFileUnlessForcedAndReusesTheRolePassword) {
    std::string dir = fixtures::scratchDir() + "/tool";
    fs::create_directories(dir);
    std::string db = dir + "/demo.db";
    ASSERT_EQ(runSuiteDb({"create", "--demo", db}), 0);
    // Without SQLite's side files the database is complete in one file and can be copied as such.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(db + suffix)) << suffix;
    // The header is 16 bytes long and ends with a zero byte, so the length is given explicitly;
    // built from the bare literal, the string would stop after 15.
    EXPECT_EQ(fixtures::readFile(db).substr(0, 16), std::string("SQLite format 3\0", 16));
    // It holds password hashes: its owner alone may read it.
    EXPECT_EQ(fs::status(db).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string role = fixtures::readFile(db + ".role");
    auto size = fs::file_size(db);

    EXPECT_EQ(runSuiteDb({"create", "--demo", db}), 1);
    // The refused run must have left the existing file at its old size.
    EXPECT_EQ(fs::file_size(db), size);
    EXPECT_EQ(runSuiteDb({"create", "--demo", db, "--seed", "3"}), 2) << "the demo takes no benchmark options";
    ASSERT_EQ(runSuiteDb({"create", "--demo", db, "--force"}), 0);
    EXPECT_EQ(fixtures::readFile(db + ".role"), role) << "an existing role password file is reused";

    std::string other = dir + "/secret/role.txt";
    fs::create_directories(dir + "/secret");
    // The named file does not exist yet, so a new password is generated and written there instead
    // of the one beside the database being reused.
    ASSERT_EQ(runSuiteDb({"create", "--demo", db, "--force", "--role-password-file", other}), 0);
    std::string made = fixtures::readFile(other);
    EXPECT_TRUE(std::regex_match(made, std::regex("[A-Z0-9]{29}\n")));
    EXPECT_NE(made, role);
    EXPECT_EQ(fs::status(other).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    Connection c(db);
    // The file ends with a newline that is not part of the password, so only the first 29
    // characters are checked. The rebuilt database must accept the new password.
    EXPECT_TRUE(suitedb::checkRolePassword(c.db, "KORVA_USER", made.substr(0, 29)));
}

TEST(SuiteDbTool, BenchmarkDatabasesHaveTheDemosShapeAtTheSizeAsked) {
    std::string dir = fixtures::scratchDir() + "/bench";
    fs::create_directories(dir);
    std::vector<std::string> args = {"create", "--bench", dir + "/a.db", "--accounts", "40", "--branches", "3",
                                     "--years", "2", "--postings-per-month", "301", "--seed", "7"};
    ASSERT_EQ(runSuiteDb(args), 0);
    // Index 2 is the output path. All other arguments, the seed included, stay the same, so the
    // two databases can be compared at the end.
    args[2] = dir + "/b.db";
    ASSERT_EQ(runSuiteDb(args), 0);
    // A benchmark needs all of its options, and a number must be a number throughout: "x40" is
    // refused below. Neither run may leave a file behind.
    EXPECT_EQ(runSuiteDb({"create", "--bench", dir + "/c.db", "--accounts", "40"}), 2);
    EXPECT_EQ(runSuiteDb({"create", "--bench", dir + "/c.db", "--accounts", "x40", "--branches", "3", "--years", "2",
                          "--postings-per-month", "300", "--seed", "7"}),
              2);
    EXPECT_FALSE(fs::exists(dir + "/c.db"));

    Connection a(dir + "/a.db", "DEMO"), b(dir + "/b.db", "DEMO");
    // Only accounts of the lowest level, with 15 characters, count towards the number asked for;
    // the levels above them come on top.
    EXPECT_EQ(a.value(R"(SELECT count(*) FROM "KORVA_FIS.CONTA_CONTABIL" WHERE length(CLASSIFICACAO) = 15)"), "40");
    EXPECT_EQ(a.value(R"(SELECT count(*) FROM "KORVA_FIS.FILIAL" WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1)"), "3");
    EXPECT_EQ(a.value(R"(SELECT count(*) FROM "KORVA.EMPRESAS_PERMITIDAS" WHERE CODIGO_EMPRESA = 1)"), "1");
    // Items per month, without the closing entries. A balanced entry needs a debit and a credit
    // and cannot be cut short, so a month may pass the 301 asked for by one. Two years give 24
    // months.
    EXPECT_EQ(a.value(R"(SELECT min(n) >= 301 AND max(n) <= 302 AND count(*) = 24 FROM (
                             SELECT count(*) AS n FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL" i
                               JOIN "KORVA_FIS.LANCAMENTO_CONTABIL" l USING (ID_LANCAMENTO_CONTABIL)
                              WHERE l.ORIGEM <> 9 GROUP BY substr(l.DATA, 1, 7)))"),
              "1");
    // Three branches and the head office make four establishments, and two years give 4 * 2 = 8.
    EXPECT_EQ(a.value(R"(SELECT count(*) FROM "KORVA_FIS.LANCAMENTO_CONTABIL" WHERE ORIGEM = 9)"), "8")
        << "one closing entry per establishment and year";
    EXPECT_EQ(a.value(kUnbalancedEntries), "0");
    EXPECT_EQ(a.value(kTotalsAgainstJournal), "0");

    // The same seed gives the same books.
    const char* digest = R"(SELECT count(*) || ':' || sum(VALOR * CODIGO_CONTA_CONTABIL) FROM "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")";
    // The digest joins the number of items with the sum of amount times account code, so it reacts
    // to amounts moved between accounts, which a plain total would miss.
    EXPECT_EQ(a.value(digest), b.value(digest));
}
