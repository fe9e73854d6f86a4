// Random Oracle statements over the demo's tables and DUAL, valid and
// invalid, from a seed: the same seed gives the same statements.
#pragma once

#include "oracle.h"
#include "tree.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace difffuzz {

// Statements run in order on one connection and then rolled back.
struct Case {
    std::vector<Node> statements;
    bool valid = true;  // meant to be valid Oracle (it may still fail at run time)
    std::string family;
};

// What an expression may refer to.
struct Scope {
    std::vector<Node> atoms;  // columns, or the group keys of a grouped block
    std::vector<Node> raw;    // the rows' columns, inside aggregates
    std::vector<Node> key;    // a unique key of the rows, to make orders total
    bool aggregates = false;  // aggregate calls allowed (grouped select list, HAVING)
    bool analytics = false;   // analytic calls allowed (select list)
    int nesting = 0;          // subqueries around
};

// A source of rows: a table (a large one narrowed) or a derived table of
// extreme values.
struct Source {
    Node from;
    Node where;
    Scope scope;
};

Scope tableScope(const Table& t, const std::string& alias);
void join(Scope& into, const Scope& other);
Node tableRef(const Table& t, const std::string& alias);
Node fromDual();
Node whereClause(Node c);
Node selectList(std::vector<Node> items);
Node orderByAll(std::size_t columns, bool descending = false);
// SELECT list FROM from [where] [rest...]
Node select(Node list, Node from, Node where, Node group = Node{}, Node order = Node{});

class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_rng(seed) {}
    Case next();

    // Expressions.
    Node expr(Kind kind, int depth, Scope& s);
    Node cond(int depth, Scope& s);
    Node item(int depth, Scope& s);  // a select list item, inexact functions allowed on top
    Node literal(Kind kind);
    Node nullOf(Kind kind);
    Node callOf(const Function& f, Kind kind, int depth, Scope& s);
    Node numberFormat();
    Node dateFormat();

    // Statements, one family each (statements.cpp).
    Case dualExpressions();
    Case builtinWalk();
    Case arithmetic();
    Case tableExpressions();
    Case grouping();
    Case analytic();
    Case joins();
    Case subqueries();
    Case setOperations();
    Case hierarchy();
    Case rownum();
    Case dml();
    void invalidate(Case& c);

    int pick(int n) { return n <= 0 ? 0 : int(m_rng() % std::uint64_t(n)); }
    bool chance(double p) { return double(m_rng() % 1000000) < p * 1000000.0; }
    template <class T>
    const T& any(const std::vector<T>& v) {
        return v[std::size_t(pick(int(v.size())))];
    }
    Kind anyKind() { return std::vector<Kind>{Kind::Number, Kind::Number, Kind::Text, Kind::Text, Kind::Date}[std::size_t(pick(5))]; }

    // Blocks.
    Node scalarSubquery(Kind kind, int depth, Scope& s);
    // A derived table of ordinary, extreme and null values: N, T (VARCHAR2),
    // D, C (CHAR(4)) and K (1, 2...), with its scope.
    Node valuesTable(const std::string& alias, int rows, Scope& scope);

    std::string alias(const std::string& base) { return base + std::to_string(++m_aliases); }
    Node arithmeticExpr(int depth);

private:
    Node atomOf(Kind kind, Scope& s, bool& found);
    Node number(int depth, Scope& s);
    Node text(int depth, Scope& s);
    Node date(int depth, Scope& s);
    Node caseExpr(Kind kind, int depth, Scope& s);
    Node decode(Kind kind, int depth, Scope& s);
    Node aggregate(Kind kind, int depth, Scope& s);
    Node aggregateOf(const Function& f, Kind kind, int depth, Scope& s);
    Node analyticCall(Kind kind, int depth, Scope& s);
    Node analyticOf(const Function& f, Kind kind, int depth, Scope& s);
    Source source(int depth);
    Node argument(char code, Kind common, int depth, Scope& s, bool& inexact);
    const Function* functionFor(Kind kind, Function::Class cls);
    const Function* chooseFunction(const std::vector<const Function*>& fit);

    std::mt19937_64 m_rng;
    int m_aliases = 0;
};

}  // namespace difffuzz
