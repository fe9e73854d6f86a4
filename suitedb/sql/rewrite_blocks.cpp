// Blocks that Oracle evaluates in two steps, split into two blocks:
// ROWNUM limits taken before grouping or DISTINCT, and nested aggregates.
#include "rewrites.h"

#include "suitedb/sql/error.h"

namespace suitedb::sql {

using namespace rewriting;

namespace {

bool containsAggregateOf(bound::Expr& e, const bound::Block* b) {
    bool found = false;
    bound::visit(e, [&](bound::Expr& x) { found = found || (x.node == bound::Node::Aggregate && x.block == b); });
    return found;
}

}  // namespace

// SELECT COUNT(*) FROM t WHERE ROWNUM <= 3: Oracle numbers the rows before
// it groups them, so the first three rows are a block of their own.
void limitBeforeGroup(bound::Block& b, int& sourceIds) {
    if (b.rowLimit < 0 || !(b.aggregated || b.distinct) || b.hierarchy) return;
    Split s = split(b, sourceIds);
    for (auto& item : b.items) redirect(*item.expr, s);
    for (auto& g : b.groupBy) redirect(*g, s);
    if (b.having) redirect(*b.having, s);
    if (s.inner->items.empty()) {
        auto one = std::make_unique<bound::Expr>(bound::Node::Literal, bound::Type::integer(1));
        one->text = "1";
        one->literal = true;
        addColumn(s, std::move(one), "C1");
    }
    finish(s, b);
}

// MAX(COUNT(*)) ... GROUP BY x: the inner aggregates over the groups, the
// outer ones over their results, as one group.
void nestedAggregates(bound::Block& b, int& sourceIds) {
    if (!b.aggregated || b.groupBy.empty()) return;
    bool nested = false;
    for (auto& item : b.items)
        bound::visit(*item.expr, [&](bound::Expr& x) {
            if (x.node == bound::Node::Aggregate && x.block == &b)
                for (auto& a : x.args)
                    if (a && containsAggregateOf(*a, &b)) nested = true;
        });
    if (!nested) return;
    Split s = split(b, sourceIds);
    bound::Block& in = *s.inner;
    in.groupBy = std::move(b.groupBy);
    in.groupingSets = std::move(b.groupingSets);
    in.having = std::move(b.having);
    in.aggregated = true;
    b.groupBy.clear();
    b.groupingSets.clear();
    // Every aggregate inside an aggregate moves in; the outer aggregates
    // then read its column.
    int moved = 0;
    std::function<void(bound::ExprPtr&, bool)> lift = [&](bound::ExprPtr& e, bool insideOuter) {
        if (!e) return;
        if (e->node == bound::Node::Aggregate && e->block == &b) {
            if (insideOuter) {
                e->block = &in;
                e = addColumn(s, std::move(e), "C" + std::to_string(++moved));
                return;
            }
            bool hasInner = false;
            for (auto& a : e->args) hasInner = hasInner || (a && containsAggregateOf(*a, &b));
            if (!hasInner) throw Error(937, "not a single-group group function");
            for (auto& a : e->args) lift(a, true);
            return;
        }
        for (auto& a : e->args) lift(a, insideOuter);
    };
    for (auto& item : b.items) lift(item.expr, false);
    // Anything else of the grouped rows has no single value any more.
    for (auto& item : b.items)
        bound::visit(*item.expr, [&](bound::Expr& x) {
            if (x.node == bound::Node::Column && s.moved.count(x.source))
                throw Error(937, "not a single-group group function");
        });
    for (auto& item : b.items) redirect(*item.expr, s);
    finish(s, b);
}

}  // namespace suitedb::sql
