// Binding comparisons: of values, of row values, with ANY and ALL, and
// IN with a list or a subquery.
#include "binder_internal.h"

namespace suitedb::sql {

namespace {

// Turns comparisons and IN tests into bound condition nodes. Operands are bound by value() and
// then go through unify, which may replace either of them by a Convert, so a node takes its
// operands only after that step. Row values and quantified lists get no node of their own: they
// unfold into Compare nodes joined by And, Or and Not. A subquery instead stays whole inside one
// node, next to the outer value and a placeholder that stands for its column. The helper below
// copies line and column from the parsed expression.
ExprPtr node(Node n, Type t, const ast::Expr& at) {
    auto e = std::make_unique<bound::Expr>(n, t);
    e->line = at.line;
    e->column = at.column;
    return e;
}

}  // namespace

ExprPtr Binder::compare(const ast::Expr& e, Scope& sc) {
    // Row values: (a, b) = (c, d) compares each pair.
    if (e.args[0]->op == ast::Op::Row || e.args[1]->op == ast::Op::Row) {
        const ast::Expr& l = *e.args[0];
        const ast::Expr& r = *e.args[1];
        // A row compares only with another row: (a, b) = 1 fails here, before either side is
        // bound.
        if (l.op != ast::Op::Row || r.op != ast::Op::Row) throw Error(920, "invalid relational operator");
        if (e.text != "=" && e.text != "<>") unimplemented("row values compared with " + e.text);
        // The loop below runs over the left row and indexes the right one with the same i, so the
        // lengths must agree first. (1, 2, 3) = (1, 2) gives 913, (1, 2) = (1, 2, 3) gives 947.
        if (l.args.size() != r.args.size()) throw Error(l.args.size() > r.args.size() ? 913 : 947,
                                                        l.args.size() > r.args.size() ? "too many values"
                                                                                       : "not enough values");
        ExprPtr all;
        for (std::size_t i = 0; i < l.args.size(); ++i) {
            ExprPtr a = value(*l.args[i], sc), b = value(*r.args[i], sc);
            unify(a, b);
            auto c = node(Node::Compare, Type::boolean(), e);
            c->text = "=";
            c->args.push_back(std::move(a));
            c->args.push_back(std::move(b));
            // The chain grows to the left: three pairs end as ((p1 AND p2) AND p3).
            if (!all) {
                all = std::move(c);
            } else {
                auto both = node(Node::And, Type::boolean(), e);
                both->args.push_back(std::move(all));
                both->args.push_back(std::move(c));
                all = std::move(both);
            }
        }
        if (e.text == "=") return all;
        // <> negates the whole chain, not each pair. For (1, 2) <> (1, 3) the chain 1 = 1 AND 2 =
        // 3 is false, so the result is true.
        auto v = node(Node::Not, Type::boolean(), e);
        v->args.push_back(std::move(all));
        return v;
    }
    ExprPtr a = value(*e.args[0], sc), b = value(*e.args[1], sc);
    unify(a, b);
    auto v = node(Node::Compare, Type::boolean(), e);
    v->text = e.text;
    v->args.push_back(std::move(a));
    v->args.push_back(std::move(b));
    return v;
}

// x op ANY / ALL (list or subquery). A list is the OR (ANY) or the AND (ALL)
// of the comparisons; a subquery stays a node of its own.
ExprPtr Binder::quantified(const ast::Expr& e, Scope& sc) {
    bool all = e.quantifier == "ALL";
    if (!e.query) {
        ExprPtr out;
        for (std::size_t i = 1; i < e.args.size(); ++i) {
            // The left side is bound anew for each item, because each Compare owns its operands
            // and unify may convert the left side for one item and not for the next. x = ANY (1,
            // 2) becomes x = 1 OR x = 2.
            ExprPtr a = value(*e.args[0], sc), b = value(*e.args[i], sc);
            unify(a, b);
            auto c = node(Node::Compare, Type::boolean(), e);
            c->text = e.text;
            c->args.push_back(std::move(a));
            c->args.push_back(std::move(b));
            if (!out) {
                out = std::move(c);
                continue;
            }
            auto j = node(all ? Node::And : Node::Or, Type::boolean(), e);
            j->args.push_back(std::move(out));
            j->args.push_back(std::move(c));
            out = std::move(j);
        }
        return out;
    }
    if (e.args[0]->op == ast::Op::Row) unimplemented("row values with ANY or ALL");
    ExprPtr x = value(*e.args[0], sc);
    auto q = subquery(*e.query, sc);
    // Must come before columns[0] is read for the placeholder below.
    if (q->columns.size() != 1) throw Error(913, "too many values");
    // The subquery's column meets x as a compared value would.
    auto placeholder = std::make_unique<bound::Expr>(Node::Null, q->columns[0].type);
    ExprPtr col = std::move(placeholder);
    // If x is text and the column a number, x gets the Convert and the placeholder stays a bare
    // Null. With the kinds swapped, the placeholder gets it.
    unify(x, col);
    auto v = node(Node::Quantified, Type::boolean(), e);
    v->text = e.text;
    v->quantifier = e.quantifier;
    v->args.push_back(std::move(x));
    v->args.push_back(std::move(col));  // the subquery's column as compared: a Convert over a Null marks a conversion
    v->query = std::move(q);
    return v;
}

ExprPtr Binder::inExpr(const ast::Expr& e, Scope& sc) {
    const ast::Expr& left = *e.args[0];
    std::vector<const ast::Expr*> lhs;
    if (left.op == ast::Op::Row)
        for (auto& a : left.args) lhs.push_back(a.get());
    else
        lhs.push_back(&left);
    if (e.op == ast::Op::InList) {
        // A list is an OR of equalities, so a (+) on a column in it has to fail. name() raises
        // 1719 whenever orDepth is above zero.
        Setting<int> orDepth(sc.orDepth, sc.orDepth + 1);
        if (lhs.size() > 1) {
            // (a, b) IN ((1, 2), (3, 4)): the OR of the rows' equalities.
            ExprPtr any;
            for (std::size_t i = 1; i < e.args.size(); ++i) {
                const ast::Expr& row = *e.args[i];
                if (row.op != ast::Op::Row || row.args.size() != lhs.size())
                    throw Error(row.op == ast::Op::Row && row.args.size() > lhs.size() ? 913 : 920,
                                row.op == ast::Op::Row && row.args.size() > lhs.size() ? "too many values"
                                                                                      : "invalid relational operator");
                ExprPtr all;
                for (std::size_t k = 0; k < lhs.size(); ++k) {
                    // The left values are bound again for every row, as each Compare needs
                    // operands of its own.
                    ExprPtr a = value(*lhs[k], sc), b = value(*row.args[k], sc);
                    unify(a, b);
                    auto c = node(Node::Compare, Type::boolean(), e);
                    c->text = "=";
                    c->args.push_back(std::move(a));
                    c->args.push_back(std::move(b));
                    if (all) {
                        auto j = node(Node::And, Type::boolean(), e);
                        j->args.push_back(std::move(all));
                        j->args.push_back(std::move(c));
                        all = std::move(j);
                    } else {
                        all = std::move(c);
                    }
                }
                if (any) {
                    auto j = node(Node::Or, Type::boolean(), e);
                    j->args.push_back(std::move(any));
                    j->args.push_back(std::move(all));
                    any = std::move(j);
                } else {
                    any = std::move(all);
                }
            }
            // NOT IN is one Not around the finished OR. The single-value form below sets the
            // negated flag on its InList node instead.
            if (!e.negated) return any;
            auto v = node(Node::Not, Type::boolean(), e);
            v->args.push_back(std::move(any));
            return v;
        }
        ExprPtr x = value(*lhs[0], sc);
        std::vector<ExprPtr> items;
        for (std::size_t i = 1; i < e.args.size(); ++i) {
            if (e.args[i]->op == ast::Op::Row) throw Error(920, "invalid relational operator");
            items.push_back(value(*e.args[i], sc));
            // x is shared by all items, so a conversion made for one item holds for those after
            // it.
            unify(x, items.back());
        }
        auto v = node(Node::InList, Type::boolean(), e);
        v->negated = e.negated;
        // Items unified before x changed its kind are caught up here. With a text x and the list
        // ('1', 2), '1' meets x as text, then 2 turns x into a number, and '1' is converted only
        // now.
        for (auto& item : items)
            if (item->type.known && x->type.known && item->type.kind != x->type.kind)
                item = convert(std::move(item), x->type.kind);
        v->args.push_back(std::move(x));
        for (auto& item : items) v->args.push_back(std::move(item));
        return v;
    }
    std::vector<ExprPtr> xs;
    {
        // The raised depth covers just the left values and ends with this block, so it is back to
        // its old value when the subquery is bound.
        Setting<int> orDepth(sc.orDepth, sc.orDepth + 1);
        for (const ast::Expr* l : lhs) xs.push_back(value(*l, sc));
    }
    auto q = subquery(*e.query, sc);
    // The loop below indexes the subquery's columns by the position of the left values, so the
    // counts must match.
    if (q->columns.size() != xs.size())
        throw Error(q->columns.size() > xs.size() ? 913 : 947,
                    q->columns.size() > xs.size() ? "too many values" : "not enough values");
    auto v = node(Node::InQuery, Type::boolean(), e);
    v->negated = e.negated;
    // Each column of the subquery meets its value as compared values do; a
    // converted column is marked by a Convert over a placeholder, in the
    // subquery's place.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // The arguments alternate: value i is args[2 * i] and its placeholder args[2 * i + 1].
        // Code that reads the node depends on this order.
        ExprPtr col = std::make_unique<bound::Expr>(Node::Null, q->columns[i].type);
        unify(xs[i], col);
        v->args.push_back(std::move(xs[i]));
        v->args.push_back(std::move(col));
    }
    v->query = std::move(q);
    return v;
}

}  // namespace suitedb::sql
