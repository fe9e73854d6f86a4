// The parser's state and helpers, shared by its two halves:
// parser.cpp (statements, queries, FROM) and parse_expressions.cpp.
#pragma once

#include "ast.h"
#include "lexer.h"
#include "suitedb/sql/error.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace suitedb::sql {

using namespace ast;

// Oracle's limits on nesting; deeper statements are refused before any
// recursion could exhaust the stack.
constexpr int kMaxExpressionDepth = 255;
constexpr int kMaxSubqueryDepth = 255;
constexpr int kMaxBlockDepth = 255;
constexpr std::size_t kMaxListItems = 1000;

class Parser {
public:
    explicit Parser(std::string_view sql) : m_sql(sql), m_toks(tokenize(sql)) {}
    std::unique_ptr<Stmt> statement();

private:
    std::string_view m_sql;
    std::vector<Token> m_toks;
    std::size_t m_pos = 0;
    int m_depth = 0;       // expression nesting, chains of operators included
    int m_queryDepth = 0;  // nested query blocks
    int m_blockDepth = 0;  // nested BEGIN ... END
    // Where a parenthesis was found not to open a query: each is tried once,
    // so that backtracking stays linear.
    std::set<std::size_t> m_notQuery;

    // Counts one level of nesting for as long as it lives.
    struct Level {
        int& counter;
        Level(int& c, int max, int code, const char* text) : counter(c) {
            if (++counter > max) {
                --counter;
                throw Error(code, text);
            }
        }
        ~Level() { --counter; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };
    Level expressionLevel() { return Level(m_depth, kMaxExpressionDepth, 3095, "expression level is too deep, maximum 255"); }

    // Limits are final: a statement past them is refused, never re-read
    // another way.
    static bool isLimit(const Error& e) { return e.code() == 3095 || e.code() == 1778 || e.code() == 6550; }

    const Token& at(std::size_t ahead = 0) const {
        std::size_t i = std::min(m_pos + ahead, m_toks.size() - 1);
        return m_toks[i];
    }
    const Token& take() {
        const Token& t = m_toks[m_pos];
        if (m_pos + 1 < m_toks.size()) ++m_pos;
        return t;
    }
    bool accept(std::string_view op) {
        if (at().op(op)) {
            take();
            return true;
        }
        return false;
    }
    bool acceptKw(std::string_view kw) {
        if (at().kw(kw)) {
            take();
            return true;
        }
        return false;
    }

    [[noreturn]] void fail(int code, const std::string& text) const;
    [[noreturn]] void unimplemented(const std::string& what) const { fail(3001, "unimplemented feature: " + what); }
    void expect(std::string_view op);
    void expectKw(std::string_view kw);

    static bool isIdent(const Token& t);
    static bool isReservedWord(const std::string& word);
    static bool isAlias(const Token& t);
    std::string identifier(int code, const char* what) {
        if (!isIdent(at())) fail(code, what);
        return take().text;
    }
    ExprPtr make(Op op, std::size_t startTok) {
        auto e = std::make_unique<Expr>(op);
        e->line = m_toks[startTok].line;
        e->column = m_toks[startTok].column;
        return e;
    }
    std::unique_ptr<Query> tryQuery();
    bool startsQuery(std::size_t ahead = 0) const { return at(ahead).kw("SELECT") || at(ahead).kw("WITH"); }

    // --- statements (parser.cpp) ---
    std::unique_ptr<Stmt> parseStatement();
    std::unique_ptr<TableRef> parseTarget();
    std::unique_ptr<Stmt> parseInsert();
    std::unique_ptr<Stmt> parseUpdate();
    std::unique_ptr<Stmt> parseDelete();
    std::unique_ptr<Stmt> parseSetRole();
    std::unique_ptr<Stmt> parseBlock();
    std::unique_ptr<Stmt> parseBlockStatement();
    std::unique_ptr<Stmt> parseTransactionEnd();

    // --- queries (parser.cpp) ---
    std::unique_ptr<Query> parseQuery();
    void parseWith(Query& q);
    Query::Term parseTerm();
    std::vector<OrderItem> parseOrderItems();
    void parseRowLimit(Query& q);
    std::string sourceName(std::size_t fromTok, std::size_t toTok) const;
    std::unique_ptr<Block> parseSelectBlock();
    void parseHierarchy(Block& b);
    void parseGroupBy(Block& b);
    std::vector<ExprPtr> parseGroupList();
    std::unique_ptr<TableRef> parseTablePrimary();
    std::unique_ptr<TableRef> parseFromItem();

    // --- expressions (parse_expressions.cpp) ---
    ExprPtr parseExpr();
    ExprPtr balanced(Op op, std::vector<ExprPtr>& items, std::size_t from, std::size_t to);
    ExprPtr binary(Op op, ExprPtr l, ExprPtr r);
    ExprPtr parseOr();
    ExprPtr parseAnd();
    ExprPtr parseNot();
    ExprPtr parseCondition();
    ExprPtr parseAdditive();
    ExprPtr parseMultiplicative();
    ExprPtr parseUnary();
    ExprPtr parsePrimary();
    ExprPtr parseParenthesized(std::size_t start);
    void parseArguments(Expr& call);
    std::unique_ptr<Window> parseWindow();
    ExprPtr parseCase();
    ExprPtr parseDateLiteral();
    ExprPtr parseInterval();
    ExprPtr parseCast(std::size_t start);
    ExprPtr parseExtract(std::size_t start);
    std::unique_ptr<TypeName> parseTypeName();

    // Each operator of a chain nests its left side one level deeper.
    struct ChainLevels {
        int& depth;
        int added = 0;
        explicit ChainLevels(int& d) : depth(d) {}
        void add() {
            ++depth;
            ++added;
            if (depth > kMaxExpressionDepth) throw Error(3095, "expression level is too deep, maximum 255");
        }
        ~ChainLevels() { depth -= added; }
    };
};

}  // namespace suitedb::sql
