/*
 * Turns Oracle SQL text into a Translation for SQLite or PostgreSQL. The free translate() collects
 * the bind names, then parses, binds against a catalog, rewrites and writes for the target.
 * Translator does this for one SQLite connection: it compares schema versions first, then looks in
 * a cache keyed by text and bind types, and translates only on a miss. Its catalog reads tables
 * from the connection on demand and maps their declared types to kinds. Catalog and cache depend
 * on the same schema, so they are cleared together.
 */
#include "suitedb/sql/translator.h"

#include "binder.h"
#include "lexer.h"
#include "parser.h"
#include "rewrites.h"
#include "postgres/generator.h"
#include "sqlite/generator.h"

#include <sqlite3.h>

namespace suitedb::sql {

namespace {

// Pads the code to five digits: 942 gives "ORA-00942: ", 11 characters, which fit the buffer with
// the closing NUL.
std::string oraText(int code, const std::string& text) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    return prefix + text;
}

// A declared type as the translator uses it.
void typeOf(const std::string& declared, CatalogColumn& c) {
    std::string d = upperAscii(declared);
    // Types are matched by substring and the first match wins: BINARY_FLOAT also contains FLOAT,
    // so it is tested ahead of that branch. A type that matches nothing becomes Text.
    auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
    std::vector<int> args;  // the numbers in parentheses
    if (auto open = d.find('('); open != std::string::npos) {
        std::string inside = d.substr(open + 1, d.find(')', open) - open - 1);
        std::size_t i = 0;
        while (i < inside.size()) {
            std::size_t j = inside.find(',', i);
            std::string part = inside.substr(i, j == std::string::npos ? std::string::npos : j - i);
            try {
                // stoi stops at the first character after the number, so "10 CHAR" gives 10. A
                // part with no number, as in NUMBER(*,2), becomes -1 and sets no precision below,
                // while the scale of 2 is kept.
                args.push_back(std::stoi(part));
            } catch (...) {
                args.push_back(-1);
            }
            if (j == std::string::npos) break;
            i = j + 1;
        }
    }
    c.integral = false;
    if (has("BINARY_FLOAT") || has("BINARY_DOUBLE")) {
        c.type = Kind::Number;
    } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        c.type = Kind::Text;
        if (has("CHAR") && !args.empty() && args[0] > 0) c.length = args[0];
        c.fixed = (d.rfind("CHAR", 0) == 0 || d.rfind("NCHAR", 0) == 0) && !has("VARYING");
        if (c.fixed && c.length == 0 && !has("(")) c.length = 1;  // CHAR is CHAR(1)
    } else if (has("DATE") || has("TIME")) {
        c.type = Kind::Date;
    } else if (has("BLOB") || has("RAW") || has("BFILE")) {
        c.type = Kind::Binary;
    } else if (has("INT")) {
        // Kept as SQLite integers (ids are the rowid): 18 digits.
        c.type = Kind::Number;
        c.integral = true;
        c.precision = 18;
        c.scale = 0;
    } else if (has("NUM") || has("DEC") || has("FLOAT") || has("REAL") || has("DOUB")) {
        c.type = Kind::Number;
        // NUMBER(p) and NUMBER(p,0) hold integers only; NUMBER(p,s) keeps s decimals.
        if (!args.empty() && !has("FLOAT")) {
            // NUMBER(8) gets scale 0 and NUMBER(10,2) gets 2; a negative scale still means whole
            // numbers. Plain NUMBER skips this and keeps the column's defaults.
            c.scale = args.size() > 1 ? args[1] : 0;
            c.integral = c.scale <= 0;
            if (args[0] >= 1 && args[0] <= 38) c.precision = args[0];
        }
    } else {
        c.type = Kind::Text;
    }
}

// Holds a prepared statement for one scope. A failed prepare leaves s null, which callers test
// for; finalizing null does nothing.
struct Stmt3 {
    sqlite3_stmt* s = nullptr;
    Stmt3(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Stmt3() { sqlite3_finalize(s); }
};

}  // namespace

Error::Error(int code, const std::string& text) : std::runtime_error(oraText(code, text)), m_code(code) {}

// A name is read from the database once and then kept, a miss as null, so later lookups skip the
// queries. m_tables owns the tables, so a returned pointer is good only until its entry is
// dropped.
const CatalogTable* SqliteCatalog::find(const std::string& name) const {
    // The suite's tables are all named SCHEMA.NAME; anything else (SQLite's
    // catalog, the engine's change counter) belongs to the database.
    if (m_access == Access::User &&
        (upperAscii(name).rfind("SUITE.", 0) == 0 || name.find('.') == std::string::npos))
        return nullptr;
    auto it = m_tables.find(name);
    if (it != m_tables.end()) return it->second.get();
    std::unique_ptr<CatalogTable> table;
    // Temp first, as SQLite resolves an unqualified name, then main, then the
    // connection's session tables; names match exactly.
    for (const char* schema : {"temp", "main", "session"}) {
        std::string master = std::string(schema) == "temp" ? "sqlite_temp_master" : std::string(schema) + ".sqlite_master";
        Stmt3 exists(m_db, ("SELECT 1 FROM " + master + " WHERE name = ?1 AND type IN ('table', 'view')").c_str());
        // Preparing fails when no schema called session is attached; the search then moves on.
        if (!exists.s) continue;
        sqlite3_bind_text(exists.s, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(exists.s) != SQLITE_ROW) continue;
        Stmt3 info(m_db, "SELECT name, type, hidden, \"notnull\" FROM pragma_table_xinfo(?1, ?2) ORDER BY cid");
        if (!info.s) break;
        sqlite3_bind_text(info.s, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(info.s, 2, schema, -1, SQLITE_STATIC);
        table = std::make_unique<CatalogTable>();
        table->name = name;
        while (sqlite3_step(info.s) == SQLITE_ROW) {
            if (sqlite3_column_int(info.s, 2) == 1) continue;  // hidden column of a virtual table
            CatalogColumn c;
            c.name = reinterpret_cast<const char*>(sqlite3_column_text(info.s, 0));
            const unsigned char* declared = sqlite3_column_text(info.s, 1);
            typeOf(declared ? reinterpret_cast<const char*>(declared) : "", c);
            c.notNull = sqlite3_column_int(info.s, 3) != 0;
            table->columns.push_back(std::move(c));
        }
        if (table->columns.empty()) table.reset();  // a view that no longer compiles
        // The first schema holding the name decides, even if no columns could be read there.
        break;
    }
    const CatalogTable* result = table.get();
    m_tables[name] = std::move(table);
    return result;
}

bool SqliteCatalog::mayWrite(const CatalogTable& table) const {
    return m_access == Access::Owner || upperAscii(table.name) != "KORVA.USUARIO_EMPRESA";
}

Translation translate(std::string_view sql, const Catalog& catalog, const std::vector<Kind>& bindTypes, Target target) {
    std::vector<std::string> names;
    std::vector<std::string> seen;
    // Binds are matched without regard to case and listed by first appearance: :a, :B, :A gives
    // the names a and B.
    for (const Token& t : tokenize(sql)) {
        if (t.type != Tok::Bind) continue;
        std::string key = upperAscii(t.text);
        bool known = false;
        for (const auto& s : seen) known = known || s == key;
        if (known) continue;
        seen.push_back(key);
        names.push_back(t.text);
    }
    auto stmt = parse(sql);
    // Qualified because lookup through the std::vector arguments could otherwise find std::bind.
    bound::Bound b = sql::bind(*stmt, catalog, names, bindTypes);
    rewrite(b);
    return target == Target::PostgreSQL ? postgres::write(b) : sqlite::write(b);
}

Translator::Translator(sqlite3* db, Access access) : m_db(db), m_catalog(db, access) {
    sqlite3_prepare_v3(db, "PRAGMA main.schema_version", -1, SQLITE_PREPARE_PERSISTENT, &m_mainVersion, nullptr);
    sqlite3_prepare_v3(db, "PRAGMA temp.schema_version", -1, SQLITE_PREPARE_PERSISTENT, &m_tempVersion, nullptr);
}

// The statements belong to the connection, so the Translator must be destroyed before the
// connection is closed.
Translator::~Translator() {
    sqlite3_finalize(m_mainVersion);
    sqlite3_finalize(m_tempVersion);
}

void Translator::checkSchemaVersion() {
    // Translations depend on the catalog: a changed schema drops them.
    sqlite3_stmt* stmts[2] = {m_mainVersion, m_tempVersion};
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
        long long v = -1;
        if (stmts[i] && sqlite3_step(stmts[i]) == SQLITE_ROW) v = sqlite3_column_int64(stmts[i], 0);
        if (stmts[i]) sqlite3_reset(stmts[i]);
        // A version that cannot be read counts as a change each time, so nothing cached is reused.
        // The loop does not stop early, so both stored versions stay current.
        if (v != m_versions[i] || v < 0) changed = true;
        m_versions[i] = v;
    }
    if (changed) {
        m_catalog.clear();
        m_cache.clear();
    }
}

std::shared_ptr<const Translation> Translator::translate(std::string_view sql, const std::vector<Kind>& bindTypes) {
    checkSchemaVersion();
    std::string key(sql);
    // The NUL keeps the text apart from the bind kinds, one character for each; the same text with
    // other kinds gets its own entry.
    key += '\0';
    for (Kind k : bindTypes) key += char('0' + int(k));
    auto it = m_cache.find(key);
    // Ownership is shared, so a translation still in use outlives a cleared cache.
    if (it != m_cache.end()) return it->second;
    auto t = std::make_shared<const Translation>(sql::translate(sql, m_catalog, bindTypes));
    if (t->type == Translation::Type::SetRole) return t;  // never keep a password
    // Lookup dialogs build a new text per search: keep the cache bounded.
    if (m_cache.size() >= 512) m_cache.clear();
    m_cache.emplace(std::move(key), t);
    return t;
}

}  // namespace suitedb::sql
