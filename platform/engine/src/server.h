// The engine's second target: the suite database on a PostgreSQL server,
// through libpq. A connection whose SERVER NAME is a connection string
// (suitedb::server::isConnectionString) lives here; engine.cpp hands its
// statements over. Statements are written for the server by the generator of
// suitedb/sql/postgres; errors come back with Oracle's texts.
#pragma once

#include "engine/engine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::server {

class Link;

// Logs in as `user` with `password`; with no password (local administration)
// the connection string's own credentials are used. Throws Error.
std::shared_ptr<Link> connect(const std::string& conninfo, const std::string& user, const std::string* password);
const std::string& userOf(const Link& link);  // as USER reports it
void close(Link& link);

// Explicit transactions: begin opens one (nothing when one is open); commit
// and rollback end the one open. Without one each statement commits alone.
void begin(Link& link);
void commit(Link& link);
void rollback(Link& link);
bool inTransaction(const Link& link);

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<std::string>& parameterNames() const = 0;
    virtual bool isQuery() const = 0;
    virtual const std::vector<Column>& columns() const = 0;
    // Runs with the bound values (by position in parameterNames).
    virtual void execute(const std::vector<Value>& values) = 0;
    virtual bool next(std::vector<Value>& row) = 0;
    virtual long long rowsAffected() const = 0;
};

// Translates `sql` for the server; throws Error for a statement it refuses.
std::unique_ptr<Cursor> prepare(const std::shared_ptr<Link>& link, std::string_view sql);

}  // namespace engine::server
