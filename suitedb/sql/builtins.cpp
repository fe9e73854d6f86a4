/*
 * Holds the table of built-in functions and answers lookups in it by name. A row gives a
 * function's arity, its argument and result typing and its written form for each target;
 * findBuiltin picks between two rows of one name by the kind of the first argument. A separate set
 * lists names that are recognised but have no row. Names are matched exactly, so callers pass them
 * in upper case. Returned pointers and the span refer to the static table and stay valid for the
 * whole run.
 */
#include "builtins.h"

#include <set>
#include <string>

namespace suitedb::sql {

namespace {

using C = Builtin::Class;
using A = Builtin::Arg;
using R = Builtin::Result;
// Slots a row leaves out become None, the zero value of Arg, and Builtin::arg then repeats the
// last one given: COALESCE's {M} makes its fifth argument Common too, while SUBSTR's {T, N, N}
// types each argument separately.
constexpr A N = A::Number, T = A::Text, D = A::Date, X = A::Any, M = A::Common;

// A row reads: name, class, fewest and most arguments, argument kinds, result, digits of an
// Integer result, then the forms indexed by Target. At most seven argument kinds fit, as many as
// REGEXP_INSTR uses. sameExpr compares Expr::fn by address, so the date and number rows of ROUND
// count as different functions, and a copy of a row would not match the row itself. A form may use
// an argument twice: MOD's second one gives 7 for MOD(7, 0), and 1 for MOD(7, 3) through mod.
const Builtin kBuiltins[] = {
    // Conversions. Overloads by the first argument: the date forms first.
    {"TO_CHAR", C::Scalar, 1, 3, {D, T, T}, R::Text, 0, {"ora_date_to_char", "ora.to_char"}},
    {"TO_CHAR", C::Scalar, 1, 3, {N, T, T}, R::Text, 0, {"ora_num_to_char", "ora.to_char"}},
    {"TO_NUMBER", C::Scalar, 1, 3, {T, T, T}, R::Number, 0, {"ora_to_number", "ora.to_number"}},
    {"TO_DATE", C::Scalar, 1, 3, {T, T, T}, R::Date, 0, {"ora_to_date", "ora.to_date"}},
    {"NVL", C::Scalar, 2, 2, {M, M}, R::Common, 0, {"COALESCE", "COALESCE"}},
    {"COALESCE", C::Scalar, 2, 1000, {M}, R::Common, 0, {"COALESCE", "COALESCE"}},
    {"NULLIF", C::Scalar, 2, 2, {M, M}, R::First, 0, {"NULLIF", "NULLIF"}},
    {"GREATEST", C::Scalar, 1, 1000, {M}, R::Common, 0, {"@greatest", "@greatest"}},
    {"LEAST", C::Scalar, 1, 1000, {M}, R::Common, 0, {"@least", "@least"}},
    // Lowered by the binder into CASE, CONCAT into ||.
    {"DECODE", C::Scalar, 3, 255, {X}, R::First, 0, {"@case", "@case"}},
    {"NVL2", C::Scalar, 3, 3, {X}, R::First, 0, {"@case", "@case"}},
    {"CONCAT", C::Scalar, 2, 2, {T, T}, R::Text, 0, {"@concat", "@concat"}},

    // Dates.
    {"LAST_DAY", C::Scalar, 1, 1, {D}, R::Date, 0, {"ora_last_day", "ora.last_day"}},
    {"ADD_MONTHS", C::Scalar, 2, 2, {D, N}, R::Date, 0, {"ora_add_months", "ora.add_months"}},
    {"MONTHS_BETWEEN", C::Scalar, 2, 2, {D, D}, R::Number, 0, {"ora_months_between", "ora.months_between"}},
    {"NEXT_DAY", C::Scalar, 2, 2, {D, T}, R::Date, 0, {"ora_next_day", "ora.next_day"}},
    {"TRUNC", C::Scalar, 1, 2, {D, T}, R::Date, 0, {"ora_trunc_date", "ora.trunc"}},
    {"ROUND", C::Scalar, 1, 2, {D, T}, R::Date, 0, {"ora_round_date", "ora.round"}},

    // Numbers.
    {"TRUNC", C::Scalar, 1, 2, {N, N}, R::Rounded, 0, {"ora_trunc", "ora.trunc"}},
    {"ROUND", C::Scalar, 1, 2, {N, N}, R::Rounded, 0, {"ora_round", "ora.round"}},
    {"MOD", C::Scalar, 2, 2, {N, N}, R::Arithmetic, 0, {"ora_mod", "(CASE WHEN $2 = 0 THEN $1 ELSE mod($1, $2) END)"}},
    {"ABS", C::Scalar, 1, 1, {N}, R::First, 0, {"@abs", "abs"}},
    {"SIGN", C::Scalar, 1, 1, {N}, R::Integer, 1, {"ora_sign", "sign"}},
    {"FLOOR", C::Scalar, 1, 1, {N}, R::Rounded, 0, {"ora_floor", "floor"}},
    {"CEIL", C::Scalar, 1, 1, {N}, R::Rounded, 0, {"ora_ceil", "ceil"}},
    {"POWER", C::Scalar, 2, 2, {N, N}, R::Number, 0, {"ora_power", "power($1 + 0.0000000000000000000000000000000000000000, $2)"}},
    {"SQRT", C::Scalar, 1, 1, {N}, R::Number, 0, {"ora_sqrt", "sqrt($1 + 0.0000000000000000000000000000000000000000)"}},

    // Text.
    {"UPPER", C::Scalar, 1, 1, {T}, R::Text, 0, {"ora_upper", "upper"}},
    {"LOWER", C::Scalar, 1, 1, {T}, R::Text, 0, {"ora_lower", "lower"}},
    {"INITCAP", C::Scalar, 1, 1, {T}, R::Text, 0, {"ora_initcap", "initcap"}},
    {"LENGTH", C::Scalar, 1, 1, {T}, R::Integer, 10, {"length", "length"}},
    {"SUBSTR", C::Scalar, 2, 3, {T, N, N}, R::Text, 0, {"ora_substr", "ora.substr"}},
    {"INSTR", C::Scalar, 2, 4, {T, T, N, N}, R::Integer, 10, {"@instr", "ora.instr"}},
    {"REPLACE", C::Scalar, 2, 3, {T, T, T}, R::Text, 0, {"ora_replace", "@replace"}},
    {"TRIM", C::Scalar, 1, 2, {T, T}, R::Text, 0, {"@trim", "@trim"}},
    {"LTRIM", C::Scalar, 1, 2, {T, T}, R::Text, 0, {"NULLIF(ltrim($*), '')", "NULLIF(ltrim($*), '')"}},
    {"RTRIM", C::Scalar, 1, 2, {T, T}, R::Text, 0, {"NULLIF(rtrim($*), '')", "NULLIF(rtrim($*), '')"}},
    {"LPAD", C::Scalar, 2, 3, {T, N, T}, R::Text, 0, {"ora_lpad", "ora.lpad"}},
    {"RPAD", C::Scalar, 2, 3, {T, N, T}, R::Text, 0, {"ora_rpad", "ora.rpad"}},
    {"TRANSLATE", C::Scalar, 3, 3, {T, T, T}, R::Text, 0, {"ora_translate", "NULLIF(translate($1, $2, $3), '')"}},
    {"ASCII", C::Scalar, 1, 1, {T}, R::Integer, 10, {"ora_ascii", "ascii"}},
    {"CHR", C::Scalar, 1, 1, {N}, R::Text, 0, {"ora_chr", "@int chr"}},
    {"REGEXP_LIKE", C::Scalar, 2, 3, {T, T, T}, R::Condition, 0, {"ora_regexp_like", "regexp_like"}},
    {"REGEXP_REPLACE", C::Scalar, 2, 6, {T, T, T, N, N, T}, R::Text, 0, {"ora_regexp_replace", "@regexp_replace"}},
    {"REGEXP_SUBSTR", C::Scalar, 2, 6, {T, T, N, N, T, N}, R::Text, 0, {"ora_regexp_substr", "@int regexp_substr"}},
    {"REGEXP_INSTR", C::Scalar, 2, 7, {T, T, N, N, N, T, N}, R::Integer, 10, {"ora_regexp_instr", "@int regexp_instr"}},
    {"REGEXP_COUNT", C::Scalar, 2, 4, {T, T, N, T}, R::Integer, 10, {"ora_regexp_count", "@int regexp_count"}},

    // Aggregates, also analytic with OVER.
    {"SUM", C::Aggregate, 1, 1, {N}, R::Number, 0, {"@sum", "@sum"}},
    {"AVG", C::Aggregate, 1, 1, {N}, R::Number, 0, {"@avg", "@avg"}},
    {"COUNT", C::Aggregate, 1, 1, {X}, R::Integer, 18, {"count", "count"}},
    {"MIN", C::Aggregate, 1, 1, {X}, R::First, 0, {"@min", "@min"}},
    {"MAX", C::Aggregate, 1, 1, {X}, R::First, 0, {"@max", "@max"}},
    {"LISTAGG", C::Aggregate, 1, 2, {T, T}, R::Text, 0, {"@listagg", "@listagg"}},

    // Analytic functions.
    {"ROW_NUMBER", C::Analytic, 0, 0, {X}, R::Integer, 18, {"row_number", "row_number"}},
    {"RANK", C::Analytic, 0, 0, {X}, R::Integer, 18, {"rank", "rank"}},
    {"DENSE_RANK", C::Analytic, 0, 0, {X}, R::Integer, 18, {"dense_rank", "dense_rank"}},
    {"NTILE", C::Analytic, 1, 1, {N}, R::Integer, 18, {"ntile", "@int ntile"}},
    {"LAG", C::Analytic, 1, 3, {M, N, M}, R::First, 0, {"lag", "@int lag"}},
    {"LEAD", C::Analytic, 1, 3, {M, N, M}, R::First, 0, {"lead", "@int lead"}},
    {"FIRST_VALUE", C::Analytic, 1, 1, {X}, R::First, 0, {"first_value", "first_value"}},
    {"LAST_VALUE", C::Analytic, 1, 1, {X}, R::First, 0, {"last_value", "last_value"}},

    // Internal forms.
    {"%EXTRACT", C::Scalar, 2, 2, {T, D}, R::Integer, 4, {"ora_extract", "CAST(date_part($1, $2) AS numeric)"}},
    {"%ADD_INTERVAL_MONTHS", C::Scalar, 2, 2, {D, N}, R::Date, 0, {"ora_add_interval_months", "ora.add_interval_months"}},
    {"%CAST_NUMBER", C::Scalar, 3, 3, {N, N, N}, R::Number, 0, {"ora_store_num", "ora.store_num"}},
    {"%CAST_VARCHAR", C::Scalar, 2, 2, {T, N}, R::Text, 0, {"ora_cast_text($1, $2, 0)", "ora.cast_text($1, $2, false)"}},
    {"%CAST_CHAR", C::Scalar, 2, 2, {T, N}, R::Text, 0, {"ora_cast_text($1, $2, 1)", "ora.cast_text($1, $2, true)"}},
    {"%TRIM_SET", C::Scalar, 1, 1, {T}, R::Text, 0, {"ora_trim_set", "(CASE WHEN length($1) > 1 THEN CAST(ora.fail(30001, 'trim set should have only one character') AS text) ELSE $1 END)"}},
};

// Oracle's built-ins that no target writes yet.
const std::set<std::string, std::less<>> kUnimplemented = {
    "ASCIISTR",    "BITAND",       "CEILING",     "CONVERT",     "CORR",         "COVAR_POP",    "CUME_DIST",
    "CURRENT_DATE", "DBTIMEZONE",  "DUMP",        "EMPTY_BLOB",  "EMPTY_CLOB",   "EXP",          "FROM_TZ",
    "GROUPING_ID", "HEXTORAW",     "INSTRB",      "LENGTHB",     "LN",           "LNNVL",        "LOCALTIMESTAMP",
    "LOG",         "MEDIAN",       "NANVL",       "NEW_TIME",    "NLSSORT",      "NLS_INITCAP",  "NLS_LOWER",
    "NLS_UPPER",   "NUMTODSINTERVAL", "NUMTOYMINTERVAL", "ORA_HASH", "PERCENTILE_CONT", "PERCENTILE_DISC",
    "PERCENT_RANK", "RATIO_TO_REPORT", "RAWTOHEX", "REMAINDER",   "SESSIONTIMEZONE", "SOUNDEX",  "STDDEV",
    "SUBSTRB",     "SYS_CONTEXT",  "SYS_GUID",    "SYSTIMESTAMP", "TO_CLOB",     "TO_NCHAR",     "TO_TIMESTAMP",
    "TZ_OFFSET",   "UID",          "USERENV",     "VARIANCE",    "VSIZE",        "WIDTH_BUCKET", "XMLAGG",
    "XMLELEMENT",  "COLLECT",      "CARDINALITY", "COS",         "SIN",          "TAN",          "ACOS",
    "ASIN",        "ATAN",         "ATAN2",       "COSH",        "SINH",         "TANH",         "STDDEV_POP",
    "STDDEV_SAMP", "VAR_POP",      "VAR_SAMP",    "REGR_SLOPE",  "NTH_VALUE",    "TO_DSINTERVAL", "TO_YMINTERVAL",
    "CURRENT_TIMESTAMP", "TO_BINARY_DOUBLE", "TO_BINARY_FLOAT", "TRUNC_TIMESTAMP", "JSON_VALUE", "JSON_QUERY",
};

}  // namespace

// The scan does not stop at the first match, since the rows of an overloaded name may lie apart,
// as TRUNC's do. It can tell one date row from one other row; if a name had a third, one of them
// would be lost.
const Builtin* findBuiltin(std::string_view name, Kind first, bool firstKnown) {
    // Overloads differ by their first argument: the one for dates takes
    // dates only, the other one everything else.
    const Builtin* forDates = nullptr;
    const Builtin* other = nullptr;
    for (const Builtin& b : kBuiltins) {
        if (name != b.name) continue;
        (b.args[0] == A::Date && !forDates ? forDates : other) = &b;
    }
    // An unknown first argument, such as NULL, goes to the other row whatever `first` says. So
    // TO_CHAR of a known date gets the date row, and TO_CHAR of a number, a text or NULL gets the
    // number row.
    if (forDates && other) return firstKnown && first == Kind::Date ? forDates : other;
    // With a single row the first argument's kind plays no part: LAST_DAY is returned for a text
    // as well. If no row matched, both pointers are still null and so is the result.
    return forDates ? forDates : other;
}

// True for the internal '%' names too, and false for names found only in kUnimplemented.
bool isBuiltin(std::string_view name) {
    for (const Builtin& b : kBuiltins)
        if (name == b.name) return true;
    return false;
}

// Overloaded names come once per row, so a tool walking this meets TO_CHAR, TRUNC and ROUND twice,
// and the internal forms as well.
std::span<const Builtin> builtins() { return kBuiltins; }

// The set's std::less<> allows the search by string_view without building a std::string. No name
// is in both the set and the table; one that gains a row has to leave the set, or isBuiltin and
// this function would both claim it. The set is built at start-up, so this must not be called from
// the initializer of a static object in another source file.
bool isUnimplementedBuiltin(std::string_view name) { return kUnimplemented.count(name) > 0; }

}  // namespace suitedb::sql
