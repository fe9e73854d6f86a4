// The translator on its own: what a translation depends on, and how it says
// what it did not understand.
#include "suitedb/sql/translator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using suitedb::Kind;
using suitedb::sql::Access;
using suitedb::sql::Error;
using suitedb::sql::Translator;

namespace {

// Gives each test an empty database in memory. The tests create the translator themselves, some
// after adding tables, and it works on the fixture's connection.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
    void TearDown() override {
        // The translator goes first because it was built on this connection, which must outlive
        // it.
        translator.reset();
        sqlite3_close(db);
    }
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Returns an empty string when the translation succeeds, so a test that searches it for an
    // error code then fails. Exceptions of other types pass through to the test framework.
    std::string errorOf(const std::string& sql) {
        try {
            translator->translate(sql);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    sqlite3* db = nullptr;
    std::unique_ptr<Translator> translator;
};

TEST_F(TranslatorTest, ATranslationFollowsTheCatalogAndTheBindTypes) {
    exec(R"(CREATE TABLE "S.T" (X NUMBER, Y VARCHAR2(10)))");
    translator = std::make_unique<Translator>(db, Access::Owner);
    // A bind whose type isn't given counts as Text; the next translation of the same statement
    // passes Date and gets a Date column.
    auto first = translator->translate("select x, :p from s.t");
    EXPECT_EQ(first->columns[0].type, Kind::Number);
    EXPECT_EQ(first->columns[1].type, Kind::Text);
    EXPECT_EQ(translator->translate("select x, :p from s.t", {Kind::Date})->columns[1].type, Kind::Date);
    // Compares the pointers, not the contents: the same object must come back, even after a
    // translation of the same text with another bind type.
    EXPECT_EQ(translator->translate("select x, :p from s.t"), first);  // cached

    // A changed table is seen at once, also in temp, which hides main.
    exec(R"(DROP TABLE "S.T"; CREATE TABLE "S.T" (X DATE))");
    EXPECT_EQ(translator->translate("select x, :p from s.t")->columns[0].type, Kind::Date);
    exec(R"(CREATE TEMP TABLE "S.T" (X BLOB))");
    EXPECT_EQ(translator->translate("select x, :p from s.t")->columns[0].type, Kind::Binary);
    EXPECT_EQ(translator->translate("select x from \"S.T\"")->columns[0].type, Kind::Binary);
    EXPECT_NE(errorOf("select x from \"s.t\"").find("ORA-00942"), std::string::npos);  // quoted names keep case
}

TEST_F(TranslatorTest, BindNamesAreDistinctWithoutRegardToCaseAsFirstWritten) {
    translator = std::make_unique<Translator>(db, Access::Owner);
    // :ABC and :B repeat earlier names and add no entry, so six uses give four names, in order of
    // first use. The quoted bind is listed without its quotes.
    auto t = translator->translate("select :Abc, :b, :ABC, :1, :\"q\" from dual where :B = 1");
    EXPECT_EQ(t->paramNames, (std::vector<std::string>{"Abc", "b", "1", "q"}));
}

TEST_F(TranslatorTest, ErrorsSayWhereTheyStopped) {
    translator = std::make_unique<Translator>(db, Access::Owner);
    // The second equals sign, where an operand should be, is the eleventh character of the third
    // line. Lines and columns both count from 1.
    std::string e = errorOf("select 1\nfrom dual\nwhere 1 = = 2");
    EXPECT_NE(e.find("ORA-00936"), std::string::npos) << e;
    EXPECT_NE(e.find("line 3, column 11"), std::string::npos) << e;
    EXPECT_NE(errorOf("select 'open from dual").find("ORA-00911"), std::string::npos);
    EXPECT_NE(errorOf("select dummy from dual for update of dummy").find("FOR UPDATE OF"), std::string::npos);
}

TEST_F(TranslatorTest, ForUpdateLocksRowsOnEachTarget) {
    translator = std::make_unique<Translator>(db, Access::Owner);
    // The embedded file: no row locks, the writer taken when the query runs.
    auto t = translator->translate("select dummy from dual for update nowait");
    EXPECT_TRUE(t->locksRows);
    EXPECT_EQ(t->steps.at(0).find("FOR UPDATE"), std::string::npos) << t->steps[0];
    suitedb::sql::SqliteCatalog catalog(db);
    // The free function takes the target as an argument and gets its table definitions from the
    // catalog, so PostgreSQL text can be checked without a server.
    auto server = suitedb::sql::translate("select dummy from dual for update nowait", catalog, {},
                                          suitedb::sql::Target::PostgreSQL);
    EXPECT_NE(server.steps.at(0).find(" FOR UPDATE NOWAIT"), std::string::npos) << server.steps[0];
    EXPECT_FALSE(translator->translate("select dummy from dual")->locksRows);
}

TEST_F(TranslatorTest, SetRoleIsNeverCachedAndKeepsThePasswordsCase) {
    translator = std::make_unique<Translator>(db, Access::Owner);
    auto a = translator->translate("SET ROLE KORVA_USER IDENTIFIED BY Abc123");
    EXPECT_EQ(a->type, suitedb::sql::Translation::Type::SetRole);
    EXPECT_EQ(a->role, "KORVA_USER");
    EXPECT_EQ(a->rolePassword, "Abc123");
    // Since a is still held, its address can't be reused, so a different pointer proves a new
    // translation. A cached one would keep the password in memory with it.
    EXPECT_NE(translator->translate("SET ROLE KORVA_USER IDENTIFIED BY Abc123"), a);
    // Leaving out the password is already an error in translation, before anything runs.
    EXPECT_NE(errorOf("SET ROLE KORVA_USER").find("ORA-01979"), std::string::npos);
}

}  // namespace
