// Binding statements: queries, INSERT, UPDATE, DELETE with the values they
// store, blocks of them, routine calls, SET ROLE, COMMIT and ROLLBACK.
#include "binder_internal.h"
#include "lexer.h"

namespace suitedb::sql {

// Fills the two lookup maps that binding relies on. Routine entries are addresses of the elements
// routines() yields, not copies, so that list has to stay in place while the binder or a bound
// call uses them.
Binder::Binder(const Catalog& catalog, const std::vector<std::string>& paramNames, const std::vector<Kind>& bindTypes)
    : m_catalog(catalog), m_paramNames(paramNames), m_bindTypes(bindTypes) {
    // The key is the upper-cased name and the value is its position in paramNames, the same
    // position that indexes bindTypes. Names that differ only in ASCII case share one entry, and
    // the last one's position wins.
    for (std::size_t i = 0; i < paramNames.size(); ++i) m_params[upperAscii(paramNames[i])] = int(i);
    for (const RoutineInfo& r : routines()) m_routines[r.name] = &r;
}

bound::Bound Binder::run(const ast::Stmt& stmt) {
    m_out.paramNames = m_paramNames;
    statement(stmt, m_out.statement);
    m_out.sourceIds = m_sourceIds;
    // Moves the result out, so a Binder serves for one run only; bind() builds a fresh one per
    // statement.
    return std::move(m_out);
}

void Binder::statement(const ast::Stmt& s, bound::Statement& out) {
    using T = ast::Stmt::Type;
    switch (s.type) {
    case T::Query:
        out.type = bound::Statement::Type::Query;
        out.query = query(*s.query, nullptr);
        out.forUpdate = s.forUpdate;
        out.nowait = s.nowait;
        return;
    case T::Insert:
    case T::Update:
    case T::Delete: dml(s, out); return;
    case T::Block:
        out.type = bound::Statement::Type::Block;
        for (std::size_t i = 0; i < s.body.size(); ++i) {
            const ast::Stmt& child = *s.body[i];
            // COMMIT adds no child to out.body; only the commitAfter flag carries it. With the
            // body INSERT, COMMIT, the second child has i + 1 == 2, the body size, and is
            // accepted. With COMMIT, INSERT, the first has i + 1 == 1 and is refused.
            if (child.type == T::Commit || child.type == T::Rollback) {
                // A block's changes apply whole: it may end by committing them.
                if (child.type == T::Rollback || i + 1 != s.body.size())
                    unimplemented("COMMIT or ROLLBACK inside a PL/SQL block other than a final COMMIT");
                out.commitAfter = true;
                continue;
            }
            auto b = std::make_unique<bound::Statement>();
            statement(child, *b);
            // The recursive call accepts a final COMMIT for the inner block, so the outer one has
            // to refuse it here. Otherwise part of the outer block's work would be committed
            // before the rest had run.
            if (b->commitAfter) unimplemented("COMMIT inside a nested PL/SQL block");
            out.body.push_back(std::move(b));
        }
        return;
    case T::Call: call(s, out); return;
    case T::SetRole:
        out.type = bound::Statement::Type::SetRole;
        out.role = s.role;
        out.password = s.password;
        return;
    case T::Commit: out.type = bound::Statement::Type::Commit; return;
    case T::Rollback: out.type = bound::Statement::Type::Rollback; return;
    case T::Nothing: out.type = bound::Statement::Type::Nothing; return;
    }
}

void Binder::call(const ast::Stmt& s, bound::Statement& out) {
    const ast::Expr& c = *s.call;
    const RoutineInfo* r = findRoutine(c.parts);
    if (!r) throw Error(6550, "PLS-00201: identifier '" + dotted(c.parts) + "' must be declared");
    if (!r->procedure) throw Error(6550, "PLS-00221: '" + r->name + "' is not a procedure or is undefined");
    // Both bounds are inclusive: with minArgs 1 and maxArgs 3, calls with 0 or 4 arguments fail.
    if (int(c.args.size()) < r->minArgs || int(c.args.size()) > r->maxArgs)
        throw Error(6553, "PLS-306: wrong number or types of arguments in call to '" + r->name + "'");
    out.type = bound::Statement::Type::Call;
    out.routine = r;
    // A scope without sources: arguments have no table whose columns they could name.
    Scope empty;
    for (const auto& a : c.args) out.args.push_back(value(*a, empty));
}

// A value stored into a column takes the column's type, rounded to its scale,
// within its length and, for CHAR, padded with blanks, as Oracle stores it.
ExprPtr Binder::store(ExprPtr v, const bound::Source& target, int column) {
    const CatalogColumn& col = *target.columns[std::size_t(column)].catalog;
    // The type is read before convert() changes the expression. An unknown type, as of a bare NULL
    // or an untyped bind, passes both BLOB checks, which can only compare known types.
    bool known = v->type.known;
    if (known && v->type.kind == Kind::Binary && col.type != Kind::Binary)
        throw Error(932, std::string("inconsistent datatypes: expected ") + bound::typeName(col.type) + " got BLOB");
    if (known && col.type == Kind::Binary && v->type.kind != Kind::Binary)
        throw Error(932, std::string("inconsistent datatypes: expected BLOB got ") + bound::typeName(v->type.kind));
    if (v->type.condition) throw Error(936, "missing expression");
    // Noted before v is moved into convert(), whose result may be a different node.
    bool bind = v->node == Node::Bind;
    v = convert(std::move(v), col.type);
    // An untyped bind still gets the Store node, since its value arrives later and has to be
    // fitted to the column then; a NULL has nothing to round, pad or measure.
    if (!v->type.known && !bind) return v;  // NULL
    auto s = std::make_unique<bound::Expr>(Node::Store, target.columns[std::size_t(column)].type);
    // Points into the catalog's own column, so the catalog table has to outlive the bound
    // statement.
    s->target = &col;
    s->text = target.table;
    s->args.push_back(std::move(v));
    return s;
}

void Binder::dml(const ast::Stmt& s, bound::Statement& out) {
    using T = ast::Stmt::Type;
    out.type = s.type == T::Insert   ? bound::Statement::Type::Insert
               : s.type == T::Update ? bound::Statement::Type::Update
                                     : bound::Statement::Type::Delete;
    const ast::TableRef& ref = *s.target;
    if (ref.nameParts.size() > 2) throw Error(942, "table or view does not exist");
    std::string name = dotted(ref.nameParts);
    const CatalogTable* table = m_catalog.find(name);
    if (!table) throw Error(942, "table or view does not exist: " + name);
    // Tested after the lookup, so an unknown table reports 942 and only a table that was found can
    // report 1031.
    if (!m_catalog.mayWrite(*table)) throw Error(1031, "insufficient privileges");
    auto target = std::make_unique<bound::Source>();
    target->id = newSourceId();
    target->kind = bound::Source::Kind::Table;
    target->table = table->name;
    target->qualifier = ref.alias.empty() ? ref.nameParts.back() : ref.alias;
    target->schema = ref.nameParts.size() == 2 ? ref.nameParts[0] : "";
    target->aliased = !ref.alias.empty();
    for (const CatalogColumn& c : table->columns) {
        Type t{c.type};
        t.integral = c.integral;
        // A column without a declared precision keeps the Type defaults. NUMBER(5) that is
        // integral with scale 0 gets precision 5 and digits 5, while a column with scale 2 gets
        // its precision but no digits.
        if (c.type == Kind::Number && c.precision > 0) {
            t.precision = c.precision;
            if (c.integral && c.scale == 0) t.digits = c.precision;
        }
        if (c.type == Kind::Text) {
            t.maxChars = c.length;
            t.fixed = c.fixed;
        }
        // Columns are appended in catalog order, so an index into target->columns is also the
        // column's position in the table. store() and out.columns both depend on this.
        target->columns.push_back({c.name, t, &c});
        target->storedNames.push_back(c.name);
    }
    auto columnIndex = [&](const std::string& n) {
        for (std::size_t i = 0; i < target->columns.size(); ++i)
            if (target->columns[i].name == n) return int(i);
        throw Error(904, "\"" + n + "\": invalid identifier");
    };
    Scope sc;
    sc.sources.push_back(target.get());
    if (s.type == T::Insert) {
        if (s.columns.empty()) {
            for (std::size_t i = 0; i < target->columns.size(); ++i) out.columns.push_back(int(i));
        } else {
            for (const auto& c : s.columns) {
                int i = columnIndex(c);
                // Compares resolved positions: for the list (A, B, A) the third name resolves to 0
                // again, which is already in out.columns.
                if (std::find(out.columns.begin(), out.columns.end(), i) != out.columns.end())
                    throw Error(957, "duplicate column name");
                out.columns.push_back(i);
            }
        }
        if (s.query) {
            out.query = query(*s.query, nullptr);
            if (out.query->columns.size() < out.columns.size()) throw Error(947, "not enough values");
            if (out.query->columns.size() > out.columns.size()) throw Error(913, "too many values");
            for (std::size_t i = 0; i < out.columns.size(); ++i) {
                // Each value is a reference to the query's output column by position, not a copy
                // of its expression. For a table (A, B, C) and the list (C, A), out.columns is {2,
                // 0}, so query column 0 is stored into C and query column 1 into A.
                auto v = std::make_unique<bound::Expr>(Node::Column, out.query->columns[i].type);
                v->index = int(i);
                out.values.push_back(store(std::move(v), *target, out.columns[i]));
            }
        } else {
            if (s.values.size() < out.columns.size()) throw Error(947, "not enough values");
            if (s.values.size() > out.columns.size()) throw Error(913, "too many values");
            // VALUES expressions see no sources, so they cannot read the target's columns. UPDATE
            // below binds with sc instead, which lets SET A = A + 1 read the row's current value.
            Scope empty;
            for (std::size_t i = 0; i < out.columns.size(); ++i)
                out.values.push_back(store(value(*s.values[i], empty), *target, out.columns[i]));
        }
    } else if (s.type == T::Update) {
        // Columns and values pair up by position, so s.values needs at least as many entries as
        // s.columns.
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            int c = columnIndex(s.columns[i]);
            out.columns.push_back(c);
            out.values.push_back(store(value(*s.values[i], sc), *target, c));
        }
    }
    if (s.where) {
        // A lambda cannot name itself, so it receives itself as a parameter to recurse. It walks
        // the parsed tree depth first, skips null arguments and matches only the unqualified name.
        auto rownum = [](const ast::Expr& e, auto& self) -> bool {
            if (e.op == ast::Op::Name && e.parts.size() == 1 && e.parts[0] == "ROWNUM") return true;
            for (const auto& a : e.args)
                if (a && self(*a, self)) return true;
            return false;
        };
        if (rownum(*s.where, rownum)) unimplemented("ROWNUM in UPDATE or DELETE");
        // Set after the SET values are bound, so that only the condition is bound as part of the
        // WHERE clause.
        Setting<Clause> clause(sc.clause, Clause::Where);
        out.where.push_back(condition(*s.where, sc));
    }
    // Has to come last: columnIndex, store() and the code above all reach the source through
    // target, which is null after the move. The object itself stays at the same address.
    out.target = std::move(target);
}

bound::Bound bind(const ast::Stmt& stmt, const Catalog& catalog, const std::vector<std::string>& paramNames,
                  const std::vector<Kind>& bindTypes) {
    return Binder(catalog, paramNames, bindTypes).run(stmt);
}

}  // namespace suitedb::sql
