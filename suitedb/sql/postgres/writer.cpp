// PostgreSQL text for a bound statement: the SQLite generator's structure
// (../sqlite/writer.h) with the server's own forms. Numbers are numeric and
// exact without helpers; text compares by code point (the database's C
// collation) and sorts as the embedded database does through ICU's root
// collation; binds are sent untyped and cast to their known type.
#include "generator.h"

#include "../sqlite/writer.h"
#include "suitedb/sql/error.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace suitedb::sql::postgres {

namespace {

using bound::Expr;
using bound::Node;
using bound::Type;
using sqlite::quoteIdent;
using sqlite::quoteText;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

const char* serverType(Kind k) {
    switch (k) {
    case Kind::Number: return "numeric";
    case Kind::Date: return "timestamp(0)";
    case Kind::Binary: return "bytea";
    default: return "text";
    }
}

// Text sorts in the order of the embedded database: letters apart from case
// and accents first, then accents, then case.
constexpr const char* kSortCollation = " COLLATE \"und-x-icu\"";
// Comparisons of text are Oracle's binary ones.
constexpr const char* kBinary = " COLLATE \"C\"";

bool isText(const Expr& e) { return e.type.known && e.type.kind == Kind::Text && e.node != Node::Null; }

class Writer : public sqlite::Writer {
public:
    explicit Writer(const bound::Bound& b) : sqlite::Writer(b, Target::PostgreSQL) {}

    std::string tableName(const bound::Source& s) const override { return serverTable(s.table); }
    std::string storedColumn(const std::string& name) const override { return quoteIdent(lower(name)); }
    std::string column(const bound::Source* s, int index) const override {
        if (s->kind == bound::Source::Kind::Table) return alias(s) + "." + storedColumn(s->storedNames[std::size_t(index)]);
        return sqlite::Writer::column(s, index);
    }
    std::string param(int n, const Type& t) const override {
        if (!t.known) return "$" + std::to_string(n);
        return std::string("CAST($") + std::to_string(n) + " AS " + serverType(t.kind) + ")";
    }
    std::string nlsValue(const std::string& parameter) const override {
        return "ora.nls(" + quoteText(parameter) + ")";
    }
    std::string sysdate() const override { return "ora.sysdate()"; }
    std::string user() const override { return "ora.usuario()"; }
    std::string literal(const Expr& e) const override {
        if (e.type.kind == Kind::Number) return "CAST(" + e.text + " AS numeric)";
        if (e.type.kind == Kind::Date) return "CAST(" + quoteText(e.text) + " AS timestamp(0))";
        return quoteText(e.text);
    }
    std::string conversion(Kind from, Kind to, const std::string& sql) const override {
        if (from == Kind::Text && to == Kind::Number) return "ora.to_number(" + sql + ")";
        if (from == Kind::Text && to == Kind::Date) return "ora.date(" + sql + ")";
        return "ora.to_char(" + sql + ")";
    }
    std::string textOrder() const override { return ""; }
    std::string raise(int code, const std::string& message) const override {
        return "ora.fail(" + std::to_string(code) + ", " + quoteText(message) + ")";
    }
    std::string zeroPadded(const std::string& number) const override {
        return "lpad(CAST(" + number + " AS text), 10, '0')";
    }
    std::string contains(const std::string& text, const std::string& part) const override {
        return "strpos(" + text + ", " + part + ") > 0";
    }
    std::string concatCall(const std::vector<std::string>& parts) const override {
        // concat() skips nulls as Oracle's || does; it takes 100 arguments.
        std::vector<std::string> level = parts;
        while (level.size() > 100) {
            std::vector<std::string> next;
            for (std::size_t i = 0; i < level.size(); i += 100) {
                std::string call = "concat(";
                for (std::size_t k = i; k < std::min(level.size(), i + 100); ++k) call += (k > i ? ", " : "") + level[k];
                next.push_back(call + ")");
            }
            level = std::move(next);
        }
        std::string sql = "concat(";
        for (std::size_t i = 0; i < level.size(); ++i) sql += (i ? ", " : "") + level[i];
        return "NULLIF(" + sql + "), '')";
    }
    std::string routineCall(const RoutineInfo& r, const std::vector<std::string>& args) const override {
        // A function with a one-row table form on the server (`name`_linha,
        // one column) is read through it: the planner inlines that form (not
        // a function that returns a value from a query), so what its body
        // reads is planned with the statement and row-level security is
        // checked once per statement, not once per call.
        const bool row = !r.procedure && (r.name == "KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR" ||
                                          r.name == "KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS");
        std::string sql = serverRoutine(r.name) + (row ? "_linha(" : "(");
        for (std::size_t i = 0; i < args.size(); ++i) sql += (i ? ", " : "") + args[i];
        sql += ")";
        if (!row) return sql;
        const std::string name = "\"rl" + std::to_string(++m_rowCalls) + "\"";
        return "(SELECT " + name + ".* FROM " + sql + " AS " + name + ")";
    }
    std::string lockRows(const std::string& sql, bool nowait) const override {
        return sql + (nowait ? " FOR UPDATE NOWAIT" : " FOR UPDATE");
    }
    const char* nullSafeEquals() const override { return " IS NOT DISTINCT FROM "; }

private:
    mutable int m_rowCalls = 0;  // names of the one-row forms' aliases
    bool m_aggregatesSubquery = false;  // an aggregate written so far holds a subquery

public:

    // A text column sorts linguistically wherever it is ordered by position.
    std::string selectItem(const Expr& e) override {
        std::string sql = expr(e);
        return isText(e) ? "(" + sql + ")" + kSortCollation : sql;
    }
    std::string sortKey(const Expr& e) override {
        std::string sql = expr(e);
        return isText(e) ? "(" + sql + ")" + kSortCollation : sql;
    }
    std::string positionKey(int pos, const Type&) const override { return std::to_string(pos); }
    std::string constantKey(const Expr& e, const std::string& key) const override {
        (void)e;
        return key;  // numbers are written as numeric: never taken for positions
    }

    std::string store(const Expr& e) override {
        // The column's own type rounds, pads and refuses what does not fit.
        return expr(*e.args[0]);
    }

    std::string compareText(const Expr& a, std::string as, const std::string& op, const Expr& b,
                            std::string bs) override {
        bool charA = a.type.known && a.type.kind == Kind::Text && a.type.fixed;
        bool charB = b.type.known && b.type.kind == Kind::Text && b.type.fixed;
        if (charA && charB) return "(CAST(" + as + " AS bpchar) " + op + " CAST(" + bs + " AS bpchar))";
        bool ordering = op != "=" && op != "<>";
        if (ordering && (isText(a) || isText(b))) return "((" + as + ")" + kBinary + " " + op + " " + bs + ")";
        return "(" + as + " " + op + " " + bs + ")";
    }

    std::string plain(const Expr& e) override {
        switch (e.node) {
        case Node::Neg: return "(-" + expr(*e.args[0]) + ")";
        case Node::Between:
            if (isText(*e.args[0]))
                return std::string(e.negated ? "(NOT " : "(") + compare(*e.args[0], ">=", *e.args[1]) + " AND " +
                       compare(*e.args[0], "<=", *e.args[2]) + ")";
            {
                std::string sql = "(" + expr(*e.args[0]) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") +
                                  expr(*e.args[1]) + " AND " + expr(*e.args[2]) + ")";
                return sql;
            }
        case Node::Exists: {
            const bool saved = m_inExists;
            m_inExists = true;
            std::string sql = sqlite::Writer::plain(e);
            m_inExists = saved;
            return sql;
        }
        case Node::Grouping: {
            std::string set = sqlite::Writer::plain(e);
            return set == "0" ? "0" : "(CASE WHEN " + set + " THEN 1 ELSE 0 END)";
        }
        default: return sqlite::Writer::plain(e);
        }
    }

    // At least 40 decimals, as Oracle's 40 digits need; no trailing zeros.
    static std::string divide(const std::string& a, const std::string& b) {
        return "trim_scale((" + a + " + 0.0000000000000000000000000000000000000000) / " + b + ")";
    }

    std::string arith(const Expr& e) override {
        const Expr &a = *e.args[0], &b = *e.args[1];
        const std::string& op = e.text;
        bool aDate = a.type.known && a.type.kind == Kind::Date, bDate = b.type.known && b.type.kind == Kind::Date;
        std::string as = expr(a), bs = expr(b);
        if (aDate && bDate) return divide("extract(epoch from " + as + " - " + bs + ")", "86400");
        if (aDate || bDate) {
            const std::string& date = aDate ? as : bs;
            const std::string& days = aDate ? bs : as;
            return "CAST(" + date + (op == "+" ? " + " : " - ") + "(" + days + ") * interval '1 day' AS timestamp(0))";
        }
        if (op == "/") return divide(as, bs);
        return "(" + as + " " + op + " " + bs + ")";
    }

    // A CHAR value read as text keeps its trailing blanks, as in Oracle; the
    // server's cast of char(n) to text drops them, its output keeps them.
    static bool charValue(const Expr& e) { return isText(e) && e.type.fixed && !e.literal && e.node != Node::Literal; }
    static std::string asText(const Expr& e, const std::string& sql) {
        return charValue(e) ? "textin(bpcharout(" + sql + "))" : sql;
    }

    std::string concat(const Expr& e) override {
        std::vector<std::string> parts;
        for (const auto& p : e.args) {
            if (!(p->type.known || p->node == Node::Bind || p->literal)) continue;
            parts.push_back(p->literal ? expr(*p) : charValue(*p) ? asText(*p, expr(*p)) : "CAST(" + expr(*p) + " AS text)");
        }
        if (parts.empty()) return "NULL";
        return concatCall(parts);
    }

    std::string like(const Expr& e) override {
        // Oracle has no escape character unless one is given.
        // A CHAR value or pattern keeps its blanks, as in Oracle.
        const Expr &value = *e.args[0], &pattern = *e.args[1];
        std::string sql = "(" + asText(value, expr(value)) + " LIKE " + asText(pattern, expr(pattern)) + " ESCAPE " +
                          (e.args.size() > 2 ? expr(*e.args[2]) : std::string("''")) + ")";
        if (e.negated) return "(NOT " + sql + ")";
        // One term with its range, whatever encloses it (NOT binds tighter than AND).
        std::string range = likeRange(value, pattern, e.args.size() > 2);
        return range.empty() ? sql : "(" + sql + range + ")";
    }

    // A pattern taken from another row (a chart's account against its
    // ancestors) is no constant the server could read a prefix from, so the
    // comparison would be made with every row. The range of texts that start
    // with the pattern's literal beginning is written beside it: an index
    // reads only those, and the LIKE still decides. Both bounds are leakproof
    // functions, so the range is used under row-level security too; the upper
    // one is the longest text the column holds, each character the greatest.
    std::string likeRange(const Expr& value, const Expr& pattern, bool escape) {
        if (escape || value.node != Node::Column || !isText(value) || value.type.fixed || value.type.maxChars <= 0 ||
            pattern.literal || pattern.node == Node::Literal || pattern.node == Node::Bind)
            return "";
        // The first part of a concatenation, as concat() receives it.
        const Expr& first = pattern.node == Node::Concat ? *pattern.args[0] : pattern;
        std::string head = first.node == Node::Literal || first.literal ? expr(first) : "CAST(" + expr(first) + " AS text)";
        std::string column = "(" + expr(value) + ")" + kBinary;
        return " AND (" + column + " >= ora.like_prefix(" + head + ")) AND (" + column + " <= ora.like_upper(" + head +
               ", " + std::to_string(value.type.maxChars) + "))";
    }

    std::string quantified(const Expr& e) override {
        const Expr& x = *e.args[0];
        const Expr& placeholder = *e.args[1];
        std::string col = "\"c1\"";
        Expr typed(Node::Column, placeholder.type);
        if (placeholder.node == Node::Convert)
            col = conversion(placeholder.args[0]->type.kind, placeholder.type.kind, col);
        std::string cmp = compareText(x, expr(x), e.text, typed, col);
        std::string body = "(SELECT " + cmp + " AS \"cmp\" FROM " + derived(query(*e.query).sql) + ") AS \"qq" +
                           std::to_string(++m_names) + "\"";
        if (e.quantifier == "ANY")
            return "(SELECT CASE WHEN bool_or(\"cmp\") THEN true WHEN count(*) > count(\"cmp\") THEN NULL ELSE false "
                   "END FROM " + body + ")";
        return "(SELECT CASE WHEN NOT bool_and(\"cmp\") THEN false WHEN count(*) > count(\"cmp\") THEN NULL ELSE true "
               "END FROM " + body + ")";
    }

    // The server refuses a scalar subquery of several rows itself (ORA-01427).
    std::string subquery(const Expr& e) override {
        std::string direct = "(" + query(*e.query).sql + ")";
        auto it = m_cached.find(&e);
        if (it == m_cached.end()) return direct;
        const Cache& c = *it->second.first;
        std::string value = quoteIdent(c.name) + ".\"v" + std::to_string(it->second.second) + "\"";
        if (c.keysNotNull) return value;
        // A null key is no key of the table: that row computes its own.
        return "(CASE WHEN " + quoteIdent(c.name) + ".\"k1\" IS NULL THEN " + direct + " ELSE " + value + " END)";
    }

    // --- scalar subquery caching ---
    //
    // A subquery in a select list that reads columns of its own block is
    // computed once for each distinct value of those columns, as Oracle's
    // scalar subquery caching does, instead of once per row (a chart's
    // account rolled up into each of its ancestors would compute its previous
    // balance once per ancestor). The values are a table joined to the
    // block: the distinct keys of the rows that pass the block's FROM and
    // WHERE, and each subquery computed over them. It is computed for exactly
    // the keys of rows whose select list computes it, so nothing is evaluated
    // that the statement would not evaluate.
    struct Cache {
        const bound::Block* block;
        const bound::Source* source;     // the block's source whose columns are the keys
        const bound::FromItem* item;     // the block's item of FROM that holds it
        std::vector<int> keys;           // its columns
        std::vector<const Expr*> subqueries;
        std::string name;
        bool keysNotNull = true;
    };
    std::vector<std::unique_ptr<Cache>> m_caches;
    std::map<const Expr*, std::pair<const Cache*, int>> m_cached;  // a subquery: its table and value column
    const bound::Block* m_keysOf = nullptr;  // the block whose keys are being written
    bool m_inExists = false;  // writing the query of EXISTS, whose select list is never computed
    std::set<const bound::Block*> m_filtered;  // blocks of views filtered from outside (markFilteredViews)

    // The subqueries of `e` that are computed for every row reaching it:
    // not under CASE or a function's later arguments, which may be skipped,
    // and in a grouped block only those inside an aggregate (the others are
    // computed per group, over its keys).
    static void cacheable(const Expr& e, const bound::Block& b, std::vector<const Expr*>& out, bool perRow) {
        switch (e.node) {
        case Node::Subquery: {
            if (e.outer.empty() || !perRow) return;
            for (const bound::ColumnRef& r : e.outer)
                if (r.source != e.outer[0].source) return;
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

    // Whether the rows of `f` keep every row of `s` (not on the side of an
    // outer join that may be null).
    static bool preserved(const bound::FromItem& f, const bound::Source* s) {
        if (f.source) return f.source == s;
        if (f.join == "LEFT") return preserved(*f.left, s);
        if (f.join == "RIGHT") return preserved(*f.right, s);
        if (f.join == "FULL") return false;
        return preserved(*f.left, s) || preserved(*f.right, s);
    }

    // Whether `e` reads, outside subqueries, a column of `s` that an
    // aggregate of `view` computes.
    static bool readsAggregate(const Expr& e, const bound::Source& s, const bound::Block& view) {
        if (e.node == Node::Column && e.source == &s) {
            bool found = false;
            std::function<void(const Expr&)> walk = [&](const Expr& x) {
                found = found || x.node == Node::Aggregate;
                for (const auto& a : x.args)
                    if (a) walk(*a);
            };
            walk(*view.items[std::size_t(e.index)].expr);
            return found;
        }
        for (const auto& a : e.args)
            if (a && readsAggregate(*a, s, view)) return true;
        return false;
    }

    // The blocks of views of `b` whose rows `b`, or a query around it, may
    // filter before their select lists are computed. Oracle merges such a
    // view, or pushes the condition into it, and computes its subqueries for
    // the rows that remain only; the server does the same with a subquery
    // written in place, not with a table of keys computed beforehand. A view
    // that aggregates is filtered only by conditions on its grouping keys.
    void markFilteredViews(const bound::Block& b, const bound::Query* q) {
        const bool filtered = m_filtered.count(&b) || m_inExists || b.rowLimit >= 0 || b.hierarchy ||
                              (q && (q->fetch || q->offset)) || b.having;
        for (const auto& f : b.from)
            for (const bound::Source* s : f->sources()) {
                if (s->kind != bound::Source::Kind::Derived) continue;
                const bound::Query& view = *s->query;
                bool whole = !filtered && view.terms.size() == 1 && view.terms[0].block && !view.fetch && !view.offset;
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
    void markAll(const bound::Query& q) {
        for (const auto& t : q.terms) {
            if (t.block) m_filtered.insert(t.block.get());
            if (t.nested) markAll(*t.nested);
        }
    }

    static bool readsRownum(const Expr& e) {
        if (e.node == Node::Rownum) return true;
        for (const auto& a : e.args)
            if (a && readsRownum(*a)) return true;
        return false;
    }
    // Whether the order in which the block's rows come shows: ROWNUM numbers
    // them, or they keep an ordered view's order with no ORDER BY of their
    // own. The table of keys, joined, may change that order.
    static bool keepsRowOrder(const bound::Block& b, const bound::Query* q) {
        for (const auto& item : b.items)
            if (readsRownum(*item.expr)) return true;
        if (q && !q->order.empty()) return false;
        for (const auto& s : b.sources)
            if (s->kind == bound::Source::Kind::Derived && !s->query->order.empty()) return true;
        return false;
    }

    sqlite::Text block(const bound::Block& b, const bound::Query* q) override {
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
            if (!c) {
                m_caches.push_back(std::make_unique<Cache>(Cache{&b, source, item, {}, {}, "sq" + std::to_string(++m_names)}));
                c = m_caches.back().get();
            }
            for (const bound::ColumnRef& r : e->outer) {
                if (std::find(c->keys.begin(), c->keys.end(), r.index) != c->keys.end()) continue;
                c->keys.push_back(r.index);
                const auto* catalog = source->columns[std::size_t(r.index)].catalog;
                c->keysNotNull = c->keysNotNull && catalog && catalog->notNull && preserved(*item, source);
            }
            c->subqueries.push_back(e);
            m_cached[e] = {c, int(c->subqueries.size())};
        }
        numberRows(b, q);
        sqlite::Text out = sqlite::Writer::block(b, q);
        for (std::size_t i = before; i < m_caches.size(); ++i)
            for (const Expr* e : m_caches[i]->subqueries) m_cached.erase(e);
        m_caches.resize(before);
        return out;
    }

    std::string from(const bound::FromItem& f) override {
        std::string sql = sqlite::Writer::from(f);
        for (const auto& c : m_caches)
            if (c->item == &f && c->block != m_keysOf) sql += " LEFT JOIN " + cacheTable(*c) + " ON " + cacheJoin(*c);
        return sql;
    }

    std::string cacheJoin(const Cache& c) {
        std::string sql;
        for (std::size_t k = 0; k < c.keys.size(); ++k)
            sql += std::string(k ? " AND " : "(") + quoteIdent(c.name) + ".\"k" + std::to_string(k + 1) + "\" = " +
                   column(c.source, c.keys[k]);
        return sql + ")";
    }

    // The keys and values, named as the source is, so that the subqueries
    // read the keys where they read the source's columns.
    std::string cacheTable(const Cache& c) {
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
        return "(SELECT " + values + " FROM (" + distinct + ") AS " + alias(c.source) + " OFFSET 0) AS " +
               quoteIdent(c.name);
    }

    std::string rowLimits(const bound::Query& q) override {
        if (!q.fetch && !q.offset) return "";
        auto rows = [&](const Expr& e) { return "GREATEST(0, coalesce(CAST(trunc(" + expr(e) + ") AS bigint), 0))"; };
        std::string sql = " LIMIT " + (q.fetch ? rows(*q.fetch) : std::string("ALL"));
        if (q.offset) sql += " OFFSET " + rows(*q.offset);
        return sql;
    }

    std::string call(const Expr& e) override {
        const Builtin& fn = *e.fn;
        const char* writing = fn.on(Target::PostgreSQL);
        if (!writing) throw Error(3001, std::string("unimplemented feature: function ") + fn.name + " on this database");
        std::string w = writing;
        std::vector<std::string> args;
        for (const auto& a : e.args) args.push_back(asText(*a, expr(*a)));
        if (w == "@greatest" || w == "@least") {
            // Oracle's answer is null when any argument is.
            std::string anyNull;
            for (std::size_t i = 0; i < args.size(); ++i) anyNull += (i ? " OR " : "") + args[i] + " IS NULL";
            std::string f = form(w == "@greatest" ? "GREATEST" : "LEAST", args);
            if (isText(e)) {
                for (auto& a : args) a = "(" + a + ")" + kBinary;
                f = form(w == "@greatest" ? "GREATEST" : "LEAST", args);
            }
            return "(CASE WHEN " + anyNull + " THEN NULL ELSE " + f + " END)";
        }
        if (w == "@trim") {
            const char* f = e.text == "LEADING" ? "ltrim" : e.text == "TRAILING" ? "rtrim" : "btrim";
            return "NULLIF(" + form(f, args) + ", '')";
        }
        if (w == "@replace") {
            std::string with = args.size() > 2 ? "coalesce(" + args[2] + ", '')" : "''";
            return "NULLIF(replace(" + args[0] + ", coalesce(" + args[1] + ", ''), " + with + "), '')";
        }
        if (w == "@regexp_replace") {
            std::string with = args.size() > 2 ? "coalesce(" + args[2] + ", '')" : "''";
            if (args.size() <= 3) return "NULLIF(regexp_replace(" + args[0] + ", " + args[1] + ", " + with + ", 'g'), '')";
            // Oracle's occurrence 0, its default, replaces every match from
            // the position on, as the server's N of 0 does.
            std::string sql = "regexp_replace(" + args[0] + ", " + args[1] + ", " + with + ", CAST(trunc(" + args[3] +
                              ") AS int), " + (args.size() > 4 ? "CAST(trunc(" + args[4] + ") AS int)" : std::string("0"));
            if (args.size() > 5) sql += ", coalesce(" + args[5] + ", '')";
            return "NULLIF(" + sql + "), '')";
        }
        if (w.rfind("@int ", 0) == 0) {
            // Counts and positions: the server's functions take integers.
            const bool regexp = w.rfind("@int regexp_", 0) == 0;
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (e.args[i]->type.kind == Kind::Number) args[i] = "CAST(" + args[i] + " AS int)";
                // A null match parameter is no parameter in Oracle.
                else if (regexp && i >= 2) args[i] = "coalesce(" + args[i] + ", '')";
            }
            std::string sql = form(w.substr(5).c_str(), args);
            return e.type.kind == Kind::Text && fn.cls == Builtin::Class::Scalar ? "NULLIF(" + sql + ", '')" : sql;
        }
        if (w[0] == '@') throw Error(3001, std::string("unimplemented feature: function ") + fn.name + " on this database");
        return form(writing, args);
    }

    std::string aggregateCall(const Expr& e, const std::string& over) {
        std::string name = e.fn->name;
        if (e.args[0]->node == Node::Star) return "count(*)" + over;
        const Expr& a = *e.args[0];
        std::string value = expr(a);
        // An aggregate whose argument names only outer columns belongs to the
        // outer query on the server; Oracle keeps it in its own block.
        if (over.empty() && !e.ownRef && e.block && !e.block->sources.empty()) {
            std::string anchor = column(e.block->sources[0].get(), 0);
            value = "CASE WHEN " + anchor + " IS NULL THEN " + value + " ELSE " + value + " END";
        }
        if (name == "LISTAGG") {
            if (!over.empty()) throw Error(3001, "unimplemented feature: LISTAGG as an analytic function");
            std::string order;
            for (std::size_t i = 0; i < e.withinGroup.size(); ++i)
                order += (i ? ", " : " ORDER BY ") + sortKey(*e.withinGroup[i].expr) +
                         orderSuffix(e.withinGroup[i], e.withinGroup[i].expr->type.kind);
            std::string sep = e.args.size() > 1 ? "coalesce(" + expr(*e.args[1]) + ", '')" : "''";
            if (e.distinct) {
                // The server orders DISTINCT values by the value itself only.
                std::string v = "(CAST(" + value + " AS text))" + kSortCollation;
                std::string dir = e.withinGroup.empty() ? "" : orderSuffix(e.withinGroup[0], Kind::Text);
                return "NULLIF(string_agg(DISTINCT " + v + ", " + sep + " ORDER BY " + v + dir + "), '')";
            }
            return "NULLIF(string_agg(CAST(" + value + " AS text), " + sep + order + "), '')";
        }
        if ((name == "MIN" || name == "MAX") && isText(a)) value = "(" + value + ")" + kBinary;
        std::string f = name == "SUM" ? "sum" : name == "AVG" ? "avg" : name == "COUNT" ? "count" : name == "MIN" ? "min" : "max";
        std::string sql = f + "(" + (e.distinct ? "DISTINCT " : "") + value + ")" + over;
        return name == "AVG" ? "trim_scale(" + sql + ")" : sql;
    }
    std::string aggregate(const Expr& e) override {
        std::string sql = aggregateCall(e, "");
        if (sql.find("(SELECT ") != std::string::npos) m_aggregatesSubquery = true;
        return sql;
    }

    // An inline view that aggregates subqueries is computed as written: the
    // server would otherwise push the outer filter into it as a HAVING that
    // repeats every such aggregate, subqueries and all (OFFSET 0 keeps the
    // filter outside and changes nothing else).
    std::string source(const bound::Source& s) override {
        if (m_numbered.count(&s))
            return "(SELECT *, row_number() OVER () AS \"ora$n\" FROM " + derived(query(*s.query).sql) + ") AS " +
                   alias(&s);
        if (s.kind != bound::Source::Kind::Derived || s.query->fetch || s.query->offset) return sqlite::Writer::source(s);
        const bool outer = m_aggregatesSubquery;
        m_aggregatesSubquery = false;
        std::string sql = sqlite::Writer::source(s);
        if (m_aggregatesSubquery) {
            const std::string as = " AS " + alias(&s);
            sql = sql.substr(0, sql.size() - as.size() - 1) + " OFFSET 0)" + as;
        }
        m_aggregatesSubquery = outer;
        return sql;
    }
    // A query that only filters an ordered inline view lists its rows in the
    // view's order, as Oracle and the embedded database do. The server keeps
    // that order through a plain filter but not through a join: a condition
    // that becomes one (IN or EXISTS over a subquery), or the table of cached
    // subqueries. Such a query sorts again by the view's sort columns, or,
    // where the view sorts by what it does not select, by the number of each
    // row in the view's order.
    std::set<const bound::Source*> m_numbered;

    const bound::Source* orderedView(const bound::Block& b, const bound::Query* q) const {
        if (!q || !q->order.empty() || b.from.size() != 1 || !b.from[0]->source || b.distinct || b.aggregated ||
            !b.groupBy.empty() || b.hierarchy || !b.groupingSets.empty())
            return nullptr;
        bool joined = !b.where.empty();
        for (const auto& c : m_caches) joined = joined || c->block == &b;
        const bound::Source* s = b.from[0]->source;
        if (!joined || s->kind != bound::Source::Kind::Derived || s->query->order.empty()) return nullptr;
        return s;
    }
    void numberRows(const bound::Block& b, const bound::Query* q) {
        if (const bound::Source* s = orderedView(b, q))
            for (const bound::OrderKey& k : s->query->order)
                if (!k.position) m_numbered.insert(s);
    }
    std::string keptOrder(const bound::Block& b, const bound::Query* q) override {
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

    std::string analytic(const Expr& e) override {
        if (e.fn->cls == Builtin::Class::Analytic) {
            std::string w = e.fn->on(Target::PostgreSQL);
            std::vector<std::string> args;
            for (const auto& a : e.args) args.push_back(expr(*a));
            if (w.rfind("@int ", 0) == 0) {
                w = w.substr(5);
                // LAG and LEAD: the offset only.
                for (std::size_t i = 0; i < args.size(); ++i)
                    if (e.args[i]->type.kind == Kind::Number && (w == "ntile" || i == 1))
                        args[i] = "CAST(" + args[i] + " AS int)";
            }
            return form(w.c_str(), args) + " " + window(*e.over);
        }
        return aggregateCall(e, " " + window(*e.over));
    }
};

}  // namespace

bool isSessionTable(const std::string& oracleName) {
    return oracleName == "KORVA.KORVA_SESSION" || oracleName == "KORVA.CLAUSULA_IN" ||
           oracleName == "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO";
}

std::string serverTable(const std::string& oracleName) {
    auto dot = oracleName.find('.');
    std::string schema = lower(oracleName.substr(0, dot)), name = lower(oracleName.substr(dot + 1));
    if (isSessionTable(oracleName)) schema = "pg_temp";
    return quoteIdent(schema) + "." + quoteIdent(name);
}

std::string serverRoutine(const std::string& oracleName) {
    std::string n = lower(oracleName);
    auto last = n.rfind('.');
    auto first = n.find('.');
    if (first != last) n.replace(first, 1, "__");
    return n;
}

Translation write(const bound::Bound& statement) { return Writer(statement).run(); }

}  // namespace suitedb::sql::postgres
