// Runs every table of Oracle's answers (oracle_cases.h) against the
// embedded database: the fixture is created on a private copy of the demo
// database and filled through the engine, then each statement's rows or
// error are compared with Oracle's. Another target runs the same tables
// over a fixture it creates its own way.
#include "fixtures.h"
#include "oracle_cases.h"
#include "sql_db.h"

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
        std::string out;
        bool first = true;
        while (st.next()) {
            if (!first) out += ';';
            first = false;
            for (int i = 0; i < st.columnCount(); ++i) out += (i ? "|" : "") + sqltest::show(st.value(i));
        }
        return out;
    }

private:
    std::string m_path;
    engine::Handle m_handle = nullptr;
    engine::Connection* m_connection = nullptr;
};

std::vector<oracle::Table> allTables() {
    std::vector<oracle::Table> all;
    for (auto* part : {&oracle::groupingCases, &oracle::queryCases, &oracle::functionCases, &oracle::semanticsCases})
        for (auto& t : (*part)()) all.push_back(std::move(t));
    return all;
}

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

TEST_P(OracleAnswers, OnTheEmbeddedDatabase) {
    for (const oracle::Case& c : GetParam().cases) {
        SCOPED_TRACE(c.sql);
        if (c.error) {
            try {
                std::string got = s_target->query(c.sql);
                ADD_FAILURE() << "expected ORA-" << c.error << ", got rows: " << got;
            } catch (const engine::Error& e) {
                EXPECT_EQ(e.code(), c.error) << e.what();
            }
        } else {
            try {
                EXPECT_EQ(s_target->query(c.sql), c.rows);
            } catch (const engine::Error& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, OracleAnswers, ::testing::ValuesIn(allTables()),
                         [](const ::testing::TestParamInfo<oracle::Table>& info) {
                             std::string name;
                             for (char c : std::string(info.param.topic))
                                 if (std::isalnum((unsigned char)c)) name += c;
                             return name;
                         });

}  // namespace
