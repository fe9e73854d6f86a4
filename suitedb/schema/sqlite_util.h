// Small RAII helpers over the sqlite3 API for the schema side (schema,
// routines, data generators). Failures throw std::runtime_error carrying
// SQLite's message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace suitedb::schema {

// sqlite3_errmsg() describes the latest call on the connection, so this must be called before any
// other call on db replaces the message.
[[noreturn]] inline void fail(sqlite3* db, std::string_view what) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

inline void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied first, because the buffer is freed before the throw.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

// One prepared statement. Parameters are numbered from 1, columns from 0.
class Query {
public:
    Query(sqlite3* db, std::string_view sql) : m_db(db) {
        // Compiles only the first statement in sql; use exec() for scripts. When this fails no
        // destructor runs, but SQLite leaves the handle null, so nothing leaks.
        if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail(db, "prepare");
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(m_stmt, i, v)); }
    Query& bind(int i, int v) { return bind(i, std::int64_t(v)); }
    Query& bind(int i, double v) { return check(sqlite3_bind_double(m_stmt, i, v)); }
    Query& bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away at once.
        return check(sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    // Without this overload a char pointer would convert equally well to string_view and
    // std::string, and the call would be ambiguous. The pointer must not be null; bindNull() is
    // for that.
    Query& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
    Query& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    Query& bindNull(int i) { return check(sqlite3_bind_null(m_stmt, i)); }
    Query& bindBlob(int i, const void* data, int size) {
        return check(sqlite3_bind_blob(m_stmt, i, data, size, SQLITE_TRANSIENT));
    }

    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(m_db, "step");
    }
    // Runs a statement that returns no rows and makes it ready to run again.
    void run() {
        while (step()) {
        }
        reset();
    }
    // sqlite3_reset() alone would keep the old parameters; cleared ones read as NULL until bound
    // again.
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    bool isNull(int c) const { return sqlite3_column_type(m_stmt, c) == SQLITE_NULL; }
    std::int64_t integer(int c) const { return sqlite3_column_int64(m_stmt, c); }
    // NULL comes back as an empty string; isNull() tells them apart.
    std::string text(int c) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(m_stmt, c))) : std::string();
    }
    // Belongs to the statement and is valid only until the next step or reset; rebuild()
    // duplicates it to keep it longer.
    sqlite3_value* value(int c) const { return sqlite3_column_value(m_stmt, c); }
    sqlite3_stmt* stmt() const { return m_stmt; }

private:
    Query& check(int rc) {
        if (rc != SQLITE_OK) fail(m_db, "bind");
        return *this;
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Commits on commit(), rolls back when left otherwise.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : m_db(db) { exec(db, "BEGIN"); }
    ~Transaction() {
        if (!m_done) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        exec(m_db, "COMMIT");
        // Set only after COMMIT succeeds: if it throws, the destructor still rolls back.
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_done = false;
};

}  // namespace suitedb::schema
