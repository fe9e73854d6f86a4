// The generator for the suite database on a PostgreSQL server: a bound,
// rewritten statement written as PostgreSQL text calling the server's ora.*
// functions (suitedb/server/sql/oracle.sql) and the packages' functions
// (SCHEMA.PACKAGE.ROUTINE is schema__package.routine). It shares the SQLite
// generator's structure and writes only what the server says otherwise.
#pragma once

#include "../bound.h"
#include "suitedb/sql/postgres.h"
#include "suitedb/sql/translator.h"

namespace suitedb::sql::postgres {

Translation write(const bound::Bound& statement);

}  // namespace suitedb::sql::postgres
