// The parse tree: a statement as written, before any name is resolved. The
// binder (binder.h) turns it into the bound tree that rewrites and
// generators work on.
#pragma once

#include "suitedb/contract.h"

#include <memory>
#include <string>
#include <vector>

namespace suitedb::sql::ast {

struct Expr;
struct Query;
using ExprPtr = std::unique_ptr<Expr>;

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
    int nulls = 0;  // 0 Oracle's default, 1 first, 2 last
};

struct Window {
    std::vector<ExprPtr> partition;
    std::vector<OrderItem> order;
    std::string frame;  // ROWS/RANGE clause in SQL's words: "ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"
};

// A type named by CAST: NUMBER(p,s), VARCHAR2(n), CHAR(n), DATE...
struct TypeName {
    std::string name;  // upper case
    int precision = -1, scale = -1, length = -1;
};

enum class Op {
    Number,     // literal, text holds it
    String,     // literal, text holds it (never empty: '' parses as Null)
    DateLit,    // DATE 'YYYY-MM-DD'; text holds 'YYYY-MM-DD HH:MM:SS'
    Interval,   // INTERVAL 'text' field [TO field]: text, parts = {leading, trailing}, precision in `leading`
    Null,
    Bind,       // text: name as written
    Name,       // identifier chain in parts, maybe marked (+)
    Neg,        // unary minus
    Arith,      // text: + - * /
    Concat,     // args in order
    Compare,    // text: = <> < <= > >=; quantifier ANY or ALL with a query or a list in args[1..]
    And,
    Or,
    Not,
    IsNull,     // negated
    Like,       // value, pattern [, escape]
    Between,    // value, low, high
    InList,     // value, items...
    InQuery,    // value; query
    Exists,     // query
    Case,       // [operand] (when then)* [else]
    Call,       // parts: function name; args
    Cast,       // args[0] AS type
    Extract,    // text: field; args[0]
    Prior,      // PRIOR args[0]
    Row,        // (a, b, ...): a row value, args
    Subquery,   // scalar subquery
    Star,       // * as the argument of COUNT
};

struct Expr {
    Op op;
    std::string text;
    std::vector<std::string> parts;
    std::vector<ExprPtr> args;
    std::unique_ptr<Query> query;
    std::unique_ptr<Window> over;
    std::vector<OrderItem> withinGroup;  // LISTAGG ... WITHIN GROUP (ORDER BY ...)
    std::unique_ptr<TypeName> type;      // Cast
    std::string quantifier;              // Compare: ANY or ALL, else empty
    bool negated = false;
    bool hasOperand = false;  // Case
    bool hasElse = false;     // Case
    bool distinct = false;    // Call
    bool outerMark = false;   // Name followed by (+)
    int leading = -1;         // Interval: precision of the leading field
    int line = 0, column = 0;  // where it starts in the statement

    explicit Expr(Op o) : op(o) {}
};

struct SelectItem {
    ExprPtr expr;       // null for a star
    bool star = false;  // * or qualifier.*
    std::vector<std::string> starQualifier;
    std::string alias;
    bool hasAlias = false;
    std::string sourceName;  // Oracle's name for an unaliased expression
};

struct TableRef {
    enum class Type { Table, Derived, Join } type = Type::Table;
    std::vector<std::string> nameParts;  // Table
    std::unique_ptr<Query> query;        // Derived
    std::string alias;                   // empty when none
    // Join
    std::unique_ptr<TableRef> left, right;
    std::string joinType;  // INNER LEFT RIGHT FULL CROSS
    ExprPtr on;
    std::vector<std::string> usingColumns;  // JOIN ... USING (...)
    int line = 0, column = 0;
};

// One element of GROUP BY: an expression, or ROLLUP / CUBE / GROUPING SETS
// over lists of expressions.
struct GroupElement {
    enum class Type { Expr, Rollup, Cube, Sets } type = Type::Expr;
    // Expr: one list of one expression. Rollup, Cube: each list one column
    // or composite column. Sets: each list one grouping set (maybe empty).
    std::vector<std::vector<ExprPtr>> lists;
};

struct Block {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<std::unique_ptr<TableRef>> from;
    ExprPtr where;
    ExprPtr startWith;
    ExprPtr connectBy;
    bool nocycle = false;
    std::vector<GroupElement> groupBy;
    ExprPtr having;
};

struct Cte {
    std::string name;
    std::vector<std::string> columns;  // WITH name (a, b) AS ...
    std::unique_ptr<Query> query;
    int line = 0, column = 0;
};

struct Query {
    struct Term {
        std::unique_ptr<Block> block;
        std::unique_ptr<Query> nested;
    };
    std::vector<Cte> with;
    std::vector<Term> terms;
    std::vector<std::string> ops;  // between terms: UNION ALL, UNION, MINUS, INTERSECT
    std::vector<OrderItem> orderBy;
    bool siblings = false;  // ORDER SIBLINGS BY
    ExprPtr offset;         // OFFSET n ROWS
    ExprPtr fetch;          // FETCH FIRST n ROWS ONLY
};

struct Stmt {
    enum class Type { Query, Insert, Update, Delete, Block, Call, SetRole, Commit, Rollback, Nothing } type = Type::Nothing;
    std::unique_ptr<Query> query;      // Query, Insert ... SELECT
    std::unique_ptr<TableRef> target;  // Insert, Update, Delete
    std::vector<std::string> columns;  // Insert column list, Update targets
    std::vector<ExprPtr> values;       // Insert VALUES, Update SET values
    ExprPtr where;
    std::vector<std::unique_ptr<Stmt>> body;  // Block
    ExprPtr call;                             // Call: a Name or Call expression
    std::string role, password;               // SetRole
    bool forUpdate = false;                   // Query: SELECT ... FOR UPDATE [NOWAIT]
    bool nowait = false;
};

}  // namespace suitedb::sql::ast
