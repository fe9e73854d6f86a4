// The binding pass: resolves every name of a parsed statement against the
// catalog, types every node, inserts Oracle's implicit conversions and
// raises Oracle's errors (unknown names, inconsistent types, grouping).
#pragma once

#include "ast.h"
#include "bound.h"

namespace suitedb::sql {

// `paramNames` are the statement's distinct bind names, `bindTypes` their
// types by position (missing ones count as text; none at all: each bind
// takes the type its context asks for). Throws Error.
bound::Bound bind(const ast::Stmt& stmt, const Catalog& catalog, const std::vector<std::string>& paramNames,
                  const std::vector<Kind>& bindTypes);

}  // namespace suitedb::sql
