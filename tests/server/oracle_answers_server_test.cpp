// The tables of Oracle's answers (tests/sql) on the PostgreSQL server, with
// the same expected answers as on the embedded database. The fixture's
// tables are created by the administrator with the server's types for
// Oracle's, then filled through the engine as the demo user.
#include "cluster.h"
#include "oracle_runner.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string pgDir() { return cluster::dir(); }

// A missing or empty file gives an empty string, not an error; the line's newline is dropped, so
// the result can go straight into a statement.
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Oracle's column types as the server's.
std::string serverColumns(std::string columns) {
    // The word boundaries keep longer names whole and leave sizes in place: "ID NUMBER(5), DATE_X
    // DATE" becomes "ID numeric(5), DATE_X timestamp(0)". The match is case-sensitive. An Oracle
    // DATE also holds the time to the second, hence a timestamp without fractions.
    columns = std::regex_replace(columns, std::regex(R"(\bNUMBER\b)"), "numeric");
    columns = std::regex_replace(columns, std::regex(R"(\bVARCHAR2\b)"), "varchar");
    columns = std::regex_replace(columns, std::regex(R"(\bDATE\b)"), "timestamp(0)");
    return columns;
}

// Opens a connection of its own for each call. Several statements may come in one string: PQexec
// runs them as one transaction, so a failure midway leaves none of them done.
void admin(const std::string& sql) {
    std::string url = cluster::adminUrl();
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string m = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error(m);
    }
    PGresult* r = PQexec(c, sql.c_str());
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    std::string error = PQresultStatus(r) == PGRES_COMMAND_OK ? "" : PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!error.empty()) throw std::runtime_error(error + " in " + sql);
}

class ServerTarget {
public:
    ServerTarget() {
        // Dropping first clears what an interrupted run left behind; the destructor does not run
        // when this constructor throws.
        std::string ddl = "drop schema if exists t cascade; create schema t; grant usage on schema t to public;";
        for (const oracle::FixtureTable& t : oracle::fixture())
            ddl += std::string("create table ") + t.name + " (" + serverColumns(t.columns) + ");";
        // "All tables" covers only those that exist at this moment, so the grant follows the last
        // create.
        ddl += "grant select, insert, update, delete on all tables in schema t to public;";
        admin(ddl);
        engine::Session& s = engine::Session::defaultSession();
        m_handle = s.open({"SERVER NAME=" + cluster::serverUrl(), "USER NAME=DEMO",
                           "PASSWORD=demo"});
        m_connection = &s.adopt(m_handle);
        engine::Statement role(*m_connection,
                               "SET ROLE KORVA_USER IDENTIFIED BY \"" + firstLine(pgDir() + "/demo.role") + "\"");
        role.execute();
        for (const oracle::FixtureTable& t : oracle::fixture())
            for (const char* insert : t.inserts) {
                engine::Statement st(*m_connection, insert);
                st.execute();
            }
    }
    ~ServerTarget() {
        // The session closes before the drop, which needs exclusive locks on the tables and would
        // wait for any the session still held.
        engine::Session::defaultSession().close(m_handle);
        admin("drop schema if exists t cascade");
    }

    std::string query(const std::string& sql) {
        engine::Statement st(*m_connection, sql);
        st.execute();
        return oracle::rows(st);
    }

private:
    engine::Handle m_handle = nullptr;
    engine::Connection* m_connection = nullptr;
};

class OracleAnswers : public ::testing::TestWithParam<oracle::Table> {
protected:
    // One target serves the whole suite, so the schema is built once and its rows are shared by
    // the tests.
    static void SetUpTestSuite() { s_target = new ServerTarget(); }
    static void TearDownTestSuite() {
        delete s_target;
        s_target = nullptr;
    }
    static ServerTarget* s_target;
};
ServerTarget* OracleAnswers::s_target = nullptr;

TEST_P(OracleAnswers, OnTheServer) { oracle::check(*s_target, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tables, OracleAnswers, ::testing::ValuesIn(oracle::allTables()), oracle::tableName);

}  // namespace
