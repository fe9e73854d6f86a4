// A thin layer over libpq for the tools that write the suite on a server.
#pragma once

#include <libpq-fe.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace suitedb::server {

class Result {
public:
    explicit Result(PGresult* r) : m_r(r) {}
    ~Result() { PQclear(m_r); }
    Result(Result&& o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const { return PQntuples(m_r); }
    bool isNull(int row, int col) const { return PQgetisnull(m_r, row, col) != 0; }
    std::string text(int row, int col) const { return PQgetvalue(m_r, row, col); }

private:
    PGresult* m_r;
};

class Connection {
public:
    explicit Connection(const std::string& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PGconn* raw() const { return m_c; }
    // Runs one or more statements without parameters.
    void exec(const std::string& sql);
    // Runs one statement with text parameters (nullopt is null).
    Result query(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // COPY ... FROM STDIN in text format: `rows` is called until it returns
    // false, each time filling the buffer with whole lines.
    template <class F>
    void copyIn(const std::string& copySql, F rows) {
        start(copySql);
        std::string buffer;
        bool more = true;
        while (more) {
            buffer.clear();
            more = rows(buffer);
            if (!buffer.empty()) put(buffer);
        }
        end();
    }

private:
    void start(const std::string& sql);
    void put(const std::string& data);
    void end();
    [[noreturn]] void fail(const std::string& what, PGresult* r = nullptr);

    PGconn* m_c = nullptr;
};

// `text` escaped for COPY's text format.
void appendCopyText(std::string& out, const char* text, std::size_t size);

}  // namespace suitedb::server
