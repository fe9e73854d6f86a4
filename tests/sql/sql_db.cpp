/*
 * Builds a throwaway database for one test object and turns query results into short strings that
 * tests can compare. The constructor adds the tables to a fresh copy through SQLite itself, then
 * logs in to the same file through the engine. query() and exec() bind and run over that login,
 * and show() renders the values query() fetches. raw() opens its own SQLite connection for the
 * length of one call, so it reads what is stored in the file, not what the engine makes of it.
 */
#include "sql_db.h"

#include "fixtures.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace sqltest {

namespace {

// Each dotted name is one quoted SQLite identifier, not a schema and a table. The VALOR values of
// group 1 add up to exactly 0 in decimal (0.1 + 0.2 - 0.3) but not in binary floating point, and
// group 3 has no items.
const char* const kTables = R"(
CREATE TABLE "T.GRUPO" (GRUPO NUMBER(5) NOT NULL, NOME VARCHAR2(30));
INSERT INTO "T.GRUPO" VALUES (1, 'um'), (2, 'dois'), (3, 'três');
CREATE TABLE "T.ITEM" (ID INTEGER NOT NULL PRIMARY KEY, GRUPO NUMBER(5), VALOR NUMBER(15,2),
                       NOME VARCHAR2(30), DIA DATE);
INSERT INTO "T.ITEM" VALUES (1, 1, 0.1, 'alfa', '2024-03-15 00:00:00'),
                            (2, 1, 0.2, 'Beta', '2024-02-29 10:30:00'),
                            (3, 1, -0.3, NULL, NULL),
                            (4, 2, 5, 'gama', '2023-12-31 00:00:00');
CREATE TABLE "T.UF" (SIGLA CHAR(2) NOT NULL, NOME VARCHAR2(20));
)";

}  // namespace

TestDb::TestDb() : m_path(fixtures::freshDemoCopy()) {
    sqlite3* db = nullptr;
    if (sqlite3_open(m_path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + m_path);
    char* err = nullptr;
    int rc = sqlite3_exec(db, kTables, nullptr, nullptr, &err);
    // SQLite leaves err null on success, and a std::string can't be built from null. The text is
    // copied before it is freed, so it can still be thrown after the close.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(msg);
    engine::Session& s = engine::Session::defaultSession();
    m_handle = s.open({"SERVER NAME=" + m_path, "USER NAME=" + fixtures::demoUser(),
                       "PASSWORD=" + fixtures::demoPassword()});
    m_connection = &s.adopt(m_handle);
}

TestDb::~TestDb() { engine::Session::defaultSession().close(m_handle); }

std::string TestDb::query(const std::string& sql, const Binds& binds) {
    engine::Statement st(*m_connection, sql);
    for (const auto& [name, value] : binds) st.bind(name, value);
    st.execute();
    std::string out;
    bool first = true;
    while (st.next()) {
        // A flag, not out.empty(), decides on the separator, because a first row may itself render
        // as empty text.
        if (!first) out += ';';
        first = false;
        for (int i = 0; i < st.columnCount(); ++i) out += (i ? "|" : "") + show(st.value(i));
    }
    return out;
}

long long TestDb::exec(const std::string& sql, const Binds& binds) {
    engine::Statement st(*m_connection, sql);
    for (const auto& [name, value] : binds) st.bind(name, value);
    st.execute();
    return st.rowsAffected();
}

std::string TestDb::raw(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(m_path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!out.empty()) out += ';';
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // The type is read before the text: sqlite3_column_text may convert the value,
                // after which its type is undefined.
                int t = sqlite3_column_type(st, i);
                const unsigned char* text = sqlite3_column_text(st, i);
                out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "") + ":" +
                       (t == SQLITE_INTEGER ? "int" : t == SQLITE_FLOAT ? "real" : t == SQLITE_TEXT ? "text"
                        : t == SQLITE_NULL ? "null" : "blob");
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::string show(const engine::Value& v) {
    switch (v.type()) {
    case engine::Type::Null: return "<null>";
    case engine::Type::Number: return v.exactNumber().text();
    case engine::Type::Text: return v.text();
    case engine::Type::Date: {
        int y, mo, d, h, mi, s;
        v.date().toParts(y, mo, d, h, mi, s);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return buf;
    }
    case engine::Type::Binary: return "<" + std::to_string(v.blob().size()) + " bytes>";
    }
    return "";
}

}  // namespace sqltest
