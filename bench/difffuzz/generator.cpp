// Expressions and conditions of every kind, over what a scope offers.
#include "generator.h"

#include "suitedb/sql/builtins.h"

#include <algorithm>
#include <optional>
#include <set>

namespace difffuzz {

namespace {

// These names end up in tags such as "compare text" and "ROUND(number)".
std::string kindName(Kind k) {
    switch (k) {
    case Kind::Number: return "number";
    case Kind::Text: return "text";
    case Kind::Date: return "date";
    case Kind::Condition: return "condition";
    default: return "other";
    }
}

// Functions the NUMBER model computes (with their names in lower case).
const std::set<std::string> kModelled = {"ABS",   "SIGN",     "CEIL",  "FLOOR", "ROUND",    "TRUNC",    "MOD",
                                         "REMAINDER", "NVL", "GREATEST", "LEAST", "COALESCE", "NULLIF"};

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The text need not be a single number: date() passes "1/24" through here too.
Node numberLeaf(const std::string& text) {
    Node n = leaf(Kind::Number, text, true);
    n.op = "lit";
    return n;
}

Node textLeaf(const std::string& text) { return leaf(Kind::Text, text, true); }

// One child between two pieces of text. As in every node built here, there is one more piece than
// there are children.
Node wrap(Kind kind, const std::string& before, Node inner, const std::string& after, std::string tag = "") {
    return node(kind, {before, after}, {std::move(inner)}, std::move(tag));
}

}  // namespace

Node Generator::literal(Kind kind) {
    switch (kind) {
    case Kind::Number: return numberLeaf(any(numberLiterals()));
    // Six texts in ten are plain, two look like numbers and two like dates, so that implicit
    // conversions sometimes succeed.
    case Kind::Text: {
        int r = pick(10);
        return textLeaf(any(r < 6 ? textLiterals() : r < 8 ? numericTexts() : dateTexts()));
    }
    case Kind::Date: return leaf(Kind::Date, any(dateLiterals()), true);
    // Oracle pads text literals with blanks when comparing them, so 'a' = 'a ' holds there.
    case Kind::Condition:
        return leaf(Kind::Condition, any(std::vector<std::string>{"1 = 1", "1 = 0", "NULL IS NULL", "'a' = 'a '"}), true);
    default: return leaf(kind, "NULL", true);
    }
}

// Gives a null of the wanted kind. A condition cannot be written as a bare NULL in Oracle SQL, so
// it gets one that is false instead.
Node Generator::nullOf(Kind kind) {
    if (kind == Kind::Condition) return leaf(kind, "NULL IS NOT NULL", true);
    if (chance(0.75)) {
        Node n = leaf(kind, "NULL", true);
        n.op = "null";
        n.tag = "NULL";
        return n;
    }
    switch (kind) {
    case Kind::Number: return leaf(kind, any(std::vector<std::string>{"CAST(NULL AS NUMBER)", "TO_NUMBER(NULL)"}), true);
    // Oracle treats the empty string '' as NULL, which is why it stands among the nulls.
    case Kind::Text: return leaf(kind, any(std::vector<std::string>{"CAST(NULL AS VARCHAR2(10))", "TO_CHAR(NULL)", "''"}), true);
    default: return leaf(kind, any(std::vector<std::string>{"CAST(NULL AS DATE)", "TO_DATE(NULL)"}), true);
    }
}

// Picks one of the scope's atoms of this kind and returns a copy. When there is none, found is
// false and the node is a blank default, so callers must look at found before using it.
Node Generator::atomOf(Kind kind, Scope& s, bool& found) {
    std::vector<const Node*> of;
    for (const Node& a : s.atoms)
        if (a.kind == kind) of.push_back(&a);
    found = !of.empty();
    if (!found) return Node{};
    return *of[std::size_t(pick(int(of.size())))];
}

// The entry point for a value of a given kind. Each level passes on a smaller depth, and at depth
// 0 or below only leaves come back, which is what ends the recursion.
Node Generator::expr(Kind kind, int depth, Scope& s) {
    if (kind == Kind::Condition) return cond(depth, s);
    if (depth <= 0 || chance(0.15)) {
        // Of the leaves, 6% are nulls. If the scope has atoms of the kind, about 61% are atoms
        // (0.94 × 0.65) and 33% literals; if it has none, the atoms' share falls to literals.
        if (chance(0.06)) return nullOf(kind);
        if (chance(0.65)) {
            bool found = false;
            Node a = atomOf(kind, s, found);
            if (found) return a;
        }
        return literal(kind);
    }
    switch (kind) {
    case Kind::Number: return number(depth, s);
    case Kind::Text: return text(depth, s);
    default: return date(depth, s);
    }
}

// Draws one function by weight; fit must not be empty.
const Function* Generator::chooseFunction(const std::vector<const Function*>& fit) {
    // Functions the translator writes come up ten times as often as those it
    // refuses, which would otherwise end most statements early.
    int total = 0;
    for (const Function* f : fit) total += suitedb::sql::isBuiltin(f->name) ? 10 : 1;
    // Walks the weights until r falls below zero. With weights 10, 1 and 10 the total is 21; r =
    // 10 becomes 0 after the first and -1 after the second, so the second is taken.
    int r = pick(total);
    for (const Function* f : fit) {
        r -= suitedb::sql::isBuiltin(f->name) ? 10 : 1;
        if (r < 0) return f;
    }
    return fit.back();
}

// A result of Kind::Other means that the function returns the kind it is given, so it fits any
// request. Inexact functions are left out because their results may only stand as a whole select
// item, see item(). The callers dereference the result at once, so each kind they ask for needs at
// least one scalar function.
const Function* Generator::functionFor(Kind kind, Function::Class cls) {
    std::vector<const Function*> fit;
    for (const Function& f : functions())
        if (f.cls == cls && !f.inexact && (f.result == kind || f.result == Kind::Other)) fit.push_back(&f);
    if (fit.empty()) return nullptr;
    return chooseFunction(fit);
}

// Builds a number mask as a list of elements and quotes it at the end. Each element stays a leaf
// of its own, so a mask can be cut down piece by piece, with at least one left.
Node Generator::numberFormat() {
    std::vector<std::string> el;
    auto digits = [&](int n, bool zeros) {
        for (int i = 0; i < n; ++i) el.push_back(zeros && chance(0.5) ? "0" : "9");
    };
    // About one mask in eight strings elements together blindly, so invalid ones such as "MI$"
    // occur. The others follow the shape of a real mask.
    if (chance(0.12)) {
        static const std::vector<std::string> pool = {"9", "0",  "G",  ",",   ".",   "D",   "$",  "L", "C", "U",  "S",
                                                      "MI", "PR", "FM", "EEEE", "B", "V", "X", "RN", "rn", "TM", "TM9",
                                                      "TME", "x", "99", "999", "0", "9"};
        for (int i = 0, n = 1 + pick(6); i < n; ++i) el.push_back(any(pool));
    } else {
        // Hexadecimal, Roman, scientific and TM masks take one case in ten each; the other six are
        // ordinary digit masks.
        switch (pick(10)) {
        case 0: el.push_back(any(std::vector<std::string>{"TM", "TM9", "TME", "tm", "TM9"})); break;
        case 1:
            if (chance(0.4)) el.push_back(chance(0.5) ? "FM" : "0");
            for (int i = 0, n = 1 + pick(8); i < n; ++i) el.push_back(chance(0.8) ? "X" : "x");
            break;
        case 2:
            if (chance(0.5)) el.push_back("FM");
            el.push_back(chance(0.7) ? "RN" : "rn");
            break;
        // One or two digits, a point, up to five decimals and the exponent, for example
        // "FM9.990EEEE".
        case 3:
            if (chance(0.4)) el.push_back("FM");
            digits(1 + pick(2), false);
            el.push_back(chance(0.5) ? "D" : ".");
            digits(pick(6), true);
            el.push_back("EEEE");
            if (chance(0.2)) el.push_back(chance(0.5) ? "MI" : "S");
            break;
        default: {
            if (chance(0.45)) el.push_back("FM");
            // Remembered so that no trailing S, MI or PR is added as well: Oracle allows one sign
            // element in a mask.
            bool leadingSign = chance(0.15);
            if (leadingSign) el.push_back("S");
            if (chance(0.25)) el.push_back(any(std::vector<std::string>{"$", "L", "C", "U"}));
            if (chance(0.08)) el.push_back("B");
            int n = 1 + pick(12);
            bool groups = chance(0.5);
            std::string g = chance(0.7) ? "G" : ",";
            // i counts the integer digits still to write, this one included. A separator follows
            // when a multiple of three remains: with n = 7 it comes after i = 7 and i = 4, giving
            // 9G999G999.
            for (int i = n; i > 0; --i) {
                el.push_back(i == 1 && chance(0.5) ? "0" : (chance(0.15) ? "0" : "9"));
                if (groups && i > 1 && (i - 1) % 3 == 0) el.push_back(g);
            }
            if (chance(0.6)) {
                // The point usually matches the separator's style. Oracle does not accept G or D
                // together with a plain comma or point, so where a separator was written, the 15%
                // that mix them exercise that error.
                el.push_back(g == "G" ? (chance(0.85) ? "D" : ".") : (chance(0.85) ? "." : "D"));
                digits(pick(5), true);
            } else if (chance(0.1)) {
                // V is tried only when no decimal part was written, as the two exclude each other.
                el.push_back("V");
                digits(1 + pick(3), false);
            }
            if (!leadingSign && chance(0.25)) el.push_back(any(std::vector<std::string>{"S", "MI", "PR"}));
        }
        }
    }
    std::vector<Node> parts;
    for (auto& e : el) parts.push_back(leaf(Kind::Other, e));
    Node mask = node(Kind::Text, {"'", "'"}, {listOf(std::move(parts), "", 1)});
    return mask;
}

// Builds a date mask, either a common one or one put together from single elements, and quotes it
// in the same way as numberFormat().
Node Generator::dateFormat() {
    std::vector<std::string> el;
    if (chance(0.3)) {
        static const std::vector<std::vector<std::string>> common = {
            {"DD", "/", "MM", "/", "YYYY"}, {"DD", "/", "MM", "/", "YYYY", " ", "HH24", ":", "MI", ":", "SS"},
            {"YYYY", "-", "MM", "-", "DD"}, {"DD", "-", "MON", "-", "RR"}, {"FM", "DD", " \"de\" ", "MONTH", " \"de\" ", "YYYY"},
            {"DAY"}, {"MONTH"}, {"Q"}, {"WW"}, {"IW"}, {"J"}, {"SSSSS"}, {"DDD"}, {"HH", ":", "MI", " ", "AM"}};
        el = any(common);
    } else {
        if (chance(0.25)) el.push_back(chance(0.7) ? "FM" : "FX");
        for (int i = 0, n = 1 + pick(4); i < n; ++i) {
            // Separators go only between elements, and are left out 40% of the time, so elements
            // may touch as in "DDMM".
            if (i && chance(0.6)) el.push_back(any(std::vector<std::string>{"/", "-", ":", " ", ",", "."}));
            el.push_back(any(dateElements()));
        }
    }
    std::vector<Node> parts;
    for (auto& e : el) parts.push_back(leaf(Kind::Other, e));
    return node(Kind::Text, {"'", "'"}, {listOf(std::move(parts), "", 1)});
}

// Turns one letter of a function's signature into an argument. The letters n, t, d, a, c and k
// give expressions, N and D format masks, and most of the rest literals from a fixed list. The
// kind common is used by 'c' alone, so that all such arguments of one call agree.
Node Generator::argument(char code, Kind common, int depth, Scope& s, bool& inexact) {
    inexact = false;
    // This 6% comes on top of the nulls that expr() produces by itself, so that nulls reach a
    // function's direct arguments more often.
    auto nullChance = [&](Kind k) -> std::optional<Node> {
        if (chance(0.06)) return nullOf(k);
        return std::nullopt;
    };
    switch (code) {
    case 'n':
        if (auto n = nullChance(Kind::Number)) return *n;
        return chance(0.3) ? literal(Kind::Number) : expr(Kind::Number, depth, s);
    case 't':
        if (auto n = nullChance(Kind::Text)) return *n;
        return expr(Kind::Text, depth, s);
    case 'd':
        if (auto n = nullChance(Kind::Date)) return *n;
        return expr(Kind::Date, depth, s);
    // The kind is drawn afresh for each 'a', unlike 'c'.
    case 'a': return expr(anyKind(), depth, s);
    case 'c':
        if (auto n = nullChance(common)) return *n;
        return expr(common, depth, s);
    case 'k':
        if (auto n = nullChance(Kind::Number)) return *n;
        return chance(0.65) ? numberLeaf(any(smallWholeNumbers())) : expr(Kind::Number, depth, s);
    // A few masks are arbitrary text expressions, so the format is not a constant every time.
    case 'N': return chance(0.92) ? numberFormat() : expr(Kind::Text, depth, s);
    case 'D': return chance(0.92) ? dateFormat() : expr(Kind::Text, depth, s);
    case 'P': return textLeaf(any(nlsNumericParameters()));
    case 'L': return textLeaf(any(nlsDateParameters()));
    case 'u': return textLeaf(any(dateUnits()));
    case 'w': return chance(0.9) ? textLeaf(any(dayNames())) : expr(Kind::Text, depth, s);
    case 'r': return textLeaf(any(regexPatterns()));
    case 'm': return textLeaf(any(std::vector<std::string>{"'i'", "'c'", "'n'", "'m'", "'x'", "'ic'", "'z'"}));
    case 's': return textLeaf(any(std::vector<std::string>{"' '", "'a'", "'0'", "'xy'", "'.'", "''", "'ã'"}));
    default: return literal(Kind::Number);
    }
}

// Writes a call of f with arguments fitting its signature. Its result has the wanted kind when f
// returns what it is given, and f's own kind otherwise.
Node Generator::callOf(const Function& f, Kind kind, int depth, Scope& s) {
    std::string name = f.name;
    // DECODE takes its arguments in pairs of search and result, which a signature of single
    // letters does not express.
    if (name == "DECODE") return decode(kind, depth, s);
    Kind common = f.result == Kind::Other ? kind : anyKind();
    int n = f.minArgs + pick(f.maxArgs - f.minArgs + 1);
    // Keeps calls short: with 2 to 10 arguments allowed, a draw above 4 is repeated within 2 to 4.
    if (n > f.minArgs + 2) n = f.minArgs + pick(3);
    std::vector<Node> args;
    bool inexact = false;
    for (int i = 0; i < n; ++i) args.push_back(argument(f.argAt(i), common, depth - 1, s, inexact));
    // Conversions of text mostly get text they can read: a literal, or the
    // other conversion's output with the same format.
    if ((name == "TO_NUMBER" || name == "TO_DATE") && !args.empty() && chance(0.7)) {
        bool number = name == "TO_NUMBER";
        if (args.size() >= 2 && chance(0.6)) {
            // The inner TO_CHAR gets a copy of the same mask, as in TO_DATE(TO_CHAR(d, 'DD/MM'),
            // 'DD/MM'), so that the text is likely to be readable again. The NLS parameters are
            // copied too, since they decide how the text is written.
            std::vector<Node> inner{expr(number ? Kind::Number : Kind::Date, depth - 1, s), args[1]};
            if (args.size() >= 3) inner.push_back(args[2]);
            args[0] = call(Kind::Text, "TO_CHAR", std::move(inner), 1, number ? "TO_CHAR(number)" : "TO_CHAR(date)");
        } else {
            args[0] = textLeaf(any(number ? numericTexts() : dateTexts()));
        }
    }
    std::string tag = name;
    // These functions behave differently by type, so the tag says which form it is: ROUND(number)
    // and ROUND(date) count as separate things.
    if (name == "ROUND" || name == "TRUNC" || name == "TO_CHAR") tag += "(" + kindName(f.argAt(0) == 'n' ? Kind::Number : f.argAt(0) == 'd' ? Kind::Date : Kind::Text) + ")";
    Kind result = f.result == Kind::Other ? common : f.result;
    Node c = call(result, name, std::move(args), f.minArgs, tag);
    // Only calls on numbers get an op: NVL over dates or TRUNC of a date must not be taken for
    // arithmetic that the model computes.
    if (kModelled.count(name) && result == Kind::Number && f.argAt(0) != 'd') c.op = lower(name);
    return c;
}

// All branches yield the wanted kind. In the simple form every WHEN holds a value of the one
// subject kind; in the searched form it holds a condition.
Node Generator::caseExpr(Kind kind, int depth, Scope& s) {
    std::vector<Node> whens;
    bool simple = chance(0.35);
    Kind subject = anyKind();
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
        Node test = simple ? expr(subject, depth - 1, s) : cond(depth - 1, s);
        whens.push_back(node(Kind::Other, {"WHEN ", " THEN ", ""}, {std::move(test), expr(kind, depth - 1, s)}));
    }
    Node otherwise = node(Kind::Other, {" ELSE ", ""}, {expr(kind, depth - 1, s)});
    otherwise.optional = true;
    // An empty leaf takes the place of a missing ELSE, so the number of children still matches the
    // pieces of text below.
    if (chance(0.3)) otherwise = leaf(Kind::Other, "");
    if (simple)
        return node(kind, {"CASE ", " ", "", " END"}, {expr(subject, depth - 1, s), listOf(std::move(whens), " "), std::move(otherwise)},
                    "CASE");
    return node(kind, {"CASE ", "", " END"}, {listOf(std::move(whens), " "), std::move(otherwise)}, "CASE");
}

Node Generator::decode(Kind kind, int depth, Scope& s) {
    Kind subject = anyKind();
    std::vector<Node> args{expr(subject, depth - 1, s)};
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
        // Nulls are worth searching for because DECODE, unlike =, treats two nulls as equal.
        args.push_back(chance(0.1) ? nullOf(subject) : expr(subject, depth - 1, s));
        args.push_back(expr(kind, depth - 1, s));
    }
    // Without this default DECODE gives NULL when nothing matches. One to three pairs make 3 to 8
    // arguments in all.
    if (chance(0.6)) args.push_back(expr(kind, depth - 1, s));
    return call(kind, "DECODE", std::move(args), 3, "DECODE");
}

// Chooses an aggregate whose result can be of the wanted kind; aggregateOf() writes the call.
Node Generator::aggregate(Kind kind, int depth, Scope& s) {
    std::vector<const Function*> fit;
    for (const Function& f : functions())
        if (f.cls == Function::Aggregate && !f.inexact && (f.result == kind || f.result == Kind::Other)) fit.push_back(&f);
    return aggregateOf(*chooseFunction(fit), kind, depth, s);
}

Node Generator::aggregateOf(const Function& f, Kind kind, int depth, Scope& s) {
    // The arguments see the raw atoms where the scope has them, and its ordinary atoms otherwise.
    // This is a new Scope, not a copy, so the nesting has to be carried over by hand for the limit
    // on subqueries to hold.
    Scope inner;
    inner.atoms = s.raw.empty() ? s.atoms : s.raw;
    inner.nesting = s.nesting;
    std::string name = f.name;
    if (name == "COUNT" && chance(0.3)) return leaf(Kind::Number, "COUNT(*)");
    // 'c' follows the wanted kind, so MAX asked for a date gets a date; letters not listed here
    // give a number.
    Kind argKind = f.argAt(0) == 'c' ? kind : f.argAt(0) == 'a' ? anyKind() : f.argAt(0) == 't' ? Kind::Text : Kind::Number;
    Node arg = expr(argKind, depth - 1, inner);
    if (name == "LISTAGG") {
        std::vector<Node> args{std::move(arg)};
        if (chance(0.7)) args.push_back(textLeaf(any(std::vector<std::string>{"', '", "'/'", "''", "'-'"})));
        // Ordered by the rows' key too, never dropped: one order on every target.
        Node keys = s.key.empty() ? leaf(Kind::Other, "") : node(Kind::Other, {", ", ""}, {listOf(s.key, ", ", int(s.key.size()))});
        // args is copied, not moved, because its first element is needed again as the leading sort
        // expression just below. The result reads LISTAGG(x, '/') WITHIN GROUP (ORDER BY x, key).
        Node c = call(Kind::Text, "LISTAGG", args, 1, "LISTAGG");
        Node within = node(Kind::Other, {" WITHIN GROUP (ORDER BY ", "", ")"}, {args[0], std::move(keys)});
        return node(Kind::Text, {"", ""}, {std::move(c), std::move(within)}, "LISTAGG");
    }
    // MEDIAN takes no DISTINCT in Oracle.
    bool distinct = name != "MEDIAN" && chance(0.15);
    Node c = node(kind == Kind::Other ? argKind : (f.result == Kind::Other ? argKind : f.result),
                  {name + (distinct ? "(DISTINCT " : "("), ")"}, {std::move(arg)}, name + (distinct ? " DISTINCT" : ""));
    if (chance(0.08) && s.raw.size()) {
        // An aggregate of an aggregate: one value for the whole grouped query.
        c = node(c.kind, {any(std::vector<std::string>{"MAX(", "MIN(", "SUM(", "COUNT("}), ")"}, {std::move(c)}, "nested aggregate");
    }
    return c;
}

// Plain aggregates may take an OVER clause too, so both classes are candidates. LISTAGG is left
// out because its WITHIN GROUP part is written only in aggregateOf().
Node Generator::analyticCall(Kind kind, int depth, Scope& s) {
    std::vector<const Function*> fit;
    for (const Function& f : functions())
        if ((f.cls == Function::Analytic || f.cls == Function::Aggregate) && !f.inexact && f.name != std::string("LISTAGG") &&
            (f.result == kind || f.result == Kind::Other))
            fit.push_back(&f);
    return analyticOf(*chooseFunction(fit), kind, depth, s);
}

Node Generator::analyticOf(const Function& f, Kind kind, int depth, Scope& s) {
    std::string name = f.name;
    // A copy of the scope with both flags off, so that no aggregate or further window function
    // starts directly in the arguments. Oracle does not allow one window function inside another.
    Scope inner = s;
    inner.analytics = false;
    inner.aggregates = false;
    std::vector<Node> args;
    bool inexact = false;
    Kind common = f.result == Kind::Other ? kind : anyKind();
    int n = f.minArgs + pick(f.maxArgs - f.minArgs + 1);
    for (int i = 0; i < n; ++i) args.push_back(argument(f.argAt(i), common, depth - 1, inner, inexact));
    Node c = call(f.result == Kind::Other ? common : f.result, name, std::move(args), f.minArgs, name + " OVER");

    // Functions of the analytic class get an ORDER BY every time, RATIO_TO_REPORT excepted, since
    // it accepts none; aggregates get one half the time.
    bool needsOrder = f.cls == Function::Analytic && name != "RATIO_TO_REPORT";
    bool ordered = name != "RATIO_TO_REPORT" && (needsOrder || chance(0.5));
    Node partition = leaf(Kind::Other, "");
    bool found = false;
    if (chance(0.5)) {
        Node p = atomOf(anyKind(), inner, found);
        if (found) {
            partition = node(Kind::Other, {"PARTITION BY ", " "}, {std::move(p)});
            partition.optional = true;
        }
    }
    // Empty leaves hold the places of the parts not written, so OVER has the same three children
    // in every case.
    Node order = leaf(Kind::Other, "");
    Node frame = leaf(Kind::Other, "");
    if (ordered) {
        // A total order (the rows' key last, never dropped), so that every
        // target numbers and frames the same rows alike.
        bool total = needsOrder || name == "FIRST_VALUE" || name == "LAST_VALUE" || name == "NTH_VALUE" || chance(0.7);
        Node keys = total && !inner.key.empty() ? listOf(inner.key, ", ", int(inner.key.size())) : leaf(Kind::Other, "");
        Node lead = atomOf(anyKind(), inner, found);
        // A number in a window's ORDER BY is a constant to Oracle, not a column position, so "1"
        // sorts nothing and leaves the order to the keys after it.
        if (!found) lead = leaf(Kind::Other, "1");
        if (lead.kind == Kind::Number && chance(0.3)) lead = wrap(Kind::Other, "", lead, " DESC");
        bool withKeys = !keys.sql().empty();
        // The comma belongs to the leading expression and disappears with it. That expression may
        // be dropped only while keys follow, or "ORDER BY" would be left with nothing behind it.
        lead = node(Kind::Other, {"", withKeys ? ", " : ""}, {std::move(lead)});
        lead.optional = withKeys;
        // A frame needs an ORDER BY, and ranking functions accept none. It is also kept to total
        // orders, because with ties a ROWS frame could hold different rows on each target.
        bool framed = total && (f.cls == Function::Aggregate || name == "FIRST_VALUE" || name == "LAST_VALUE" || name == "NTH_VALUE") &&
                      chance(0.5);
        order = node(Kind::Other, {"ORDER BY ", "", ""}, {std::move(lead), std::move(keys)});
        // The ORDER BY may not be dropped where the function requires it or a frame depends on it.
        order.optional = !(needsOrder || framed || name == "FIRST_VALUE" || name == "LAST_VALUE" || name == "NTH_VALUE");
        if (framed)
            frame = leaf(Kind::Other, any(std::vector<std::string>{
                                          " ROWS BETWEEN 1 PRECEDING AND CURRENT ROW", " ROWS UNBOUNDED PRECEDING",
                                          " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING",
                                          " RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW",
                                          " ROWS BETWEEN CURRENT ROW AND 2 FOLLOWING"}));
    }
    Node over = node(Kind::Other, {" OVER (", "", "", ")"}, {std::move(partition), std::move(order), std::move(frame)});
    return node(c.kind, {"", ""}, {std::move(c), std::move(over)}, name + " OVER");
}

// Writes a number expression. Where the scope allows them, aggregates and window functions are
// tried first; after that r picks the form, the width of each band being its percentage.
Node Generator::number(int depth, Scope& s) {
    auto e = [&](Kind k) { return expr(k, depth - 1, s); };
    if (s.aggregates && chance(0.35)) return aggregate(Kind::Number, depth, s);
    if (s.analytics && chance(0.2)) return analyticCall(Kind::Number, depth, s);
    int r = pick(100);
    if (r < 28) {
        static const std::vector<std::string> ops = {"+", "-", "*", "/"};
        const std::string& op = any(ops);
        // The parentheses keep the grouping of the tree, so the text is evaluated in the order in
        // which the nodes are nested.
        Node n = node(Kind::Number, {"(", " " + op + " ", ")"}, {e(Kind::Number), e(Kind::Number)}, op);
        n.op = op;
        return n;
    }
    if (r < 31) {
        // The parentheses are needed: a minus straight before a negative literal would make "--",
        // which starts a comment in SQL.
        Node n = wrap(Kind::Number, "-(", e(Kind::Number), ")", "unary -");
        n.op = "neg";
        return n;
    }
    if (r < 60) {
        const Function* f = functionFor(Kind::Number, Function::Scalar);
        return callOf(*f, Kind::Number, depth, s);
    }
    if (r < 65) return caseExpr(Kind::Number, depth, s);
    if (r < 69) return decode(Kind::Number, depth, s);
    if (r < 73) return node(Kind::Number, {"(", " - ", ")"}, {e(Kind::Date), e(Kind::Date)}, "date - date");
    if (r < 77) {
        // Oracle's DATE has no time fields as far as EXTRACT is concerned, so HOUR, MINUTE and
        // SECOND are kept rare: they raise an error.
        std::string field = chance(0.9) ? any(std::vector<std::string>{"YEAR", "MONTH", "DAY"})
                                        : any(std::vector<std::string>{"HOUR", "MINUTE", "SECOND"});
        return wrap(Kind::Number, "EXTRACT(" + field + " FROM ", e(Kind::Date), ")", "EXTRACT");
    }
    if (r < 81) {
        // A negative scale rounds left of the point, so NUMBER(5,-2) turns 12345 into 12300. A
        // scale above the precision leaves only small fractions: NUMBER(3,5) holds at most
        // 0.00999.
        std::string type = any(std::vector<std::string>{"NUMBER", "NUMBER(5)", "NUMBER(10,2)", "NUMBER(38)",
                                                        "NUMBER(5,-2)", "NUMBER(3,5)", "INTEGER", "NUMBER(*,1)"});
        return wrap(Kind::Number, "CAST(", chance(0.7) ? e(Kind::Number) : e(Kind::Text), " AS " + type + ")", "CAST AS NUMBER");
    }
    if (r < 86) return scalarSubquery(Kind::Number, depth, s);
    if (r < 91) {
        // Text in arithmetic: converted under the session's decimal comma.
        return node(Kind::Number, {"(", " " + any(std::vector<std::string>{"+", "*", "-"}) + " ", ")"},
                    {e(Kind::Text), e(Kind::Number)}, "text in arithmetic");
    }
    // The remaining 9% go to TO_NUMBER. The entry found is dereferenced at once, so the function
    // table must keep one of that name.
    const Function& toNumber = *std::find_if(functions().begin(), functions().end(),
                                             [](const Function& f) { return std::string(f.name) == "TO_NUMBER"; });
    return callOf(toNumber, Kind::Number, depth, s);
}

Node Generator::text(int depth, Scope& s) {
    auto e = [&](Kind k) { return expr(k, depth - 1, s); };
    if (s.aggregates && chance(0.25)) return aggregate(Kind::Text, depth, s);
    if (s.analytics && chance(0.12)) return analyticCall(Kind::Text, depth, s);
    int r = pick(100);
    if (r < 18) {
        // Each side is of any kind a quarter of the time, which brings in implicit conversion to
        // text.
        Kind left = chance(0.75) ? Kind::Text : anyKind(), right = chance(0.75) ? Kind::Text : anyKind();
        return node(Kind::Text, {"(", " || ", ")"}, {e(left), e(right)}, "||");
    }
    if (r < 52) {
        const Function* f = functionFor(Kind::Text, Function::Scalar);
        return callOf(*f, Kind::Text, depth, s);
    }
    if (r < 57) return caseExpr(Kind::Text, depth, s);
    if (r < 61) return decode(Kind::Text, depth, s);
    if (r < 67) {
        bool fixed = chance(0.5);
        // CHAR pads short values with blanks up to its length while VARCHAR2 does not, hence the
        // separate tags.
        std::string type = fixed ? any(std::vector<std::string>{"CHAR(1)", "CHAR(3)", "CHAR(5)", "CHAR(10)"})
                                 : any(std::vector<std::string>{"VARCHAR2(1)", "VARCHAR2(5)", "VARCHAR2(20)", "VARCHAR2(4000)"});
        return wrap(Kind::Text, "CAST(", e(anyKind()), " AS " + type + ")", fixed ? "CAST AS CHAR" : "CAST AS VARCHAR2");
    }
    if (r < 73) {
        // how carries its own trailing space, so an empty one simply vanishes from the text.
        std::string how = any(std::vector<std::string>{"", "LEADING ", "TRAILING ", "BOTH "});
        if (chance(0.5)) {
            // A trim set may hold only one character in Oracle, so 'ab' raises an error, and '' is
            // a null set.
            Node set = chance(0.8) ? textLeaf(any(std::vector<std::string>{"' '", "'a'", "'0'", "'x'", "'ab'", "''"}))
                                   : e(Kind::Text);
            return node(Kind::Text, {"TRIM(" + how, " FROM ", ")"}, {std::move(set), e(Kind::Text)}, "TRIM");
        }
        // With no trim set, FROM is written only after a keyword: TRIM(x), but TRIM(LEADING FROM
        // x).
        return wrap(Kind::Text, "TRIM(" + (how.empty() ? how : how + "FROM "), e(Kind::Text), ")", "TRIM");
    }
    if (r < 78) return scalarSubquery(Kind::Text, depth, s);
    if (r < 90) {
        std::vector<Node> args{e(Kind::Number), numberFormat()};
        if (chance(0.25)) args.push_back(textLeaf(any(nlsNumericParameters())));
        return call(Kind::Text, "TO_CHAR", std::move(args), 1, "TO_CHAR(number)");
    }
    std::vector<Node> args{e(Kind::Date), dateFormat()};
    if (chance(0.2)) args.push_back(textLeaf(any(nlsDateParameters())));
    return call(Kind::Text, "TO_CHAR", std::move(args), 1, "TO_CHAR(date)");
}

// Writes a date expression along the same lines as number() and text(), with much of its weight on
// date arithmetic.
Node Generator::date(int depth, Scope& s) {
    auto e = [&](Kind k) { return expr(k, depth - 1, s); };
    if (s.aggregates && chance(0.25)) return aggregate(Kind::Date, depth, s);
    if (s.analytics && chance(0.12)) return analyticCall(Kind::Date, depth, s);
    int r = pick(100);
    if (r < 12) return node(Kind::Date, {"(", " + ", ")"}, {e(Kind::Date), e(Kind::Number)}, "date + number");
    if (r < 22) {
        // Fractions of a day too.
        Node days = chance(0.5) ? numberLeaf(any(std::vector<std::string>{"0.5", "0.25", "1/24", "1/86400", "1.75", "0.000001", "-0.5", "30", "1e6"}))
                                : e(Kind::Number);
        return node(Kind::Date, {"(", " - ", ")"}, {e(Kind::Date), std::move(days)}, "date - number");
    }
    if (r < 25) return node(Kind::Date, {"(", " + ", ")"}, {e(Kind::Number), e(Kind::Date)}, "number + date");
    if (r < 32) {
        // Month intervals do not clamp to the end of the month as ADD_MONTHS does: 31 January plus
        // one month is an error in Oracle. The (3) in DAY(3) is needed since the leading field
        // holds two digits by default.
        std::string interval = any(std::vector<std::string>{
            "INTERVAL '1' DAY", "INTERVAL '1' MONTH", "INTERVAL '2' YEAR", "INTERVAL '36' HOUR", "INTERVAL '90' MINUTE",
            "INTERVAL '1-2' YEAR TO MONTH", "INTERVAL '1 06:30:00' DAY TO SECOND", "INTERVAL '100' DAY(3)",
            "INTERVAL '-1' MONTH", "INTERVAL '12' MONTH"});
        return wrap(Kind::Date, "(", e(Kind::Date), (chance(0.7) ? " + " : " - ") + interval + ")", "interval");
    }
    if (r < 62) {
        const Function* f = functionFor(Kind::Date, Function::Scalar);
        return callOf(*f, Kind::Date, depth, s);
    }
    if (r < 67) return caseExpr(Kind::Date, depth, s);
    if (r < 70) return decode(Kind::Date, depth, s);
    if (r < 80) {
        const Function& toDate = *std::find_if(functions().begin(), functions().end(),
                                               [](const Function& f) { return std::string(f.name) == "TO_DATE"; });
        return callOf(toDate, Kind::Date, depth, s);
    }
    // No format is given here, so the session's own date format decides what can be read.
    if (r < 84) return wrap(Kind::Date, "CAST(", chance(0.7) ? textLeaf(any(dateTexts())) : e(Kind::Text), " AS DATE)", "CAST AS DATE");
    if (r < 90) return scalarSubquery(Kind::Date, depth, s);
    return literal(Kind::Date);
}

Node Generator::cond(int depth, Scope& s) {
    auto e = [&](Kind k) { return expr(k, depth - 1, s); };
    static const std::vector<std::string> compare = {" = ", " <> ", " != ", " < ", " <= ", " > ", " >= "};
    // At the bottom only the plain comparisons below 30 can be drawn. Their operands are then
    // leaves, so the recursion ends.
    int r = depth <= 0 ? pick(30) : pick(100);
    if (r < 30) {
        Kind k = anyKind();
        if (chance(0.1)) {
            // Implicit conversions between kinds.
            Kind other = k == Kind::Text ? (chance(0.5) ? Kind::Number : Kind::Date) : Kind::Text;
            return node(Kind::Condition, {"", any(compare), ""}, {e(k), e(other)}, "compare mixed");
        }
        return node(Kind::Condition, {"", any(compare), ""}, {e(k), e(k)}, "compare " + kindName(k));
    }
    if (r < 37) {
        Kind k = anyKind();
        return node(Kind::Condition, {"", chance(0.8) ? " BETWEEN " : " NOT BETWEEN ", " AND ", ""}, {e(k), e(k), e(k)}, "BETWEEN");
    }
    if (r < 45) {
        Kind k = anyKind();
        std::vector<Node> items;
        // A null in the list matters most for NOT IN, which can then never be true.
        for (int i = 0, n = 1 + pick(4); i < n; ++i) items.push_back(chance(0.1) ? nullOf(k) : e(k));
        bool negated = chance(0.3);
        return node(Kind::Condition, {"", negated ? " NOT IN (" : " IN (", ")"}, {e(k), listOf(std::move(items), ", ")},
                    negated ? "NOT IN" : "IN");
    }
    if (r < 52) {
        Node pattern = chance(0.75) ? textLeaf(any(likePatterns())) : e(Kind::Text);
        return node(Kind::Condition, {"", chance(0.8) ? " LIKE " : " NOT LIKE ", ""}, {e(Kind::Text), std::move(pattern)}, "LIKE");
    }
    if (r < 58) return wrap(Kind::Condition, "", e(anyKind()), chance(0.6) ? " IS NULL" : " IS NOT NULL", "IS NULL");
    if (r < 70) {
        // The parentheses stop AND from binding tighter than an OR built below it.
        return node(Kind::Condition, {"(", chance(0.5) ? " AND " : " OR ", ")"}, {cond(depth - 1, s), cond(depth - 1, s)});
    }
    if (r < 74) return wrap(Kind::Condition, "NOT (", cond(depth - 1, s), ")", "NOT");
    // At the nesting limit this band falls through to REGEXP_LIKE, whose share then grows from 5
    // to 17 in a hundred.
    if (r < 86 && s.nesting < 2) {
        const Table& t = table(any(std::vector<std::string>{"KORVA_FIS.FILIAL", "KORVA_FIS.EMPRESA", "KORVA_FIS.CONFIGURACAO_EXERCICIO", "KORVA_FIS.LIBERACAO_FECHAMENTO"}));
        std::string a = alias(t.alias);
        Scope inner = tableScope(t, a);
        inner.nesting = s.nesting + 1;
        // Correlated with the outer block through one of its columns.
        bool found = false, foundOuter = false;
        Kind k = anyKind();
        Node outer = atomOf(k, s, foundOuter);
        Node innerAtom = atomOf(k, inner, found);
        // The outer atoms join only after innerAtom was drawn, so the link compares a column of
        // this table with an outer one. Conditions written from here on may mix both.
        inner.atoms.insert(inner.atoms.end(), s.atoms.begin(), s.atoms.end());
        Node link = found && foundOuter ? node(Kind::Condition, {"", " = ", ""}, {innerAtom, outer}) : cond(depth - 1, inner);
        Node from = leaf(Kind::Other, std::string(t.name) + " " + a);
        if (r < 80) {
            bool negated = chance(0.3);
            return node(Kind::Condition, {negated ? "NOT EXISTS (SELECT 1 FROM " : "EXISTS (SELECT 1 FROM ", " WHERE ", ")"},
                        {std::move(from), chance(0.7) ? std::move(link) : cond(depth - 1, inner)}, "EXISTS");
        }
        Node col = atomOf(k, inner, found);
        if (!found) col = literal(k);
        bool negated = chance(0.3);
        // negated counts only when no quantifier is drawn, since those carry their own comparison.
        std::string quant = chance(0.25) ? any(std::vector<std::string>{" = ANY (", " > ALL (", " < ANY (", " <> ALL (", " >= SOME ("})
                                         : (negated ? " NOT IN (" : " IN (");
        Node where = node(Kind::Other, {" WHERE ", ""}, {cond(depth - 1, inner)});
        where.optional = true;
        return node(Kind::Condition, {"", quant + "SELECT ", " FROM ", "", ")"}, {e(k), std::move(col), std::move(from), std::move(where)},
                    quant.find("ANY") != std::string::npos || quant.find("ALL") != std::string::npos || quant.find("SOME") != std::string::npos
                        ? "ANY/ALL subquery"
                        : (negated ? "NOT IN subquery" : "IN subquery"));
    }
    if (r < 91) {
        std::vector<Node> args{e(Kind::Text), textLeaf(any(regexPatterns()))};
        if (chance(0.3)) args.push_back(textLeaf(any(std::vector<std::string>{"'i'", "'c'", "'n'", "'x'"})));
        return call(Kind::Condition, "REGEXP_LIKE", std::move(args), 2, "REGEXP_LIKE");
    }
    if (r < 95) {
        Kind k = anyKind();
        std::vector<Node> items;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(e(k));
        return node(Kind::Condition, {"", any(std::vector<std::string>{" = ANY (", " > ALL (", " < SOME (", " <> ALL ("}), ")"},
                    {e(k), listOf(std::move(items), ", ")}, "ANY/ALL list");
    }
    // LNNVL is true when its condition is false or unknown. It accepts a single comparison but no
    // AND, OR or BETWEEN, so one is built here instead of calling cond().
    if (r < 96) return wrap(Kind::Condition, "LNNVL(", node(Kind::Condition, {"", any(compare), ""}, {e(Kind::Number), e(Kind::Number)}), ")", "LNNVL");
    return literal(Kind::Condition);
}

// Writes one item of a select list. This is the only place where inexact functions are drawn: as
// the outermost call their small errors stay in the last digits of one column, where the
// comparison can allow for them, and do not feed into other expressions.
Node Generator::item(int depth, Scope& s) {
    if (chance(0.07)) {
        std::vector<const Function*> inexact;
        for (const Function& f : functions())
            if (f.inexact && f.cls == Function::Scalar) inexact.push_back(&f);
        const Function& f = *chooseFunction(inexact);
        std::vector<Node> args;
        bool unused = false;
        // Only the required arguments are given, all as numbers.
        for (int i = 0; i < f.minArgs; ++i) args.push_back(argument('n', Kind::Number, depth - 1, s, unused));
        Node c = call(Kind::Number, f.name, std::move(args), f.minArgs, f.name);
        c.inexact = true;
        return c;
    }
    return expr(chance(0.4) ? Kind::Number : anyKind(), depth, s);
}

Node Generator::scalarSubquery(Kind kind, int depth, Scope& s) {
    // The same limit of two levels as in cond(), since each kind of subquery can contain the
    // other.
    if (s.nesting >= 2) return literal(kind);
    // The copy keeps the outer atoms, so the FROM DUAL form below can refer to columns of the
    // surrounding query. Aggregates and window functions are switched off inside it.
    Scope inner = s;
    inner.nesting = s.nesting + 1;
    inner.aggregates = false;
    inner.analytics = false;
    if (chance(0.4)) {
        Node from = fromDual();
        return node(kind, {"(SELECT ", " FROM ", ")"}, {expr(kind, depth - 1, inner), std::move(from)}, "scalar subquery");
    }
    const Table& t = table(any(std::vector<std::string>{"KORVA_FIS.FILIAL", "KORVA_FIS.EMPRESA", "KORVA_FIS.CONFIGURACAO_EXERCICIO", "KORVA_FIS.INCONSISTENCIA_PENDENTE"}));
    std::string a = alias(t.alias);
    Scope own = tableScope(t, a);
    bool found = false;
    Node col = atomOf(kind, own, found);
    Node value = found ? col : literal(kind);
    // Without an aggregate the subquery may return several rows, which is an error for a scalar
    // one. It therefore gets a tag of its own.
    bool aggregated = chance(0.7);
    if (aggregated) {
        std::string f = kind == Kind::Number ? any(std::vector<std::string>{"SUM(", "MAX(", "MIN(", "AVG(", "COUNT("})
                                             : any(std::vector<std::string>{"MAX(", "MIN("});
        value = wrap(kind, f, std::move(value), ")");
    }
    // Correlated through a column of the same kind, or by a key value.
    Kind k = anyKind();
    // This searches the outer scope s, not own, so that the link reaches out of the subquery.
    Node outer = atomOf(k, s, found);
    Node link;
    if (found) {
        Node mine = atomOf(k, own, found);
        // If this table has no column of that kind, a constant condition stands in for the link.
        link = found ? node(Kind::Condition, {"", " = ", ""}, {std::move(mine), std::move(outer)}) : literal(Kind::Condition);
    } else {
        // With no outer atom of the drawn kind, a random condition over both sets of atoms is
        // used. own came from tableScope(), so the nesting must be set first, or cond() would not
        // count the levels already open.
        own.atoms.insert(own.atoms.end(), s.atoms.begin(), s.atoms.end());
        own.nesting = inner.nesting;
        link = cond(depth - 1, own);
    }
    Node where = node(Kind::Other, {" WHERE ", ""}, {std::move(link)});
    where.optional = true;
    return node(kind, {"(SELECT ", " FROM " + std::string(t.name) + " " + a, ")"}, {std::move(value), std::move(where)},
                aggregated ? "scalar subquery" : "scalar subquery of rows");
}

}  // namespace difffuzz
