// Binding expressions: names, literals, operators, CASE, subqueries and
// intervals, with Oracle's implicit conversions. Comparisons are in
// bind_conditions.cpp.
#include "binder_internal.h"
#include "lexer.h"

#include "suitedb/decimal.h"

#include <algorithm>

namespace suitedb::sql {

namespace {

// Binds a parsed expression by recursion: expr() picks the case by operator, and value() and
// condition() wrap it to insist on a plain value or on a truth value. Types flow upward with each
// returned node, and convert, unify and commonType adjust operands before their parent takes them.
// Names are searched from the innermost Scope outward. The Scope also carries the state that
// decides what is allowed at a given place, such as the clause, the OR depth and the current
// conjunct. Column references are recorded on the enclosing scalar subqueries while those are
// being bound.
ExprPtr node(Node n, Type t, const ast::Expr& at) {
    auto e = std::make_unique<bound::Expr>(n, t);
    e->line = at.line;
    e->column = at.column;
    return e;
}

[[noreturn]] void inconsistent(Kind expected, Kind got) {
    throw Error(932, std::string("inconsistent datatypes: expected ") + bound::typeName(expected) + " got " +
                         bound::typeName(got));
}

// An untyped bind does not count as a date, even after its context has given it the Date kind,
// because known stays false.
bool isDate(const bound::Expr& e) { return e.type.known && e.type.kind == Kind::Date && !e.type.interval; }

}  // namespace

std::string dotted(const std::vector<std::string>& parts) {
    std::string r;
    for (const auto& p : parts) r += (r.empty() ? "" : ".") + p;
    return r;
}

// Each part gets its own quotes, so {A, B} prints as "A"."B", the form used in the error texts.
std::string quotedDotted(const std::vector<std::string>& parts) {
    std::string r;
    for (const auto& p : parts) r += (r.empty() ? "\"" : ".\"") + p + "\"";
    return r;
}

void Binder::unimplemented(const std::string& what) { throw Error(3001, "unimplemented feature: " + what); }

void Binder::invalidIdentifier(const ast::Expr& e) {
    throw Error(904, quotedDotted(e.parts) + ": invalid identifier (line " + std::to_string(e.line) + ", column " +
                         std::to_string(e.column) + ")");
}

// --- conversions ---

ExprPtr Binder::convert(ExprPtr v, Kind to) {
    // An interval is held as a number of months or days, and only arith() knows which. Elsewhere
    // that number would pass for an ordinary one.
    if (v->type.interval) unimplemented("an INTERVAL value outside date arithmetic");
    // An untyped bind or a NULL needs no Convert node: it takes the kind asked for. It stays
    // unknown, so a later context can still give it another kind.
    if (!v->type.known) {
        v->type.kind = to;
        return v;
    }
    if (v->type.kind == to) return v;
    // Only text converts to and from numbers and dates. Number to date, date to number and
    // anything with a BLOB end in error 932.
    if (!((v->type.kind == Kind::Text && (to == Kind::Number || to == Kind::Date)) ||
          ((v->type.kind == Kind::Number || v->type.kind == Kind::Date) && to == Kind::Text)))
        inconsistent(to, v->type.kind);
    auto c = std::make_unique<bound::Expr>(Node::Convert, Type{to});
    c->line = v->line;
    c->column = v->column;
    c->args.push_back(std::move(v));
    return c;
}

// Brings two compared values to one type as Oracle does: a text meeting a
// number or a date is converted to it.
void Binder::unify(ExprPtr& a, ExprPtr& b) {
    if (a->type.interval || b->type.interval) unimplemented("an INTERVAL value outside date arithmetic");
    // Neither side says anything about the type, as in :a = :b before the types are known, so both
    // are left as they are.
    if (!a->type.known && !b->type.known) return;
    if (!a->type.known) {
        a->type.kind = b->type.kind;
        return;
    }
    if (!b->type.known) {
        b->type.kind = a->type.kind;
        return;
    }
    Kind ka = a->type.kind, kb = b->type.kind;
    if (ka == kb) {
        // Two BLOBs have the same kind but still cannot be compared.
        if (ka == Kind::Binary) throw Error(932, "inconsistent datatypes: expected - got BLOB");
        return;
    }
    if (ka == Kind::Text && (kb == Kind::Number || kb == Kind::Date)) a = convert(std::move(a), kb);
    else if (kb == Kind::Text && (ka == Kind::Number || ka == Kind::Date)) b = convert(std::move(b), ka);
    else inconsistent(ka, kb);
}

// The type of values that must agree (CASE results, NVL, COALESCE...): the
// first known one's. Strict (CASE): another kind is an error unless it is a
// bind, which is converted; else every value is converted.
Type Binder::commonType(std::vector<ExprPtr*> values, bool strict) {
    Type t = Type::unknown();
    // Starts as true because the loop below ANDs in each value's flag; it is reset at the end for
    // results that are not numbers.
    t.integral = true;
    for (ExprPtr* v : values)
        if ((*v)->type.known) {
            t.kind = (*v)->type.kind;
            t.known = true;
            break;
        }
    int digits = 0, precision = 0, chars = 0;
    bool digitsKnown = true, precisionKnown = true, charsKnown = true;
    for (ExprPtr* v : values) {
        Type& vt = (*v)->type;
        if (t.known && vt.known && vt.kind != t.kind) {
            if (strict && (*v)->node != Node::Bind) inconsistent(t.kind, vt.kind);
            *v = convert(std::move(*v), t.kind);
        } else if (t.known && !vt.known) {
            (*v)->type.kind = t.kind;
        }
        const Type& r = (*v)->type;
        // A NULL has no known type and puts no limit on the bounds.
        if (!r.known) continue;
        t.integral = t.integral && r.integral;
        // Zero means that a bound is unknown, and one unknown bound makes the common one unknown.
        // Integers of 2 and 3 digits give 3, but an integer next to a value without a digit count
        // gives 0.
        digitsKnown = digitsKnown && r.digits > 0;
        digits = std::max(digits, r.digits);
        precisionKnown = precisionKnown && r.precision > 0;
        precision = std::max(precision, r.precision);
        charsKnown = charsKnown && r.maxChars > 0;
        chars = std::max(chars, r.maxChars);
    }
    if (!t.known || t.kind != Kind::Number) t.integral = false;
    // A digit count is kept for integers only: with 12.5 among the values, integral is false and
    // digits becomes 0.
    t.digits = t.integral && digitsKnown ? digits : 0;
    t.precision = precisionKnown ? precision : 0;
    t.maxChars = charsKnown ? chars : 0;
    return t;
}

// --- expressions ---

ExprPtr Binder::condition(const ast::Expr& e, Scope& sc) {
    ExprPtr c = expr(e, sc);
    // Keeps a plain value from standing where a truth value is needed, as in WHERE a + 1. value()
    // below is the opposite check.
    if (!c->type.condition) throw Error(920, "invalid relational operator");
    return c;
}

ExprPtr Binder::value(const ast::Expr& e, Scope& sc) {
    ExprPtr v = expr(e, sc);
    if (v->type.condition) throw Error(907, "missing right parenthesis");
    return v;
}

ExprPtr Binder::literalNumber(const std::string& text, bool negate, const ast::Expr& at) {
    std::optional<Decimal> d = Decimal::parse(text);
    if (!d) throw Error(1722, "invalid number");
    if (negate) d = d->negated();
    Type t = Type::number();
    t.integral = d->isInteger();
    // Both bounds are kept at 1 or more, even for the number zero, because 0 is read as unknown by
    // commonType and arith.
    t.precision = std::max(1, d->digits());
    if (t.integral) t.digits = d->isZero() ? 1 : d->magnitude() + 1;
    auto e = node(Node::Literal, t, at);
    e->text = d->toScientific();
    e->literal = true;
    return e;
}

ExprPtr Binder::expr(const ast::Expr& e, Scope& sc) {
    using ast::Op;
    switch (e.op) {
    case Op::Number: return literalNumber(e.text, false, e);
    case Op::String: {
        Type t = Type::text();
        // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
        // skipped. An é takes the two bytes C3 A9 and adds 1.
        for (unsigned char c : e.text) t.maxChars += (c & 0xC0) != 0x80;
        t.fixed = true;  // a text literal is CHAR
        auto v = node(Node::Literal, t, e);
        v->text = e.text;
        v->literal = true;
        return v;
    }
    case Op::DateLit: {
        auto v = node(Node::Literal, Type::date(), e);
        v->text = e.text;
        v->literal = true;
        return v;
    }
    case Op::Interval: return interval(e);
    case Op::Null: return node(Node::Null, Type::unknown(), e);
    case Op::Bind: {
        // The lookup uses the upper-cased name, so :id and :ID are one bind with one index.
        int index = m_params.at(upperAscii(e.text));
        Type t;
        // A position past the end of the list counts as text. If the list has any entry at all,
        // that text type is treated as known.
        t.kind = std::size_t(index) < m_bindTypes.size() ? m_bindTypes[std::size_t(index)] : Kind::Text;
        // Before the values are bound their types are unknown: a bind then
        // takes whatever type its context asks for.
        t.known = !m_bindTypes.empty();
        auto v = node(Node::Bind, t, e);
        v->index = index;
        return v;
    }
    case Op::Name: return name(e, sc);
    case Op::Neg: {
        // The sign is folded into the literal, so -5 becomes one Literal node with exact bounds
        // instead of a Neg over 5.
        if (e.args[0]->op == Op::Number) return literalNumber(e.args[0]->text, true, e);
        ExprPtr a = value(*e.args[0], sc);
        if (isDate(*a)) inconsistent(Kind::Number, Kind::Date);
        a = convert(std::move(a), Kind::Number);
        // convert leaves an untyped bind unknown, but the result of a minus is a number whatever
        // the bind holds, so the type is marked as known here.
        Type t = a->type;
        t.known = true;
        t.kind = Kind::Number;
        auto v = node(Node::Neg, t, e);
        v->args.push_back(std::move(a));
        return v;
    }
    case Op::Arith: return arith(e, sc);
    case Op::Concat: {
        std::vector<ExprPtr> parts;
        for (auto& a : e.args) {
            ExprPtr p = value(*a, sc);
            if (p->type.known && p->type.kind == Kind::Binary)
                throw Error(932, "inconsistent datatypes: expected CHAR got BLOB");
            parts.push_back(convert(std::move(p), Kind::Text));
        }
        return concat(std::move(parts));
    }
    case Op::Compare:
        if (!e.quantifier.empty()) return quantified(e, sc);
        return compare(e, sc);
    case Op::And:
    case Op::Or: {
        // An AND adds 0 to the depth and leaves (+) allowed; an OR adds 1, which makes name()
        // reject it in both operands.
        Setting<int> orDepth(sc.orDepth, sc.orDepth + (e.op == Op::Or));
        auto v = node(e.op == Op::And ? Node::And : Node::Or, Type::boolean(), e);
        v->args.push_back(condition(*e.args[0], sc));
        v->args.push_back(condition(*e.args[1], sc));
        return v;
    }
    case Op::Not: {
        auto v = node(Node::Not, Type::boolean(), e);
        v->args.push_back(condition(*e.args[0], sc));
        return v;
    }
    case Op::IsNull: {
        auto v = node(Node::IsNull, Type::boolean(), e);
        v->negated = e.negated;
        v->args.push_back(value(*e.args[0], sc));
        return v;
    }
    case Op::Like: {
        auto v = node(Node::Like, Type::boolean(), e);
        v->negated = e.negated;
        for (auto& a : e.args) v->args.push_back(convert(value(*a, sc), Kind::Text));
        return v;
    }
    case Op::Between: {
        ExprPtr x = value(*e.args[0], sc), lo = value(*e.args[1], sc), hi = value(*e.args[2], sc);
        // Three steps are needed because x can change kind late. With a text x, BETWEEN '1' AND 10
        // leaves x and '1' alone at first, then 10 turns x into a number, and the last step
        // converts '1' as well.
        unify(x, lo);
        unify(x, hi);
        unify(lo, hi);
        auto v = node(Node::Between, Type::boolean(), e);
        v->negated = e.negated;
        v->args.push_back(std::move(x));
        v->args.push_back(std::move(lo));
        v->args.push_back(std::move(hi));
        return v;
    }
    case Op::InList:
    case Op::InQuery: return inExpr(e, sc);
    case Op::Exists: {
        auto v = node(Node::Exists, Type::boolean(), e);
        // The number of columns is not checked, since EXISTS asks only whether there are rows.
        v->query = subquery(*e.query, sc);
        return v;
    }
    case Op::Case: return caseExpr(e, sc);
    case Op::Call: return function(e, sc);
    case Op::Cast: return cast(e, sc);
    case Op::Extract: return extract(e, sc);
    case Op::Prior: return prior(e, sc);
    case Op::Row: throw Error(920, "invalid relational operator");
    case Op::Subquery: return scalarSubquery(e, sc);
    case Op::Star: throw Error(936, "missing expression");
    }
    unimplemented("expression");
}

ExprPtr Binder::column(const bound::Source& s, int index, const Scope& found, Scope& sc) {
    const bound::Column& c = s.columns[std::size_t(index)];
    auto v = std::make_unique<bound::Expr>(Node::Column, c.type);
    // The node keeps the address of the source, as do the outer lists below, so a source must not
    // move or go away while the bound tree is in use.
    v->source = &s;
    v->index = index;
    // The stored depth is one more than that of the scope holding the subquery, so a smaller depth
    // means the column comes from outside it. With subqueries stored at depths 2 and 3, a column
    // found at depth 1 is recorded on both, one found at depth 2 only on the inner one.
    for (auto& [sub, depth] : m_subqueries)
        if (found.depth < depth) {
            bool seen = false;
            for (const bound::ColumnRef& r : sub->outer) seen = seen || (r.source == &s && r.index == index);
            if (!seen) sub->outer.push_back({&s, index});
        }
    // A correlated column inside an aggregate does not set this flag; the column has to belong to
    // the scope in which the name was written.
    if (&found == &sc && sc.aggregateDepth > 0) sc.aggregateOwnRef = true;
    return v;
}

ExprPtr Binder::name(const ast::Expr& e, Scope& sc) {
    const auto& parts = e.parts;
    auto findColumn = [&](const bound::Source& s, const std::string& col) {
        int found = -1;
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            if (s.columns[i].name == col) {
                if (found >= 0) throw Error(918, "column ambiguously defined: " + quotedDotted(parts));
                found = int(i);
            }
        return found;
    };
    for (Scope* s = &sc; s; s = s->parent) {
        // A column merged by JOIN ... USING, named without qualifier.
        if (parts.size() == 1)
            for (const UsingColumn& u : s->usings)
                if (u.name == parts[0]) {
                    if (e.outerMark) throw Error(25154, "column part of USING clause cannot have qualifier");
                    // The merged column stands for the columns of all its sources, so the conjunct
                    // is noted as depending on each of them.
                    if (s->conjunct)
                        for (const bound::Source* src : u.sources) s->conjunct->refs.push_back(src);
                    ExprPtr l = column(*u.left.source, u.left.index, *s, sc);
                    ExprPtr r = column(*u.right.source, u.right.index, *s, sc);
                    // The side whose rows are all kept supplies the value: the right one for
                    // RIGHT, the left one for INNER and LEFT. In a FULL join either side can be
                    // missing, hence COALESCE(left, right).
                    if (u.join == "RIGHT") return r;
                    if (u.join != "FULL") return l;
                    unify(l, r);
                    auto v = std::make_unique<bound::Expr>(Node::Call, l->type);
                    v->fn = findBuiltin("COALESCE", l->type.kind, l->type.known);
                    v->args.push_back(std::move(l));
                    v->args.push_back(std::move(r));
                    return v;
                }
        const bound::Source* match = nullptr;
        int index = -1;
        for (const bound::Source* src : s->sources) {
            int i = -1;
            bool qualified = false;
            if (parts.size() == 1) {
                i = findColumn(*src, parts[0]);
            } else if (parts.size() == 2 && !src->qualifier.empty() && src->qualifier == parts[0]) {
                i = findColumn(*src, parts[1]);
                // Once the qualifier fits, a missing column is an error at once; the search does
                // not go on to outer scopes. The three-part form below works the same way, but
                // only for a table without an alias.
                if (i < 0) invalidIdentifier(e);
                qualified = true;
            } else if (parts.size() == 3 && !src->aliased && src->schema == parts[0] && src->qualifier == parts[1]) {
                i = findColumn(*src, parts[2]);
                if (i < 0) invalidIdentifier(e);
                qualified = true;
            }
            if (qualified)
                for (const UsingColumn& u : s->usings)
                    if (u.sources.count(src) && u.name == parts.back())
                        throw Error(25154, "column part of USING clause cannot have qualifier");
            if (i >= 0) {
                // Two sources of one scope offer the column. A source in an outer scope causes no
                // clash, because the search stops at the first scope with a match.
                if (match) throw Error(918, "column ambiguously defined: " + quotedDotted(parts));
                match = src;
                index = i;
            }
        }
        if (!match) continue;
        // This is the conjunct of the scope that owns the column, which for a correlated name is
        // not the one being bound.
        if (s->conjunct) s->conjunct->refs.push_back(match);
        ExprPtr v = column(*match, index, *s, sc);
        v->line = e.line;
        v->column = e.column;
        if (e.outerMark) {
            // A (+) is accepted on a column of the scope's own sources, inside a conjunct and
            // outside OR and IN. The source is then listed as marked, in addition to its entry in
            // refs.
            if (s != &sc) throw Error(1705, "an outer join cannot be specified on a correlation column");
            if (!sc.conjunct) throw Error(30563, "outer join operator (+) is not allowed here");
            if (sc.orDepth > 0) throw Error(1719, "outer join operator (+) not allowed in operand of OR or IN");
            sc.conjunct->marked.push_back(match);
        }
        return v;
    }
    // From here on the name is no column. Pseudocolumns are tried only after the search, so a real
    // column called LEVEL or USER wins, and a (+) has nothing to apply to.
    if (e.outerMark) invalidIdentifier(e);
    if (parts.size() == 1) {
        const std::string& n = parts[0];
        if (n == "SYSDATE") {
            m_out.usesSysdate = true;
            return node(Node::Sysdate, Type::date(), e);
        }
        if (n == "USER") {
            m_out.usesUser = true;
            Type t = Type::text();
            t.maxChars = 128;
            return node(Node::User, t, e);
        }
        if (n == "ROWNUM") {
            if (sc.clause != Clause::Select) unimplemented("ROWNUM outside a simple limit or the select list");
            return node(Node::Rownum, Type::integer(18), e);
        }
        if (n == "LEVEL" || n == "CONNECT_BY_ISLEAF" || n == "CONNECT_BY_ISCYCLE") {
            // LEVEL and its relatives need a hierarchical block. LEVEL may appear in CONNECT BY
            // but not in START WITH, while CONNECT_BY_ISLEAF is refused in both.
            if (!sc.block || !sc.block->hierarchy)
                throw Error(1788, "CONNECT BY clause required in this query block");
            if (n == "CONNECT_BY_ISCYCLE") unimplemented("CONNECT_BY_ISCYCLE");
            if (n == "CONNECT_BY_ISLEAF") {
                if (sc.clause == Clause::ConnectBy || sc.clause == Clause::StartWith)
                    throw Error(30002, "SYS_CONNECT_BY_PATH function is not allowed here");
                // Noted on the hierarchy in addition to the returned node, so the use can be seen
                // without searching the expressions.
                sc.block->hierarchy->usesLeaf = true;
                return node(Node::IsLeaf, Type::integer(1), e);
            }
            if (sc.clause == Clause::StartWith) throw Error(976, "Specified pseudocolumn or operator not allowed here.");
            return node(Node::Level, Type::integer(10), e);
        }
    }
    // A routine without arguments may be written without parentheses, so a name that is nothing
    // else is tried as a call before error 904.
    if (const RoutineInfo* r = findRoutine(parts)) return routineCall(*r, {}, sc);
    invalidIdentifier(e);
}

ExprPtr Binder::arith(const ast::Expr& e, Scope& sc) {
    ExprPtr a = value(*e.args[0], sc), b = value(*e.args[1], sc);
    const std::string& op = e.text;
    if (a->type.interval || b->type.interval) {
        // date +/- INTERVAL: months keep the day (a day the month lacks is an
        // error), days add as a number of days.
        ExprPtr& iv = a->type.interval ? a : b;
        ExprPtr& other = a->type.interval ? b : a;
        // Interval + date passes as well as date + interval, but interval - date does not. Two
        // intervals fail too, since the other operand is then no date.
        if (!isDate(*other) || (op != "+" && op != "-") || (op == "-" && a->type.interval))
            unimplemented("INTERVAL arithmetic other than date + interval and date - interval");
        // Read before the flag is cleared: 1 stands for months, 2 for days. Clearing it turns the
        // amount into an ordinary number that other code accepts.
        int kind = iv->type.interval;
        ExprPtr amount = std::move(iv);
        amount->type.interval = 0;
        // Subtraction becomes the addition of a negated amount, so both branches below only add. d
        // - INTERVAL '36' HOUR ends as d + -(1.5).
        if (op == "-") {
            auto neg = node(Node::Neg, amount->type, e);
            neg->args.push_back(std::move(amount));
            amount = std::move(neg);
        }
        ExprPtr date = std::move(other);
        if (kind == 1) {
            auto v = node(Node::Call, Type::date(), e);
            v->fn = findBuiltin("%ADD_INTERVAL_MONTHS", Kind::Date, true);
            v->args.push_back(std::move(date));
            v->args.push_back(std::move(amount));
            return v;
        }
        auto v = node(Node::Arith, Type::date(), e);
        v->text = "+";
        v->args.push_back(std::move(date));
        v->args.push_back(std::move(amount));
        return v;
    }
    bool aDate = isDate(*a), bDate = isDate(*b);
    if (aDate || bDate) {
        auto v = node(Node::Arith, Type::date(), e);
        v->text = op;
        // The mix of operands decides the result: a date plus or minus a number is a date, a date
        // minus a date is a number of days, and number - date or any * or / with a date is an
        // error.
        if (op == "+" && aDate && bDate) throw Error(975, "date + date not allowed");
        if (op == "+") {
            // Kept in written order; the generator finds the date.
            if (aDate) b = convert(std::move(b), Kind::Number);
            else a = convert(std::move(a), Kind::Number);
        } else if (op == "-" && aDate && !bDate) {
            // Whatever is not a known date is taken as a number of days, so the text in d - '5'
            // becomes 5 and is not read as a date. An untyped bind is treated likewise.
            b = convert(std::move(b), Kind::Number);
        } else if (op == "-" && aDate && bDate) {
            v->type = Type::number();
        } else {
            inconsistent(Kind::Number, Kind::Date);
        }
        v->args.push_back(std::move(a));
        v->args.push_back(std::move(b));
        return v;
    }
    if ((a->type.known && a->type.kind == Kind::Binary) || (b->type.known && b->type.kind == Kind::Binary))
        throw Error(932, "inconsistent datatypes: expected NUMBER got BLOB");
    a = convert(std::move(a), Kind::Number);
    b = convert(std::move(b), Kind::Number);
    Type t = Type::number();
    // A quotient of integers need not be an integer, as 1 / 2 shows, so division leaves integral
    // and digits unset.
    if (op != "/") {
        t.integral = a->type.integral && b->type.integral;
        int da = a->type.digits, db = b->type.digits;
        // The largest count the result can have: 99 * 99 = 9801 needs 2 + 2 digits, 99 + 99 = 198
        // needs 2 + 1.
        if (t.integral && da > 0 && db > 0) t.digits = op == "*" ? da + db : std::max(da, db) + 1;
    }
    auto v = node(Node::Arith, t, e);
    v->text = op;
    v->args.push_back(std::move(a));
    v->args.push_back(std::move(b));
    return v;
}

// Oracle's || skips nulls and yields null only when every part is empty.
ExprPtr Binder::concat(std::vector<ExprPtr> parts) {
    Type t = Type::text();
    int bound = 0;
    for (auto& p : parts) {
        // A NULL adds no characters and so leaves the bound intact.
        if (p->node == Node::Null) continue;
        // -1 marks an unknown length and sticks once set. 'ab' || 'cde' gives 5; a part without a
        // known length makes the result 0, which means unknown.
        bound = bound >= 0 && p->type.maxChars > 0 ? bound + p->type.maxChars : -1;
    }
    t.maxChars = bound > 0 ? bound : 0;
    auto v = std::make_unique<bound::Expr>(Node::Concat, t);
    if (!parts.empty()) {
        v->line = parts[0]->line;
        v->column = parts[0]->column;
    }
    v->args = std::move(parts);
    return v;
}

// A simple CASE keeps its operand as args[0] (index 1), then pairs of
// (value, result); a searched one pairs of (condition, result); the else
// result last.
ExprPtr Binder::caseExpr(const ast::Expr& e, Scope& sc) {
    std::size_t i = 0;
    auto v = node(Node::Case, Type::unknown(), e);
    if (e.hasOperand) {
        v->args.push_back(value(*e.args[i++], sc));
        v->index = 1;
    }
    // CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END has 6 arguments: the pairs start at 1
    // and 3, and pairsEnd is 5.
    std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    for (; i < pairsEnd; i += 2) {
        if (e.hasOperand) {
            // A simple CASE compares values of one kind: no conversion.
            ExprPtr w = value(*e.args[i], sc);
            // This reference is valid only until the next push_back, which may move the elements
            // of args, so it is fetched again in each round.
            ExprPtr& o = v->args[0];
            if (o->type.known && w->type.known && o->type.kind != w->type.kind) inconsistent(o->type.kind, w->type.kind);
            // Whichever side is untyped takes the kind of the other, so a bind used as the operand
            // gets its kind from a typed WHEN value.
            if (!w->type.known) w->type.kind = o->type.kind;
            if (!o->type.known && w->type.known) o->type.kind = w->type.kind;
            v->args.push_back(std::move(w));
        } else {
            v->args.push_back(condition(*e.args[i], sc));
        }
        v->args.push_back(value(*e.args[i + 1], sc));
    }
    if (e.hasElse) v->args.push_back(value(*e.args.back(), sc));
    v->hasElse = e.hasElse;
    // Pointers into args are taken only now that it has its final size. commonType may put a
    // Convert in place of a result through them.
    std::vector<ExprPtr*> results;
    std::size_t first = std::size_t(v->index == 1 ? 1 : 0);
    // In the example above first is 1 and pairs is (6 - 1 - 1) / 2 = 2, so the results are
    // args[2], args[4] and the ELSE in args[5].
    std::size_t pairs = (v->args.size() - first - (e.hasElse ? 1 : 0)) / 2;
    for (std::size_t k = 0; k < pairs; ++k) results.push_back(&v->args[first + 2 * k + 1]);
    if (e.hasElse) results.push_back(&v->args.back());
    v->type = commonType(results, true);
    // Without ELSE the result is null when no branch applies, and the digit bound is dropped.
    if (!e.hasElse) v->type.digits = 0;
    return v;
}

ExprPtr Binder::scalarSubquery(const ast::Expr& e, Scope& sc) {
    auto v = node(Node::Subquery, Type::unknown(), e);
    // Must be entered before the subquery is bound, because column() records outer references on
    // the entries present at that moment. It is removed on both the normal and the failing path,
    // so that no entry points to a node that is gone.
    m_subqueries.emplace_back(v.get(), sc.depth + 1);
    try {
        v->query = subquery(*e.query, sc);
    } catch (...) {
        m_subqueries.pop_back();
        throw;
    }
    m_subqueries.pop_back();
    if (v->query->columns.size() != 1) throw Error(913, "too many values");
    v->type = v->query->columns[0].type;
    const bound::Query& q = *v->query;
    // An aggregate without GROUP BY yields exactly one row.
    if (q.terms.size() == 1 && q.terms[0].block) {
        const bound::Block& b = *q.terms[0].block;
        v->singleRow = b.aggregated && b.groupBy.empty() && !b.hierarchy;
    }
    return v;
}

// INTERVAL 'n' field [TO field]: a number of months or of days.
ExprPtr Binder::interval(const ast::Expr& e) {
    const std::string& lead = e.parts[0];
    std::string trail = e.parts.size() > 1 ? e.parts[1] : lead;
    // The index in this list is the rank used throughout: 0 and 1 are counted in months, 2 to 5 in
    // days.
    static const char* order[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    auto rank = [&](const std::string& f) {
        for (int i = 0; i < 6; ++i)
            if (f == order[i]) return i;
        return -1;
    };
    int from = rank(lead), to = rank(trail);
    bool months = from <= 1;
    // The fields must run from coarse to fine within one group: DAY TO SECOND is valid, MONTH TO
    // DAY is not.
    if (to < from || (months && to > 1) || (!months && to < 2))
        throw Error(30089, "missing or invalid <datetime field>");
    // The text: fields separated by '-' (years-months), ' ' (days hours) and ':'.
    std::string s = e.text;
    std::size_t p = 0;
    while (p < s.size() && s[p] == ' ') ++p;
    bool negative = false;
    // The sign belongs to the whole interval and is applied to the total at the end: '-1-6' YEAR
    // TO MONTH is -(12 + 6) = -18 months.
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
    std::vector<std::string> fields;
    std::string cur;
    for (; p < s.size(); ++p) {
        char c = s[p];
        if ((c >= '0' && c <= '9') || c == '.') {
            cur += c;
        } else if (c == '-' || c == ' ' || c == ':') {
            fields.push_back(cur);
            cur.clear();
        } else {
            throw Error(1867, "the interval is invalid");
        }
    }
    fields.push_back(cur);
    // DAY TO MINUTE runs from rank 2 to 4 and needs 3 fields, as in '1 12:30'. Two separators in a
    // row leave an empty field, which is refused in the loop below.
    if (int(fields.size()) != to - from + 1) throw Error(1867, "the interval is invalid");
    Decimal total;
    // How many of each unit make up a day. The first two entries are fillers, since years and
    // months never reach the division.
    static const long long perDay[] = {0, 0, 1, 24, 1440, 86400};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        int field = from + int(k);
        const std::string& f = fields[k];
        // Only seconds may have a fraction.
        if (f.empty() || (f.find('.') != std::string::npos && field != 5)) throw Error(1867, "the interval is invalid");
        std::optional<Decimal> d = Decimal::parse(f);
        if (!d) throw Error(1867, "the interval is invalid");
        // The leading field may have two digits unless a precision is given: INTERVAL '100' DAY
        // fails, with DAY(3) it passes.
        int leading = e.leading < 0 ? 2 : e.leading;
        if (k == 0) {
            std::string whole = f.substr(0, f.find('.'));
            // Leading zeros do not count toward the precision, but one digit has to remain: '007'
            // becomes '7' and '000' becomes '0'.
            whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
            if (int(whole.size()) > leading) throw Error(1873, "the leading precision of the interval is too small");
        } else {
            static const int limits[] = {0, 11, 0, 23, 59, 59};
            // A field after the first must stay below one unit of the field before it. Seconds are
            // tested against 60 with equality refused, so that 59.999 passes and 60 does not.
            if (d->compare(Decimal::fromInt(limits[field] + (field == 5 ? 1 : 0))) > (field == 5 ? -1 : 0))
                throw Error(1850 + (field == 3 ? 0 : field == 4 ? 1 : 2), "the interval is invalid");
        }
        // '2-6' YEAR TO MONTH gives 2 * 12 + 6 = 30 months; '1 12' DAY TO HOUR gives 1 + 12 / 24 =
        // 1.5 days.
        Decimal part = months ? (field == 0 ? d->mul(Decimal::fromInt(12)) : *d)
                              : d->div(Decimal::fromInt(perDay[field]));
        total = total.add(part);
    }
    if (negative) total = total.negated();
    Type t = Type::number();
    // This mark is what arith() reads to tell months from days, and what makes convert and unify
    // refuse the value elsewhere.
    t.interval = months ? 1 : 2;
    auto v = node(Node::Literal, t, e);
    v->text = total.toScientific();
    v->literal = true;
    return v;
}

ExprPtr Binder::prior(const ast::Expr& e, Scope& sc) {
    if (sc.clause != Clause::ConnectBy) throw Error(976, "Specified pseudocolumn or operator not allowed here.");
    if (sc.inPrior) throw Error(1436, "CONNECT BY loop in user data");
    // Set while the operand is being bound, so that a PRIOR inside a PRIOR hits the check above.
    Setting<bool> in(sc.inPrior, true);
    sc.priorUsed = true;
    ExprPtr a = value(*e.args[0], sc);
    auto v = node(Node::Prior, a->type, e);
    v->args.push_back(std::move(a));
    return v;
}

}  // namespace suitedb::sql
