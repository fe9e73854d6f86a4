// Running statements through the engine in tests, and reading results back
// as plain texts.
#pragma once

#include "engine/engine.h"

#include <string>
#include <utility>
#include <vector>

namespace testengine {

using Binds = std::vector<std::pair<std::string, engine::Value>>;

struct Result {
    std::vector<engine::Column> columns;
    std::vector<std::vector<engine::Value>> rows;
    int column(const std::string& name) const;  // index, or throws
    // All rows as texts (see text()), fields separated by '|'.
    std::vector<std::string> lines() const;
};

// Runs `sql` on `c` with `binds`; a query's columns and rows.
Result run(engine::Connection& c, const std::string& sql, const Binds& binds = {});

// Opens a connection to `path` as the demo user, or as the file's owner (who
// alone reaches the SUITE schema); closed by the destructor.
class Login {
public:
    explicit Login(const std::string& path, const std::string& user = "DEMO", const std::string& password = "demo");
    struct AsOwner {};
    Login(AsOwner, const std::string& path);
    ~Login();
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
    engine::Connection& connection() { return *m_connection; }

    Result run(const std::string& sql, const Binds& binds = {});

private:
    engine::Handle m_handle = nullptr;
    engine::Connection* m_connection = nullptr;
};

// null, numbers in plain notation (shortest form), dates as
// YYYY-MM-DD HH:MM:SS, texts as they are, binaries as "<N bytes>".
std::string text(const engine::Value& v);
engine::Value date(int year, int month, int day);
// The year the demo database's data leads up to (its DEMO_YEAR setting).
int demoYear(const std::string& path);

}  // namespace testengine
