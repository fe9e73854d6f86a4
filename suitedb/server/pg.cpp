/*
 * Wraps a libpq connection so that every failure becomes an exception carrying the server's
 * message. exec() and query() run statements; start(), put() and end() are the three stages of a
 * COPY and are called in that order by copyIn(). Results are cleared here or handed to a Result,
 * which then owns them.
 */
#include "pg.h"

namespace suitedb::server {

Connection::Connection(const std::string& conninfo) {
    m_c = PQconnectdb(conninfo.c_str());
    if (PQstatus(m_c) != CONNECTION_OK) fail("cannot connect to the server");
    // Our own messages only; the server's notices are not the tool's output.
    PQsetNoticeProcessor(m_c, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() { PQfinish(m_c); }

void Connection::fail(const std::string& what, PGresult* r) {
    // The message points into the result, so it is copied before PQclear frees it.
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(m_c);
    if (r) PQclear(r);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    throw std::runtime_error(what + ": " + message);
}

void Connection::exec(const std::string& sql) {
    PGresult* r = PQexec(m_c, sql.c_str());
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail("the server refused a statement", r);
    PQclear(r);
}

Result Connection::query(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    std::vector<const char*> values;
    // These pointers refer to the strings in `params`, which outlive the call; a null pointer
    // sends SQL null.
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* r = PQexecParams(m_c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail("the server refused a statement", r);
    return Result(r);
}

void Connection::start(const std::string& sql) {
    PGresult* r = PQexec(m_c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COPY_IN) fail("the server refused " + sql, r);
    PQclear(r);
}

void Connection::put(const std::string& data) {
    if (PQputCopyData(m_c, data.data(), int(data.size())) != 1) fail("copying rows to the server");
}

void Connection::end() {
    if (PQputCopyEnd(m_c, nullptr) != 1) fail("copying rows to the server");
    // The server reports a refused row, a bad number for example, only here. The results are then
    // read until none is left, or the connection could not take the next statement.
    PGresult* r = PQgetResult(m_c);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail("copying rows to the server", r);
    PQclear(r);
    while ((r = PQgetResult(m_c))) PQclear(r);
}

void appendCopyText(std::string& out, const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        char c = text[i];
        // A value that is itself \N goes out as \\N, so COPY does not read it as null.
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

}  // namespace suitedb::server
