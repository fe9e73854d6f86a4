// Oracle's grouping rules, checked on a bound block: outside aggregates a
// grouped query reads only its GROUP BY expressions (ORA-00979), a query
// aggregated without GROUP BY reads no column at all (ORA-00937), and
// SELECT DISTINCT orders only by what it selects (ORA-01791).
#include "binder_internal.h"

#include <algorithm>

namespace suitedb::sql {

namespace {

bool owns(const bound::Block& b, const bound::Source* s) {
    for (const auto& own : b.sources)
        if (own.get() == s) return true;
    return false;
}

}  // namespace

void Binder::checkGrouping(bound::Block& b, bound::Query* q) {
    auto fail = [&]() {
        if (b.groupBy.empty()) throw Error(937, "not a single-group group function");
        throw Error(979, "not a GROUP BY expression");
    };
    auto keyOf = [&](const bound::Expr& e) {
        for (std::size_t k = 0; k < b.groupBy.size(); ++k)
            if (bound::sameExpr(e, *b.groupBy[k])) return int(k);
        return -1;
    };
    // A subquery may read the block's columns only where they are grouped.
    auto correlated = [&](bound::Query& sub) {
        bound::walkQuery(sub, [&](bound::Expr& x) {
            if (x.node != Node::Column || !owns(b, x.source)) return;
            bool grouped = false;
            for (const auto& g : b.groupBy)
                grouped = grouped || (g->node == Node::Column && g->source == x.source && g->index == x.index);
            if (!grouped) fail();
        });
    };
    std::function<void(bound::Expr&)> check = [&](bound::Expr& e) {
        if (int k = keyOf(e); k >= 0) {
            e.groupKey = k;
            return;
        }
        switch (e.node) {
        case Node::Aggregate:
            if (e.block == &b) return;
            break;
        case Node::Column:
            if (owns(b, e.source)) fail();
            return;
        case Node::Rownum:
        case Node::Level:
        case Node::IsLeaf:
        case Node::Path:
        case Node::Root: fail(); return;
        case Node::Grouping: {
            int k = keyOf(*e.args[0]);
            if (k < 0) fail();
            e.index = k;
            return;
        }
        default: break;
        }
        for (auto& a : e.args)
            if (a) check(*a);
        if (e.over) {
            for (auto& p : e.over->partition) check(*p);
            for (auto& o : e.over->order)
                if (o.expr) check(*o.expr);
        }
        if (e.query) correlated(*e.query);
    };
    for (auto& item : b.items) check(*item.expr);
    if (b.having) check(*b.having);
    if (q)
        for (auto& k : q->order)
            if (k.expr) check(*k.expr);
}

void Binder::checkDistinctOrder(const bound::Block& b, std::vector<bound::OrderKey>& order) {
    for (bound::OrderKey& k : order) {
        if (!k.expr) continue;
        for (std::size_t i = 0; i < b.items.size() && k.expr; ++i)
            if (bound::sameExpr(*k.expr, *b.items[i].expr)) {
                k.position = int(i) + 1;
                k.expr.reset();
            }
        if (k.expr) throw Error(1791, "not a SELECTed expression");
    }
}

}  // namespace suitedb::sql
