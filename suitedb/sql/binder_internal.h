// The binder's state, shared by its parts: bind_statements.cpp,
// bind_queries.cpp, bind_expressions.cpp, bind_conditions.cpp,
// bind_functions.cpp, grouping.cpp.
#pragma once

#include "ast.h"
#include "binder.h"
#include "bound.h"
#include "builtins.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace suitedb::sql {

using bound::ExprPtr;
using bound::Node;
using bound::Type;

// Where in a query block an expression stands.
enum class Clause { Select, Where, On, GroupBy, Having, Order, StartWith, ConnectBy, Other };

// Columns that JOIN ... USING merges: an unqualified name reaches the merged
// value, a qualified one is refused.
struct UsingColumn {
    std::string name;
    bound::ColumnRef left, right;
    std::string join;  // INNER LEFT RIGHT FULL
    std::set<const bound::Source*> sources;  // of the join it belongs to
};

// Names visible in one query block.
struct Scope {
    Scope* parent = nullptr;
    bound::Block* block = nullptr;
    int depth = 0;
    std::vector<bound::Source*> sources;
    std::vector<UsingColumn> usings;
    Clause clause = Clause::Other;
    bound::Conjunct* conjunct = nullptr;  // WHERE conjunct being bound
    int orDepth = 0;                       // inside OR or IN: (+) refused
    int aggregateDepth = 0;                // inside the argument of an aggregate of this block
    bool aggregateOwnRef = false;          // that argument names a column of this block
    int nestedAggregates = 0;              // aggregates found inside aggregates
    bool inPrior = false;                  // inside PRIOR in CONNECT BY
    bool priorUsed = false;
    bool hasAggregate = false;
};

// Sets a field of a scope for as long as it lives.
template <class T>
struct Setting {
    T& field;
    T saved;
    Setting(T& f, T value) : field(f), saved(f) { field = value; }
    ~Setting() { field = saved; }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;
};

class Binder {
public:
    Binder(const Catalog& catalog, const std::vector<std::string>& paramNames, const std::vector<Kind>& bindTypes);
    bound::Bound run(const ast::Stmt& stmt);

    // --- statements (bind_statements.cpp) ---
    void statement(const ast::Stmt& s, bound::Statement& out);
    void dml(const ast::Stmt& s, bound::Statement& out);
    ExprPtr store(ExprPtr v, const bound::Source& target, int column);
    void call(const ast::Stmt& s, bound::Statement& out);

    // --- queries (bind_queries.cpp) ---
    std::unique_ptr<bound::Query> query(const ast::Query& q, Scope* parent);
    std::unique_ptr<bound::Query> subquery(const ast::Query& q, Scope& sc);
    std::unique_ptr<bound::Block> block(const ast::Block& b, Scope* parent, const ast::Query& q,
                                        std::vector<bound::OrderKey>* order, bound::Query& out);
    std::unique_ptr<bound::FromItem> fromItem(const ast::TableRef& ref, Scope& sc, bound::Block& b);
    bound::Source* tableSource(const ast::TableRef& ref, Scope& sc, bound::Block& b);
    void where(const ast::Expr& e, Scope& sc, bound::Block& b);
    void selectList(const ast::Block& b, Scope& sc, bound::Block& out, std::vector<int>& itemPosition);
    void groupBy(const ast::Block& b, Scope& sc, bound::Block& out);
    void orderBy(const ast::Query& q, Scope& sc, const std::vector<int>& itemPosition, const ast::Block& astBlock,
                 std::vector<bound::OrderKey>& out, const std::vector<bound::ResultColumn>& cols);
    void hierarchy(const ast::Block& b, Scope& sc, bound::Block& out);
    void compound(const ast::Query& q, bound::Query& out, std::vector<std::unique_ptr<bound::Query>>& parts);
    int newSourceId() { return ++m_sourceIds; }

    // --- expressions (bind_expressions.cpp) ---
    ExprPtr expr(const ast::Expr& e, Scope& sc);
    ExprPtr condition(const ast::Expr& e, Scope& sc);  // a condition: ORA-00920 for a value
    ExprPtr value(const ast::Expr& e, Scope& sc);      // a value: a condition is refused
    ExprPtr name(const ast::Expr& e, Scope& sc);
    ExprPtr column(const bound::Source& s, int index, const Scope& found, Scope& sc);
    ExprPtr literalNumber(const std::string& text, bool negate, const ast::Expr& at);
    ExprPtr arith(const ast::Expr& e, Scope& sc);
    ExprPtr concat(std::vector<ExprPtr> parts);
    ExprPtr caseExpr(const ast::Expr& e, Scope& sc);
    ExprPtr scalarSubquery(const ast::Expr& e, Scope& sc);
    ExprPtr interval(const ast::Expr& e);
    ExprPtr prior(const ast::Expr& e, Scope& sc);

    // --- functions (bind_functions.cpp) ---
    ExprPtr function(const ast::Expr& e, Scope& sc);
    ExprPtr builtin(const ast::Expr& e, const std::string& name, Scope& sc);
    ExprPtr aggregate(const ast::Expr& e, const Builtin& fn, Scope& sc);
    ExprPtr analytic(const ast::Expr& e, const Builtin& fn, Scope& sc);
    std::unique_ptr<bound::Window> window(const ast::Window& w, Scope& sc);
    void typeCall(bound::Expr& call, const Builtin& fn);
    ExprPtr decode(const ast::Expr& e, Scope& sc);
    ExprPtr nvl2(const ast::Expr& e, Scope& sc);
    ExprPtr trim(const ast::Expr& e, Scope& sc);
    ExprPtr cast(const ast::Expr& e, Scope& sc);
    ExprPtr extract(const ast::Expr& e, Scope& sc);
    ExprPtr hierarchical(const ast::Expr& e, const std::string& name, Scope& sc);
    ExprPtr routineCall(const RoutineInfo& r, const std::vector<ast::ExprPtr>& args, Scope& sc);
    const RoutineInfo* findRoutine(const std::vector<std::string>& parts) const;

    // --- grouping (grouping.cpp) ---
    void checkGrouping(bound::Block& b, bound::Query* q);
    void checkDistinctOrder(const bound::Block& b, std::vector<bound::OrderKey>& order);

    // --- comparisons (bind_conditions.cpp) ---
    ExprPtr compare(const ast::Expr& e, Scope& sc);
    ExprPtr quantified(const ast::Expr& e, Scope& sc);
    ExprPtr inExpr(const ast::Expr& e, Scope& sc);

    // --- conversions (bind_expressions.cpp) ---
    static ExprPtr convert(ExprPtr v, Kind to);
    static void unify(ExprPtr& a, ExprPtr& b);
    static Type commonType(std::vector<ExprPtr*> values, bool strict);

    [[noreturn]] static void unimplemented(const std::string& what);
    [[noreturn]] static void invalidIdentifier(const ast::Expr& e);

    const Catalog& m_catalog;
    const std::vector<std::string>& m_paramNames;
    const std::vector<Kind>& m_bindTypes;
    std::map<std::string, int> m_params;
    std::map<std::string, const RoutineInfo*> m_routines;
    bound::Bound m_out;
    int m_sourceIds = 0;
    // Scalar subqueries being bound, innermost last, with their depth: the
    // columns of enclosing blocks they read are collected on them.
    std::vector<std::pair<bound::Expr*, int>> m_subqueries;
    // Visible WITH queries, innermost last.
    struct CteDef {
        const ast::Cte* cte;
        std::size_t groupEnd;  // end of the entries of its WITH
        bool hidden = false;   // not visible: its own query, or an earlier one of its WITH, is being bound
        bool binding = false;  // its own query is being bound
    };
    std::vector<CteDef> m_ctes;
    bound::Source* cteSource(const ast::TableRef& ref, std::unique_ptr<bound::Source>& src);
};

std::string quotedDotted(const std::vector<std::string>& parts);
std::string dotted(const std::vector<std::string>& parts);

}  // namespace suitedb::sql
