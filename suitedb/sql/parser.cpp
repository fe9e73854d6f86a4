#include "parser.h"

#include "lexer.h"
#include "suitedb/sql/translator.h"

#include <set>

namespace suitedb::sql {

namespace {

// Oracle's reserved words that this grammar meets: never a name.
const std::set<std::string, std::less<>> kReserved = {
    "ALL",   "AND",   "ANY",    "AS",     "ASC",    "BETWEEN", "BY",     "CONNECT", "DESC", "DISTINCT", "ELSE",
    "END",   "EXISTS", "FOR",   "FROM",   "GROUP",  "HAVING",  "IN",     "INTERSECT", "INTO", "IS",     "LIKE",
    "MINUS", "NOT",   "NULL",   "ON",     "OR",     "ORDER",   "PRIOR",  "SELECT",  "SET",  "START",    "THEN",
    "UNION", "UNIQUE", "VALUES", "WHEN",  "WHERE",  "WITH",
};

// Keywords that may name a column but, after an expression or a table, start
// the next clause instead of being its alias.
const std::set<std::string, std::less<>> kClauseWords = {
    "CROSS", "ESCAPE", "EXCEPT", "FETCH",  "FULL",   "INNER",   "JOIN",  "LEFT",  "MODEL",     "NATURAL", "NULLS",
    "OFFSET", "OUTER", "PARTITION", "PIVOT", "RETURNING", "RIGHT", "SAMPLE", "UNPIVOT", "USING", "WINDOW",
};

// Oracle's limits on nesting; deeper statements are refused before any
// recursion could exhaust the stack.
constexpr int kMaxExpressionDepth = 255;
constexpr int kMaxSubqueryDepth = 255;
constexpr int kMaxBlockDepth = 255;
constexpr std::size_t kMaxListItems = 1000;

class Parser {
public:
    explicit Parser(std::string_view sql) : m_sql(sql), m_toks(tokenize(sql)) {}

    std::unique_ptr<Stmt> statement() {
        auto s = parseStatement();
        accept(";");
        if (at().type != Tok::End) fail(933, "SQL command not properly ended");
        return s;
    }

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

    [[noreturn]] void fail(int code, const std::string& text) const {
        const Token& t = at();
        std::string where = t.type == Tok::End
                                ? "at the end of the statement"
                                : "near \"" + std::string(m_sql.substr(t.begin, t.end - t.begin)) + "\" at line " +
                                      std::to_string(t.line) + ", column " + std::to_string(t.column);
        throw Error(code, text + " (" + where + ")");
    }
    [[noreturn]] void unimplemented(const std::string& what) const { fail(3001, "unimplemented feature: " + what); }

    void expect(std::string_view op) {
        if (accept(op)) return;
        if (op == ")") fail(907, "missing right parenthesis");
        if (op == "(") fail(906, "missing left parenthesis");
        if (op == ",") fail(917, "missing comma");
        fail(933, "SQL command not properly ended");
    }
    void expectKw(std::string_view kw) {
        if (acceptKw(kw)) return;
        if (kw == "FROM") fail(923, "FROM keyword not found where expected");
        if (kw == "BY" || kw == "THEN" || kw == "END" || kw == "INTO" || kw == "SET" || kw == "AND")
            fail(905, "missing keyword");
        fail(933, "SQL command not properly ended");
    }

    static bool isIdent(const Token& t) {
        return t.type == Tok::QuotedIdent || (t.type == Tok::Ident && !kReserved.count(t.text));
    }
    static bool isAlias(const Token& t) { return isIdent(t) && !(t.type == Tok::Ident && kClauseWords.count(t.text)); }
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

    // After an opening parenthesis: the query it opens, if it opens one and
    // the query is followed by the closing parenthesis; else nothing, with
    // the position unchanged. "((SELECT 1 FROM DUAL) + 1)" opens an
    // expression, "((SELECT 1 FROM DUAL) UNION (SELECT 2 FROM DUAL))" a query.
    std::unique_ptr<Query> tryQuery() {
        if (at().kw("SELECT") || at().kw("WITH")) return parseQuery();
        std::size_t k = 0;
        while (at(k).op("(")) ++k;
        if (k == 0 || !(at(k).kw("SELECT") || at(k).kw("WITH"))) return nullptr;
        std::size_t start = m_pos;
        if (m_notQuery.count(start)) return nullptr;
        try {
            auto q = parseQuery();
            if (at().op(")")) return q;
        } catch (const Error& e) {
            if (isLimit(e)) throw;
        }
        m_notQuery.insert(start);
        m_pos = start;
        return nullptr;
    }

    // --- statements ---

    std::unique_ptr<Stmt> parseStatement() {
        const Token& t = at();
        if (t.kw("SELECT") || t.op("(")) {
            auto s = std::make_unique<Stmt>();
            s->type = Stmt::Type::Query;
            s->query = parseQuery();
            if (at().kw("FOR")) unimplemented("FOR UPDATE");
            return s;
        }
        if (t.kw("WITH")) unimplemented("WITH clause");
        if (t.kw("INSERT")) return parseInsert();
        if (t.kw("UPDATE")) return parseUpdate();
        if (t.kw("DELETE")) return parseDelete();
        if (t.kw("BEGIN")) return parseBlock();
        if (t.kw("DECLARE")) unimplemented("DECLARE section of a PL/SQL block");
        if (t.kw("SET") && at(1).kw("ROLE")) return parseSetRole();
        if (t.kw("COMMIT") || t.kw("ROLLBACK")) {
            // Every statement commits on its own: nothing is pending.
            take();
            acceptKw("WORK");
            return std::make_unique<Stmt>();
        }
        if (t.kw("MERGE") || t.kw("CREATE") || t.kw("ALTER") || t.kw("DROP") || t.kw("TRUNCATE") ||
            t.kw("GRANT") || t.kw("REVOKE") || t.kw("LOCK") || t.kw("CALL") || t.kw("EXPLAIN"))
            unimplemented(t.text + " statement");
        fail(900, "invalid SQL statement");
    }

    std::unique_ptr<TableRef> parseTarget() {
        auto ref = std::make_unique<TableRef>();
        ref->line = at().line;
        ref->column = at().column;
        ref->nameParts.push_back(identifier(903, "invalid table name"));
        while (accept(".")) ref->nameParts.push_back(identifier(903, "invalid table name"));
        if (at().op("@")) unimplemented("database link");
        if (isAlias(at())) ref->alias = take().text;
        return ref;
    }

    std::unique_ptr<Stmt> parseInsert() {
        take();
        expectKw("INTO");
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::Insert;
        s->target = parseTarget();
        if (at().op("(") && !at(1).kw("SELECT") && !at(1).op("(")) {
            take();
            do s->columns.push_back(identifier(904, "invalid identifier"));
            while (accept(","));
            expect(")");
        }
        if (acceptKw("VALUES")) {
            expect("(");
            do s->values.push_back(parseExpr());
            while (accept(","));
            expect(")");
        } else if (at().kw("SELECT") || at().op("(")) {
            s->query = parseQuery();
        } else {
            fail(926, "missing VALUES keyword");
        }
        if (at().kw("RETURNING")) unimplemented("RETURNING clause");
        return s;
    }

    std::unique_ptr<Stmt> parseUpdate() {
        take();
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::Update;
        s->target = parseTarget();
        expectKw("SET");
        do {
            if (at().op("(")) unimplemented("UPDATE of a column list");
            std::string col = identifier(904, "invalid identifier");
            if (accept(".")) col = identifier(904, "invalid identifier");  // alias.column
            s->columns.push_back(col);
            expect("=");
            s->values.push_back(parseExpr());
        } while (accept(","));
        if (acceptKw("WHERE")) s->where = parseExpr();
        if (at().kw("RETURNING")) unimplemented("RETURNING clause");
        return s;
    }

    std::unique_ptr<Stmt> parseDelete() {
        take();
        acceptKw("FROM");
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::Delete;
        s->target = parseTarget();
        if (acceptKw("WHERE")) s->where = parseExpr();
        if (at().kw("RETURNING")) unimplemented("RETURNING clause");
        return s;
    }

    std::unique_ptr<Stmt> parseSetRole() {
        take();
        take();
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::SetRole;
        if (at().kw("NONE") || at().kw("ALL")) unimplemented("SET ROLE " + at().text);
        s->role = identifier(1919, "role does not exist");
        if (at().op(",")) unimplemented("SET ROLE of several roles");
        if (!acceptKw("IDENTIFIED")) throw Error(1979, "missing or invalid password for role '" + s->role + "'");
        expectKw("BY");
        const Token& pw = at();
        if (pw.type != Tok::Ident && pw.type != Tok::QuotedIdent && pw.type != Tok::Number)
            throw Error(1979, "missing or invalid password for role '" + s->role + "'");
        take();
        // Passwords keep their case as typed.
        s->password = pw.type == Tok::QuotedIdent ? pw.text
                                                  : std::string(m_sql.substr(pw.begin, pw.end - pw.begin));
        return s;
    }

    std::unique_ptr<Stmt> parseBlock() {
        Level level(m_blockDepth, kMaxBlockDepth, 6550, "PLS-00102: parser stack overflow because nesting is too deep");
        take();  // BEGIN
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::Block;
        while (!at().kw("END")) {
            if (at().type == Tok::End) fail(6550, "PLS-00103: Encountered the symbol \"end-of-file\"");
            if (at().kw("EXCEPTION")) unimplemented("EXCEPTION section of a PL/SQL block");
            if (accept(";")) continue;
            s->body.push_back(parseBlockStatement());
            if (!accept(";")) fail(6550, "PLS-00103: Encountered an unexpected symbol, expected \";\"");
        }
        take();  // END
        if (isAlias(at())) take();  // END label
        return s;
    }

    std::unique_ptr<Stmt> parseBlockStatement() {
        const Token& t = at();
        if (t.kw("INSERT")) return parseInsert();
        if (t.kw("UPDATE")) return parseUpdate();
        if (t.kw("DELETE")) return parseDelete();
        if (t.kw("BEGIN")) return parseBlock();
        if (t.kw("NULL") || t.kw("COMMIT") || t.kw("ROLLBACK")) {
            take();
            return std::make_unique<Stmt>();
        }
        if (t.kw("SELECT")) unimplemented("SELECT INTO in a PL/SQL block");
        if (t.kw("IF") || t.kw("FOR") || t.kw("LOOP") || t.kw("WHILE") || t.kw("RETURN") || t.kw("RAISE") ||
            t.kw("EXECUTE") || t.kw("DECLARE") || t.kw("GOTO") || t.kw("EXIT") || t.kw("OPEN") || t.kw("FETCH") ||
            t.kw("CLOSE") || t.kw("CASE"))
            unimplemented(t.text + " in a PL/SQL block");
        if (t.type == Tok::Bind) unimplemented("assignment in a PL/SQL block");
        if (!isIdent(t)) fail(6550, "PLS-00103: Encountered the symbol \"" + t.text + "\"");
        std::size_t start = m_pos;
        auto call = make(Op::Name, start);
        call->parts.push_back(take().text);
        while (accept(".")) call->parts.push_back(identifier(6550, "PLS-00103: Encountered an unexpected symbol"));
        if (at().op(":=")) unimplemented("assignment in a PL/SQL block");
        if (accept("(")) {
            call->op = Op::Call;
            if (!at().op(")")) {
                do {
                    if (isIdent(at()) && at(1).op("=>")) unimplemented("named arguments");
                    call->args.push_back(parseExpr());
                } while (accept(","));
            }
            expect(")");
        }
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::Call;
        s->call = std::move(call);
        return s;
    }

    // --- queries ---

    std::unique_ptr<Query> parseQuery() {
        Level level(m_queryDepth, kMaxSubqueryDepth, 1778, "maximum subquery nesting level exceeded");
        auto q = std::make_unique<Query>();
        q->terms.push_back(parseTerm());
        for (;;) {
            std::string op;
            if (acceptKw("UNION")) op = acceptKw("ALL") ? "UNION ALL" : "UNION";
            else if (acceptKw("MINUS") || acceptKw("EXCEPT")) op = "MINUS";
            else if (acceptKw("INTERSECT")) op = "INTERSECT";
            else break;
            q->ops.push_back(op);
            q->terms.push_back(parseTerm());
        }
        if (acceptKw("ORDER")) {
            acceptKw("SIBLINGS");
            expectKw("BY");
            q->orderBy = parseOrderItems();
        }
        if (at().kw("OFFSET") || at().kw("FETCH")) unimplemented("row limiting clause");
        return q;
    }

    Query::Term parseTerm() {
        Query::Term term;
        if (accept("(")) {
            term.nested = parseQuery();
            expect(")");
        } else {
            term.block = parseSelectBlock();
        }
        return term;
    }

    std::vector<OrderItem> parseOrderItems() {
        std::vector<OrderItem> items;
        do {
            OrderItem item;
            item.expr = parseExpr();
            if (acceptKw("DESC")) item.desc = true;
            else acceptKw("ASC");
            if (acceptKw("NULLS")) {
                if (acceptKw("FIRST")) item.nulls = 1;
                else if (acceptKw("LAST")) item.nulls = 2;
                else fail(905, "missing keyword");
            }
            items.push_back(std::move(item));
        } while (accept(","));
        return items;
    }

    std::string sourceName(std::size_t fromTok, std::size_t toTok) const {
        // Oracle names an unaliased expression by its text, blanks removed.
        std::string name;
        for (std::size_t i = fromTok; i < toTok; ++i) {
            const Token& t = m_toks[i];
            std::string raw(m_sql.substr(t.begin, t.end - t.begin));
            name += t.type == Tok::QuotedIdent ? raw : upperAscii(raw);
        }
        return name;
    }

    std::unique_ptr<Block> parseSelectBlock() {
        if (!at().kw("SELECT")) {
            if (at().kw("WITH")) unimplemented("WITH clause");
            fail(928, "missing SELECT keyword");
        }
        take();
        auto b = std::make_unique<Block>();
        if (acceptKw("DISTINCT") || acceptKw("UNIQUE")) b->distinct = true;
        else acceptKw("ALL");
        do {
            SelectItem item;
            if (accept("*")) {
                item.star = true;
            } else if (isIdent(at()) && at(1).op(".") &&
                       (at(2).op("*") || (isIdent(at(2)) && at(3).op(".") && at(4).op("*")))) {
                item.star = true;
                item.starQualifier.push_back(take().text);
                take();
                if (!at().op("*")) {
                    item.starQualifier.push_back(take().text);
                    take();
                }
                take();
            } else {
                std::size_t start = m_pos;
                item.expr = parseExpr();
                item.sourceName = sourceName(start, m_pos);
                if (acceptKw("AS")) {
                    if (at().type != Tok::Ident && at().type != Tok::QuotedIdent) fail(923, "FROM keyword not found where expected");
                    item.alias = take().text;
                    item.hasAlias = true;
                } else if (isAlias(at())) {
                    item.alias = take().text;
                    item.hasAlias = true;
                }
            }
            b->items.push_back(std::move(item));
        } while (accept(","));
        if (at().kw("INTO")) unimplemented("SELECT INTO");
        expectKw("FROM");
        do b->from.push_back(parseFromItem());
        while (accept(","));
        if (acceptKw("WHERE")) b->where = parseExpr();
        if (at().kw("CONNECT") || at().kw("START")) unimplemented("hierarchical query (CONNECT BY)");
        if (acceptKw("GROUP")) {
            expectKw("BY");
            if (at().kw("ROLLUP") || at().kw("CUBE") || at().kw("GROUPING")) unimplemented("GROUP BY " + at().text);
            do b->groupBy.push_back(parseExpr());
            while (accept(","));
        }
        if (acceptKw("HAVING")) b->having = parseExpr();
        if (at().kw("MODEL") || at().kw("WINDOW")) unimplemented(at().text + " clause");
        return b;
    }

    std::unique_ptr<TableRef> parseTablePrimary() {
        auto ref = std::make_unique<TableRef>();
        ref->line = at().line;
        ref->column = at().column;
        if (accept("(")) {
            if (!at().kw("SELECT") && !at().op("(")) {
                if (at().kw("WITH")) unimplemented("WITH clause");
                unimplemented("parenthesized join");
            }
            ref->type = TableRef::Type::Derived;
            ref->query = parseQuery();
            expect(")");
        } else {
            if (at().kw("LATERAL") || at().kw("TABLE") || at().kw("XMLTABLE") || at().kw("JSON_TABLE"))
                if (at(1).op("(")) unimplemented(at().text + " in FROM");
            ref->nameParts.push_back(identifier(903, "invalid table name"));
            while (accept(".")) ref->nameParts.push_back(identifier(903, "invalid table name"));
            if (at().op("@")) unimplemented("database link");
            if (at().kw("SAMPLE") || at().kw("PARTITION")) unimplemented(at().text + " clause");
        }
        if (acceptKw("AS")) {
            ref->alias = identifier(933, "SQL command not properly ended");
        } else if (isAlias(at())) {
            ref->alias = take().text;
        }
        return ref;
    }

    std::unique_ptr<TableRef> parseFromItem() {
        auto left = parseTablePrimary();
        for (;;) {
            std::string type;
            if (at().kw("NATURAL")) unimplemented("NATURAL JOIN");
            if (acceptKw("JOIN")) {
                type = "INNER";
            } else if ((at().kw("INNER") || at().kw("CROSS")) && at(1).kw("JOIN")) {
                type = take().text;
                take();
            } else if ((at().kw("LEFT") || at().kw("RIGHT") || at().kw("FULL")) &&
                       (at(1).kw("JOIN") || (at(1).kw("OUTER") && at(2).kw("JOIN")))) {
                type = take().text;
                acceptKw("OUTER");
                take();
            } else if ((at().kw("CROSS") || at().kw("OUTER")) && at(1).kw("APPLY")) {
                unimplemented(at().text + " APPLY");
            } else {
                break;
            }
            auto join = std::make_unique<TableRef>();
            join->type = TableRef::Type::Join;
            join->joinType = type;
            join->line = left->line;
            join->column = left->column;
            join->left = std::move(left);
            join->right = parseTablePrimary();
            if (type != "CROSS") {
                if (at().kw("USING")) unimplemented("JOIN ... USING");
                expectKw("ON");
                join->on = parseExpr();
            }
            left = std::move(join);
        }
        return left;
    }

    // --- expressions ---

    ExprPtr parseExpr() {
        Level level = expressionLevel();
        return parseOr();
    }

    // A chain of one associative operator as a balanced tree: long lists of
    // OR or AND nest only logarithmically.
    ExprPtr balanced(Op op, std::vector<ExprPtr>& items, std::size_t from, std::size_t to) {
        if (to - from == 1) return std::move(items[from]);
        std::size_t mid = from + (to - from) / 2;
        auto l = balanced(op, items, from, mid);
        return binary(op, std::move(l), balanced(op, items, mid, to));
    }

    ExprPtr binary(Op op, ExprPtr l, ExprPtr r) {
        auto e = std::make_unique<Expr>(op);
        e->line = l->line;
        e->column = l->column;
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    ExprPtr parseOr() {
        std::vector<ExprPtr> items;
        items.push_back(parseAnd());
        while (acceptKw("OR")) items.push_back(parseAnd());
        return balanced(Op::Or, items, 0, items.size());
    }
    ExprPtr parseAnd() {
        std::vector<ExprPtr> items;
        items.push_back(parseNot());
        while (acceptKw("AND")) items.push_back(parseNot());
        return balanced(Op::And, items, 0, items.size());
    }
    ExprPtr parseNot() {
        std::size_t start = m_pos;
        if (acceptKw("NOT")) {
            Level level = expressionLevel();
            auto e = make(Op::Not, start);
            e->args.push_back(parseNot());
            return e;
        }
        return parseCondition();
    }

    ExprPtr parseCondition() {
        std::size_t start = m_pos;
        if (at().kw("EXISTS")) {
            take();
            auto e = make(Op::Exists, start);
            expect("(");
            e->query = parseQuery();
            expect(")");
            return e;
        }
        auto left = parseAdditive();
        const Token& t = at();
        if (t.type == Tok::Op && (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" ||
                                  t.text == "<=" || t.text == ">=")) {
            std::string op = take().text;
            if (at().kw("ANY") || at().kw("SOME") || at().kw("ALL")) unimplemented(at().text + " comparison");
            auto e = binary(Op::Compare, std::move(left), parseAdditive());
            e->text = op;
            return e;
        }
        if (acceptKw("IS")) {
            auto e = make(Op::IsNull, start);
            e->negated = acceptKw("NOT");
            if (!acceptKw("NULL")) fail(908, "missing NULL keyword");
            e->args.push_back(std::move(left));
            return e;
        }
        bool negated = false;
        if (at().kw("NOT") && (at(1).kw("LIKE") || at(1).kw("BETWEEN") || at(1).kw("IN"))) {
            take();
            negated = true;
        }
        if (at().kw("LIKEC") || at().kw("LIKE2") || at().kw("LIKE4")) unimplemented(at().text);
        if (acceptKw("LIKE")) {
            auto e = make(Op::Like, start);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(parseAdditive());
            if (acceptKw("ESCAPE")) e->args.push_back(parseAdditive());
            return e;
        }
        if (acceptKw("BETWEEN")) {
            auto e = make(Op::Between, start);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(parseAdditive());
            expectKw("AND");
            e->args.push_back(parseAdditive());
            return e;
        }
        if (acceptKw("IN")) {
            expect("(");
            ExprPtr e;
            if (auto q = tryQuery()) {
                e = make(Op::InQuery, start);
                e->query = std::move(q);
            } else {
                e = make(Op::InList, start);
                e->args.push_back(nullptr);  // the value, placed below
                do {
                    if (e->args.size() > kMaxListItems) fail(1795, "maximum number of expressions in a list is 1000");
                    e->args.push_back(parseExpr());
                } while (accept(","));
            }
            expect(")");
            e->negated = negated;
            if (e->op == Op::InList) e->args[0] = std::move(left);
            else e->args.insert(e->args.begin(), std::move(left));
            return e;
        }
        if (negated) fail(905, "missing keyword");
        return left;
    }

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

    ExprPtr parseAdditive() {
        ChainLevels chain(m_depth);
        auto l = parseMultiplicative();
        for (;;) {
            if (accept("||")) {
                auto r = parseMultiplicative();
                if (l->op != Op::Concat) {
                    auto c = std::make_unique<Expr>(Op::Concat);
                    c->line = l->line;
                    c->column = l->column;
                    c->args.push_back(std::move(l));
                    l = std::move(c);
                }
                l->args.push_back(std::move(r));
            } else if (at().op("+") || at().op("-")) {
                std::string op = take().text;
                chain.add();
                l = binary(Op::Arith, std::move(l), parseMultiplicative());
                l->text = op;
            } else {
                return l;
            }
        }
    }

    ExprPtr parseMultiplicative() {
        ChainLevels chain(m_depth);
        auto l = parseUnary();
        while (at().op("*") || at().op("/")) {
            std::string op = take().text;
            chain.add();
            l = binary(Op::Arith, std::move(l), parseUnary());
            l->text = op;
        }
        return l;
    }

    ExprPtr parseUnary() {
        std::size_t start = m_pos;
        if (accept("-")) {
            Level level = expressionLevel();
            auto e = make(Op::Neg, start);
            e->args.push_back(parseUnary());
            return e;
        }
        if (accept("+")) {
            Level level = expressionLevel();
            return parseUnary();
        }
        if (at().kw("PRIOR")) unimplemented("PRIOR");
        return parsePrimary();
    }

    ExprPtr parsePrimary() {
        std::size_t start = m_pos;
        const Token& t = at();
        switch (t.type) {
        case Tok::Number: {
            auto e = make(Op::Number, start);
            e->text = take().text;
            return e;
        }
        case Tok::String: {
            std::size_t chars = 0;
            for (unsigned char c : t.text) chars += (c & 0xC0) != 0x80;
            if (chars > 4000) fail(1704, "string literal too long");
            auto e = make(t.text.empty() ? Op::Null : Op::String, start);
            e->text = take().text;
            return e;
        }
        case Tok::Bind: {
            auto e = make(Op::Bind, start);
            e->text = take().text;
            return e;
        }
        case Tok::Op:
            if (t.text == "(") {
                take();
                ExprPtr e;
                if (auto q = tryQuery()) {
                    e = make(Op::Subquery, start);
                    e->query = std::move(q);
                    expect(")");
                    return e;
                }
                e = parseExpr();
                if (at().op(",")) unimplemented("expression list");
                expect(")");
                return e;
            }
            fail(936, "missing expression");
        case Tok::End:
            fail(936, "missing expression");
        case Tok::Ident:
            if (t.text == "NULL") {
                take();
                auto e = make(Op::Null, start);
                return e;
            }
            if (t.text == "CASE") return parseCase();
            if (t.text == "DATE" && at(1).type == Tok::String) return parseDateLiteral();
            if (t.text == "TIMESTAMP" && at(1).type == Tok::String) unimplemented("TIMESTAMP literal");
            if (t.text == "INTERVAL" && at(1).type == Tok::String) unimplemented("INTERVAL literal");
            if (kReserved.count(t.text)) fail(936, "missing expression");
            break;
        case Tok::QuotedIdent:
            break;
        }
        auto e = make(Op::Name, start);
        e->parts.push_back(take().text);
        while (at().op(".") && (at(1).type == Tok::Ident || at(1).type == Tok::QuotedIdent)) {
            take();
            e->parts.push_back(take().text);
        }
        if (at().op("(") && at(1).op("+") && at(2).op(")")) {
            take();
            take();
            take();
            e->outerMark = true;
            return e;
        }
        if (at().op("(")) {
            take();
            e->op = Op::Call;
            parseArguments(*e);
            expect(")");
            if (at().kw("KEEP") || at().kw("WITHIN")) unimplemented(at().text + " clause of an aggregate");
            if (acceptKw("OVER")) e->over = parseWindow();
        }
        return e;
    }

    void parseArguments(Expr& call) {
        const std::string& name = call.parts.back();
        if (at().op(")")) return;
        if (call.parts.size() == 1 && name == "TRIM") {
            // TRIM([LEADING|TRAILING|BOTH] [set] FROM text)
            std::string mode = "BOTH";
            bool hasFrom = false;
            if (at().kw("LEADING") || at().kw("TRAILING") || at().kw("BOTH")) {
                mode = take().text;
                hasFrom = true;
            }
            ExprPtr set;
            if (!at().kw("FROM")) set = parseExpr();
            if (acceptKw("FROM")) {
                hasFrom = true;
                call.args.push_back(parseExpr());
                if (set) call.args.push_back(std::move(set));
            } else if (hasFrom) {
                fail(905, "missing keyword");
            } else {
                call.args.push_back(std::move(set));
            }
            call.text = mode;
            return;
        }
        if (call.parts.size() == 1 && (name == "CAST" || name == "EXTRACT" || name == "TREAT"))
            unimplemented(name);
        if (acceptKw("DISTINCT") || acceptKw("UNIQUE")) call.distinct = true;
        else acceptKw("ALL");
        if (at().op("*")) {
            std::size_t start = m_pos;
            take();
            auto star = make(Op::Star, start);
            call.args.push_back(std::move(star));
            return;
        }
        do {
            if (isIdent(at()) && at(1).op("=>")) unimplemented("named arguments");
            call.args.push_back(parseExpr());
        } while (accept(","));
    }

    std::unique_ptr<Window> parseWindow() {
        auto w = std::make_unique<Window>();
        expect("(");
        if (acceptKw("PARTITION")) {
            expectKw("BY");
            do w->partition.push_back(parseExpr());
            while (accept(","));
        }
        if (acceptKw("ORDER")) {
            expectKw("BY");
            w->order = parseOrderItems();
        }
        if (at().kw("ROWS") || at().kw("RANGE")) {
            w->frame = take().text;
            auto bound = [&]() {
                if (acceptKw("UNBOUNDED")) {
                    if (acceptKw("PRECEDING")) return std::string("UNBOUNDED PRECEDING");
                    expectKw("FOLLOWING");
                    return std::string("UNBOUNDED FOLLOWING");
                }
                if (acceptKw("CURRENT")) {
                    expectKw("ROW");
                    return std::string("CURRENT ROW");
                }
                if (at().type != Tok::Number) unimplemented("window frame bound");
                std::string n = take().text;
                if (acceptKw("PRECEDING")) return n + " PRECEDING";
                expectKw("FOLLOWING");
                return n + " FOLLOWING";
            };
            if (acceptKw("BETWEEN")) {
                w->frame += " BETWEEN " + bound();
                expectKw("AND");
                w->frame += " AND " + bound();
            } else {
                w->frame += " " + bound();
            }
        }
        expect(")");
        return w;
    }

    ExprPtr parseCase() {
        std::size_t start = m_pos;
        take();
        auto e = make(Op::Case, start);
        if (!at().kw("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(parseExpr());
        }
        if (!at().kw("WHEN")) fail(905, "missing keyword");
        while (acceptKw("WHEN")) {
            e->args.push_back(parseExpr());
            expectKw("THEN");
            e->args.push_back(parseExpr());
        }
        if (acceptKw("ELSE")) {
            e->hasElse = true;
            e->args.push_back(parseExpr());
        }
        expectKw("END");
        return e;
    }

    ExprPtr parseDateLiteral() {
        std::size_t start = m_pos;
        take();
        const Token& lit = take();
        const std::string& s = lit.text;
        // ANSI date literal: YYYY-MM-DD only.
        bool ok = s.size() == 10 && s[4] == '-' && s[7] == '-';
        for (std::size_t i = 0; ok && i < s.size(); ++i)
            if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) ok = false;
        if (!ok) throw Error(1861, "literal does not match format string");
        int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2)), day = std::stoi(s.substr(8, 2));
        if (year == 0) throw Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
        if (month < 1 || month > 12) throw Error(1843, "not a valid month");
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (day < 1 || day > days[month - 1] + (month == 2 && leap))
            throw Error(1847, "day of month must be between 1 and last day of month");
        auto e = make(Op::DateLit, start);
        e->text = s + " 00:00:00";
        return e;
    }
};

}  // namespace

std::unique_ptr<Stmt> parse(std::string_view sql) { return Parser(sql).statement(); }

}  // namespace suitedb::sql
