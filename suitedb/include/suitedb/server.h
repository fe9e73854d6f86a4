// The suite database on a PostgreSQL server: what tools need to tell a
// server's connection string from a database file, and to write the suite's
// schema, routines, users and data on a server.
#pragma once

#include "suitedb/datagen.h"

#include <string>
#include <string_view>
#include <vector>

namespace suitedb::server {

// Whether a SERVER NAME names a PostgreSQL server: a URL
// ("postgresql://..." or "postgres://...") or key=value pairs
// ("host=... dbname=..."). Anything else is a database file.
bool isConnectionString(std::string_view serverName);

struct CreateOptions {
    // Drop the suite's schemas first when they are there already.
    bool force = false;
};

// Writes the demo or a benchmark database on the server `url`, which must be
// an administrator's connection (a superuser, or the database's owner with
// CREATEROLE) to an existing database. The data comes from the very same
// generators as the database files, so both hold the same figures. The
// user DEMO becomes a login role with its password as a SCRAM verifier; the
// role KORVA_USER gets `rolePassword` as a bcrypt verifier. Throws
// std::runtime_error naming what failed; on failure the database keeps
// nothing of the suite.
void createDemo(const std::string& url, const std::string& rolePassword, const datagen::DemoOptions& options,
                const CreateOptions& create);
void createBench(const std::string& url, const std::string& rolePassword, const datagen::BenchOptions& options,
                 const CreateOptions& create);

// Makes `user` (an Oracle name: upper case) a suite user of the server with
// `password`, seeing `companies`. Administrators' tool, for tests and set-up.
void createUser(const std::string& url, const std::string& user, const std::string& password,
                const std::vector<int>& companies);

}  // namespace suitedb::server
