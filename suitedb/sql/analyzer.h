#pragma once

#include "ast.h"
#include "suitedb/sql/translator.h"

namespace suitedb::sql {

// Resolves, types and rewrites a parsed statement and prints it as SQLite SQL.
// `paramNames` are the statement's distinct bind names, `bindTypes` their
// types by position (missing ones count as text).
Translation generate(Stmt& stmt, const Catalog& catalog, const std::vector<std::string>& paramNames,
                     const std::vector<Kind>& bindTypes);

}  // namespace suitedb::sql
