// Whole statements, one family each, and the changes that make them invalid.
#include "generator.h"

#include <algorithm>
#include <functional>

namespace difffuzz {

namespace {

// Stands for a clause that is left out. The builders put it in a kid's place, so the number of
// kids and of text pieces around them stays the same with or without the clause.
Node empty() { return leaf(Kind::Other, ""); }

// Sets op besides the SQL text. arithmeticExpr() gives an op to each node it builds, so a tree of
// arithmetic can be read by operation without parsing its text.
Node numberLeaf(const std::string& text) {
    Node n = leaf(Kind::Number, text, true);
    n.op = "lit";
    return n;
}

// Items named C1, C2... so that an outer block can read them.
std::vector<Node> named(std::vector<Node> items) {
    // Kind and inexact are read before the item is moved into its wrapper. The wrapper is a new
    // node, so inexact has to be set on it again or the mark would be hidden one level down. Item
    // 0 becomes "<item> C1".
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool inexact = items[i].inexact;
        Kind k = items[i].kind;
        items[i] = node(k, {"", " C" + std::to_string(i + 1)}, {std::move(items[i])});
        items[i].inexact = inexact;
    }
    return items;
}

// Gives the outer block the names that named() writes. Both count from 1 in the same order, so
// they must get the same list, and this call has to come first because named() takes the items
// over. With alias D, a date as second item becomes the atom D.C2 of kind Date.
Scope namedScope(const std::string& alias, const std::vector<Node>& items) {
    Scope s;
    for (std::size_t i = 0; i < items.size(); ++i)
        s.atoms.push_back(leaf(items[i].kind, alias + ".C" + std::to_string(i + 1)));
    return s;
}

// Visits a node before its kids and hands out a reference into the tree. invalidate() keeps the
// addresses, which hold only until a kids vector on the way to the node is changed.
void forEach(Node& n, const std::function<void(Node&)>& f) {
    f(n);
    for (Node& k : n.kids) forEach(k, f);
}

}  // namespace

// The alias must be the one written in FROM. A key column shows up twice: in atoms with its real
// kind, for use in expressions, and in key as Kind::Other. For EMPRESA under E, the atom E.UF gets
// the CHAR tag, since blanks pad such a value and change comparisons.
Scope tableScope(const Table& t, const std::string& alias) {
    Scope s;
    for (const Column& c : t.columns) {
        Node col = leaf(c.kind, alias + "." + c.name);
        if (c.fixed) col.tag = "CHAR column";
        s.atoms.push_back(std::move(col));
    }
    // Keys only order rows: never replaced by a literal.
    for (const char* k : t.key) s.key.push_back(leaf(Kind::Other, alias + "." + k));
    return s;
}

// Adds columns and keys only; raw and the aggregates and analytics flags of the first scope stay
// as they were. The two scopes need different aliases, or a name would mean two columns.
void join(Scope& into, const Scope& other) {
    into.atoms.insert(into.atoms.end(), other.atoms.begin(), other.atoms.end());
    into.key.insert(into.key.end(), other.key.begin(), other.key.end());
}

Node tableRef(const Table& t, const std::string& alias) {
    Node n = leaf(Kind::Other, std::string(t.name) + " " + alias);
    n.simpler = "DUAL";
    return n;
}

Node fromDual() { return leaf(Kind::Other, "DUAL", true); }

// The keyword belongs to the optional node itself, so a statement without the node has no stray
// WHERE left over. The same holds for GROUP BY, HAVING and ORDER BY below.
Node whereClause(Node c) {
    Node w = node(Kind::Other, {" WHERE ", ""}, {std::move(c)});
    w.optional = true;
    return w;
}

Node selectList(std::vector<Node> items) {
    Node l = listOf(std::move(items), ", ", 1);
    l.selectList = true;
    return l;
}

// Sorts by position, which needs no column names and works after a set operation too.
// orderByAll(3, true) writes " ORDER BY 1 DESC, 2, 3". Rows that still tie are equal in all sorted
// columns, so the result has one fixed order and totalOrder may be set. Callers take items.size()
// before they move the items into the select list, since the vector is spent afterwards.
Node orderByAll(std::size_t columns, bool descending) {
    std::vector<Node> keys;
    for (std::size_t i = 1; i <= columns; ++i)
        keys.push_back(leaf(Kind::Other, std::to_string(i) + (descending && i == 1 ? " DESC" : "")));
    Node o = node(Kind::Other, {" ORDER BY ", ""}, {listOf(std::move(keys), ", ", int(columns))});
    o.optional = true;
    o.totalOrder = true;
    return o;
}

// The keywords of the later clauses come with their nodes, so the pieces between them are blank
// and empty() leaves no trace. GROUP BY and HAVING share the one group place; grouping() joins
// them into a single node first.
Node select(Node list, Node from, Node where, Node group, Node order) {
    return node(Kind::Other, {"SELECT ", " FROM ", "", "", "", ""},
                {std::move(list), std::move(from), std::move(where), std::move(group), std::move(order)});
}

// Builds an inline table "(SELECT ... FROM DUAL UNION ALL ...) V" with columns N, T, D, C and K,
// and adds their names to the scope. The caller must use this scope with the returned FROM. K runs
// from 1 to rows, so it is unique and serves as the key.
Node Generator::valuesTable(const std::string& a, int rows, Scope& scope) {
    static const std::vector<std::string> chars = {"'a'", "'ab'", "'abc'", "'abcd'", "' '", "'é'", "'A '", "'x'"};
    std::vector<Node> branches;
    for (int r = 0; r < rows; ++r) {
        bool first = r == 0;
        // Row 0 never takes the NULL branch, so the first SELECT has an expression of the right
        // kind for N, T and D. Later rows turn to NULL with a chance of 0.15.
        auto value = [&](Kind k) { return !first && chance(0.15) ? leaf(k, "NULL", true) : literal(k); };
        Node n = value(Kind::Number);
        Node t = value(Kind::Text);
        Node d = value(Kind::Date);
        Node c = !first && chance(0.15) ? leaf(Kind::Text, "NULL", true) : leaf(Kind::Text, any(chars), true);
        auto column = [&](Node value, const std::string& before, const std::string& after) {
            Node col = node(Kind::Other, {before, after}, {std::move(value)});
            // The link is the same text in each row, for example "V N" for the first column. It
            // ties together the cells of one column, because UNION ALL demands the same number of
            // columns in each branch.
            col.link = a + after;
            return col;
        };
        std::vector<Node> columns;
        columns.push_back(column(std::move(n), "", " N"));
        // In Oracle a text literal has type CHAR. The CAST makes T a VARCHAR2, while the CAST for
        // C below gives a fixed length of four, so that 'ab' is stored with two blanks behind it.
        columns.push_back(column(std::move(t), "CAST(", " AS VARCHAR2(200)) T"));
        columns.push_back(column(std::move(d), "", " D"));
        columns.push_back(column(std::move(c), "CAST(", " AS CHAR(4)) C"));
        columns.push_back(column(leaf(Kind::Number, std::to_string(r + 1), true), "", " K"));
        branches.push_back(node(Kind::Other, {"SELECT ", " FROM DUAL"}, {listOf(std::move(columns), ", ")}));
    }
    scope.atoms.push_back(leaf(Kind::Number, a + ".N"));
    scope.atoms.push_back(leaf(Kind::Text, a + ".T"));
    scope.atoms.push_back(leaf(Kind::Date, a + ".D"));
    Node c = leaf(Kind::Text, a + ".C");
    c.tag = "CHAR column";
    scope.atoms.push_back(std::move(c));
    scope.atoms.push_back(leaf(Kind::Number, a + ".K"));
    scope.key.push_back(leaf(Kind::Other, a + ".K"));
    Node rowsList = listOf(std::move(branches), " UNION ALL ", 1);
    Node from = node(Kind::Other, {"(", ") " + a}, {std::move(rowsList)});
    from.simpler = "DUAL";
    return from;
}

// --- one row, no table

Case Generator::dualExpressions() {
    // With plain DUAL the scope stays empty and expressions have no column to read. In about a
    // fifth of the cases an inline table supplies some rows, and only then is an ORDER BY
    // considered, since DUAL gives a single row.
    Scope s;
    Node from = fromDual();
    bool values = chance(0.2);
    if (values) from = valuesTable("V", 2 + pick(4), s);
    int depth = 1 + pick(4);
    std::vector<Node> items;
    for (int i = 0, n = 1 + pick(4); i < n; ++i) items.push_back(item(depth, s));
    std::size_t columns = items.size();
    Node where = chance(0.15) ? whereClause(cond(depth - 1, s)) : empty();
    Node order = values && chance(0.5) ? orderByAll(columns) : empty();
    return {{select(selectList(std::move(items)), std::move(from), std::move(where), empty(), std::move(order))}, true, "expressions on DUAL"};
}

// Takes one entry of functions() and builds a small statement around it, so that rarely drawn
// built-ins get their turn. The class of the function decides the scope: a scalar call may do
// without rows, while aggregates and analytic functions always get the inline table. An entry with
// result Kind::Other needs a kind drawn here, which all calls in the statement then share.
Case Generator::builtinWalk() {
    const auto& all = functions();
    const Function& f = all[std::size_t(pick(int(all.size())))];
    Scope s;
    bool values = f.cls != Function::Scalar || chance(0.35);
    Node from = values ? valuesTable("V", 2 + pick(4), s) : fromDual();
    std::vector<Node> items;
    Kind kind = f.result == Kind::Other ? anyKind() : f.result;
    if (f.cls == Function::Scalar) {
        for (int i = 0, n = 1 + pick(3); i < n; ++i) {
            Node c = callOf(f, kind, chance(0.7) ? 1 : 2, s);
            c.inexact = f.inexact;
            items.push_back(std::move(c));
        }
    } else if (f.cls == Function::Aggregate) {
        // The flag and raw are set after valuesTable() has filled the atoms; copied earlier, raw
        // would be empty.
        s.aggregates = true;
        s.raw = s.atoms;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(aggregateOf(f, kind, 1, s));
    } else {
        s.analytics = true;
        // key[0] exists because values is true for any function that is not scalar. The key stands
        // first in the list so that rows with equal analytic results can still be told apart.
        items.push_back(s.key[0]);
        for (int i = 0, n = 1 + pick(2); i < n; ++i) items.push_back(analyticOf(f, kind, 1, s));
    }
    std::size_t columns = items.size();
    Node order = values && chance(0.5) ? orderByAll(columns) : empty();
    return {{select(selectList(std::move(items)), std::move(from), empty(), empty(), std::move(order))}, true,
            std::string("built-in ") + f.name};
}

// Each level passes on depth - 1 and depth 0 gives a leaf, so arithmeticExpr(3) nests at most
// three operations. The 0.1 chance of an early leaf makes trees uneven. No columns are used:
// leaves are literals or NULL, so the value can be worked out without a database.
Node Generator::arithmeticExpr(int depth) {
    if (depth <= 0 || chance(0.1)) {
        if (chance(0.04)) {
            Node n = leaf(Kind::Number, "NULL", true);
            n.op = "null";
            return n;
        }
        return numberLeaf(chance(0.8) ? any(numberLiterals()) : any(smallWholeNumbers()));
    }
    auto e = [&] { return arithmeticExpr(depth - 1); };
    int r = pick(100);
    if (r < 55) {
        static const std::vector<std::string> ops = {"+", "-", "*", "/"};
        const std::string& op = any(ops);
        // The brackets make the SQL follow the shape of the tree instead of operator precedence.
        // The blanks around the operator matter as well: 1 minus the literal -2.5 becomes "(1 -
        // -2.5)", where "--" would start a comment. The unary form below puts a bracket after its
        // sign for the same reason.
        Node n = node(Kind::Number, {"(", " " + op + " ", ")"}, {e(), e()}, op);
        n.op = op;
        return n;
    }
    if (r < 60) {
        Node n = node(Kind::Number, {"-(", ")"}, {e()}, "unary -");
        n.op = "neg";
        return n;
    }
    std::string name;
    std::vector<Node> args;
    // Stays 1 for the functions that work with one argument, ROUND and TRUNC among them, and goes
    // to 2 for calls such as MOD or NVL, which are no valid SQL with fewer.
    int required = 1;
    if (r < 70) {
        name = any(std::vector<std::string>{"ABS", "SIGN", "CEIL", "FLOOR"});
        args = {e()};
    } else if (r < 85) {
        name = chance(0.5) ? "ROUND" : "TRUNC";
        args = {e()};
        // The places go beyond the 38 digits of NUMBER on both sides, and 1.9 and -1.9 show how a
        // fraction is treated there.
        if (chance(0.7)) args.push_back(numberLeaf(any(std::vector<std::string>{"0", "1", "2", "-1", "-2", "5", "38", "39", "40", "45", "-40", "1.9", "-1.9", "130", "-130"})));
    } else if (r < 93) {
        name = chance(0.85) ? "MOD" : "REMAINDER";
        args = {e(), e()};
        required = 2;
    } else {
        name = any(std::vector<std::string>{"NVL", "GREATEST", "LEAST", "COALESCE", "NULLIF"});
        args = {e(), e()};
        required = 2;
    }
    // ROUND and TRUNC also exist for dates, so their tag names the number form to keep the two
    // apart.
    std::string tag = name == "ROUND" || name == "TRUNC" ? name + "(number)" : name;
    Node c = call(Kind::Number, name, std::move(args), required, tag);
    std::string op = name;
    // The cast is needed because tolower() is undefined for a negative char. ROUND gets the op
    // "round".
    for (char& ch : op) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    c.op = op;
    return c;
}

// Independent columns on DUAL give exactly one row, so no ORDER BY is needed.
Case Generator::arithmetic() {
    std::vector<Node> items;
    for (int i = 0, n = 1 + pick(4); i < n; ++i) items.push_back(arithmeticExpr(1 + pick(4)));
    return {{select(selectList(std::move(items)), fromDual(), empty())}, true, "arithmetic"};
}

// --- one table

namespace {

// Joins a random condition to the table's own limit, if it has one. The brackets keep an OR inside
// the condition from reaching past the limit: "limit AND a OR b" would let in rows outside it. The
// condition is optional by itself, so it can go while the limit stays.
Node narrowed(const Table& t, Node extra) {
    if (!t.narrow) return whereClause(std::move(extra));
    Node more = node(Kind::Other, {" AND (", ")"}, {std::move(extra)});
    more.optional = true;
    Node w = node(Kind::Other, {" WHERE " + std::string(t.narrow), ""}, {std::move(more)});
    w.optional = true;
    return w;
}

}  // namespace

Case Generator::tableExpressions() {
    const Table& t = any(tables());
    Scope s = tableScope(t, t.alias);
    int depth = 1 + pick(3);
    std::vector<Node> items;
    for (int i = 0, n = 1 + pick(4); i < n; ++i) items.push_back(item(depth, s));
    std::size_t columns = items.size();
    // A table with a limit always gets a WHERE, as a full read of SALDO_CONTA would bring 6226
    // rows. The others get one in about 60 of 100 cases.
    Node where = t.narrow || chance(0.6) ? narrowed(t, cond(depth, s)) : empty();
    if (!t.narrow && where.kids.empty()) where = empty();
    Node order = chance(0.4) ? orderByAll(columns, chance(0.3)) : empty();
    return {{select(selectList(std::move(items)), tableRef(t, t.alias), std::move(where), empty(), std::move(order))}, true,
            "expressions on a table"};
}

// Returns FROM, WHERE and scope as a set that must be used together. The scope is filled before
// the condition is built from it. Conditions are made here, before a caller turns on aggregates or
// analytics, because SQL allows neither kind of call in WHERE.
Source Generator::source(int depth) {
    Source src;
    if (chance(0.25)) {
        src.from = valuesTable("V", 3 + pick(5), src.scope);
        src.where = chance(0.2) ? whereClause(cond(depth - 1, src.scope)) : empty();
        return src;
    }
    const Table& t = any(tables());
    src.scope = tableScope(t, t.alias);
    src.from = tableRef(t, t.alias);
    src.where = t.narrow || chance(0.3) ? narrowed(t, cond(depth - 1, src.scope)) : empty();
    return src;
}

Case Generator::grouping() {
    int depth = 1 + pick(3);
    Source src = source(depth);
    // Two scopes are at work from here on. src.scope holds the plain columns and feeds the keys
    // and the WHERE; g is for everything after grouping, where atoms are the keys alone and the
    // plain columns wait in raw for use inside an aggregate.
    Scope g;
    g.raw = src.scope.atoms;
    g.key = src.scope.key;
    g.aggregates = true;
    std::vector<Node> keys;
    bool grouped = chance(0.85);
    if (grouped) {
        for (int i = 0, n = 1 + pick(3); i < n; ++i) {
            int r = pick(100);
            Node k;
            bool found = false;
            // In Oracle a number in GROUP BY is a constant and not a column position as in ORDER
            // BY, so these keys put all rows in one group.
            if (r < 8) {
                k = any(std::vector<Node>{numberLeaf("1"), leaf(Kind::Text, "'x'", true), numberLeaf("NULL")});
                k.tag = "GROUP BY constant";
            } else if (r < 25) {
                Scope raw = src.scope;
                k = expr(anyKind(), 1, raw);
            } else {
                k = atomOf(anyKind(), src.scope, found);
                // The source may have no column of the drawn kind: FILIAL has numbers only, so a
                // draw of Text or Date finds nothing. The constant keeps the key list from staying
                // short or empty.
                if (!found) k = numberLeaf("1");
            }
            keys.push_back(std::move(k));
        }
    }
    // Set once all keys are known, and copied because the keys are still needed for the select
    // list, the GROUP BY and GROUPING(). Without grouping the list is empty, so later expressions
    // have no bare column to read.
    g.atoms = keys;
    std::vector<Node> items;
    for (const Node& k : keys)
        if (chance(0.6)) items.push_back(k);
    std::string style = "GROUP BY";
    Node group = empty();
    if (grouped) {
        int r = pick(100);
        std::vector<Node> list = keys;
        if (r < 60) {
            group = node(Kind::Other, {" GROUP BY ", ""}, {listOf(std::move(list), ", ")}, "GROUP BY");
        } else if (r < 80) {
            style = "ROLLUP";
            group = node(Kind::Other, {" GROUP BY ROLLUP(", ")"}, {listOf(std::move(list), ", ")}, "ROLLUP");
        } else if (r < 90) {
            style = "CUBE";
            group = node(Kind::Other, {" GROUP BY CUBE(", ")"}, {listOf(std::move(list), ", ")}, "CUBE");
        } else {
            style = "GROUPING SETS";
            std::vector<Node> sets;
            // Each key forms a set of its own, and "()" adds the grand total. Keys a and b give
            // GROUPING SETS ((a), (b), ()).
            for (Node& k : list) sets.push_back(node(Kind::Other, {"(", ")"}, {std::move(k)}));
            sets.push_back(leaf(Kind::Other, "()"));
            group = node(Kind::Other, {" GROUP BY GROUPING SETS (", ")"}, {listOf(std::move(sets), ", ")}, "GROUPING SETS");
        }
        group.optional = true;
        // GROUPING() tells a NULL made by a subtotal from a NULL in the data. Oracle refuses it
        // with a plain GROUP BY, hence the test.
        if (style != "GROUP BY")
            for (const Node& k : keys)
                if (chance(0.4)) items.push_back(node(Kind::Number, {"GROUPING(", ")"}, {k}, "GROUPING"));
    }
    // At least one aggregate is added. This keeps the select list filled when no key was chosen,
    // and makes the ungrouped form a real aggregate query.
    for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(aggregate(chance(0.6) ? Kind::Number : anyKind(), depth, g));
    for (int i = 0, n = pick(2); i < n; ++i) items.push_back(expr(anyKind(), depth, g));
    bool valid = true;
    if (chance(0.08)) {
        // A column that is neither grouped nor aggregated.
        bool found = false;
        Node stray = atomOf(anyKind(), src.scope, found);
        // When no column of the drawn kind exists nothing is added, and the statement keeps its
        // valid mark.
        if (found) {
            items.push_back(stray);
            valid = false;
        }
    }
    std::size_t columns = items.size();
    Node having = leaf(Kind::Other, "");
    if (chance(0.3)) {
        having = node(Kind::Other, {" HAVING ", ""}, {cond(depth - 1, g)}, "HAVING");
        having.optional = true;
    }
    // Wraps both clauses into the one kid that select() has for them. HAVING may stand without
    // GROUP BY, so the first of the two can be empty.
    Node rest = node(Kind::Other, {"", "", ""}, {std::move(group), std::move(having)});
    Node order = chance(0.4) ? orderByAll(columns) : empty();
    Case c{{select(selectList(std::move(items)), std::move(src.from), std::move(src.where), std::move(rest), std::move(order))},
           valid, grouped ? style : "aggregates"};
    return c;
}

Case Generator::analytic() {
    int depth = 1 + pick(2);
    Source src = source(depth);
    // A copy, so that analytic calls are allowed in the select list from here on, while the WHERE
    // in src was built without them.
    Scope s = src.scope;
    s.analytics = true;
    std::vector<Node> items;
    // The key columns go first so that a row can be recognised even when its analytic values equal
    // those of other rows.
    for (const Node& k : s.key) items.push_back(k);
    for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(analyticCall(chance(0.6) ? Kind::Number : anyKind(), depth, s));
    if (chance(0.3)) items.push_back(expr(anyKind(), depth, s));
    bool valid = true;
    if (chance(0.06)) {
        // Numbering without an order.
        items.push_back(leaf(Kind::Number, any(std::vector<std::string>{"ROW_NUMBER() OVER ()", "RANK() OVER (PARTITION BY 1)",
                                                                         "LAG(1) OVER ()", "NTILE(2) OVER ()"})));
        valid = false;
    }
    std::size_t columns = items.size();
    Node order = chance(0.5) ? orderByAll(columns) : empty();
    return {{select(selectList(std::move(items)), std::move(src.from), std::move(src.where), empty(), std::move(order))}, valid,
            "analytic"};
}

// --- several tables

Case Generator::joins() {
    // A pair of tables and the columns that link them, by the names used in tables(). table()
    // throws on a wrong table name, but nothing here checks the column names. No pair joins a
    // table to itself, so the two aliases differ.
    struct Relation {
        const char *left, *leftColumn, *right, *rightColumn;
    };
    static const std::vector<Relation> relations = {
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA_FIS.FILIAL", "CODIGO_EMPRESA"},
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA_FIS.FILIAL", "CODIGO_EMPRESA_FILIAL"},
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA_FIS.CONTA_CONTABIL", "CODIGO_EMPRESA"},
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA_FIS.CONFIGURACAO_EXERCICIO", "CODIGO_EMPRESA"},
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA_FIS.LIBERACAO_FECHAMENTO", "CODIGO_EMPRESA"},
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA_FIS.INCONSISTENCIA_PENDENTE", "CODIGO_EMPRESA"},
        {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "KORVA.EMPRESAS_PERMITIDAS", "CODIGO_EMPRESA"},
        {"KORVA_FIS.FILIAL", "ID_FILIAL", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL", "ID_FILIAL"},
        {"KORVA_FIS.CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL", "CODIGO_CONTA_CONTABIL"},
        {"KORVA_FIS.LANCAMENTO_CONTABIL", "ID_LANCAMENTO_CONTABIL", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL", "ID_LANCAMENTO_CONTABIL"},
        {"KORVA_FIS.CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL", "KORVA_FIS.SALDO_CONTA", "CODIGO_CONTA_CONTABIL"},
        {"KORVA_FIS.CONFIGURACAO_EXERCICIO", "CODIGO_EMPRESA", "KORVA_FIS.LIBERACAO_FECHAMENTO", "CODIGO_EMPRESA"},
    };
    const Relation& rel = any(relations);
    const Table& l = table(rel.left);
    const Table& r = table(rel.right);
    Scope s = tableScope(l, l.alias);
    join(s, tableScope(r, r.alias));
    int depth = 1 + pick(3);
    std::string on = std::string(l.alias) + "." + rel.leftColumn + " = " + r.alias + "." + rel.rightColumn;
    std::vector<std::string> narrow;
    for (const Table* t : {&l, &r})
        if (t->narrow) narrow.push_back(t->narrow);
    std::vector<Node> items;
    for (int i = 0, n = 1 + pick(4); i < n; ++i) items.push_back(item(depth, s));
    std::size_t columns = items.size();
    Node from, where;
    std::string style;
    int kind = pick(100);
    // Below 25 and from 75 up gives a comma join, 40 to 74 Oracle's (+) form, and 25 to 39 the
    // JOIN syntax.
    if (kind < 25 || kind >= 40) {
        bool outer = kind >= 40 && kind < 75;
        style = outer ? "(+)" : "comma join";
        // The (+) stands on the side that may be missing: "F.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA"
        // keeps a company without branches.
        std::string joinCond = outer ? std::string(r.alias) + "." + rel.rightColumn + "(+) = " + l.alias + "." + rel.leftColumn : on;
        // A further condition on the right table needs its own (+). A plain comparison would fail
        // on the NULLs of an unmatched row and turn the outer join back into an inner one. The
        // right table gets a scope of its own here so that the column cannot come from the left
        // one.
        if (outer && chance(0.3)) {
            bool found = false;
            Scope right = tableScope(r, r.alias);
            Node col = atomOf(Kind::Number, right, found);
            if (found) joinCond += " AND " + col.text[0] + "(+) = " + any(smallWholeNumbers());
        }
        for (const std::string& n : narrow) joinCond += " AND " + n;
        from = node(Kind::Other, {std::string(l.name) + " " + l.alias + ", " + r.name + " " + r.alias}, {});
        // Only this added condition is optional. The join condition sits in the fixed text of the
        // WHERE node, because without it the tables would multiply: 3422 entries by 10469 items
        // make 35824918 rows.
        Node more = node(Kind::Other, {" AND (", ")"}, {cond(depth - 1, s)});
        more.optional = true;
        if (chance(0.5)) more = empty();
        where = node(Kind::Other, {" WHERE " + joinCond, ""}, {std::move(more)}, style);
    } else {
        style = any(std::vector<std::string>{"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "LEFT OUTER JOIN"});
        std::string onText = on;
        for (const std::string& n : narrow) onText += " AND " + n;
        Node extra = node(Kind::Other, {" AND (", ")"}, {cond(depth - 1, s)});
        extra.optional = true;
        if (chance(0.6)) extra = empty();
        from = node(Kind::Other, {std::string(l.name) + " " + l.alias + " " + style + " " + r.name + " " + r.alias + " ON " + onText, ""},
                    {std::move(extra)}, style);
        where = chance(0.3) ? whereClause(cond(depth - 1, s)) : empty();
    }
    Node order = chance(0.4) ? orderByAll(columns) : empty();
    return {{select(selectList(std::move(items)), std::move(from), std::move(where), empty(), std::move(order))}, true, style};
}

// Three shapes share the work: a derived table for r below 35, a WITH query up to 54, and
// otherwise subqueries inside the select list and the condition. In the first two the outer block
// gets a scope made of C1, C2 and so on, because the tables of the inner block cannot be seen from
// outside.
Case Generator::subqueries() {
    int depth = 1 + pick(2);
    int r = pick(100);
    if (r < 35) {
        // A derived table, filtered and read by name.
        Source src = source(depth);
        std::vector<Node> inner;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) inner.push_back(item(depth, src.scope));
        std::string d = alias("D");
        // Has to come before named(), which moves the items out of inner.
        Scope outer = namedScope(d, inner);
        std::vector<Node> named_ = named(std::move(inner));
        Node derived = node(Kind::Other, {"(", ") " + d},
                            {select(selectList(std::move(named_)), std::move(src.from), std::move(src.where))}, "derived table");
        std::vector<Node> items;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(expr(anyKind(), depth - 1, outer));
        std::size_t columns = items.size();
        Node where = chance(0.5) ? whereClause(cond(depth, outer)) : empty();
        Node order = chance(0.4) ? orderByAll(columns) : empty();
        return {{select(selectList(std::move(items)), std::move(derived), std::move(where), empty(), std::move(order))}, true,
                "derived table"};
    }
    if (r < 55) {
        // WITH: a named query read once or twice.
        std::vector<Node> inner;
        Source src = source(depth);
        for (int i = 0, n = 1 + pick(3); i < n; ++i) inner.push_back(item(depth, src.scope));
        Scope w = namedScope("W", inner);
        std::vector<Node> named_ = named(std::move(inner));
        // The name W is fixed, which is enough because a statement gets one WITH. It is joined to
        // the main query further down by a root node whose own pieces are blank.
        Node with = node(Kind::Other, {"WITH W AS (", ") "},
                         {select(selectList(std::move(named_)), std::move(src.from), std::move(src.where))}, "WITH");
        std::vector<Node> items;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(expr(anyKind(), depth - 1, w));
        std::size_t columns = items.size();
        Node where = chance(0.5) ? whereClause(cond(depth, w)) : empty();
        Node order = chance(0.4) ? orderByAll(columns) : empty();
        Node q = select(selectList(std::move(items)), leaf(Kind::Other, "W"), std::move(where), empty(), std::move(order));
        return {{node(Kind::Other, {"", "", ""}, {std::move(with), std::move(q)})}, true, "WITH"};
    }
    // Subqueries in the select list and the condition.
    const Table& t = table(any(std::vector<std::string>{"KORVA_FIS.EMPRESA", "KORVA_FIS.FILIAL", "KORVA_FIS.CONFIGURACAO_EXERCICIO", "KORVA_FIS.CONTA_CONTABIL"}));
    // None of the four tables to choose from has a narrow condition, so the WHERE is built without
    // narrowed(). A table with one would need it added here.
    Scope s = tableScope(t, t.alias);
    std::vector<Node> items;
    for (int i = 0, n = 1 + pick(3); i < n; ++i)
        items.push_back(chance(0.6) ? scalarSubquery(anyKind(), depth + 1, s) : item(depth, s));
    std::size_t columns = items.size();
    Node c = cond(depth + 1, s);
    Node order = chance(0.4) ? orderByAll(columns) : empty();
    return {{select(selectList(std::move(items)), tableRef(t, t.alias), whereClause(std::move(c)), empty(), std::move(order))}, true,
            "subqueries"};
}

// The kinds are drawn once, before the branches, so that column i has the same kind in each branch
// as a set operation demands. The branches differ in source, values and length of text, which
// tests how types are brought together and how duplicates are found.
Case Generator::setOperations() {
    int columns = 1 + pick(3);
    std::vector<Kind> kinds;
    for (int i = 0; i < columns; ++i) kinds.push_back(anyKind());
    // The texts differ in length and in blanks at the end, and mix CHAR with VARCHAR2, since
    // padding decides whether two values count as equal. E.UF and I.TIPO are real CHAR columns.
    static const std::vector<std::string> chars = {"'a'", "'ab'", "'abc'", "'a '", "'abc  '", "'xyz'", "CAST('a' AS CHAR(3))",
                                                   "CAST('ab' AS VARCHAR2(5))", "E.UF", "I.TIPO"};
    int branches = 2 + (chance(0.3) ? 1 : 0);
    std::vector<Node> kids;
    // Text pieces stand around the kids, one more than there are kids. Two branches joined by
    // UNION end up as "", " UNION ", "", "" around three kids, the third being the ORDER BY.
    std::vector<std::string> pieces{""};
    bool valid = true;
    for (int b = 0; b < branches; ++b) {
        Scope s;
        Node from = fromDual();
        Node where = empty();
        int src = pick(100);
        const Table* t = nullptr;
        if (src < 30) t = &table("KORVA_FIS.EMPRESA");
        else if (src < 40) t = &table("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL");
        else if (src < 55) t = &table("KORVA_FIS.FILIAL");
        else if (src < 65) from = valuesTable("V" + std::to_string(b), 2 + pick(3), s);
        if (t) {
            s = tableScope(*t, t->alias);
            from = tableRef(*t, t->alias);
            where = t->narrow ? node(Kind::Other, {" WHERE " + std::string(t->narrow)}, {}) : (chance(0.4) ? whereClause(cond(1, s)) : empty());
        }
        std::vector<Node> items;
        for (int i = 0; i < columns; ++i) {
            Kind k = kinds[std::size_t(i)];
            if (k == Kind::Text && chance(0.35)) {
                std::string c = any(chars);
                // An entry with a point is a column and needs its table in this branch. E.UF
                // passes when the alias is E; in a branch on DUAL it is replaced by 'a'.
                bool usable = c.find('.') == std::string::npos || (t && c.rfind(std::string(t->alias) + ".", 0) == 0);
                items.push_back(leaf(Kind::Text, usable ? c : "'a'", true));
            } else {
                items.push_back(chance(0.1) ? nullOf(k) : expr(k, pick(3), s));
            }
        }
        if (chance(0.04)) {
            items.push_back(literal(Kind::Number));  // one column too many
            valid = false;
        } else if (chance(0.04)) {
            items.back() = literal(items.back().kind == Kind::Date ? Kind::Number : Kind::Date);  // a column of another kind
            valid = false;
        }
        // Column i of every branch goes at once.
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The wrapper adds no SQL. It carries the link for this position and leaves the item
            // itself as it was.
            items[i] = node(Kind::Other, {"", ""}, {std::move(items[i])});
            items[i].link = "column " + std::to_string(i + 1);
        }
        kids.push_back(select(selectList(std::move(items)), std::move(from), std::move(where)));
        if (b + 1 < branches) pieces.push_back(any(std::vector<std::string>{" UNION ", " UNION ALL ", " INTERSECT ", " MINUS "}));
    }
    pieces.push_back("");
    kids.push_back(chance(0.5) ? orderByAll(std::size_t(columns)) : empty());
    pieces.push_back("");
    Node q = node(Kind::Other, std::move(pieces), std::move(kids));
    std::vector<std::string> ops;
    // Walks the pieces between branches and leaves out the first and the last two. With two
    // branches there are four pieces, so only index 1 is read; " UNION ALL " loses its outer
    // blanks. There are at least two branches, so ops[0] exists.
    for (std::size_t i = 1; i + 2 < q.text.size(); ++i) {
        std::string op = q.text[i];
        op.erase(0, 1);
        op.pop_back();
        ops.push_back(op);
    }
    q.tag = ops[0];
    return {{std::move(q)}, valid, "set operation " + ops[0]};
}

Case Generator::hierarchy() {
    int r = pick(100);
    // Makes rows out of DUAL. Oracle returns the first level before it tests the condition, so the
    // bounds 0, -1 and NULL still give one row, and 2.5 gives levels 1 and 2. The bounds stay
    // small because each level adds a row.
    if (r < 30) {
        std::string bound = any(std::vector<std::string>{"3", "1", "0", "5", "10", "-1", "2.5", "NULL", "'3'", "2.999"});
        Scope s;
        s.atoms.push_back(leaf(Kind::Number, "LEVEL"));
        std::vector<Node> items{leaf(Kind::Number, "LEVEL")};
        for (int i = 0, n = pick(3); i < n; ++i) items.push_back(item(1 + pick(2), s));
        std::size_t columns = items.size();
        Node q = node(Kind::Other, {"SELECT ", " FROM DUAL CONNECT BY LEVEL <= " + bound, ""},
                      {selectList(std::move(items)), chance(0.6) ? orderByAll(columns) : empty()}, "CONNECT BY LEVEL");
        return {{std::move(q)}, true, "CONNECT BY LEVEL"};
    }
    bool chart = r < 65;
    // The alias is fixed to C or F because the clauses below spell it out in their text.
    std::string a = chart ? "C" : "F";
    Scope s = tableScope(chart ? table("KORVA_FIS.CONTA_CONTABIL") : table("KORVA_FIS.FILIAL"), a);
    // These pseudocolumns join the atoms so that items and conditions can read them like columns.
    // They are valid only in a query with CONNECT BY.
    s.atoms.push_back(leaf(Kind::Number, "LEVEL"));
    s.atoms.push_back(leaf(Kind::Number, "CONNECT_BY_ISLEAF"));
    std::vector<Node> items{leaf(Kind::Number, "LEVEL")};
    if (chance(0.5)) {
        std::string col = chart ? "C.CLASSIFICACAO" : "F.CODIGO_EMPRESA_FILIAL";
        items.push_back(leaf(Kind::Text, "SYS_CONNECT_BY_PATH(" + col + ", " + any(std::vector<std::string>{"'/'", "' > '", "'.'"}) + ")",
                             false));
        items.back().tag = "SYS_CONNECT_BY_PATH";
    }
    if (chance(0.4)) {
        items.push_back(leaf(Kind::Number, chart ? "CONNECT_BY_ROOT C.CONTA" : "CONNECT_BY_ROOT F.CODIGO_EMPRESA"));
        items.back().tag = "CONNECT_BY_ROOT";
    }
    if (chance(0.3)) {
        items.push_back(leaf(Kind::Number, chart ? "PRIOR C.CONTA" : "PRIOR F.ID_FILIAL"));
        items.back().tag = "PRIOR";
    }
    for (int i = 0, n = 1 + pick(2); i < n; ++i) items.push_back(item(1 + pick(2), s));
    std::size_t columns = items.size();
    std::string start, connect;
    if (chart) {
        std::string company = any(std::vector<std::string>{"1", "7", "8"});
        start = " START WITH C.CODIGO_EMPRESA = " + company + " AND C.CLASSIFICACAO = " +
                any(std::vector<std::string>{"'1'", "'2'", "'1.1'", "'3'"});
        // A parent is found by cutting the code at its last point. For '1.1.01' INSTR gives 4, so
        // SUBSTR takes 3 characters and the parent is '1.1'. For '1' INSTR gives 0, the length
        // becomes -1 and SUBSTR gives NULL, which matches no parent. The second condition keeps
        // the tree within one company.
        connect = " CONNECT BY PRIOR C.CLASSIFICACAO = SUBSTR(C.CLASSIFICACAO, 1, INSTR(C.CLASSIFICACAO, '.', -1) - 1)"
                  " AND PRIOR C.CODIGO_EMPRESA = C.CODIGO_EMPRESA";
    } else {
        start = chance(0.8) ? " START WITH F.CODIGO_EMPRESA = " + any(std::vector<std::string>{"1", "7", "2"}) : "";
        // With PRIOR F.CODIGO_EMPRESA = F.CODIGO_EMPRESA a row is its own child. NOCYCLE makes
        // Oracle cut the loop; without it the loop is reported as an error.
        connect = chance(0.85) ? " CONNECT BY PRIOR F.CODIGO_EMPRESA_FILIAL = F.CODIGO_EMPRESA"
                               : any(std::vector<std::string>{" CONNECT BY NOCYCLE PRIOR F.CODIGO_EMPRESA = F.CODIGO_EMPRESA",
                                                              " CONNECT BY PRIOR F.CODIGO_EMPRESA = F.CODIGO_EMPRESA",
                                                              " CONNECT BY LEVEL <= 2"});
    }
    Node where = chance(0.3) ? whereClause(cond(1, s)) : empty();
    Node order = empty();
    bool siblings = chance(0.4);
    // A query has one ordering clause, so the two forms exclude each other. ORDER SIBLINGS BY
    // sorts the children of one parent and keeps the tree order, which an ordinary ORDER BY
    // destroys.
    if (siblings) {
        order = leaf(Kind::Other, chart ? " ORDER SIBLINGS BY C.CLASSIFICACAO" : " ORDER SIBLINGS BY F.ID_FILIAL");
        order.optional = true;
        order.totalOrder = true;
        order.tag = "ORDER SIBLINGS BY";
    } else if (chance(0.5)) {
        order = orderByAll(columns);
    }
    std::string from = chart ? " FROM KORVA_FIS.CONTA_CONTABIL C" : " FROM KORVA_FIS.FILIAL F";
    // The WHERE goes between FROM and START WITH, as Oracle's syntax demands, so the hierarchy
    // text is the piece after it.
    Node q = node(Kind::Other, {"SELECT ", from, start + connect, ""}, {selectList(std::move(items)), std::move(where), std::move(order)},
                  "CONNECT BY");
    return {{std::move(q)}, true, "CONNECT BY"};
}

Case Generator::rownum() {
    // Besides small bounds there are 2 to the power of 63 and of 64, which overflow machine
    // integers. ROWNUM = 2 finds nothing: the first candidate gets number 1, fails, and the next
    // one gets 1 again.
    static const std::vector<std::string> bounds = {"0", "1", "2", "3", "5", "-1", "1.5", "2.5", "1e20", "18446744073709551616",
                                                    "9223372036854775808", "99999999999999999999", "NULL", "'2'"};
    std::string bound = any(bounds);
    std::string cmp = any(std::vector<std::string>{" <= ", " < ", " = "});
    const Table& t = table(any(std::vector<std::string>{"KORVA_FIS.EMPRESA", "KORVA_FIS.FILIAL", "KORVA_FIS.CONTA_CONTABIL", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"}));
    Scope s = tableScope(t, t.alias);
    int r = pick(100);
    if (r < 40) {
        // The first rows of an ordered derived table.
        std::vector<Node> inner;
        // Oracle numbers rows before it sorts them in the same block. The sort by the table's key
        // is therefore inside the derived table and ROWNUM outside, or the first rows would be
        // arbitrary ones.
        for (int i = 0, n = 1 + pick(3); i < n; ++i) inner.push_back(item(1 + pick(2), s));
        std::string d = alias("R");
        std::vector<Node> named_ = named(std::move(inner));
        std::string keys;
        for (const char* k : t.key) keys += (keys.empty() ? "" : ", ") + std::string(t.alias) + "." + k;
        bool descending = chance(0.3);
        Node sub = node(Kind::Other, {"(SELECT ", " FROM " + std::string(t.name) + " " + t.alias, " ORDER BY " + keys + (descending ? " DESC" : "") + ") " + d},
                        {selectList(std::move(named_)), t.narrow ? leaf(Kind::Other, std::string(" WHERE ") + t.narrow) : empty()});
        Node q = node(Kind::Other, {"SELECT ROWNUM, " + d + ".* FROM ", " WHERE ROWNUM" + cmp + bound + " ORDER BY 1"}, {std::move(sub)}, "ROWNUM");
        // ROWNUM is the first column and unique, so ORDER BY 1 alone fixes the order.
        q.totalOrder = true;
        return {{std::move(q)}, true, "ROWNUM"};
    }
    if (r < 75) {
        Node more = node(Kind::Other, {" AND (", ")"}, {cond(1, s)});
        more.optional = true;
        if (chance(0.5)) more = empty();
        // Only a count is asked for. Without an order it is open which rows pass the bound, but
        // their number is not. Some cases put the bound on the left, as in "5 >= ROWNUM", to test
        // the turned comparison.
        Node q = node(Kind::Other, {"SELECT COUNT(*) FROM " + std::string(t.name) + " " + t.alias + " WHERE " +
                                        (chance(0.2) ? bound + any(std::vector<std::string>{" >= ", " > ", " = "}) + "ROWNUM" : "ROWNUM" + cmp + bound),
                                    ""},
                      {std::move(more)}, "ROWNUM");
        return {{std::move(q)}, true, "ROWNUM"};
    }
    if (r < 88) {
        std::vector<Node> items{leaf(Kind::Number, "ROWNUM")};
        Scope none;
        for (int i = 0, n = pick(2); i < n; ++i) items.push_back(item(2, none));
        return {{select(selectList(std::move(items)), fromDual(), empty())}, true, "ROWNUM"};
    }
    // OFFSET and FETCH cut a sorted list, so the sort uses the key: with ties the cut could fall
    // between equal rows and differ from run to run.
    std::string keys;
    for (const char* k : t.key) keys += (keys.empty() ? "" : ", ") + std::string(t.alias) + "." + k;
    std::vector<Node> items;
    for (int i = 0, n = 1 + pick(3); i < n; ++i) items.push_back(item(1 + pick(2), s));
    std::string offset = any(std::vector<std::string>{"0", "1", "3", "-1", "1.5", "1e20"});
    std::string fetch = any(std::vector<std::string>{"1", "2", "5", "0", "-1", "2.5"});
    Node q = node(Kind::Other, {"SELECT ", " FROM " + std::string(t.name) + " " + t.alias + (t.narrow ? std::string(" WHERE ") + t.narrow : "") +
                                               " ORDER BY " + keys + " OFFSET " + offset + " ROWS FETCH NEXT " + fetch + " ROWS ONLY"},
                  {selectList(std::move(items))}, "FETCH FIRST");
    return {{std::move(q)}, true, "OFFSET FETCH"};
}

// --- changes, rolled back

Case Generator::dml() {
    // Each branch returns two statements, the change and a query that reads the table afterwards,
    // and they must run in this order. The change itself returns no rows, so the query is what
    // shows its effect. The empty scope serves VALUES, where no column can be read.
    Scope none;
    int r = pick(100);
    if (r < 35) {
        // Values of every kind into a table of every kind, converted.
        std::string key = std::to_string(900 + pick(50));
        auto value = [&](Kind column) {
            Kind k = chance(0.8) ? column : anyKind();
            return chance(0.1) ? nullOf(k) : expr(k, pick(3), none);
        };
        Node values = node(Kind::Other, {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (" + key + ", ", ", ", ", ", ")"},
                           {value(Kind::Number), value(Kind::Date), value(Kind::Text)}, "INSERT VALUES");
        Node check = leaf(Kind::Other, "SELECT CHAVE, NUMERO, DATA, CARACTER, LENGTH(CARACTER) FROM KORVA.CLAUSULA_IN ORDER BY 1, 2, 3, 4");
        check.totalOrder = true;
        return {{std::move(values), std::move(check)}, true, "INSERT VALUES"};
    }
    if (r < 55) {
        Source src = source(2);
        // The key is one literal for the whole statement, so all rows from the source get the same
        // CHAVE. The check therefore sorts by all four columns and not by the key alone.
        std::vector<Node> items{numberLeaf(std::to_string(900 + pick(50)))};
        for (Kind k : {Kind::Number, Kind::Date, Kind::Text})
            items.push_back(chance(0.1) ? nullOf(chance(0.8) ? k : anyKind()) : expr(chance(0.85) ? k : anyKind(), pick(3), src.scope));
        Node q = select(selectList(std::move(items)), std::move(src.from), std::move(src.where));
        Node insert = node(Kind::Other, {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) ", ""}, {std::move(q)}, "INSERT SELECT");
        Node check = leaf(Kind::Other, "SELECT CHAVE, NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN ORDER BY 1, 2, 3, 4");
        check.totalOrder = true;
        return {{std::move(insert), std::move(check)}, true, "INSERT SELECT"};
    }
    if (r < 75) {
        const Table& t = table("KORVA_FIS.CONFIGURACAO_EXERCICIO");
        Scope s = tableScope(t, "X");
        std::vector<Node> sets;
        // The key columns CODIGO_EMPRESA and DATA_INICIO are left out, so an update cannot make
        // two rows alike in their key. The first entry, ULTIMA_PAGINA, is always set because the
        // list is still empty then; SET needs at least one column.
        static const std::vector<std::pair<const char*, Kind>> columns = {
            {"ULTIMA_PAGINA", Kind::Number}, {"NUMERO_LIVRO", Kind::Number}, {"CONTADOR_NOME", Kind::Text}, {"DIRETOR_CPF", Kind::Text},
            {"DATA_FINAL", Kind::Date}};
        for (const auto& [col, kind] : columns)
            if (sets.empty() || chance(0.35))
                sets.push_back(node(Kind::Other, {std::string(col) + " = ", ""}, {expr(chance(0.85) ? kind : anyKind(), 1 + pick(2), s)}));
        Node update = node(Kind::Other, {"UPDATE KORVA_FIS.CONFIGURACAO_EXERCICIO X SET ", "", ""},
                           {listOf(std::move(sets), ", "), chance(0.6) ? whereClause(cond(1, s)) : empty()}, "UPDATE");
        Node check = leaf(Kind::Other, "SELECT X.* FROM KORVA_FIS.CONFIGURACAO_EXERCICIO X ORDER BY 1, 2");
        check.totalOrder = true;
        return {{std::move(update), std::move(check)}, true, "UPDATE"};
    }
    if (r < 85) {
        // Stored into NUMBER(15,2) and CHAR(1): rounded, padded or refused.
        const Table& t = table("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL");
        Scope s = tableScope(t, "I");
        Node set = chance(0.7) ? node(Kind::Other, {"VALOR = ", ""}, {expr(Kind::Number, 1 + pick(2), s)})
                               : node(Kind::Other, {"TIPO = ", ""}, {expr(Kind::Text, 1 + pick(2), s)});
        // The limit of 20 is repeated in the check below, which so reads just the rows that the
        // update may touch. Change both together.
        Node update = node(Kind::Other, {"UPDATE KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I SET ", " WHERE I.ID_ITEM_LANCAMENTO_CONTABIL <= 20"},
                           {std::move(set)}, "UPDATE");
        Node check = leaf(Kind::Other, "SELECT I.ID_ITEM_LANCAMENTO_CONTABIL, I.VALOR, I.TIPO FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I "
                                       "WHERE I.ID_ITEM_LANCAMENTO_CONTABIL <= 20 ORDER BY 1");
        check.totalOrder = true;
        return {{std::move(update), std::move(check)}, true, "UPDATE"};
    }
    if (r < 93) {
        const Table& t = table("KORVA_FIS.EMPRESA");
        Scope s = tableScope(t, "E");
        Node update = node(Kind::Other, {"UPDATE KORVA_FIS.EMPRESA E SET E.UF = ", ", E.CIDADE = ", " WHERE E.CODIGO_EMPRESA <= 3"},
                           {expr(Kind::Text, pick(3), s), expr(Kind::Text, pick(2), s)}, "UPDATE");
        // LENGTH and the brackets around UF make padding blanks visible, which a plain comparison
        // of printed text could miss.
        Node check = leaf(Kind::Other, "SELECT E.CODIGO_EMPRESA, E.UF, LENGTH(E.UF), E.CIDADE, '[' || E.UF || ']' FROM KORVA_FIS.EMPRESA E ORDER BY 1");
        check.totalOrder = true;
        return {{std::move(update), std::move(check)}, true, "UPDATE"};
    }
    const Table& t = table("KORVA_FIS.INCONSISTENCIA_PENDENTE");
    Scope s = tableScope(t, "P");
    Node del = node(Kind::Other, {"DELETE FROM KORVA_FIS.INCONSISTENCIA_PENDENTE P WHERE ", ""}, {cond(2, s)}, "DELETE");
    // Gives a single row, so no order is needed. The sum of the keys helps to tell apart two
    // deletes that remove the same number of rows but different ones.
    Node check = leaf(Kind::Other, "SELECT COUNT(*), SUM(P.CHAVE) FROM KORVA_FIS.INCONSISTENCIA_PENDENTE P");
    return {{std::move(del), std::move(check)}, true, "DELETE"};
}

// --- invalid statements

void Generator::invalidate(Case& c) {
    // Only the first statement is damaged, so a check query behind a change stays whole. One walk
    // collects the places that can be broken, and then a single place is changed. The collected
    // pointers must not be used after that, because a change to kids may move nodes in memory.
    Node& root = c.statements[0];
    std::vector<Node*> all, calls, columns, dates, pieces;
    forEach(root, [&](Node& n) {
        all.push_back(&n);
        // Finds calls by a first piece that ends in an opening bracket, with a list as the only
        // kid. The length test leaves out a bare "(", such as the one around an inline table.
        if (n.kids.size() == 1 && n.kids[0].list && !n.text.empty() && n.text[0].size() > 1 && n.text[0].back() == '(') calls.push_back(&n);
        // Takes leaves such as E.UF. The blank keeps out "KORVA_FIS.EMPRESA E", the quote keeps
        // out texts, and key columns drop out by their Kind::Other.
        if (n.kids.empty() && n.text.size() == 1 && n.text[0].find('.') != std::string::npos && n.text[0].find('\'') == std::string::npos &&
            n.text[0].find(' ') == std::string::npos && n.kind != Kind::Other)
            columns.push_back(&n);
        if (n.kind == Kind::Date) dates.push_back(&n);
        for (const std::string& t : n.text)
            if (t.size() > 2) {
                pieces.push_back(&n);
                break;
            }
    });
    c.valid = false;
    c.family += " (invalid)";
    int r = pick(100);
    // The tests form a chain in which a missing target passes the case on. With r = 10 and no call
    // in the statement, both call tests fail and a column is broken instead, if there is one.
    if (r < 20 && !calls.empty()) {
        Node& f = *calls[std::size_t(pick(int(calls.size())))];
        if (chance(0.5)) {
            f.kids[0].kids.clear();
            // An empty argument list is wanted here, so the lower bound of the list has to fall
            // with it.
            f.kids[0].minKids = 0;
        } else {
            for (int i = 0; i < 4; ++i) f.kids[0].kids.push_back(numberLeaf("1"));
        }
        return;
    }
    if (r < 30 && !calls.empty()) {
        // The opening bracket is part of the replaced piece and has to be written again.
        calls[std::size_t(pick(int(calls.size())))]->text[0] = "NO_SUCH_FUNCTION(";
        return;
    }
    if (r < 42 && !columns.empty()) {
        Node& col = *columns[std::size_t(pick(int(columns.size())))];
        // Keeps the alias and the point: E.UF becomes E.NO_SUCH_COLUMN, so the error concerns the
        // column and not the table.
        col.text[0] = col.text[0].substr(0, col.text[0].find('.') + 1) + "NO_SUCH_COLUMN";
        return;
    }
    if (r < 55 && !dates.empty()) {
        Node& d = *dates[std::size_t(pick(int(dates.size())))];
        // The old node is copied into the new one before the assignment, so it becomes the kid of
        // its own replacement. X.DATA_FINAL may turn into "(X.DATA_FINAL * 2)", and dates cannot
        // be multiplied.
        d = node(Kind::Date, {"(", any(std::vector<std::string>{" + DATE '2024-01-01')", " * 2)", " / 2)", " || 1 + DATE '2024-01-01')"})}, {d});
        return;
    }
    if (r < 62 && !calls.empty()) {
        Node& f = *calls[std::size_t(pick(int(calls.size())))];
        if (!f.kids[0].kids.empty())
            f.kids[0].kids[0] = leaf(Kind::Other, any(std::vector<std::string>{"DATE '2024-01-01'", "1 = 1", "*", "(SELECT 1, 2 FROM DUAL)"}));
        return;
    }
    if (pieces.empty()) return;
    // Damaged text: a token dropped, doubled or put where it does not belong.
    Node& n = *pieces[std::size_t(pick(int(pieces.size())))];
    // Holds at least one index, because a node enters pieces only when one of its texts is longer
    // than two characters.
    std::vector<std::size_t> long_;
    for (std::size_t i = 0; i < n.text.size(); ++i)
        if (n.text[i].size() > 2) long_.push_back(i);
    std::string& t = n.text[long_[std::size_t(pick(int(long_.size())))]];
    std::size_t at = std::size_t(pick(int(t.size())));
    static const std::vector<std::string> tokens = {"(", ")", ",", "'", "SELECT", "FROM", "WHERE", "BY", "NULL", "AND", "*", "||",
                                                    "+", ";", "\"", "ORDER", "GROUP", "AS", "1", "DISTINCT", "PRIOR", "ROWNUM"};
    switch (pick(3)) {
    case 0: {
        // The search starts one past the cut, so at least one character goes even when the cut
        // falls on a blank. In " FROM " with at = 1 the next blank is at 5, and the four letters
        // are removed.
        std::size_t end = t.find_first_of(" (),", at + 1);
        t.erase(at, (end == std::string::npos ? t.size() : end) - at);
        break;
    }
    case 1: t.insert(at, " " + any(tokens) + " "); break;
    // Repeats one to six characters on the spot: three from the start of "SELECT " give "SELSELECT
    // ".
    default: t.insert(at, t.substr(at, std::size_t(1 + pick(6)))); break;
    }
}

// Draws a family by weight, builds a case and breaks about one in ten of the valid ones. The
// weights add up to 100 now, but the total is computed, so a family can be added or reweighted
// without touching the others.
Case Generator::next() {
    using Family = Case (Generator::*)();
    static const std::vector<std::pair<int, Family>> families = {
        {14, &Generator::dualExpressions}, {14, &Generator::builtinWalk}, {8, &Generator::arithmetic},
        {10, &Generator::tableExpressions}, {10, &Generator::grouping}, {7, &Generator::analytic},
        {7, &Generator::joins}, {7, &Generator::subqueries}, {5, &Generator::setOperations},
        {4, &Generator::hierarchy}, {4, &Generator::rownum}, {10, &Generator::dml}};
    int total = 0;
    for (const auto& f : families) total += f.first;
    int r = pick(total);
    Family chosen = families[0].second;
    for (const auto& f : families) {
        // Each weight passed is taken off r. With r = 30 the first two families take off 14 each,
        // and the 2 left is below 8, so arithmetic is chosen. As r is below the total, some family
        // always matches.
        if (r < f.first) {
            chosen = f.second;
            break;
        }
        r -= f.first;
    }
    Case c = (this->*chosen)();
    // A case that its builder already made invalid is left alone, so it keeps its one known defect
    // and its family name.
    if (c.valid && chance(0.1)) invalidate(c);
    return c;
}

}  // namespace difffuzz
