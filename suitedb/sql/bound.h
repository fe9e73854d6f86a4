// The bound tree: a statement with every name resolved and every node
// typed, as the binder leaves it. Rewrites (rewrites.h) reshape it into
// forms any target can write; a generator per target writes it as text.
// Nothing here depends on a target.
#pragma once

#include "suitedb/contract.h"
#include "suitedb/sql/translator.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace suitedb::sql {

struct Builtin;

namespace bound {

// An Oracle type with what is known of its values.
struct Type {
    Kind kind = Kind::Text;
    bool known = true;       // false: NULL or a bind not yet bound, which takes its context's type
    bool condition = false;  // a condition (true, false or unknown), not a value
    bool integral = false;   // numbers: integers only
    int digits = 0;          // integral numbers: at most this many digits; 0 when not known
    int precision = 0;       // numbers: at most this many significant digits; 0 when not known
    int maxChars = 0;        // text: at most this many characters; 0 when not known
    bool fixed = false;      // text: CHAR, compared with blank-padded semantics
    int interval = 0;        // an INTERVAL: 1 a number of months, 2 a number of days

    static Type number() { return {Kind::Number}; }
    static Type text() { return {Kind::Text}; }
    static Type date() { return {Kind::Date}; }
    static Type unknown() {
        Type t;
        t.known = false;
        return t;
    }
    static Type boolean() {
        Type t{Kind::Number};
        t.condition = true;
        t.integral = true;
        t.digits = 1;
        t.precision = 1;
        return t;
    }
    static Type integer(int digits) {
        Type t{Kind::Number};
        t.integral = true;
        t.digits = digits;
        t.precision = digits;
        return t;
    }
};

const char* typeName(Kind k);  // as Oracle's errors name it: NUMBER, CHAR, DATE, BLOB

struct Expr;
struct Query;
struct Block;
struct Source;
using ExprPtr = std::unique_ptr<Expr>;

enum class Node {
    Literal,     // text: a number in plain notation, a text, or a date 'YYYY-MM-DD HH:MM:SS'
    Null,
    Bind,        // index: position among the statement's distinct binds
    Column,      // source, index
    Sysdate,
    User,
    Rownum,      // in a select list: the row's number
    Level,       // LEVEL of a hierarchical query
    IsLeaf,      // CONNECT_BY_ISLEAF
    Path,        // SYS_CONNECT_BY_PATH: index of the block's hierarchy path
    Root,        // CONNECT_BY_ROOT: index of the block's hierarchy root value
    Prior,       // PRIOR args[0] in CONNECT BY: the value in the parent row
    Convert,     // args[0] converted to type.kind by Oracle's implicit rules (NLS formats)
    Neg,
    Arith,       // text: + - * /; date arithmetic by the argument types
    Concat,      // Oracle's ||: nulls skipped
    Compare,     // text: = <> < <= > >=; args[0] and args[1] of one kind
    And,
    Or,
    Not,
    IsNull,      // negated
    Like,        // value, pattern [, escape]; negated
    Between,     // value, low, high; negated
    InList,      // value, items...; negated
    InQuery,     // values (one, or a row's), query; negated
    Exists,      // query
    Quantified,  // text: comparison; quantifier ALL or ANY; args[0] compared with the query's column
    Case,        // pairs of (condition, result), then the else result when hasElse
    Call,        // fn: a built-in function; args
    Aggregate,   // fn: an aggregate; args; distinct; withinGroup; block: the block it aggregates in
    Analytic,    // fn: an aggregate or analytic function with a window
    Routine,     // routine: a function of the suite's packages; args
    Subquery,    // a scalar subquery; outer: the columns of enclosing blocks it reads
    Grouping,    // GROUPING(key): index of the GROUP BY key
    Star,        // * as the argument of COUNT
    Store,       // args[0] stored into the column `target` of table `text`
};

struct OrderKey {
    ExprPtr expr;      // null when position is set
    int position = 0;  // 1-based position in the select list, 0 for an expression
    bool desc = false;
    bool nullsFirst = false;  // Oracle's default: nulls last ascending, first descending
};

struct Window {
    std::vector<ExprPtr> partition;
    std::vector<OrderKey> order;
    std::string frame;
};

struct ColumnRef {
    const Source* source = nullptr;
    int index = 0;
};

struct Expr {
    Node node;
    Type type;
    std::string text;
    int index = -1;
    const Source* source = nullptr;  // Column
    std::vector<ExprPtr> args;
    const Builtin* fn = nullptr;
    const RoutineInfo* routine = nullptr;
    std::unique_ptr<Query> query;
    std::unique_ptr<Window> over;
    std::vector<OrderKey> withinGroup;
    std::string quantifier;        // Quantified: ANY or ALL
    bool negated = false;
    bool distinct = false;
    bool hasElse = false;          // Case
    bool nullSafe = false;         // Case from DECODE: null matches null
    bool literal = false;          // a literal or a constant folded from literals
    bool singleRow = false;        // Subquery: yields one row at most by its form
    Block* block = nullptr;        // Aggregate: the block it aggregates in
    bool ownRef = true;            // Aggregate: whether its argument names a column of its own block
    std::vector<ColumnRef> outer;  // Subquery: columns of enclosing blocks it reads
    int groupKey = -1;             // set by the grouping check: the GROUP BY key this expression is
    const CatalogColumn* target = nullptr;  // Store
    int line = 0, column = 0;

    explicit Expr(Node n) : node(n) {}
    Expr(Node n, Type t) : node(n), type(t) {}
};

struct Column {
    std::string name;   // as Oracle reports it
    Type type;
    const CatalogColumn* catalog = nullptr;  // a table's column
};

struct Source {
    enum class Kind { Table, Dual, Derived, Dictionary } kind = Kind::Table;
    int id = 0;                 // unique in the statement
    std::string qualifier;      // alias, else the table's own name
    std::string schema;         // schema of a table named without alias
    bool aliased = false;
    std::string table;          // Table: the catalog's name; Dictionary: the view's name
    std::unique_ptr<Query> query;  // Derived
    std::vector<Column> columns;
    std::vector<std::string> storedNames;  // Table: the columns' names in the table
    bool outer = false;         // outer-joined by (+)
};

// An item of FROM: a source, or a join of two items.
struct FromItem {
    Source* source = nullptr;
    std::string join;  // INNER LEFT RIGHT FULL CROSS; empty for a source
    std::unique_ptr<FromItem> left, right;
    ExprPtr on;
    std::vector<std::string> usingColumns;  // JOIN ... USING: the ON clause compares them
    std::vector<Source*> sources() const;
};

// A conjunct of WHERE with the sources of its block it reads and those it
// marks with (+).
struct Conjunct {
    ExprPtr expr;
    std::vector<const Source*> refs;
    std::vector<const Source*> marked;
};

struct SelectItem {
    ExprPtr expr;
    std::string name;
};

// START WITH ... CONNECT BY of a block over one source.
struct Hierarchy {
    ExprPtr start;            // null: every row starts a tree
    ExprPtr connect;          // a condition on Prior (parent) and plain (child) columns
    bool nocycle = false;
    std::vector<OrderKey> siblings;  // ORDER SIBLINGS BY
    struct Path {
        ExprPtr value, separator;
    };
    std::vector<Path> paths;      // SYS_CONNECT_BY_PATH(value, separator)
    std::vector<ExprPtr> roots;   // CONNECT_BY_ROOT value
    bool usesLeaf = false;        // CONNECT_BY_ISLEAF
    bool usesPrior = false;       // CONNECT BY names PRIOR: a row may not be its own ancestor
};

struct Block {
    bool distinct = false;
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<std::unique_ptr<FromItem>> from;  // joined with commas
    std::vector<Conjunct> where;
    std::vector<ExprPtr> groupBy;
    // GROUP BY with ROLLUP, CUBE or GROUPING SETS: one mask per grouping
    // set, bit k set when key k is not grouped (null) in that set.
    std::vector<unsigned> groupingSets;
    unsigned cubeKeys = 0;  // keys of CUBE: its totals come first when no ORDER BY says otherwise
    ExprPtr having;
    std::vector<SelectItem> items;
    std::unique_ptr<Hierarchy> hierarchy;
    long long rowLimit = -1;  // ROWNUM <= n: the first n rows, before grouping and ordering
    bool aggregated = false;
    int depth = 0;            // nesting of query blocks
};

struct ResultColumn {
    std::string name;
    Type type;
};

struct Query {
    struct Term {
        std::unique_ptr<Block> block;
        std::unique_ptr<Query> nested;
    };
    std::vector<Term> terms;
    std::vector<std::string> ops;  // UNION ALL, UNION, MINUS, INTERSECT
    // Over the select list; for a query of one block, expressions over its
    // sources are allowed too.
    std::vector<OrderKey> order;
    ExprPtr offset, fetch;  // OFFSET / FETCH FIRST
    std::vector<ResultColumn> columns;
};

struct Statement {
    enum class Type { Query, Insert, Update, Delete, Block, Call, SetRole, Commit, Rollback, Nothing } type =
        Type::Nothing;
    std::unique_ptr<Query> query;        // Query; Insert ... SELECT
    std::unique_ptr<Source> target;      // Insert, Update, Delete
    std::vector<int> columns;            // Insert, Update: target columns
    // Store nodes: Insert VALUES or SELECT, Update SET. For INSERT ... SELECT
    // each stores a Column node without source: column `index` of `query`.
    std::vector<ExprPtr> values;
    std::vector<ExprPtr> where;          // Update, Delete: conjuncts
    std::vector<std::unique_ptr<Statement>> body;  // Block
    const RoutineInfo* routine = nullptr;          // Call
    std::vector<ExprPtr> args;
    std::string role, password;  // SetRole
    bool commitAfter = false;    // Block: ends with COMMIT
    bool forUpdate = false;      // Query: locks the rows it reads until the transaction ends
    bool nowait = false;         // ... or fails at once (ORA-00054) when another holds them
};

// What a bound statement needs beside its tree.
struct Bound {
    Statement statement;
    std::vector<std::string> paramNames;
    bool usesSysdate = false;
    bool usesUser = false;
    int sourceIds = 0;  // the highest Source::id given
};

// Walks every expression of `e` (pre-order), subqueries excluded; a const
// expression is walked as const.
template <class E, class F>
    requires std::is_same_v<std::remove_const_t<E>, Expr>
void visit(E& e, F&& f) {
    f(e);
    for (auto& a : e.args)
        if (a) visit(static_cast<E&>(*a), f);
    if (e.over) {
        for (auto& p : e.over->partition) visit(static_cast<E&>(*p), f);
        for (auto& o : e.over->order)
            if (o.expr) visit(static_cast<E&>(*o.expr), f);
    }
    for (auto& o : e.withinGroup)
        if (o.expr) visit(static_cast<E&>(*o.expr), f);
}

// Structural equality, as GROUP BY keys match select-list expressions.
bool sameExpr(const Expr& a, const Expr& b);

// Every expression of a query, block or expression, subqueries included.
void walkQuery(Query& q, const std::function<void(Expr&)>& f);
void walkBlock(Block& b, const std::function<void(Expr&)>& f);
void walkExpr(Expr& e, const std::function<void(Expr&)>& f);

}  // namespace bound
}  // namespace suitedb::sql
