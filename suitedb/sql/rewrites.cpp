// The rewrite driver and the helpers the passes share.
#include "rewrites.h"

#include <algorithm>
#include <map>
#include <set>

namespace suitedb::sql {

namespace rewriting {

// Leaves outer half built: its select list, grouping and HAVING still point at the moved sources,
// and its FROM stays empty until finish(). The caller redirects those expressions in between.
Split split(bound::Block& outer, int& sourceIds) {
    Split s;
    s.inner = std::make_unique<bound::Block>();
    bound::Block& in = *s.inner;
    in.sources = std::move(outer.sources);
    in.from = std::move(outer.from);
    in.where = std::move(outer.where);
    in.rowLimit = outer.rowLimit;
    in.depth = outer.depth + 1;
    outer.sources.clear();
    outer.from.clear();
    outer.where.clear();
    outer.rowLimit = -1;
    auto derived = std::make_unique<bound::Source>();
    derived->kind = bound::Source::Kind::Derived;
    derived->id = ++sourceIds;
    derived->query = std::make_unique<bound::Query>();
    s.derived = derived.get();
    for (const auto& src : in.sources) s.moved.insert(src.get());
    s.query = derived->query.get();
    outer.sources.push_back(std::move(derived));
    return s;
}

bound::ExprPtr addColumn(Split& s, bound::ExprPtr value, const std::string& name) {
    bound::Type t = value->type;
    // Taken before the push. The inner items, the derived source's columns and the query's columns
    // grow together, so this one index fits all three.
    int index = int(s.inner->items.size());
    s.inner->items.push_back({std::move(value), name});
    s.derived->columns.push_back({name, t, nullptr});
    s.query->columns.push_back({name, t});
    auto c = std::make_unique<bound::Expr>(bound::Node::Column, t);
    c->source = s.derived;
    c->index = index;
    return c;
}

// A moved column gets one inner item however often it is read: the first read, with nothing
// selected yet, adds item 0 named C1, and later reads find index 0 in s.columns.
void redirect(bound::Expr& e, Split& s) {
    Split& st = s;
    auto target = [&](const bound::Source* src, int index) {
        auto key = std::make_pair(src, index);
        auto it = st.columns.find(key);
        if (it != st.columns.end()) return it->second;
        auto col = std::make_unique<bound::Expr>(bound::Node::Column, src->columns[std::size_t(index)].type);
        col->source = src;
        col->index = index;
        int k = int(s.inner->items.size());
        addColumn(s, std::move(col), "C" + std::to_string(k + 1));
        st.columns[key] = k;
        return k;
    };
    bound::walkExpr(e, [&](bound::Expr& x) {
        if (x.node == bound::Node::Column && st.moved.count(x.source)) {
            // The index goes first, because target() still needs the old source.
            x.index = target(x.source, x.index);
            x.source = s.derived;
        }
        // These go through the same lookup, so a reference listed here and a Column node for the
        // same column end at the same inner item.
        for (bound::ColumnRef& r : x.outer)
            if (st.moved.count(r.source)) {
                r.index = target(r.source, r.index);
                r.source = s.derived;
            }
    });
}

// Comes last: the inner block passes to the derived query and s.inner is null afterwards, so
// addColumn() and redirect() can no longer be used on s.
void finish(Split& s, bound::Block& outer) {
    s.query->terms.push_back({std::move(s.inner), nullptr});
    auto item = std::make_unique<bound::FromItem>();
    item->source = s.derived;
    outer.from.clear();
    outer.from.push_back(std::move(item));
}

}  // namespace rewriting

namespace {

struct Passes {
    int sourceIds = 0;

    void query(bound::Query& q) {
        for (auto& t : q.terms) {
            if (t.block) block(*t.block);
            if (t.nested) query(*t.nested);
        }
        for (auto& k : q.order)
            if (k.expr) expr(*k.expr);
    }

    void expr(bound::Expr& e) {
        bound::visit(e, [&](bound::Expr& x) {
            if (x.query) query(*x.query);
        });
    }

    void block(bound::Block& b) {
        for (auto& s : b.sources)
            if (s->query) query(*s->query);
        for (auto& c : b.where) expr(*c.expr);
        for (auto& item : b.items) expr(*item.expr);
        if (b.having) expr(*b.having);
        for (auto& g : b.groupBy) expr(*g);
        if (b.hierarchy) {
            if (b.hierarchy->start) expr(*b.hierarchy->start);
            expr(*b.hierarchy->connect);
        }
        std::vector<bound::FromItem*> items;
        for (auto& f : b.from) items.push_back(f.get());
        while (!items.empty()) {
            bound::FromItem* f = items.back();
            items.pop_back();
            if (f->on) expr(*f->on);
            if (f->left) items.push_back(f->left.get());
            if (f->right) items.push_back(f->right.get());
        }
        // The order matters. outerJoins needs the block's own FROM and WHERE, which a split moves
        // away. For MAX(COUNT(*)) with ROWNUM <= 10 and GROUP BY x, limitBeforeGroup puts the
        // limit below the grouping; if nestedAggregates ran first, the limit would move into the
        // block that groups, and limitBeforeGroup would find -1 here.
        outerJoins(b);
        limitBeforeGroup(b, sourceIds);
        nestedAggregates(b, sourceIds);
    }
};

}  // namespace

void rewrite(bound::Bound& b) {
    Passes p;
    // New derived sources continue the statement's numbering: with sourceIds at 4, the first split
    // gets 5.
    p.sourceIds = b.sourceIds;
    std::function<void(bound::Statement&)> statement = [&](bound::Statement& s) {
        if (s.query) p.query(*s.query);
        for (auto& v : s.values) p.expr(*v);
        for (auto& w : s.where) p.expr(*w);
        for (auto& a : s.args) p.expr(*a);
        for (auto& child : s.body) statement(*child);
    };
    statement(b.statement);
}

}  // namespace suitedb::sql
