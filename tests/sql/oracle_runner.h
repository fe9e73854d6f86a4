// Runs the tables of Oracle's answers (oracle_cases.h) against one target:
// a class with query(sql) giving the rows as sqltest::show texts, and
// throwing engine::Error for an error. Every target's test instantiates it.
#pragma once

#include "oracle_cases.h"
#include "sql_db.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace oracle {

inline std::vector<Table> allTables() {
    std::vector<Table> all;
    for (auto* part : {&groupingCases, &queryCases, &functionCases, &semanticsCases})
        for (auto& t : (*part)()) all.push_back(std::move(t));
    return all;
}

// Cases a target does not answer as Oracle yet, by their text, with why;
// they are run anyway and must still differ, so that a fix is noticed.
using Known = std::map<std::string, std::string>;

template <class Target>
void check(Target& target, const Table& table, const Known& known = {}) {
    for (const Case& c : table.cases) {
        SCOPED_TRACE(c.sql);
        if (auto k = known.find(c.sql); k != known.end()) {
            bool same = false;
            try {
                std::string got = target.query(c.sql);
                same = !c.error && got == c.rows;
            } catch (const engine::Error& e) {
                same = c.error && e.code() == c.error;
            }
            EXPECT_FALSE(same) << "answers as Oracle now: take it off the known differences (" << k->second << ")";
            continue;
        }
        if (c.error) {
            try {
                std::string got = target.query(c.sql);
                ADD_FAILURE() << "expected ORA-" << c.error << ", got rows: " << got;
            } catch (const engine::Error& e) {
                EXPECT_EQ(e.code(), c.error) << e.what();
            }
        } else {
            try {
                EXPECT_EQ(target.query(c.sql), c.rows);
            } catch (const engine::Error& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

inline std::string tableName(const ::testing::TestParamInfo<Table>& info) {
    std::string name;
    for (char c : std::string(info.param.topic))
        if (std::isalnum((unsigned char)c)) name += c;
    return name;
}

// Rows of an executed query as check() compares them.
inline std::string rows(engine::Statement& st) {
    std::string out;
    bool first = true;
    while (st.next()) {
        if (!first) out += ';';
        first = false;
        for (int i = 0; i < st.columnCount(); ++i) out += (i ? "|" : "") + sqltest::show(st.value(i));
    }
    return out;
}

}  // namespace oracle
