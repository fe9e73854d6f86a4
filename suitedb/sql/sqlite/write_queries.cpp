// Queries as SQLite text: compound queries, blocks with their FROM items,
// grouping sets, ORDER BY with Oracle's order of nulls and text, ROWNUM
// limits taken before ordering, FETCH FIRST after it.
#include "writer.h"

#include "../dictionary.h"
#include "suitedb/sql/error.h"

namespace suitedb::sql::sqlite {

// What ORDER BY sorts the result column at `pos` by.
std::string Writer::positionKey(int pos, const Type& col) const {
    if (col.kind == Kind::Number && col.known &&
        !((col.precision > 0 && col.precision <= 15) || (col.integral && col.digits > 0 && col.digits <= 18)))
        return "ora_num_key(\"c" + std::to_string(pos) + "\")";
    return std::to_string(pos);
}

std::string Writer::orderKey(const bound::OrderKey& k, const bound::Query& q) {
    if (k.position) {
        const Type& t = q.columns[std::size_t(k.position - 1)].type;
        return positionKey(k.position, t) + orderSuffix(k, t.kind);
    }
    return constantKey(*k.expr, sortKey(*k.expr)) + orderSuffix(k, k.expr->type.kind);
}

// OFFSET n ROWS and FETCH FIRST n ROWS ONLY: whole numbers of rows, none
// when negative.
std::string Writer::rowLimits(const bound::Query& q) {
    if (!q.fetch && !q.offset) return "";
    auto rows = [&](const Expr& e) { return "max(0, coalesce(CAST(ora_trunc(" + expr(e) + ") AS INTEGER), 0))"; };
    std::string sql = " LIMIT " + (q.fetch ? rows(*q.fetch) : std::string("-1"));
    if (q.offset) sql += " OFFSET " + rows(*q.offset);
    return sql;
}

Text Writer::query(const bound::Query& q) {
    if (q.terms.size() == 1 && q.terms[0].block) return block(*q.terms[0].block, &q);
    std::vector<Text> outs;
    for (const auto& term : q.terms) outs.push_back(term.block ? block(*term.block, nullptr) : query(*term.nested));
    Text out;
    for (std::size_t t = 0; t < outs.size(); ++t) {
        if (t) out.sql += " " + std::string(q.ops[t - 1] == "MINUS" ? "EXCEPT" : q.ops[t - 1]) + " ";
        out.sql += outs[t].simple ? outs[t].sql : "SELECT * FROM " + derived(outs[t].sql);
    }
    out.simple = outs.size() > 1 ? false : outs[0].simple;
    if (!q.order.empty()) {
        std::string order;
        bool keyed = false;
        for (std::size_t i = 0; i < q.order.size(); ++i) {
            const bound::OrderKey& k = q.order[i];
            std::string key = positionKey(k.position, q.columns[std::size_t(k.position - 1)].type);
            keyed = keyed || key != std::to_string(k.position);
            order += (i ? ", " : "") + key + orderSuffix(k, q.columns[std::size_t(k.position - 1)].type.kind);
        }
        // A compound query sorts by its columns only: keys need a wrapper.
        out.sql = keyed ? "SELECT * FROM " + derived(out.sql) + " ORDER BY " + order : out.sql + " ORDER BY " + order;
        out.simple = false;
    }
    std::string limits = rowLimits(q);
    if (!limits.empty()) {
        out.sql += limits;
        out.simple = false;
    }
    return out;
}

std::string Writer::from(const bound::FromItem& f) {
    if (f.source) return source(*f.source);
    std::string l = from(*f.left), r = from(*f.right);
    if (f.join == ",") return l + ", " + r;
    if (f.join == "CROSS") return l + " CROSS JOIN " + r;
    std::string sql = l + " " + (f.join == "INNER" ? std::string("JOIN") : f.join + " JOIN") + " " + r;
    if (f.on) sql += " ON " + expr(*f.on);
    return sql;
}

std::string Writer::source(const bound::Source& s) {
    std::string as = " AS " + alias(&s);
    switch (s.kind) {
    case bound::Source::Kind::Table: return tableName(s) + as;
    case bound::Source::Kind::Dual: return "(SELECT 'X' AS \"DUMMY\")" + as;
    case bound::Source::Kind::Derived: return "(" + query(*s.query).sql + ")" + as;
    case bound::Source::Kind::Dictionary: {
        // NLS_SESSION_PARAMETERS: the session's values, from the runtime.
        std::string sql;
        for (const char* p : nlsSessionParameters())
            sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT " + quoteText(p) + " AS \"c1\", " + nlsValue(p) +
                   " AS \"c2\"";
        return "(" + sql + ")" + as;
    }
    }
    return "";
}

Text Writer::block(const bound::Block& b, const bound::Query* q) {
    Context saved = m_ctx;
    struct Restore {
        Context& ctx;
        Context saved;
        ~Restore() { ctx = std::move(saved); }
    } restore{m_ctx, saved};
    m_ctx.grouped = nullptr;
    m_ctx.groupingSet.clear();
    if (b.hierarchy) {
        m_ctx.hierarchical = &b;
        m_ctx.hier = Context::Hier::Outer;
    }

    std::string fromSql;
    for (std::size_t i = 0; i < b.from.size(); ++i) {
        const bound::FromItem& f = *b.from[i];
        std::string item = b.hierarchy && f.source ? hierarchy(b, *f.source) + " AS " + alias(f.source) : from(f);
        fromSql += (i ? ", " : "") + item;
    }
    std::vector<std::string> where;
    for (const auto& c : b.where) where.push_back(expr(*c.expr));

    // Grouping sets: each row joins every set's number; a key left out of a
    // set reads null in it, and the set's number is grouped by too.
    if (!b.groupingSets.empty()) {
        std::string sets, name = "tg" + std::to_string(++m_names);
        for (unsigned m : b.groupingSets)
            sets += (sets.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(m) + " AS \"g\"";
        fromSql += ", (" + sets + ") AS " + quoteIdent(name);
        m_ctx.grouped = &b;
        m_ctx.groupingSet = quoteIdent(name) + ".\"g\"";
    }

    Text out;
    std::string sql = std::string("SELECT ") + (b.distinct ? "DISTINCT " : "");
    const int cachedBefore = m_cachedSubqueries;
    for (std::size_t i = 0; i < b.items.size(); ++i)
        sql += (i ? ", " : "") + selectItem(*b.items[i].expr) + " AS \"c" + std::to_string(i + 1) + "\"";
    const bool cachedInItems = m_cachedSubqueries != cachedBefore;
    sql += " FROM " + fromSql;
    if (!where.empty()) {
        sql += " WHERE ";
        for (std::size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : "") + where[i];
    }
    if (!b.groupBy.empty()) {
        std::vector<std::string> keys;
        if (m_ctx.grouped) keys.push_back(m_ctx.groupingSet);
        unsigned any = 0;
        for (unsigned m : b.groupingSets) any |= m;
        for (std::size_t k = 0; k < b.groupBy.size(); ++k) {
            std::string key = constantKey(*b.groupBy[k], expr(*b.groupBy[k]));
            if (any & (1u << k))
                key = "(CASE WHEN (" + m_ctx.groupingSet + " & " + std::to_string(1u << k) + ") <> 0 THEN NULL ELSE " +
                      key + " END)";
            keys.push_back(key);
        }
        sql += " GROUP BY ";
        for (std::size_t i = 0; i < keys.size(); ++i) sql += (i ? ", " : "") + keys[i];
    }
    if (b.having) sql += " HAVING " + expr(*b.having);

    // ORDER BY of a query of one block: positions, or expressions over its
    // sources.
    std::string orderSql;
    if (q)
        for (std::size_t i = 0; i < q->order.size(); ++i) orderSql += (i ? ", " : "") + orderKey(q->order[i], *q);
    // Oracle's own orders where the query gives none: a hierarchy depth
    // first, each row before its children; grouping sets as its sort makes
    // them, each ROLLUP total after the rows it sums, each CUBE total before.
    std::string naturalOrder;
    if (b.hierarchy && !b.aggregated) naturalOrder = alias(b.from[0]->source) + ".\"ora$path\"";
    if (!b.groupingSets.empty()) {
        for (std::size_t k = 0; k < b.groupBy.size(); ++k) {
            std::string bit = std::to_string(1u << k);
            std::string key = constantKey(*b.groupBy[k], sortKey(*b.groupBy[k]));
            naturalOrder += std::string(naturalOrder.empty() ? "" : ", ") + "((" + m_ctx.groupingSet + " & " + bit +
                            ") <> 0)" + (b.cubeKeys & (1u << k) ? " DESC" : "") + ", (CASE WHEN (" + m_ctx.groupingSet + " & " + bit + ") <> 0 THEN NULL ELSE " + key +
                            " END)" + (b.groupBy[k]->type.kind == Kind::Text ? textOrder() : "") +
                            " ASC NULLS LAST";
        }
    }
    if (orderSql.empty() && naturalOrder.empty()) naturalOrder = keptOrder(b, q);
    if (b.rowLimit >= 0) {
        // Oracle numbers the rows before it sorts them. OFFSET 0 keeps
        // SQLite from merging this block into an enclosing one, which would
        // number the rows after the enclosing ORDER BY.
        if (!naturalOrder.empty()) sql += " ORDER BY " + naturalOrder;
        sql += " LIMIT " + std::to_string(b.rowLimit) + " OFFSET 0";
        if (!orderSql.empty()) sql = "SELECT * FROM " + derived(sql) + " ORDER BY " + orderSql;
        out.simple = false;
    } else if (!orderSql.empty() || !naturalOrder.empty()) {
        sql += " ORDER BY " + (orderSql.empty() ? naturalOrder : orderSql);
        out.simple = false;
    } else if (b.aggregated && cachedInItems && !(q && (q->fetch || q->offset))) {
        // SQLite would push an enclosing query's conditions on these
        // columns down into this block, each a new copy of the aggregate
        // and of the subqueries inside it. A limit keeps them out.
        sql += " LIMIT -1";
        out.simple = false;
    }
    if (q) {
        std::string limits = rowLimits(*q);
        if (!limits.empty()) {
            sql += limits;
            out.simple = false;
        }
    }
    out.sql = sql;
    return out;
}

}  // namespace suitedb::sql::sqlite
