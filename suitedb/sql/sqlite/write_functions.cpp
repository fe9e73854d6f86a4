// Calls as SQLite text: built-ins by their SQLite column of the table
// (builtins.h), aggregates kept in the block Oracle evaluates them in,
// analytic functions with their windows.
#include "writer.h"

#include "suitedb/sql/error.h"

namespace suitedb::sql::sqlite {

// A writing of the built-in table: a name, or a form with $1..$9 and $*.
std::string Writer::form(const char* writing, const std::vector<std::string>& args) {
    // A writing without '$' is a plain function name and takes the arguments in order. Otherwise
    // it is a template: "f($2, $1)" with arguments x and y gives "f(y, x)", and $* puts in the
    // whole list, comma-separated.
    std::string w = writing;
    if (w.find('$') == std::string::npos) {
        std::string sql = w + "(";
        for (std::size_t i = 0; i < args.size(); ++i) sql += (i ? ", " : "") + args[i];
        return sql + ")";
    }
    // One pass over the template: text put in from an argument is not scanned again, so a '$'
    // inside a quoted literal stays as it is.
    std::string out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == '$' && i + 1 < w.size() && w[i + 1] == '*') {
            for (std::size_t k = 0; k < args.size(); ++k) out += (k ? ", " : "") + args[k];
            ++i;
        } else if (w[i] == '$' && i + 1 < w.size() && w[i + 1] >= '1' && w[i + 1] <= '9') {
            // One digit is read, so $1 is args[0] and "$12" would be $1 followed by a 2. A
            // placeholder past the last argument writes nothing, which lets a form have optional
            // trailing arguments.
            std::size_t k = std::size_t(w[i + 1] - '1');
            if (k < args.size()) out += args[k];
            ++i;
        } else {
            out += w[i];
        }
    }
    return out;
}

// Turns a built-in into SQL by its writing for the target. One that starts with '@' names a case
// decided here from the argument types or count; any other goes to form() as it stands.
std::string Writer::call(const Expr& e) {
    const Builtin& fn = *e.fn;
    const char* writing = fn.on(m_target);
    if (!writing) throw Error(3001, std::string("unimplemented feature: function ") + fn.name + " on this database");
    std::string w = writing;
    std::vector<std::string> args;
    if (w == "@greatest" || w == "@least") {
        // One number that may be stored as a blob switches every argument to its ordering key,
        // because a key compares meaningfully only with other keys.
        bool wide = false;
        for (const auto& a : e.args) wide = wide || (e.type.kind == Kind::Number && a->type.known && !narrow(*a));
        for (const auto& a : e.args) args.push_back(wide ? "ora_num_key(" + expr(*a) + ")" : expr(*a));
        // With a single argument SQLite's max and min are aggregates and would collapse the rows,
        // so the value is written by itself.
        if (args.size() == 1) return expr(*e.args[0]);
        std::string sql = form(w == "@greatest" ? "max" : "min", args);
        // Through the keys that order numbers of every stored form.
        return wide ? "ora_num_from_key(" + sql + ")" : sql;
    }
    for (const auto& a : e.args) args.push_back(expr(*a));
    if (w == "@abs") {
        // An integer of at most 18 digits fits 64 bits, so SQLite's own abs is exact and cannot
        // overflow; other numbers need the exact function.
        const Type& t = e.args[0]->type;
        return form(t.integral && t.digits > 0 && t.digits <= 18 ? "abs" : "ora_abs", args);
    }
    if (w == "@instr") return form(args.size() == 2 ? "instr" : "ora_instr", args);
    if (w == "@trim") {
        const char* f = e.text == "LEADING" ? "ltrim" : e.text == "TRAILING" ? "rtrim" : "trim";
        // Oracle has no empty string apart from null, so a value trimmed down to nothing must
        // become null.
        return "NULLIF(" + form(f, args) + ", '')";
    }
    if (w[0] == '@') throw Error(3001, std::string("unimplemented feature: function ") + fn.name + " on this database");
    return form(writing, args);
}

std::string Writer::aggregate(const Expr& e) {
    std::string name = e.fn->name;
    if (e.args[0]->node == Node::Star) return "count(*)";
    const Expr& a = *e.args[0];
    // SQLite gives an aggregate whose argument names only outer columns to
    // the outer query; Oracle keeps it in its own block. Naming a column of
    // the own block keeps it there.
    std::string anchor;
    // The anchor is needed only when the argument names no column of its own block; any column
    // will do, so the first source's first one is taken.
    if (!e.ownRef && e.block && !e.block->sources.empty()) anchor = column(e.block->sources[0].get(), 0);
    if (name == "LISTAGG") {
        std::string value = expr(a);
        // Both branches give the same value: the CASE is there only to mention the anchor column.
        if (!anchor.empty()) value = "CASE WHEN " + anchor + " IS NULL THEN " + value + " ELSE " + value + " END";
        std::string sql = std::string("ora_listagg(") + (e.distinct ? "1" : "0") + ", " + value + ", " +
                          (e.args.size() > 1 ? expr(*e.args[1]) : "NULL");
        std::string shape, keys;
        for (const bound::OrderKey& k : e.withinGroup) {
            bool text = k.expr->type.kind == Kind::Text;
            // Three letters per key: direction, place of nulls, text or not. A descending numeric
            // key with nulls first gives "DFB". The keys follow as trailing arguments in the same
            // order, so the string and the list must stay in step.
            shape += std::string(k.desc ? "D" : "A") + (k.nullsFirst ? "F" : "L") + (text ? "T" : "B");
            // Numbers through their ordering keys, whatever their stored form.
            bool number = k.expr->type.kind == Kind::Number;
            keys += ", " + (text || !number ? expr(*k.expr) : "ora_num_key(" + expr(*k.expr) + ")");
        }
        return sql + ", " + quoteText(shape.empty() ? "-" : shape) + keys + ")";
    }
    std::string value = expr(a);
    bool keyed = (name == "MIN" || name == "MAX") && a.type.kind == Kind::Number && a.type.known && !narrow(a);
    std::string argSql = keyed ? "ora_num_key(" + value + ")" : value;
    std::string f = name == "SUM" ? "ora_sum" : name == "AVG" ? "ora_avg" : name == "COUNT" ? "count"
                                                                         : name == "MIN" ? "min" : "max";
    std::string sql;
    // ora_sum takes the anchor as a second argument, but SQLite allows DISTINCT only on
    // one-argument aggregates, so that case uses the CASE form below.
    if (!anchor.empty() && f == "ora_sum" && !e.distinct) {
        sql = "ora_sum(" + argSql + ", " + anchor + ")";
    } else {
        if (!anchor.empty()) argSql = "CASE WHEN " + anchor + " IS NULL THEN " + argSql + " ELSE " + argSql + " END";
        sql = f + "(" + (e.distinct ? "DISTINCT " : "") + argSql + ")";
    }
    return keyed ? "ora_num_from_key(" + sql + ")" : sql;
}

std::string Writer::analytic(const Expr& e) {
    std::string name = e.fn->name;
    std::string over = window(*e.over);
    // Purely analytic functions have their own writing; ordinary aggregates used with OVER are
    // mapped by name below.
    if (e.fn->cls == Builtin::Class::Analytic) {
        std::vector<std::string> args;
        for (const auto& a : e.args) args.push_back(expr(*a));
        const char* writing = e.fn->on(m_target);
        if (!writing) throw Error(3001, std::string("unimplemented feature: function ") + name + " on this database");
        return form(writing, args) + " " + over;
    }
    std::string argSql = "*";
    bool keyed = false;
    if (e.args[0]->node != Node::Star) {
        const Expr& a = *e.args[0];
        keyed = (name == "MIN" || name == "MAX") && a.type.kind == Kind::Number && a.type.known && !narrow(a);
        // When keyed holds, sortKey() wraps the value in ora_num_key, which the return below
        // undoes with ora_num_from_key.
        argSql = (e.distinct ? "DISTINCT " : "") + (keyed ? sortKey(a) : expr(a));
    }
    std::string f = name == "SUM" ? "ora_sum" : name == "AVG" ? "ora_avg" : name == "COUNT" ? "count"
                                                                         : name == "MIN" ? "min" : "max";
    // The mapping above ends in "max" for any name it does not test, so LISTAGG has to be stopped
    // before f is used.
    if (name == "LISTAGG") throw Error(3001, "unimplemented feature: LISTAGG as an analytic function");
    std::string sql = f + "(" + argSql + ") " + over;
    return keyed ? "ora_num_from_key(" + sql + ")" : sql;
}

std::string Writer::window(const bound::Window& w) {
    std::string sql = "OVER (";
    if (!w.partition.empty()) {
        sql += "PARTITION BY ";
        for (std::size_t i = 0; i < w.partition.size(); ++i) sql += (i ? ", " : "") + expr(*w.partition[i]);
    }
    if (!w.order.empty()) {
        sql += w.partition.empty() ? "ORDER BY " : " ORDER BY ";
        for (std::size_t i = 0; i < w.order.size(); ++i)
            sql += (i ? ", " : "") + sortKey(*w.order[i].expr) + orderSuffix(w.order[i], w.order[i].expr->type.kind);
    }
    // SQLite's grammar wants the frame last, after partition and order; its text is copied
    // unchanged.
    if (!w.frame.empty()) sql += " " + w.frame;
    return sql + ")";
}

// Oracle sorts nulls last when ascending and first when descending, and text
// in the session's linguistic order (letters apart from their case and
// accents, see the ORA_SORT collation).
std::string Writer::orderSuffix(const bound::OrderKey& k, Kind kind) {
    // The collation must come before the direction. Nulls are always placed explicitly, since
    // SQLite counts null as the smallest value and would put it first when ascending.
    return std::string(kind == Kind::Text ? textOrder() : "") + (k.desc ? " DESC" : " ASC") +
           (k.nullsFirst ? " NULLS FIRST" : " NULLS LAST");
}

}  // namespace suitedb::sql::sqlite
