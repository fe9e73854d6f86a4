// The server schema's SQL files (suitedb/server/sql), embedded at build time.
#pragma once

namespace suitedb::server {

extern const char* const kSql_schema;    // tables
extern const char* const kSql_oracle;    // Oracle's built-ins, schema ora
extern const char* const kSql_packages;  // the packages' routines
extern const char* const kSql_rules;     // indexes, keys, triggers (after the data)
extern const char* const kSql_security;  // role, users' rights, row-level security

}  // namespace suitedb::server
