// A private copy of the demo database with small tables of the tests' own,
// and an engine connection logged in to it as the demo user.
#pragma once

#include "engine/engine.h"

#include <string>
#include <utility>
#include <vector>

namespace sqltest {

using Binds = std::vector<std::pair<std::string, engine::Value>>;

// "T.GRUPO" (GRUPO, NOME): 1 um, 2 dois, 3 três.
// "T.ITEM" (ID, GRUPO, VALOR NUMBER(15,2), NOME, DIA DATE):
//   1 1 0.1 alfa 2024-03-15 | 2 1 0.2 Beta 2024-02-29 10:30 | 3 1 -0.3 null null | 4 2 5 gama 2023-12-31
// "T.UF" (SIGLA CHAR(2) NOT NULL, NOME VARCHAR2(20)): empty.
class TestDb {
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    engine::Connection& connection() { return *m_connection; }
    const std::string& path() const { return m_path; }

    // Rows as texts, fields joined by '|', rows by ';' (see show()).
    std::string query(const std::string& sql, const Binds& binds = {});
    long long exec(const std::string& sql, const Binds& binds = {});
    // Runs `sql` straight on SQLite, bypassing the translator: each field as
    // text:storage class (int, real, text, null, blob).
    std::string raw(const std::string& sql);

private:
    std::string m_path;
    engine::Handle m_handle = nullptr;
    engine::Connection* m_connection = nullptr;
};

// null as <null>, numbers in shortest plain form, dates as YYYY-MM-DD HH:MM:SS.
std::string show(const engine::Value& v);

}  // namespace sqltest
