// Expressions and conditions of the parser.
#include "parser_internal.h"

namespace suitedb::sql {

// Top of the precedence ladder. Each method takes its operands from the next tighter one: OR, AND,
// NOT, conditions, additive operators with ||, multiplicative operators, prefix operators,
// primaries. So a OR b AND c becomes a OR (b AND c). The local level is not read again; it is held
// while the nested call runs.
ExprPtr Parser::parseExpr() {
    Level level = expressionLevel();
    return parseOr();
}

// A chain of one associative operator as a balanced tree: long lists of OR
// or AND nest only logarithmically.
ExprPtr Parser::balanced(Op op, std::vector<ExprPtr>& items, std::size_t from, std::size_t to) {
    // A single operand comes back unwrapped, so an expression without OR or AND gains no node. The
    // range must not be empty, since from == to would recurse without end; both callers push one
    // operand first.
    if (to - from == 1) return std::move(items[from]);
    // Five items split at 2 into [0, 2) and [2, 5), which keeps the operands in their written
    // order.
    std::size_t mid = from + (to - from) / 2;
    auto l = balanced(op, items, from, mid);
    return binary(op, std::move(l), balanced(op, items, mid, to));
}

// The node takes its position from the left operand, which must be non-null and is read before it
// is moved away. Callers that need the operator's spelling set text afterwards.
ExprPtr Parser::binary(Op op, ExprPtr l, ExprPtr r) {
    auto e = std::make_unique<Expr>(op);
    e->line = l->line;
    e->column = l->column;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
}

// Operands are gathered in a loop and only then joined, so a long list does not deepen the
// recursion here.
ExprPtr Parser::parseOr() {
    std::vector<ExprPtr> items;
    items.push_back(parseAnd());
    while (acceptKw("OR")) items.push_back(parseAnd());
    return balanced(Op::Or, items, 0, items.size());
}

// The AND inside BETWEEN does not end up here, because parseCondition consumes it: x BETWEEN 1 AND
// 2 AND y gives two items.
ExprPtr Parser::parseAnd() {
    std::vector<ExprPtr> items;
    items.push_back(parseNot());
    while (acceptKw("AND")) items.push_back(parseNot());
    return balanced(Op::And, items, 0, items.size());
}

// NOT binds looser than comparison, so NOT a = b negates the whole comparison. Repeated NOTs
// recurse without passing through parseExpr, which is why a level is taken here too.
ExprPtr Parser::parseNot() {
    std::size_t start = m_pos;
    if (acceptKw("NOT")) {
        Level level = expressionLevel();
        auto e = make(Op::Not, start);
        e->args.push_back(parseNot());
        return e;
    }
    return parseCondition();
}

// Parses at most one condition after an additive expression. With no condition operator following,
// the plain value is returned, so the same path serves values and conditions. Comparisons do not
// chain: in a = b = c the second = is left unread for the caller.
ExprPtr Parser::parseCondition() {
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
    if (t.type == Tok::Op &&
        (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" || t.text == ">=")) {
        std::string op = take().text;
        // SOME is stored as ANY, its synonym. The compared value is args[0]; the right side is
        // either query or the further args.
        if (at().kw("ANY") || at().kw("SOME") || at().kw("ALL")) {
            auto e = make(Op::Compare, start);
            e->text = op;
            e->quantifier = take().text == "ALL" ? "ALL" : "ANY";
            e->args.push_back(std::move(left));
            expect("(");
            if (auto q = tryQuery()) {
                e->query = std::move(q);
            } else {
                do {
                    // args already holds the compared value, so the test allows exactly
                    // kMaxListItems list entries and fails on the next one.
                    if (e->args.size() > kMaxListItems) fail(1795, "maximum number of expressions in a list is 1000");
                    e->args.push_back(parseExpr());
                } while (accept(","));
            }
            expect(")");
            return e;
        }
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
    // NOT is consumed only when the word after it can be negated here; otherwise it stays in place
    // for the caller.
    if (at().kw("NOT") && (at(1).kw("LIKE") || at(1).kw("BETWEEN") || at(1).kw("IN"))) {
        take();
        negated = true;
    }
    if (at().kw("LIKEC") || at().kw("LIKE2") || at().kw("LIKE4")) unimplemented(at().text);
    if (acceptKw("LIKE")) {
        auto e = make(Op::Like, start);
        e->negated = negated;
        e->args.push_back(std::move(left));
        // The arguments are value, pattern and, only when ESCAPE is written, the escape character.
        e->args.push_back(parseAdditive());
        if (acceptKw("ESCAPE")) e->args.push_back(parseAdditive());
        return e;
    }
    if (acceptKw("BETWEEN")) {
        auto e = make(Op::Between, start);
        e->negated = negated;
        e->args.push_back(std::move(left));
        // Both bounds are read with parseAdditive, not parseExpr, so that the separating AND is
        // left for expectKw instead of being taken as a logical operator.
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
        // Either way the tested value ends up as args[0]: it fills the reserved slot of a list, or
        // becomes the sole argument beside a query.
        if (e->op == Op::InList) e->args[0] = std::move(left);
        else e->args.insert(e->args.begin(), std::move(left));
        return e;
    }
    if (negated) fail(905, "missing keyword");
    return left;
}

// + and - and || share one level and group to the left: a + b || c is (a + b) || c. A run of ||
// extends one Concat node, so a || b || c has three arguments, while each + or - wraps what was
// read so far.
ExprPtr Parser::parseAdditive() {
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
            // The loop does not recurse, yet each operator puts the tree so far one level deeper,
            // so the chain is told of it.
            chain.add();
            l = binary(Op::Arith, std::move(l), parseMultiplicative());
            l->text = op;
        } else {
            return l;
        }
    }
}

// Grouping to the left matters for division: 8 / 4 / 2 is (8 / 4) / 2 = 1, not 8 / (4 / 2) = 4.
ExprPtr Parser::parseMultiplicative() {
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

// Prefix operators bind tighter than any binary one, so -a * b is (-a) * b and PRIOR a = b
// compares PRIOR a with b. They recurse directly, so each takes its own level.
ExprPtr Parser::parseUnary() {
    std::size_t start = m_pos;
    if (accept("-")) {
        Level level = expressionLevel();
        auto e = make(Op::Neg, start);
        e->args.push_back(parseUnary());
        return e;
    }
    // Unary plus leaves no node behind; the operand is returned as it is.
    if (accept("+")) {
        Level level = expressionLevel();
        return parseUnary();
    }
    if (acceptKw("PRIOR")) {
        Level level = expressionLevel();
        auto e = make(Op::Prior, start);
        e->args.push_back(parseUnary());
        return e;
    }
    if (at().kw("CONNECT_BY_ROOT")) {
        take();
        Level level = expressionLevel();
        // Unlike PRIOR, this becomes a Call node with the keyword as its name and the operand as
        // its single argument.
        auto e = make(Op::Call, start);
        e->parts.push_back("CONNECT_BY_ROOT");
        e->args.push_back(parseUnary());
        return e;
    }
    return parsePrimary();
}

// After "(": a scalar subquery, a parenthesized expression or a row value.
ExprPtr Parser::parseParenthesized(std::size_t start) {
    if (auto q = tryQuery()) {
        auto e = make(Op::Subquery, start);
        e->query = std::move(q);
        expect(")");
        return e;
    }
    // Plain parentheses add no node, as the grouping already shows in the shape of the tree. Only
    // a comma turns the content into a Row.
    auto e = parseExpr();
    if (at().op(",")) {
        auto row = make(Op::Row, start);
        row->args.push_back(std::move(e));
        while (accept(",")) {
            // A row has no leading value in args, so the test here is >= where the lists in
            // parseCondition use >; both allow kMaxListItems entries.
            if (row->args.size() >= kMaxListItems) fail(1795, "maximum number of expressions in a list is 1000");
            row->args.push_back(parseExpr());
        }
        expect(")");
        return row;
    }
    expect(")");
    return e;
}

ExprPtr Parser::parsePrimary() {
    std::size_t start = m_pos;
    const Token& t = at();
    switch (t.type) {
    case Tok::Number: {
        // The number stays as text, so no digits are lost to a binary type at this stage.
        auto e = make(Op::Number, start);
        e->text = take().text;
        return e;
    }
    case Tok::String: {
        std::size_t chars = 0;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes: é is C3 A9, and A9 &
        // C0 gives 80, so it adds one. A literal of exactly 4000 characters passes.
        for (unsigned char c : t.text) chars += (c & 0xC0) != 0x80;
        if (chars > 4000) fail(1704, "string literal too long");
        // Oracle treats the empty string as NULL, so '' becomes a Null node.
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
            return parseParenthesized(start);
        }
        fail(936, "missing expression");
    case Tok::End: fail(936, "missing expression");
    case Tok::Ident:
        if (t.text == "NULL") {
            take();
            return make(Op::Null, start);
        }
        // The special forms are tested before the reserved words, or a reserved word that opens
        // one would be refused. Those with lookahead apply only when the right token follows;
        // otherwise the word goes on as a possible name.
        if (t.text == "CASE") return parseCase();
        if (t.text == "DATE" && at(1).type == Tok::String) return parseDateLiteral();
        if (t.text == "TIMESTAMP" && at(1).type == Tok::String) unimplemented("TIMESTAMP literal");
        if (t.text == "INTERVAL" && at(1).type == Tok::String) return parseInterval();
        if (t.text == "CAST" && at(1).op("(")) return parseCast(start);
        if (t.text == "EXTRACT" && at(1).op("(")) return parseExtract(start);
        if (isReservedWord(t.text)) fail(936, "missing expression");
        break;
    case Tok::QuotedIdent: break;
    }
    auto e = make(Op::Name, start);
    e->parts.push_back(take().text);
    // The dot is taken only when a name follows, so in t.* both the dot and the star are left for
    // the caller.
    while (at().op(".") && (at(1).type == Tok::Ident || at(1).type == Tok::QuotedIdent)) {
        take();
        e->parts.push_back(take().text);
    }
    // The (+) mark is three tokens and has to be tested before the call, or a(+) would be read as
    // a function whose argument lacks an operand.
    if (at().op("(") && at(1).op("+") && at(2).op(")")) {
        take();
        take();
        take();
        e->outerMark = true;
        return e;
    }
    if (at().op("(")) {
        take();
        // The Name node is turned into a Call in place, keeping its parts and position.
        e->op = Op::Call;
        parseArguments(*e);
        expect(")");
        if (at().kw("KEEP")) unimplemented("KEEP clause of an aggregate");
        if (acceptKw("WITHIN")) {
            expectKw("GROUP");
            expect("(");
            expectKw("ORDER");
            expectKw("BY");
            e->withinGroup = parseOrderItems();
            expect(")");
        }
        if (acceptKw("OVER")) e->over = parseWindow();
    }
    return e;
}

// Runs after "(" has been taken and leaves ")" for the caller. An empty list returns at once with
// no arguments.
void Parser::parseArguments(Expr& call) {
    const std::string& name = call.parts.back();
    if (at().op(")")) return;
    // Only the unqualified name gets this syntax; a TRIM with a qualifier takes ordinary
    // arguments.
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
            // The text goes first and the set second, the reverse of how they are written:
            // TRIM(LEADING '0' FROM c) gives args c, '0' and text LEADING. TRIM(c) gives c alone
            // and BOTH.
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
    if (call.parts.size() == 1 && name == "TREAT") unimplemented(name);
    // ALL is the default, so it is consumed without setting anything.
    if (acceptKw("DISTINCT") || acceptKw("UNIQUE")) call.distinct = true;
    else acceptKw("ALL");
    if (at().op("*")) {
        std::size_t start = m_pos;
        take();
        call.args.push_back(make(Op::Star, start));
        return;
    }
    do {
        if (isIdent(at()) && at(1).op("=>")) unimplemented("named arguments");
        call.args.push_back(parseExpr());
    } while (accept(","));
    if (at().kw("ON") && at(1).kw("OVERFLOW")) unimplemented("ON OVERFLOW clause");
}

std::unique_ptr<Window> Parser::parseWindow() {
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
        // The frame is rebuilt as text with single spaces, for example ROWS BETWEEN 3 PRECEDING
        // AND CURRENT ROW. Each call of bound consumes one limit, so the calls must follow the
        // written order.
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

// Branches lie flat in args: operand if any, then WHEN and THEN pairs, then ELSE if any. The two
// flags are needed to read them back: four arguments may be two pairs, or an operand, one pair and
// an ELSE.
ExprPtr Parser::parseCase() {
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

ExprPtr Parser::parseDateLiteral() {
    std::size_t start = m_pos;
    take();
    const Token& lit = take();
    const std::string& s = lit.text;
    // ANSI date literal: YYYY-MM-DD only.
    bool ok = s.size() == 10 && s[4] == '-' && s[7] == '-';
    // Once this loop has passed, the slices below hold digits only, so std::stoi cannot fail on
    // them.
    for (std::size_t i = 0; ok && i < s.size(); ++i)
        if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) ok = false;
    if (!ok) throw Error(1861, "literal does not match format string");
    int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2)), day = std::stoi(s.substr(8, 2));
    if (year == 0) throw Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
    if (month < 1 || month > 12) throw Error(1843, "not a valid month");
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be checked first because it indexes days. For 2024-02-29 the limit is 28 + 1,
    // so it passes; in 1900, divisible by 100 but not by 400, the limit stays 28.
    if (day < 1 || day > days[month - 1] + (month == 2 && leap))
        throw Error(1847, "day of month must be between 1 and last day of month");
    auto e = make(Op::DateLit, start);
    e->text = s + " 00:00:00";
    return e;
}

// INTERVAL 'text' leading [(precision)] [TO trailing [(fractions)]].
ExprPtr Parser::parseInterval() {
    std::size_t start = m_pos;
    take();
    auto e = make(Op::Interval, start);
    e->text = take().text;
    static const char* fields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    auto field = [&]() {
        for (const char* f : fields)
            if (acceptKw(f)) return std::string(f);
        fail(905, "missing keyword");
    };
    // Returns -1 when no parentheses follow, which marks the precision as not given.
    auto precision = [&](bool fractions) {
        int p = -1;
        if (accept("(")) {
            if (at().type != Tok::Number) fail(30088, "datetime/interval precision is out of range");
            // Three characters keep std::stoi within int and still show an excess: 12345678901 is
            // cut to 123 and refused as above 9.
            p = std::stoi(take().text.substr(0, 3));
            if (fractions && accept(",")) {
                if (at().type != Tok::Number) fail(30088, "datetime/interval precision is out of range");
                take();
            }
            expect(")");
            if (p > 9) fail(30088, "datetime/interval precision is out of range");
        }
        return p;
    };
    // parts holds the leading field and, after TO, the trailing one; DAY(3) TO HOUR gives DAY,
    // HOUR and leading 3. The quoted text is stored without being checked against them.
    e->parts.push_back(field());
    e->leading = precision(e->parts[0] == "SECOND");
    if (acceptKw("TO")) {
        e->parts.push_back(field());
        if (e->parts[1] == "SECOND") precision(false);
    }
    return e;
}

std::unique_ptr<TypeName> Parser::parseTypeName() {
    auto t = std::make_unique<TypeName>();
    if (at().type != Tok::Ident) fail(902, "invalid datatype");
    t->name = take().text;
    if (t->name == "DOUBLE" && acceptKw("PRECISION")) t->name = "DOUBLE PRECISION";
    if (t->name == "CHARACTER" && acceptKw("VARYING")) t->name = "VARCHAR2";
    if (accept("(")) {
        auto number = [&]() {
            bool negative = accept("-");
            // A Number token may also be 1.5 or 1e3, so the digits are checked as well as the
            // type.
            if (at().type != Tok::Number || at().text.find_first_not_of("0123456789") != std::string::npos)
                fail(1727, "numeric precision specifier is out of range (1 to 38)");
            std::string digits = take().text;
            // More than six digits become 1000000, which keeps std::stoi from overflowing: 1234567
            // yields 1000000.
            int v = digits.size() > 6 ? 1000000 : std::stoi(digits);
            return negative ? -v : v;
        };
        if (at().op("*")) {
            take();
            t->precision = 38;
        } else {
            // A length such as that of VARCHAR2(30) is stored in precision too. NUMBER(10,-2)
            // gives precision 10 and scale -2.
            t->precision = number();
        }
        if (accept(",")) t->scale = number();
        if (acceptKw("BYTE") || acceptKw("CHAR")) {
        }
        expect(")");
    }
    return t;
}

ExprPtr Parser::parseCast(std::size_t start) {
    // These two calls skip CAST and "(", which parsePrimary has seen but not consumed; start still
    // points at CAST for the node's position.
    take();
    take();
    auto e = make(Op::Cast, start);
    if (at().kw("MULTISET")) unimplemented("CAST of a MULTISET");
    e->args.push_back(parseExpr());
    expectKw("AS");
    e->type = parseTypeName();
    expect(")");
    return e;
}

ExprPtr Parser::parseExtract(std::size_t start) {
    take();
    take();
    auto e = make(Op::Extract, start);
    static const char* fields[] = {"YEAR",          "MONTH",         "DAY",         "HOUR",       "MINUTE",
                                   "SECOND",        "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TIMEZONE_REGION",
                                   "TIMEZONE_ABBR"};
    // acceptKw consumes the matching field, and an empty text after the loop means that none
    // matched.
    for (const char* f : fields)
        if (acceptKw(f)) {
            e->text = f;
            break;
        }
    if (e->text.empty()) fail(907, "missing right parenthesis");
    expectKw("FROM");
    e->args.push_back(parseExpr());
    expect(")");
    return e;
}

}  // namespace suitedb::sql
