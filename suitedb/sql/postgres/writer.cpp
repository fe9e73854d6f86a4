// PostgreSQL text for a bound statement: expressions, functions and
// sources as the server writes them (writer.h).
#include "writer.h"

#include "suitedb/sql/error.h"

namespace suitedb::sql::postgres {

std::string Writer::column(const bound::Source* s, int index) const {
    if (s->kind == bound::Source::Kind::Table) return alias(s) + "." + storedColumn(s->storedNames[std::size_t(index)]);
    return sqlite::Writer::column(s, index);
}

// A parameter of unknown type stays bare, and the server infers its type from where it stands.
std::string Writer::param(int n, const Type& t) const {
    if (!t.known) return "$" + std::to_string(n);
    return std::string("CAST($") + std::to_string(n) + " AS " + serverType(t.kind) + ")";
}

std::string Writer::nlsValue(const std::string& parameter) const {
    return "ora.nls(" + quoteText(parameter) + ")";
}

std::string Writer::literal(const Expr& e) const {
    if (e.type.kind == Kind::Number) return "CAST(" + e.text + " AS numeric)";
    if (e.type.kind == Kind::Date) return "CAST(" + quoteText(e.text) + " AS timestamp(0))";
    return quoteText(e.text);
}

// Only text is converted by its target; from a number or a date the result is text whatever "to"
// says.
std::string Writer::conversion(Kind from, Kind to, const std::string& sql) const {
    if (from == Kind::Text && to == Kind::Number) return "ora.to_number(" + sql + ")";
    if (from == Kind::Text && to == Kind::Date) return "ora.date(" + sql + ")";
    return "ora.to_char(" + sql + ")";
}

std::string Writer::raise(int code, const std::string& message) const {
    return "ora.fail(" + std::to_string(code) + ", " + quoteText(message) + ")";
}

// 42 becomes 0000000042. The number must fit in ten characters, because lpad cuts what is longer.
std::string Writer::zeroPadded(const std::string& number) const {
    return "lpad(CAST(" + number + " AS text), 10, '0')";
}

std::string Writer::contains(const std::string& text, const std::string& part) const {
    return "strpos(" + text + ", " + part + ") > 0";
}

std::string Writer::concatCall(const std::vector<std::string>& parts) const {
    // concat() skips nulls as Oracle's || does; it takes 100 arguments.
    std::vector<std::string> level = parts;
    // 250 parts become three calls of 100, 100 and 50, joined by one outer concat(); more than
    // 10000 take another round.
    while (level.size() > 100) {
        std::vector<std::string> next;
        for (std::size_t i = 0; i < level.size(); i += 100) {
            std::string call = "concat(";
            for (std::size_t k = i; k < std::min(level.size(), i + 100); ++k) call += (k > i ? ", " : "") + level[k];
            next.push_back(call + ")");
        }
        level = std::move(next);
    }
    std::string sql = "concat(";
    for (std::size_t i = 0; i < level.size(); ++i) sql += (i ? ", " : "") + level[i];
    // Oracle has no empty text, so an empty result becomes null. The inner calls need no NULLIF,
    // since concat() treats null and empty alike.
    return "NULLIF(" + sql + "), '')";
}

std::string Writer::routineCall(const RoutineInfo& r, const std::vector<std::string>& args) const {
    // A function with a one-row table form on the server (`name`_linha,
    // one column) is read through it: the planner inlines that form (not
    // a function that returns a value from a query), so what its body
    // reads is planned with the statement and row-level security is
    // checked once per statement, not once per call.
    static const std::set<std::string> oneRowForms = {"KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR",
                                                      "KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS"};
    const bool row = !r.procedure && oneRowForms.count(r.name);
    std::string sql = serverRoutine(r.name) + (row ? "_linha(" : "(");
    for (std::size_t i = 0; i < args.size(); ++i) sql += (i ? ", " : "") + args[i];
    sql += ")";
    if (!row) return sql;
    // The number keeps the aliases of nested calls apart, and .* reads the single column without
    // knowing its name.
    const std::string name = "\"rl" + std::to_string(++m_rowCalls) + "\"";
    return "(SELECT " + name + ".* FROM " + sql + " AS " + name + ")";
}

std::string Writer::lockRows(const std::string& sql, bool nowait) const {
    return sql + (nowait ? " FOR UPDATE NOWAIT" : " FOR UPDATE");
}

std::string Writer::selectItem(const Expr& e) {
    std::string sql = expr(e);
    return isText(e) ? "(" + sql + ")" + kSortCollation : sql;
}

// Same text as the select item on purpose: with SELECT DISTINCT the server accepts only sort
// expressions that appear in the select list.
std::string Writer::sortKey(const Expr& e) { return selectItem(e); }

std::string Writer::constantKey(const Expr& e, const std::string& key) const {
    (void)e;
    return key;  // numbers are written as numeric: never taken for positions
}

std::string Writer::store(const Expr& e) {
    // The column's own type rounds, pads and refuses what does not fit.
    return expr(*e.args[0]);
}

// Two CHAR values compare as bpchar, which ignores trailing blanks, so 'A  ' equals 'A'. If only
// one side is CHAR the blanks count. The collation is added just for ordering operators, as = and
// <> do not depend on it.
std::string Writer::compareText(const Expr& a, std::string as, const std::string& op, const Expr& b,
                        std::string bs) {
    bool charA = a.type.known && a.type.kind == Kind::Text && a.type.fixed;
    bool charB = b.type.known && b.type.kind == Kind::Text && b.type.fixed;
    if (charA && charB) return "(CAST(" + as + " AS bpchar) " + op + " CAST(" + bs + " AS bpchar))";
    bool ordering = op != "=" && op != "<>";
    if (ordering && (isText(a) || isText(b))) return "((" + as + ")" + kBinary + " " + op + " " + bs + ")";
    return "(" + as + " " + op + " " + bs + ")";
}

std::string Writer::plain(const Expr& e) {
    switch (e.node) {
    case Node::Neg: return "(-" + expr(*e.args[0]) + ")";
    // For text the range is split into two comparisons so that each bound goes through compare();
    // a plain BETWEEN would order by the column's or database's collation.
    case Node::Between:
        if (isText(*e.args[0]))
            return std::string(e.negated ? "(NOT " : "(") + compare(*e.args[0], ">=", *e.args[1]) + " AND " +
                   compare(*e.args[0], "<=", *e.args[2]) + ")";
        return "(" + expr(*e.args[0]) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + expr(*e.args[1]) + " AND " +
               expr(*e.args[2]) + ")";
    case Node::Exists: {
        // block() caches nothing while this is set. The old value is put back, not false, so that
        // leaving an inner EXISTS does not end the outer one.
        const bool saved = m_inExists;
        m_inExists = true;
        std::string sql = sqlite::Writer::plain(e);
        m_inExists = saved;
        return sql;
    }
    case Node::Grouping: {
        // The base writer gives either "0" or a condition that names the grouping set; GROUPING
        // must be a number, so the condition is turned into 1 or 0.
        std::string set = sqlite::Writer::plain(e);
        return set == "0" ? "0" : "(CASE WHEN " + set + " THEN 1 ELSE 0 END)";
    }
    default: return sqlite::Writer::plain(e);
    }
}

// The server takes a quotient's scale from its operands, so adding a zero with many decimals makes
// 1 / 3 keep that many digits. trim_scale then drops trailing zeros, and 6 / 3 is 2 again.
std::string Writer::divide(const std::string& a, const std::string& b) {
    return "trim_scale((" + a + " + 0.0000000000000000000000000000000000000000) / " + b + ")";
}

std::string Writer::arith(const Expr& e) {
    const Expr &a = *e.args[0], &b = *e.args[1];
    const std::string& op = e.text;
    bool aDate = a.type.known && a.type.kind == Kind::Date, bDate = b.type.known && b.type.kind == Kind::Date;
    std::string as = expr(a), bs = expr(b);
    // The difference of two dates is in days, as in Oracle: 12 hours are 43200 seconds, and 43200
    // / 86400 is 0.5.
    if (aDate && bDate) return divide("extract(epoch from " + as + " - " + bs + ")", "86400");
    // Days may be fractional: adding 0.5 adds 12 hours. The cast brings the result back to whole
    // seconds, the precision of an Oracle DATE.
    if (aDate || bDate) {
        const std::string& date = aDate ? as : bs;
        const std::string& days = aDate ? bs : as;
        return "CAST(" + date + (op == "+" ? " + " : " - ") + "(" + days + ") * interval '1 day' AS timestamp(0))";
    }
    if (op == "/") return divide(as, bs);
    return "(" + as + " " + op + " " + bs + ")";
}

// A plain cast of CHAR to text drops trailing blanks. Going through the type's output form keeps
// them, so AB in a CHAR(4) stays four characters long.
std::string Writer::asText(const Expr& e, const std::string& sql) {
    return charValue(e) ? "textin(bpcharout(" + sql + "))" : sql;
}

// The cast also gives a bind parameter a type, which the server cannot infer from concat(), whose
// arguments may be of any type.
std::string Writer::concatPart(const Expr& p) {
    if (p.literal) return expr(p);
    return charValue(p) ? asText(p, expr(p)) : "CAST(" + expr(p) + " AS text)";
}

std::string Writer::concat(const Expr& e) {
    std::vector<std::string> parts;
    for (const auto& p : e.args) {
        if (!(p->type.known || p->node == Node::Bind || p->literal)) continue;
        parts.push_back(concatPart(*p));
    }
    if (parts.empty()) return "NULL";
    return concatCall(parts);
}

std::string Writer::like(const Expr& e) {
    // Oracle has no escape character unless one is given.
    // A CHAR value or pattern keeps its blanks, as in Oracle.
    const Expr &value = *e.args[0], &pattern = *e.args[1];
    std::string sql = "(" + asText(value, expr(value)) + " LIKE " + asText(pattern, expr(pattern)) + " ESCAPE " +
                      (e.args.size() > 2 ? expr(*e.args[2]) : std::string("''")) + ")";
    // Returns before the range is added: the bounds hold for matching values only, and joined by
    // AND to a NOT LIKE they would drop rows that belong in the answer.
    if (e.negated) return "(NOT " + sql + ")";
    // One term with its range, whatever encloses it (NOT binds tighter than AND).
    std::string range = likeRange(value, pattern, e.args.size() > 2);
    return range.empty() ? sql : "(" + sql + range + ")";
}

// Adds bounds that follow from the match, in a form an index in that collation can serve even
// though the pattern is known only at run time. It returns nothing for CHAR columns, columns
// without a known length, literal or bind patterns and a given ESCAPE.
std::string Writer::likeRange(const Expr& value, const Expr& pattern, bool escape) {
    if (escape || value.node != Node::Column || !isText(value) || value.type.fixed || value.type.maxChars <= 0 ||
        pattern.literal || pattern.node == Node::Literal || pattern.node == Node::Bind)
        return "";
    // The first part of a concatenation, as concat() receives it.
    const std::string head = concatPart(pattern.node == Node::Concat ? *pattern.args[0] : pattern);
    std::string column = "(" + expr(value) + ")" + kBinary;
    return " AND (" + column + " >= ora.like_prefix(" + head + ")) AND (" + column + " <= ora.like_upper(" + head +
           ", " + std::to_string(value.type.maxChars) + "))";
}

// The inner select makes one row per subquery row holding the comparison's result, and the outer
// one folds them into true, false or null.
std::string Writer::quantified(const Expr& e) {
    const Expr& x = *e.args[0];
    const Expr& placeholder = *e.args[1];
    std::string col = "\"c1\"";
    // Carries only the type of the subquery's column, so that compareText() picks the right rules
    // for the name in col.
    Expr typed(Node::Column, placeholder.type);
    if (placeholder.node == Node::Convert)
        col = conversion(placeholder.args[0]->type.kind, placeholder.type.kind, col);
    std::string cmp = compareText(x, expr(x), e.text, typed, col);
    std::string body = "(SELECT " + cmp + " AS \"cmp\" FROM " + derived(query(*e.query).sql) + ") AS \"qq" +
                       std::to_string(++m_names) + "\"";
    // 5 = ANY (3, null) gives one false and one null: bool_or is false, count(*) 2 exceeds
    // count("cmp") 1, and the answer is null. Over no rows bool_or is null and both counts are 0,
    // so ELSE gives false.
    if (e.quantifier == "ANY")
        return "(SELECT CASE WHEN bool_or(\"cmp\") THEN true WHEN count(*) > count(\"cmp\") THEN NULL ELSE false "
               "END FROM " + body + ")";
    // Any quantifier but ANY is taken as ALL: one false decides, else one null makes it null. Over
    // no rows bool_and is null, its NOT is not true, and the answer is true.
    return "(SELECT CASE WHEN NOT bool_and(\"cmp\") THEN false WHEN count(*) > count(\"cmp\") THEN NULL ELSE true "
           "END FROM " + body + ")";
}

std::string Writer::rowLimits(const bound::Query& q) {
    if (!q.fetch && !q.offset) return "";
    // 2.7 counts as 2, and negative or null as 0. Without coalesce a null limit would mean no
    // limit on the server.
    auto rows = [&](const Expr& e) { return "GREATEST(0, coalesce(CAST(trunc(" + expr(e) + ") AS bigint), 0))"; };
    // LIMIT ALL stands in when there is only an offset.
    std::string sql = " LIMIT " + (q.fetch ? rows(*q.fetch) : std::string("ALL"));
    if (q.offset) sql += " OFFSET " + rows(*q.offset);
    return sql;
}

// The builtin's entry for this server is either a form filled with the arguments or a word
// starting with @, which picks one of the special cases below. CHAR arguments keep their blanks
// through asText().
std::string Writer::call(const Expr& e) {
    const Builtin& fn = *e.fn;
    const char* writing = fn.on(Target::PostgreSQL);
    if (!writing) throw Error(3001, std::string("unimplemented feature: function ") + fn.name + " on this database");
    std::string w = writing;
    std::vector<std::string> args;
    for (const auto& a : e.args) args.push_back(asText(*a, expr(*a)));
    if (w == "@greatest" || w == "@least") {
        // Oracle's answer is null when any argument is.
        std::string anyNull;
        for (std::size_t i = 0; i < args.size(); ++i) anyNull += (i ? " OR " : "") + args[i] + " IS NULL";
        // Text is compared in the same collation that compareText() uses for ordering, so both
        // agree on which value is greater.
        if (isText(e))
            for (auto& a : args) a = "(" + a + ")" + kBinary;
        return "(CASE WHEN " + anyNull + " THEN NULL ELSE " + form(w == "@greatest" ? "GREATEST" : "LEAST", args) +
               " END)";
    }
    // Trimming everything away leaves an empty text, which is null in Oracle. Any side but LEADING
    // and TRAILING trims both.
    if (w == "@trim") {
        const char* f = e.text == "LEADING" ? "ltrim" : e.text == "TRAILING" ? "rtrim" : "btrim";
        return "NULLIF(" + form(f, args) + ", '')";
    }
    // A null search text leaves the value as it is and a null replacement deletes the matches.
    // Without coalesce either would make the whole result null.
    if (w == "@replace") {
        std::string with = args.size() > 2 ? "coalesce(" + args[2] + ", '')" : "''";
        return "NULLIF(replace(" + args[0] + ", coalesce(" + args[1] + ", ''), " + with + "), '')";
    }
    if (w == "@regexp_replace") {
        std::string with = args.size() > 2 ? "coalesce(" + args[2] + ", '')" : "''";
        // The server replaces only the first match unless told 'g', while Oracle replaces all by
        // default.
        if (args.size() <= 3) return "NULLIF(regexp_replace(" + args[0] + ", " + args[1] + ", " + with + ", 'g'), '')";
        // Oracle's occurrence 0, its default, replaces every match from
        // the position on, as the server's N of 0 does.
        std::string sql = "regexp_replace(" + args[0] + ", " + args[1] + ", " + with + ", CAST(trunc(" + args[3] +
                          ") AS int), " + (args.size() > 4 ? "CAST(trunc(" + args[4] + ") AS int)" : std::string("0"));
        if (args.size() > 5) sql += ", coalesce(" + args[5] + ", '')";
        return "NULLIF(" + sql + "), '')";
    }
    if (w.rfind("@int ", 0) == 0) {
        // Counts and positions: the server's functions take integers.
        const bool regexp = w.rfind("@int regexp_", 0) == 0;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (e.args[i]->type.kind == Kind::Number) args[i] = "CAST(" + args[i] + " AS int)";
            // A null match parameter is no parameter in Oracle.
            else if (regexp && i >= 2) args[i] = "coalesce(" + args[i] + ", '')";
        }
        std::string sql = form(w.substr(5).c_str(), args);
        // Only scalar functions that return text get the NULLIF; a number cannot be compared with
        // ''.
        return e.type.kind == Kind::Text && fn.cls == Builtin::Class::Scalar ? "NULLIF(" + sql + ", '')" : sql;
    }
    // A special word that no case above handled must not reach the server as SQL.
    if (w[0] == '@') throw Error(3001, std::string("unimplemented feature: function ") + fn.name + " on this database");
    return form(writing, args);
}

// Writes both uses of an aggregate: over is empty for a grouped one and holds the window, with its
// leading space, for an analytic one.
std::string Writer::aggregateCall(const Expr& e, const std::string& over) {
    std::string name = e.fn->name;
    if (e.args[0]->node == Node::Star) return "count(*)" + over;
    const Expr& a = *e.args[0];
    std::string value = expr(a);
    // An aggregate whose argument names only outer columns belongs to the
    // outer query on the server; Oracle keeps it in its own block.
    if (over.empty() && !e.ownRef && e.block && !e.block->sources.empty()) {
        std::string anchor = column(e.block->sources[0].get(), 0);
        value = "CASE WHEN " + anchor + " IS NULL THEN " + value + " ELSE " + value + " END";
    }
    if (name == "LISTAGG") {
        if (!over.empty()) throw Error(3001, "unimplemented feature: LISTAGG as an analytic function");
        std::string order;
        for (std::size_t i = 0; i < e.withinGroup.size(); ++i)
            order += (i ? ", " : " ORDER BY ") + sortKey(*e.withinGroup[i].expr) +
                     orderSuffix(e.withinGroup[i], e.withinGroup[i].expr->type.kind);
        std::string sep = e.args.size() > 1 ? "coalesce(" + expr(*e.args[1]) + ", '')" : "''";
        // The value and its sort key must be the same text, or the server refuses the ORDER BY of
        // a DISTINCT aggregate. So only the direction of the first key is used.
        if (e.distinct) {
            // The server orders DISTINCT values by the value itself only.
            std::string v = "(CAST(" + value + " AS text))" + kSortCollation;
            std::string dir = e.withinGroup.empty() ? "" : orderSuffix(e.withinGroup[0], Kind::Text);
            return "NULLIF(string_agg(DISTINCT " + v + ", " + sep + " ORDER BY " + v + dir + "), '')";
        }
        return "NULLIF(string_agg(CAST(" + value + " AS text), " + sep + order + "), '')";
    }
    if ((name == "MIN" || name == "MAX") && isText(a)) value = "(" + value + ")" + kBinary;
    // A name that is none of the four tested is written as max, so another aggregate needs its own
    // case here.
    std::string f = name == "SUM" ? "sum" : name == "AVG" ? "avg" : name == "COUNT" ? "count" : name == "MIN" ? "min" : "max";
    std::string sql = f + "(" + (e.distinct ? "DISTINCT " : "") + value + ")" + over;
    // The average of 2 and 4 comes back as 3 followed by zeros after the point; trim_scale leaves
    // 3.
    return name == "AVG" ? "trim_scale(" + sql + ")" : sql;
}

// Leaves a note for source(), which is writing the view around this aggregate, that its argument
// holds a subquery.
std::string Writer::aggregate(const Expr& e) {
    std::string sql = aggregateCall(e, "");
    if (sql.find("(SELECT ") != std::string::npos) m_aggregatesSubquery = true;
    return sql;
}

std::string Writer::source(const bound::Source& s) {
    // The view's ordered rows are numbered as they arrive, and keptOrder() sorts the outer query
    // by that number.
    if (m_numbered.count(&s))
        return "(SELECT *, row_number() OVER () AS \"ora$n\" FROM " + derived(query(*s.query).sql) + ") AS " +
               alias(&s);
    if (s.kind != bound::Source::Kind::Derived || s.query->fetch || s.query->offset) return sqlite::Writer::source(s);
    // Cleared so that only aggregates written inside this view set it, and restored below so that
    // an inner view's aggregate does not affect the one around it.
    const bool outer = m_aggregatesSubquery;
    m_aggregatesSubquery = false;
    std::string sql = sqlite::Writer::source(s);
    if (m_aggregatesSubquery) {
        const std::string as = " AS " + alias(&s);
        // Cuts the closing bracket and the alias off the end and puts them back after OFFSET 0, so
        // the base writer's text must end in exactly that form. OFFSET 0 stops the server from
        // moving outer conditions into the view, where the aggregate and its subquery would be
        // repeated.
        sql = sql.substr(0, sql.size() - as.size() - 1) + " OFFSET 0)" + as;
    }
    m_aggregatesSubquery = outer;
    return sql;
}

std::string Writer::analytic(const Expr& e) {
    if (e.fn->cls == Builtin::Class::Analytic) {
        std::string w = e.fn->on(Target::PostgreSQL);
        std::vector<std::string> args;
        for (const auto& a : e.args) args.push_back(expr(*a));
        // The value and the default of LAG and LEAD stay numeric, because the server wants those
        // two to be of one type.
        if (w.rfind("@int ", 0) == 0) {
            w = w.substr(5);
            // LAG and LEAD: the offset only.
            for (std::size_t i = 0; i < args.size(); ++i)
                if (e.args[i]->type.kind == Kind::Number && (w == "ntile" || i == 1))
                    args[i] = "CAST(" + args[i] + " AS int)";
        }
        return form(w.c_str(), args) + " " + window(*e.over);
    }
    return aggregateCall(e, " " + window(*e.over));
}

bool isSessionTable(const std::string& oracleName) {
    return oracleName == "KORVA.KORVA_SESSION" || oracleName == "KORVA.CLAUSULA_IN" ||
           oracleName == "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO";
}

// Expects SCHEMA.TABLE. The session tables are looked up by the name as given, since their list is
// in capitals, and live in pg_temp, the schema of the connection's own temporary tables.
std::string serverTable(const std::string& oracleName) {
    auto dot = oracleName.find('.');
    std::string schema = lowerAscii(oracleName.substr(0, dot)), name = lowerAscii(oracleName.substr(dot + 1));
    if (isSessionTable(oracleName)) schema = "pg_temp";
    return quoteIdent(schema) + "." + quoteIdent(name);
}

// Only a three-part name is changed beyond its case: A.B.C becomes a__b.c, while in A.C the first
// dot is also the last and the result is a.c.
std::string serverRoutine(const std::string& oracleName) {
    std::string n = lowerAscii(oracleName);
    auto last = n.rfind('.');
    auto first = n.find('.');
    if (first != last) n.replace(first, 1, "__");
    return n;
}

Translation write(const bound::Bound& statement) { return Writer(statement).run(); }

}  // namespace suitedb::sql::postgres
