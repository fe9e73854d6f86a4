// The tree of a parsed statement, as the parser builds it. The analyzer
// resolves, types and prints it as SQLite SQL in one walk.
#pragma once

#include "suitedb/contract.h"

#include <memory>
#include <string>
#include <vector>

namespace suitedb::sql {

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
    std::string frame;  // ROWS/RANGE clause, already in SQLite's words
};

enum class Op {
    Number,    // literal, text holds it
    String,    // literal, text holds it (never empty: '' parses as Null)
    DateLit,   // DATE 'YYYY-MM-DD'; text holds 'YYYY-MM-DD HH:MM:SS'
    Null,
    Bind,      // text: name as written
    Name,      // identifier chain in parts, maybe marked (+)
    Neg,       // unary minus
    Arith,     // text: + - * /
    Concat,    // args in order
    Compare,   // text: = <> < <= > >=
    And,
    Or,
    Not,
    IsNull,    // negated
    Like,      // value, pattern [, escape]
    Between,   // value, low, high
    InList,    // value, items...
    InQuery,   // value; query
    Exists,    // query
    Case,      // [operand] (when then)* [else]
    Call,      // parts: function name; args
    Subquery,  // scalar subquery
    Star,      // * as the argument of COUNT
};

struct Expr {
    Op op;
    std::string text;
    std::vector<std::string> parts;
    std::vector<ExprPtr> args;
    std::unique_ptr<Query> query;
    std::unique_ptr<Window> over;
    bool negated = false;
    bool hasOperand = false;  // Case
    bool hasElse = false;     // Case
    bool distinct = false;    // Call
    bool outerMark = false;   // Name followed by (+)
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
    int line = 0, column = 0;

    // Set by the analyzer.
    std::string table;  // Table: catalog name, "" for DUAL
};

struct ResultCol {
    std::string name;
    Kind type = Kind::Text;
    bool integral = false;
    bool typed = true;
    bool narrow = false;  // a number never stored as a blob (see Val)
    int digits = 0;       // integral: at most this many digits, 0 when not known
    int maxChars = 0;     // text: at most this many characters, 0 when not known
};

// A table, view or inline view in scope of a query block.
struct Source {
    std::string qualifier;  // alias, else the table's own name
    std::string schema;     // schema of a table named without alias
    std::string sqlAlias;   // its alias in the SQLite text
    std::vector<ResultCol> columns;
    std::vector<std::string> sqlNames;  // column names in the SQLite text
    TableRef* ref = nullptr;
};

struct Block {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<std::unique_ptr<TableRef>> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;

    // Set by the analyzer.
    std::vector<std::unique_ptr<Source>> sources;
    bool aggregated = false;
};

struct Query {
    struct Term {
        std::unique_ptr<Block> block;
        std::unique_ptr<Query> nested;
    };
    std::vector<Term> terms;
    std::vector<std::string> ops;  // between terms: UNION ALL, UNION, MINUS, INTERSECT
    std::vector<OrderItem> orderBy;
};

struct Stmt {
    enum class Type { Query, Insert, Update, Delete, Block, Call, SetRole, Nothing } type = Type::Nothing;
    std::unique_ptr<Query> query;  // Query, Insert ... SELECT
    std::unique_ptr<TableRef> target;  // Insert, Update, Delete
    std::vector<std::string> columns;  // Insert column list, Update targets
    std::vector<ExprPtr> values;       // Insert VALUES, Update SET values
    ExprPtr where;
    std::vector<std::unique_ptr<Stmt>> body;  // Block
    ExprPtr call;                             // Call: a Name or Call expression
    std::string role, password;               // SetRole
};

}  // namespace suitedb::sql
