/*
 * Turns one Oracle statement into SQL text for a PostgreSQL server, where helper functions in the
 * schema ora supply Oracle's behaviour. translate parses the text, numbers its bind variables and
 * hands the tree to a Generator, which walks it once and builds strings from the leaves up. Each
 * piece of text travels with its type, so that coerce and meet can write out the conversions
 * Oracle makes silently. Columns are resolved through a chain of scopes, one per query block, so a
 * block's FROM items must be entered before its expressions are written. Constructs that have no
 * translation end in an Error instead of approximate SQL.
 */
#include "suitedb/sql/pg.h"

#include "../ast.h"
#include "../lexer.h"
#include "../parser.h"

#include <algorithm>
#include <functional>
#include <map>

namespace suitedb::sql::pg {

namespace {

// Types of the written expressions: Oracle's kinds, plus Null for a null
// whose type its context decides, and Bool for conditions.
enum class T { Number, Text, Date, Binary, Null, Bool };

// A piece of SQL text with the type its value has on the server. Type Null marks a bare null or a
// bind of unknown type; whoever uses it picks the type and adds the cast through coerce.
struct Typed {
    std::string sql;
    T type = T::Null;
};

[[noreturn]] void unimplemented(const std::string& what) { throw Error(3001, "unimplemented feature: " + what); }
[[noreturn]] void inconsistent(const char* expected, const char* got) {
    throw Error(932, std::string("inconsistent datatypes: expected ") + expected + " got " + got);
}

// Names a type for error texts only. Text, Null and Bool all come out as CHAR.
const char* oracleName(T t) {
    switch (t) {
    case T::Number: return "NUMBER";
    case T::Date: return "DATE";
    case T::Binary: return "BLOB";
    default: return "CHAR";
    }
}

// Gives the cast target for a type. Dates use timestamp(0) because an Oracle DATE carries a time
// of day in whole seconds, which PostgreSQL's date type would lose.
const char* pgType(T t) {
    switch (t) {
    case T::Number: return "numeric";
    case T::Date: return "timestamp(0)";
    case T::Binary: return "bytea";
    default: return "text";
    }
}

T fromKind(Kind k) {
    switch (k) {
    case Kind::Number: return T::Number;
    case Kind::Date: return T::Date;
    case Kind::Binary: return T::Binary;
    default: return T::Text;
    }
}

Kind toKind(T t) {
    switch (t) {
    case T::Number: return Kind::Number;
    case T::Date: return Kind::Date;
    case T::Binary: return Kind::Binary;
    default: return Kind::Text;
    }
}

// Changes A to Z only, independent of the locale; accented letters stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Doubles each quote, so the text it's becomes 'it''s'. Constants of the statement, including
// numbers written with a point or an exponent, go through here on their way into the SQL.
std::string quoteText(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// `e` as a value of type `to`, by Oracle's implicit conversions.
std::string coerce(const Typed& e, T to) {
    // A target of Null means that nobody knows a better type, and the text passes unchanged.
    if (e.type == to || to == T::Null) return e.sql;
    // PostgreSQL cannot always infer the type of a bare null or parameter, so the cast is written
    // out: null wanted as a number becomes (null)::numeric.
    if (e.type == T::Null) return "(" + e.sql + ")::" + pgType(to);
    if (e.type == T::Bool || to == T::Bool) unimplemented("a condition used as a value");
    if (to == T::Number && e.type == T::Text) return "ora.to_number(" + e.sql + ")";
    if (to == T::Text && (e.type == T::Number || e.type == T::Date)) return "ora.to_char(" + e.sql + ")";
    if (to == T::Date && e.type == T::Text) return "ora.date(" + e.sql + ")";
    // Reached by pairs without an implicit conversion, such as a date wanted as a number or
    // anything binary.
    inconsistent(oracleName(to), oracleName(e.type));
}

// The type two operands of a comparison meet in, as Oracle converts them.
T meet(T a, T b) {
    // An unknown type takes the other side's, and two unknown ones compare as text.
    if (a == T::Null) return b == T::Null ? T::Text : b;
    if (b == T::Null || a == b) return a;
    // Text gives way to the number or the date, not the reverse: comparing a text column with 10
    // converts the column with ora.to_number, so '010' equals 10.
    if ((a == T::Number && b == T::Text) || (a == T::Text && b == T::Number)) return T::Number;
    if ((a == T::Date && b == T::Text) || (a == T::Text && b == T::Date)) return T::Date;
    inconsistent(oracleName(a), oracleName(b));
}

// Parameter types of the suite's routines on the server (packages.sql).
struct Routine {
    // The oracle name must be upper case with its full qualifier, because findRoutine compares it
    // exactly with an upper-cased name. The order of args is the order of the call.
    const char* oracle;
    const char* server;
    std::vector<T> args;
    T result;  // Null: a procedure
    // Zero means that all arguments are required. Only a routine with optional trailing arguments
    // sets it: 3 with six parameters allows three to six.
    std::size_t minArgs = 0;
};

// Built once on first use and never changed, so the pointers that findRoutine returns stay valid.
const std::vector<Routine>& routines() {
    static const std::vector<Routine> list = {
        {"KORVA.SET_NLS_PARAMETERS", "korva.set_nls_parameters", {}, T::Null},
        {"KORVA.PKG_KORVA.SET_EMPRESA", "korva__pkg_korva.set_empresa", {T::Number}, T::Null},
        {"KORVA.PKG_KORVA.GET_EMPRESA", "korva__pkg_korva.get_empresa", {}, T::Number},
        {"KORVA.PKG_ERRO.MENSAGEM_ERRO", "korva__pkg_erro.mensagem_erro", {T::Text}, T::Text},
        {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
         "korva_fis__pkg_inconsistencia_contabil.grava_inconsistencia", {}, T::Null},
        {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
         "korva_fis__pkg_inconsistencia_contabil.zera_inconsistencia", {}, T::Null},
        {"KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL", "korva_fis__pkg_conta_contabil.nivel", {T::Text}, T::Number},
        {"KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", "korva_fis__pkg_conta_contabil.possui_filhos", {T::Number},
         T::Number},
        {"KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR", "korva_fis__pkg_conta_contabil.saldo_anterior",
         {T::Number, T::Date, T::Number, T::Number, T::Number, T::Number}, T::Number, 3},
        {"KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO", "korva_fis__pkg_conta_contabil.classificacao", {T::Text},
         T::Number},
        {"KORVA_FIS.PKG_CONTABILIZACAO.VERIFICA_LIBERACAO", "korva_fis__pkg_contabilizacao.verifica_liberacao",
         {T::Number, T::Date}, T::Text},
    };
    return list;
}

// Joins the name's parts with dots and looks for the whole, so a call that leaves out the schema
// is not found. Null means no such routine.
const Routine* findRoutine(const std::vector<std::string>& parts) {
    std::string name;
    for (const auto& p : parts) name += (name.empty() ? "" : ".") + upperAscii(p);
    for (const Routine& r : routines())
        if (name == r.oracle) return &r;
    return nullptr;
}

struct SourceColumn {
    std::string name;
    T type;
    // Already carries the generated alias, for example t1.codigo, so it can be put into any
    // expression that sees the source.
    std::string ref;  // how the statement's text reaches it
};

// One table, inline view or DUAL in a FROM clause, with what is needed to find its columns and to
// write it, possibly later as a left join.
struct Source {
    std::string qualifier;  // alias, else the table's own name
    std::string table;      // full Oracle name of a table named without alias, "" otherwise
    std::vector<SourceColumn> columns;
    std::string sql;        // the FROM item
    bool outer = false;     // marked with (+)
    std::string anchor;     // a value of each row that is never null, when the source has one
    std::vector<std::string> on;  // its (+) conditions
};

struct Scope {
    Scope* parent = nullptr;
    std::vector<Source> sources;
    // Counts resolved references, also those made from subqueries further in. Comparing it before
    // and after some expressions are written tells whether they used a column of this block.
    int localRefs = 0;  // columns of these sources written so far
};

// A selected value; the text calls it c1, c2... by position, as Oracle's
// names may be long or repeated.
struct Output {
    std::string name;
    Typed value;
};

struct QueryOut {
    std::string sql;
    std::vector<Output> columns;
};

class Generator {
public:
    // The names are copied, but the catalog and the types are kept by reference and must outlive
    // the generator.
    Generator(const Catalog& catalog, std::vector<std::string> names, const std::vector<std::optional<Kind>>& types)
        : m_catalog(catalog), m_names(std::move(names)), m_types(types) {}

    // Chooses the translation by statement type. Steps holds the SQL to run in order; all steps
    // share the parameter list set first, so $2 means the same bind in each of them.
    Translation statement(Stmt& s) {
        Translation t;
        t.paramNames = m_names;
        switch (s.type) {
        case Stmt::Type::Query: {
            QueryOut q = query(*s.query, nullptr);
            t.type = Translation::Type::Query;
            t.steps.push_back(q.sql);
            // The server's columns are called c1, c2 and so on, so Oracle's names and kinds are
            // handed over beside the text, in the same order.
            for (const auto& c : q.columns) t.columns.push_back({c.name, toKind(c.value.type)});
            break;
        }
        case Stmt::Type::Insert:
        case Stmt::Type::Update:
        case Stmt::Type::Delete:
            t.type = Translation::Type::Dml;
            t.steps.push_back(dml(s));
            break;
        case Stmt::Type::Block:
        case Stmt::Type::Call:
            t.type = Translation::Type::Block;
            block(s, t.steps);
            break;
        case Stmt::Type::SetRole:
            t.type = Translation::Type::SetRole;
            // Role and password travel in fields of their own and are the two parameters of the
            // call; they do not enter the SQL text.
            t.role = s.role;
            t.rolePassword = s.password;
            t.steps.push_back("select korva.habilitar_papel($1, $2)");
            break;
        case Stmt::Type::Nothing:
            t.type = Translation::Type::Nothing;
            break;
        }
        return t;
    }

private:
    // --- statements ---

    void block(Stmt& s, std::vector<std::string>& steps) {
        // Flattens nested blocks: the statements of an inner BEGIN ... END are added in place, one
        // step each, in written order. A statement of type Nothing adds no step.
        if (s.type == Stmt::Type::Block) {
            for (auto& b : s.body) block(*b, steps);
        } else if (s.type == Stmt::Type::Call) {
            // The scope has no sources, so an argument that names a column is an error.
            Scope scope;
            Typed call = routineCall(*s.call, scope, true);
            steps.push_back("select " + call.sql);
        } else if (s.type == Stmt::Type::Insert || s.type == Stmt::Type::Update || s.type == Stmt::Type::Delete) {
            steps.push_back(dml(s));
        } else if (s.type != Stmt::Type::Nothing) {
            unimplemented("this statement in a PL/SQL block");
        }
    }

    const Table& table(const std::vector<std::string>& parts) {
        // Tables must be written with their schema. A name of one part gets the same error as an
        // unknown table, since there is no current schema to complete it.
        if (parts.size() != 2) throw Error(942, "table or view does not exist");
        const Table* t = m_catalog.find(upperAscii(parts[0]) + "." + upperAscii(parts[1]));
        if (!t) throw Error(942, "table or view does not exist");
        return *t;
    }

    // Writes INSERT, UPDATE or DELETE. For the last two the target is the only source in scope;
    // the values of an INSERT see no source, so they cannot name columns.
    std::string dml(Stmt& s) {
        const Table& target = table(s.target->nameParts);
        Scope scope;
        Source src;
        src.qualifier = s.target->alias.empty() ? upperAscii(s.target->nameParts.back()) : s.target->alias;
        src.table = upperAscii(s.target->nameParts[0]) + "." + upperAscii(s.target->nameParts[1]);
        const std::string alias = nextAlias();
        for (const auto& c : target.columns) src.columns.push_back({c.name, fromKind(c.type), alias + "." + lower(c.name)});
        // Finds a target column by exact name and gives the reference the caller uses for both its
        // name and its type.
        auto columnOf = [&](const std::string& name) -> const Column& {
            for (const auto& c : target.columns)
                if (c.name == name) return c;
            throw Error(904, "\"" + name + "\": invalid identifier");
        };
        if (s.type == Stmt::Type::Insert) {
            std::vector<std::string> cols = s.columns;
            // Without a column list the table's columns are used in catalog order, and the list is
            // written out, so the result does not depend on the column order on the server.
            if (cols.empty())
                for (const auto& c : target.columns) cols.push_back(c.name);
            std::string sql = "insert into " + target.sqlName + " (";
            for (std::size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + lower(columnOf(cols[i]).name);
            sql += ") ";
            if (s.query) {
                QueryOut q = query(*s.query, nullptr);
                // The count is compared before columns[i] is read below. Two target columns and a
                // one-column query give 947; three columns give 913.
                if (q.columns.size() != cols.size()) throw Error(q.columns.size() < cols.size() ? 947 : 913,
                                                                 q.columns.size() < cols.size() ? "not enough values"
                                                                                                : "too many values");
                sql += "select ";
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    // Conversions need a name for each value, so the query is wrapped as q and its
                    // columns are reached by position as q.c1, q.c2. The wrapper also leaves a
                    // DISTINCT or ORDER BY inside untouched.
                    Typed v{"q.c" + std::to_string(i + 1), q.columns[i].value.type};
                    sql += (i ? ", " : "") + coerce(v, fromKind(columnOf(cols[i]).type));
                }
                sql += " from (" + q.sql + ") q";
            } else {
                if (s.values.size() != cols.size()) throw Error(s.values.size() < cols.size() ? 947 : 913,
                                                                s.values.size() < cols.size() ? "not enough values"
                                                                                              : "too many values");
                sql += "values (";
                for (std::size_t i = 0; i < cols.size(); ++i)
                    sql += (i ? ", " : "") + coerce(expr(*s.values[i], scope), fromKind(columnOf(cols[i]).type));
                sql += ")";
            }
            return sql;
        }
        scope.sources.push_back(src);
        if (s.type == Stmt::Type::Update) {
            std::string sql = "update " + target.sqlName + " " + alias + " set ";
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                const Column& c = columnOf(upperAscii(s.columns[i]));
                // The column left of the equals sign is written without alias, because PostgreSQL
                // does not allow one there. The expression on the right does use it.
                sql += (i ? ", " : "") + lower(c.name) + " = " + coerce(expr(*s.values[i], scope), fromKind(c.type));
            }
            if (s.where) sql += " where " + condition(*s.where, scope);
            return sql;
        }
        std::string sql = "delete from " + target.sqlName + " " + alias;
        if (s.where) sql += " where " + condition(*s.where, scope);
        return sql;
    }

    // --- queries ---

    struct BlockOut {
        // The select list is kept apart from the rest so that blockSql can write the block again
        // with other casts.
        std::vector<Output> items;
        std::string rest;  // FROM ... HAVING
        bool distinct = false;
        // The value -1 means no limit; 0 is a real limit that returns no rows.
        long long limit = -1;
        // Outlives selectBlock so that ORDER BY can still resolve columns that were not selected.
        Scope scope;
    };

    // Translates a query, and parent is the scope its columns may reach outward, null at the top.
    // The result's columns have a known type: a bare null is made text in both paths below.
    QueryOut query(Query& q, Scope* parent) {
        // The common case, one plain SELECT. It stays a single SELECT so that ORDER BY can use any
        // column of its tables.
        if (q.terms.size() == 1 && q.terms[0].block) {
            BlockOut b = selectBlock(*q.terms[0].block, parent);
            QueryOut out;
            out.columns = b.items;
            for (auto& c : out.columns)
                if (c.value.type == T::Null) c.value = {"(" + c.value.sql + ")::text", T::Text};
            out.sql = blockSql(b, out.columns);
            if (!q.orderBy.empty()) {
                // With a limit the block must be cut first and sorted afterwards, so it becomes a
                // subquery. The outer level sees only c1, c2 and so on, which is why only output
                // columns can be sorted by in this case.
                if (b.limit >= 0) {
                    // ROWNUM numbers the rows before ORDER BY sorts them.
                    out.sql = "select * from (" + out.sql + ") q order by " + orderOutputs(q.orderBy, out.columns, "q.");
                } else {
                    out.sql += " order by " + orderBlock(q.orderBy, b, out.columns);
                }
            }
            return out;
        }
        // Set operations: each term's columns meet in one type.
        std::vector<QueryOut> terms;
        for (auto& term : q.terms) {
            if (term.block) {
                BlockOut b = selectBlock(*term.block, parent);
                QueryOut t;
                t.columns = b.items;
                t.sql = blockSql(b, b.items);  // written again once the types are known
                terms.push_back(t);
                // Terms are kept until the column types are known from all of them. The list is a
                // stack shared with nested queries, which remove their own entries before they
                // return.
                m_blocks.push_back(std::move(b));
            } else {
                terms.push_back(query(*term.nested, parent));
                // An empty entry keeps the stack in step with terms. Its empty item list later
                // says that this term has finished text and no block to write again.
                m_blocks.emplace_back();
            }
        }
        std::vector<Output> cols = terms[0].columns;
        for (std::size_t i = 1; i < terms.size(); ++i) {
            // Must come before the loop over columns, which indexes each term by the first one's
            // count.
            if (terms[i].columns.size() != cols.size())
                throw Error(1789, "query block has incorrect number of result columns");
            for (std::size_t c = 0; c < cols.size(); ++c) {
                T a = cols[c].value.type, b = terms[i].columns[c].value.type;
                // The first known type wins. Null, then a number, gives number; a number, then
                // text, is error 1790, because set operations convert nothing but nulls.
                if (a == T::Null) cols[c].value.type = b;
                else if (b != T::Null && a != b) throw Error(1790, "expression must have same datatype as corresponding expression");
            }
        }
        for (auto& c : cols)
            if (c.value.type == T::Null) c.value.type = T::Text;
        std::string sql;
        // This query's terms are the last entries of the stack. Computed only now, after nested
        // queries have cleaned up behind them.
        std::size_t first = m_blocks.size() - terms.size();
        for (std::size_t i = 0; i < terms.size(); ++i) {
            BlockOut& b = m_blocks[first + i];
            std::string termSql;
            if (!b.items.empty()) {
                std::vector<Output> typed = b.items;
                // Casts are taken from the original items, so a null in one term gets the type
                // found in another: null beside a number column becomes (null)::numeric.
                for (std::size_t c = 0; c < typed.size(); ++c)
                    typed[c].value = {coerce(b.items[c].value, cols[c].value.type), cols[c].value.type};
                termSql = blockSql(b, typed);
            } else {
                termSql = terms[i].sql;
            }
            if (i) {
                // PostgreSQL calls MINUS except; the other operators differ from the stored names
                // only in case.
                std::string op = q.ops[i - 1] == "MINUS" ? "except" : lower(q.ops[i - 1]);
                sql += " " + op + " ";
            }
            sql += "(" + termSql + ")";
        }
        // Drops this query's entries and restores the stack for the enclosing one.
        m_blocks.resize(first);
        QueryOut out;
        out.columns = cols;
        // An ORDER BY wraps the whole operation as q, so its columns are reached by position
        // there. Names come from the first term.
        for (std::size_t c = 0; c < cols.size(); ++c) out.columns[c].value.sql = "q.c" + std::to_string(c + 1);
        out.sql = sql;
        if (!q.orderBy.empty())
            out.sql = "select * from (" + sql + ") q order by " + orderOutputs(q.orderBy, out.columns, "q.");
        return out;
    }

    std::string blockSql(const BlockOut& b, const std::vector<Output>& items) {
        std::string sql = b.distinct ? "select distinct " : "select ";
        // Columns are named by position: the second item is always c2. The rest of the generator
        // relies on these names to reach into a subquery.
        for (std::size_t i = 0; i < items.size(); ++i)
            sql += (i ? ", " : "") + items[i].value.sql + " as c" + std::to_string(i + 1);
        sql += b.rest;
        if (b.limit >= 0) sql += " limit " + std::to_string(b.limit);
        return sql;
    }

    // Sort keys of one value: text sorts as the embedded database sorts it,
    // letters apart from case and accents first, then accents, then case.
    std::string sortKeys(const Typed& v, const OrderItem& item) {
        std::string dir = item.desc ? " desc" : "";
        if (item.nulls == 1) dir += " nulls first";
        if (item.nulls == 2) dir += " nulls last";
        // Other types need one key. Text gets three in a row, each with the same direction and
        // null placement, so that a later key only breaks ties of the earlier ones.
        if (v.type != T::Text) return v.sql + dir;
        return "ora.sort1(" + v.sql + ") collate \"C\"" + dir + ", ora.sort2(" + v.sql + ") collate \"C\"" + dir +
               ", (" + v.sql + ") collate \"C\"" + dir;
    }

    // ORDER BY of a query over its own output columns only.
    std::string orderOutputs(std::vector<OrderItem>& items, const std::vector<Output>& cols, const std::string& prefix) {
        std::string sql;
        for (auto& item : items) {
            const Output* hit = outputFor(*item.expr, cols);
            if (!hit) unimplemented("ORDER BY of an expression here");
            // The hit points into cols, so its distance from the start gives the position: the
            // second column becomes prefix plus c2.
            Typed v{prefix + "c" + std::to_string(hit - cols.data() + 1), hit->value.type};
            sql += (sql.empty() ? "" : ", ") + sortKeys(v, item);
        }
        return sql;
    }

    // Finds the output column an ORDER BY item means, by position or by name. Null leaves the item
    // to be handled as an expression.
    const Output* outputFor(Expr& e, const std::vector<Output>& cols) {
        if (e.op == Op::Number && e.text.find_first_not_of("0123456789") == std::string::npos) {
            // Nine digits always fit, so stoul cannot overflow; a longer number is cut but is
            // normally still far beyond the column count. ORDER BY 2 gives cols[1], and 0 is
            // refused.
            std::size_t n = std::stoul(e.text.substr(0, 9));
            if (n < 1 || n > cols.size()) throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
            return &cols[n - 1];
        }
        if (e.op == Op::Name && e.parts.size() == 1)
            for (const auto& c : cols)
                if (c.name == e.parts[0]) return &c;
        return nullptr;
    }

    // Sorts inside the block itself. Output names come first, so an alias hides a table column of
    // the same name; anything else is translated as an expression in the block's scope.
    std::string orderBlock(std::vector<OrderItem>& items, BlockOut& b, const std::vector<Output>& cols) {
        std::string sql;
        for (auto& item : items) {
            Typed v;
            if (const Output* hit = outputFor(*item.expr, cols))
                v = hit->value;
            else
                v = expr(*item.expr, b.scope);
            if (v.type == T::Null) v.type = T::Text;
            sql += (sql.empty() ? "" : ", ") + sortKeys(v, item);
        }
        return sql;
    }

    // Writes one FROM item into from and enters its sources in the scope. A join enters two or
    // more, anything else exactly one, which selectBlock uses to tell them apart.
    void addSource(TableRef& ref, Scope& scope, std::string& from) {
        if (ref.type == TableRef::Type::Join) {
            std::string left, right;
            addSource(*ref.left, scope, left);
            addSource(*ref.right, scope, right);
            std::string type = ref.joinType == "CROSS" ? "cross join" : lower(ref.joinType) + " join";
            from = "(" + left + " " + type + " " + right;
            // Both sides are entered before the condition is written, because it names columns of
            // either. The parentheses around the result keep nested joins grouped as they were
            // parsed.
            if (ref.on) from += " on " + condition(*ref.on, scope);
            from += ")";
            return;
        }
        Source s;
        const std::string alias = nextAlias();
        if (ref.type == TableRef::Type::Derived) {
            // Gets the parent scope and not this one, so an inline view cannot see its neighbours
            // in the same FROM.
            QueryOut q = query(*ref.query, scope.parent);
            s.qualifier = ref.alias;
            // Outside the view a column has its Oracle name, while the text uses the position: the
            // first one is t3.c1 if the alias is t3.
            for (std::size_t i = 0; i < q.columns.size(); ++i)
                s.columns.push_back({q.columns[i].name, q.columns[i].value.type, alias + ".c" + std::to_string(i + 1)});
            s.sql = "(" + q.sql + ") " + alias;
        } else if (ref.nameParts.size() == 1 && upperAscii(ref.nameParts[0]) == "DUAL") {
            s.qualifier = ref.alias.empty() ? "DUAL" : ref.alias;
            s.columns.push_back({"DUMMY", T::Text, alias + ".dummy"});
            s.sql = "(select 'X'::text as dummy) " + alias;
            s.anchor = alias + ".dummy";
        } else {
            const Table& t = table(ref.nameParts);
            s.qualifier = ref.alias.empty() ? upperAscii(ref.nameParts.back()) : ref.alias;
            // Set only without an alias, because an alias hides the table's full name from
            // references.
            if (ref.alias.empty()) s.table = upperAscii(ref.nameParts[0]) + "." + upperAscii(ref.nameParts[1]);
            for (const auto& c : t.columns) s.columns.push_back({c.name, fromKind(c.type), alias + "." + lower(c.name)});
            s.sql = t.sqlName + " " + alias;
            // ctid is a system column that a stored row always has, unlike the table's own
            // columns, which may be null.
            s.anchor = alias + ".ctid";
        }
        from = s.sql;
        scope.sources.push_back(std::move(s));
    }

    // Splits a condition into the parts joined by AND, through nested And nodes, so each can be
    // treated on its own. An OR stays whole.
    static void conjuncts(Expr* e, std::vector<Expr*>& out) {
        if (e->op == Op::And) {
            for (auto& a : e->args) conjuncts(a.get(), out);
        } else {
            out.push_back(e);
        }
    }

    // The qualifier of the source that a condition marks with (+), or "".
    static void outerMarks(Expr& e, std::vector<std::vector<std::string>>& marked) {
        // Collects the names that carry the mark, walking down the arguments. Subqueries hang on
        // another member and are not entered.
        if (e.op == Op::Name && e.outerMark) marked.push_back(e.parts);
        for (auto& a : e.args) outerMarks(*a, marked);
    }

    // A limit that a ROWNUM condition sets, or -1 when `e` is none.
    long long rownumLimit(Expr& e) {
        if (e.op != Op::Compare || e.args.size() != 2) return -1;
        Expr* a = e.args[0].get();
        Expr* b = e.args[1].get();
        std::string op = e.text;
        auto isRownum = [](Expr* x) { return x->op == Op::Name && x->parts.size() == 1 && x->parts[0] == "ROWNUM"; };
        // Turns the comparison round so that ROWNUM is on the left: "10 >= ROWNUM" is read as
        // "ROWNUM <= 10".
        if (isRownum(b) && !isRownum(a)) {
            std::swap(a, b);
            op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
        }
        if (!isRownum(a)) return -1;
        if (b->op != Op::Number || b->text.find_first_not_of("0123456789") != std::string::npos)
            unimplemented("ROWNUM compared with anything but a whole number");
        // Fifteen digits fit a long long, so stoll cannot throw for size.
        long long n = std::stoll(b->text.substr(0, 15));
        // ROWNUM counts the rows handed out, so the first row must pass for a second to exist. "=
        // 1" gives one row and "= 5" none; "< 11" gives 10.
        if (op == "=") return n == 1 ? 1 : 0;
        if (op == "<=") return n < 0 ? 0 : n;
        if (op == "<") return n < 1 ? 0 : n - 1;
        unimplemented("ROWNUM " + op);
    }

    // Translates one SELECT without its ORDER BY. The order matters: sources first, then the
    // conditions, which decide what is outer joined, then the FROM text, and the select list last.
    BlockOut selectBlock(Block& block, Scope* parent) {
        BlockOut b;
        b.scope.parent = parent;
        b.distinct = block.distinct;
        // Each FROM item with its source, or npos for a join of ANSI syntax.
        std::vector<std::pair<std::string, std::size_t>> froms;
        for (auto& ref : block.from) {
            std::string f;
            std::size_t first = b.scope.sources.size();
            addSource(*ref, b.scope, f);
            // One new source means a plain item, which may yet move to a left join. A join syntax
            // item adds several and stays where it is.
            froms.push_back({f, b.scope.sources.size() == first + 1 ? first : std::string::npos});
        }
        std::vector<Expr*> conds;
        if (block.where) conjuncts(block.where.get(), conds);
        std::vector<std::string> where;
        for (Expr* c : conds) {
            // Only a ROWNUM test that stands alone between ANDs becomes a limit. Inside an OR it
            // reaches name, which refuses it.
            long long limit = rownumLimit(*c);
            if (limit >= 0) {
                // The smallest of several limits wins. The condition itself is dropped from WHERE.
                b.limit = b.limit < 0 ? limit : std::min(b.limit, limit);
                continue;
            }
            std::vector<std::vector<std::string>> marked;
            outerMarks(*c, marked);
            if (marked.empty()) {
                where.push_back(condition(*c, b.scope));
                continue;
            }
            Source* target = nullptr;
            for (const auto& parts : marked) {
                Source* s = sourceOfColumn(parts, b.scope);
                if (!s) throw Error(904, "invalid identifier");
                // The pointers are comparable because no source is added to the scope any more, so
                // the vector does not move.
                if (target && target != s) throw Error(1468, "a predicate may reference only one outer-joined table");
                target = s;
            }
            target->outer = true;
            // The whole condition goes to the join, also when it compares with a constant:
            // "B.TIPO(+) = 1" must limit the rows joined, as in WHERE it would remove the rows
            // without a match.
            target->on.push_back(condition(*c, b.scope));
        }
        std::string from;
        bool any = false;
        for (const auto& [sql, index] : froms) {
            // Sources marked with (+) are left out of the cross joins and added after them. "A, B,
            // C" with B marked becomes A cross join C left join B, so B's condition may name A as
            // well as C.
            if (index != std::string::npos && b.scope.sources[index].outer) continue;
            from += (any ? " cross join " : "") + sql;
            any = true;
        }
        for (const Source& s : b.scope.sources) {
            if (!s.outer) continue;
            // A left join needs something on its left, and nothing is left if all items are
            // marked.
            if (!any) unimplemented("an outer join without an inner table");
            std::string on;
            for (const auto& c : s.on) on += (on.empty() ? "" : " and ") + c;
            from += " left join " + s.sql + " on " + on;
        }
        if (!froms.empty()) b.rest = " from " + from;
        if (!where.empty()) {
            b.rest += " where ";
            for (std::size_t i = 0; i < where.size(); ++i) b.rest += (i ? " and " : "") + where[i];
        }
        if (!block.groupBy.empty()) {
            b.rest += " group by ";
            for (std::size_t i = 0; i < block.groupBy.size(); ++i)
                b.rest += (i ? ", " : "") + expr(*block.groupBy[i], b.scope).sql;
        }
        if (block.having) b.rest += " having " + condition(*block.having, b.scope);

        for (auto& item : block.items) {
            if (item.star) {
                bool found = false;
                for (const Source& s : b.scope.sources) {
                    // Without a qualifier the star takes the columns of all sources, in FROM
                    // order; with one, only those that match. They are added with their own types.
                    if (!item.starQualifier.empty() && !matchesQualifier(s, item.starQualifier)) continue;
                    found = true;
                    for (const auto& c : s.columns) b.items.push_back({c.name, {c.ref, c.type}});
                }
                if (!found) throw Error(904, "invalid identifier");
                continue;
            }
            Typed v = expr(*item.expr, b.scope);
            if (v.type == T::Bool) unimplemented("a condition as a selected value");
            std::string name;
            // The result name follows Oracle: the alias, else the last part of a column's name,
            // else the expression's text as the parser kept it.
            if (item.hasAlias) name = item.alias;
            else if (item.expr->op == Op::Name) name = item.expr->parts.back();
            else name = item.sourceName;
            b.items.push_back({name, v});
        }
        return b;
    }

    static bool matchesQualifier(const Source& s, const std::vector<std::string>& q) {
        if (q.size() == 1) return s.qualifier == q[0];
        // "SCHEMA.T" fits only a table written without an alias. With "FROM S.T X" the reference
        // must be X.COL, and S.T.COL finds nothing.
        if (q.size() == 2) return !s.table.empty() && s.table == upperAscii(q[0]) + "." + upperAscii(q[1]);
        return false;
    }

    // The source that a column reference names, in the innermost scope that
    // has it; null when no source has it.
    Source* sourceOfColumn(const std::vector<std::string>& parts, Scope& scope) {
        // The last part is the column and the parts before it the qualifier, so parts must not be
        // empty.
        std::vector<std::string> qualifier(parts.begin(), parts.end() - 1);
        const std::string& col = parts.back();
        // Goes from the inner block outwards and stops at the first that has the column. Two
        // sources of one block with the same column are an error, while an inner column simply
        // hides an outer one.
        for (Scope* sc = &scope; sc; sc = sc->parent) {
            Source* hit = nullptr;
            for (Source& s : sc->sources) {
                if (!qualifier.empty() && !matchesQualifier(s, qualifier)) continue;
                for (const auto& c : s.columns)
                    if (c.name == col) {
                        if (hit && hit != &s) throw Error(918, "column ambiguously defined");
                        hit = &s;
                    }
            }
            if (hit) {
                // Counted in the scope that owns the column, not the one that asked; call depends
                // on this to recognise aggregates over outer columns.
                ++sc->localRefs;
                return hit;
            }
        }
        return nullptr;
    }

    // --- expressions ---

    std::string condition(Expr& e, Scope& scope) {
        Typed t = expr(e, scope);
        if (t.type != T::Bool) throw Error(920, "invalid relational operator");
        return t.sql;
    }

    Typed bind(const Expr& e) {
        std::string key = upperAscii(e.text);
        // The position in the list gives the parameter number, and a name used twice gives the
        // same one both times. Case does not matter.
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (upperAscii(m_names[i]) == key) {
                std::string n = "$" + std::to_string(i + 1);
                // The list of types may be shorter than the names or have gaps. Such a bind stays
                // of type Null and gets its cast from where it is used.
                if (i < m_types.size() && m_types[i]) {
                    T t = fromKind(*m_types[i]);
                    return {n + "::" + pgType(t), t};
                }
                return {n, T::Null};
            }
        throw Error(1036, "illegal variable name/number");
    }

    // Columns come before built-in names, so a column called USER hides the function. A name found
    // in none of the sources may still be a routine called without parentheses.
    Typed name(Expr& e, Scope& scope) {
        if (Source* s = sourceOfColumn(e.parts, scope)) {
            for (const auto& c : s->columns)
                if (c.name == e.parts.back()) return {c.ref, c.type};
        }
        if (e.parts.size() == 1) {
            const std::string& n = e.parts[0];
            if (n == "SYSDATE") return {"ora.sysdate()", T::Date};
            if (n == "USER") return {"ora.usuario()", T::Text};
            if (n == "ROWNUM") unimplemented("ROWNUM outside a limit of rows");
        }
        if (findRoutine(e.parts)) return routineCall(e, scope, false);
        throw Error(904, "\"" + e.parts.back() + "\": invalid identifier");
    }

    Typed routineCall(Expr& e, Scope& scope, bool asStatement) {
        const Routine* r = findRoutine(e.parts);
        if (!r) throw Error(6550, "PLS-00201: identifier '" + e.parts.back() + "' must be declared");
        // A procedure is allowed only as a statement and a function only inside an expression; the
        // two misuses have different Oracle errors.
        if ((r->result == T::Null) != asStatement)
            throw Error(asStatement ? 6550 : 904, asStatement ? "PLS-00221: not a procedure" : "invalid identifier");
        // The lower bound is minArgs if set, else the full parameter count. With six parameters
        // and a minimum of 3, two arguments are refused and four accepted.
        if (e.args.size() > r->args.size() || e.args.size() < std::max(r->minArgs, r->minArgs ? 0 : r->args.size()))
            throw Error(6553, "PLS-306: wrong number or types of arguments in call to '" + e.parts.back() + "'");
        std::string sql = std::string(r->server) + "(";
        // Each argument is converted to the declared parameter type, so the server finds the
        // routine without guessing among types. The count was checked above, which keeps
        // r->args[i] in range.
        for (std::size_t i = 0; i < e.args.size(); ++i) sql += (i ? ", " : "") + coerce(expr(*e.args[i], scope), r->args[i]);
        return {sql + ")", r->result == T::Null ? T::Text : r->result};
    }

    std::vector<Typed> args(Expr& e, Scope& scope) {
        std::vector<Typed> out;
        for (auto& a : e.args) {
            // The star of COUNT(*) passes as plain text, and call tests for it by that text.
            if (a->op == Op::Star) {
                out.push_back({"*", T::Number});
                continue;
            }
            Typed t = expr(*a, scope);
            if (t.type == T::Bool) unimplemented("a condition as an argument");
            out.push_back(t);
        }
        return out;
    }

    // Writes one expression and returns its type. Operators put parentheses around their result,
    // so the caller can set it beside any other operator without regard to precedence.
    Typed expr(Expr& e, Scope& scope) {
        switch (e.op) {
        case Op::Number:
            // The cast keeps arithmetic decimal as in Oracle. Without it PostgreSQL would divide
            // integers, and 1 / 2 would give 0 instead of 0.5. Other spellings such as 1.5 are
            // quoted first.
            if (e.text.find_first_not_of("0123456789") == std::string::npos) return {e.text + "::numeric", T::Number};
            return {quoteText(e.text) + "::numeric", T::Number};
        case Op::String: return {quoteText(e.text) + "::text", T::Text};
        case Op::DateLit: return {quoteText(e.text) + "::timestamp(0)", T::Date};
        case Op::Null: return {"null", T::Null};
        case Op::Bind: return bind(e);
        case Op::Name: return name(e, scope);
        case Op::Neg: {
            Typed a = expr(*e.args[0], scope);
            return {"(-" + coerce(a, T::Number) + ")", T::Number};
        }
        case Op::Arith: return arith(e, scope);
        case Op::Concat: {
            // Oracle treats null as an empty string when joining and an empty result as null.
            // PostgreSQL's concat skips nulls, where || would return null, and nullif turns the
            // empty result into null.
            std::string sql = "nullif(concat(";
            for (std::size_t i = 0; i < e.args.size(); ++i) sql += (i ? ", " : "") + coerce(expr(*e.args[i], scope), T::Text);
            return {sql + "), '')", T::Text};
        }
        case Op::Compare: {
            Typed a = expr(*e.args[0], scope), b = expr(*e.args[1], scope);
            // Both sides are brought to one type before they are compared, so the server never has
            // to choose a conversion. Oracle's other spellings of "not equal" become <>.
            T t = meet(a.type, b.type);
            std::string op = e.text == "!=" || e.text == "^=" ? "<>" : e.text;
            return {"(" + coerce(a, t) + " " + op + " " + coerce(b, t) + ")", T::Bool};
        }
        case Op::And:
        case Op::Or: {
            std::string sql = "(";
            for (std::size_t i = 0; i < e.args.size(); ++i)
                sql += (i ? (e.op == Op::And ? " and " : " or ") : "") + condition(*e.args[i], scope);
            return {sql + ")", T::Bool};
        }
        case Op::Not: return {"(not " + condition(*e.args[0], scope) + ")", T::Bool};
        case Op::IsNull: {
            Typed a = expr(*e.args[0], scope);
            return {"(" + a.sql + (e.negated ? " is not null)" : " is null)"), T::Bool};
        }
        case Op::Like: {
            Typed a = expr(*e.args[0], scope), p = expr(*e.args[1], scope);
            std::string sql = "(" + coerce(a, T::Text) + (e.negated ? " not like " : " like ") + coerce(p, T::Text);
            // Oracle has no escape character unless one is given.
            sql += e.args.size() > 2 ? " escape " + coerce(expr(*e.args[2], scope), T::Text) : " escape ''";
            return {sql + ")", T::Bool};
        }
        case Op::Between: {
            Typed a = expr(*e.args[0], scope), lo = expr(*e.args[1], scope), hi = expr(*e.args[2], scope);
            // One type must serve all three operands. A text column between two numbers is
            // compared as a number throughout.
            T t = meet(meet(a.type, lo.type), hi.type);
            return {"(" + coerce(a, t) + (e.negated ? " not between " : " between ") + coerce(lo, t) + " and " +
                        coerce(hi, t) + ")",
                    T::Bool};
        }
        case Op::InList: {
            Typed a = expr(*e.args[0], scope);
            std::vector<Typed> items;
            T t = a.type;
            for (std::size_t i = 1; i < e.args.size(); ++i) {
                items.push_back(expr(*e.args[i], scope));
                // The type is found over the whole list before anything is written. In "X IN ('1',
                // 2)" with a text X the number decides, and X as well as '1' are converted.
                t = meet(t, items.back().type);
            }
            std::string sql = "(" + coerce(a, t) + (e.negated ? " not in (" : " in (");
            for (std::size_t i = 0; i < items.size(); ++i) sql += (i ? ", " : "") + coerce(items[i], t);
            return {sql + "))", T::Bool};
        }
        case Op::InQuery: {
            Typed a = expr(*e.args[0], scope);
            QueryOut q = query(*e.query, &scope);
            if (q.columns.size() != 1) throw Error(913, "too many values");
            T qt = q.columns[0].value.type;
            T t = meet(a.type, qt);
            std::string sub = q.sql;
            // When the subquery's column needs a conversion it is wrapped and converted as q.c1.
            // If it already has the common type, the text is used as it is.
            if (t != qt) sub = "select " + coerce({"q.c1", qt}, t) + " from (" + sub + ") q";
            return {"(" + coerce(a, t) + (e.negated ? " not in (" : " in (") + sub + "))", T::Bool};
        }
        case Op::Exists: {
            QueryOut q = query(*e.query, &scope);
            return {std::string(e.negated ? "(not exists (" : "(exists (") + q.sql + "))", T::Bool};
        }
        case Op::Case: return caseExpr(e, scope);
        case Op::Call: return call(e, scope);
        case Op::Subquery: {
            QueryOut q = query(*e.query, &scope);
            if (q.columns.size() != 1) throw Error(913, "too many values");
            return {"(" + q.sql + ")", q.columns[0].value.type};
        }
        case Op::Star: throw Error(936, "missing expression");
        }
        throw Error(936, "missing expression");
    }

    Typed arith(Expr& e, Scope& scope) {
        Typed a = expr(*e.args[0], scope), b = expr(*e.args[1], scope);
        const std::string& op = e.text;
        if (a.type == T::Date || b.type == T::Date) {
            // Oracle counts dates in days, so a number added becomes that many times one day: date
            // + 0.5 is twelve hours later. The result is rounded to seconds again.
            if (op == "+" && a.type == T::Date && b.type != T::Date)
                return {"(" + a.sql + " + " + coerce(b, T::Number) + " * interval '1 day')::timestamp(0)", T::Date};
            if (op == "+" && b.type == T::Date && a.type != T::Date)
                return {"(" + b.sql + " + " + coerce(a, T::Number) + " * interval '1 day')::timestamp(0)", T::Date};
            // The difference is an interval on the server and a number of days in Oracle. 43200
            // seconds divided by 86400 give 0.5.
            if (op == "-" && a.type == T::Date && b.type == T::Date)
                return {"(extract(epoch from (" + a.sql + " - " + b.sql + "))::numeric / 86400)", T::Number};
            if (op == "-" && a.type == T::Date)
                return {"(" + a.sql + " - " + coerce(b, T::Number) + " * interval '1 day')::timestamp(0)", T::Date};
            // Left over are combinations Oracle refuses, such as adding two dates, multiplying a
            // date or subtracting a date from a number.
            inconsistent("NUMBER", "DATE");
        }
        // A bare null or text operand is converted to a number here, by the same rule as
        // elsewhere.
        return {"(" + coerce(a, T::Number) + " " + op + " " + coerce(b, T::Number) + ")", T::Number};
    }

    Typed caseExpr(Expr& e, Scope& scope) {
        std::size_t i = 0;
        Typed operand;
        if (e.hasOperand) operand = expr(*e.args[i++], scope);
        std::vector<std::pair<std::string, Typed>> whens;
        // The arguments lie flat: the operand if there is one, then pairs of WHEN and THEN, then
        // ELSE. The index starts behind the operand and stops before ELSE, so each step takes a
        // whole pair.
        std::size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        T result = T::Null;
        for (; i < end; i += 2) {
            std::string cond;
            if (e.hasOperand) {
                Typed v = expr(*e.args[i], scope);
                // Each branch meets the operand in a type of its own, so the operand's text is
                // written again per branch, possibly with different conversions.
                T t = meet(operand.type, v.type);
                cond = coerce(operand, t) + " = " + coerce(v, t);
            } else {
                cond = condition(*e.args[i], scope);
            }
            Typed r = expr(*e.args[i + 1], scope);
            // Unlike in DECODE, results are not converted to each other: the first known type is
            // binding, and only nulls adapt to it.
            if (result == T::Null) result = r.type;
            else if (r.type != T::Null && r.type != result) inconsistent(oracleName(result), oracleName(r.type));
            whens.push_back({cond, r});
        }
        Typed other{"null", T::Null};
        if (e.hasElse) {
            other = expr(*e.args.back(), scope);
            if (result == T::Null) result = other.type;
            else if (other.type != T::Null && other.type != result) inconsistent(oracleName(result), oracleName(other.type));
        }
        if (result == T::Bool) unimplemented("a condition as a CASE result");
        std::string sql = "(case";
        for (auto& [c, r] : whens) sql += " when " + c + " then " + coerce(r, result);
        sql += " else " + coerce(other, result) + " end)";
        return {sql, result};
    }

    // DECODE(e, s1, r1, ..., [default]): a null search value matches a null
    // e; the searches meet e's type, the results take the first result's.
    Typed decode(Expr& e, Scope& scope) {
        if (e.args.size() < 3) throw Error(938, "not enough arguments for function");
        Typed v = expr(*e.args[0], scope);
        // Example: five arguments leave four after the first, two pairs and no default. Six leave
        // five, two pairs and a default as the last argument.
        std::size_t pairs = (e.args.size() - 1) / 2;
        bool hasDefault = (e.args.size() - 1) % 2 == 1;
        T result = T::Null;
        std::string sql = "(case";
        std::vector<std::pair<Typed, Typed>> list;
        for (std::size_t p = 0; p < pairs; ++p) {
            Typed s = expr(*e.args[1 + 2 * p], scope);
            Typed r = expr(*e.args[2 + 2 * p], scope);
            // All results are looked at before any is written, because an early null takes the
            // type of a later one.
            if (result == T::Null) result = r.type;
            list.push_back({s, r});
        }
        Typed other{"null", T::Null};
        if (hasDefault) {
            other = expr(*e.args.back(), scope);
            if (result == T::Null) result = other.type;
        }
        for (auto& [sv, r] : list) {
            // Equality never holds for null, so a written null needs "is null". The text is tested
            // as well as the type, because a bind of unknown type is also Null but may have a
            // value.
            if (sv.type == T::Null && sv.sql == "null") {
                sql += " when " + v.sql + " is null then " + coerce(r, result);
            } else {
                T t = meet(v.type, sv.type);
                sql += " when " + coerce(v, t) + " = " + coerce(sv, t) + " then " + coerce(r, result);
            }
        }
        sql += " else " + coerce(other, result) + " end)";
        return {sql, result};
    }

    Typed call(Expr& e, Scope& scope) {
        // A qualified name can only be a routine of the list. Built-in functions are written with
        // one part and are matched by exact name below.
        if (e.parts.size() > 1 || findRoutine(e.parts)) return routineCall(e, scope, false);
        const std::string& f = e.parts[0];
        if (e.over) unimplemented("analytic functions");
        if (f == "DECODE") return decode(e, scope);
        // Must be read before the arguments are written, as writing them is what raises the count.
        const int localBefore = scope.localRefs;
        std::vector<Typed> a = args(e, scope);
        // Oracle evaluates an aggregate in the query block where it is
        // written; the server in the outermost block whose columns its
        // argument uses. An argument of outer columns only is tied to a row
        // of its own block.
        if ((f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX" || f == "COUNT") && scope.parent &&
            scope.localRefs == localBefore && !a.empty() && a[0].sql != "*") {
            // Needs a source of this block whose rows have an anchor. An inline view has none, and
            // a block without FROM has no source at all.
            if (scope.sources.empty() || scope.sources[0].anchor.empty())
                unimplemented("an aggregate of outer columns over an inline view");
            // The anchor is there only to be mentioned: SUM over an outer t1.x becomes a sum of
            // "case when t2.ctid is null then null else t1.x end", and the reference to t2 keeps
            // the aggregate in this block.
            a[0].sql = "(case when " + scope.sources[0].anchor + " is null then null else " + a[0].sql + " end)";
        }
        auto need = [&](std::size_t lo, std::size_t hi) {
            if (a.size() < lo) throw Error(938, "not enough arguments for function");
            if (a.size() > hi) throw Error(939, "too many arguments for function");
        };
        auto arg = [&](std::size_t i, T t) { return coerce(a[i], t); };
        const std::string distinct = e.distinct ? "distinct " : "";
        if (f == "COUNT") {
            need(1, 1);
            // The server counts in bigint; the cast gives Oracle's NUMBER, so that later divisions
            // do not become integer ones.
            return {"count(" + distinct + a[0].sql + ")::numeric", T::Number};
        }
        if (f == "SUM" || f == "AVG") {
            need(1, 1);
            return {lower(f) + "(" + distinct + arg(0, T::Number) + ")", T::Number};
        }
        if (f == "MAX" || f == "MIN") {
            need(1, 1);
            // The result has the argument's type. Text is compared byte by byte under collation C,
            // whatever the default collation of the database.
            T t = a[0].type == T::Null ? T::Text : a[0].type;
            std::string v = arg(0, t);
            if (t == T::Text) v = "(" + v + ") collate \"C\"";
            return {lower(f) + "(" + distinct + v + ")", t};
        }
        if (f == "NVL") {
            need(2, 2);
            // The first argument decides the type and the second is converted to it. Only when the
            // first is a bare null does the second decide.
            T t = a[0].type == T::Null ? (a[1].type == T::Null ? T::Text : a[1].type) : a[0].type;
            return {"coalesce(" + arg(0, t) + ", " + arg(1, t) + ")", t};
        }
        if (f == "NVL2") {
            need(3, 3);
            // The type comes from the two results; the tested value is only checked for null and
            // needs no conversion.
            T t = a[1].type == T::Null ? (a[2].type == T::Null ? T::Text : a[2].type) : a[1].type;
            return {"(case when " + a[0].sql + " is not null then " + arg(1, t) + " else " + arg(2, t) + " end)", t};
        }
        if (f == "COALESCE") {
            need(1, 1000);
            T t = T::Null;
            // The first argument with a known type decides for all of them.
            for (auto& x : a) if (t == T::Null) t = x.type;
            if (t == T::Null) t = T::Text;
            std::string sql = "coalesce(";
            for (std::size_t i = 0; i < a.size(); ++i) sql += (i ? ", " : "") + arg(i, t);
            return {sql + ")", t};
        }
        if (f == "NULLIF") {
            need(2, 2);
            T t = a[0].type == T::Null ? T::Text : a[0].type;
            return {"nullif(" + arg(0, t) + ", " + arg(1, t) + ")", t};
        }
        if (f == "TO_CHAR") {
            need(1, 3);
            T t = a[0].type == T::Null ? T::Text : a[0].type;
            // Text without a format stays text. With a format it is first converted to a number,
            // as the format would make no sense for text.
            if (t == T::Text) {
                if (a.size() == 1) return {"ora.to_char(" + arg(0, T::Text) + ")", T::Text};
                t = T::Number;
            }
            if (t == T::Number && a.size() > 2) unimplemented("TO_CHAR of a number with NLS parameters");
            std::string sql = "ora.to_char(" + arg(0, t);
            for (std::size_t i = 1; i < a.size(); ++i) sql += ", " + arg(i, T::Text);
            return {sql + ")", T::Text};
        }
        if (f == "TO_NUMBER") {
            need(1, 2);
            if (a.size() == 2) return {"ora.to_number(" + arg(0, T::Text) + ", " + arg(1, T::Text) + ")", T::Number};
            return {a[0].type == T::Number ? a[0].sql : "ora.to_number(" + arg(0, T::Text) + ")", T::Number};
        }
        if (f == "TO_DATE") {
            need(1, 3);
            // A date is returned as it is, and a format given with it is not used.
            if (a[0].type == T::Date) return a[0];
            std::string sql = "ora.to_date(" + arg(0, T::Text);
            for (std::size_t i = 1; i < a.size(); ++i) sql += ", " + arg(i, T::Text);
            return {sql + ")", T::Date};
        }
        if (f == "SUBSTR") {
            need(2, 3);
            std::string sql = "ora.substr(" + arg(0, T::Text) + ", " + arg(1, T::Number);
            if (a.size() == 3) sql += ", " + arg(2, T::Number);
            return {sql + ")", T::Text};
        }
        if (f == "LENGTH") {
            need(1, 1);
            // Cast like COUNT, since length returns an integer.
            return {"length(" + arg(0, T::Text) + ")::numeric", T::Number};
        }
        if (f == "UPPER" || f == "LOWER" || f == "INITCAP") {
            need(1, 1);
            // The ICU collation handles accented letters whatever the locale of the database.
            // Marking the result as C afterwards stops that collation from spreading into
            // comparisons around it.
            return {"(" + lower(f) + "((" + arg(0, T::Text) + ") collate \"und-x-icu\") collate \"C\")", T::Text};
        }
        if (f == "TRIM") {
            need(1, 2);
            // The side to trim is in the node's text, and both sides are trimmed unless it says
            // otherwise.
            std::string fn = e.text == "LEADING" ? "ltrim" : e.text == "TRAILING" ? "rtrim" : "btrim";
            std::string sql = fn + "(" + arg(0, T::Text) + (a.size() > 1 ? ", " + arg(1, T::Text) : "") + ")";
            // Trimming all characters away leaves an empty string, which for Oracle is null.
            return {"nullif(" + sql + ", '')", T::Text};
        }
        if (f == "LTRIM" || f == "RTRIM") {
            need(1, 2);
            std::string sql = lower(f) + "(" + arg(0, T::Text) + (a.size() > 1 ? ", " + arg(1, T::Text) : "") + ")";
            return {"nullif(" + sql + ", '')", T::Text};
        }
        if (f == "RPAD" || f == "LPAD") {
            need(2, 3);
            std::string sql = "ora." + lower(f) + "(" + arg(0, T::Text) + ", " + arg(1, T::Number);
            if (a.size() == 3) sql += ", " + arg(2, T::Text);
            return {sql + ")", T::Text};
        }
        if (f == "REPLACE") {
            need(2, 3);
            // A missing or null replacement deletes what was found. PostgreSQL's replace would
            // return null for it, so it becomes an empty string.
            std::string to = a.size() == 3 ? "coalesce(" + arg(2, T::Text) + ", '')" : "''";
            // A null search text becomes empty, for which replace changes nothing, and the subject
            // is returned as it was. Only a null subject or an empty result gives null.
            return {"(case when " + arg(0, T::Text) + " is null then null else nullif(replace(" + arg(0, T::Text) +
                        ", coalesce(" + arg(1, T::Text) + ", ''), " + to + "), '') end)",
                    T::Text};
        }
        if (f == "INSTR") {
            need(2, 4);
            std::string sql = "ora.instr(" + arg(0, T::Text) + ", " + arg(1, T::Text);
            for (std::size_t i = 2; i < a.size(); ++i) sql += ", " + arg(i, T::Number);
            return {sql + ")", T::Number};
        }
        if (f == "CONCAT") {
            need(2, 2);
            return {"nullif(concat(" + arg(0, T::Text) + ", " + arg(1, T::Text) + "), '')", T::Text};
        }
        if (f == "ABS" || f == "SIGN" || f == "CEIL" || f == "FLOOR") {
            need(1, 1);
            return {lower(f) + "(" + arg(0, T::Number) + ")", T::Number};
        }
        if (f == "MOD") {
            need(2, 2);
            // Oracle returns the dividend when the divisor is 0, where the server would raise a
            // division error: MOD(7, 0) is 7.
            return {"(case when " + arg(1, T::Number) + " = 0 then " + arg(0, T::Number) + " else mod(" +
                        arg(0, T::Number) + ", " + arg(1, T::Number) + ") end)",
                    T::Number};
        }
        if (f == "ROUND" || f == "TRUNC") {
            need(1, 2);
            // TRUNC of a date takes an optional text format, while the numeric form takes a number
            // of digits, so the type decides how the second argument is converted.
            if (a[0].type == T::Date) {
                if (f == "ROUND") unimplemented("ROUND of a date");
                return {"ora.trunc(" + a[0].sql + (a.size() > 1 ? ", " + arg(1, T::Text) : "") + ")", T::Date};
            }
            return {"ora." + lower(f) + "(" + arg(0, T::Number) + (a.size() > 1 ? ", " + arg(1, T::Number) : "") + ")",
                    T::Number};
        }
        if (f == "LAST_DAY") {
            need(1, 1);
            return {"ora.last_day(" + arg(0, T::Date) + ")", T::Date};
        }
        if (f == "ADD_MONTHS") {
            need(2, 2);
            return {"ora.add_months(" + arg(0, T::Date) + ", " + arg(1, T::Number) + ")", T::Date};
        }
        if (f == "GREATEST" || f == "LEAST") {
            need(1, 1000);
            // The first argument's type applies to all, and text is compared byte by byte.
            T t = a[0].type == T::Null ? T::Text : a[0].type;
            // Oracle's answer is null when any argument is.
            std::string anyNull, list;
            for (std::size_t i = 0; i < a.size(); ++i) {
                // Tested on purpose: PostgreSQL's greatest and least skip nulls and would return
                // the largest or smallest of the rest.
                anyNull += (i ? " or " : "") + a[i].sql + " is null";
                list += (i ? ", " : "") + arg(i, t) + (t == T::Text ? " collate \"C\"" : "");
            }
            return {"(case when " + anyNull + " then null else " + lower(f) + "(" + list + ") end)", t};
        }
        throw Error(904, "\"" + f + "\": invalid identifier");
    }

    // The number is never reset, so an alias is unique in the whole statement and an inner block
    // cannot hide an outer one's by accident.
    std::string nextAlias() { return "t" + std::to_string(++m_alias); }

    const Catalog& m_catalog;
    std::vector<std::string> m_names;
    const std::vector<std::optional<Kind>>& m_types;
    int m_alias = 0;
    // Used as a stack by query, whose nested calls leave it as they found it.
    std::vector<BlockOut> m_blocks;  // terms of set operations being written
};

}  // namespace

// Lists the bind variables in order of first appearance; ":a, :b, :A" gives two names, with the
// first spelling kept. The position in this list is the parameter number, so the order must not
// change.
std::vector<std::string> bindNames(std::string_view sql) {
    std::vector<std::string> names;
    for (const Token& t : tokenize(sql)) {
        if (t.type != Tok::Bind) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || upperAscii(n) == upperAscii(t.text);
        if (!seen) names.push_back(t.text);
    }
    return names;
}

// The entries of bindTypes follow the order of bindNames for the same text. An entry may be empty
// when the type is unknown. The generator refers to catalog and types only during this call.
Translation translate(std::string_view sql, const Catalog& catalog, const std::vector<std::optional<Kind>>& bindTypes) {
    auto stmt = parse(sql);
    Generator g(catalog, bindNames(sql), bindTypes);
    return g.statement(*stmt);
}

}  // namespace suitedb::sql::pg
