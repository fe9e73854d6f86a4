// The SQLite generator's state, shared by its parts: write_expressions.cpp,
// write_functions.cpp, write_queries.cpp, write_hierarchy.cpp,
// write_statements.cpp. It writes a bound, rewritten statement as SQLite
// text calling the runtime functions (suitedb/runtime); it decides nothing
// about Oracle's meaning, only how SQLite says it.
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
    explicit Writer(const bound::Bound& b);
    Translation run();

    // --- statements (write_statements.cpp) ---
    std::string dml(const bound::Statement& s);
    void blockSteps(const bound::Statement& s, std::vector<std::string>& steps);
    std::string store(const Expr& e);

    // --- queries (write_queries.cpp) ---
    Text query(const bound::Query& q);
    Text block(const bound::Block& b, const bound::Query* q);
    std::string from(const bound::FromItem& f);
    std::string source(const bound::Source& s);
    std::string orderKey(const bound::OrderKey& k, const bound::Query& q);
    std::string positionKey(int pos, const Type& col) const;
    static std::string orderSuffix(const bound::OrderKey& k, Kind kind);
    std::string rowLimits(const bound::Query& q);

    // --- hierarchies (write_hierarchy.cpp) ---
    std::string hierarchy(const bound::Block& b, const bound::Source& s);

    // --- expressions (write_expressions.cpp) ---
    std::string expr(const Expr& e);
    std::string plain(const Expr& e);
    std::string column(const bound::Source* s, int index) const;
    std::string alias(const bound::Source* s) const;
    std::string literal(const Expr& e) const;
    std::string compare(const Expr& a, const std::string& op, const Expr& b);
    std::string compareText(const Expr& a, std::string as, const std::string& op, const Expr& b, std::string bs);
    std::string arith(const Expr& e);
    std::string concat(const Expr& e);
    std::string like(const Expr& e);
    std::string inList(const Expr& e);
    std::string inQuery(const Expr& e);
    std::string quantified(const Expr& e);
    std::string caseExpr(const Expr& e);
    std::string subquery(const Expr& e);
    std::string convert(const Expr& e);
    std::string sortKey(const Expr& e);
    static bool narrow(const Expr& e);
    static bool needsExactOrder(const Expr& a, const Expr& b);
    std::string constantKey(const Expr& e, const std::string& key) const;

    // --- functions (write_functions.cpp) ---
    std::string call(const Expr& e);
    std::string aggregate(const Expr& e);
    std::string analytic(const Expr& e);
    std::string window(const bound::Window& w);
    std::string form(const char* writing, const std::vector<std::string>& args);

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
