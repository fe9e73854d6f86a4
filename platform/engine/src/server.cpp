/*
 * Runs Oracle-dialect SQL against a PostgreSQL server through libpq and hands back Oracle-style
 * values and errors. connect() opens a Link, which owns the connection, the transaction flag and
 * the caches of table descriptions and translated statements. prepare() makes a cursor that has
 * its SQL translated by the Link, with the server's own catalog as the source of table
 * descriptions. execute() then sends the binds as text, and next() turns the text results back
 * into typed values. Cursors made from one Link share its transaction, so a commit or rollback
 * through one of them ends it for the others too.
 */
#include "server.h"
#include "text.h"

#include "suitedb/decimal.h"
#include "suitedb/sql/postgres.h"
#include "suitedb/sql/translator.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace engine::server {

namespace {

namespace sql = suitedb::sql;

constexpr unsigned kTextOid = 25;

// libpq returns null for a field the error does not carry; an empty string lets callers
// concatenate and compare without checking.
std::string field(const PGresult* r, int code) {
    const char* v = PQresultErrorField(r, code);
    return v ? v : "";
}

// A server error as Oracle reports it. The suite's functions raise Oracle's
// texts themselves; the server's own errors are mapped by their SQLSTATE.
Error oracleError(const PGresult* r, PGconn* c) {
    // Without a result, or with one that has no primary message, the connection's own message is
    // the only text left.
    std::string message = r ? field(r, PG_DIAG_MESSAGE_PRIMARY) : "";
    if (message.empty() && c) message = PQerrorMessage(c);
    // Nine characters are "ORA-" plus five digits, and the number is read from positions 4 to 8:
    // "ORA-00942: ..." gives 942. The text passes through unchanged, so this test has to come
    // before the SQLSTATE mapping.
    if (message.rfind("ORA-", 0) == 0 && message.size() >= 9) {
        int code = 0;
        std::from_chars(message.data() + 4, message.data() + 9, code);
        return Error(message, code);
    }
    const std::string state = r ? field(r, PG_DIAG_SQLSTATE) : "";
    // PostgreSQL usually holds names in lower case, while Oracle's messages show them in upper
    // case.
    auto named = [&](int what) { return text::upper(field(r, what)); };
    if (state == "21000")
        return Error("ORA-01427: single-row subquery returns more than one row", 1427);
    if (state == "23505")
        return Error("ORA-00001: unique constraint (" + named(PG_DIAG_SCHEMA_NAME) + "." +
                         named(PG_DIAG_CONSTRAINT_NAME) + ") violated", 1);
    if (state == "23502")
        return Error("ORA-01400: cannot insert NULL into (\"" + named(PG_DIAG_SCHEMA_NAME) + "\".\"" +
                         named(PG_DIAG_TABLE_NAME) + "\".\"" + named(PG_DIAG_COLUMN_NAME) + "\")", 1400);
    if (state == "23503") {
        // One SQLSTATE covers both directions of a foreign key, so the message wording decides: a
        // parent that still has children gives 2292, a child without a parent gives 2291.
        if (message.find("still referenced") != std::string::npos)
            return Error("ORA-02292: integrity constraint (" + named(PG_DIAG_SCHEMA_NAME) + "." +
                             named(PG_DIAG_CONSTRAINT_NAME) + ") violated - child record found", 2292);
        return Error("ORA-02291: integrity constraint (" + named(PG_DIAG_SCHEMA_NAME) + "." +
                         named(PG_DIAG_CONSTRAINT_NAME) + ") violated - parent key not found", 2291);
    }
    // Errors whose Oracle text needs no object names. Several states may share one Oracle number,
    // as 42703 and 42883 do.
    static const std::map<std::string, std::pair<int, const char*>> codes = {
        {"23514", {2290, "check constraint violated"}},
        {"22001", {12899, "value too large for column"}},
        {"22003", {1438, "value larger than specified precision allowed for this column"}},
        {"22012", {1476, "divisor is equal to zero"}},
        {"2201F", {1428, "argument is out of range"}},
        {"2201B", {12725, "unmatched parentheses in regular expression"}},
        {"22P02", {1722, "invalid number"}},
        {"22007", {1858, "a non-numeric character was found where a numeric was expected"}},
        {"22008", {1841, "(full) year must be between -4713 and +9999, and not be 0"}},
        {"42501", {1031, "insufficient privileges"}},
        {"42P01", {942, "table or view does not exist"}},
        {"42703", {904, "invalid identifier"}},
        {"42883", {904, "invalid identifier"}},
        {"42803", {979, "not a GROUP BY expression"}},
        {"42601", {900, "invalid SQL statement"}},
        {"40001", {8177, "can't serialize access for this transaction"}},
        {"40P01", {60, "deadlock detected while waiting for resource"}},
        {"55P03", {54, "resource busy and acquire with NOWAIT specified or timeout expired"}},
        {"57014", {1013, "user requested cancel of current operation"}},
        {"28P01", {1017, "invalid username/password; logon denied"}},
        {"28000", {1017, "invalid username/password; logon denied"}},
        {"53100", {1653, "unable to extend table"}},
        {"53200", {4030, "out of process memory"}},
    };
    auto it = codes.find(state);
    if (it != codes.end()) {
        char code[16];
        // Oracle pads its numbers to five digits, so 60 becomes "ORA-00060: ".
        std::snprintf(code, sizeof code, "ORA-%05d: ", it->second.first);
        return Error(code + std::string(it->second.second), it->second.first);
    }
    // Class 08 holds the connection exceptions. A connection that drops may leave no SQLSTATE at
    // all, so its status is checked as well before falling back to an internal error.
    if (state.rfind("08", 0) == 0 || !c || PQstatus(c) != CONNECTION_OK)
        return Error("ORA-03113: end-of-file on communication channel", 3113);
    return Error("ORA-00600: internal error code, arguments: [server], [" + state + "], [" + message + "]", 600);
}

}  // namespace

// One server session. It owns conn, which is null once close() has run, and serves as the catalog
// that the translator asks about tables. Cursors hold it by shared pointer, so it outlives each
// cursor made from it.
class Link : public sql::Catalog {
public:
    PGconn* conn = nullptr;
    std::string user;
    bool pending = false;  // an explicit transaction is open
    mutable std::map<std::string, std::unique_ptr<sql::CatalogTable>> tables;  // null: none
    std::map<std::string, std::shared_ptr<const sql::Translation>> translations;

    ~Link() override {
        if (conn) PQfinish(conn);
    }

    // Runs one statement and returns its result, which the caller must PQclear. A null pointer in
    // values is sent as SQL NULL. A failure is thrown as an Oracle-style Error, with the failed
    // result already freed.
    PGresult* run(const std::string& sql, const std::vector<const char*>& values) {
        if (!conn) throw Error("ORA-03114: not connected to ORACLE", 3114);
        // Sent as text: each statement casts its binds to the type they hold.
        std::vector<unsigned> types(values.size(), kTextOid);
        // The null lengths and formats mean text parameters, and the final 0 asks for text
        // results, which find() and readValue() depend on.
        PGresult* r = PQexecParams(conn, sql.c_str(), int(values.size()), types.data(), values.data(), nullptr,
                                   nullptr, 0);
        ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            // The error copies its texts out of the result, so it has to be built before PQclear.
            Error e = oracleError(r, conn);
            PQclear(r);
            throw e;
        }
        return r;
    }

    void exec(const std::string& sql) { PQclear(run(sql, {})); }

    // Looks a table up as "SCHEMA.NAME" and caches the answer, misses included, so a name is
    // queried at most once per Link. The pointer returned belongs to the cache and stays valid as
    // other tables are added.
    const sql::CatalogTable* find(const std::string& oracleName) const override {
        auto it = tables.find(oracleName);
        if (it != tables.end()) return it->second.get();
        auto dot = oracleName.find('.');
        std::unique_ptr<sql::CatalogTable> t;
        if (dot == std::string::npos) {
            tables[oracleName] = nullptr;
            return nullptr;
        }
        // Splits at the first dot and folds to the server's case: "HR.EMP" becomes schema "hr" and
        // table "emp".
        std::string schema = text::lower(oracleName.substr(0, dot)), name = text::lower(oracleName.substr(dot + 1));
        // The session's own tables are temporary tables of the connection.
        const bool session = suitedb::sql::postgres::isSessionTable(oracleName);
        // Temporary tables live in a schema whose name differs per session, so it is looked up
        // instead of taken from $1. The "$1 is not null" test keeps $1 in the text, so both forms
        // take the same two parameters.
        const std::string query =
            std::string("select column_name, data_type, character_maximum_length, numeric_precision,"
                        " numeric_scale, is_nullable from information_schema.columns where table_schema = ") +
            (session ? "(select nspname::text from pg_namespace where oid = pg_my_temp_schema()) and $1 is not null"
                     : "$1") +
            " and table_name = $2 order by ordinal_position";
        // run() is not const, but the catalog interface makes this lookup const.
        PGresult* r = const_cast<Link*>(this)->run(query, {schema.c_str(), name.c_str()});
        if (PQntuples(r) > 0) {
            t = std::make_unique<sql::CatalogTable>();
            t->name = oracleName;
            for (int i = 0; i < PQntuples(r); ++i) {
                std::string type = PQgetvalue(r, i, 1);
                // Minus one marks an attribute the server leaves null, such as the precision of a
                // plain numeric.
                auto number = [&](int col) { return PQgetisnull(r, i, col) ? -1 : std::atoi(PQgetvalue(r, i, col)); };
                sql::CatalogColumn c;
                c.name = text::upper(PQgetvalue(r, i, 0));
                c.notNull = std::string(PQgetvalue(r, i, 5)) == "NO";
                if (type == "numeric") {
                    c.type = suitedb::Kind::Number;
                    c.precision = number(3);
                    c.scale = number(4);
                    // numeric(10,0) counts as integral, numeric(10,2) does not, and neither does a
                    // numeric without declared precision, where both values are -1.
                    c.integral = c.precision > 0 && c.scale == 0;
                } else if (type == "integer" || type == "bigint" || type == "smallint") {
                    c.type = suitedb::Kind::Number;
                    c.integral = true;
                    // The server reports an integer type's precision in bits, 32 for integer, so a
                    // fixed decimal precision is used in its place.
                    c.precision = 18;
                    c.scale = 0;
                } else if (type.rfind("timestamp", 0) == 0 || type == "date") {
                    c.type = suitedb::Kind::Date;
                } else if (type == "bytea") {
                    c.type = suitedb::Kind::Binary;
                } else {
                    c.type = suitedb::Kind::Text;
                    // A text column without a declared length yields -1 here and is stored as 0.
                    c.length = std::max(0, number(2));
                    // Only char(n) is reported as "character"; varchar(n) is "character varying".
                    c.fixed = type == "character";
                }
                t->columns.push_back(std::move(c));
            }
        }
        PQclear(r);
        // Taken before the move empties t. It is null when the query found no columns, and that
        // null is what gets cached.
        auto* p = t.get();
        tables[oracleName] = std::move(t);
        return p;
    }

    // The server checks every right itself (grants, row-level security).
    bool mayWrite(const sql::CatalogTable&) const override { return true; }

    // Translates a statement for the given bind types. The key is the SQL, a separator and one
    // character per bind type, so the same text run with a number and later with a date gets two
    // separate translations.
    std::shared_ptr<const sql::Translation> translate(std::string_view text, const std::vector<suitedb::Kind>& types) {
        std::string key(text);
        key += '\x01';
        for (const auto& t : types) key += char('0' + int(t));
        auto it = translations.find(key);
        if (it != translations.end()) return it->second;
        try {
            auto t = std::make_shared<const sql::Translation>(
                sql::translate(text, *this, types, sql::Target::PostgreSQL));
            if (t->type == sql::Translation::Type::SetRole) return t;  // never keep a password
            // The cache is emptied whole when it reaches 512 entries. Cursors share ownership of
            // their translations, so those in use survive.
            if (translations.size() >= 512) translations.clear();
            translations.emplace(key, t);
            return t;
        } catch (const suitedb::sql::Error& e) {
            // Rethrown as the engine's own Error with the same text and code, so callers handle a
            // single error type.
            throw Error(e.what(), e.code());
        }
    }
};

// The final 1 passed to libpq makes it expand the dbname value as a full connection string. For
// repeated keywords the last one wins, so the user and password pushed later override those in
// conninfo. With no password given, the user argument is not sent and conninfo or libpq's defaults
// decide who logs in.
std::shared_ptr<Link> connect(const std::string& conninfo, const std::string& user, const std::string* password) {
    auto link = std::make_shared<Link>();
    std::vector<const char*> keys{"dbname"}, values{conninfo.c_str()};
    // The parameter list keeps a pointer into this string, so it must live until the connection
    // call returns.
    const std::string role = text::lower(user);
    if (password) {
        keys.push_back("user");
        values.push_back(role.c_str());
        keys.push_back("password");
        values.push_back(password->c_str());
    }
    keys.push_back("application_name");
    values.push_back("suite-engine");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    link->conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(link->conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(link->conn);
        // Login failures are tested first because their wording overlaps with the next test: 'role
        // "x" does not exist' must give 1017, while 'database "x" does not exist' falls through to
        // 12154.
        if (message.find("password") != std::string::npos || message.find("authentication") != std::string::npos ||
            message.find("role \"") != std::string::npos)
            throw Error("ORA-01017: invalid username/password; logon denied", 1017);
        if (message.find("does not exist") != std::string::npos || message.find("invalid") != std::string::npos)
            throw Error("ORA-12154: TNS:could not resolve the connect identifier specified", 12154);
        throw Error("ORA-12541: TNS:no listener", 12541);
    }
    // libpq prints notices to stderr by default; this discards them.
    PQsetNoticeProcessor(link->conn, [](void*, const char*) {}, nullptr);
    // readValue() parses dates as year-month-day, so the session must produce that form.
    link->exec("set datestyle = 'ISO, YMD'");
    link->exec("set client_min_messages = warning");
    link->exec("select korva.preparar_sessao()");
    // The name comes from the server, since the user argument may not have been used for the
    // login.
    PGresult* r = link->run("select upper(session_user::text)", {});
    link->user = PQgetvalue(r, 0, 0);
    PQclear(r);
    return link;
}

const std::string& userOf(const Link& link) { return link.user; }

// Opens a transaction unless one is open. The flag is set only once the server has accepted the
// command.
void begin(Link& link) {
    if (link.pending) return;
    link.exec("begin");
    link.pending = true;
}
namespace {
// Commits without looking at pending, because a block that opened its own transaction never sets
// that flag.
void commitNow(Link& link) {
    link.exec("commit");
    link.pending = false;
}
}  // namespace
void commit(Link& link) {
    if (link.pending) commitNow(link);
}
void rollback(Link& link) {
    if (!link.pending) return;
    // Cleared before the command is sent, so a rollback that fails on a lost connection still
    // leaves the Link outside a transaction.
    link.pending = false;
    link.exec("rollback");
}
bool inTransaction(const Link& link) { return link.pending; }

// The Link itself stays usable as an object: cursors still holding it get ORA-03114 from run().
void close(Link& link) {
    if (link.conn) PQfinish(link.conn);
    link.conn = nullptr;
}

namespace {

// Converts one non-null field from the server's text form. Nulls are handled by next() before this
// is called.
Value readValue(const char* text, int size, Type type) {
    switch (type) {
    case Type::Number: return Value(Number::fromText(std::string_view(text, std::size_t(size))));
    case Type::Date: {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // "2024-03-05" fills three parts and leaves the time at midnight; "2024-03-05 14:30:00"
        // fills all six. Parsing stops at a fraction of a second, which is dropped.
        if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3)
            throw Error("ORA-01858: a non-numeric character was found where a numeric was expected", 1858);
        return Value(DateTime::fromParts(y, mo, d, h, mi, s));
    }
    case Type::Binary: {
        std::size_t n = 0;
        // libpq allocates the decoded bytes, so they are copied into the blob and released with
        // its own free function.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        Blob blob(bytes, bytes + n);
        PQfreemem(bytes);
        return Value(std::move(blob));
    }
    default: return Value(std::string(text, std::size_t(size)));
    }
}

Type typeOf(suitedb::Kind k) {
    switch (k) {
    case suitedb::Kind::Number: return Type::Number;
    case suitedb::Kind::Date: return Type::Date;
    case suitedb::Kind::Binary: return Type::Binary;
    default: return Type::Text;
    }
}

// A statement bound to a Link. It owns the result of its last query and reads rows from it by
// position.
class ServerCursor : public Cursor {
public:
    ServerCursor(std::shared_ptr<Link> link, std::string_view sql) : m_link(std::move(link)), m_sql(sql) {
        // Translated once without binds so that parameter names and columns are known before
        // execution; execute() translates again with the real types.
        m_translation = m_link->translate(sql, {});
        setColumns();
    }
    ~ServerCursor() override { clear(); }

    const std::vector<std::string>& parameterNames() const override { return m_translation->paramNames; }
    bool isQuery() const override { return m_translation->type == sql::Translation::Type::Query; }
    const std::vector<Column>& columns() const override { return m_columns; }
    long long rowsAffected() const override { return m_affected; }

    // Drops the previous result, turns each value into a type and a text, retranslates for those
    // types and runs the steps. types and texts grow together, one entry per bind.
    void execute(const std::vector<Value>& values) override {
        clear();
        // A null takes the type of text, as the embedded database's binds do.
        std::vector<suitedb::Kind> types;
        std::vector<std::optional<std::string>> texts;
        for (const Value& v : values) {
            switch (v.type()) {
            case Type::Number: {
                types.push_back(suitedb::Kind::Number);
                texts.push_back(v.exactNumber().text());
                break;
            }
            case Type::Text:
                // Oracle's '' is null.
                types.push_back(suitedb::Kind::Text);
                texts.push_back(v.text().empty() ? std::nullopt : std::optional(v.text()));
                break;
            case Type::Date:
                types.push_back(suitedb::Kind::Date);
                texts.push_back(text::storedDate(v.date()));
                break;
            case Type::Binary: {
                static const char hex[] = "0123456789abcdef";
                std::string t = "\\x";
                // Writes bytea's hex form, two digits per byte: bytes 10 and 255 become \x0aff. An
                // empty blob is sent as a null of type text instead.
                for (unsigned char b : v.blob()) t += hex[b >> 4], t += hex[b & 15];
                types.push_back(v.blob().empty() ? suitedb::Kind::Text : suitedb::Kind::Binary);
                texts.push_back(v.blob().empty() ? std::nullopt : std::optional(t));
                break;
            }
            case Type::Null:
                types.push_back(suitedb::Kind::Text);
                texts.push_back(std::nullopt);
                break;
            }
        }
        m_translation = m_link->translate(m_sql, types);
        setColumns();
        std::vector<const char*> params;
        // These pointers refer into texts, which must stay unchanged until the last step has run.
        for (const auto& t : texts) params.push_back(t ? t->c_str() : nullptr);
        m_affected = 0;
        using T = sql::Translation::Type;
        switch (m_translation->type) {
        case T::SetRole:
            // The server checks the password against its verifier.
            PQclear(m_link->run("select korva.habilitar_papel($1, $2)",
                                {m_translation->role.c_str(), m_translation->rolePassword.c_str()}));
            return;
        case T::Commit: commit(*m_link); return;
        case T::Rollback: rollback(*m_link); return;
        case T::Query:
        case T::Dml: {
            if (m_translation->steps.empty()) return;
            // In a transaction a failed statement undoes only itself, as in
            // Oracle; the server would otherwise refuse all until ROLLBACK.
            const bool guarded = m_link->pending;
            // Set outside the try block: if the savepoint itself fails, there is none to roll back
            // to.
            if (guarded) m_link->exec("savepoint ora$stmt");
            PGresult* r = nullptr;
            try {
                r = m_link->run(m_translation->steps[0], params);
            } catch (...) {
                // Sent directly because exec() would throw on failure and replace the statement's
                // own error, which is the one the caller needs.
                if (guarded && m_link->conn) PQclear(PQexec(m_link->conn, "rollback to savepoint ora$stmt"));
                throw;
            }
            // Released after success so that savepoints do not pile up over a long transaction.
            if (guarded) m_link->exec("release savepoint ora$stmt");
            if (m_translation->type == T::Query) {
                // The result is held in client memory, so its rows can still be read after other
                // statements have run on the Link.
                m_result = r;
                m_row = 0;
            } else {
                m_affected = std::atoll(PQcmdTuples(r));
                PQclear(r);
            }
            return;
        }
        case T::Block: {
            // A block applies whole or not at all: its own transaction, or a
            // savepoint of the one open.
            const bool nested = m_link->pending;
            m_link->exec(nested ? "savepoint ora$block" : "begin");
            try {
                for (const auto& step : m_translation->steps) {
                    PGresult* r = m_link->run(step, params);
                    // The server reports a row count for SELECT too, so those steps are left out:
                    // an update of 3 rows, a SELECT and an insert of 2 give 5.
                    if (step.rfind("SELECT ", 0) != 0) m_affected += std::atoll(PQcmdTuples(r));
                    PQclear(r);
                }
                // Only a nested block without a commit of its own leaves the outer transaction
                // open. A nested block with commitAfter commits the outer work as well and clears
                // pending.
                if (nested && !m_translation->commitAfter) m_link->exec("release savepoint ora$block");
                else commitNow(*m_link);
            } catch (...) {
                if (m_link->conn) PQclear(PQexec(m_link->conn, nested ? "rollback to savepoint ora$block" : "rollback"));
                throw;
            }
            return;
        }
        }
    }

    // Returns false with an empty row when there is no result or its rows are used up. A null
    // field becomes a default-constructed Value.
    bool next(std::vector<Value>& row) override {
        row.clear();
        if (!m_result || m_row >= PQntuples(m_result)) return false;
        for (int c = 0; c < int(m_columns.size()); ++c) {
            if (PQgetisnull(m_result, m_row, c)) {
                row.emplace_back();
                continue;
            }
            row.push_back(readValue(PQgetvalue(m_result, m_row, c), PQgetlength(m_result, m_row, c), m_columns[std::size_t(c)].type));
        }
        ++m_row;
        return true;
    }

private:
    // Must follow each change of m_translation, since next() picks each field's type from the
    // column at the same position.
    void setColumns() {
        m_columns.clear();
        for (const auto& c : m_translation->columns) m_columns.push_back({c.name, typeOf(c.type)});
    }
    void clear() {
        if (m_result) PQclear(m_result);
        // Reset so that a later clear(), from execute() or the destructor, does not free the
        // result twice.
        m_result = nullptr;
    }

    std::shared_ptr<Link> m_link;
    std::string m_sql;
    std::shared_ptr<const sql::Translation> m_translation;
    std::vector<Column> m_columns;
    PGresult* m_result = nullptr;
    int m_row = 0;
    long long m_affected = 0;
};

}  // namespace

std::unique_ptr<Cursor> prepare(const std::shared_ptr<Link>& link, std::string_view sql) {
    // Checked here because a cached translation could let the constructor succeed without touching
    // the connection.
    if (!link->conn) throw Error("ORA-03114: not connected to ORACLE", 3114);
    return std::make_unique<ServerCursor>(link, sql);
}

}  // namespace engine::server
