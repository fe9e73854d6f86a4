#include "local_db.h"

#include "fixtures.h"

#include <stdexcept>

namespace testdb {

std::string newDatabase(const std::string& name) {
    static int serial = 0;
    std::string path = fixtures::scratchDir() + "/" + name + "-" + std::to_string(++serial) + ".db";
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    suitedb::createSchema(db);
    sqlite3_close(db);
    return path;
}

Connection::Connection(const std::string& path, const std::string& user) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    sqlite3_busy_timeout(db, 5000);
    state.user = user;
    suitedb::prepareConnection(db, state);
}

Connection::~Connection() { sqlite3_close(db); }

void Connection::exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql);
    }
}

namespace {
template <class F>
auto firstValue(sqlite3* db, const std::string& sql, F read) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string msg = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        throw std::runtime_error(msg + " in: " + sql);
    }
    auto result = read(rc == SQLITE_ROW ? st : nullptr);
    sqlite3_finalize(st);
    return result;
}
}  // namespace

std::optional<std::string> Connection::value(const std::string& sql) {
    return firstValue(db, sql, [](sqlite3_stmt* st) -> std::optional<std::string> {
        if (!st || sqlite3_column_type(st, 0) == SQLITE_NULL) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    });
}

std::string Connection::typeOf(const std::string& sql) {
    return firstValue(db, sql, [](sqlite3_stmt* st) -> std::string {
        if (!st) return "no row";
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: return "integer";
        case SQLITE_FLOAT: return "real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "blob";
        default: return "null";
        }
    });
}

std::string Connection::error(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return "";
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    return msg;
}

std::string fn(const std::string& routine) {
    for (const auto& r : suitedb::routines())
        if (r.name == routine) return r.sqlFunction;
    throw std::runtime_error("no routine " + routine);
}

}  // namespace testdb
