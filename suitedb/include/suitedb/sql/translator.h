// Oracle-dialect SQL translated onto SQLite.
//
// A statement is parsed into a typed tree, resolved against the catalog of
// the SQLite file (declared types of main and temp tables), rewritten so
// that it keeps Oracle's meaning (implicit conversions, '' as null, outer
// joins written with (+), ROWNUM limits, exact decimal arithmetic...) and
// emitted as SQLite SQL that calls the runtime functions of
// suitedb/runtime. Translations depend on the types of the bound values
// and on the catalog, and are cached per statement text.
#pragma once

#include "suitedb/contract.h"
#include "suitedb/sql/error.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace suitedb::sql {

// The databases a statement is written for: the embedded file, or the
// suite database on a PostgreSQL server.
enum class Target { SQLite, PostgreSQL };

struct ResultColumn {
    std::string name;  // as Oracle reports it
    Kind type = Kind::Text;
};

struct Translation {
    enum class Type { Query, Dml, Block, SetRole, Commit, Rollback };
    Type type = Type::Query;
    // SQLite statements run in order: one for a query or a DML statement,
    // one per statement of a BEGIN ... END; block.
    std::vector<std::string> steps;
    std::vector<ResultColumn> columns;  // queries only
    // Distinct bind names in order of first occurrence, as written. In the
    // SQLite text, bind i (from 0) is parameter ?(i + 1).
    std::vector<std::string> paramNames;
    // Parameters for the values an execution supplies (0 when unused):
    // SYSDATE as 'YYYY-MM-DD HH:MM:SS', USER as text.
    int sysdateParam = 0;
    int userParam = 0;
    // SET ROLE: the engine checks the password itself.
    std::string role;
    std::string rolePassword;
    bool commitAfter = false;  // a block that ends with COMMIT
    bool locksRows = false;    // SELECT ... FOR UPDATE
};

// Column of a table or view as the translator sees it.
struct CatalogColumn {
    std::string name;
    Kind type = Kind::Text;
    bool integral = false;  // INTEGER or NUMBER(p) / NUMBER(p,0)
    int precision = -1;     // NUMBER(p,s): digits a stored value holds (INTEGER: 18); -1 when free
    int scale = -1;         // NUMBER(p,s): decimals a stored value keeps; -1 when free
    int length = 0;         // VARCHAR2(n), CHAR(n): most characters stored; 0 when free
    bool fixed = false;     // CHAR(n): stored blank-padded to n, compared blank-padded
    bool notNull = false;
};

struct CatalogTable {
    std::string name;  // "SCHEMA.NAME"
    std::vector<CatalogColumn> columns;
};

// What the statements of a connection may reach. The file's owner (local
// administration, without a login) reaches everything. A logged-in user, as
// an Oracle user without grants on them, sees nothing of the SUITE schema
// (logins, the role, settings) and may not change which companies each user
// may see (KORVA.USUARIO_EMPRESA).
enum class Access { Owner, User };

// What the statements of a connection may reach: tables and views by their
// Oracle name ("KORVA_FIS.EMPRESA"); a table hidden from the connection is
// not found. Each target has its own.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual const CatalogTable* find(const std::string& name) const = 0;
    // Whether statements may insert into, update or delete from `table`.
    virtual bool mayWrite(const CatalogTable& table) const = 0;
};

// Tables and views of one SQLite connection (temp first, as SQLite resolves
// an unqualified name), loaded on demand; a table hidden from `access` is
// not found.
class SqliteCatalog : public Catalog {
public:
    explicit SqliteCatalog(sqlite3* db, Access access = Access::Owner) : m_db(db), m_access(access) {}
    const CatalogTable* find(const std::string& name) const override;
    bool mayWrite(const CatalogTable& table) const override;
    void clear() { m_tables.clear(); }

private:
    sqlite3* m_db;
    Access m_access;
    mutable std::map<std::string, std::unique_ptr<CatalogTable>> m_tables;  // null: no such table
};

// Per-connection translator with its cache.
class Translator {
public:
    Translator(sqlite3* db, Access access);
    ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Translates `sql` for binds of the given types (by position in
    // paramNames; missing entries count as text, as does a null value).
    // With no types at all (values not bound yet) each bind takes the type
    // its context asks for, so that only the statement itself can fail.
    // Throws Error.
    std::shared_ptr<const Translation> translate(std::string_view sql,
                                                 const std::vector<Kind>& bindTypes = {});

private:
    void checkSchemaVersion();

    sqlite3* m_db;
    SqliteCatalog m_catalog;
    sqlite3_stmt* m_mainVersion = nullptr;
    sqlite3_stmt* m_tempVersion = nullptr;
    long long m_versions[2] = {-1, -1};
    std::map<std::string, std::shared_ptr<const Translation>, std::less<>> m_cache;
};

// Translation without a cache, for tools and tests. For the server each
// step uses $n for bind n, sent untyped and cast where its type is known;
// SYSDATE and USER are the server's own (sysdateParam, userParam unused).
Translation translate(std::string_view sql, const Catalog& catalog,
                      const std::vector<Kind>& bindTypes = {}, Target target = Target::SQLite);

}  // namespace suitedb::sql
