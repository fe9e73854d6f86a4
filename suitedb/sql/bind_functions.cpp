// Binding calls: built-in functions through their table (builtins.h),
// aggregates and analytic functions, the forms Oracle writes with words
// (CAST, EXTRACT, TRIM), the hierarchical functions and the suite's routines.
#include "binder_internal.h"
#include "lexer.h"

namespace suitedb::sql {

namespace {

ExprPtr node(Node n, Type t, const ast::Expr& at) {
    auto e = std::make_unique<bound::Expr>(n, t);
    e->line = at.line;
    e->column = at.column;
    return e;
}

// Both bounds are inclusive. Callers that owe a different error for too few arguments, such as
// COALESCE with ORA-00938, test that before they come here.
void argCount(const ast::Expr& e, int min, int max) {
    if (int(e.args.size()) < min || int(e.args.size()) > max) throw Error(909, "invalid number of arguments");
}

bool isStar(const ast::Expr& e) { return e.args.size() == 1 && e.args[0]->op == ast::Op::Star; }

}  // namespace

// The lookup key is the dotted form of the name, so a one-part and a two-part call go through the
// same map. Null means that no routine is registered under that name, and the callers decide what
// follows from it.
const RoutineInfo* Binder::findRoutine(const std::vector<std::string>& parts) const {
    auto it = m_routines.find(dotted(parts));
    return it == m_routines.end() ? nullptr : it->second;
}

ExprPtr Binder::routineCall(const RoutineInfo& r, const std::vector<ast::ExprPtr>& args, Scope& sc) {
    // A procedure yields no value, so it cannot stand in an expression even though its name was
    // found. The count check that follows takes optional parameters into account through the
    // minArgs to maxArgs range.
    if (r.procedure) throw Error(6553, "PLS-221: '" + r.name + "' is not a procedure or is undefined");
    if (int(args.size()) < r.minArgs || int(args.size()) > r.maxArgs)
        throw Error(6553, "PLS-306: wrong number or types of arguments in call to '" + r.name + "'");
    auto v = std::make_unique<bound::Expr>(Node::Routine, Type{r.result});
    v->routine = &r;
    for (const auto& a : args) v->args.push_back(value(*a, sc));
    return v;
}

// The order of the tests decides which meaning a name gets. A dotted name can only be a routine. A
// bare name is tried as a hierarchical function, GROUPING, a built-in and a known but unsupported
// built-in before the routines, so a built-in hides a routine of the same bare name.
ExprPtr Binder::function(const ast::Expr& e, Scope& sc) {
    if (e.parts.size() > 1) {
        if (const RoutineInfo* r = findRoutine(e.parts)) {
            if (e.over) unimplemented("OVER on " + r->name);
            return routineCall(*r, e.args, sc);
        }
        invalidIdentifier(e);
    }
    const std::string& name = e.parts[0];
    if (!e.withinGroup.empty() && name != "LISTAGG") unimplemented("WITHIN GROUP on " + name);
    if (name == "SYS_CONNECT_BY_PATH" || name == "CONNECT_BY_ROOT") return hierarchical(e, name, sc);
    if (name == "GROUPING") {
        argCount(e, 1, 1);
        // The clause is the one being bound at the moment, which block() and its helpers set on
        // the scope. The result is typed as a one-digit integer, as GROUPING yields 0 or 1.
        if (sc.clause != Clause::Select && sc.clause != Clause::Having && sc.clause != Clause::Order)
            throw Error(30481, "GROUPING function only supported with GROUP BY CUBE or ROLLUP");
        auto v = node(Node::Grouping, Type::integer(1), e);
        v->args.push_back(value(*e.args[0], sc));
        return v;
    }
    if (isBuiltin(name)) return builtin(e, name, sc);
    if (isUnimplementedBuiltin(name)) unimplemented("function " + name);
    if (const RoutineInfo* r = findRoutine(e.parts)) return routineCall(*r, e.args, sc);
    invalidIdentifier(e);
}

ExprPtr Binder::builtin(const ast::Expr& e, const std::string& name, Scope& sc) {
    // At this point the arguments are not bound, so their kinds are unknown. This entry serves for
    // the class and the argument limits; the entry that is really called is looked up again below,
    // by the kind of the first argument. The pointer is used without a null test because
    // function() asks isBuiltin first.
    const Builtin* any = findBuiltin(name, Kind::Text, false);
    if (any->cls == Builtin::Class::Aggregate) return aggregate(e, *any, sc);
    if (any->cls == Builtin::Class::Analytic) return analytic(e, *any, sc);
    // Aggregates and analytic functions have left by now, so OVER, DISTINCT and a lone star are
    // errors for whatever remains.
    if (e.over) unimplemented("OVER on " + name);
    if (e.distinct) throw Error(30482, "DISTINCT option not allowed for this function");
    if (isStar(e)) throw Error(936, "missing expression");
    if (name == "DECODE") return decode(e, sc);
    if (name == "NVL2") return nvl2(e, sc);
    if (name == "TRIM" || name == "LTRIM" || name == "RTRIM") return trim(e, sc);
    // For these three names too few arguments gives ORA-00938 instead of ORA-00909. Too many still
    // falls to argCount.
    bool fewIsShort = name == "COALESCE" || name == "GREATEST" || name == "LEAST";
    if (fewIsShort && int(e.args.size()) < any->minArgs) throw Error(938, "not enough arguments for function");
    argCount(e, any->minArgs, any->maxArgs);
    if (name == "CONCAT") {
        std::vector<ExprPtr> parts;
        for (auto& a : e.args) parts.push_back(convert(value(*a, sc), Kind::Text));
        return concat(std::move(parts));
    }
    std::vector<ExprPtr> args;
    for (auto& a : e.args) args.push_back(value(*a, sc));
    // A reference into args, so that a conversion below replaces the element itself. It must not
    // be used once args has been moved into the call node.
    ExprPtr& x = args[0];
    if (name == "TO_CHAR") {
        // An argument of unknown type is handed back as it is, and so is a text without a format.
        // A text with a format is first made a number, so TO_CHAR('12', '999') formats the number
        // 12.
        if (!x->type.known) return std::move(x);
        if (x->type.kind == Kind::Text) {
            if (args.size() == 1) return std::move(x);
            x = convert(std::move(x), Kind::Number);
        }
        if (x->type.kind == Kind::Binary) throw Error(932, "inconsistent datatypes: expected - got BLOB");
    }
    if (name == "TO_NUMBER") {
        // A lone number or untyped argument needs no call. The kind is set to Number, but the
        // known flag is left as it was, so an untyped argument still counts as untyped for the
        // caller.
        if (args.size() == 1 && (!x->type.known || x->type.kind == Kind::Number)) {
            x->type.kind = Kind::Number;
            return std::move(x);
        }
        if (x->type.known && x->type.kind == Kind::Date) throw Error(932, "inconsistent datatypes: expected NUMBER got DATE");
    }
    // The overload follows the kind of the first argument after the TO_CHAR conversion above.
    // Looking it up earlier would pick the text entry for a value that has become a number.
    const Builtin* fn = findBuiltin(name, x->type.kind, x->type.known);
    auto v = node(Node::Call, Type::unknown(), e);
    v->fn = fn;
    v->args = std::move(args);
    typeCall(*v, *fn);
    return v;
}

// Converts a call's arguments as its entry says and types its result.
void Binder::typeCall(bound::Expr& call, const Builtin& fn) {
    using A = Builtin::Arg;
    using R = Builtin::Result;
    // Holds pointers to elements of call.args, because the common type can be settled only when
    // the loop has seen them all. The argument vector must not grow or shrink before commonType
    // has run.
    std::vector<ExprPtr*> common;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        ExprPtr& a = call.args[i];
        if (a->node == Node::Star) continue;
        switch (fn.arg(i)) {
        case A::Number: a = convert(std::move(a), Kind::Number); break;
        case A::Text: a = convert(std::move(a), Kind::Text); break;
        case A::Date: a = convert(std::move(a), Kind::Date); break;
        case A::Common: common.push_back(&a); break;
        case A::Any:
        case A::None:
            if (a->type.interval) unimplemented("an INTERVAL value outside date arithmetic");
            break;
        }
    }
    Type commonT = common.empty() ? Type::unknown() : commonType(common, false);
    switch (fn.result) {
    case R::Number: call.type = Type::number(); break;
    case R::Text: call.type = Type::text(); break;
    case R::Date: call.type = Type::date(); break;
    case R::Integer: call.type = Type::integer(fn.digits); break;
    case R::Condition: call.type = Type::boolean(); break;
    // Reads the type of the first argument after its conversion in the loop above, so the order of
    // the two steps matters. A star or an empty list has no type to pass on and counts as a
    // number. Clearing fixed keeps the result from being treated as a blank-padded CHAR.
    case R::First:
        call.type = call.args.empty() || call.args[0]->node == Node::Star ? Type::number() : call.args[0]->type;
        call.type.fixed = false;
        break;
    case R::Common:
        call.type = commonT;
        call.type.fixed = false;
        break;
    // The result is integral if each argument is. Precision is the largest one seen, but an
    // argument without a precision sets it to -1, and it stays there: 5 and 7 give 7, while 5, 0
    // and 7 give 5, -1, -1 and end as 0, which means unknown.
    case R::Arithmetic: {
        call.type = Type::number();
        call.type.integral = true;
        int precision = 0;
        for (const auto& a : call.args) {
            call.type.integral = call.type.integral && a->type.integral;
            precision = a->type.precision > 0 && precision >= 0 ? std::max(precision, a->type.precision) : -1;
        }
        call.type.precision = call.type.integral ? std::max(precision, 0) : 0;
        break;
    }
    // With one argument the value is rounded to a whole number. A second argument may ask for
    // decimals, so the result is no longer taken as integral.
    case R::Rounded:
        call.type = Type::number();
        call.type.integral = call.args.size() == 1;
        call.type.precision = call.args[0]->type.precision;
        break;
    }
}

// DECODE(x, s1, r1, ..., default): compares as the first search value's
// type (null matches null) and yields the first result's type.
ExprPtr Binder::decode(const ast::Expr& e, Scope& sc) {
    if (e.args.size() < 3) throw Error(938, "not enough arguments for function");
    if (e.args.size() > 255) throw Error(939, "too many arguments for function");
    ExprPtr x = value(*e.args[0], sc);
    // The operand is set aside and the rest is read in twos. DECODE(x, 1, 'a', 2, 'b', 'c') has
    // six arguments: five remain, which makes two pairs and, as five is odd, a default.
    std::size_t pairs = (e.args.size() - 1) / 2;
    bool hasDefault = (e.args.size() - 1) % 2 == 1;
    std::vector<ExprPtr> searches, results;
    for (std::size_t k = 0; k < pairs; ++k) {
        searches.push_back(value(*e.args[1 + 2 * k], sc));
        results.push_back(value(*e.args[2 + 2 * k], sc));
    }
    ExprPtr def;
    if (hasDefault) def = value(*e.args.back(), sc);
    // The first search value sets the kind of comparison; if it is untyped, the operand does. When
    // both are untyped nothing is converted. An untyped search value that is not a bind variable,
    // such as NULL, is left alone so that it can still match a null operand.
    Kind cmp = searches[0]->type.known ? searches[0]->type.kind : x->type.kind;
    bool cmpKnown = searches[0]->type.known || x->type.known;
    if (cmpKnown) x = convert(std::move(x), cmp);
    for (ExprPtr& s : searches)
        if (cmpKnown && (s->type.known || s->node == Node::Bind)) s = convert(std::move(s), cmp);
    // Oracle gives a text result when the first one is NULL.
    Type t = Type::text();
    if (results[0]->type.known) t = results[0]->type;
    t.known = true;
    t.fixed = false;
    t.integral = results[0]->type.integral;
    bool precisionKnown = true;
    int precision = 0;
    // Brings one result to the kind of the first and widens the common type to hold it. Untyped
    // results are converted but do not influence the type. A maxChars of 0 means no known bound
    // and sticks: 10 and 20 give 20, while 10, 0 and 20 give 0.
    auto fold = [&](ExprPtr& r) {
        r = convert(std::move(r), t.kind);
        if (!r->type.known) return;
        t.integral = t.integral && r->type.integral;
        precisionKnown = precisionKnown && r->type.precision > 0;
        precision = std::max(precision, r->type.precision);
        if (r->type.maxChars == 0) t.maxChars = 0;
        t.maxChars = t.maxChars ? std::max(t.maxChars, r->type.maxChars) : 0;
    };
    for (ExprPtr& r : results) fold(r);
    if (hasDefault) fold(def);
    if (t.kind != Kind::Number) t.integral = false;
    t.digits = 0;
    t.precision = precisionKnown ? precision : 0;
    auto v = node(Node::Case, t, e);
    // The layout is the operand, then search and result in turn, then the default if there is one.
    // The index of 1 marks where the pairs begin, in contrast to the Case of nvl2, which starts
    // with a condition and has no operand. nullSafe is what lets null match null.
    v->nullSafe = true;
    v->index = 1;
    v->args.push_back(std::move(x));
    for (std::size_t k = 0; k < pairs; ++k) {
        v->args.push_back(std::move(searches[k]));
        v->args.push_back(std::move(results[k]));
    }
    if (hasDefault) v->args.push_back(std::move(def));
    v->hasElse = hasDefault;
    return v;
}

// NVL2(a, b, c): b when a is not null, else c.
ExprPtr Binder::nvl2(const ast::Expr& e, Scope& sc) {
    argCount(e, 3, 3);
    // Built as a CASE with the condition "a IS NOT NULL", so no function entry is needed. The type
    // comes from b and c alone; the type of a plays no part in it.
    auto test = node(Node::IsNull, Type::boolean(), e);
    test->negated = true;
    test->args.push_back(value(*e.args[0], sc));
    auto v = node(Node::Case, Type::unknown(), e);
    v->args.push_back(std::move(test));
    v->args.push_back(value(*e.args[1], sc));
    v->args.push_back(value(*e.args[2], sc));
    v->hasElse = true;
    v->type = commonType({&v->args[1], &v->args[2]}, false);
    return v;
}

// TRIM([LEADING|TRAILING|BOTH] [c FROM] x), LTRIM(x [, set]), RTRIM(x [, set]):
// TRIM's set is one character (ORA-30001).
ExprPtr Binder::trim(const ast::Expr& e, Scope& sc) {
    const std::string& name = e.parts[0];
    argCount(e, 1, 2);
    auto v = node(Node::Call, Type::text(), e);
    v->fn = findBuiltin(name, Kind::Text, true);
    // The three functions share one call form, and the text of the node tells the side to trim.
    // For TRIM it is whatever keyword the parser stored.
    v->text = name == "LTRIM" ? "LEADING" : name == "RTRIM" ? "TRAILING" : e.text;
    for (auto& a : e.args) v->args.push_back(convert(value(*a, sc), Kind::Text));
    if (name == "TRIM" && v->args.size() == 2) {
        ExprPtr& set = v->args[1];
        if (set->node == Node::Literal) {
            std::size_t chars = 0;
            // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10.
            // For a two-byte character with the bytes C3 A9, C3 counts and A9 does not, so the
            // result is 1.
            for (unsigned char c : set->text) chars += (c & 0xC0) != 0x80;
            if (chars != 1) throw Error(30001, "trim set should have only one character");
        } else if (set->node != Node::Null) {
            // The value of a set that is neither a literal nor NULL is not known while binding, so
            // the check cannot be made here. The expression is wrapped in a call to %TRIM_SET,
            // which takes its place as the second argument.
            auto check = std::make_unique<bound::Expr>(Node::Call, Type::text());
            check->fn = findBuiltin("%TRIM_SET", Kind::Text, true);
            check->args.push_back(std::move(set));
            set = std::move(check);
        }
    }
    return v;
}

ExprPtr Binder::cast(const ast::Expr& e, Scope& sc) {
    ExprPtr x = value(*e.args[0], sc);
    const ast::TypeName& tn = *e.type;
    const std::string& n = tn.name;
    auto call = [&](const char* fn, Type t, std::vector<ExprPtr> args) {
        auto v = node(Node::Call, t, e);
        v->fn = findBuiltin(fn, Kind::Text, false);
        v->args = std::move(args);
        return v;
    };
    auto numberLiteral = [&](int n) { return literalNumber(std::to_string(n), false, e); };
    if (n == "NUMBER" || n == "DECIMAL" || n == "DEC" || n == "NUMERIC" || n == "INTEGER" || n == "INT" ||
        n == "SMALLINT") {
        bool integer = n == "INTEGER" || n == "INT" || n == "SMALLINT";
        // A negative precision or scale stands for one that was not written, which keeps it apart
        // from an explicit 0, an error for precision. The integer names mean NUMBER(38, 0).
        int p = integer ? 38 : tn.precision, s = integer ? 0 : tn.scale;
        if ((n == "DECIMAL" || n == "DEC" || n == "NUMERIC") && p > 0 && s < 0) s = 0;
        if (p == 0 || p > 38) throw Error(1727, "numeric precision specifier is out of range (1 to 38)");
        if (s < -84 || s > 127) throw Error(1728, "numeric scale specifier is out of range (-84 to 127)");
        if (x->type.known && x->type.kind == Kind::Date) throw Error(932, "inconsistent datatypes: expected NUMBER got DATE");
        x = convert(std::move(x), Kind::Number);
        // An operand that is still untyped, such as NULL, needs no rounding call. Marking it as
        // known is what gives CAST(NULL AS NUMBER) a type that other expressions can build on.
        if (!x->type.known) {
            x->type.known = true;
            return x;
        }
        if (p < 0 && s < 0) return x;
        if (p > 0 && s < 0) s = 0;
        Type t = Type::number();
        // NUMBER(10) arrives here with scale 0 and becomes integral with precision 10 and digits
        // 10. NUMBER(10, 2) keeps precision 10 but is not integral and gets no digits.
        t.integral = s <= 0;
        t.precision = p > 0 ? p : 0;
        if (t.integral && s == 0 && p > 0) t.digits = p;
        std::vector<ExprPtr> args;
        args.push_back(std::move(x));
        args.push_back(numberLiteral(p > 0 ? p : -1));
        args.push_back(numberLiteral(s));
        return call("%CAST_NUMBER", t, std::move(args));
    }
    if (n == "VARCHAR2" || n == "VARCHAR" || n == "NVARCHAR2" || n == "CHAR" || n == "NCHAR" || n == "CHARACTER") {
        bool fixed = n == "CHAR" || n == "NCHAR" || n == "CHARACTER";
        int length = tn.precision;
        // CHAR without a length means CHAR(1), while the VARCHAR2 family must name one. The length
        // travels in the precision field of the type name.
        if (length < 0) {
            if (!fixed) throw Error(906, "missing left parenthesis");
            length = 1;
        }
        if (length == 0 || length > (fixed ? 2000 : 4000))
            throw Error(910, "specified length too long for its datatype");
        if (x->type.known && x->type.kind == Kind::Binary) throw Error(932, "inconsistent datatypes: expected CHAR got BLOB");
        x = convert(std::move(x), Kind::Text);
        if (!x->type.known) {
            x->type.known = true;
            return x;
        }
        Type t = Type::text();
        t.maxChars = length;
        t.fixed = fixed;
        std::vector<ExprPtr> args;
        args.push_back(std::move(x));
        args.push_back(numberLiteral(length));
        return call(fixed ? "%CAST_CHAR" : "%CAST_VARCHAR", t, std::move(args));
    }
    if (n == "DATE") {
        if (x->type.known && x->type.kind == Kind::Number) throw Error(932, "inconsistent datatypes: expected DATE got NUMBER");
        x = convert(std::move(x), Kind::Date);
        // No call is built for dates, the conversion does the work. Setting known types a NULL
        // operand, as in the number branch.
        x->type.known = true;
        return x;
    }
    if (n == "CLOB" || n == "NCLOB") {
        x = convert(std::move(x), Kind::Text);
        x->type.known = true;
        return x;
    }
    unimplemented("CAST to " + n);
}

// EXTRACT(YEAR | MONTH | DAY FROM date): a DATE has no time zone, and its
// hours belong to TIMESTAMPs (ORA-30076).
ExprPtr Binder::extract(const ast::Expr& e, Scope& sc) {
    ExprPtr x = value(*e.args[0], sc);
    if (e.text != "YEAR" && e.text != "MONTH" && e.text != "DAY")
        throw Error(30076, "invalid extract field for extract source");
    // Refused before the conversion below, which would otherwise be asked to turn a number into a
    // date. A text source does reach that conversion.
    if (x->type.known && x->type.kind == Kind::Number) throw Error(30076, "invalid extract field for extract source");
    auto field = node(Node::Literal, Type::text(), e);
    field->text = e.text;
    field->literal = true;
    auto v = node(Node::Call, Type::integer(e.text == "YEAR" ? 4 : 2), e);
    v->fn = findBuiltin("%EXTRACT", Kind::Text, true);
    v->args.push_back(std::move(field));
    v->args.push_back(convert(std::move(x), Kind::Date));
    return v;
}

ExprPtr Binder::hierarchical(const ast::Expr& e, const std::string& name, Scope& sc) {
    // The block can be null, as in the bare scope that query() uses for OFFSET and FETCH. block()
    // creates the hierarchy before it binds WHERE and the select list, so this test is reliable
    // for those clauses.
    if (!sc.block || !sc.block->hierarchy) throw Error(1788, "CONNECT BY clause required in this query block");
    if (sc.clause == Clause::ConnectBy || sc.clause == Clause::StartWith || sc.clause == Clause::Where)
        throw Error(30002, "SYS_CONNECT_BY_PATH function is not allowed here");
    bound::Hierarchy& h = *sc.block->hierarchy;
    if (name == "CONNECT_BY_ROOT") {
        ExprPtr x = value(*e.args[0], sc);
        auto v = node(Node::Root, x->type, e);
        // The index is taken before the push, so it is the slot the expression is about to occupy.
        // The node carries the slot and the type, and the expression itself belongs to the
        // hierarchy. Paths below work the same way.
        v->index = int(h.roots.size());
        h.roots.push_back(std::move(x));
        return v;
    }
    argCount(e, 2, 2);
    bound::Hierarchy::Path path;
    path.value = convert(value(*e.args[0], sc), Kind::Text);
    path.separator = convert(value(*e.args[1], sc), Kind::Text);
    auto v = node(Node::Path, Type::text(), e);
    v->index = int(h.paths.size());
    h.paths.push_back(std::move(path));
    return v;
}

ExprPtr Binder::aggregate(const ast::Expr& e, const Builtin& fn, Scope& sc) {
    const std::string& name = e.parts[0];
    if (e.args.empty()) throw Error(909, "invalid number of arguments");
    argCount(e, fn.minArgs, fn.maxArgs);
    bool star = isStar(e);
    if (star && name != "COUNT") throw Error(936, "missing expression");
    if (name == "LISTAGG" && e.withinGroup.empty()) throw Error(2000, "missing WITHIN keyword");
    // Goes ahead of the clause and nesting checks, because an aggregate with OVER is a window
    // function and follows the rules in analytic().
    if (e.over) return analytic(e, fn, sc);
    if (sc.clause == Clause::Where || sc.clause == Clause::On || sc.clause == Clause::GroupBy ||
        sc.clause == Clause::StartWith || sc.clause == Clause::ConnectBy)
        throw Error(934, "group function is not allowed here");
    // The depth counts the aggregates around this one. SUM(MAX(x)) binds MAX at depth 1, which is
    // allowed and counted, and block() later demands a GROUP BY for it. A third level has depth 2
    // and is refused.
    if (sc.aggregateDepth >= 2) throw Error(935, "group function is nested too deeply");
    if (sc.aggregateDepth == 1) ++sc.nestedAggregates;
    sc.hasAggregate = true;
    auto v = node(Node::Aggregate, Type::unknown(), e);
    v->fn = &fn;
    v->block = sc.block;
    v->distinct = e.distinct;
    if (star) {
        v->args.push_back(node(Node::Star, Type::unknown(), e));
        v->type = Type::integer(18);
        return v;
    }
    {
        // Inner calls must see the raised depth, and aggregateOwnRef starts as false so that it
        // reports on the arguments of this call alone. It has to be copied to the node before the
        // braces close, since the outer values come back there.
        Setting<int> depth(sc.aggregateDepth, sc.aggregateDepth + 1);
        Setting<bool> own(sc.aggregateOwnRef, false);
        for (auto& a : e.args) v->args.push_back(value(*a, sc));
        for (auto& o : e.withinGroup) {
            bound::OrderKey k;
            k.expr = value(*o.expr, sc);
            k.desc = o.desc;
            // A nulls value of 0 means that nothing was written. Then nulls come first for DESC
            // and last for ASC, as Oracle treats them as larger than other values.
            k.nullsFirst = o.nulls == 0 ? o.desc : o.nulls == 1;
            v->withinGroup.push_back(std::move(k));
        }
        v->ownRef = sc.aggregateOwnRef;
    }
    if (v->args[0]->type.known && v->args[0]->type.kind == Kind::Binary)
        throw Error(932, "inconsistent datatypes: expected - got BLOB");
    typeCall(*v, fn);
    if (name == "SUM") v->type.integral = v->args[0]->type.integral;
    return v;
}

ExprPtr Binder::analytic(const ast::Expr& e, const Builtin& fn, Scope& sc) {
    const std::string& name = e.parts[0];
    // Reached for purely analytic functions and for aggregates with OVER. Window functions work on
    // the rows left after grouping, so they may stand in the select list and ORDER BY, and not
    // inside an aggregate.
    if (sc.clause != Clause::Select && sc.clause != Clause::Order)
        throw Error(30483, "window  functions are not allowed here");
    if (sc.aggregateDepth > 0) throw Error(30483, "window  functions are not allowed here");
    if (!e.over) throw Error(30484, "missing OVER clause for this analytic function");
    argCount(e, fn.minArgs, fn.maxArgs);
    // DISTINCT is refused for the purely analytic functions; an aggregate used with OVER may keep
    // it.
    if (e.distinct && fn.cls == Builtin::Class::Analytic) throw Error(30482, "DISTINCT option not allowed for this function");
    if (!e.withinGroup.empty()) unimplemented("LISTAGG as an analytic function");
    auto v = node(Node::Analytic, Type::unknown(), e);
    v->fn = &fn;
    v->distinct = e.distinct;
    if (isStar(e)) {
        v->args.push_back(node(Node::Star, Type::unknown(), e));
    } else {
        for (auto& a : e.args) v->args.push_back(value(*a, sc));
    }
    if (!v->args.empty() && v->args[0]->type.known && v->args[0]->type.kind == Kind::Binary)
        throw Error(932, "inconsistent datatypes: expected - got BLOB");
    typeCall(*v, fn);
    if (name == "SUM" && !isStar(e)) v->type.integral = v->args[0]->type.integral;
    v->over = window(*e.over, sc);
    return v;
}

// Keys are bound as plain values. Unlike the ORDER BY of a query, a whole number here is a
// constant and not a select-list position.
std::unique_ptr<bound::Window> Binder::window(const ast::Window& w, Scope& sc) {
    auto out = std::make_unique<bound::Window>();
    for (auto& p : w.partition) out->partition.push_back(value(*p, sc));
    for (auto& o : w.order) {
        bound::OrderKey k;
        k.expr = value(*o.expr, sc);
        k.desc = o.desc;
        k.nullsFirst = o.nulls == 0 ? o.desc : o.nulls == 1;
        out->order.push_back(std::move(k));
    }
    out->frame = w.frame;
    return out;
}

}  // namespace suitedb::sql
