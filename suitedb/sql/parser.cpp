// Statements, queries and FROM clauses. Expressions are in
// parse_expressions.cpp.
#include "parser.h"

#include "parser_internal.h"
#include "suitedb/sql/translator.h"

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

}  // namespace

// A quoted word is a name even when it spells a reserved word, so "ORDER" in double quotes can
// name a column. The reserved list is upper case and the lookup is exact, so an unquoted token is
// caught only if its text is already upper case.
bool Parser::isIdent(const Token& t) {
    return t.type == Tok::QuotedIdent || (t.type == Tok::Ident && !kReserved.count(t.text));
}

bool Parser::isReservedWord(const std::string& word) { return kReserved.count(word) > 0; }

// An alias is narrower than a name. In "FROM T LEFT JOIN U" the word LEFT passes isIdent, and
// without the clause-word test it would become the alias of T and leave JOIN standing alone.
// Quoting the word makes it an alias again.
bool Parser::isAlias(const Token& t) { return isIdent(t) && !(t.type == Tok::Ident && kClauseWords.count(t.text)); }

// Reports the token at the current position, so call it before the offending token is taken. Token
// offsets index m_sql, which is only a view: the text given to the constructor must outlive the
// parser.
void Parser::fail(int code, const std::string& text) const {
    const Token& t = at();
    std::string where = t.type == Tok::End
                            ? "at the end of the statement"
                            : "near \"" + std::string(m_sql.substr(t.begin, t.end - t.begin)) + "\" at line " +
                                  std::to_string(t.line) + ", column " + std::to_string(t.column);
    throw Error(code, text + " (" + where + ")");
}

// Takes the operator or throws the Oracle error that suits its absence. Operators without a case
// of their own end in error 933.
void Parser::expect(std::string_view op) {
    if (accept(op)) return;
    if (op == ")") fail(907, "missing right parenthesis");
    if (op == "(") fail(906, "missing left parenthesis");
    if (op == ",") fail(917, "missing comma");
    fail(933, "SQL command not properly ended");
}

// Keyword counterpart of expect. A keyword newly expected somewhere falls to error 933 unless it
// is added to one of the lists below.
void Parser::expectKw(std::string_view kw) {
    if (acceptKw(kw)) return;
    if (kw == "FROM") fail(923, "FROM keyword not found where expected");
    if (kw == "BY" || kw == "THEN" || kw == "END" || kw == "INTO" || kw == "SET" || kw == "AND" || kw == "AS" ||
        kw == "ONLY" || kw == "WITHIN")
        fail(905, "missing keyword");
    fail(933, "SQL command not properly ended");
}

// Accepts one statement, at most one semicolon and then the end of the input. "COMMIT;;" is
// refused because the second semicolon is still there when the end is tested.
std::unique_ptr<Stmt> Parser::statement() {
    auto s = parseStatement();
    accept(";");
    if (at().type != Tok::End) fail(933, "SQL command not properly ended");
    return s;
}

// After an opening parenthesis: the query it opens, if it opens one and the
// query is followed by the closing parenthesis; else nothing, with the
// position unchanged. "((SELECT 1 FROM DUAL) + 1)" opens an expression,
// "((SELECT 1 FROM DUAL) UNION (SELECT 2 FROM DUAL))" a query.
std::unique_ptr<Query> Parser::tryQuery() {
    // SELECT or WITH directly after the parenthesis can only be a query, so there is nothing to
    // undo and its errors go straight to the caller.
    if (startsQuery()) return parseQuery();
    // Looks past further opening parentheses without moving. For "((SELECT 1 FROM DUAL) + 1)" the
    // position is at the second parenthesis, k becomes 1 and the token behind it is SELECT, so a
    // trial parse is worth making.
    std::size_t k = 0;
    while (at(k).op("(")) ++k;
    if (k == 0 || !startsQuery(k)) return nullptr;
    std::size_t start = m_pos;
    // The key is the token index at which the trial began. Without this memory, nested parentheses
    // would be tried again at each level on each re-read, and the work would grow exponentially
    // with the nesting.
    if (m_notQuery.count(start)) return nullptr;
    try {
        auto q = parseQuery();
        // The closing parenthesis is only looked at, and the caller takes it. In the "+ 1" example
        // the next token is "+", so the parsed query is dropped and the position goes back.
        if (at().op(")")) return q;
    } catch (const Error& e) {
        // Other errors mean only that the text is no query; reading it again as an expression then
        // gives its own message. The Level guards have already restored their counters while the
        // exception unwound.
        if (isLimit(e)) throw;
    }
    m_notQuery.insert(start);
    m_pos = start;
    return nullptr;
}

// --- statements ---

std::unique_ptr<Stmt> Parser::parseStatement() {
    // The reference points into m_toks, which does not change while parsing, so it stays valid
    // when the position moves on.
    const Token& t = at();
    // A statement may open with a parenthesis, as in "(SELECT ...) UNION (SELECT ...)"; parseTerm
    // takes it apart.
    if (t.kw("SELECT") || t.kw("WITH") || t.op("(")) {
        auto s = std::make_unique<Stmt>();
        s->type = Stmt::Type::Query;
        s->query = parseQuery();
        // FOR UPDATE is read here and not in parseQuery, so a subquery or an inline view cannot
        // carry it.
        if (at().kw("FOR")) {
            ++m_pos;
            if (!at().kw("UPDATE")) throw Error(933, "SQL command not properly ended");
            ++m_pos;
            if (at().kw("OF") || at().kw("WAIT") || at().kw("SKIP")) unimplemented("FOR UPDATE OF, WAIT or SKIP LOCKED");
            s->forUpdate = true;
            if (at().kw("NOWAIT")) {
                ++m_pos;
                s->nowait = true;
            }
        }
        return s;
    }
    if (t.kw("INSERT")) return parseInsert();
    if (t.kw("UPDATE")) return parseUpdate();
    if (t.kw("DELETE")) return parseDelete();
    if (t.kw("BEGIN")) return parseBlock();
    if (t.kw("DECLARE")) unimplemented("DECLARE section of a PL/SQL block");
    // Both words are needed to choose this branch; SET followed by anything else ends in error
    // 900.
    if (t.kw("SET") && at(1).kw("ROLE")) return parseSetRole();
    if (t.kw("COMMIT") || t.kw("ROLLBACK")) return parseTransactionEnd();
    if (t.kw("SAVEPOINT")) unimplemented("SAVEPOINT");
    if (t.kw("MERGE") || t.kw("CREATE") || t.kw("ALTER") || t.kw("DROP") || t.kw("TRUNCATE") || t.kw("GRANT") ||
        t.kw("REVOKE") || t.kw("LOCK") || t.kw("CALL") || t.kw("EXPLAIN"))
        unimplemented(t.text + " statement");
    fail(900, "invalid SQL statement");
}

std::unique_ptr<Stmt> Parser::parseTransactionEnd() {
    auto s = std::make_unique<Stmt>();
    // Only COMMIT is tested, and any other token would count as ROLLBACK, so callers must have
    // checked the keyword first.
    s->type = take().text == "COMMIT" ? Stmt::Type::Commit : Stmt::Type::Rollback;
    acceptKw("WORK");
    if (at().kw("TO")) unimplemented("ROLLBACK TO SAVEPOINT");
    if (at().kw("COMMENT") || at().kw("WRITE") || at().kw("FORCE")) unimplemented("COMMIT " + at().text);
    return s;
}

// Reads the table that INSERT, UPDATE or DELETE works on, with an optional alias. SET, VALUES,
// WHERE and SELECT are reserved and RETURNING is a clause word, so isAlias does not swallow the
// start of the next clause.
std::unique_ptr<TableRef> Parser::parseTarget() {
    auto ref = std::make_unique<TableRef>();
    ref->line = at().line;
    ref->column = at().column;
    ref->nameParts.push_back(identifier(903, "invalid table name"));
    while (accept(".")) ref->nameParts.push_back(identifier(903, "invalid table name"));
    if (at().op("@")) unimplemented("database link");
    if (isAlias(at())) ref->alias = take().text;
    return ref;
}

std::unique_ptr<Stmt> Parser::parseInsert() {
    take();
    expectKw("INTO");
    auto s = std::make_unique<Stmt>();
    s->type = Stmt::Type::Insert;
    s->target = parseTarget();
    // A parenthesis after the table opens either a column list or a query. "(A, B)" is a list;
    // "(SELECT" , "(WITH" and "((" are left for parseQuery. Without a list the columns stay empty,
    // which the generator reads as all columns of the table in catalog order.
    if (at().op("(") && !startsQuery(1) && !at(1).op("(")) {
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
    } else if (startsQuery() || at().op("(")) {
        s->query = parseQuery();
    } else {
        fail(926, "missing VALUES keyword");
    }
    if (at().kw("RETURNING")) unimplemented("RETURNING clause");
    return s;
}

std::unique_ptr<Stmt> Parser::parseUpdate() {
    take();
    auto s = std::make_unique<Stmt>();
    s->type = Stmt::Type::Update;
    s->target = parseTarget();
    expectKw("SET");
    // Columns and values grow in step, so values[i] belongs to columns[i]; the generator pairs
    // them by index.
    do {
        if (at().op("(")) unimplemented("UPDATE of a column list");
        std::string col = identifier(904, "invalid identifier");
        // Only the last name is kept: "SET X.TOTAL = 1" stores TOTAL, and the alias is not
        // compared with the target's.
        if (accept(".")) col = identifier(904, "invalid identifier");  // alias.column
        s->columns.push_back(col);
        expect("=");
        s->values.push_back(parseExpr());
    } while (accept(","));
    if (acceptKw("WHERE")) s->where = parseExpr();
    if (at().kw("RETURNING")) unimplemented("RETURNING clause");
    return s;
}

std::unique_ptr<Stmt> Parser::parseDelete() {
    take();
    // FROM is optional, as in Oracle: "DELETE T" and "DELETE FROM T" give the same tree.
    acceptKw("FROM");
    auto s = std::make_unique<Stmt>();
    s->type = Stmt::Type::Delete;
    s->target = parseTarget();
    if (acceptKw("WHERE")) s->where = parseExpr();
    if (at().kw("RETURNING")) unimplemented("RETURNING clause");
    return s;
}

// Expects the caller to have seen SET and ROLE, and takes both unchecked. The rest must be one
// role name followed by IDENTIFIED BY and a password.
std::unique_ptr<Stmt> Parser::parseSetRole() {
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
    // The test is on the token type and not on isIdent, so a reserved word can be a password too.
    // It must be a single token.
    if (pw.type != Tok::Ident && pw.type != Tok::QuotedIdent && pw.type != Tok::Number)
        throw Error(1979, "missing or invalid password for role '" + s->role + "'");
    take();
    // Passwords keep their case as typed.
    s->password = pw.type == Tok::QuotedIdent ? pw.text : std::string(m_sql.substr(pw.begin, pw.end - pw.begin));
    return s;
}

std::unique_ptr<Stmt> Parser::parseBlock() {
    // Blocks nest through parseBlockStatement, one C++ call chain per level. The guard refuses
    // level 256 before the recursion goes on, and counts down again on return or throw.
    Level level(m_blockDepth, kMaxBlockDepth, 6550, "PLS-00102: parser stack overflow because nesting is too deep");
    take();  // BEGIN
    auto s = std::make_unique<Stmt>();
    s->type = Stmt::Type::Block;
    while (!at().kw("END")) {
        // An unclosed block is reported as such here, before the missing END could be mistaken for
        // a bad statement.
        if (at().type == Tok::End) fail(6550, "PLS-00103: Encountered the symbol \"end-of-file\"");
        if (at().kw("EXCEPTION")) unimplemented("EXCEPTION section of a PL/SQL block");
        if (accept(";")) continue;
        s->body.push_back(parseBlockStatement());
        // The semicolon is required after the last statement before END as well, and after the END
        // of a nested block.
        if (!accept(";")) fail(6550, "PLS-00103: Encountered an unexpected symbol, expected \";\"");
    }
    take();  // END
    // The label is taken and dropped; it is not compared with anything.
    if (isAlias(at())) take();  // END label
    return s;
}

std::unique_ptr<Stmt> Parser::parseBlockStatement() {
    const Token& t = at();
    if (t.kw("INSERT")) return parseInsert();
    if (t.kw("UPDATE")) return parseUpdate();
    if (t.kw("DELETE")) return parseDelete();
    if (t.kw("BEGIN")) return parseBlock();
    if (t.kw("COMMIT") || t.kw("ROLLBACK")) return parseTransactionEnd();
    if (t.kw("NULL")) {
        take();
        // The NULL statement does nothing, so the node is returned just as constructed.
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
    // What is left must be a procedure call. "PKG.PROC" stays an Op::Name node without arguments,
    // and "PKG.PROC(1)" becomes Op::Call with one; the generator reads only parts and args, so
    // both forms reach the same code.
    auto call = make(Op::Name, start);
    call->parts.push_back(take().text);
    while (accept(".")) call->parts.push_back(identifier(6550, "PLS-00103: Encountered an unexpected symbol"));
    if (at().op(":=")) unimplemented("assignment in a PL/SQL block");
    if (accept("(")) {
        call->op = Op::Call;
        if (!at().op(")")) {
            do {
                // Two tokens of lookahead tell "name => value" from a positional argument that
                // begins with a name.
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

std::unique_ptr<Query> Parser::parseQuery() {
    // Guards the recursion through subqueries, inline views, WITH queries and parenthesized terms,
    // all of which come back here.
    Level level(m_queryDepth, kMaxSubqueryDepth, 1778, "maximum subquery nesting level exceeded");
    auto q = std::make_unique<Query>();
    if (at().kw("WITH")) parseWith(*q);
    q->terms.push_back(parseTerm());
    // Keeps terms one longer than ops, with ops[i - 1] standing between terms[i - 1] and terms[i].
    // EXCEPT is stored as MINUS, so later code knows one spelling.
    for (;;) {
        std::string op;
        if (acceptKw("UNION")) op = acceptKw("ALL") ? "UNION ALL" : "UNION";
        else if (acceptKw("MINUS") || acceptKw("EXCEPT")) op = "MINUS";
        else if (acceptKw("INTERSECT")) op = "INTERSECT";
        else break;
        q->ops.push_back(op);
        q->terms.push_back(parseTerm());
    }
    // ORDER BY and the row limit belong to the whole chain of terms. A single term can have its
    // own only inside parentheses, where parseTerm starts a new query.
    if (acceptKw("ORDER")) {
        q->siblings = acceptKw("SIBLINGS");
        expectKw("BY");
        q->orderBy = parseOrderItems();
    }
    parseRowLimit(*q);
    return q;
}

void Parser::parseWith(Query& q) {
    take();  // WITH
    if (at().kw("FUNCTION") || at().kw("PROCEDURE")) unimplemented("WITH " + at().text);
    do {
        Cte cte;
        cte.line = at().line;
        cte.column = at().column;
        cte.name = identifier(904, "invalid identifier");
        // The column list is optional. Its length is not compared with the query's columns here.
        if (accept("(")) {
            do cte.columns.push_back(identifier(904, "invalid identifier"));
            while (accept(","));
            expect(")");
        }
        expectKw("AS");
        expect("(");
        cte.query = parseQuery();
        expect(")");
        if (at().kw("SEARCH") || at().kw("CYCLE")) unimplemented(at().text + " clause of a recursive WITH");
        q.with.push_back(std::move(cte));
    } while (accept(","));
    // The main query must follow the list; checking now gives error 928 at the token that stands
    // in its place.
    if (!at().kw("SELECT") && !at().op("(")) fail(928, "missing SELECT keyword");
}

void Parser::parseRowLimit(Query& q) {
    // OFFSET and FETCH are each optional, but OFFSET must come first. The counts are whole
    // expressions, so a bind variable is accepted.
    if (acceptKw("OFFSET")) {
        q.offset = parseExpr();
        if (!acceptKw("ROWS") && !acceptKw("ROW")) fail(905, "missing keyword");
    }
    if (acceptKw("FETCH")) {
        if (!acceptKw("FIRST") && !acceptKw("NEXT")) fail(905, "missing keyword");
        // The count may be left out: "FETCH FIRST ROW ONLY" means one row. A number node with text
        // "1" is made up for it, placed at the ROW token, so users of the tree see one form only.
        if (!at().kw("ROW") && !at().kw("ROWS")) {
            q.fetch = parseExpr();
        } else {
            q.fetch = make(Op::Number, m_pos);
            q.fetch->text = "1";
        }
        if (at().kw("PERCENT")) unimplemented("FETCH FIRST ... PERCENT");
        if (!acceptKw("ROWS") && !acceptKw("ROW")) fail(905, "missing keyword");
        if (at().kw("WITH")) unimplemented("FETCH FIRST ... WITH TIES");
        expectKw("ONLY");
    }
}

// Sets exactly one of the two members: nested for a parenthesized query, block for a plain SELECT.
Query::Term Parser::parseTerm() {
    Query::Term term;
    if (accept("(")) {
        term.nested = parseQuery();
        expect(")");
    } else {
        term.block = parseSelectBlock();
    }
    return term;
}

std::vector<OrderItem> Parser::parseOrderItems() {
    std::vector<OrderItem> items;
    do {
        OrderItem item;
        item.expr = parseExpr();
        if (acceptKw("DESC")) item.desc = true;
        else acceptKw("ASC");
        // Records 1 for NULLS FIRST and 2 for NULLS LAST, the values that the generator's sortKeys
        // tests. Without the clause the field keeps its default.
        if (acceptKw("NULLS")) {
            if (acceptKw("FIRST")) item.nulls = 1;
            else if (acceptKw("LAST")) item.nulls = 2;
            else fail(905, "missing keyword");
        }
        items.push_back(std::move(item));
    } while (accept(","));
    return items;
}

std::string Parser::sourceName(std::size_t fromTok, std::size_t toTok) const {
    // Oracle names an unaliased expression by its text, blanks removed.
    std::string name;
    // Joins the tokens from fromTok up to but not including toTok, which drops blanks and comments
    // between them. "nvl(x, 0)" becomes "NVL(X,0)". Only quoted names keep their case; string
    // literals are raised too.
    for (std::size_t i = fromTok; i < toTok; ++i) {
        const Token& t = m_toks[i];
        std::string raw(m_sql.substr(t.begin, t.end - t.begin));
        name += t.type == Tok::QuotedIdent ? raw : upperAscii(raw);
    }
    return name;
}

std::unique_ptr<Block> Parser::parseSelectBlock() {
    if (!at().kw("SELECT")) {
        // Chosen before the general message because a WITH in this place has an error of its own.
        if (at().kw("WITH")) fail(32034, "unsupported use of WITH clause");
        fail(928, "missing SELECT keyword");
    }
    take();
    auto b = std::make_unique<Block>();
    if (acceptKw("DISTINCT") || acceptKw("UNIQUE")) b->distinct = true;
    else acceptKw("ALL");
    do {
        SelectItem item;
        // The star forms must be recognised before parseExpr sees them. Lookahead covers "T.*" and
        // "S.T.*"; a longer qualifier is not matched and goes on as an expression.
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
            // The range ends at the current position, so this must come before the alias is read,
            // or the alias would become part of the name.
            item.sourceName = sourceName(start, m_pos);
            // After AS a reserved word is accepted as alias, because only the token type is
            // tested. Without AS the stricter isAlias decides, or FROM itself would be taken as
            // the alias of the last item.
            if (acceptKw("AS")) {
                if (at().type != Tok::Ident && at().type != Tok::QuotedIdent)
                    fail(923, "FROM keyword not found where expected");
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
    parseHierarchy(*b);
    if (acceptKw("GROUP")) parseGroupBy(*b);
    if (acceptKw("HAVING")) b->having = parseExpr();
    // HAVING may stand before GROUP BY. This second look runs only if no GROUP BY was read above,
    // so a repeated clause is left over and refused later.
    if (b->groupBy.empty() && acceptKw("GROUP")) parseGroupBy(*b);
    if (at().kw("MODEL") || at().kw("WINDOW")) unimplemented(at().text + " clause");
    return b;
}

// START WITH and CONNECT BY, in either order.
void Parser::parseHierarchy(Block& b) {
    // Two rounds cover both orders, and the null tests let each clause in once. A round that
    // matches nothing consumes nothing.
    for (int i = 0; i < 2; ++i) {
        if (!b.startWith && at().kw("START") && at(1).kw("WITH")) {
            take();
            take();
            b.startWith = parseExpr();
        } else if (!b.connectBy && at().kw("CONNECT") && at(1).kw("BY")) {
            take();
            take();
            b.nocycle = acceptKw("NOCYCLE");
            b.connectBy = parseExpr();
        }
    }
    // CONNECT BY may stand alone, but START WITH may not.
    if (b.startWith && !b.connectBy) fail(1788, "CONNECT BY clause required in this query block");
}

void Parser::parseGroupBy(Block& b) {
    expectKw("BY");
    do {
        GroupElement g;
        bool rollup = at().kw("ROLLUP"), cube = at().kw("CUBE");
        // ROLLUP and CUBE count as operators only with a parenthesis behind them; otherwise the
        // word is read as an ordinary column name.
        if ((rollup || cube) && at(1).op("(")) {
            take();
            take();
            g.type = rollup ? GroupElement::Type::Rollup : GroupElement::Type::Cube;
            do g.lists.push_back(parseGroupList());
            while (accept(","));
            expect(")");
        } else if (at().kw("GROUPING") && at(1).kw("SETS")) {
            take();
            take();
            expect("(");
            g.type = GroupElement::Type::Sets;
            do {
                if (at().kw("ROLLUP") || at().kw("CUBE")) unimplemented(at().text + " inside GROUPING SETS");
                g.lists.push_back(parseGroupList());
            } while (accept(","));
            expect(")");
        } else {
            // A plain expression is stored as one list holding one expression, so the element has
            // the same shape as the grouped forms.
            std::vector<ExprPtr> one;
            one.push_back(parseExpr());
            g.lists.push_back(std::move(one));
        }
        b.groupBy.push_back(std::move(g));
    } while (accept(","));
}

// One column, or a parenthesized list of them (empty for the grand total).
std::vector<ExprPtr> Parser::parseGroupList() {
    std::vector<ExprPtr> list;
    if (at().op("(") && at(1).op(")")) {
        take();
        take();
        return list;
    }
    auto e = parseExpr();
    // A parenthesized list comes back from parseExpr as one Op::Row node, and its members are
    // moved out: "(A, B)" gives two entries, "A" gives one.
    if (e->op == Op::Row) {
        for (auto& a : e->args) list.push_back(std::move(a));
    } else {
        list.push_back(std::move(e));
    }
    return list;
}

std::unique_ptr<TableRef> Parser::parseTablePrimary() {
    auto ref = std::make_unique<TableRef>();
    ref->line = at().line;
    ref->column = at().column;
    if (accept("(")) {
        // Only a query or a further parenthesis may follow. "(A JOIN B ON ...)" is therefore
        // refused instead of being misread as a query.
        if (!startsQuery() && !at().op("(")) unimplemented("parenthesized join");
        ref->type = TableRef::Type::Derived;
        ref->query = parseQuery();
        expect(")");
    } else {
        // The words are refused only with a parenthesis behind them, so a table may still be
        // called by one of these names.
        if (at().kw("LATERAL") || at().kw("TABLE") || at().kw("XMLTABLE") || at().kw("JSON_TABLE"))
            if (at(1).op("(")) unimplemented(at().text + " in FROM");
        ref->nameParts.push_back(identifier(903, "invalid table name"));
        while (accept(".")) ref->nameParts.push_back(identifier(903, "invalid table name"));
        if (at().op("@")) unimplemented("database link");
        if (at().kw("SAMPLE") || at().kw("PARTITION")) unimplemented(at().text + " clause");
    }
    // Oracle takes no AS before a table's alias.
    if (at().kw("AS")) fail(933, "SQL command not properly ended");
    if (isAlias(at())) ref->alias = take().text;
    return ref;
}

// Builds joins to the left: "A JOIN B ... JOIN C ..." becomes a join whose left side is the join
// of A and B. A comma ends the item, and parseSelectBlock starts the next one.
std::unique_ptr<TableRef> Parser::parseFromItem() {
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
            // OUTER is dropped, so "LEFT JOIN" and "LEFT OUTER JOIN" both store "LEFT". The
            // condition above has already seen JOIN, which the last take consumes.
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
        // Position is copied before left is moved into the join; after the move the pointer is
        // null.
        join->line = left->line;
        join->column = left->column;
        join->left = std::move(left);
        join->right = parseTablePrimary();
        // A cross join has no condition, while the other kinds must have USING or ON, and a
        // missing one is an error.
        if (type != "CROSS") {
            if (acceptKw("USING")) {
                expect("(");
                do join->usingColumns.push_back(identifier(904, "invalid identifier"));
                while (accept(","));
                expect(")");
            } else {
                expectKw("ON");
                join->on = parseExpr();
            }
        }
        left = std::move(join);
    }
    return left;
}

std::unique_ptr<Stmt> parse(std::string_view sql) { return Parser(sql).statement(); }

}  // namespace suitedb::sql
