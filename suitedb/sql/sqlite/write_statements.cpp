// Statements as SQLite steps: a query, a DML statement, the statements of
// a block in order, routine calls as SELECTs of their functions.
#include "writer.h"

#include "suitedb/sql/error.h"

#include <algorithm>

namespace suitedb::sql::sqlite {

// The two numbers after the statement's own parameters are set aside for sysdate and the user:
// with two names in paramNames they are ?3 and ?4. They are fixed here even when unused; run()
// reports only those the statement uses.
Writer::Writer(const bound::Bound& b, Target target)
    : m_target(target), m_bound(b), m_sysdateParam(int(b.paramNames.size()) + 1), m_userParam(int(b.paramNames.size()) + 2) {}

// A value stored into a column: rounded to its scale and refused past its
// precision (ORA-01438), refused past its length (ORA-12899), CHAR padded.
std::string Writer::store(const Expr& e) {
    const Expr& a = *e.args[0];
    const CatalogColumn& col = *e.target;
    std::string sql = expr(a);
    if (col.type == Kind::Number && (col.precision > 0 || col.scale >= 0)) {
        // Digits the column leaves before its decimal point: NUMBER(5,2) has 5 - 2 = 3. A negative
        // scale takes nothing off.
        int room = col.precision > 0 ? col.precision - std::max(col.scale, 0) : 0;
        // The call is left out only for an integral value whose digit count is known and small
        // enough: three digits go into NUMBER(5,2) as they are, four go through ora_store_num. A
        // negative scale fails the test, since even a whole number may need rounding for it.
        bool fits = a.type.integral && col.scale >= 0 && a.type.digits > 0 &&
                    (col.precision <= 0 || a.type.digits <= room);
        if (!fits)
            sql = "ora_store_num(" + sql + ", " + std::to_string(col.precision) + ", " + std::to_string(col.scale) + ")";
    }
    if (col.type == Kind::Text && col.length > 0) {
        const std::string& table = e.text;
        // Each part of the name is quoted by itself: table text KORVA.ITEM with column NOME gives
        // "KORVA"."ITEM"."NOME", and without a dot there are two parts.
        std::string name = "\"" + table + "\".\"" + col.name + "\"";
        auto dot = table.find('.');
        if (dot != std::string::npos)
            name = "\"" + table.substr(0, dot) + "\".\"" + table.substr(dot + 1) + "\".\"" + col.name + "\"";
        sql = "ora_check_length(" + sql + ", " + std::to_string(col.length) + ", " + quoteText(name) + ")";
        // Padding wraps the check, so the length is tested on the value as given and not on its
        // padded form.
        if (col.fixed) sql = "ora_char_pad(" + sql + ", " + std::to_string(col.length) + ")";
    }
    return sql;
}

// Columns and values run in parallel: entry i of s.columns is an index into storedNames, and that
// column takes entry i of s.values.
std::string Writer::dml(const bound::Statement& s) {
    const bound::Source& t = *s.target;
    std::string table = tableName(t);
    if (s.type == bound::Statement::Type::Insert) {
        std::string sql = "INSERT INTO " + table + " (";
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            sql += (i ? ", " : "") + storedColumn(t.storedNames[std::size_t(s.columns[i])]);
        sql += ") ";
        if (s.query) {
            // The source query becomes a named subquery in FROM and the values are written outside
            // it, so an expression can still be applied to what the query returns before it is
            // stored.
            std::string q = query(*s.query).sql;
            sql += "SELECT ";
            for (std::size_t i = 0; i < s.values.size(); ++i) sql += (i ? ", " : "") + expr(*s.values[i]);
            return sql + " FROM " + derived(q);
        }
        sql += "VALUES (";
        for (std::size_t i = 0; i < s.values.size(); ++i) sql += (i ? ", " : "") + expr(*s.values[i]);
        return sql + ")";
    }
    if (s.type == bound::Statement::Type::Update) {
        std::string sql = "UPDATE " + table + " AS " + alias(&t) + " SET ";
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            sql += (i ? ", " : "") + storedColumn(t.storedNames[std::size_t(s.columns[i])]) + " = " + expr(*s.values[i]);
        if (!s.where.empty()) sql += " WHERE " + expr(*s.where[0]);
        return sql;
    }
    std::string sql = "DELETE FROM " + table + " AS " + alias(&t);
    if (!s.where.empty()) sql += " WHERE " + expr(*s.where[0]);
    return sql;
}

// Flattens the body into steps in source order. A nested block adds its steps in place, between
// those of its neighbours; kinds without a case here add none.
void Writer::blockSteps(const bound::Statement& s, std::vector<std::string>& steps) {
    for (const auto& child : s.body) {
        switch (child->type) {
        case bound::Statement::Type::Insert:
        case bound::Statement::Type::Update:
        case bound::Statement::Type::Delete: steps.push_back(dml(*child)); break;
        case bound::Statement::Type::Block: blockSteps(*child, steps); break;
        case bound::Statement::Type::Call: {
            std::vector<std::string> args;
            for (const auto& a : child->args) args.push_back(expr(*a));
            steps.push_back("SELECT " + routineCall(*child->routine, args));
            break;
        }
        default: break;
        }
    }
}

Translation Writer::run() {
    const bound::Statement& s = m_bound.statement;
    Translation t;
    t.paramNames = m_bound.paramNames;
    switch (s.type) {
    case bound::Statement::Type::Query: {
        // Set before the query is written, and for queries alone: DML and blocks keep it false.
        m_cacheSubqueries = true;
        Text out = query(*s.query);
        t.type = Translation::Type::Query;
        // FOR UPDATE: the embedded database's writer holds the whole file
        // from BEGIN IMMEDIATE on, so rows need no lock of their own.
        t.steps.push_back(s.forUpdate ? lockRows(out.sql, s.nowait) : out.sql);
        t.locksRows = s.forUpdate;
        // block() names the result columns c1, c2 and so on, so the statement's own names and
        // kinds reach the caller through this list.
        for (const auto& c : s.query->columns) t.columns.push_back({c.name, c.type.kind});
        break;
    }
    case bound::Statement::Type::Insert:
    case bound::Statement::Type::Update:
    case bound::Statement::Type::Delete:
        t.type = Translation::Type::Dml;
        t.steps.push_back(dml(s));
        break;
    case bound::Statement::Type::Block:
        t.type = Translation::Type::Block;
        blockSteps(s, t.steps);
        t.commitAfter = s.commitAfter;
        break;
    case bound::Statement::Type::SetRole:
        t.type = Translation::Type::SetRole;
        t.role = s.role;
        t.rolePassword = s.password;
        break;
    case bound::Statement::Type::Commit: t.type = Translation::Type::Commit; break;
    case bound::Statement::Type::Rollback: t.type = Translation::Type::Rollback; break;
    case bound::Statement::Type::Call:
    case bound::Statement::Type::Nothing: t.type = Translation::Type::Dml; break;
    }
    if (m_bound.usesSysdate) t.sysdateParam = m_sysdateParam;
    if (m_bound.usesUser) t.userParam = m_userParam;
    return t;
}

std::string Writer::routineCall(const RoutineInfo& r, const std::vector<std::string>& args) const {
    std::string sql = r.sqlFunction + "(";
    for (std::size_t i = 0; i < args.size(); ++i) sql += (i ? ", " : "") + args[i];
    return sql + ")";
}

// Each call makes a new Writer, so made-up names start again at 1 and no context carries over. The
// Writer keeps a reference to the statement, which must live until run() returns.
Translation write(const bound::Bound& statement) { return Writer(statement).run(); }

}  // namespace suitedb::sql::sqlite
