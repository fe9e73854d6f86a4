/*
 * Logs into a suite database through the engine, runs SQL there and turns the answers into values
 * and text lines that tests can compare. A login opens a handle in the shared default session,
 * works on the connection adopted from it and closes the handle when destroyed, so the connection
 * must not be used after that. Running a statement binds, executes and copies every row into a
 * result that no longer needs the statement. Values are then written in one fixed spelling, on
 * which the expected strings of the tests depend.
 */
#include "engine_helpers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace testengine {

int Result::column(const std::string& name) const {
    // The name must match exactly, including case; of several equal names the first wins.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return int(i);
    throw std::runtime_error("no column " + name);
}

std::vector<std::string> Result::lines() const {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + text(row[i]);
        out.push_back(line);
    }
    return out;
}

Login::Login(const std::string& path, const std::string& user, const std::string& password) {
    auto& session = engine::Session::defaultSession();
    m_handle = session.open({"SERVER NAME=" + path, "USER NAME=" + user, "PASSWORD=" + password});
    m_connection = &session.adopt(m_handle);
}

Login::Login(AsOwner, const std::string& path) {
    auto& session = engine::Session::defaultSession();
    m_handle = session.openLocal(path);
    m_connection = &session.adopt(m_handle);
}

Login::~Login() { engine::Session::defaultSession().close(m_handle); }

Result Login::run(const std::string& sql, const Binds& binds) { return testengine::run(*m_connection, sql, binds); }

Result run(engine::Connection& c, const std::string& sql, const Binds& binds) {
    engine::Statement st(c, sql);
    for (const auto& [name, value] : binds) st.bind(name, value);
    st.execute();
    Result r;
    // Statements that return no rows, such as inserts, give a result without columns.
    if (!st.isQuery()) return r;
    for (int i = 0; i < st.columnCount(); ++i) r.columns.push_back(st.column(i));
    while (st.next()) {
        std::vector<engine::Value> row;
        for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i));
        r.rows.push_back(std::move(row));
    }
    return r;
}

std::string text(const engine::Value& v) {
    switch (v.type()) {
    case engine::Type::Null:
        return "null";
    case engine::Type::Number: {
        double d = v.number();
        // Whole numbers print without a point or exponent: 10800.0 becomes "10800". Below 1e15 the
        // conversion to long long cannot overflow.
        if (d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        char buf[64];
        // Writes the shortest form that reads back as the same number, with a point in every
        // locale, so 1.5 stays "1.5".
        auto res = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, res.ptr);
    }
    case engine::Type::Date: {
        int y, mo, d, h, mi, s;
        v.date().toParts(y, mo, d, h, mi, s);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return buf;
    }
    case engine::Type::Binary:
        return "<" + std::to_string(v.blob().size()) + " bytes>";
    case engine::Type::Text:
        return v.text();
    }
    return "?";
}

engine::Value date(int year, int month, int day) { return engine::Value(engine::DateTime::fromParts(year, month, day)); }

int demoYear(const std::string& path) {
    Login owner(Login::AsOwner{}, path);
    return std::stoi(owner.run("SELECT VALUE FROM SUITE.SETTINGS WHERE NAME = 'DEMO_YEAR'").rows.at(0).at(0).text());
}

}  // namespace testengine
