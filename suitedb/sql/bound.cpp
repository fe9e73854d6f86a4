/*
 * Compares bound expressions for structural equality and walks the expressions of a bound tree
 * with a callback. Equality recurses between expressions and the ordering keys held by their
 * windows and WITHIN GROUP lists. The walkers go from query to block to expression, and back into
 * a query wherever an expression or a derived table holds one, so the callback sees nested levels
 * too.
 */
#include "bound.h"

namespace suitedb::sql::bound {

const char* typeName(Kind k) {
    switch (k) {
    case Kind::Number: return "NUMBER";
    case Kind::Text: return "CHAR";
    case Kind::Date: return "DATE";
    case Kind::Binary: return "BLOB";
    }
    return "?";
}

namespace {

bool sameKeys(const std::vector<OrderKey>& a, const std::vector<OrderKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].position != b[i].position || a[i].desc != b[i].desc || a[i].nullsFirst != b[i].nullsFirst) return false;
        // A key by position has no expression, so this must hold before either pointer is
        // followed.
        if (bool(a[i].expr) != bool(b[i].expr)) return false;
        if (a[i].expr && !sameExpr(*a[i].expr, *b[i].expr)) return false;
    }
    return true;
}

}  // namespace

// Sources, functions and routines are compared by address: one table's column read through two
// aliases differs. Of the type only the kind counts, so digits and lengths do not matter.
bool sameExpr(const Expr& a, const Expr& b) {
    if (a.node != b.node || a.text != b.text || a.index != b.index || a.source != b.source || a.fn != b.fn ||
        a.routine != b.routine || a.negated != b.negated || a.distinct != b.distinct || a.nullSafe != b.nullSafe ||
        a.hasElse != b.hasElse || a.quantifier != b.quantifier || a.type.kind != b.type.kind ||
        a.args.size() != b.args.size())
        return false;
    // Subqueries are never taken for one another.
    if (a.query || b.query) return false;
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        if (bool(a.args[i]) != bool(b.args[i])) return false;
        if (a.args[i] && !sameExpr(*a.args[i], *b.args[i])) return false;
    }
    if (bool(a.over) != bool(b.over)) return false;
    if (a.over) {
        if (a.over->frame != b.over->frame || a.over->partition.size() != b.over->partition.size()) return false;
        for (std::size_t i = 0; i < a.over->partition.size(); ++i)
            if (!sameExpr(*a.over->partition[i], *b.over->partition[i])) return false;
        if (!sameKeys(a.over->order, b.over->order)) return false;
    }
    return sameKeys(a.withinGroup, b.withinGroup);
}

// x.query is read after f returns, so a subquery that f replaces or removes is seen in its new
// state.
void walkExpr(Expr& e, const std::function<void(Expr&)>& f) {
    visit(e, [&](Expr& x) {
        f(x);
        if (x.query) walkQuery(*x.query, f);
    });
}

void walkBlock(Block& b, const std::function<void(Expr&)>& f) {
    // Derived tables are reached through the FROM tree, not through b.sources; a join is followed
    // into both sides before its ON condition.
    std::function<void(FromItem&)> from = [&](FromItem& item) {
        if (item.source && item.source->query) walkQuery(*item.source->query, f);
        if (item.left) from(*item.left);
        if (item.right) from(*item.right);
        if (item.on) walkExpr(*item.on, f);
    };
    for (auto& item : b.from) from(*item);
    for (auto& c : b.where) walkExpr(*c.expr, f);
    if (b.hierarchy) {
        if (b.hierarchy->start) walkExpr(*b.hierarchy->start, f);
        // START WITH may be null, but a hierarchy must have its CONNECT BY condition.
        walkExpr(*b.hierarchy->connect, f);
        for (auto& k : b.hierarchy->siblings) walkExpr(*k.expr, f);
        for (auto& p : b.hierarchy->paths) {
            walkExpr(*p.value, f);
            walkExpr(*p.separator, f);
        }
        for (auto& r : b.hierarchy->roots) walkExpr(*r, f);
    }
    for (auto& g : b.groupBy) walkExpr(*g, f);
    if (b.having) walkExpr(*b.having, f);
    for (auto& item : b.items) walkExpr(*item.expr, f);
}

void walkQuery(Query& q, const std::function<void(Expr&)>& f) {
    for (auto& t : q.terms) {
        if (t.block) walkBlock(*t.block, f);
        if (t.nested) walkQuery(*t.nested, f);
    }
    // Keys by position carry no expression and are skipped.
    for (auto& k : q.order)
        if (k.expr) walkExpr(*k.expr, f);
    if (q.offset) walkExpr(*q.offset, f);
    if (q.fetch) walkExpr(*q.fetch, f);
}

}  // namespace suitedb::sql::bound
