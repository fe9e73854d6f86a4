// Every statement of the corpus, run unchanged through the engine on the demo
// database with its binds, and the rows it must return there.
#include "engine_helpers.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using engine::Value;
using testengine::date;
using testengine::Login;
using testengine::Result;
using Lines = std::vector<std::string>;

namespace {

std::string corpus(const std::string& name) { return fixtures::readCorpus(name); }

// The first `n` characters of a UTF-8 text.
std::string firstChars(const std::string& s, std::size_t n) {
    // Each pass steps over one lead byte and then its continuation bytes (10xxxxxx), so a
    // character is never cut in half. With "Ação" and n = 2, i goes to 1 after "A" and to 3 after
    // the two-byte "ç", giving "Aç". A text shorter than n characters comes back whole.
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// Company 1's name. The expected branch names are built from it by adding " - " and the town.
const std::string kHead = "Distribuidora Araucária de Alimentos Ltda.";

}  // namespace

// Fixture in which the tests share one database file but each has a login of its own. What a
// statement keeps per session starts afresh in every test, while changes to shared tables can
// reach the tests that follow.
class Corpus : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so a test that alters shared settings has to
    // put them back itself.
    static void SetUpTestSuite() { s_path = new std::string(fixtures::freshDemoCopy()); }
    static void TearDownTestSuite() { delete s_path; }
    void SetUp() override {
        db = std::make_unique<Login>(*s_path);
        // Opens and closes a separate owner login on the same file. Expected dates are computed
        // from this year, because the demo's books move with it.
        year = testengine::demoYear(*s_path);
    }
    // Takes the name of a corpus file, not SQL. Statements written out in a test go through
    // db->run instead.
    Result run(const std::string& file, const testengine::Binds& binds = {}) { return db->run(corpus(file), binds); }

    static std::string* s_path;
    // Destroyed with the fixture object after each test, which closes the login before the suite
    // deletes s_path.
    std::unique_ptr<Login> db;
    int year = 0;
};
std::string* Corpus::s_path = nullptr;

TEST_F(Corpus, SessionRowsComeInOrderAndAreDeletedOnlyForThisSession) {
    const char* insert = "insert into korva.korva_session (name, c_value, n_value) values (:n, :c, :v)";
    // The n_value numbers differ from the order of insertion (2, 1, 3), so the listing below can
    // come out right only if the statement sorts its rows.
    db->run(insert, {{"n", "*BDE*USER NAME"}, {"c", "DEMO"}, {"v", 2}});
    db->run(insert, {{"n", "*BDE*SERVER NAME"}, {"c", "suite.db"}, {"v", 1}});
    db->run(insert, {{"n", "*BDE*LANGUAGE*BDE*"}, {"c", "3"}, {"v", 3}});
    // A name without the *BDE* prefix: session_read.sql must leave it out and session_delete.sql
    // must leave it in place.
    db->run(insert, {{"n", "OUTRO"}, {"c", "x"}, {"v", 0}});
    // A second session on the same file, whose row has to survive the first session's delete.
    Login other(*s_path);
    other.run(insert, {{"n", "*BDE*DEFAULT COMPANY"}, {"c", "12"}, {"v", 0}});

    Result read = run("session_read.sql");
    EXPECT_EQ(read.columns.at(0).name, "NAME");
    EXPECT_EQ(read.lines(), (Lines{"*BDE*SERVER NAME|suite.db|1", "*BDE*USER NAME|DEMO|2", "*BDE*LANGUAGE*BDE*|3|3"}));
    run("session_delete.sql");
    EXPECT_TRUE(run("session_read.sql").rows.empty());
    // The one row left is OUTRO. The other login's row still exists but is not counted here,
    // because the table shows a session only its own rows.
    EXPECT_EQ(db->run("select count(*) from korva.korva_session").lines(), Lines{"1"});
    EXPECT_EQ(other.run(corpus("session_read.sql")).rows.size(), 1u);
}

TEST_F(Corpus, CurrentCompanyNameLogoAndHeadCompany) {
    run("nls_parameters.sql");
    // No company has been set yet in this session, so 1 is the starting value.
    EXPECT_EQ(run("current_company.sql").lines(), Lines{"1"});
    Result logo = run("company_logo.sql");
    ASSERT_EQ(logo.rows.size(), 1u);
    // Asserted rather than expected, because blob() below needs a binary value. The first two
    // bytes of a Windows bitmap are "BM".
    ASSERT_EQ(logo.rows[0][0].type(), engine::Type::Binary);
    EXPECT_EQ(logo.rows[0][0].blob().at(0), 'B');
    EXPECT_EQ(logo.rows[0][0].blob().at(1), 'M');

    run("set_company.sql", {{"empresa", 8.0}});
    EXPECT_EQ(run("current_company.sql").lines(), Lines{"8"});
    EXPECT_EQ(run("company_logo.sql").lines(), Lines{"null"}) << "a company without a logo";
    // The temporary login lives until the end of the full expression, long enough for lines() to
    // build its strings. It still sees company 1 although this session has switched to 8.
    EXPECT_EQ(Login(*s_path).run(corpus("current_company.sql")).lines(), Lines{"1"}) << "per session";

    EXPECT_EQ(run("company_name.sql", {{"empresa", 1.0}}).lines(), Lines{kHead});
    // An unknown company gives no row at all, unlike a missing logo, which gives one row holding
    // null.
    EXPECT_TRUE(run("company_name.sql", {{"empresa", 99.0}}).rows.empty());

    struct Case {
        double company;
        Lines head;
    };
    // Company 3, a branch, and company 7, an affiliated company, both lead to head company 1.
    // Companies 1 and 8 are their own heads, and 99 does not exist.
    const Case heads[] = {{3, {"1"}}, {1, {"1"}}, {7, {"1"}}, {8, {"8"}}, {99, {}}};
    for (const Case& k : heads) EXPECT_EQ(run("head_company.sql", {{"codigo_empresa", k.company}}).lines(), k.head) << k.company;
}

TEST_F(Corpus, ServerClockFollowsTheDatabasesClockOffset) {
    // Seconds by which the database's clock runs ahead of the engine's own. The statement runs
    // again on each call, so a changed offset shows at once.
    auto secondsAhead = [&] {
        Result r = run("server_clock.sql");
        EXPECT_EQ(r.columns.at(0).name, "Data");
        EXPECT_EQ(r.columns.at(0).type, engine::Type::Date);
        return r.rows.at(0).at(0).date().seconds - engine::DateTime::now().seconds;
    };
    // The tolerance of five seconds covers the time that passes between the two clock readings.
    EXPECT_NEAR(double(secondsAhead()), 0, 5);
    Login owner(Login::AsOwner{}, *s_path);
    owner.run("UPDATE SUITE.SETTINGS SET VALUE = '10800' WHERE NAME = 'CLOCK_OFFSET_SECONDS'");
    // 10800 seconds are three hours. The change was made through another login, so this session
    // must read the setting when the statement runs and not only at login.
    EXPECT_NEAR(double(secondsAhead()), 10800, 5);
    // The other tests of the suite use the same file, so the offset goes back to 0.
    owner.run("UPDATE SUITE.SETTINGS SET VALUE = '0' WHERE NAME = 'CLOCK_OFFSET_SECONDS'");
}

TEST_F(Corpus, KeyedInListTakesTextsInTheModulesFormats) {
    run("nls_parameters.sql");
    run("in_list_clear.sql", {{"Chave", 7}});
    // The binds are texts that the statements convert: a decimal comma here and day/month/year for
    // the date below. "1,5" must be stored as the number 1.5, which text() prints with a point.
    run("in_list_insert_number.sql", {{"CHAVE", 7}, {"DADOS", "1,5"}});
    run("in_list_insert_date.sql", {{"CHAVE", 7}, {"DADOS", "15/03/2025"}});
    run("in_list_insert_text.sql", {{"CHAVE", 7}, {"DADOS", "Ação"}});
    run("in_list_insert_number.sql", {{"CHAVE", 8}, {"DADOS", "12"}});
    // Each insert fills one of the three value columns and leaves the other two null, so an IS NOT
    // NULL condition picks out exactly one row of key 7.
    const std::string key7 = "SELECT NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 7 AND ";
    EXPECT_EQ(db->run(key7 + "NUMERO IS NOT NULL").lines(), Lines{"1.5|null|null"});
    EXPECT_EQ(db->run(key7 + "DATA IS NOT NULL").lines(), Lines{"null|2025-03-15 00:00:00|null"});
    EXPECT_EQ(db->run(key7 + "CARACTER IS NOT NULL").lines(), Lines{"null|null|Ação"});
    run("in_list_clear.sql", {{"Chave", 7}});
    // Clearing key 7 must not touch key 8.
    EXPECT_EQ(db->run("SELECT CHAVE, NUMERO FROM KORVA.CLAUSULA_IN").lines(), Lines{"8|12"});
    run("in_list_clear.sql", {{"Chave", 9}});  // a key without rows
}

TEST_F(Corpus, CompanyListKeepsPermittedCompaniesThatAreNoPlainBranches) {
    Result r = run("company_list.sql");
    // The rows come sorted by company name, not by code, hence 7, 1, 8. The third column is a
    // label joining the two-digit code and the name.
    EXPECT_EQ(r.lines(), (Lines{
        "7|Araucária Logística e Transportes Ltda.|( 07) Araucária Logística e Transportes Ltda.|08.396.552/0001-72|90377215-40",
        "1|" + kHead + "|( 01) " + kHead + "|45.723.174/0001-10|90412387-51",
        "8|Ipê Indústria e Comércio de Cereais S.A.|( 08) Ipê Indústria e Comércio de Cereais S.A.|61.204.889/0001-13|110.042.490.114"}));
    EXPECT_EQ(r.columns.at(0).type, engine::Type::Number);
    EXPECT_EQ(r.columns.at(2).name, "EMPRESA");
}

TEST_F(Corpus, DefaultBranchesAndBranchTotals) {
    // The head office comes first, with branch code 0. Inactive branch 5 and affiliated
    // registration 6 are absent. The first column is not the number branch_resolution.sql returns:
    // Caxias do Sul has 13 here and 12 there.
    EXPECT_EQ(run("default_branches.sql", {{"CODIGO_EMPRESA", 1.0}}).lines(), (Lines{
        "1|1|1|0|<Matriz>",
        "12|1|2|1|( 01) " + kHead + " - Ponta Grossa",
        "13|1|3|2|( 02) " + kHead + " - Caxias do Sul",
        "14|1|4|3|( 03) " + kHead + " - Joinville",
        "15|1|5|4|( 04) " + kHead + " - São José dos Pinhais"}));
    // Asked for the affiliated company, the statement returns the head office row and that
    // company's own registration only.
    EXPECT_EQ(run("default_branches.sql", {{"CODIGO_EMPRESA", 7.0}}).lines(),
              (Lines{"1|1|1|0|<Matriz>", "17|1|7|6|( 06) Araucária Logística e Transportes Ltda."}));

    EXPECT_EQ(run("affiliated_check.sql", {{"codigo_empresa", 7.0}}).lines(), Lines{"1"});
    EXPECT_TRUE(run("affiliated_check.sql", {{"codigo_empresa", 1.0}}).rows.empty());
    struct Case {
        double company;
        Lines preselected;
    };
    // Branch company 3 preselects its head, 1, but affiliated company 7 preselects itself,
    // although head_company.sql leads from 7 to 1.
    const Case cases[] = {{3, {"1"}}, {1, {"1"}}, {7, {"7"}}, {9, {"9"}}, {99, {}}};
    for (const Case& k : cases)
        EXPECT_EQ(run("preselect_company.sql", {{"CODIGO_EMPRESA", k.company}}).lines(), k.preselected) << k.company;

    // Four active branches, the affiliated company's registration and the head office.
    EXPECT_EQ(run("branch_count.sql", {{"CODIGO_EMPRESA", 1.0}}).lines(), Lines{"6"});
    EXPECT_EQ(run("branch_count.sql", {{"CODIGO_EMPRESA", 7.0}}).lines(), Lines{"1"});
}

TEST_F(Corpus, BranchLookupAndResolution) {
    std::string lookup = corpus("branch_lookup.sql");
    // This statement carries its company as a {CODIGO_EMPRESA} placeholder in the text, not as a
    // bind. The loop replaces every occurrence; 16 is the placeholder's length with its braces,
    // and the loop ends because the inserted code never contains the placeholder.
    auto forCompany = [&](const std::string& code) {
        std::string sql = lookup;
        for (std::size_t p; (p = sql.find("{CODIGO_EMPRESA}")) != std::string::npos;) sql.replace(p, 16, code);
        return db->run(sql);
    };
    Result r = forCompany("1");
    EXPECT_EQ(r.columns.at(0).name, "Código");
    EXPECT_EQ(r.columns.at(1).name, "Razão Social");
    EXPECT_EQ(r.lines(), (Lines{"0|<Matriz>", "1|" + kHead + " - Ponta Grossa", "2|" + kHead + " - Caxias do Sul",
                                "3|" + kHead + " - Joinville", "4|" + kHead + " - São José dos Pinhais"}));
    EXPECT_EQ(forCompany("0").rows.size(), 5u) << "every company's active branches";
    // The head office row appears even for a company without branches.
    EXPECT_EQ(forCompany("8").lines(), Lines{"0|<Matriz>"});

    struct Case {
        const char* line;
        Lines rows;
    };
    // The code is bound as text and surrounding blanks are ignored. Code 0 gives the head office,
    // spelled "< Matriz >" here but "<Matriz>" in the lookup, and an unknown code such as 9 gives
    // no row.
    const Case cases[] = {
        {"2", {"12|2-" + kHead + " - Caxias do Sul"}},
        {" 2 ", {"12|2-" + kHead + " - Caxias do Sul"}},
        {"0", {"0|< Matriz >"}},
        {"6", {"16|6-Araucária Logística e Transportes Ltda."}},
        {"5", {}},  // inactive
        {"9", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(run("branch_resolution.sql", {{"codigo_filial", k.line}, {"codigo_empresa", 1.0}}).lines(), k.rows)
            << "'" << k.line << "'";
    // Whether a code is an active branch of the company, whatever the
    // branch's own company is (the affiliated one's registration too).
    const Case registered[] = {{"2", {"1"}}, {" 2 ", {"1"}}, {"6", {"1"}}, {"5", {}}, {"9", {}}, {"0", {}}};
    for (const Case& k : registered)
        EXPECT_EQ(run("branch_registered.sql", {{"codigo_filial", k.line}, {"codigo_empresa", 1.0}}).lines(), k.rows)
            << "'" << k.line << "'";
    try {
        run("branch_resolution.sql", {{"codigo_filial", "x1"}, {"codigo_empresa", 1.0}});
        ADD_FAILURE() << "a line that is no number must fail";
    } catch (const engine::Error& e) {
        // 1722 is Oracle's "invalid number": the text is converted inside the statement, so bad
        // input raises an error instead of finding nothing.
        EXPECT_EQ(e.code(), 1722) << e.what();
    }
}

TEST_F(Corpus, BookConfigurationMonthNameAndReleasedClosings) {
    const std::string book = "13|57|1|Marta Regina Kowalski|CRC PR-052718/O-6|Eduardo Luiz Tomazoni|318.472.659-28";
    EXPECT_EQ(run("book_configuration.sql", {{"EMPRESA", 1.0}, {"DATA", date(year, 3, 1)}}).lines(), Lines{book});
    // The last day of the fiscal year still belongs to it, and the previous year's configuration
    // differs in its second column: 248 instead of 57.
    EXPECT_EQ(run("book_configuration.sql", {{"EMPRESA", 1.0}, {"DATA", date(year - 1, 12, 31)}}).rows.at(0).at(1).number(), 248);
    EXPECT_TRUE(run("book_configuration.sql", {{"EMPRESA", 8.0}, {"DATA", date(year - 1, 6, 1)}}).rows.empty());

    // The name is padded with blanks to nine characters: the five letters of "Março" and four
    // blanks.
    EXPECT_EQ(run("month_name.sql").lines(), Lines{"Março    "});

    std::string previous = std::to_string(year - 1);
    EXPECT_EQ(run("release_check.sql", {{"codigo_empresa", 1.0}, {"data_inicial", date(year - 1, 3, 1)}}).lines(),
              Lines{"10/03/" + previous});
    // A month or company without a release still yields one row, holding null.
    EXPECT_EQ(run("release_check.sql", {{"codigo_empresa", 1.0}, {"data_inicial", date(year - 1, 4, 1)}}).lines(), Lines{"null"});
    EXPECT_EQ(run("release_check.sql", {{"codigo_empresa", 7.0}, {"data_inicial", date(year - 1, 3, 1)}}).lines(), Lines{"null"});
}

TEST_F(Corpus, ErrorMessageAndInconsistencyListing) {
    EXPECT_EQ(run("error_message.sql", {{"1", "ORA-01722: invalid number"}}).lines(), Lines{"Valor numérico inválido."});
    // A message without a translation comes back unchanged.
    EXPECT_EQ(run("error_message.sql", {{"1", "Tipo de dado inválido!"}}).lines(), Lines{"Tipo de dado inválido!"});

    // The listing stays empty until inconsistency_record.sql has run, and inconsistency_reset.sql
    // empties it again, so the order of the three matters.
    EXPECT_TRUE(run("inconsistency_listing.sql").rows.empty());
    run("inconsistency_record.sql");
    Result r = run("inconsistency_listing.sql");
    std::vector<std::string> names;
    for (const auto& c : r.columns) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO", "DESCRICAO"}));
    std::string y = std::to_string(year);
    Lines keys;
    for (const auto& row : r.rows)
        keys.push_back(testengine::text(row[1]).substr(0, 10) + " " + row[3].text() + " " + testengine::text(row[2]));
    EXPECT_EQ(keys, (Lines{y + "-01-28 Conhecimento de Transporte 47755", y + "-02-10 Duplicata 48190",
                           y + "-02-10 NF-e Saída 48213", y + "-03-05 Nota de Débito 49002"}));
    // DESCRICAO_ERRO holds the full message and DESCRICAO its first 250 characters, counted as
    // characters and not bytes. Row 0 has a long message that gets cut; row 2's short one must be
    // the same in both columns.
    const std::string& full = r.rows.at(0).at(5).text();
    ASSERT_GT(full.size(), 260u);
    EXPECT_EQ(r.rows.at(0).at(6).text(), firstChars(full, 250));
    EXPECT_EQ(r.rows.at(2).at(6).text(), r.rows.at(2).at(5).text());

    run("inconsistency_reset.sql");
    EXPECT_TRUE(run("inconsistency_listing.sql").rows.empty());
}

TEST_F(Corpus, LookupLayoutsWrapTheBranchLookup) {
    // Neither layout takes binds. Both narrow the lookup to branch 2, and the second adds an ATIVO
    // column.
    EXPECT_EQ(run("lookup_layout_a.sql").lines(), Lines{"2|" + kHead + " - Caxias do Sul"});
    Result b = run("lookup_layout_b.sql");
    EXPECT_EQ(b.lines(), Lines{"2|" + kHead + " - Caxias do Sul|1"});
    EXPECT_EQ(b.columns.at(2).name, "ATIVO");
}

TEST(Logins, WrongPasswordsAreRefused) {
    std::string path = fixtures::freshDemoCopy();
    struct Case {
        const char *user, *password;
        bool ok;
    };
    // The user name is accepted in either case, but the password must match exactly. An unknown
    // user gets the same error as a wrong password.
    const Case cases[] = {{"DEMO", "demo", true}, {"demo", "demo", true}, {"DEMO", "Demo", false},
                          {"DEMO", "", false},    {"NINGUEM", "demo", false}};
    for (const Case& k : cases) {
        try {
            // The constructor throws when the login is refused, so the lines below it run for
            // accepted logins only and the handler for refused ones.
            Login login(path, k.user, k.password);
            EXPECT_TRUE(k.ok) << k.user << "/" << k.password;
            EXPECT_EQ(login.connection().userName(), "DEMO");
        } catch (const engine::Error& e) {
            EXPECT_FALSE(k.ok) << k.user << "/" << k.password << ": " << e.what();
            EXPECT_EQ(e.code(), 1017);
        }
    }

    Login login(path);
    try {
        login.run("SET ROLE KORVA_USER IDENTIFIED BY WRONGPASSWORD0000000000000000");
        ADD_FAILURE() << "a wrong role password must be refused";
    } catch (const engine::Error& e) {
        // 1979 is Oracle's error for a missing or invalid role password, distinct from 1017 for a
        // refused login.
        EXPECT_EQ(e.code(), 1979) << e.what();
    }
    // Quoted: a generated password may begin with a digit.
    EXPECT_NO_THROW(login.run("SET ROLE KORVA_USER IDENTIFIED BY \"" + fixtures::demoRolePassword() + "\""));
}

// A statement added to the corpus needs its case above (or, for the trial
// balance, in trial_balance_test.cpp).
TEST(CorpusFiles, EachHasItsCase) {
    const std::set<std::string> covered = {
        "affiliated_check.sql", "book_configuration.sql", "branch_count.sql", "branch_lookup.sql",
        "branch_registered.sql", "branch_resolution.sql", "company_list.sql", "company_logo.sql", "company_name.sql", "current_company.sql",
        "default_branches.sql", "error_message.sql", "head_company.sql", "in_list_clear.sql", "in_list_insert_date.sql",
        "in_list_insert_number.sql", "in_list_insert_text.sql", "inconsistency_listing.sql", "inconsistency_record.sql",
        "inconsistency_reset.sql", "lookup_layout_a.sql", "lookup_layout_b.sql", "month_name.sql", "nls_parameters.sql",
        "preselect_company.sql", "release_check.sql", "server_clock.sql", "session_delete.sql", "session_read.sql",
        "set_company.sql", "trial_balance.sql"};
    // Compared as sets, so the test fails both for a file missing from the list and for a listed
    // file that is gone. Only names are compared; the list has to be kept by hand along with the
    // cases.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures::corpusPath("")))
        if (entry.path().extension() == ".sql") files.insert(entry.path().filename().string());
    EXPECT_EQ(files, covered);
}
