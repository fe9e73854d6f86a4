// The PostgreSQL generator's writer: the SQLite generator's structure
// (../sqlite/writer.h) with the server's own forms. Numbers are numeric and
// exact without helpers; text compares by code point (the database's C
// collation) and sorts as the embedded database does through ICU's root
// collation; binds are sent untyped and cast to their known type. Its parts:
// writer.cpp (expressions, functions, sources), cached_subqueries.cpp
// (correlated subqueries computed once per key) and ordered_views.cpp (a
// filtered view's order kept through joins).
#pragma once

#include "../lexer.h"
#include "../sqlite/writer.h"
#include "generator.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace suitedb::sql::postgres {

using bound::Expr;
using bound::Node;
using bound::Type;
using sqlite::quoteIdent;
using sqlite::quoteText;

inline const char* serverType(Kind k) {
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

inline bool isText(const Expr& e) { return e.type.known && e.type.kind == Kind::Text && e.node != Node::Null; }

class Writer : public sqlite::Writer {
public:
    explicit Writer(const bound::Bound& b) : sqlite::Writer(b, Target::PostgreSQL) {}

    std::string tableName(const bound::Source& s) const override { return serverTable(s.table); }
    std::string storedColumn(const std::string& name) const override { return quoteIdent(lowerAscii(name)); }
    std::string column(const bound::Source* s, int index) const override;
    std::string param(int n, const Type& t) const override;
    std::string nlsValue(const std::string& parameter) const override;
    std::string sysdate() const override { return "ora.sysdate()"; }
    std::string user() const override { return "ora.usuario()"; }
    std::string literal(const Expr& e) const override;
    std::string conversion(Kind from, Kind to, const std::string& sql) const override;
    std::string textOrder() const override { return ""; }
    std::string raise(int code, const std::string& message) const override;
    std::string zeroPadded(const std::string& number) const override;
    std::string contains(const std::string& text, const std::string& part) const override;
    std::string concatCall(const std::vector<std::string>& parts) const override;
    std::string routineCall(const RoutineInfo& r, const std::vector<std::string>& args) const override;
    std::string lockRows(const std::string& sql, bool nowait) const override;
    const char* nullSafeEquals() const override { return " IS NOT DISTINCT FROM "; }

private:
    mutable int m_rowCalls = 0;  // names of the one-row forms' aliases
    bool m_aggregatesSubquery = false;  // an aggregate written so far holds a subquery

public:

    // A text column sorts linguistically wherever it is ordered by position.
    std::string selectItem(const Expr& e) override;
    std::string sortKey(const Expr& e) override;  // as selectItem
    std::string positionKey(int pos, const Type&) const override { return std::to_string(pos); }
    std::string constantKey(const Expr& e, const std::string& key) const override;

    std::string store(const Expr& e) override;

    std::string compareText(const Expr& a, std::string as, const std::string& op, const Expr& b,
                            std::string bs) override;

    std::string plain(const Expr& e) override;

    // At least 40 decimals, as Oracle's 40 digits need; no trailing zeros.
    static std::string divide(const std::string& a, const std::string& b);

    std::string arith(const Expr& e) override;

    // A CHAR value read as text keeps its trailing blanks, as in Oracle; the
    // server's cast of char(n) to text drops them, its output keeps them.
    static bool charValue(const Expr& e) { return isText(e) && e.type.fixed && !e.literal && e.node != Node::Literal; }
    static std::string asText(const Expr& e, const std::string& sql);
    // A part of a concatenation as concat() takes it: text.
    std::string concatPart(const Expr& p);

    std::string concat(const Expr& e) override;

    std::string like(const Expr& e) override;

    // A pattern taken from another row (a chart's account against its
    // ancestors) is no constant the server could read a prefix from, so the
    // comparison would be made with every row. The range of texts that start
    // with the pattern's literal beginning is written beside it: an index
    // reads only those, and the LIKE still decides. Both bounds are leakproof
    // functions, so the range is used under row-level security too; the upper
    // one is the longest text the column holds, each character the greatest.
    std::string likeRange(const Expr& value, const Expr& pattern, bool escape);

    std::string quantified(const Expr& e) override;

    // The server refuses a scalar subquery of several rows itself (ORA-01427).
    std::string subquery(const Expr& e) override;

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
    static void cacheable(const Expr& e, const bound::Block& b, std::vector<const Expr*>& out, bool perRow);

    // Whether the rows of `f` keep every row of `s` (not on the side of an
    // outer join that may be null).
    static bool preserved(const bound::FromItem& f, const bound::Source* s);

    // Whether `e` reads, outside subqueries, a column of `s` that an
    // aggregate of `view` computes.
    static bool readsAggregate(const Expr& e, const bound::Source& s, const bound::Block& view);

    // The blocks of views of `b` whose rows `b`, or a query around it, may
    // filter before their select lists are computed. Oracle merges such a
    // view, or pushes the condition into it, and computes its subqueries for
    // the rows that remain only; the server does the same with a subquery
    // written in place, not with a table of keys computed beforehand. A view
    // that aggregates is filtered only by conditions on its grouping keys.
    void markFilteredViews(const bound::Block& b, const bound::Query* q);
    void markAll(const bound::Query& q);

    static bool readsRownum(const Expr& e);
    // Whether the order in which the block's rows come shows: ROWNUM numbers
    // them, or they keep an ordered view's order with no ORDER BY of their
    // own. The table of keys, joined, may change that order.
    static bool keepsRowOrder(const bound::Block& b, const bound::Query* q);

    sqlite::Text block(const bound::Block& b, const bound::Query* q) override;

    std::string from(const bound::FromItem& f) override;

    std::string cacheJoin(const Cache& c);

    // The keys and values, named as the source is, so that the subqueries
    // read the keys where they read the source's columns.
    std::string cacheTable(const Cache& c);

    std::string rowLimits(const bound::Query& q) override;

    std::string call(const Expr& e) override;

    std::string aggregateCall(const Expr& e, const std::string& over);
    std::string aggregate(const Expr& e) override;

    // An inline view that aggregates subqueries is computed as written: the
    // server would otherwise push the outer filter into it as a HAVING that
    // repeats every such aggregate, subqueries and all (OFFSET 0 keeps the
    // filter outside and changes nothing else).
    std::string source(const bound::Source& s) override;
    // A query that only filters an ordered inline view lists its rows in the
    // view's order, as Oracle and the embedded database do. The server keeps
    // that order through a plain filter but not through a join: a condition
    // that becomes one (IN or EXISTS over a subquery), or the table of cached
    // subqueries. Such a query sorts again by the view's sort columns, or,
    // where the view sorts by what it does not select, by the number of each
    // row in the view's order.
    std::set<const bound::Source*> m_numbered;

    const bound::Source* orderedView(const bound::Block& b, const bound::Query* q) const;
    void numberRows(const bound::Block& b, const bound::Query* q);
    std::string keptOrder(const bound::Block& b, const bound::Query* q) override;

    std::string analytic(const Expr& e) override;
};

}  // namespace suitedb::sql::postgres
