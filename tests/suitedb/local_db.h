// Suite database files made for one test, and connections prepared the way
// the engine prepares them, used through the sqlite3 API.
#pragma once

#include "suitedb/contract.h"

#include <sqlite3.h>

#include <optional>
#include <string>

namespace testdb {

// A new file in the test's scratch folder holding the empty suite schema.
std::string newDatabase(const std::string& name);

class Connection {
public:
    explicit Connection(const std::string& path, const std::string& user = "TESTE");
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql);
    // First column of the first row as SQLite's text, nothing for null or no row.
    std::optional<std::string> value(const std::string& sql);
    // SQLite's storage class of that value: "integer", "real", "text", "null".
    std::string typeOf(const std::string& sql);
    // The error message of a statement that must fail.
    std::string error(const std::string& sql);

    sqlite3* db = nullptr;
    suitedb::SessionState state;
};

// The name a routine is registered under, e.g. for "KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL".
std::string fn(const std::string& routine);

}  // namespace testdb
