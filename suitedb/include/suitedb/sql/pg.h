// Oracle-dialect statements written as PostgreSQL for the suite database on
// a server (suitedb/server/sql). It reads the parser's tree (never changes
// the parser) and writes the text the server runs, keeping Oracle's meaning:
// '' is null, || skips nulls, implicit conversions by the session's NLS
// settings through the ora.* functions, DECODE and NVL with Oracle's types,
// ROWNUM limits, (+) outer joins, package routines as functions
// (SCHEMA.PACKAGE.ROUTINE is schema__package.routine), blocks as steps of
// one transaction, ORDER BY of text in the order the embedded database uses.
// What it cannot write it refuses with ORA-03001, never a guess.
#pragma once

#include "suitedb/contract.h"
#include "suitedb/sql/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suitedb::sql::pg {

struct Column {
    std::string name;  // as Oracle reports it: upper case
    Kind type = Kind::Text;
};

struct Table {
    std::string sqlName;  // the server's name, ready to write: korva_fis.empresa, pg_temp.clausula_in
    std::vector<Column> columns;
};

// What the statements of a connection may reach, by Oracle name
// ("KORVA_FIS.EMPRESA"); nothing for a table the user cannot see.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual const Table* find(const std::string& oracleName) const = 0;
};

struct ResultColumn {
    std::string name;
    Kind type = Kind::Text;
};

struct Translation {
    enum class Type { Query, Dml, Block, SetRole, Nothing };
    Type type = Type::Query;
    // Statements for the server, run in order in one transaction. Bind i (from
    // 0) of paramNames is $(i + 1), sent as text and cast where it is used.
    std::vector<std::string> steps;
    std::vector<ResultColumn> columns;     // queries
    std::vector<std::string> paramNames;   // distinct, in order of first occurrence, as written
    std::string role;                      // SetRole: the step takes the password as its only bind
    std::string rolePassword;
};

// The distinct bind names of `sql` in order of first occurrence.
std::vector<std::string> bindNames(std::string_view sql);

// `bindTypes` by position in the bind names; nullopt for a null value or
// one not bound yet: such a bind takes the type its context asks for.
// Throws Error.
Translation translate(std::string_view sql, const Catalog& catalog,
                      const std::vector<std::optional<Kind>>& bindTypes = {});

}  // namespace suitedb::sql::pg
