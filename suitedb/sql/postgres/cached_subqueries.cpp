// Correlated subqueries of a select list computed once per distinct key,
// as Oracle's scalar subquery caching does (writer.h says when).
#include "writer.h"

#include <algorithm>

namespace suitedb::sql::postgres {

// The entry for e exists only while block() writes the select list that holds it; otherwise the
// subquery is written in place. An entry of cache sq3 and number 2 reads "sq3"."v2", the alias
// cacheTable() gives that value.
std::string Writer::subquery(const Expr& e) {
    std::string direct = "(" + query(*e.query).sql + ")";
    auto it = m_cached.find(&e);
    if (it == m_cached.end()) return direct;
    const Cache& c = *it->second.first;
    std::string value = quoteIdent(c.name) + ".\"v" + std::to_string(it->second.second) + "\"";
    // When a key may be null, testing k1 alone is enough: the cache table holds no null key, so k1
    // is null just when the LEFT JOIN found no row, whichever key was the null one.
    if (c.keysNotNull) return value;
    // A null key is no key of the table: that row computes its own.
    return "(CASE WHEN " + quoteIdent(c.name) + ".\"k1\" IS NULL THEN " + direct + " ELSE " + value + " END)";
}

// Collects into out the subqueries of a select item that can be cached. perRow says whether this
// part is computed for each source row: in an aggregated block a subquery inside SUM(...)
// qualifies and one beside it does not.
void Writer::cacheable(const Expr& e, const bound::Block& b, std::vector<const Expr*>& out, bool perRow) {
    switch (e.node) {
    case Node::Subquery: {
        // Without outer columns there is no key to cache by, and outer[0] below needs at least
        // one.
        if (e.outer.empty() || !perRow) return;
        // All keys must come from one source, because a cache table takes its distinct keys from a
        // single alias.
        for (const bound::ColumnRef& r : e.outer)
            if (r.source != e.outer[0].source) return;
        // The source must be one of this block's own: a column of a block further out has no FROM
        // item here to join the cache to.
        for (const auto& s : b.sources)
            if (s.get() == e.outer[0].source) out.push_back(&e);
        return;
    }
    case Node::Aggregate:
        if (!e.args.empty()) cacheable(*e.args[0], b, out, true);
        return;
    case Node::Call:
        if (!e.args.empty()) cacheable(*e.args[0], b, out, perRow);
        return;
    case Node::Arith:
    case Node::Concat:
    case Node::Neg:
    case Node::Convert:
    case Node::Routine:
        for (const auto& a : e.args) cacheable(*a, b, out, perRow);
        return;
    default: return;
    }
}

// Tells whether the joins inside f can never null-extend s. In A LEFT JOIN B it holds for A and
// not for B; with an inner join the side that holds s decides.
bool Writer::preserved(const bound::FromItem& f, const bound::Source* s) {
    if (f.source) return f.source == s;
    if (f.join == "LEFT") return preserved(*f.left, s);
    if (f.join == "RIGHT") return preserved(*f.right, s);
    if (f.join == "FULL") return false;
    return preserved(*f.left, s) || preserved(*f.right, s);
}

// A condition on an aggregate's result can only run after grouping, so the view beneath still
// computes its rows in full; one on a grouping column can be moved below it by the server.
bool Writer::readsAggregate(const Expr& e, const bound::Source& s, const bound::Block& view) {
    bool reads = false;
    bound::visit(e, [&](const Expr& c) {
        if (c.node != Node::Column || c.source != &s) return;
        bound::visit(*view.items[std::size_t(c.index)].expr,
                     [&](const Expr& x) { reads = reads || x.node == Node::Aggregate; });
    });
    return reads;
}

// Must run before the block's views are written, since block() looks each of them up in
// m_filtered. A marked block counts as filtered itself, so the mark passes on to the views it
// reads.
void Writer::markFilteredViews(const bound::Block& b, const bound::Query* q) {
    const bool filtered = m_filtered.count(&b) || m_inExists || b.rowLimit >= 0 || b.hierarchy ||
                          (q && (q->fetch || q->offset)) || b.having;
    for (const auto& f : b.from)
        for (const bound::Source* s : f->sources()) {
            if (s->kind != bound::Source::Kind::Derived) continue;
            const bound::Query& view = *s->query;
            bool whole = !filtered && view.terms.size() == 1 && view.terms[0].block && !view.fetch && !view.offset;
            // An unaggregated view stays whole only if it is the sole FROM item and nothing
            // filters it; an aggregated one may also have conditions, provided those that read it
            // read an aggregate.
            if (whole && !view.terms[0].block->aggregated)
                whole = b.from.size() == 1 && f->source == s && b.where.empty();
            if (whole) {
                whole = f->source == s;
                for (const auto& w : b.where)
                    if (std::find(w.refs.begin(), w.refs.end(), s) != w.refs.end())
                        whole = whole && readsAggregate(*w.expr, *s, *view.terms[0].block);
            }
            if (!whole) markAll(view);
        }
}

void Writer::markAll(const bound::Query& q) {
    for (const auto& t : q.terms) {
        if (t.block) m_filtered.insert(t.block.get());
        if (t.nested) markAll(*t.nested);
    }
}

bool Writer::readsRownum(const Expr& e) {
    bool found = false;
    bound::visit(e, [&](const Expr& x) { found = found || x.node == Node::Rownum; });
    return found;
}

// ROWNUM is tested first because it numbers rows before the query's own ORDER BY applies. After
// that an own order hides the order of any view read, and without one an ordered view's order
// shows.
bool Writer::keepsRowOrder(const bound::Block& b, const bound::Query* q) {
    for (const auto& item : b.items)
        if (readsRownum(*item.expr)) return true;
    if (q && !q->order.empty()) return false;
    for (const auto& s : b.sources)
        if (s->kind == bound::Source::Kind::Derived && !s->query->order.empty()) return true;
    return false;
}

sqlite::Text Writer::block(const bound::Block& b, const bound::Query* q) {
    markFilteredViews(b, q);
    // Not where only some rows compute the select list: a ROWNUM or FETCH
    // limit, EXISTS, a view whose rows are filtered from outside; nor
    // where blocks are written another way, nor in a query that locks
    // its rows (the server locks no row of a DISTINCT or outer-joined
    // table), nor where the order of the block's rows shows.
    if (b.hierarchy || b.rowLimit >= 0 || !b.groupingSets.empty() || (q && (q->fetch || q->offset)) || m_inExists ||
        m_filtered.count(&b) || m_bound.statement.forUpdate || keepsRowOrder(b, q)) {
        numberRows(b, q);
        return sqlite::Writer::block(b, q);
    }
    std::vector<const Expr*> found;
    for (const auto& item : b.items) cacheable(*item.expr, b, found, !b.aggregated);
    // Nested blocks come through here while outer ones are still being written. Caches below this
    // index belong to those outer blocks and must be left alone.
    const std::size_t before = m_caches.size();
    for (const Expr* e : found) {
        const bound::Source* source = e->outer[0].source;
        const bound::FromItem* item = nullptr;
        for (const auto& f : b.from)
            for (const bound::Source* s : f->sources())
                if (s == source) item = f.get();
        if (!item) continue;
        Cache* c = nullptr;
        for (std::size_t i = before; i < m_caches.size(); ++i)
            if (m_caches[i]->source == source) c = m_caches[i].get();
        // Subqueries correlated to the same source share one table: with one reading A and another
        // A and B, it has keys k1 and k2 and values v1 and v2.
        if (!c) {
            m_caches.push_back(std::make_unique<Cache>(Cache{&b, source, item, {}, {}, "sq" + std::to_string(++m_names)}));
            c = m_caches.back().get();
        }
        for (const bound::ColumnRef& r : e->outer) {
            if (std::find(c->keys.begin(), c->keys.end(), r.index) != c->keys.end()) continue;
            c->keys.push_back(r.index);
            const auto* catalog = source->columns[std::size_t(r.index)].catalog;
            // A NOT NULL column still turns up null when an outer join null-extends its source,
            // hence the test of the joins as well.
            c->keysNotNull = c->keysNotNull && catalog && catalog->notNull && preserved(*item, source);
        }
        c->subqueries.push_back(e);
        m_cached[e] = {c, int(c->subqueries.size())};
    }
    // Needs the caches in place: orderedView() counts a cache of this block as a join.
    numberRows(b, q);
    sqlite::Text out = sqlite::Writer::block(b, q);
    // m_cached points into the caches, so its entries go before resize() destroys them.
    for (std::size_t i = before; i < m_caches.size(); ++i)
        for (const Expr* e : m_caches[i]->subqueries) m_cached.erase(e);
    m_caches.resize(before);
    return out;
}

std::string Writer::from(const bound::FromItem& f) {
    std::string sql = sqlite::Writer::from(f);
    // While cacheTable() writes this same block's FROM to find the keys, m_keysOf leaves the
    // caches out; otherwise each cache table would contain itself without end.
    for (const auto& c : m_caches)
        if (c->item == &f && c->block != m_keysOf) sql += " LEFT JOIN " + cacheTable(*c) + " ON " + cacheJoin(*c);
    return sql;
}

std::string Writer::cacheJoin(const Cache& c) {
    std::string sql;
    for (std::size_t k = 0; k < c.keys.size(); ++k)
        sql += std::string(k ? " AND " : "(") + quoteIdent(c.name) + ".\"k" + std::to_string(k + 1) + "\" = " +
               column(c.source, c.keys[k]);
    return sql + ")";
}

// The distinct keys are selected under the source's own alias and column names, so the subqueries'
// text, which refers to that alias, reads the key rows unchanged.
std::string Writer::cacheTable(const Cache& c) {
    const bound::Block& b = *c.block;
    std::set<const bound::Source*> needed{c.source};
    for (const auto& w : b.where) needed.insert(w.refs.begin(), w.refs.end());
    const bound::Block* saved = m_keysOf;
    m_keysOf = &b;
    std::string fromSql;
    for (const auto& item : b.from) {
        // A source outer-joined last to an item, that no condition reads,
        // adds no key: it is left out.
        const bound::FromItem* f = item.get();
        // Dropping the right side is harmless to the keys: a LEFT JOIN loses no left row, and
        // DISTINCT removes the repeats it would add.
        while (f->join == "LEFT") {
            bool read = false;
            for (const bound::Source* s : f->right->sources()) read = read || needed.count(s);
            if (read) break;
            f = f->left.get();
        }
        fromSql += (fromSql.empty() ? "" : ", ") + from(*f);
    }
    std::string keys, notNull, values;
    const std::string prefix = alias(c.source) + ".";
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
        std::string col = column(c.source, c.keys[k]);
        keys += (k ? ", " : "") + col + " AS " + col.substr(prefix.size());
        notNull += " AND " + col + " IS NOT NULL";
        values += (k ? ", " : "") + col + " AS \"k" + std::to_string(k + 1) + "\"";
    }
    std::string where;
    for (const auto& w : b.where) where += (where.empty() ? "" : " AND ") + expr(*w.expr);
    for (std::size_t i = 0; i < c.subqueries.size(); ++i)
        values += ", (" + query(*c.subqueries[i]->query).sql + ") AS \"v" + std::to_string(i + 1) + "\"";
    m_keysOf = saved;
    std::string distinct = "SELECT DISTINCT " + keys + " FROM " + fromSql + " WHERE " +
                           (where.empty() ? "true" : where) + notNull;
    // OFFSET 0 keeps the server from merging this select into the outer query, which would compute
    // the subqueries per row again.
    return "(SELECT " + values + " FROM (" + distinct + ") AS " + alias(c.source) + " OFFSET 0) AS " +
           quoteIdent(c.name);
}

}  // namespace suitedb::sql::postgres
