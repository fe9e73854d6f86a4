// The SQLite generator's state, shared by its parts: write_expressions.cpp,
// write_functions.cpp, write_queries.cpp, write_hierarchy.cpp,
// write_statements.cpp. It writes a bound, rewritten statement as SQLite
// text calling the runtime functions (suitedb/runtime); it decides nothing
// about Oracle's meaning, only how SQLite says it. The PostgreSQL generator
// (../postgres) derives from it and overrides the virtual members: what the
// two write alike is written here once.
#pragma once

#include "../bound.h"
#include "../builtins.h"
#include "generator.h"

#include <map>
#include <string>
#include <vector>

namespace suitedb::sql::sqlite {

using bound::Expr;
using bound::Node;
using bound::Type;

std::string quoteIdent(const std::string& s);
std::string quoteText(const std::string& s);
std::string balancedJoin(const std::vector<std::string>& parts, const std::string& op, std::size_t from,
                         std::size_t to);

// A written query: its text, and whether it is a plain SELECT that may stand
// as a term of a compound query.
struct Text {
    std::string sql;
    bool simple = true;
};

class Writer {
public:
    explicit Writer(const bound::Bound& b, Target target = Target::SQLite);
    virtual ~Writer() = default;
    Translation run();
    const Target m_target;

    // --- statements (write_statements.cpp) ---
    virtual std::string dml(const bound::Statement& s);
    void blockSteps(const bound::Statement& s, std::vector<std::string>& steps);
    virtual std::string store(const Expr& e);

    // --- queries (write_queries.cpp) ---
    virtual Text query(const bound::Query& q);
    virtual Text block(const bound::Block& b, const bound::Query* q);
    virtual std::string from(const bound::FromItem& f);
    virtual std::string source(const bound::Source& s);
    virtual std::string orderKey(const bound::OrderKey& k, const bound::Query& q);
    virtual std::string positionKey(int pos, const Type& col) const;
    virtual std::string orderSuffix(const bound::OrderKey& k, Kind kind);
    virtual std::string rowLimits(const bound::Query& q);
    // The order a block with no ORDER BY of its own keeps from what it reads,
    // where the target would not keep it by itself; empty for none.
    virtual std::string keptOrder(const bound::Block&, const bound::Query*) { return ""; }

    // --- hierarchies (write_hierarchy.cpp) ---
    virtual std::string hierarchy(const bound::Block& b, const bound::Source& s);

    // --- expressions (write_expressions.cpp) ---
    virtual std::string expr(const Expr& e);
    virtual std::string plain(const Expr& e);
    virtual std::string column(const bound::Source* s, int index) const;
    virtual std::string alias(const bound::Source* s) const;
    virtual std::string literal(const Expr& e) const;
    virtual std::string compare(const Expr& a, const std::string& op, const Expr& b);
    virtual std::string compareText(const Expr& a, std::string as, const std::string& op, const Expr& b, std::string bs);
    virtual std::string arith(const Expr& e);
    virtual std::string concat(const Expr& e);
    virtual std::string like(const Expr& e);
    virtual std::string inList(const Expr& e);
    virtual std::string inQuery(const Expr& e);
    virtual std::string quantified(const Expr& e);
    virtual std::string caseExpr(const Expr& e);
    virtual std::string subquery(const Expr& e);
    virtual std::string convert(const Expr& e);
    virtual std::string sortKey(const Expr& e);
    static bool narrow(const Expr& e);
    static bool needsExactOrder(const Expr& a, const Expr& b);
    virtual std::string constantKey(const Expr& e, const std::string& key) const;

    // --- functions (write_functions.cpp) ---
    virtual std::string call(const Expr& e);
    virtual std::string aggregate(const Expr& e);
    virtual std::string analytic(const Expr& e);
    virtual std::string window(const bound::Window& w);
    virtual std::string form(const char* writing, const std::vector<std::string>& args);

    // --- what the targets name differently ---
    virtual std::string tableName(const bound::Source& s) const { return quoteIdent(s.table); }
    virtual std::string storedColumn(const std::string& name) const { return quoteIdent(name); }
    virtual std::string param(int n, const Type&) const { return "?" + std::to_string(n); }
    virtual std::string conversion(Kind from, Kind to, const std::string& sql) const;
    virtual std::string textOrder() const { return " COLLATE ORA_SORT"; }
    virtual std::string raise(int code, const std::string& message) const;
    virtual std::string zeroPadded(const std::string& number) const { return "printf('%010d', " + number + ")"; }
    virtual std::string contains(const std::string& text, const std::string& part) const {
        return "instr(" + text + ", " + part + ") > 0";
    }
    virtual std::string concatCall(const std::vector<std::string>& parts) const;
    virtual std::string routineCall(const RoutineInfo& r, const std::vector<std::string>& args) const;
    virtual std::string selectItem(const Expr& e) { return expr(e); }
    virtual const char* nullSafeEquals() const { return " IS "; }
    virtual std::string lockRows(const std::string& sql, bool) const { return sql; }
    virtual std::string nlsValue(const std::string& parameter) const { return "ora_nls(" + quoteText(parameter) + ")"; }
    virtual std::string sysdate() const { return "?" + std::to_string(m_sysdateParam); }
    virtual std::string user() const { return "?" + std::to_string(m_userParam); }
    // A query in FROM, named: a name is required by some targets.
    std::string derived(const std::string& sql) { return "(" + sql + ") AS \"q" + std::to_string(++m_names) + "\""; }

    const bound::Bound& m_bound;
    int m_sysdateParam, m_userParam;
    bool m_cacheSubqueries = false;
    int m_cachedSubqueries = 0;
    int m_names = 0;  // for names the generator makes up

    // Where expressions are being written.
    struct Context {
        std::map<const bound::Source*, std::string> aliases;  // sources written under another alias
        // A block with grouping sets: the alias of its set number, and the
        // block whose GROUP BY keys are masked.
        std::string groupingSet;
        const bound::Block* grouped = nullptr;
        // A hierarchical block: how LEVEL, PRIOR and the paths are reached.
        const bound::Block* hierarchical = nullptr;
        enum class Hier { Outer, Start, Step, Leaf } hier = Hier::Outer;
        std::string parent, child;  // aliases in the recursive step
    };
    Context m_ctx;
};

}  // namespace suitedb::sql::sqlite
