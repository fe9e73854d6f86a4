// Expressions as SQLite text: exact numbers through the ora_* functions
// where SQLite's own arithmetic or ordering would not be exact, CHAR
// compared blank-padded, Oracle's || and LIKE, subqueries.
#include "writer.h"

#include "suitedb/decimal.h"
#include "suitedb/sql/error.h"

#include <algorithm>

namespace suitedb::sql::sqlite {

std::string quoteIdent(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

std::string quoteText(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

// Parts joined by a binary operator as a balanced tree, so that SQLite's
// parser nests logarithmically, however long the list.
std::string balancedJoin(const std::vector<std::string>& parts, const std::string& op, std::size_t from,
                         std::size_t to) {
    if (to - from == 1) return parts[from];
    std::size_t mid = from + (to - from) / 2;
    return "(" + balancedJoin(parts, op, from, mid) + op + balancedJoin(parts, op, mid, to) + ")";
}

namespace {

std::size_t chars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A CHAR literal as long as a CHAR value of `length` characters, for the
// blank-padded comparison; nothing when it holds more than blanks past it.
std::optional<std::string> padded(const std::string& text, int length) {
    std::string t = text;
    while (chars(t) > std::size_t(length) && !t.empty() && t.back() == ' ') t.pop_back();
    if (chars(t) > std::size_t(length)) return std::nullopt;
    return t + std::string(std::size_t(length) - chars(t), ' ');
}

bool isCharValue(const Expr& e) { return e.type.known && e.type.kind == Kind::Text && e.type.fixed; }

}  // namespace

// A number never stored as a blob (decimal.h): SQLite's own comparisons
// order it right against integers and doubles.
bool Writer::narrow(const Expr& e) {
    if (e.node == Node::Null) return true;
    if (!e.type.known) return e.node != Node::Bind;
    if (e.type.kind != Kind::Number) return true;
    const Type& t = e.type;
    return (t.precision > 0 && t.precision <= 15) || (t.integral && t.digits > 0 && t.digits <= 18);
}

// Whether ordering a and b needs the exact comparison.
bool Writer::needsExactOrder(const Expr& a, const Expr& b) {
    bool numbers = (a.type.kind == Kind::Number || !a.type.known) && (b.type.kind == Kind::Number || !b.type.known) &&
                   (a.type.known || b.type.known);
    return numbers && !(narrow(a) && narrow(b));
}

// SQLite takes a whole number written in ORDER BY or GROUP BY as a column's
// position; Oracle, past the plain positions, as a constant.
std::string Writer::constantKey(const Expr& e, const std::string& key) const {
    return e.literal && e.type.kind == Kind::Number ? "coalesce(" + key + ", NULL)" : key;
}

// What ORDER BY, MIN and MAX sort a value by.
std::string Writer::sortKey(const Expr& e) {
    std::string sql = expr(e);
    return e.type.kind == Kind::Number && e.type.known && !narrow(e) ? "ora_num_key(" + sql + ")" : sql;
}

std::string Writer::alias(const bound::Source* s) const {
    auto it = m_ctx.aliases.find(s);
    return it != m_ctx.aliases.end() ? it->second : quoteIdent("t" + std::to_string(s->id));
}

std::string Writer::column(const bound::Source* s, int index) const {
    std::string name;
    switch (s->kind) {
    case bound::Source::Kind::Table: name = s->storedNames[std::size_t(index)]; break;
    case bound::Source::Kind::Dual: name = "DUMMY"; break;
    default: name = "c" + std::to_string(index + 1); break;
    }
    return alias(s) + "." + quoteIdent(name);
}

// A numeric literal, canonical: an integer as such, anything else as the
// exact value ora_num makes of its text (SQLite's own reading of a decimal
// is not always the nearest double).
std::string Writer::literal(const Expr& e) const {
    if (e.type.kind != Kind::Number) return quoteText(e.text);
    std::optional<Decimal> d = Decimal::parse(e.text);
    if (!d) throw Error(1722, "invalid number");
    if (d->storage() == Decimal::Storage::Integer) {
        std::string s = std::to_string(*d->toInt64());
        return s[0] == '-' ? "(" + s + ")" : s;
    }
    return "ora_num('" + d->toScientific() + "')";
}

std::string Writer::conversion(Kind from, Kind to, const std::string& sql) const {
    if (from == Kind::Text && to == Kind::Number) return "ora_to_number(" + sql + ")";
    if (from == Kind::Text && to == Kind::Date) return "ora_to_date(" + sql + ")";
    if (from == Kind::Number && to == Kind::Text) return "ora_num_to_char(" + sql + ")";
    return "ora_date_to_char(" + sql + ")";
}

std::string Writer::raise(int code, const std::string& message) const {
    return "ora_raise(" + std::to_string(code) + ", " + quoteText(message) + ")";
}

std::string Writer::concatCall(const std::vector<std::string>& parts) const {
    std::string sql = "ora_concat(";
    for (std::size_t i = 0; i < parts.size(); ++i) sql += (i ? ", " : "") + parts[i];
    return sql + ")";
}

std::string Writer::convert(const Expr& e) {
    const Expr& a = *e.args[0];
    return conversion(a.type.kind, e.type.kind, expr(a));
}

std::string Writer::compare(const Expr& a, const std::string& op, const Expr& b) {
    std::string as = expr(a);
    return compareText(a, as, op, b, expr(b));
}

std::string Writer::compareText(const Expr& a, std::string as, const std::string& op, const Expr& b, std::string bs) {
    // CHAR against CHAR: blank-padded, as Oracle compares them. A CHAR(n)
    // value is stored padded to n: a literal padded alike compares plainly.
    if (isCharValue(a) && isCharValue(b)) {
        const Expr* lit = a.node == Node::Literal ? &a : b.node == Node::Literal ? &b : nullptr;
        const Expr& other = lit == &a ? b : a;
        if (a.node == Node::Literal && b.node == Node::Literal) {
            int n = int(std::max(chars(a.text), chars(b.text)));
            as = quoteText(*padded(a.text, n));
            bs = quoteText(*padded(b.text, n));
        } else if (lit && other.type.maxChars > 0 && padded(lit->text, other.type.maxChars)) {
            (lit == &a ? as : bs) = quoteText(*padded(lit->text, other.type.maxChars));
        } else if (!(a.node != Node::Literal && b.node != Node::Literal && a.type.maxChars > 0 &&
                     a.type.maxChars == b.type.maxChars)) {
            return "(ora_char_cmp(" + as + ", " + bs + ") " + op + " 0)";
        }
    }
    if (op != "=" && op != "<>" && needsExactOrder(a, b)) return "(ora_cmp(" + as + ", " + bs + ") " + op + " 0)";
    return "(" + as + " " + op + " " + bs + ")";
}

std::string Writer::expr(const Expr& e) {
    // A GROUP BY key rolled up in some grouping sets reads null there.
    if (m_ctx.grouped && e.groupKey >= 0) {
        unsigned bit = 1u << e.groupKey, any = 0;
        for (unsigned m : m_ctx.grouped->groupingSets) any |= m;
        if (any & bit)
            return "(CASE WHEN (" + m_ctx.groupingSet + " & " + std::to_string(bit) + ") <> 0 THEN NULL ELSE " +
                   plain(e) + " END)";
    }
    return plain(e);
}

std::string Writer::plain(const Expr& e) {
    switch (e.node) {
    case Node::Literal: return literal(e);
    case Node::Null: return "NULL";
    case Node::Bind: return param(e.index + 1, e.type);
    case Node::Column:
        // Without source: column `index` of the query an INSERT stores.
        return e.source ? column(e.source, e.index) : "\"c" + std::to_string(e.index + 1) + "\"";
    case Node::Sysdate: return sysdate();
    case Node::User: return user();
    case Node::Rownum: return "row_number() OVER ()";
    case Node::Level:
    case Node::IsLeaf:
    case Node::Path:
    case Node::Root:
    case Node::Prior: {
        const bound::Source* s = m_ctx.hierarchical ? m_ctx.hierarchical->sources[0].get() : nullptr;
        if (!s) throw Error(1788, "CONNECT BY clause required in this query block");
        using H = Context::Hier;
        if (e.node == Node::Prior) {
            // The parent row's columns (see hierarchy()).
            auto aliases = m_ctx.aliases;
            m_ctx.aliases[s] = m_ctx.parent;
            std::string sql = expr(*e.args[0]);
            m_ctx.aliases = std::move(aliases);
            return sql;
        }
        if (m_ctx.hier == H::Step) {
            if (e.node == Node::Level) return "(" + m_ctx.parent + ".\"ora$lvl\" + 1)";
            throw Error(976, "Specified pseudocolumn or operator not allowed here.");
        }
        std::string a = alias(s);
        if (e.node == Node::Level) return a + ".\"ora$lvl\"";
        if (e.node == Node::IsLeaf) return a + ".\"ora$leaf\"";
        if (e.node == Node::Path) return a + ".\"ora$p" + std::to_string(e.index + 1) + "\"";
        return a + ".\"ora$root" + std::to_string(e.index + 1) + "\"";
    }
    case Node::Convert: return convert(e);
    case Node::Neg: {
        const Expr& a = *e.args[0];
        // A negated 64-bit integer of at most 18 digits stays one.
        if (a.type.integral && a.type.digits > 0 && a.type.digits <= 18) return "(-" + expr(a) + ")";
        return "ora_neg(" + expr(a) + ")";
    }
    case Node::Arith: return arith(e);
    case Node::Concat: return concat(e);
    case Node::Compare: return compare(*e.args[0], e.text, *e.args[1]);
    case Node::And:
    case Node::Or: {
        std::string a = expr(*e.args[0]);
        return "(" + a + (e.node == Node::And ? " AND " : " OR ") + expr(*e.args[1]) + ")";
    }
    case Node::Not: return "(NOT " + expr(*e.args[0]) + ")";
    case Node::IsNull: return "(" + expr(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    case Node::Like: return like(e);
    case Node::Between: {
        const Expr &v = *e.args[0], &lo = *e.args[1], &hi = *e.args[2];
        if (needsExactOrder(v, lo) || needsExactOrder(v, hi) || (isCharValue(v) && (isCharValue(lo) || isCharValue(hi))))
            return std::string(e.negated ? "(NOT " : "(") + compare(v, ">=", lo) + " AND " + compare(v, "<=", hi) + ")";
        std::string vs = expr(v);
        return "(" + vs + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + expr(lo) + " AND " + expr(hi) + ")";
    }
    case Node::InList: return inList(e);
    case Node::InQuery: return inQuery(e);
    case Node::Exists: return "(EXISTS (" + query(*e.query).sql + "))";
    case Node::Quantified: return quantified(e);
    case Node::Case: return caseExpr(e);
    case Node::Call: return call(e);
    case Node::Aggregate: return aggregate(e);
    case Node::Analytic: return analytic(e);
    case Node::Routine: {
        std::vector<std::string> args;
        for (const auto& a : e.args) args.push_back(expr(*a));
        return routineCall(*e.routine, args);
    }
    case Node::Subquery: return subquery(e);
    case Node::Grouping: {
        if (!m_ctx.grouped || m_ctx.groupingSet.empty()) return "0";
        return "((" + m_ctx.groupingSet + " & " + std::to_string(1u << e.index) + ") <> 0)";
    }
    case Node::Star: return "*";
    case Node::Store: return store(e);
    }
    throw Error(3001, "unimplemented feature: expression");
}

std::string Writer::arith(const Expr& e) {
    const Expr &a = *e.args[0], &b = *e.args[1];
    const std::string& op = e.text;
    bool aDate = a.type.known && a.type.kind == Kind::Date, bDate = b.type.known && b.type.kind == Kind::Date;
    std::string as = expr(a), bs = expr(b);
    if (aDate || bDate) {
        if (op == "+") return aDate ? "ora_date_add(" + as + ", " + bs + ")" : "ora_date_add(" + bs + ", " + as + ")";
        if (bDate) return "ora_date_diff(" + as + ", " + bs + ")";
        return "ora_date_add(" + as + ", -(" + bs + "))";
    }
    if (op == "/") return "ora_div(" + as + ", " + bs + ")";
    // SQLite's own integer arithmetic only while the result surely fits 64
    // bits (it would turn an overflow into an inexact double).
    if (e.type.integral && e.type.digits > 0 && e.type.digits <= 18) return "(" + as + " " + op + " " + bs + ")";
    const char* fn = op == "+" ? "ora_add(" : op == "-" ? "ora_sub(" : "ora_mul(";
    return fn + as + ", " + bs + ")";
}

// Oracle's || skips nulls, yields null only when every part is empty and
// refuses a result longer than a text can be (ora_concat). Long chains are
// split so that no call passes SQLite's limit on arguments.
std::string Writer::concat(const Expr& e) {
    std::vector<const Expr*> parts;
    std::vector<std::string> sqls;
    int bound = 0;
    for (const auto& p : e.args) {
        if (!(p->type.known || p->node == Node::Bind || p->literal)) continue;
        parts.push_back(p.get());
        sqls.push_back(expr(*p));
        bound = bound >= 0 && p->type.maxChars > 0 ? bound + p->type.maxChars : -1;
    }
    if (sqls.empty()) return "NULL";
    if (bound > 0 && bound <= 4000) {
        // Short enough whatever the values: SQLite's own || will do.
        std::vector<std::string> pieces;
        bool nonEmptyLiteral = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            bool lit = parts[i]->literal;
            nonEmptyLiteral = nonEmptyLiteral || lit;
            pieces.push_back(lit ? sqls[i] : "COALESCE(" + sqls[i] + ", '')");
        }
        std::string sql = balancedJoin(pieces, " || ", 0, pieces.size());
        return nonEmptyLiteral ? "(" + sql + ")" : "NULLIF(" + sql + ", '')";
    }
    constexpr std::size_t kChunk = 64;
    while (sqls.size() > 1) {
        std::vector<std::string> next;
        for (std::size_t i = 0; i < sqls.size(); i += kChunk) {
            std::string call = "ora_concat(";
            for (std::size_t k = i; k < std::min(sqls.size(), i + kChunk); ++k) call += (k > i ? ", " : "") + sqls[k];
            next.push_back(call + ")");
        }
        sqls = std::move(next);
    }
    return sqls[0].rfind("ora_concat(", 0) == 0 ? sqls[0] : "ora_concat(" + sqls[0] + ")";
}

std::string Writer::like(const Expr& e) {
    const Expr& v = *e.args[0];
    std::string vs = expr(v), ps = expr(*e.args[1]);
    std::string sql = "(" + vs + " LIKE " + ps;
    if (e.args.size() > 2) sql += " ESCAPE " + expr(*e.args[2]);
    sql += ")";
    if (e.negated) return "(NOT " + sql + ")";
    if (v.node == Node::Column && e.args.size() == 2) {
        // A match begins with the pattern's literal prefix: a range on it is
        // a necessary condition that lets SQLite use an index.
        sql = "(" + sql + " AND " + vs + " >= ora_like_lo(" + ps + ") AND " + vs + " < ora_like_hi(" + ps + "))";
    }
    return sql;
}

std::string Writer::inList(const Expr& e) {
    const Expr& v = *e.args[0];
    bool blankPadded = isCharValue(v);
    for (std::size_t i = 1; i < e.args.size() && blankPadded; ++i) {
        const Expr& item = *e.args[i];
        if (!isCharValue(item)) continue;
        if (!(item.node == Node::Literal && v.node != Node::Literal && v.type.maxChars > 0 &&
              padded(item.text, v.type.maxChars))) {
            // Compared one by one, blank-padded.
            std::vector<std::string> alternatives;
            for (std::size_t k = 1; k < e.args.size(); ++k) alternatives.push_back(compare(v, "=", *e.args[k]));
            std::string any = balancedJoin(alternatives, " OR ", 0, alternatives.size());
            return e.negated ? "(NOT " + any + ")" : any;
        }
    }
    std::string sql = "(" + expr(v) + (e.negated ? " NOT IN (" : " IN (");
    for (std::size_t i = 1; i < e.args.size(); ++i) {
        const Expr& item = *e.args[i];
        std::string is = blankPadded && isCharValue(item) && item.node == Node::Literal
                             ? quoteText(*padded(item.text, v.type.maxChars))
                             : expr(item);
        sql += (i > 1 ? ", " : "") + is;
    }
    return sql + "))";
}

// x [NOT] IN (subquery), and (a, b) IN (subquery). A subquery column that
// meets its value converted is converted around the subquery.
std::string Writer::inQuery(const Expr& e) {
    std::string values, columns;
    bool converted = false;
    std::size_t n = e.args.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        values += (i ? ", " : "") + expr(*e.args[2 * i]);
        const Expr& col = *e.args[2 * i + 1];
        std::string name = "\"c" + std::to_string(i + 1) + "\"";
        if (col.node == Node::Convert) {
            converted = true;
            name = conversion(col.args[0]->type.kind, col.type.kind, name);
        }
        columns += (i ? ", " : "") + name;
    }
    std::string sub = query(*e.query).sql;
    std::string inner = converted ? "SELECT " + columns + " FROM " + derived(sub) : sub;
    if (n > 1) values = "(" + values + ")";
    return "(" + values + (e.negated ? " NOT IN (" : " IN (") + inner + "))";
}

// x op ANY / ALL (subquery), with Oracle's three values: ANY is true when
// some comparison is, ALL false when some comparison is; unknown when a
// comparison is unknown and none decides.
std::string Writer::quantified(const Expr& e) {
    const Expr& x = *e.args[0];
    const Expr& placeholder = *e.args[1];
    std::string col = "\"c1\"";
    Expr typed(Node::Column, placeholder.type);  // the subquery's column as compared, for its type
    if (placeholder.node == Node::Convert) {
        col = conversion(placeholder.args[0]->type.kind, placeholder.type.kind, col);
    }
    std::string cmp = compareText(x, expr(x), e.text, typed, col);
    std::string body = "(SELECT " + cmp + " AS \"cmp\" FROM " + derived(query(*e.query).sql) + ")";
    if (e.quantifier == "ANY")
        return "(SELECT CASE WHEN max(\"cmp\") = 1 THEN 1 WHEN count(*) > count(\"cmp\") THEN NULL ELSE 0 END FROM " +
               body + ")";
    return "(SELECT CASE WHEN min(\"cmp\") = 0 THEN 0 WHEN count(*) > count(\"cmp\") THEN NULL ELSE 1 END FROM " + body +
           ")";
}

std::string Writer::caseExpr(const Expr& e) {
    std::size_t first = e.index == 1 ? 1 : 0;
    std::string operand = first ? expr(*e.args[0]) : "";
    std::size_t pairs = (e.args.size() - first - (e.hasElse ? 1 : 0)) / 2;
    std::string sql = "(CASE";
    for (std::size_t k = 0; k < pairs; ++k) {
        const Expr& w = *e.args[first + 2 * k];
        std::string cond;
        if (!first) {
            cond = expr(w);
        } else if (e.nullSafe) {
            // DECODE: null matches null.
            if (!w.type.known && w.node != Node::Bind) {
                cond = operand + " IS NULL";
            } else {
                const Expr& o = *e.args[0];
                std::string ws = expr(w);
                if (isCharValue(o) && w.node == Node::Literal && isCharValue(w) && o.type.maxChars > 0 &&
                    padded(w.text, o.type.maxChars))
                    ws = quoteText(*padded(w.text, o.type.maxChars));
                cond = operand + nullSafeEquals() + ws;
            }
        } else {
            cond = compare(*e.args[0], "=", w);
        }
        sql += " WHEN " + cond + " THEN " + expr(*e.args[first + 2 * k + 1]);
    }
    if (e.hasElse) sql += " ELSE " + expr(*e.args.back());
    return sql + " END)";
}

std::string Writer::subquery(const Expr& e) {
    std::string sub = query(*e.query).sql;
    std::string sql;
    if (e.singleRow) {
        sql = "(" + sub + ")";
    } else {
        // Oracle refuses a scalar subquery that yields several rows.
        sql = "(SELECT CASE WHEN count(*) > 1 THEN " + raise(1427, "single-row subquery returns more than one row") +
              " ELSE max(\"c1\") END FROM " + derived("SELECT \"c1\" FROM " + derived(sub) + " LIMIT 2") + ")";
    }
    if (m_cacheSubqueries && !e.outer.empty()) {
        // Within one execution a correlated subquery gives one value per
        // correlation: compute it once per distinct key, as Oracle's scalar
        // subquery caching does.
        std::string n = std::to_string(++m_cachedSubqueries), keys;
        for (const bound::ColumnRef& r : e.outer) keys += ", " + column(r.source, r.index);
        sql = "(CASE WHEN ora_memo_has(" + n + keys + ") THEN ora_memo_get(" + n + ") ELSE ora_memo_put(" + n + keys +
              ", " + sql + ") END)";
    }
    return sql;
}

}  // namespace suitedb::sql::sqlite
