// Oracle's answers, as tables of statements with the rows Oracle 19c gives
// (the suite's NLS settings: decimal comma, DD/MM/YYYY, Brazilian
// Portuguese) or the error it raises, each written from Oracle's
// documented behaviour. The tables name no target: every target of the
// suite database runs them (oracle_answers_test.cpp) with the same
// expected answers, over the same fixture.
#pragma once

#include <string>
#include <vector>

namespace oracle {

struct Case {
    const char* sql;
    const char* rows;  // fields joined by '|', rows by ';' (sqltest::show); ignored when `error` is set
    int error = 0;     // the ORA- number expected instead
};

struct Table {
    const char* topic;
    std::vector<Case> cases;
};

// The fixture every table reads, as Oracle would create and fill it: one
// CREATE TABLE of Oracle types per table (a target makes it its own way),
// then INSERT statements run through the database.
struct FixtureTable {
    const char* name;     // SCHEMA.TABLE
    const char* columns;  // Oracle column definitions: "ID NUMBER(5) NOT NULL, NOME VARCHAR2(40)"
    std::vector<const char*> inserts;
};
const std::vector<FixtureTable>& fixture();

std::vector<Table> groupingCases();
std::vector<Table> queryCases();
std::vector<Table> functionCases();
std::vector<Table> semanticsCases();

}  // namespace oracle
