// Runs every table of Oracle's answers (oracle_cases.h) against the
// embedded database: the fixture is created on a private copy of the demo
// database and filled through the engine, then each statement's rows or
// error are compared with Oracle's. Another target runs the same tables
// over a fixture it creates its own way.
#include "fixtures.h"
#include "oracle_runner.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The embedded target: Oracle's column types are SQLite's declared types.
class EmbeddedTarget {
public:
    EmbeddedTarget() : m_path(fixtures::freshDemoCopy()) {
        sqlite3* db = nullptr;
        if (sqlite3_open(m_path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + m_path);
        for (const oracle::FixtureTable& t : oracle::fixture()) {
            std::string ddl = std::string("CREATE TABLE \"") + t.name + "\" (" + t.columns + ")";
            char* err = nullptr;
            if (sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
                std::string msg = err ? err : "";
                sqlite3_free(err);
                sqlite3_close(db);
                throw std::runtime_error(msg);
            }
        }
        sqlite3_close(db);
        engine::Session& s = engine::Session::defaultSession();
        m_handle = s.open({"SERVER NAME=" + m_path, "USER NAME=" + fixtures::demoUser(),
                           "PASSWORD=" + fixtures::demoPassword()});
        m_connection = &s.adopt(m_handle);
        for (const oracle::FixtureTable& t : oracle::fixture())
            for (const char* insert : t.inserts) {
                engine::Statement st(*m_connection, insert);
                st.execute();
            }
    }
    ~EmbeddedTarget() { engine::Session::defaultSession().close(m_handle); }

    std::string query(const std::string& sql) {
        engine::Statement st(*m_connection, sql);
        st.execute();
        return oracle::rows(st);
    }

private:
    std::string m_path;
    engine::Handle m_handle = nullptr;
    engine::Connection* m_connection = nullptr;
};

class OracleAnswers : public ::testing::TestWithParam<oracle::Table> {
protected:
    static void SetUpTestSuite() { s_target = new EmbeddedTarget(); }
    static void TearDownTestSuite() {
        delete s_target;
        s_target = nullptr;
    }
    static EmbeddedTarget* s_target;
};
EmbeddedTarget* OracleAnswers::s_target = nullptr;

TEST_P(OracleAnswers, OnTheEmbeddedDatabase) { oracle::check(*s_target, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tables, OracleAnswers, ::testing::ValuesIn(oracle::allTables()), oracle::tableName);

}  // namespace
