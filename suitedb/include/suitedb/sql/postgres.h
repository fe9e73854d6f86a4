// Names of the suite database on a PostgreSQL server, as the generator for
// it (translate(..., Target::PostgreSQL)) writes them.
#pragma once

#include <string>

namespace suitedb::sql::postgres {

// The server's name of a table known by its Oracle name: "KORVA_FIS.EMPRESA"
// is korva_fis.empresa; the session tables, private to each connection, are
// its temporary tables (pg_temp).
std::string serverTable(const std::string& oracleName);
bool isSessionTable(const std::string& oracleName);

// The server's function for a routine of the suite's packages:
// SCHEMA.PACKAGE.ROUTINE is schema__package.routine.
std::string serverRoutine(const std::string& oracleName);

}  // namespace suitedb::sql::postgres
