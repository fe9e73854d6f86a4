/*
 * Turns a parsed Oracle statement into SQL for SQLite. generate() makes one Generator per
 * statement; its run() chooses the route by statement type, and query blocks, expressions and DML
 * call one another recursively. Each expression comes back as a Val: its SQL text with what is
 * known of type, digits and length. These facts decide where a conversion goes in and whether
 * SQLite's own operator or an ora_ function does the work. Names are resolved through a chain of
 * Scopes, so a table must be registered before an expression names it. Errors carry Oracle's
 * numbers.
 */
#include "analyzer.h"

#include "lexer.h"

#include "suitedb/decimal.h"

#include <algorithm>
#include <map>
#include <set>

namespace suitedb::sql {

namespace {

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoteIdent(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Makes an SQL string literal; a single quote inside is doubled, so it's becomes 'it''s'.
std::string quoteText(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

// The type names used in the ORA-00932 messages; every text counts as CHAR there, whatever the
// column's declaration.
const char* typeName(Kind k) {
    switch (k) {
    case Kind::Number: return "NUMBER";
    case Kind::Text: return "CHAR";
    case Kind::Date: return "DATE";
    case Kind::Binary: return "BLOB";
    }
    return "?";
}

// The value of a text of digits, saturated at a bound no row count reaches.
long long wholeNumber(const std::string& digits) {
    constexpr long long kBig = 1'000'000'000'000'000'000LL;
    // Callers first check that the text consists of digits; an empty text would give 0.
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v >= kBig) return kBig;
    }
    return v;
}

// Parts joined by a binary operator as a balanced tree, so that SQLite's
// parser nests logarithmically, however long the list.
std::string balancedJoin(const std::vector<std::string>& parts, const std::string& op, std::size_t from,
                         std::size_t to) {
    // The range must not be empty, as an empty one would never stop splitting; concat() returns
    // earlier when it has no parts. Four parts a, b, c, d give ((a || b) || (c || d)), two levels
    // deep instead of three.
    if (to - from == 1) return parts[from];
    std::size_t mid = from + (to - from) / 2;
    return "(" + balancedJoin(parts, op, from, mid) + op + balancedJoin(parts, op, mid, to) + ")";
}

// The form under which tables and routines are looked up: the parts KORVA_FIS and EMPRESA give
// KORVA_FIS.EMPRESA.
std::string dotted(const std::vector<std::string>& parts) {
    std::string r;
    for (const auto& p : parts) r += (r.empty() ? "" : ".") + p;
    return r;
}

// The form for error messages, with each part in quotes: "KORVA_FIS"."EMPRESA".
std::string quotedDotted(const std::vector<std::string>& parts) {
    std::string r;
    for (const auto& p : parts) r += (r.empty() ? "\"" : ".\"") + p + "\"";
    return r;
}

// A translated expression.
struct Val {
    // Others paste this text into larger expressions without adding parentheses, so whoever builds
    // it must make it hold together by itself.
    std::string sql;
    Kind type = Kind::Text;
    bool typed = true;      // false for NULL: takes the type its context needs
    bool integral = false;  // integers only
    int digits = 0;         // integral: at most this many digits (0 when not known)
    // Numbers: always stored as an SQLite integer or double, never as the
    // blob of a wider decimal, so SQLite's own comparisons order it right.
    bool narrow = false;
    int maxChars = 0;       // text: at most this many characters (0 when not known)
    bool column = false;    // a plain column reference
    bool literal = false;   // a non-null literal
    // Tells an untyped bind from a plain NULL. Both have `typed` false, but the bind may still
    // receive a value, so concat(), decode() and store() must not treat it as null.
    bool bind = false;      // a bind variable
};

// The names one query block can see, with a link to the block around it for correlated references.
// It lives on the stack of block() or of the DML routines. The sources are not owned here: the
// Block or m_dmlSources keeps them.
struct Scope {
    Scope* parent = nullptr;
    int depth = 0;  // nesting of correlated query blocks
    std::vector<Source*> sources;
    // While a WHERE conjunct is translated: the sources of this block it
    // refers to, and those it marks with (+).
    std::set<const Source*>* refs = nullptr;
    // Null except while a WHERE conjunct is translated; resolveName() takes a null here as the
    // sign that (+) is not allowed.
    std::set<const Source*>* marked = nullptr;
    // Above zero inside an operand of OR or IN, where (+) is refused. It is a counter because
    // these can nest.
    int orDepth = 0;
    bool selectList = false;
    // While an aggregate's argument is translated: whether it refers to a
    // source of this block outside nested subqueries.
    bool inAggregate = false;
    // Set by resolveName() and read by aggregate() once the argument has been translated.
    bool aggregateOwnRef = false;
    // Makes the block count as aggregated even when it has no GROUP BY.
    bool hasAggregate = false;
    // While WHERE, ON or GROUP BY is translated: no aggregate belongs there.
    bool noAggregates = false;
};

// Sets Scope::noAggregates for as long as it lives.
struct NoAggregates {
    Scope& sc;
    // The former value is restored, not cleared, so a guard inside another does not lift the ban
    // early. The ban holds for this Scope alone: a subquery has its own and may aggregate.
    bool saved;
    explicit NoAggregates(Scope& s) : sc(s), saved(s.noAggregates) { sc.noAggregates = true; }
    ~NoAggregates() { sc.noAggregates = saved; }
};

struct QueryOut {
    // The result columns are called c1, c2 and so on here, by position, whatever the statement
    // names them; `cols` holds the real names. Enclosing queries rely on these names.
    std::string sql;
    std::vector<ResultCol> cols;
    bool simple = true;  // a plain SELECT that may stand in a compound
};

// Oracle functions that get ORA-03001 instead of "invalid identifier". call() looks here after its
// own branches but before the routines, so a new branch takes effect even while the name is still
// listed, whereas a routine with a listed one-part name is not reached.
const std::set<std::string, std::less<>> kUnimplementedBuiltins = {
    "ASCII",       "ASCIISTR",     "BITAND",       "CAST",         "CEILING",     "CHR",          "CONVERT",
    "CORR",        "COVAR_POP",    "CUME_DIST",    "CURRENT_DATE", "DBTIMEZONE",  "DUMP",         "EMPTY_BLOB",
    "EMPTY_CLOB",  "EXP",          "EXTRACT",      "FIRST_VALUE",  "FROM_TZ",     "GROUPING",     "HEXTORAW",
    "INSTRB",      "LAG",          "LAST_VALUE",   "LEAD",         "LENGTHB",     "LISTAGG",      "LN",
    "LNNVL",       "LOCALTIMESTAMP", "LOG",        "MEDIAN",       "MONTHS_BETWEEN", "NANVL",     "NEW_TIME",
    "NEXT_DAY",    "NLSSORT",      "NLS_INITCAP",  "NLS_LOWER",    "NLS_UPPER",   "NTILE",        "NUMTODSINTERVAL",
    "ORA_HASH",    "PERCENTILE_CONT", "PERCENT_RANK", "POWER",     "RATIO_TO_REPORT", "RAWTOHEX", "REGEXP_COUNT",
    "REGEXP_INSTR", "REGEXP_LIKE", "REGEXP_REPLACE", "REGEXP_SUBSTR", "REMAINDER", "SESSIONTIMEZONE", "SOUNDEX",
    "SQRT",        "STDDEV",       "SUBSTRB",      "SYS_CONTEXT",  "SYS_GUID",    "SYSTIMESTAMP", "TO_CLOB",
    "TO_NCHAR",    "TO_TIMESTAMP", "TRANSLATE",    "TZ_OFFSET",    "UID",         "USERENV",      "VARIANCE",
    "VSIZE",       "WIDTH_BUCKET", "XMLAGG",       "XMLELEMENT",   "COLLECT",     "CARDINALITY",
};

// Translates a single statement: the counters, the flags for SYSDATE and USER and the DML sources
// build up during run() and are not reset. The catalog and both vectors are held by reference and
// must outlive the object.
class Generator {
public:
    Generator(const Catalog& catalog, const std::vector<std::string>& paramNames, const std::vector<Kind>& bindTypes)
        : m_catalog(catalog), m_paramNames(paramNames), m_bindTypes(bindTypes) {
        for (std::size_t i = 0; i < paramNames.size(); ++i) m_params[upperAscii(paramNames[i])] = int(i);
        for (const RoutineInfo& r : routines()) m_routines[r.name] = &r;
        // The statement's own binds are ?1 to ?n, and the two numbers after them are reserved.
        // With two binds SYSDATE is ?3 and USER is ?4.
        m_sysdateParam = int(paramNames.size()) + 1;
        m_userParam = int(paramNames.size()) + 2;
    }

    Translation run(Stmt& stmt) {
        Translation t;
        t.paramNames = m_paramNames;
        switch (stmt.type) {
        case Stmt::Type::Query: {
            // Only a query turns on the memo for correlated subqueries; in DML they are written
            // out plainly.
            m_cacheSubqueries = true;
            QueryOut out = query(*stmt.query, nullptr);
            t.type = Translation::Type::Query;
            t.steps.push_back(out.sql);
            for (const ResultCol& c : out.cols) t.columns.push_back({c.name, c.type});
            break;
        }
        case Stmt::Type::Insert:
        case Stmt::Type::Update:
        case Stmt::Type::Delete:
            t.type = Translation::Type::Dml;
            t.steps.push_back(dml(stmt));
            break;
        case Stmt::Type::Block:
            t.type = Translation::Type::Block;
            // A block yields one step per statement it contains, in their order, where a query or
            // a DML statement yields exactly one.
            blockSteps(stmt, t.steps);
            break;
        case Stmt::Type::SetRole:
            t.type = Translation::Type::SetRole;
            t.role = stmt.role;
            t.rolePassword = stmt.password;
            break;
        case Stmt::Type::Call:
        // Reported as DML without steps, so there is no SQL to run.
        case Stmt::Type::Nothing:
            t.type = Translation::Type::Dml;
            break;
        }
        // The two extra parameters are reported only when the SQL really uses them; otherwise the
        // fields stay as they were made.
        if (m_usesSysdate) t.sysdateParam = m_sysdateParam;
        if (m_usesUser) t.userParam = m_userParam;
        return t;
    }

private:
    const Catalog& m_catalog;
    const std::vector<std::string>& m_paramNames;
    const std::vector<Kind>& m_bindTypes;
    std::map<std::string, int> m_params;
    std::map<std::string, const RoutineInfo*> m_routines;
    int m_sysdateParam, m_userParam;
    bool m_usesSysdate = false, m_usesUser = false;
    // Scalar subqueries being translated, with the columns of enclosing
    // blocks they refer to.
    struct Correlation {
        // The depth of the subquery's own block. A column found in a scope with a smaller depth
        // comes from outside and is part of the memo key.
        int depth;
        std::vector<std::string> refs;
    };
    // A stack, innermost last, of pointers to locals in expr(), which must take its entry off on
    // every way out.
    std::vector<Correlation*> m_correlations;
    bool m_cacheSubqueries = false;
    // Numbers the memos within a statement. block() also compares it before and after the select
    // list to see whether a memo was added there.
    int m_cachedSubqueries = 0;
    // Counts over the whole statement, not per block, so the aliases t1, t2 and so on of nested
    // blocks cannot hide one another.
    int m_aliasCounter = 0;
    // Owns the targets of DML statements, which have no Block to keep them. Scopes hold plain
    // pointers to these sources.
    std::vector<std::unique_ptr<Source>> m_dmlSources;
    const CatalogTable* m_targetTable = nullptr;  // of the DML statement being translated

    // ORA-00904 for a name in the statement, with where it stands.
    [[noreturn]] static void invalidIdentifier(const Expr& e) {
        throw Error(904, quotedDotted(e.parts) + ": invalid identifier (line " + std::to_string(e.line) +
                             ", column " + std::to_string(e.column) + ")");
    }

    [[noreturn]] static void unimplemented(const std::string& what) {
        throw Error(3001, "unimplemented feature: " + what);
    }

    std::string newAlias() { return "t" + std::to_string(++m_aliasCounter); }

    // A table's column as a query sees it. A NUMBER of at most 15 digits, or
    // an integer of at most 18, is never stored as a blob.
    static ResultCol catalogColumn(const CatalogColumn& c) {
        ResultCol r;
        r.name = c.name;
        r.type = c.type;
        r.integral = c.integral;
        r.typed = true;
        if (c.type == Kind::Text) r.maxChars = c.length;
        if (c.type == Kind::Number && c.precision > 0) {
            // NUMBER(15,2) is narrow by its precision and NUMBER(18) as an integer. NUMBER(18,2)
            // is neither and needs the exact functions for ordering, as does a NUMBER without
            // precision.
            r.narrow = c.precision <= 15 || (c.integral && c.scale >= 0 && c.precision - c.scale <= 18);
            if (c.integral && c.scale == 0) r.digits = c.precision;
        }
        return r;
    }

    // --- conversions ---

    static Val convert(Val v, Kind to) {
        // A NULL or an untyped bind only notes the wanted type and needs no SQL. It stays untyped,
        // so a later context can still give it another type.
        if (!v.typed) {
            v.type = to;
            return v;
        }
        if (v.type == to) return v;
        // Starts from an empty Val on purpose: what was known of digits, length or storage, and
        // whether the value was a column or a literal, no longer holds once a conversion function
        // is wrapped around it.
        Val r;
        r.type = to;
        if (v.type == Kind::Text && to == Kind::Number) r.sql = "ora_to_number(" + v.sql + ")";
        else if (v.type == Kind::Text && to == Kind::Date) r.sql = "ora_to_date(" + v.sql + ")";
        else if (v.type == Kind::Number && to == Kind::Text) r.sql = "ora_num_to_char(" + v.sql + ")";
        else if (v.type == Kind::Date && to == Kind::Text) r.sql = "ora_date_to_char(" + v.sql + ")";
        else
            throw Error(932, std::string("inconsistent datatypes: expected ") + typeName(to) + " got " +
                                 typeName(v.type));
        return r;
    }

    // Brings two compared values to one type as Oracle does: a text meeting
    // a number or a date is converted to it.
    static void unify(Val& a, Val& b) {
        // With two untyped sides there is nothing to agree on, and both stay as they are.
        if (!a.typed && !b.typed) return;
        if (!a.typed) {
            a.type = b.type;
            return;
        }
        if (!b.typed) {
            b.type = a.type;
            return;
        }
        if (a.type == b.type) {
            if (a.type == Kind::Binary) throw Error(932, "inconsistent datatypes: expected - got BLOB");
            return;
        }
        // For a text column compared with 5 the column side changes, to ora_to_number("t1"."X"),
        // and not the 5. An index on that plain column no longer serves the comparison.
        if (a.type == Kind::Text && (b.type == Kind::Number || b.type == Kind::Date)) a = convert(a, b.type);
        else if (b.type == Kind::Text && (a.type == Kind::Number || a.type == Kind::Date)) b = convert(b, a.type);
        else
            throw Error(932, std::string("inconsistent datatypes: expected ") + typeName(a.type) + " got " +
                                 typeName(b.type));
    }

    // --- names ---

    static int findColumn(const Source& s, const std::string& name, const std::vector<std::string>& parts) {
        // Returns -1 when the name is absent. A derived table may have two columns of the same
        // name; that becomes an error only when the name is used, so the loop goes on after the
        // first hit.
        int found = -1;
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            if (s.columns[i].name == name) {
                if (found >= 0) throw Error(918, "column ambiguously defined: " + quotedDotted(parts));
                found = int(i);
            }
        return found;
    }

    Val columnVal(const Source& s, int index) {
        Val v;
        v.sql = quoteIdent(s.sqlAlias) + "." + quoteIdent(s.sqlNames[index]);
        v.type = s.columns[index].type;
        v.integral = s.columns[index].integral;
        v.digits = s.columns[index].digits;
        // Only numbers can be stored as the blob of a wide decimal, so every other type counts as
        // narrow.
        v.narrow = s.columns[index].narrow || s.columns[index].type != Kind::Number;
        v.maxChars = s.columns[index].maxChars;
        v.typed = s.columns[index].typed;
        v.column = true;
        return v;
    }

    // Searches from the innermost block outwards and stops at the first block that has the column;
    // two hits within that block are ambiguous. Only when no block has it are SYSDATE, USER,
    // ROWNUM and then routines tried, so a real column named USER hides the pseudo-column.
    Val resolveName(Expr& e, Scope& sc) {
        const auto& parts = e.parts;
        for (Scope* s = &sc; s; s = s->parent) {
            const Source* match = nullptr;
            int index = -1;
            for (const Source* src : s->sources) {
                int i = -1;
                if (parts.size() == 1) {
                    i = findColumn(*src, parts[0], parts);
                } else if (parts.size() == 2 && !src->qualifier.empty() && src->qualifier == parts[0]) {
                    i = findColumn(*src, parts[1], parts);
                    // Once the qualifier fits, a missing column is an error at once: the search
                    // does not go on to an outer table with the same alias.
                    if (i < 0) invalidIdentifier(e);
                } else if (parts.size() == 3 && src->ref && src->ref->alias.empty() && src->schema == parts[0] &&
                           src->qualifier == parts[1]) {
                    i = findColumn(*src, parts[2], parts);
                    if (i < 0) invalidIdentifier(e);
                }
                if (i >= 0) {
                    if (match) throw Error(918, "column ambiguously defined: " + quotedDotted(parts));
                    match = src;
                    index = i;
                }
            }
            if (!match) continue;
            // Recorded in the block that owns the column, not in the one that uses it. A reference
            // from a subquery inside a WHERE conjunct therefore still counts as a dependency of
            // that conjunct.
            if (s->refs) s->refs->insert(match);
            Val v = columnVal(*match, index);
            // Each subquery being translated that lies deeper than the column's block depends on
            // it, so with nested subqueries one column can enter several keys. It is listed once
            // in each.
            for (Correlation* c : m_correlations)
                if (s->depth < c->depth && std::find(c->refs.begin(), c->refs.end(), v.sql) == c->refs.end())
                    c->refs.push_back(v.sql);
            // Only a column found in the aggregate's own block counts; one that comes from an
            // enclosing block leaves the flag false.
            if (s == &sc && sc.inAggregate) sc.aggregateOwnRef = true;
            if (e.outerMark) {
                if (s != &sc) throw Error(1705, "an outer join cannot be specified on a correlation column");
                if (!sc.marked) throw Error(30563, "outer join operator (+) is not allowed here");
                if (sc.orDepth > 0)
                    throw Error(1719, "outer join operator (+) not allowed in operand of OR or IN");
                sc.marked->insert(match);
            }
            return v;
        }
        // Only columns can carry (+), so a marked name that is no column ends here, before the
        // pseudo-columns are tried.
        if (e.outerMark) invalidIdentifier(e);
        if (parts.size() == 1) {
            Val v;
            if (parts[0] == "SYSDATE") {
                m_usesSysdate = true;
                v.sql = "?" + std::to_string(m_sysdateParam);
                v.type = Kind::Date;
                return v;
            }
            if (parts[0] == "USER") {
                m_usesUser = true;
                v.sql = "?" + std::to_string(m_userParam);
                return v;
            }
            if (parts[0] == "ROWNUM") {
                // block() takes ROWNUM comparisons out of WHERE before they come here, so the
                // select list is the one place left where it can be translated.
                if (!sc.selectList) unimplemented("ROWNUM outside a simple limit or the select list");
                v.sql = "row_number() OVER ()";
                v.type = Kind::Number;
                v.integral = true;
                v.narrow = true;
                // An upper bound that still fits 64 bits. ROWNUM + 1 would then have 19 digits, so
                // arith() sends it through ora_add.
                v.digits = 18;
                return v;
            }
        }
        // Oracle lets a function without arguments be called without parentheses. If the routine
        // needs arguments, routineSql() refuses the empty list.
        if (const RoutineInfo* r = findRoutine(parts)) {
            std::vector<ExprPtr> none;
            return routineCall(*r, none, sc);
        }
        invalidIdentifier(e);
    }

    const RoutineInfo* findRoutine(const std::vector<std::string>& parts) const {
        auto it = m_routines.find(dotted(parts));
        return it == m_routines.end() ? nullptr : it->second;
    }

    Val routineCall(const RoutineInfo& r, std::vector<ExprPtr>& args, Scope& sc) {
        // Procedures give no value, so they cannot stand in an expression; blockSteps() is the
        // place where they are called.
        if (r.procedure) throw Error(6553, "PLS-221: '" + r.name + "' is not a procedure or is undefined");
        std::string sql = routineSql(r, args, sc);
        Val v;
        v.sql = sql;
        // Only the type is known. Digits and narrowness keep their cautious defaults, so
        // comparisons by order and arithmetic on the result use the exact functions.
        v.type = r.result;
        return v;
    }

    // Shared by function calls in expressions and by procedure calls in blocks. The arguments are
    // passed with the type they have; no conversion is added here.
    std::string routineSql(const RoutineInfo& r, std::vector<ExprPtr>& args, Scope& sc) {
        if (int(args.size()) < r.minArgs || int(args.size()) > r.maxArgs)
            throw Error(6553, "PLS-306: wrong number or types of arguments in call to '" + r.name + "'");
        std::string sql = r.sqlFunction + "(";
        for (std::size_t i = 0; i < args.size(); ++i) sql += (i ? ", " : "") + expr(*args[i], sc).sql;
        return sql + ")";
    }

    // --- expressions ---

    Val expr(Expr& e, Scope& sc) {
        switch (e.op) {
        case Op::Number: return numberLiteral(e.text, false);
        case Op::String: {
            Val v;
            v.sql = quoteText(e.text);
            v.literal = true;
            // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "ação" has 6
            // bytes and gives 4.
            for (unsigned char c : e.text) v.maxChars += (c & 0xC0) != 0x80;
            return v;
        }
        case Op::DateLit: {
            Val v;
            v.sql = quoteText(e.text);
            v.type = Kind::Date;
            v.literal = true;
            return v;
        }
        case Op::Null: {
            Val v;
            v.sql = "NULL";
            v.typed = false;
            // NULL must not force the exact comparison on the value it meets.
            v.narrow = true;
            return v;
        }
        case Op::Bind: {
            // Every bind in the statement has to be listed in paramNames, as at() throws for an
            // unknown one. The index starts at 0, SQLite's parameter numbers at 1.
            int index = m_params.at(upperAscii(e.text));
            Val v;
            v.sql = "?" + std::to_string(index + 1);
            v.type = std::size_t(index) < m_bindTypes.size() ? m_bindTypes[index] : Kind::Text;
            v.bind = true;
            // Before the values are bound their types are unknown: a bind then
            // takes whatever type its context asks for.
            v.typed = !m_bindTypes.empty();
            return v;
        }
        case Op::Name: return resolveName(e, sc);
        case Op::Neg: {
            // The sign becomes part of the constant, so -5 is the literal (-5) with its digits
            // known, and not an operation on 5.
            if (e.args[0]->op == Op::Number) return numberLiteral(e.args[0]->text, true);
            Val a = expr(*e.args[0], sc);
            if (a.type == Kind::Date && a.typed) throw Error(932, "inconsistent datatypes: expected NUMBER got DATE");
            a = convert(a, Kind::Number);
            Val v;
            v.type = Kind::Number;
            v.integral = a.integral;
            v.digits = a.digits;
            v.narrow = a.narrow;
            // A negated 64-bit integer of at most 18 digits stays one.
            v.sql = a.integral && a.digits > 0 && a.digits <= 18 ? "(-" + a.sql + ")" : "ora_neg(" + a.sql + ")";
            return v;
        }
        case Op::Arith: return arith(e, sc);
        case Op::Concat: {
            std::vector<Val> parts;
            for (auto& a : e.args) parts.push_back(concatPart(*a, sc));
            return concat(parts);
        }
        case Op::Compare: {
            Val a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            unify(a, b);
            return condition(compare(a, e.text, b));
        }
        case Op::And:
        case Op::Or: {
            if (e.op == Op::Or) ++sc.orDepth;
            // A destructor lowers the counter again, so it is also right when an operand throws.
            struct Restore {
                Scope& sc;
                bool on;
                ~Restore() {
                    if (on) --sc.orDepth;
                }
            } restore{sc, e.op == Op::Or};
            Val a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            return condition("(" + a.sql + (e.op == Op::And ? " AND " : " OR ") + b.sql + ")");
        }
        case Op::Not: return condition("(NOT " + expr(*e.args[0], sc).sql + ")");
        case Op::IsNull: {
            Val a = expr(*e.args[0], sc);
            return condition("(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"));
        }
        case Op::Like: return like(e, sc);
        case Op::Between: {
            Val v = expr(*e.args[0], sc), lo = expr(*e.args[1], sc), hi = expr(*e.args[2], sc);
            // Three passes are needed because the second may change v. For a text column BETWEEN
            // '1' AND 5 the first does nothing, the second makes v a number, and the third then
            // converts the '1' as well.
            unify(v, lo);
            unify(v, hi);
            unify(lo, hi);
            // SQLite's BETWEEN would use its own ordering, so the test is split into two calls of
            // compare(). The SQL of v then appears twice.
            if (needsExactOrder(v, lo) || needsExactOrder(v, hi))
                return condition(std::string(e.negated ? "(NOT " : "(") + compare(v, ">=", lo) + " AND " +
                                 compare(v, "<=", hi) + ")");
            return condition("(" + v.sql + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + lo.sql + " AND " + hi.sql +
                             ")");
        }
        case Op::InList: {
            // The left operand and the list both count as operands of IN, so (+) is refused in
            // either.
            ++sc.orDepth;
            Val v = expr(*e.args[0], sc);
            std::vector<Val> items;
            for (std::size_t i = 1; i < e.args.size(); ++i) {
                items.push_back(expr(*e.args[i], sc));
                unify(v, items.back());
            }
            --sc.orDepth;
            std::string sql = "(" + v.sql + (e.negated ? " NOT IN (" : " IN (");
            for (std::size_t i = 0; i < items.size(); ++i) {
                // A later item may have turned v into a number after earlier ones were already
                // accepted as texts. For a text column IN ('1', 2), v becomes a number at the 2,
                // and the '1' is converted here.
                Val item = items[i];
                if (item.typed && v.typed && item.type != v.type) item = convert(item, v.type);
                sql += (i ? ", " : "") + item.sql;
            }
            return condition(sql + "))");
        }
        case Op::InQuery: {
            ++sc.orDepth;
            Val v = expr(*e.args[0], sc);
            // Lowered before the subquery is translated: the subquery has its own Scope, and its
            // conditions are not operands of this IN.
            --sc.orDepth;
            QueryOut sub = subquery(*e.query, sc);
            if (sub.cols.size() != 1) throw Error(913, "too many values");
            Val col;
            // Stands for the subquery's only column while unify() compares the types. If unify()
            // leaves the text alone, the subquery can be used without a wrapper.
            const std::string plain = "\"c1\"";
            col.sql = plain;
            col.type = sub.cols[0].type;
            col.typed = sub.cols[0].typed;
            unify(v, col);
            // A converted subquery column is converted around the subquery.
            std::string inner = col.sql == plain ? sub.sql : "SELECT " + col.sql + " FROM (" + sub.sql + ")";
            return condition("(" + v.sql + (e.negated ? " NOT IN (" : " IN (") + inner + "))");
        }
        case Op::Exists: {
            QueryOut sub = subquery(*e.query, sc);
            return condition("(EXISTS (" + sub.sql + "))");
        }
        case Op::Case: return caseExpr(e, sc);
        case Op::Call: return call(e, sc);
        case Op::Subquery: {
            bool single = singleRow(*e.query);
            // One more than the current depth is what block() will give the subquery's own block,
            // so columns of the current block count as outside.
            Correlation correlation{sc.depth + 1, {}};
            m_correlations.push_back(&correlation);
            QueryOut sub;
            // The stack holds a pointer to the local `correlation`, so it must be removed before
            // an exception leaves this frame.
            try {
                sub = subquery(*e.query, sc);
            } catch (...) {
                m_correlations.pop_back();
                throw;
            }
            m_correlations.pop_back();
            if (sub.cols.size() != 1) throw Error(913, "too many values");
            Val v;
            v.type = sub.cols[0].type;
            v.typed = sub.cols[0].typed;
            v.integral = sub.cols[0].integral;
            v.digits = sub.cols[0].digits;
            v.narrow = sub.cols[0].narrow;
            // If one row is certain, the subquery stands as it is. Otherwise LIMIT 2 is enough to
            // notice a second row, and max("c1") gives the value of a single row or null when
            // there is none.
            if (single) {
                v.sql = "(" + sub.sql + ")";
            } else {
                // Oracle refuses a scalar subquery that yields several rows.
                v.sql = "(SELECT CASE WHEN count(*) > 1 THEN ora_raise(1427, "
                        "'single-row subquery returns more than one row') ELSE max(\"c1\") END FROM (SELECT \"c1\" "
                        "FROM (" +
                        sub.sql + ") LIMIT 2))";
            }
            // A subquery without outer references is left alone, as SQLite evaluates it only once
            // by itself.
            if (m_cacheSubqueries && !correlation.refs.empty()) {
                // Within one execution a correlated subquery gives one value
                // per correlation: compute it once per distinct key, as
                // Oracle's scalar subquery caching does.
                std::string n = std::to_string(++m_cachedSubqueries), keys;
                // With one outer column the result reads CASE WHEN ora_memo_has(1, "t1"."X") THEN
                // ora_memo_get(1) ELSE ora_memo_put(1, "t1"."X", subquery) END. ora_memo_get
                // receives no key, so it depends on the ora_memo_has evaluated just before it.
                for (const std::string& r : correlation.refs) keys += ", " + r;
                v.sql = "(CASE WHEN ora_memo_has(" + n + keys + ") THEN ora_memo_get(" + n + ") ELSE ora_memo_put(" +
                        n + keys + ", " + v.sql + ") END)";
            }
            return v;
        }
        // A star is valid only as the argument of COUNT, and aggregate() handles that one without
        // coming here.
        case Op::Star: throw Error(936, "missing expression");
        }
        unimplemented("expression");
    }

    // Conditions are integers in SQLite, 0 or 1, hence one digit and narrow. SIGN uses this too,
    // since its result also has one digit.
    static Val condition(std::string sql) {
        Val v;
        v.sql = std::move(sql);
        v.type = Kind::Number;
        v.integral = true;
        v.digits = 1;
        v.narrow = true;
        return v;
    }

    // A numeric literal, canonical: an integer as such, anything else as
    // the exact value ora_num makes of its text (SQLite's own reading of a
    // decimal is not always the nearest double).
    static Val numberLiteral(const std::string& text, bool negate) {
        std::optional<Decimal> d = Decimal::parse(text);
        // The text may have come through the parser and still be no number that Decimal accepts.
        if (!d) throw Error(1722, "invalid number");
        if (negate) d = d->negated();
        Val v;
        v.type = Kind::Number;
        v.literal = true;
        v.integral = d->isInteger();
        Decimal::Storage storage = d->storage();
        v.narrow = storage != Decimal::Storage::Blob;
        if (storage == Decimal::Storage::Integer) {
            v.sql = std::to_string(*d->toInt64());
            // Zero counts as one digit; otherwise the count is the magnitude plus one, so 250
            // gives 3. arith() relies on this never being too small.
            v.digits = d->isZero() ? 1 : d->magnitude() + 1;
            // Without the parentheses a second minus in front would give --5, which SQL reads as
            // the start of a comment.
            if (v.sql[0] == '-') v.sql = "(" + v.sql + ")";
        } else {
            v.sql = "ora_num('" + d->toScientific() + "')";
        }
        return v;
    }

    // Whether ordering a and b needs the exact comparison: a number that may
    // be stored as a blob does not sort right against integers and doubles.
    static bool needsExactOrder(const Val& a, const Val& b) {
        // At least one side must be typed, and each must be a number or untyped. A NUMBER(15,2)
        // column against the literal 10 is narrow on both sides and needs nothing; a NUMBER column
        // without precision does, and so does a bind.
        bool numbers = (a.type == Kind::Number || !a.typed) && (b.type == Kind::Number || !b.typed) &&
                       (a.typed || b.typed);
        return numbers && !(a.narrow && b.narrow);
    }

    static std::string compare(const Val& a, const std::string& op, const Val& b) {
        // Equality and inequality go to SQLite's own operators whatever the stored form; only the
        // ordering operators are rewritten. A < B becomes ora_cmp(A, B) < 0.
        if (op != "=" && op != "<>" && needsExactOrder(a, b))
            return "(ora_cmp(" + a.sql + ", " + b.sql + ") " + op + " 0)";
        return "(" + a.sql + " " + op + " " + b.sql + ")";
    }

    // SQLite takes a whole number written in ORDER BY or GROUP BY as a
    // column's position; Oracle, past the plain positions, as a constant.
    static std::string constantKey(const Val& v, const std::string& key) {
        // A 2 left in GROUP BY becomes coalesce(2, NULL), which is an expression to SQLite and no
        // longer a position.
        return v.literal && v.type == Kind::Number ? "coalesce(" + key + ", NULL)" : key;
    }
    static std::string constantKey(const Val& v) { return constantKey(v, v.sql); }

    // What ORDER BY, MIN and MAX sort a value by.
    static std::string sortKey(const Val& v) {
        // The aggregates compare the returned text with v.sql to learn whether a key was used, and
        // if so turn the result back into a number. The unchanged text must therefore be returned
        // when no key is needed.
        return v.type == Kind::Number && v.typed && !v.narrow ? "ora_num_key(" + v.sql + ")" : v.sql;
    }

    // An aggregate without GROUP BY yields exactly one row.
    static bool singleRow(const Query& q) {
        // Judges cautiously by the parsed form: one block, no GROUP BY, one item that is an
        // aggregate or NVL around one. NVL(SUM(X), 0) qualifies; SUM(X) + 1 does not and merely
        // gets the check for several rows.
        if (q.terms.size() != 1 || !q.terms[0].block) return false;
        const Block& b = *q.terms[0].block;
        if (!b.groupBy.empty() || b.items.size() != 1 || !b.items[0].expr) return false;
        const Expr& x = *b.items[0].expr;
        const Expr* e = &x;
        if (e->op == Op::Call && e->parts.size() == 1 && e->parts[0] == "NVL" && !e->args.empty())
            e = e->args[0].get();
        // With OVER the function gives a value for each row, so it proves nothing about the number
        // of rows.
        if (e->op != Op::Call || e->parts.size() != 1 || e->over) return false;
        static const std::set<std::string, std::less<>> aggregates = {"SUM", "COUNT", "MIN", "MAX", "AVG"};
        return aggregates.count(e->parts[0]) > 0;
    }

    Val concatPart(Expr& e, Scope& sc) {
        Val v = expr(e, sc);
        if (v.typed && v.type == Kind::Binary) throw Error(932, "inconsistent datatypes: expected CHAR got BLOB");
        return convert(v, Kind::Text);
    }

    // Oracle's || skips nulls, yields null only when every part is empty and
    // refuses a result longer than a text can be (ora_concat). Long chains
    // are split so that no call passes SQLite's limit on arguments.
    static Val concat(const std::vector<Val>& parts) {
        std::vector<std::string> sqls;
        int bound = 0;
        for (const Val& p : parts) {
            // Drops plain NULLs, which add nothing to a concatenation. An untyped bind stays,
            // because it may carry text.
            if (!(p.typed || p.bind || p.literal)) continue;
            sqls.push_back(p.sql);
            // The sum of the known lengths, or -1 for good once one part's length is unknown. A
            // VARCHAR2(10) column joined with 'abc' gives 13.
            bound = bound >= 0 && p.maxChars > 0 ? bound + p.maxChars : -1;
        }
        Val v;
        if (sqls.empty()) {
            v.sql = "NULL";
            return v;
        }
        if (bound > 0 && bound <= 4000) {
            // Short enough whatever the values: SQLite's own || will do.
            std::vector<std::string> pieces;
            // A literal has at least one character on this path, because an empty one has length 0
            // and makes the bound -1. With such a literal the result cannot be empty and needs no
            // NULLIF.
            bool nonEmptyLiteral = false;
            for (const Val& p : parts) {
                if (!(p.typed || p.bind || p.literal)) continue;
                nonEmptyLiteral = nonEmptyLiteral || p.literal;
                // In SQLite one null operand makes the whole || null, so every part that may be
                // null is replaced by an empty text.
                pieces.push_back(p.literal ? p.sql : "COALESCE(" + p.sql + ", '')");
            }
            std::string sql = balancedJoin(pieces, " || ", 0, pieces.size());
            // If all parts were null the joined text is empty, and Oracle's empty text is null.
            v.sql = nonEmptyLiteral ? "(" + sql + ")" : "NULLIF(" + sql + ", '')";
            v.maxChars = bound;
            return v;
        }
        constexpr std::size_t kChunk = 64;
        // Each round joins groups of 64 until one call is left. 200 parts give four calls in the
        // first round, of 64, 64, 64 and 8 parts, and one call around them in the second.
        while (sqls.size() > 1) {
            std::vector<std::string> next;
            for (std::size_t i = 0; i < sqls.size(); i += kChunk) {
                std::string call = "ora_concat(";
                for (std::size_t k = i; k < std::min(sqls.size(), i + kChunk); ++k) call += (k > i ? ", " : "") + sqls[k];
                next.push_back(call + ")");
            }
            sqls = std::move(next);
        }
        // A single part never went through the loop and still needs the call around it, unless it
        // is already such a call.
        v.sql = sqls[0].rfind("ora_concat(", 0) == 0 ? sqls[0] : "ora_concat(" + sqls[0] + ")";
        return v;
    }

    Val arith(Expr& e, Scope& sc) {
        Val a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        const std::string& op = e.text;
        bool aDate = a.typed && a.type == Kind::Date, bDate = b.typed && b.type == Kind::Date;
        Val v;
        // Dates come before the conversions to numbers below, because a date cannot be converted
        // to a number and would be refused there.
        if (aDate || bDate) {
            // Exactly one side may be a date here. Both date + n and n + date become
            // ora_date_add(date, n), while date + date falls through to the error.
            if (op == "+" && aDate != bDate) {
                Val d = aDate ? a : b, n = convert(aDate ? b : a, Kind::Number);
                v.sql = "ora_date_add(" + d.sql + ", " + n.sql + ")";
                v.type = Kind::Date;
                return v;
            }
            if (op == "-" && aDate && !bDate) {
                v.sql = "ora_date_add(" + a.sql + ", -(" + convert(b, Kind::Number).sql + "))";
                v.type = Kind::Date;
                return v;
            }
            // The difference of two dates is a number whose digits are not known, so it keeps the
            // cautious defaults.
            if (op == "-" && aDate && bDate) {
                v.sql = "ora_date_diff(" + a.sql + ", " + b.sql + ")";
                v.type = Kind::Number;
                return v;
            }
            throw Error(932, "inconsistent datatypes: expected NUMBER got DATE");
        }
        if ((a.typed && a.type == Kind::Binary) || (b.typed && b.type == Kind::Binary))
            throw Error(932, "inconsistent datatypes: expected NUMBER got BLOB");
        a = convert(a, Kind::Number);
        b = convert(b, Kind::Number);
        v.type = Kind::Number;
        // A quotient of integers need not be an integer, and SQLite's own / would cut it off, so
        // division is never done natively.
        if (op == "/") {
            v.sql = "ora_div(" + a.sql + ", " + b.sql + ")";
            return v;
        }
        v.integral = a.integral && b.integral;
        // SQLite's own integer arithmetic only while the result surely fits
        // 64 bits (it would turn an overflow into an inexact double).
        int digits = a.digits > 0 && b.digits > 0 ? (op == "*" ? a.digits + b.digits : std::max(a.digits, b.digits) + 1)
                                                  : 0;
        // Two NUMBER(9) columns multiply to at most 18 digits and use SQLite's *; NUMBER(10) times
        // NUMBER(9) may reach 19 and goes to ora_mul. A sum has one digit more than its longer
        // operand, so two NUMBER(17) columns still add natively.
        if (v.integral && digits > 0 && digits <= 18) {
            v.sql = "(" + a.sql + " " + op + " " + b.sql + ")";
            v.digits = digits;
            v.narrow = true;
        } else {
            const char* fn = op == "+" ? "ora_add(" : op == "-" ? "ora_sub(" : "ora_mul(";
            v.sql = fn + a.sql + ", " + b.sql + ")";
        }
        return v;
    }

    Val like(Expr& e, Scope& sc) {
        Val v = convert(expr(*e.args[0], sc), Kind::Text);
        Val p = convert(expr(*e.args[1], sc), Kind::Text);
        std::string sql = "(" + v.sql + " LIKE " + p.sql;
        if (e.args.size() > 2) sql += " ESCAPE " + convert(expr(*e.args[2], sc), Kind::Text).sql;
        sql += ")";
        // A row that does not match may begin with anything, so the prefix range below would be
        // wrong for NOT LIKE.
        if (e.negated) return condition("(NOT " + sql + ")");
        // Only a plain column can profit from an index. With ESCAPE the range is left out as well,
        // since ora_like_lo and ora_like_hi are given the pattern alone and could not tell which
        // wildcards are escaped.
        if (v.column && e.args.size() == 2) {
            // A match begins with the pattern's literal prefix: a range on it
            // is a necessary condition that lets SQLite use an index.
            sql = "(" + sql + " AND " + v.sql + " >= ora_like_lo(" + p.sql + ") AND " + v.sql + " < ora_like_hi(" +
                  p.sql + "))";
        }
        return condition(sql);
    }

    Val caseExpr(Expr& e, Scope& sc) {
        // The arguments are stored flat: the operand if there is one, then pairs of WHEN and THEN,
        // then the ELSE value.
        std::size_t i = 0;
        Val operand;
        if (e.hasOperand) operand = expr(*e.args[i++], sc);
        std::vector<std::string> conds;
        std::vector<Val> results;
        // For CASE X WHEN 1 THEN 'a' ELSE 'b' END there are four arguments; the pairs run from
        // index 1 up to, but not including, 3.
        std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i < pairsEnd; i += 2) {
            if (e.hasOperand) {
                // Works on a copy, so each WHEN value meets the operand in its original type and
                // not as an earlier comparison converted it.
                Val o = operand, w = expr(*e.args[i], sc);
                unify(o, w);
                conds.push_back("(" + o.sql + " = " + w.sql + ")");
            } else {
                conds.push_back(expr(*e.args[i], sc).sql);
            }
            results.push_back(expr(*e.args[i + 1], sc));
        }
        Val elseVal;
        bool hasElse = e.hasElse;
        if (hasElse) elseVal = expr(*e.args.back(), sc);
        Val v = unifyResults(results, hasElse ? &elseVal : nullptr, &e);
        // Without ELSE the digit bound is given up, so arithmetic on the result goes through the
        // ora_ functions.
        if (!hasElse) v.digits = 0;
        std::string sql = "(CASE";
        for (std::size_t k = 0; k < conds.size(); ++k) sql += " WHEN " + conds[k] + " THEN " + results[k].sql;
        if (hasElse) sql += " ELSE " + elseVal.sql;
        v.sql = sql + " END)";
        return v;
    }

    // Result type of CASE: its first typed branch; the other branches must
    // agree (binds are converted).
    static Val unifyResults(std::vector<Val>& results, Val* elseVal, const Expr* caseExpr) {
        // Holds pointers so that conversions change the caller's values in place. Callers must
        // therefore build their SQL after this call.
        std::vector<Val*> all;
        for (Val& r : results) all.push_back(&r);
        if (elseVal) all.push_back(elseVal);
        Val v;
        v.typed = false;
        v.integral = true;
        v.narrow = true;
        for (Val* r : all)
            if (r->typed) {
                v.type = r->type;
                v.typed = true;
                break;
            }
        for (Val* r : all) {
            if (v.typed && r->typed && r->type != v.type) {
                // A null `caseExpr` marks the calls for COALESCE and NVL2, which convert a branch
                // of another type. CASE does that only for binds and refuses everything else.
                if (caseExpr && !r->bind)
                    throw Error(932, std::string("inconsistent datatypes: expected ") + typeName(v.type) + " got " +
                                         typeName(r->type));
                *r = convert(*r, v.type);
            }
            if (r->typed && !r->integral) v.integral = false;
            if (r->typed && !r->narrow) v.narrow = false;
            if (r->typed) v.digits = std::max(v.digits, r->digits);
        }
        // One integer branch of unknown size voids the bound of all: 3 and 7 digits give 7, but 3
        // and unknown give 0, that is unknown.
        for (Val* r : all)
            if (r->typed && r->integral && r->digits == 0) v.digits = 0;
        // If every branch is NULL, the optimistic starting values prove nothing.
        if (!v.typed) v.integral = false;
        if (!v.integral) v.digits = 0;
        return v;
    }

    // --- functions ---

    void argCount(const Expr& e, std::size_t min, std::size_t max) {
        if (e.args.size() < min || e.args.size() > max) throw Error(909, "invalid number of arguments");
    }

    // Does not check that argument i exists, so the caller must have counted the arguments first.
    Val arg(Expr& e, std::size_t i, Scope& sc, Kind to) { return convert(expr(*e.args[i], sc), to); }

    // Leaves `narrow` and `digits` at their cautious defaults. A caller that knows more about the
    // function's result has to set them afterwards.
    static Val fn(const std::string& name, const std::vector<Val>& args, Kind type, bool integral = false) {
        Val v;
        v.sql = name + "(";
        for (std::size_t i = 0; i < args.size(); ++i) v.sql += (i ? ", " : "") + args[i].sql;
        v.sql += ")";
        v.type = type;
        v.integral = integral;
        return v;
    }

    // Order matters here: dotted names can only be routines; then come aggregates and ranking
    // functions, which may have OVER; then OVER, DISTINCT and a star are refused. The branches
    // below can thus rely on plain arguments. Routines with a one-part name come last, so a
    // built-in of the same name wins.
    Val call(Expr& e, Scope& sc) {
        if (e.parts.size() > 1) {
            if (const RoutineInfo* r = findRoutine(e.parts)) {
                if (e.over) unimplemented("OVER on " + r->name);
                return routineCall(*r, e.args, sc);
            }
            invalidIdentifier(e);
        }
        const std::string& name = e.parts[0];
        static const std::set<std::string, std::less<>> aggregates = {"SUM", "COUNT", "MIN", "MAX", "AVG"};
        static const std::set<std::string, std::less<>> ranking = {"ROW_NUMBER", "RANK", "DENSE_RANK"};
        if (aggregates.count(name)) return aggregate(e, sc);
        if (e.over && sc.noAggregates) throw Error(30483, "window  functions are not allowed here");
        if (ranking.count(name)) {
            if (!e.over) throw Error(30484, "missing OVER clause for this analytic function");
            argCount(e, 0, 0);
            Val v;
            v.sql = name + "() " + window(*e.over, sc);
            v.type = Kind::Number;
            v.integral = true;
            v.narrow = true;
            // A row count, bounded like ROWNUM.
            v.digits = 18;
            return v;
        }
        if (e.over) unimplemented("OVER on " + name);
        if (e.distinct) throw Error(30482, "DISTINCT option not allowed for this function");
        if (e.args.size() == 1 && e.args[0]->op == Op::Star) throw Error(936, "missing expression");

        if (name == "NVL") {
            argCount(e, 2, 2);
            Val a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            // The first argument decides the type, and the second only when the first is NULL or
            // an untyped bind.
            Kind t = a.typed ? a.type : b.type;
            a = convert(a, t);
            b = convert(b, t);
            Val v = fn("COALESCE", {a, b}, t, a.integral && b.integral);
            v.typed = a.typed || b.typed;
            v.narrow = a.narrow && b.narrow;
            // The result may be either argument, so both bounds must be known and the larger
            // holds: NVL of a NUMBER(5) column and 0 has at most 5 digits.
            v.digits = v.integral && a.digits && b.digits ? std::max(a.digits, b.digits) : 0;
            return v;
        }
        if (name == "NVL2") {
            argCount(e, 3, 3);
            // Only tested for null, so it is neither converted nor compared in type with the two
            // results.
            Val a = expr(*e.args[0], sc);
            std::vector<Val> results = {expr(*e.args[1], sc)};
            Val other = expr(*e.args[2], sc);
            Val v = unifyResults(results, &other, nullptr);
            v.sql = "(CASE WHEN " + a.sql + " IS NOT NULL THEN " + results[0].sql + " ELSE " + other.sql + " END)";
            return v;
        }
        if (name == "COALESCE") {
            if (e.args.size() < 2) throw Error(938, "not enough arguments for function");
            std::vector<Val> all;
            for (auto& a : e.args) all.push_back(expr(*a, sc));
            Val v = unifyResults(all, nullptr, nullptr);
            Val r = fn("COALESCE", all, v.type, v.integral);
            r.typed = v.typed;
            r.narrow = v.narrow;
            r.digits = v.digits;
            return r;
        }
        if (name == "NULLIF") {
            argCount(e, 2, 2);
            Val a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            unify(a, b);
            // The result is the first argument or null, so everything known of that argument still
            // holds.
            Val v = fn("NULLIF", {a, b}, a.type, a.integral);
            v.narrow = a.narrow;
            v.digits = a.digits;
            return v;
        }
        if (name == "DECODE") return decode(e, sc);
        if (name == "GREATEST" || name == "LEAST") {
            if (e.args.empty()) throw Error(938, "not enough arguments for function");
            std::vector<Val> all;
            for (auto& a : e.args) all.push_back(expr(*a, sc));
            // The first argument sets the type for all; if it is untyped, they are compared as
            // texts.
            Kind t = all[0].typed ? all[0].type : Kind::Text;
            bool integral = true, narrow = true;
            for (Val& a : all) {
                a = convert(a, t);
                integral = integral && a.integral;
                narrow = narrow && (a.narrow || !a.typed);
            }
            // Returned directly because max() and min() with one argument are aggregates in
            // SQLite, not functions of a row.
            if (all.size() == 1) return all[0];
            if (t == Kind::Number && !narrow) {
                // Through the keys that order numbers of every stored form.
                std::vector<Val> keys = all;
                for (Val& k : keys) k.sql = "ora_num_key(" + k.sql + ")";
                Val v = fn(name == "GREATEST" ? "max" : "min", keys, t, integral);
                // The largest or smallest key is turned back into the number it stands for.
                v.sql = "ora_num_from_key(" + v.sql + ")";
                return v;
            }
            Val v = fn(name == "GREATEST" ? "max" : "min", all, t, integral);
            v.narrow = true;
            return v;
        }
        if (name == "TO_CHAR") {
            argCount(e, 1, 3);
            Val x = expr(*e.args[0], sc);
            // The text form of NULL is NULL; an untyped bind is likewise passed through unchanged.
            if (!x.typed) return x;
            std::vector<Val> rest;
            for (std::size_t i = 1; i < e.args.size(); ++i) rest.push_back(arg(e, i, sc, Kind::Text));
            if (x.type == Kind::Text) {
                // A text without a format is already the result. With a format it is read as a
                // number first and then formatted.
                if (rest.empty()) return x;
                x = convert(x, Kind::Number);
            }
            if (x.type == Kind::Binary) throw Error(932, "inconsistent datatypes: expected - got BLOB");
            rest.insert(rest.begin(), x);
            return fn(x.type == Kind::Date ? "ora_date_to_char" : "ora_num_to_char", rest, Kind::Text);
        }
        if (name == "TO_NUMBER") {
            argCount(e, 1, 3);
            Val x = expr(*e.args[0], sc);
            // A number stays as it is only when no format is given. With a format it is turned
            // into text first, which ora_to_number then reads by that format.
            if (e.args.size() == 1 && (!x.typed || x.type == Kind::Number)) {
                x.type = Kind::Number;
                return x;
            }
            if (x.typed && x.type == Kind::Date) throw Error(932, "inconsistent datatypes: expected NUMBER got DATE");
            std::vector<Val> all = {convert(x, Kind::Text)};
            for (std::size_t i = 1; i < e.args.size(); ++i) all.push_back(arg(e, i, sc, Kind::Text));
            return fn("ora_to_number", all, Kind::Number);
        }
        if (name == "TO_DATE") {
            argCount(e, 1, 3);
            std::vector<Val> all = {arg(e, 0, sc, Kind::Text)};
            for (std::size_t i = 1; i < e.args.size(); ++i) all.push_back(arg(e, i, sc, Kind::Text));
            return fn("ora_to_date", all, Kind::Date);
        }
        if (name == "LAST_DAY") {
            argCount(e, 1, 1);
            return fn("ora_last_day", {arg(e, 0, sc, Kind::Date)}, Kind::Date);
        }
        if (name == "ADD_MONTHS") {
            argCount(e, 2, 2);
            return fn("ora_add_months", {arg(e, 0, sc, Kind::Date), arg(e, 1, sc, Kind::Number)}, Kind::Date);
        }
        if (name == "TRUNC" || name == "ROUND") {
            argCount(e, 1, 2);
            Val x = expr(*e.args[0], sc);
            // The type of the first argument decides between the date and the number form. An
            // untyped argument counts as a number.
            if (x.typed && x.type == Kind::Date) {
                if (name == "ROUND") unimplemented("ROUND of a date");
                std::vector<Val> all = {x};
                if (e.args.size() > 1) all.push_back(arg(e, 1, sc, Kind::Text));
                return fn("ora_trunc_date", all, Kind::Date);
            }
            std::vector<Val> all = {convert(x, Kind::Number)};
            if (e.args.size() > 1) all.push_back(arg(e, 1, sc, Kind::Number));
            // Without a second argument the result is a whole number. With one it may keep
            // decimals, so nothing is claimed.
            Val v = fn(name == "TRUNC" ? "ora_trunc" : "ora_round", all, Kind::Number, e.args.size() == 1);
            v.narrow = all[0].narrow;
            return v;
        }
        if (name == "MOD") {
            argCount(e, 2, 2);
            Val a = arg(e, 0, sc, Kind::Number), b = arg(e, 1, sc, Kind::Number);
            Val v = fn("ora_mod", {a, b}, Kind::Number, a.integral && b.integral);
            // For numbers with decimals the storage of the remainder is not taken for granted,
            // even when both arguments are narrow.
            v.narrow = v.integral && a.narrow && b.narrow;
            return v;
        }
        if (name == "ABS") {
            argCount(e, 1, 1);
            Val a = arg(e, 0, sc, Kind::Number);
            // SQLite's abs() raises an error for the smallest 64-bit integer; with at most 18
            // digits that value cannot occur.
            bool native = a.integral && a.digits > 0 && a.digits <= 18;
            Val v = fn(native ? "abs" : "ora_abs", {a}, Kind::Number, a.integral);
            v.narrow = a.narrow;
            v.digits = a.digits;
            return v;
        }
        if (name == "SIGN") {
            argCount(e, 1, 1);
            Val a = arg(e, 0, sc, Kind::Number);
            return condition("ora_sign(" + a.sql + ")");
        }
        if (name == "FLOOR" || name == "CEIL") {
            argCount(e, 1, 1);
            Val a = arg(e, 0, sc, Kind::Number);
            Val v = fn(name == "FLOOR" ? "ora_floor" : "ora_ceil", {a}, Kind::Number, true);
            v.narrow = a.narrow;
            return v;
        }
        if (name == "UPPER" || name == "LOWER" || name == "INITCAP") {
            argCount(e, 1, 1);
            std::string f = name == "UPPER" ? "ora_upper" : name == "LOWER" ? "ora_lower" : "ora_initcap";
            return fn(f, {arg(e, 0, sc, Kind::Text)}, Kind::Text);
        }
        if (name == "LENGTH") {
            argCount(e, 1, 1);
            Val v = fn("length", {arg(e, 0, sc, Kind::Text)}, Kind::Number, true);
            v.narrow = true;
            v.digits = 10;
            return v;
        }
        if (name == "SUBSTR") {
            argCount(e, 2, 3);
            std::vector<Val> all = {arg(e, 0, sc, Kind::Text)};
            for (std::size_t i = 1; i < e.args.size(); ++i) all.push_back(arg(e, i, sc, Kind::Number));
            return fn("ora_substr", all, Kind::Text);
        }
        if (name == "INSTR") {
            argCount(e, 2, 4);
            std::vector<Val> all = {arg(e, 0, sc, Kind::Text), arg(e, 1, sc, Kind::Text)};
            for (std::size_t i = 2; i < e.args.size(); ++i) all.push_back(arg(e, i, sc, Kind::Number));
            // SQLite's instr() covers the form with two arguments. A start position or an
            // occurrence needs ora_instr.
            Val v = fn(all.size() == 2 ? "instr" : "ora_instr", all, Kind::Number, true);
            v.narrow = true;
            v.digits = 10;
            return v;
        }
        if (name == "REPLACE") {
            argCount(e, 2, 3);
            std::vector<Val> all;
            for (std::size_t i = 0; i < e.args.size(); ++i) all.push_back(arg(e, i, sc, Kind::Text));
            return fn("ora_replace", all, Kind::Text);
        }
        if (name == "TRIM" || name == "LTRIM" || name == "RTRIM") {
            argCount(e, 1, 2);
            // For TRIM the parser leaves the side in e.text, while LTRIM and RTRIM fix it by name.
            // Anything but LEADING and TRAILING trims both sides.
            std::string mode = name == "LTRIM" ? "LEADING" : name == "RTRIM" ? "TRAILING" : e.text;
            std::vector<Val> all;
            for (std::size_t i = 0; i < e.args.size(); ++i) all.push_back(arg(e, i, sc, Kind::Text));
            std::string f = mode == "LEADING" ? "ltrim" : mode == "TRAILING" ? "rtrim" : "trim";
            Val v = fn(f, all, Kind::Text);
            // Trimming a text of blanks leaves an empty one, which is null in Oracle.
            v.sql = "NULLIF(" + v.sql + ", '')";
            return v;
        }
        if (name == "LPAD" || name == "RPAD") {
            argCount(e, 2, 3);
            std::vector<Val> all = {arg(e, 0, sc, Kind::Text), arg(e, 1, sc, Kind::Number)};
            if (e.args.size() > 2) all.push_back(arg(e, 2, sc, Kind::Text));
            return fn(name == "LPAD" ? "ora_lpad" : "ora_rpad", all, Kind::Text);
        }
        if (name == "CONCAT") {
            argCount(e, 2, 2);
            return concat({concatPart(*e.args[0], sc), concatPart(*e.args[1], sc)});
        }
        if (kUnimplementedBuiltins.count(name)) unimplemented("function " + name);
        if (const RoutineInfo* r = findRoutine(e.parts)) return routineCall(*r, e.args, sc);
        invalidIdentifier(e);
    }

    // DECODE compares as the first search value's type (null matches null)
    // and yields the first result's type.
    Val decode(Expr& e, Scope& sc) {
        if (e.args.size() < 3) throw Error(938, "not enough arguments for function");
        Val x = expr(*e.args[0], sc);
        // The arguments after the first go in pairs, and an odd one at the end is the default.
        // DECODE(X, 1, 'a', 2, 'b', 'c') has five of them: two pairs and the default 'c'.
        std::size_t pairs = (e.args.size() - 1) / 2;
        bool hasDefault = (e.args.size() - 1) % 2 == 1;
        std::vector<Val> searches, results;
        for (std::size_t k = 0; k < pairs; ++k) {
            searches.push_back(expr(*e.args[1 + 2 * k], sc));
            results.push_back(expr(*e.args[2 + 2 * k], sc));
        }
        Val def;
        if (hasDefault) def = expr(*e.args.back(), sc);
        // If the first search value is NULL or an untyped bind, the type of the tested expression
        // is used instead.
        Kind cmp = searches[0].typed ? searches[0].type : x.type;
        bool cmpTyped = searches[0].typed || x.typed;
        if (cmpTyped) x = convert(x, cmp);
        std::vector<std::string> conds;
        for (Val s : searches) {
            if (!s.typed && !s.bind) {
                conds.push_back(x.sql + " IS NULL");
            } else {
                if (cmpTyped) s = convert(s, cmp);
                // IS, unlike =, is true when both sides are null, which is how DECODE matches. A
                // literal NULL was already handled above as IS NULL.
                conds.push_back(x.sql + " IS " + s.sql);
            }
        }
        Val v;
        // Oracle gives a text result when the first one is NULL.
        v.type = results[0].typed ? results[0].type : Kind::Text;
        v.integral = results[0].integral;
        v.narrow = true;
        for (Val& r : results) {
            // Converts in place, as the SQL below is built from `results`. A result that cannot
            // take the first one's type makes convert() throw.
            r = convert(r, v.type);
            v.integral = v.integral && (r.integral || !r.typed);
            v.narrow = v.narrow && (r.narrow || !r.typed);
        }
        if (hasDefault) {
            def = convert(def, v.type);
            v.integral = v.integral && (def.integral || !def.typed);
            v.narrow = v.narrow && (def.narrow || !def.typed);
        }
        std::string sql = "(CASE";
        for (std::size_t k = 0; k < pairs; ++k) sql += " WHEN " + conds[k] + " THEN " + results[k].sql;
        if (hasDefault) sql += " ELSE " + def.sql;
        v.sql = sql + " END)";
        return v;
    }

    // Takes two ways. With OVER the function is a window function and does not make the block an
    // aggregated one; without it the block is marked, and the argument is watched for columns of
    // its own block, which decides whether an anchor is needed.
    Val aggregate(Expr& e, Scope& sc) {
        const std::string& name = e.parts[0];
        if (e.args.empty()) throw Error(909, "invalid number of arguments");
        argCount(e, 1, 1);
        Val v;
        v.type = Kind::Number;
        bool star = e.args[0]->op == Op::Star;
        if (star && name != "COUNT") throw Error(936, "missing expression");
        if (e.over && sc.noAggregates) throw Error(30483, "window  functions are not allowed here");
        if (e.over) {
            std::string argSql = "*";
            Val a;
            bool keyed = false;
            if (!star) {
                a = expr(*e.args[0], sc);
                if (name == "SUM" || name == "AVG") a = convert(a, Kind::Number);
                // True when MIN or MAX must run over order-preserving keys, because the numbers
                // may be stored as blobs.
                keyed = (name == "MIN" || name == "MAX") && sortKey(a) != a.sql;
                argSql = (e.distinct ? "DISTINCT " : "") + (keyed ? sortKey(a) : a.sql);
            }
            std::string f = name == "SUM" ? "ora_sum" : name == "AVG" ? "ora_avg" : name == "COUNT" ? "count"
                                                                                                     : name == "MIN" ? "min" : "max";
            v.sql = f + "(" + argSql + ") " + window(*e.over, sc);
            if (keyed) v.sql = "ora_num_from_key(" + v.sql + ")";
            aggregateType(v, name, a);
            return v;
        }
        if (sc.noAggregates) throw Error(934, "group function is not allowed here");
        // The flag is still set while the argument of another aggregate of this block is being
        // translated.
        if (sc.inAggregate) unimplemented("nested aggregate functions");
        sc.hasAggregate = true;
        if (star) {
            v.sql = "count(*)";
            v.integral = true;
            v.narrow = true;
            v.digits = 18;
            return v;
        }
        // resolveName() reads the first flag and sets the second, so both must be in place before
        // the argument is translated. The first is cleared on every way out, or later names and
        // aggregates of the block would be misjudged.
        sc.inAggregate = true;
        sc.aggregateOwnRef = false;
        Val a;
        try {
            a = expr(*e.args[0], sc);
        } catch (...) {
            sc.inAggregate = false;
            throw;
        }
        sc.inAggregate = false;
        // SQLite gives an aggregate whose argument names only outer columns
        // to the outer query; Oracle keeps it in its own block. Naming a
        // column of the own block keeps it there.
        std::string anchor;
        if (!sc.aggregateOwnRef && !sc.sources.empty()) {
            const Source& s = *sc.sources[0];
            anchor = quoteIdent(s.sqlAlias) + "." + quoteIdent(s.sqlNames[0]);
        }
        if (a.typed && a.type == Kind::Binary) throw Error(932, "inconsistent datatypes: expected - got BLOB");
        if (name == "SUM" || name == "AVG") a = convert(a, Kind::Number);
        bool keyed = (name == "MIN" || name == "MAX") && sortKey(a) != a.sql;
        std::string argSql = keyed ? sortKey(a) : a.sql;
        std::string f = name == "SUM" ? "ora_sum" : name == "AVG" ? "ora_avg" : name == "COUNT" ? "count"
                                                                                                 : name == "MIN" ? "min" : "max";
        // For a plain ora_sum the anchor goes in as a second argument. SQLite allows DISTINCT only
        // with a single argument, so that case takes the other form.
        if (!anchor.empty() && f == "ora_sum" && !e.distinct) {
            v.sql = "ora_sum(" + argSql + ", " + anchor + ")";
        } else {
            // Both branches give the same value. The CASE is there only to mention a column of
            // this block.
            if (!anchor.empty()) argSql = "CASE WHEN " + anchor + " IS NULL THEN " + argSql + " ELSE " + argSql + " END";
            v.sql = f + "(" + (e.distinct ? "DISTINCT " : "") + argSql + ")";
        }
        if (keyed) v.sql = "ora_num_from_key(" + v.sql + ")";
        aggregateType(v, name, a);
        return v;
    }

    // MIN and MAX return one of their inputs and keep its properties. SUM keeps only being an
    // integer, since adding many rows can exceed any digit bound, and AVG keeps nothing.
    static void aggregateType(Val& v, const std::string& name, const Val& a) {
        if (name == "MIN" || name == "MAX") {
            v.type = a.type;
            v.typed = a.typed;
            v.narrow = a.narrow;
            v.digits = a.digits;
        }
        if (name == "COUNT") {
            v.narrow = true;
            v.digits = 18;
        }
        v.integral = name == "COUNT" || ((name == "SUM" || name == "MIN" || name == "MAX") && a.integral);
    }

    std::string window(Window& w, Scope& sc) {
        std::string sql = "OVER (";
        if (!w.partition.empty()) {
            sql += "PARTITION BY ";
            for (std::size_t i = 0; i < w.partition.size(); ++i) sql += (i ? ", " : "") + expr(*w.partition[i], sc).sql;
        }
        if (!w.order.empty()) {
            sql += w.partition.empty() ? "ORDER BY " : " ORDER BY ";
            for (std::size_t i = 0; i < w.order.size(); ++i) {
                const Val key = expr(*w.order[i].expr, sc);
                // The key stays a separate value because orderSuffix() needs its type: texts get a
                // collation, and wide numbers are replaced by their sort key.
                sql += (i ? ", " : "") + sortKey(key) + orderSuffix(w.order[i], key.type);
            }
        }
        if (!w.frame.empty()) sql += " " + w.frame;
        return sql + ")";
    }

    // Oracle sorts nulls last when ascending and first when descending, and
    // text in the session's linguistic order (letters apart from their case
    // and accents, see the ORA_SORT collation).
    static std::string orderSuffix(const OrderItem& item, Kind kind) {
        // item.nulls is 0 when the statement says nothing and 1 for nulls first. The placement is
        // always written out, because SQLite's own default is the opposite of Oracle's.
        bool nullsFirst = item.nulls == 0 ? item.desc : item.nulls == 1;
        return std::string(kind == Kind::Text ? " COLLATE ORA_SORT" : "") + (item.desc ? " DESC" : " ASC") +
               (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }

    // --- queries ---

    QueryOut subquery(Query& q, Scope& sc) {
        bool saved = sc.inAggregate;
        sc.inAggregate = false;
        QueryOut out = query(q, &sc);
        sc.inAggregate = saved;
        return out;
    }

    QueryOut query(Query& q, Scope* parent) {
        // A single block receives the ORDER BY itself, since it may sort by expressions over its
        // tables. Compound queries can sort only by their result columns and are handled at the
        // end.
        if (q.terms.size() == 1 && q.terms[0].block) return block(*q.terms[0].block, parent, &q.orderBy);
        std::vector<QueryOut> outs;
        for (auto& term : q.terms) {
            if (term.block) outs.push_back(block(*term.block, parent, nullptr));
            else outs.push_back(query(*term.nested, parent));
        }
        QueryOut out;
        // The first term gives the names; the loop below adjusts types and bounds to cover every
        // term.
        out.cols = outs[0].cols;
        for (std::size_t t = 1; t < outs.size(); ++t) {
            if (outs[t].cols.size() != out.cols.size())
                throw Error(1789, "query block has incorrect number of result columns");
            for (std::size_t c = 0; c < out.cols.size(); ++c) {
                ResultCol& col = out.cols[c];
                const ResultCol& other = outs[t].cols[c];
                // A NULL column fits any type and changes nothing. If the first term has the NULL,
                // the first typed column after it sets type and bounds.
                if (!other.typed) continue;
                if (!col.typed) {
                    col.type = other.type;
                    col.typed = true;
                    col.integral = other.integral;
                    col.narrow = other.narrow;
                    col.digits = other.digits;
                    col.maxChars = other.maxChars;
                } else if (col.type != other.type) {
                    throw Error(1790, "expression must have same datatype as corresponding expression");
                } else {
                    col.integral = col.integral && other.integral;
                    col.narrow = col.narrow && other.narrow;
                    // Zero means unknown, so the bound survives only if both terms have one: 3 and
                    // 5 digits give 5, 3 and unknown give unknown.
                    col.digits = col.digits && other.digits ? std::max(col.digits, other.digits) : 0;
                    col.maxChars = col.maxChars && other.maxChars ? std::max(col.maxChars, other.maxChars) : 0;
                }
            }
        }
        for (std::size_t t = 0; t < outs.size(); ++t) {
            // ops[t - 1] is the operator between terms t - 1 and t. SQLite calls Oracle's MINUS
            // EXCEPT; the other operators go out unchanged.
            if (t) out.sql += " " + std::string(q.ops[t - 1] == "MINUS" ? "EXCEPT" : q.ops[t - 1]) + " ";
            // SQLite does not accept ORDER BY or LIMIT inside a member of a compound, so a term
            // that has them is wrapped.
            out.sql += outs[t].simple ? outs[t].sql : "SELECT * FROM (" + outs[t].sql + ")";
        }
        // A compound is not simple itself, so when it is nested in another one it gets wrapped and
        // keeps its own grouping.
        out.simple = outs.size() > 1 ? false : outs[0].simple;
        if (!q.orderBy.empty()) {
            bool keyed = false;
            std::string order = orderByPositions(q.orderBy, out.cols, keyed);
            // A compound query sorts by its columns only: keys need a wrapper.
            out.sql = keyed ? "SELECT * FROM (" + out.sql + ") ORDER BY " + order : out.sql + " ORDER BY " + order;
            out.simple = false;
        }
        return out;
    }

    // ORDER BY of a compound query, or over select-list items only.
    static std::string orderByPositions(std::vector<OrderItem>& items, const std::vector<ResultCol>& cols,
                                        bool& keyed) {
        std::string sql;
        for (std::size_t i = 0; i < items.size(); ++i) {
            int pos = positionOf(*items[i].expr, cols);
            if (pos == 0) throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
            const ResultCol& col = cols[std::size_t(pos - 1)];
            std::string key = positionKey(pos, col);
            // A single key that is not a bare position is enough to require the wrapper for the
            // whole ORDER BY.
            keyed = keyed || key != std::to_string(pos);
            sql += (i ? ", " : "") + key + orderSuffix(items[i], col.type);
        }
        return sql;
    }

    // What ORDER BY sorts the result column at `pos` by.
    static std::string positionKey(int pos, const ResultCol& col) {
        // The key is computed from the column's name c1, c2 and so on, because a position inside
        // an expression would be a plain number to SQLite.
        if (col.type == Kind::Number && col.typed && !col.narrow)
            return "ora_num_key(\"c" + std::to_string(pos) + "\")";
        return std::to_string(pos);
    }

    // Returns a position starting at 1, or 0 when the item is neither a whole number nor a result
    // column's name. A number outside the list is an error and not 0. Of several columns with the
    // same name the first is taken.
    static int positionOf(const Expr& e, const std::vector<ResultCol>& cols) {
        if (e.op == Op::Number && e.text.find_first_not_of("0123456789") == std::string::npos) {
            long long pos = wholeNumber(e.text);
            if (pos < 1 || pos > (long long)cols.size())
                throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
            return int(pos);
        }
        if (e.op == Op::Name && e.parts.size() == 1) {
            for (std::size_t c = 0; c < cols.size(); ++c)
                if (cols[c].name == e.parts[0]) return int(c) + 1;
        }
        return 0;
    }

    // One comma-separated item of FROM. Keeping the items apart lets block() decide their order
    // and turn some of them into LEFT JOINs.
    struct FromOut {
        std::string sql;
        std::vector<Source*> sources;
        bool join = false;
    };

    FromOut fromItem(TableRef& ref, Scope& sc, Block& b) {
        FromOut out;
        if (ref.type == TableRef::Type::Join) {
            // Both sides are registered before ON is translated, so the condition can name the
            // tables of either.
            FromOut l = fromItem(*ref.left, sc, b);
            FromOut r = fromItem(*ref.right, sc, b);
            out.sources = l.sources;
            out.sources.insert(out.sources.end(), r.sources.begin(), r.sources.end());
            out.join = true;
            std::string type = ref.joinType == "CROSS" ? "CROSS JOIN" : ref.joinType == "INNER" ? "JOIN"
                                                                                                 : ref.joinType + " JOIN";
            out.sql = l.sql + " " + type + " " + r.sql;
            if (ref.on) {
                NoAggregates guard(sc);
                out.sql += " ON " + expr(*ref.on, sc).sql;
            }
            return out;
        }
        auto src = std::make_unique<Source>();
        src->ref = &ref;
        src->sqlAlias = newAlias();
        if (ref.type == TableRef::Type::Derived) {
            // No parent scope is passed, so a derived table cannot refer to the other tables of
            // the enclosing FROM or to outer blocks.
            QueryOut q = query(*ref.query, nullptr);
            src->qualifier = ref.alias;
            src->columns = q.cols;
            // The statement's names stay in `columns` for lookup, while the SQL uses the
            // positional names the inner query gave its columns.
            for (std::size_t i = 0; i < q.cols.size(); ++i) src->sqlNames.push_back("c" + std::to_string(i + 1));
            out.sql = "(" + q.sql + ") AS " + quoteIdent(src->sqlAlias);
        } else {
            const auto& parts = ref.nameParts;
            if (parts.size() > 2) throw Error(942, "table or view does not exist");
            bool dual = (parts.size() == 1 && parts[0] == "DUAL") || (parts.size() == 2 && parts[0] == "SYS" && parts[1] == "DUAL");
            src->qualifier = ref.alias.empty() ? parts.back() : ref.alias;
            src->schema = parts.size() == 2 ? parts[0] : "";
            if (dual) {
                // DUAL needs no table: it becomes a subquery with one row and the single column
                // DUMMY.
                src->columns.push_back({"DUMMY", Kind::Text, false, true});
                src->sqlNames.push_back("DUMMY");
                out.sql = "(SELECT 'X' AS \"DUMMY\") AS " + quoteIdent(src->sqlAlias);
            } else {
                std::string name = dotted(parts);
                const CatalogTable* table = m_catalog.find(name);
                if (!table) throw Error(942, "table or view does not exist: " + name);
                ref.table = table->name;
                for (const CatalogColumn& c : table->columns) {
                    src->columns.push_back(catalogColumn(c));
                    src->sqlNames.push_back(c.name);
                }
                out.sql = quoteIdent(table->name) + " AS " + quoteIdent(src->sqlAlias);
            }
        }
        // The source is recorded three times: for the FROM item, for name lookup in the scope, and
        // in the Block, which takes ownership. Moving the unique_ptr does not move the Source, so
        // the two plain pointers stay valid.
        out.sources.push_back(src.get());
        sc.sources.push_back(src.get());
        b.sources.push_back(std::move(src));
        return out;
    }

    struct Conjunct {
        std::string sql;
        std::set<const Source*> refs;
        std::set<const Source*> marked;
    };

    // Breaks A AND B AND C into its parts, so that block() can judge each for ROWNUM and (+) by
    // itself. OR is left whole, as its parts cannot be applied separately.
    static void splitAnd(ExprPtr& e, std::vector<Expr*>& out) {
        if (e->op == Op::And) {
            splitAnd(e->args[0], out);
            splitAnd(e->args[1], out);
        } else {
            out.push_back(e.get());
        }
    }

    static bool isRownum(const Expr& e) { return e.op == Op::Name && e.parts.size() == 1 && e.parts[0] == "ROWNUM"; }

    // Looks through arguments only and does not enter subqueries, where ROWNUM counts the rows of
    // another block.
    static bool mentionsRownum(const Expr& e) {
        if (isRownum(e)) return true;
        for (const auto& a : e.args)
            if (a && mentionsRownum(*a)) return true;
        return false;
    }

    // ROWNUM compared with a whole number: the row limit it sets, -1 when it
    // sets none.
    static long long rownumLimit(const Expr& e) {
        if (e.op != Op::Compare) unimplemented("ROWNUM in this condition");
        bool left = isRownum(*e.args[0]);
        const Expr& other = left ? *e.args[1] : *e.args[0];
        // One side must be ROWNUM and the other a literal of digits only. A bind, a decimal or an
        // expression is refused, since the limit must be known during translation.
        if (!(left ? true : isRownum(*e.args[1])) || other.op != Op::Number ||
            other.text.find_first_not_of("0123456789") != std::string::npos)
            unimplemented("ROWNUM compared with anything but a whole number");
        long long k = wholeNumber(other.text);
        std::string op = e.text;
        if (!left) {  // k op ROWNUM -> ROWNUM op' k
            if (op == "<") op = ">";
            else if (op == ">") op = "<";
            else if (op == "<=") op = ">=";
            else if (op == ">=") op = "<=";
        }
        // Rows are numbered as they are accepted, starting at 1. If the first is refused, the next
        // one is number 1 again, so ROWNUM = 2 never holds and gives limit 0.
        if (op == "=") return k == 1 ? 1 : 0;
        // ROWNUM < 11 keeps 10 rows. ROWNUM < 0 would give a negative limit, which SQLite takes as
        // no limit, so it is raised to 0.
        if (op == "<") return std::max(0LL, k - 1);
        if (op == "<=") return std::max(0LL, k);
        // ROWNUM > 0 holds for every row and sets no limit; ROWNUM > 1 refuses the first row and
        // therefore all of them.
        if (op == ">") return k < 1 ? -1 : 0;
        if (op == ">=") return k <= 1 ? -1 : 0;
        unimplemented("ROWNUM <> n");
    }

    // Translates in the order the names require: FROM fills the scope, then come WHERE, the select
    // list, GROUP BY, HAVING and ORDER BY, and only then is the SQL put together. The FROM text
    // waits until the end, because the WHERE conjuncts show which tables are outer-joined.
    QueryOut block(Block& b, Scope* parent, std::vector<OrderItem>* order) {
        Scope sc;
        sc.parent = parent;
        sc.depth = parent ? parent->depth + 1 : 0;
        std::vector<FromOut> from;
        for (auto& ref : b.from) from.push_back(fromItem(*ref, sc, b));

        long long limit = -1;
        std::vector<Conjunct> conjuncts;
        if (b.where) {
            std::vector<Expr*> parts;
            splitAnd(b.where, parts);
            for (Expr* p : parts) {
                // A comparison with ROWNUM is taken out of WHERE and becomes a row limit, the
                // smallest winning: ROWNUM <= 10 AND ROWNUM < 6 gives 5.
                if (p->op == Op::Compare && (isRownum(*p->args[0]) || isRownum(*p->args[1]))) {
                    long long l = rownumLimit(*p);
                    if (l >= 0) limit = limit < 0 ? l : std::min(limit, l);
                    continue;
                }
                if (mentionsRownum(*p)) unimplemented("ROWNUM in this condition");
                Conjunct c;
                // For the time of one conjunct resolveName() notes in these sets which tables it
                // uses and marks. They point into the local `c`, so both pointers are cleared on
                // every way out.
                sc.refs = &c.refs;
                sc.marked = &c.marked;
                try {
                    NoAggregates guard(sc);
                    c.sql = expr(*p, sc).sql;
                } catch (...) {
                    sc.refs = nullptr;
                    sc.marked = nullptr;
                    throw;
                }
                sc.refs = nullptr;
                sc.marked = nullptr;
                conjuncts.push_back(std::move(c));
            }
        }

        // Select list.
        QueryOut out;
        std::vector<std::string> items;
        std::vector<int> itemPosition;  // of each select item in the expanded list
        const int cachedBefore = m_cachedSubqueries;
        sc.selectList = true;
        for (SelectItem& item : b.items) {
            // A star can expand to several columns, so an item's number and its position differ:
            // after T.* with three columns, the next item is the second item but column 4.
            itemPosition.push_back(int(out.cols.size()) + 1);
            if (item.star) {
                bool any = false;
                for (const FromOut& f : from)
                    for (Source* s : f.sources) {
                        // A qualified star takes the sources with that alias or table name, or
                        // with that schema and table when no alias was given. A bare star takes
                        // all of them in FROM order.
                        if (!item.starQualifier.empty()) {
                            const auto& qp = item.starQualifier;
                            bool match = qp.size() == 1 ? s->qualifier == qp[0]
                                                        : (s->ref && s->ref->alias.empty() && s->schema == qp[0] &&
                                                           s->qualifier == qp[1]);
                            if (!match) continue;
                        }
                        any = true;
                        for (std::size_t i = 0; i < s->columns.size(); ++i) {
                            Val v = columnVal(*s, int(i));
                            items.push_back(v.sql);
                            out.cols.push_back(s->columns[i]);
                        }
                    }
                // A qualifier that fits no source is an error.
                if (!any) throw Error(904, quotedDotted(item.starQualifier) + ": invalid identifier");
                continue;
            }
            Val v = expr(*item.expr, sc);
            ResultCol col;
            col.type = v.type;
            col.typed = v.typed;
            col.integral = v.integral;
            col.narrow = v.narrow || v.type != Kind::Number;
            col.digits = v.digits;
            col.maxChars = v.maxChars;
            // The name is the alias if there is one, else the column's own name, else the
            // expression as written. ORDER BY and enclosing queries look the column up by it.
            if (item.hasAlias) col.name = item.alias;
            else if (item.expr->op == Op::Name && v.column) col.name = item.expr->parts.back();
            else col.name = item.sourceName;
            items.push_back(v.sql);
            out.cols.push_back(col);
        }
        sc.selectList = false;
        const bool cachedInItems = m_cachedSubqueries != cachedBefore;

        std::vector<std::string> groupBy;
        for (auto& g : b.groupBy) {
            NoAggregates guard(sc);
            // Plain numbers are constants in an Oracle GROUP BY, so they must not reach SQLite as
            // positions.
            groupBy.push_back(constantKey(expr(*g, sc)));
        }
        std::string having;
        if (b.having) having = expr(*b.having, sc).sql;

        // ORDER BY of a single-block query: select-list names and positions,
        // else expressions over the FROM items.
        std::string orderSql;
        // Becomes false once a sort key refers to the FROM tables. Such a key cannot be used
        // outside a wrapper, where only c1, c2 and so on are visible.
        bool orderOnPositions = true;
        if (order && !order->empty()) {
            for (std::size_t i = 0; i < order->size(); ++i) {
                OrderItem& item = (*order)[i];
                int pos = 0;
                const Expr& x = *item.expr;
                if (x.op == Op::Number && x.text.find_first_not_of("0123456789") == std::string::npos) {
                    long long p = wholeNumber(x.text);
                    if (p < 1 || p > (long long)out.cols.size())
                        throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
                    pos = int(p);
                } else if (x.op == Op::Name && x.parts.size() == 1) {
                    // Aliases are tried before other result column names, and both before the FROM
                    // tables.
                    for (std::size_t k = 0; k < b.items.size() && !pos; ++k)
                        if (b.items[k].hasAlias && b.items[k].alias == x.parts[0]) pos = itemPosition[k];
                    if (!pos)
                        for (std::size_t c = 0; c < out.cols.size() && !pos; ++c)
                            if (out.cols[c].name == x.parts[0]) pos = int(c) + 1;
                }
                std::string key;
                Kind kind;
                if (pos) {
                    key = positionKey(pos, out.cols[std::size_t(pos - 1)]);
                    kind = out.cols[std::size_t(pos - 1)].type;
                } else {
                    orderOnPositions = false;
                    const Val v = expr(*item.expr, sc);
                    key = constantKey(v, sortKey(v));
                    kind = v.type;
                }
                orderSql += (i ? ", " : "") + key + orderSuffix(item, kind);
            }
        }

        // Read only now, as an aggregate may also have turned up in the select list, HAVING or
        // ORDER BY.
        b.aggregated = sc.hasAggregate || !b.groupBy.empty();
        // ROWNUM counts rows before grouping, but LIMIT would count the finished groups or
        // distinct rows.
        if (limit >= 0 && (b.aggregated || b.distinct)) unimplemented("ROWNUM limit on a grouped or DISTINCT query");

        // FROM, with the (+) outer joins as LEFT JOINs after the tables they
        // depend on.
        std::string fromSql;
        std::vector<std::string> where;
        // The conditions with (+), kept by the table they mark. They become that table's ON
        // clause, whereas conditions without a mark stay in WHERE and filter the joined rows.
        std::map<const Source*, std::vector<const Conjunct*>> outerConds;
        for (const Conjunct& c : conjuncts) {
            if (c.marked.empty()) {
                where.push_back(c.sql);
                continue;
            }
            if (c.marked.size() > 1) throw Error(1468, "a predicate may reference only one outer-joined table");
            outerConds[*c.marked.begin()].push_back(&c);
        }
        if (outerConds.empty()) {
            for (std::size_t i = 0; i < from.size(); ++i) fromSql += (i ? ", " : "") + from[i].sql;
        } else {
            std::vector<const FromOut*> inner;
            std::vector<const FromOut*> outer;
            for (const FromOut& f : from) {
                // Only a single table or derived table can be the outer-joined side; marks on a
                // table inside an ANSI join are refused below.
                bool isOuter = f.sources.size() == 1 && outerConds.count(f.sources[0]);
                if (f.join) {
                    for (Source* s : f.sources)
                        if (outerConds.count(s))
                            throw Error(25156, "old style outer join (+) cannot be used with ANSI joins");
                }
                (isOuter ? outer : inner).push_back(&f);
            }
            // The tables already in the FROM text. An ON clause may refer only to these and to the
            // table it joins.
            std::set<const Source*> placed;
            for (const FromOut* f : inner) {
                fromSql += (fromSql.empty() ? "" : ", ") + f->sql;
                placed.insert(f->sources.begin(), f->sources.end());
            }
            // Repeats passes over the waiting tables and places each one whose conditions need
            // only placed tables. With A first, B(+) depending on A and C(+) on B, the order A, B,
            // C results even if C is listed before B.
            while (!outer.empty()) {
                bool progress = false;
                for (auto it = outer.begin(); it != outer.end();) {
                    const Source* s = (*it)->sources[0];
                    bool ready = true;
                    for (const Conjunct* c : outerConds[s])
                        for (const Source* dep : c->refs)
                            if (dep != s && !placed.count(dep)) ready = false;
                    if (!ready) {
                        ++it;
                        continue;
                    }
                    std::string on;
                    for (const Conjunct* c : outerConds[s]) on += (on.empty() ? "" : " AND ") + c->sql;
                    // Every table is marked, so there is nothing to join to.
                    if (fromSql.empty()) throw Error(1416, "two tables cannot be outer-joined to each other");
                    // In SQLite a LEFT JOIN after a comma list applies to everything before it, so
                    // the condition may name any of the placed tables.
                    fromSql += " LEFT JOIN " + (*it)->sql + " ON " + on;
                    placed.insert(s);
                    it = outer.erase(it);
                    progress = true;
                }
                // A pass that places nothing means the remaining tables wait for one another;
                // without this check the loop would not end.
                if (!progress) throw Error(1416, "two tables cannot be outer-joined to each other");
            }
        }

        std::string sql = std::string("SELECT ") + (b.distinct ? "DISTINCT " : "");
        for (std::size_t i = 0; i < items.size(); ++i)
            sql += (i ? ", " : "") + items[i] + " AS \"c" + std::to_string(i + 1) + "\"";
        sql += " FROM " + fromSql;
        if (!where.empty()) {
            sql += " WHERE ";
            for (std::size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : "") + where[i];
        }
        if (!groupBy.empty()) {
            sql += " GROUP BY ";
            for (std::size_t i = 0; i < groupBy.size(); ++i) sql += (i ? ", " : "") + groupBy[i];
        }
        if (!having.empty()) sql += " HAVING " + having;
        if (limit >= 0) {
            // Oracle numbers the rows before it sorts them.
            // OFFSET 0 keeps SQLite from merging this block into an enclosing one,
            // which would number the rows after the enclosing ORDER BY.
            sql += " LIMIT " + std::to_string(limit) + " OFFSET 0";
            if (!orderSql.empty()) {
                // The wrapper sees only the limited block's result columns, so keys over its
                // tables cannot be evaluated there.
                if (!orderOnPositions) unimplemented("ROWNUM limit with ORDER BY on expressions");
                sql = "SELECT * FROM (" + sql + ") ORDER BY " + orderSql;
            }
            out.simple = false;
        } else if (!orderSql.empty()) {
            sql += " ORDER BY " + orderSql;
            out.simple = false;
        } else if (b.aggregated && cachedInItems) {
            // SQLite would push an enclosing query's conditions on these
            // columns down into this block, each a new copy of the aggregate
            // and of the subqueries inside it. A limit keeps them out.
            sql += " LIMIT -1";
            out.simple = false;
        }
        out.sql = sql;
        return out;
    }

    // --- DML ---

    Source* target(TableRef& ref, Scope& sc) {
        // Does for a DML target what fromItem() does for a queried table, and also checks the
        // right to write. It sets m_targetTable, whose columns are in the same order as the
        // Source's, so one index serves for both.
        std::string name = dotted(ref.nameParts);
        if (ref.nameParts.size() > 2) throw Error(942, "table or view does not exist");
        const CatalogTable* table = m_catalog.find(name);
        if (!table) throw Error(942, "table or view does not exist: " + name);
        if (!m_catalog.mayWrite(*table)) throw Error(1031, "insufficient privileges");
        ref.table = table->name;
        m_targetTable = table;
        auto src = std::make_unique<Source>();
        src->ref = &ref;
        src->qualifier = ref.alias.empty() ? ref.nameParts.back() : ref.alias;
        src->schema = ref.nameParts.size() == 2 ? ref.nameParts[0] : "";
        src->sqlAlias = newAlias();
        for (const CatalogColumn& c : table->columns) {
            src->columns.push_back(catalogColumn(c));
            src->sqlNames.push_back(c.name);
        }
        sc.sources.push_back(src.get());
        m_dmlSources.push_back(std::move(src));
        return m_dmlSources.back().get();
    }

    static int columnIndex(const Source& s, const std::string& name) {
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            if (s.columns[i].name == name) return int(i);
        // Throws instead of returning -1, so the index can be used without a check.
        throw Error(904, quoteIdent(name) + ": invalid identifier");
    }

    // A value stored into a column takes the column's type, rounded to its
    // scale and within its length, as Oracle stores it.
    static Val store(Val v, const CatalogColumn& col, const std::string& table) {
        // BLOBs are tested before convert() so that the message names the column's type as the
        // expected one; a BLOB goes only into a BLOB column, and nothing else does.
        if (v.typed && v.type == Kind::Binary && col.type != Kind::Binary)
            throw Error(932, std::string("inconsistent datatypes: expected ") + typeName(col.type) + " got BLOB");
        if (v.typed && col.type == Kind::Binary && v.type != Kind::Binary)
            throw Error(932, std::string("inconsistent datatypes: expected BLOB got ") + typeName(v.type));
        Val r = convert(v, col.type);
        // A plain NULL has no scale, precision or length to check. An untyped bind goes on, since
        // its value is still to come.
        if (!r.typed && !r.bind) return r;
        if (col.type == Kind::Number && (col.precision > 0 || col.scale >= 0)) {
            // Rounded to the column's scale and refused (ORA-01438) past its
            // precision, unless the value surely fits as it is.
            int room = col.precision > 0 ? col.precision - std::max(col.scale, 0) : 0;
            bool fits = r.integral && col.scale >= 0 && r.digits > 0 && (col.precision <= 0 || r.digits <= room);
            if (!fits)
                r.sql = "ora_store_num(" + r.sql + ", " + std::to_string(col.precision) + ", " +
                        std::to_string(col.scale) + ")";
        }
        if (col.type == Kind::Text && col.length > 0) {
            // The full name for the length error, with schema and table quoted apart:
            // "KORVA_FIS"."EMPRESA"."NOME" for a table that the catalog knows as
            // KORVA_FIS.EMPRESA.
            std::string name = "\"" + table + "\".\"" + col.name + "\"";
            auto dot = table.find('.');
            if (dot != std::string::npos)
                name = "\"" + table.substr(0, dot) + "\".\"" + table.substr(dot + 1) + "\".\"" + col.name + "\"";
            r.sql = "ora_check_length(" + r.sql + ", " + std::to_string(col.length) + ", " + quoteText(name) + ")";
        }
        return r;
    }

    std::string dml(Stmt& s) {
        Scope sc;
        Source* t = target(*s.target, sc);
        std::string table = quoteIdent(s.target->table);
        if (s.type == Stmt::Type::Insert) {
            std::vector<int> cols;
            // Without a column list the values go to all columns in catalog order.
            if (s.columns.empty()) {
                for (std::size_t i = 0; i < t->columns.size(); ++i) cols.push_back(int(i));
            } else {
                for (const auto& c : s.columns) cols.push_back(columnIndex(*t, c));
            }
            std::string sql = "INSERT INTO " + table + " (";
            for (std::size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + quoteIdent(t->sqlNames[cols[i]]);
            sql += ") ";
            // VALUES is translated in a scope without sources, so naming a column of the target
            // there is an error.
            Scope empty;
            if (s.query) {
                // The query is translated on its own and wrapped, and each of its columns c1, c2
                // and so on then passes through store(). Only type and `typed` are carried over,
                // so a number going into a column with precision or scale is always checked at run
                // time.
                QueryOut q = query(*s.query, nullptr);
                if (q.cols.size() < cols.size()) throw Error(947, "not enough values");
                if (q.cols.size() > cols.size()) throw Error(913, "too many values");
                sql += "SELECT ";
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    Val v;
                    v.sql = "\"c" + std::to_string(i + 1) + "\"";
                    v.type = q.cols[i].type;
                    v.typed = q.cols[i].typed;
                    sql += (i ? ", " : "") + store(v, m_targetTable->columns[cols[i]], m_targetTable->name).sql;
                }
                sql += " FROM (" + q.sql + ")";
            } else {
                if (s.values.size() < cols.size()) throw Error(947, "not enough values");
                if (s.values.size() > cols.size()) throw Error(913, "too many values");
                sql += "VALUES (";
                for (std::size_t i = 0; i < cols.size(); ++i)
                    sql += (i ? ", " : "") +
                           store(expr(*s.values[i], empty), m_targetTable->columns[cols[i]], m_targetTable->name).sql;
                sql += ")";
            }
            return sql;
        }
        if (s.type == Stmt::Type::Update) {
            std::string sql = "UPDATE " + table + " AS " + quoteIdent(t->sqlAlias) + " SET ";
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                int c = columnIndex(*t, s.columns[i]);
                // Translated in the scope of the target, so a new value can be computed from the
                // row's old ones.
                sql += (i ? ", " : "") + quoteIdent(t->sqlNames[c]) + " = " +
                       store(expr(*s.values[i], sc), m_targetTable->columns[c], m_targetTable->name).sql;
            }
            if (s.where) sql += " WHERE " + whereClause(s.where, sc);
            return sql;
        }
        std::string sql = "DELETE FROM " + table + " AS " + quoteIdent(t->sqlAlias);
        if (s.where) sql += " WHERE " + whereClause(s.where, sc);
        return sql;
    }

    std::string whereClause(ExprPtr& where, Scope& sc) {
        // The limit that block() makes of ROWNUM has no counterpart here. (+) is refused too,
        // because this scope has no `marked` set.
        if (mentionsRownum(*where)) unimplemented("ROWNUM in UPDATE or DELETE");
        return expr(*where, sc).sql;
    }

    // Flattens nested blocks into a single list in the order they are written. Each DML statement
    // or call is a step of its own.
    void blockSteps(Stmt& s, std::vector<std::string>& steps) {
        for (auto& child : s.body) {
            switch (child->type) {
            case Stmt::Type::Insert:
            case Stmt::Type::Update:
            case Stmt::Type::Delete: steps.push_back(dml(*child)); break;
            case Stmt::Type::Block: blockSteps(*child, steps); break;
            case Stmt::Type::Call: {
                Expr& c = *child->call;
                const RoutineInfo* r = findRoutine(c.parts);
                if (!r) throw Error(6550, "PLS-00201: identifier '" + dotted(c.parts) + "' must be declared");
                if (!r->procedure) throw Error(6550, "PLS-00221: '" + r->name + "' is not a procedure or is undefined");
                // The arguments of a call cannot name columns, as no table is in sight.
                Scope empty;
                // SQLite has no CALL, so the procedure is a function run by a SELECT without FROM,
                // and its result means nothing here.
                steps.push_back("SELECT " + routineSql(*r, c.args, empty));
                break;
            }
            default: break;
            }
        }
    }
};

}  // namespace

// `paramNames` fixes the numbers of the binds, the first being ?1. With `bindTypes` empty the
// statement can be translated before values are known; if it is only too short, the remaining
// binds count as text. The tree is changed along the way: tables get their catalog names, and
// blocks take over their sources.
Translation generate(Stmt& stmt, const Catalog& catalog, const std::vector<std::string>& paramNames,
                     const std::vector<Kind>& bindTypes) {
    return Generator(catalog, paramNames, bindTypes).run(stmt);
}

}  // namespace suitedb::sql
