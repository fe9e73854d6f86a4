#pragma once

#include "ast.h"

#include <string_view>

namespace suitedb::sql {

// Parses one statement (an optional trailing ';' is allowed). Throws Error
// naming what it did not understand.
std::unique_ptr<ast::Stmt> parse(std::string_view sql);

}  // namespace suitedb::sql
