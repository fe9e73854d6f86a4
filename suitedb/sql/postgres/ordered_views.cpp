// A query that only filters an ordered inline view keeps the view's order
// through the joins the server makes of it (writer.h).
#include "writer.h"

namespace suitedb::sql::postgres {

// Returns the view whose order must be restated, or null. Only a condition or a cache table of
// this block calls for that.
const bound::Source* Writer::orderedView(const bound::Block& b, const bound::Query* q) const {
    if (!q || !q->order.empty() || b.from.size() != 1 || !b.from[0]->source || b.distinct || b.aggregated ||
        !b.groupBy.empty() || b.hierarchy || !b.groupingSets.empty())
        return nullptr;
    bool joined = !b.where.empty();
    for (const auto& c : m_caches) joined = joined || c->block == &b;
    const bound::Source* s = b.from[0]->source;
    if (!joined || s->kind != bound::Source::Kind::Derived || s->query->order.empty()) return nullptr;
    return s;
}

// An order key without a position is not among the view's columns and cannot be named from
// outside, so the rows are numbered instead. Must run before source() and keptOrder(), which read
// m_numbered.
void Writer::numberRows(const bound::Block& b, const bound::Query* q) {
    if (const bound::Source* s = orderedView(b, q))
        for (const bound::OrderKey& k : s->query->order)
            if (!k.position) m_numbered.insert(s);
}

// Sorts by the row number if there is one, else by the view's columns; positions count from 1 and
// column() from 0.
std::string Writer::keptOrder(const bound::Block& b, const bound::Query* q) {
    const bound::Source* s = orderedView(b, q);
    if (!s) return "";
    if (m_numbered.count(s)) return alias(s) + ".\"ora$n\"";
    std::string order;
    for (const bound::OrderKey& k : s->query->order) {
        const Type& t = s->query->columns[std::size_t(k.position - 1)].type;
        std::string key = column(s, k.position - 1);
        if (t.known && t.kind == Kind::Text) key = "(" + key + ")" + kSortCollation;
        order += (order.empty() ? "" : ", ") + key + orderSuffix(k, t.kind);
    }
    return order;
}

}  // namespace suitedb::sql::postgres
