// Binding queries: WITH, compound queries, query blocks with their FROM
// items, WHERE (ROWNUM limits and (+) marks), select list, GROUP BY with
// grouping sets, HAVING, ORDER BY, row limits and hierarchies.
#include "binder_internal.h"
#include "dictionary.h"
#include "lexer.h"

#include <algorithm>
#include <functional>

namespace suitedb::sql {

namespace {

// The value of a text of digits, saturated at a bound no row count reaches.
long long wholeNumber(const std::string& digits) {
    constexpr long long kBig = 1'000'000'000'000'000'000LL;
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v >= kBig) return kBig;
    }
    return v;
}

// Digits alone qualify, so 1.5 or 1e3 is not a whole number here. This is what decides whether an
// ORDER BY item is read as a position.
bool isWhole(const ast::Expr& e) {
    return e.op == ast::Op::Number && e.text.find_first_not_of("0123456789") == std::string::npos;
}

bool isRownum(const ast::Expr& e) { return e.op == ast::Op::Name && e.parts.size() == 1 && e.parts[0] == "ROWNUM"; }

bool mentionsRownum(const ast::Expr& e) {
    if (isRownum(e)) return true;
    for (const auto& a : e.args)
        if (a && mentionsRownum(*a)) return true;
    return false;
}

// ROWNUM compared with a whole number: the row limit it sets, -1 when it
// sets none.
long long rownumLimit(const ast::Expr& e) {
    // ROWNUM is handed out as rows pass the condition, starting at 1, and a refused row does not
    // use up its number. A comparison therefore either cuts the rows off after some count, lets
    // none through, or changes nothing.
    if (e.op != ast::Op::Compare || !e.quantifier.empty()) Binder::unimplemented("ROWNUM in this condition");
    bool left = isRownum(*e.args[0]);
    const ast::Expr& other = left ? *e.args[1] : *e.args[0];
    if (!(left || isRownum(*e.args[1])) || !isWhole(other))
        Binder::unimplemented("ROWNUM compared with anything but a whole number");
    long long k = wholeNumber(other.text);
    std::string op = e.text;
    // Mirrors the operator so that the cases below can assume ROWNUM on the left: 5 >= ROWNUM
    // becomes ROWNUM <= 5 and gives 5. Equality and inequality read the same both ways and need no
    // change.
    if (!left) {  // k op ROWNUM -> ROWNUM op' k
        if (op == "<") op = ">";
        else if (op == ">") op = "<";
        else if (op == "<=") op = ">=";
        else if (op == ">=") op = "<=";
    }
    // ROWNUM = 2 gives 0, since the first row has number 1, is refused, and no row ever gets to 2.
    // By the same reasoning ROWNUM > 1 gives 0, while ROWNUM > 0 holds for every row and gives -1.
    if (op == "=") return k == 1 ? 1 : 0;
    if (op == "<") return std::max(0LL, k - 1);
    if (op == "<=") return std::max(0LL, k);
    if (op == ">") return k < 1 ? -1 : 0;
    if (op == ">=") return k <= 1 ? -1 : 0;
    return k >= 1 ? k - 1 : -1;  // <>: numbering stops at the first row it refuses
}

// Flattens nested ANDs from left to right and leaves an OR whole. The pointers refer to the parsed
// tree, which must outlive the list.
void splitAnd(const ast::Expr& e, std::vector<const ast::Expr*>& out) {
    if (e.op == ast::Op::And) {
        splitAnd(*e.args[0], out);
        splitAnd(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

Type catalogType(const CatalogColumn& c) {
    Type t{c.type};
    t.integral = c.integral;
    // Precision is copied if the column declares one. Digits is set just for integral columns of
    // scale 0, where the precision bounds the number of digits of the value.
    if (c.type == Kind::Number && c.precision > 0) {
        t.precision = c.precision;
        if (c.integral && c.scale == 0) t.digits = c.precision;
    }
    if (c.type == Kind::Text) {
        t.maxChars = c.length;
        t.fixed = c.fixed;
    }
    return t;
}

// Keeps the first occurrence of each value and the order between them. It compares pairwise, which
// asks nothing of T but equality and suits short lists.
template <class T>
void dedupe(std::vector<T>& v) {
    std::vector<T> out;
    for (const T& x : v)
        if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
    v = std::move(out);
}

}  // namespace

// Lists the leaves of the join tree from left to right, the order in which they were written.
std::vector<bound::Source*> bound::FromItem::sources() const {
    if (source) return {source};
    std::vector<Source*> out = left->sources();
    for (Source* s : right->sources()) out.push_back(s);
    return out;
}

// Passing the scope as parent is what lets the subquery refer to columns of the enclosing blocks.
// Derived tables and WITH queries are bound with a null parent instead.
std::unique_ptr<bound::Query> Binder::subquery(const ast::Query& q, Scope& sc) { return query(q, &sc); }

std::unique_ptr<bound::Query> Binder::query(const ast::Query& q, Scope* parent) {
    std::size_t ctesBefore = m_ctes.size();
    for (const ast::Cte& cte : q.with) {
        // Looks for duplicates from ctesBefore on, so within this WITH alone. A name from an outer
        // WITH may be used again and is then shadowed.
        for (std::size_t i = ctesBefore; i < m_ctes.size(); ++i)
            if (m_ctes[i].cte->name == cte.name) throw Error(32041, "WITH clause name " + cte.name + " is used twice");
        m_ctes.push_back({&cte, 0});
    }
    // The end of the group is known once the whole WITH clause has been added, hence the second
    // loop. cteSource uses it to hide a query and its later siblings.
    for (std::size_t i = ctesBefore; i < m_ctes.size(); ++i) m_ctes[i].groupEnd = m_ctes.size();
    // Removes the names of this WITH when the function is left, by return or by exception, so that
    // they are not visible to whatever is bound next.
    struct Pop {
        std::vector<CteDef>& ctes;
        std::size_t size;
        ~Pop() { ctes.resize(size); }
    } pop{m_ctes, ctesBefore};

    auto out = std::make_unique<bound::Query>();
    // A lone block binds ORDER BY itself, because its keys may be expressions over the FROM items.
    // With several terms the order belongs to the combined result and is handled in compound().
    if (q.terms.size() == 1 && q.terms[0].block) {
        out->terms.push_back({block(*q.terms[0].block, parent, q, &out->order, *out), nullptr});
    } else {
        std::vector<std::unique_ptr<bound::Query>> parts;
        for (const auto& term : q.terms) {
            bound::Query::Term t;
            if (term.block) {
                // block() reports its columns through a Query, so each block term gets a temporary
                // one. parts runs parallel to the terms and has a null entry for a nested query,
                // which carries its own columns.
                auto sub = std::make_unique<bound::Query>();
                t.block = block(*term.block, parent, q, nullptr, *sub);
                parts.push_back(std::move(sub));
            } else {
                t.nested = query(*term.nested, parent);
                parts.push_back(nullptr);
            }
            out->terms.push_back(std::move(t));
        }
        out->ops = q.ops;
        compound(q, *out, parts);
    }
    if (q.siblings && !(q.terms.size() == 1 && q.terms[0].block && q.terms[0].block->connectBy))
        throw Error(30929, "ORDER SIBLINGS BY clause not allowed here");
    // OFFSET and FETCH FIRST: numbers of rows, constant for the query.
    Scope none;
    none.depth = parent ? parent->depth + 1 : 0;
    auto rows = [&](const ast::ExprPtr& e) -> ExprPtr {
        if (!e) return nullptr;
        return convert(value(*e, none), Kind::Number);
    };
    out->offset = rows(q.offset);
    out->fetch = rows(q.fetch);
    return out;
}

// The columns of a compound query: each term's agree in number and kind.
void Binder::compound(const ast::Query& q, bound::Query& out, std::vector<std::unique_ptr<bound::Query>>& parts) {
    auto columnsOf = [&](std::size_t t) -> std::vector<bound::ResultColumn> {
        if (out.terms[t].nested) return out.terms[t].nested->columns;
        return parts[t]->columns;
    };
    // The first term supplies the names of the result, and its types are the starting point that
    // later terms widen.
    out.columns = columnsOf(0);
    for (std::size_t t = 1; t < out.terms.size(); ++t) {
        std::vector<bound::ResultColumn> other = columnsOf(t);
        if (other.size() != out.columns.size()) throw Error(1789, "query block has incorrect number of result columns");
        for (std::size_t c = 0; c < out.columns.size(); ++c) {
            Type& col = out.columns[c].type;
            const Type& o = other[c].type;
            // An untyped column, such as a NULL, agrees with whatever it meets. If the later term
            // is untyped nothing changes; if the result so far is untyped it takes over the later
            // type. Two typed columns must be of the same kind, as no conversion is made here.
            if (!o.known) continue;
            if (!col.known) {
                col = o;
                continue;
            }
            if (col.kind != o.kind) throw Error(1790, "expression must have same datatype as corresponding expression");
            col.integral = col.integral && o.integral;
            // Zero means that no bound is known, and it wins over a known one. Texts of at most 10
            // and 20 characters combine to 20, but 10 and 0 give 0, and later terms cannot restore
            // a bound.
            col.digits = col.digits && o.digits ? std::max(col.digits, o.digits) : 0;
            col.precision = col.precision && o.precision ? std::max(col.precision, o.precision) : 0;
            col.maxChars = col.maxChars && o.maxChars ? std::max(col.maxChars, o.maxChars) : 0;
            col.fixed = col.fixed && o.fixed;
        }
    }
    // ORDER BY of a compound query: positions and the first term's names.
    for (const ast::OrderItem& item : q.orderBy) {
        bound::OrderKey k;
        k.desc = item.desc;
        k.nullsFirst = item.nulls == 0 ? item.desc : item.nulls == 1;
        const ast::Expr& e = *item.expr;
        if (isWhole(e)) {
            long long pos = wholeNumber(e.text);
            if (pos < 1 || pos > (long long)out.columns.size())
                throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
            k.position = int(pos);
        } else if (e.op == ast::Op::Name && e.parts.size() == 1) {
            // Stops at the first match, so among equal names the leftmost column is taken.
            // Position is one-based and 0 means not found, which makes a general expression end in
            // the error below.
            for (std::size_t c = 0; c < out.columns.size() && !k.position; ++c)
                if (out.columns[c].name == e.parts[0]) k.position = int(c) + 1;
        }
        if (!k.position) throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
        out.order.push_back(std::move(k));
    }
}

std::unique_ptr<bound::Block> Binder::block(const ast::Block& b, Scope* parent, const ast::Query& q,
                                            std::vector<bound::OrderKey>* order, bound::Query& outQuery) {
    auto out = std::make_unique<bound::Block>();
    Scope sc;
    sc.parent = parent;
    sc.block = out.get();
    sc.depth = parent ? parent->depth + 1 : 0;
    out->depth = sc.depth;
    out->distinct = b.distinct;
    // The steps depend on their order. FROM fills the scope that names are looked up in, the
    // hierarchy must exist before SYS_CONNECT_BY_PATH or CONNECT_BY_ROOT is bound, and the select
    // list yields the columns and positions that ORDER BY refers to.
    for (const auto& ref : b.from) out->from.push_back(fromItem(*ref, sc, *out));
    if (b.connectBy) hierarchy(b, sc, *out);
    if (b.where) where(*b.where, sc, *out);

    std::vector<int> itemPosition;
    selectList(b, sc, *out, itemPosition);
    for (const auto& item : out->items) outQuery.columns.push_back({item.name, item.expr->type});
    groupBy(b, sc, *out);
    if (b.having) {
        Setting<Clause> clause(sc.clause, Clause::Having);
        out->having = condition(*b.having, sc);
    }
    if (order) orderBy(q, sc, itemPosition, b, *order, outQuery.columns);
    // Sibling keys belong to the hierarchy and not to the order of the query, and orderBy()
    // returns at once for them. A whole number is refused here instead of being read as a
    // position.
    if (out->hierarchy && q.siblings) {
        Setting<Clause> clause(sc.clause, Clause::Order);
        for (const ast::OrderItem& item : q.orderBy) {
            if (isWhole(*item.expr)) unimplemented("ORDER SIBLINGS BY a position");
            bound::OrderKey k;
            k.expr = value(*item.expr, sc);
            k.desc = item.desc;
            k.nullsFirst = item.nulls == 0 ? item.desc : item.nulls == 1;
            out->hierarchy->siblings.push_back(std::move(k));
        }
    }

    // Decided after HAVING and ORDER BY have been bound, since an aggregate in either of them also
    // makes the block an aggregated one. The grouping check needs the complete block for the same
    // reason.
    out->aggregated = sc.hasAggregate || !out->groupBy.empty();
    if (sc.nestedAggregates > 0 && out->groupBy.empty())
        throw Error(978, "nested group function without GROUP BY");
    if (out->aggregated) checkGrouping(*out, order ? &outQuery : nullptr);
    if (out->distinct && order) checkDistinctOrder(*out, *order);
    // ROWNUM counts rows before they are sorted, so the limit and the sort cannot be swapped. The
    // combination is accepted if each key is a select-list position and refused for other keys.
    if (out->rowLimit >= 0 && order)
        for (const bound::OrderKey& k : *order)
            if (!k.position) unimplemented("ROWNUM limit with ORDER BY on expressions");
    return out;
}

std::unique_ptr<bound::FromItem> Binder::fromItem(const ast::TableRef& ref, Scope& sc, bound::Block& b) {
    auto item = std::make_unique<bound::FromItem>();
    if (ref.type != ast::TableRef::Type::Join) {
        item->source = tableSource(ref, sc, b);
        return item;
    }
    // Left is bound before right, so the sources enter the scope in the order they are written. An
    // unqualified star relies on the same tree order.
    item->left = fromItem(*ref.left, sc, b);
    item->right = fromItem(*ref.right, sc, b);
    item->join = ref.joinType;
    if (!ref.usingColumns.empty()) {
        std::vector<bound::Source*> ls = item->left->sources(), rs = item->right->sources();
        // Finds the column on one side of the join and insists on exactly one. A side that is
        // itself a join may offer the name twice, which is ambiguous, and no match at all is an
        // invalid identifier.
        auto find = [&](const std::vector<bound::Source*>& side, const std::string& col) {
            bound::ColumnRef found;
            for (bound::Source* s : side)
                for (std::size_t i = 0; i < s->columns.size(); ++i)
                    if (s->columns[i].name == col) {
                        if (found.source) throw Error(918, "column ambiguously defined: \"" + col + "\"");
                        found = {s, int(i)};
                    }
            if (!found.source) throw Error(904, "\"" + col + "\": invalid identifier");
            return found;
        };
        ExprPtr on;
        for (const std::string& col : ref.usingColumns) {
            UsingColumn u;
            u.name = col;
            u.left = find(ls, col);
            u.right = find(rs, col);
            u.join = ref.joinType;
            u.sources.insert(ls.begin(), ls.end());
            u.sources.insert(rs.begin(), rs.end());
            ExprPtr l = column(*u.left.source, u.left.index, sc, sc);
            ExprPtr r = column(*u.right.source, u.right.index, sc, sc);
            unify(l, r);
            auto eq = std::make_unique<bound::Expr>(Node::Compare, Type::boolean());
            eq->text = "=";
            eq->args.push_back(std::move(l));
            eq->args.push_back(std::move(r));
            // Chains the equalities with AND in the order of the list: USING (a, b) becomes a = a
            // AND b = b, with the left operand of each taken from the left side.
            if (on) {
                auto both = std::make_unique<bound::Expr>(Node::And, Type::boolean());
                both->args.push_back(std::move(on));
                both->args.push_back(std::move(eq));
                on = std::move(both);
            } else {
                on = std::move(eq);
            }
            sc.usings.push_back(std::move(u));
            item->usingColumns.push_back(col);
        }
        item->on = std::move(on);
    } else if (ref.on) {
        // Marks the condition as an ON clause while it is bound; aggregate() and analytic() look
        // at this and refuse to appear there.
        Setting<Clause> clause(sc.clause, Clause::On);
        item->on = condition(*ref.on, sc);
    }
    return item;
}

bound::Source* Binder::cteSource(const ast::TableRef& ref, std::unique_ptr<bound::Source>& src) {
    if (ref.nameParts.size() != 1) return nullptr;
    const std::string& name = ref.nameParts[0];
    // Searches from the end, so the innermost WITH wins. A null result tells tableSource that the
    // name is no WITH query and has to be looked up elsewhere.
    for (std::size_t i = m_ctes.size(); i-- > 0;) {
        CteDef& def = m_ctes[i];
        if (def.cte->name != name) continue;
        // Must come before the hidden test, because a query being bound is hidden as well. In the
        // other order a reference to itself would be skipped and could silently find an outer
        // query or a table of the same name.
        if (def.binding) {
            if (def.cte->columns.empty()) throw Error(32039, "recursive WITH clause must have column alias list");
            unimplemented("recursive WITH");
        }
        if (def.hidden) continue;
        // Bound anew for each reference: no WITH query reads columns of an
        // enclosing block.
        std::vector<bool> saved;
        // A WITH query sees the siblings before it and neither itself nor those after it. With a,
        // b and c in one clause, binding b hides b and c and leaves a visible. The old flags are
        // saved because an enclosing reference may already have set some.
        for (std::size_t k = i; k < def.groupEnd; ++k) {
            saved.push_back(m_ctes[k].hidden);
            m_ctes[k].hidden = true;
        }
        std::unique_ptr<bound::Query> q;
        m_ctes[i].binding = true;
        try {
            q = query(*def.cte->query, nullptr);
        } catch (...) {
            // The entries live on until the query that added them is left, so their flags must be
            // put back on an exception too.
            m_ctes[i].binding = false;
            for (std::size_t k = i; k < m_ctes[i].groupEnd; ++k) m_ctes[k].hidden = saved[k - i];
            throw;
        }
        // Indexes m_ctes afresh instead of using def. The nested query() may add WITH entries of
        // its own, and a vector that grows can move its elements, which would leave def dangling.
        m_ctes[i].binding = false;
        for (std::size_t k = i; k < m_ctes[i].groupEnd; ++k) m_ctes[k].hidden = saved[k - i];
        const ast::Cte& cte = *m_ctes[i].cte;
        if (!cte.columns.empty() && cte.columns.size() != q->columns.size())
            throw Error(32038, "number of WITH clause column names does not match number of elements in select list");
        src->kind = bound::Source::Kind::Derived;
        src->qualifier = ref.alias.empty() ? name : ref.alias;
        src->aliased = !ref.alias.empty();
        for (std::size_t c = 0; c < q->columns.size(); ++c)
            src->columns.push_back({cte.columns.empty() ? q->columns[c].name : cte.columns[c], q->columns[c].type, nullptr});
        src->query = std::move(q);
        return src.get();
    }
    return nullptr;
}

bound::Source* Binder::tableSource(const ast::TableRef& ref, Scope& sc, bound::Block& b) {
    auto src = std::make_unique<bound::Source>();
    src->id = newSourceId();
    if (ref.type == ast::TableRef::Type::Derived) {
        src->kind = bound::Source::Kind::Derived;
        // The null parent keeps a derived table from reading columns of the enclosing blocks or of
        // its neighbours in FROM. WITH names remain visible, as they are kept in the binder and
        // not in the scope.
        src->query = query(*ref.query, nullptr);
        src->qualifier = ref.alias;
        src->aliased = !ref.alias.empty();
        for (const auto& c : src->query->columns) src->columns.push_back({c.name, c.type, nullptr});
    } else if (!cteSource(ref, src)) {
        const auto& parts = ref.nameParts;
        if (parts.size() > 2) throw Error(942, "table or view does not exist");
        src->qualifier = ref.alias.empty() ? parts.back() : ref.alias;
        src->schema = parts.size() == 2 ? parts[0] : "";
        src->aliased = !ref.alias.empty();
        bool sys = parts.size() == 1 || parts[0] == "SYS";
        if (sys && parts.back() == "DUAL") {
            src->kind = bound::Source::Kind::Dual;
            Type t = Type::text();
            t.maxChars = 1;
            src->columns.push_back({"DUMMY", t, nullptr});
        } else if (const DictionaryView* view = sys ? findDictionaryView(parts.back()) : nullptr) {
            src->kind = bound::Source::Kind::Dictionary;
            src->table = view->name;
            for (const DictionaryView::Column& c : view->columns) {
                Type t = Type::text();
                t.maxChars = c.length;
                src->columns.push_back({c.name, t, nullptr});
            }
        } else {
            std::string name = dotted(parts);
            const CatalogTable* table = m_catalog.find(name);
            if (!table) throw Error(942, "table or view does not exist: " + name);
            src->kind = bound::Source::Kind::Table;
            src->table = table->name;
            for (const CatalogColumn& c : table->columns) {
                // Stores the address of the catalog's own column entry, so the catalog table must
                // stay in place for as long as this source is used.
                src->columns.push_back({c.name, catalogType(c), &c});
                src->storedNames.push_back(c.name);
            }
        }
    }
    // The block owns the source, while the scope and the FROM item hold plain pointers. Moving the
    // unique_ptr does not move the object, so raw remains valid as long as the block does.
    bound::Source* raw = src.get();
    sc.sources.push_back(raw);
    b.sources.push_back(std::move(src));
    return raw;
}

void Binder::where(const ast::Expr& e, Scope& sc, bound::Block& b) {
    std::vector<const ast::Expr*> parts;
    splitAnd(e, parts);
    Setting<Clause> clause(sc.clause, Clause::Where);
    for (const ast::Expr* p : parts) {
        if (p->op == ast::Op::Compare && p->args.size() == 2 && (isRownum(*p->args[0]) || isRownum(*p->args[1]))) {
            long long l = rownumLimit(*p);
            // Several limits combine to the smallest: ROWNUM <= 10 AND ROWNUM < 5 gives 10, then
            // 4. The condition is absorbed into rowLimit and is not added to the WHERE list. A
            // negative rowLimit means there is none.
            if (l >= 0) b.rowLimit = b.rowLimit < 0 ? l : std::min(b.rowLimit, l);
            continue;
        }
        // Catches ROWNUM under an OR, inside arithmetic or in some other place where it cannot be
        // turned into a simple limit.
        if (mentionsRownum(*p)) unimplemented("ROWNUM in this condition");
        bound::Conjunct c;
        {
            // While this is set, binding can record in c the sources the condition touches and
            // those marked with (+). The inner braces end it before c is moved into the list, so
            // the scope does not keep a pointer to the local variable.
            Setting<bound::Conjunct*> current(sc.conjunct, &c);
            c.expr = condition(*p, sc);
        }
        dedupe(c.refs);
        dedupe(c.marked);
        b.where.push_back(std::move(c));
    }
}

void Binder::selectList(const ast::Block& b, Scope& sc, bound::Block& out, std::vector<int>& itemPosition) {
    Setting<Clause> clause(sc.clause, Clause::Select);
    // The columns a FROM item gives to *: those merged by USING first.
    std::function<void(const bound::FromItem&, std::vector<bound::SelectItem>&)> expand;
    // Calls itself for both sides of a join, which is why it is a std::function. For t(id, a) JOIN
    // u(id, b) USING (id) the sides give id, a and id, b; the merged id is added once, then a and
    // b follow.
    expand = [&](const bound::FromItem& f, std::vector<bound::SelectItem>& items) {
        if (f.source) {
            for (std::size_t i = 0; i < f.source->columns.size(); ++i)
                items.push_back({column(*f.source, int(i), sc, sc), f.source->columns[i].name});
            return;
        }
        std::vector<bound::SelectItem> left, right;
        expand(*f.left, left);
        expand(*f.right, right);
        for (const std::string& col : f.usingColumns) {
            ast::Expr name(ast::Op::Name);
            name.parts = {col};
            items.push_back({this->name(name, sc), col});
        }
        auto merged = [&](const std::string& n) {
            return std::find(f.usingColumns.begin(), f.usingColumns.end(), n) != f.usingColumns.end();
        };
        for (auto* side : {&left, &right})
            for (auto& item : *side)
                if (!merged(item.name)) items.push_back(std::move(item));
    };
    for (const ast::SelectItem& item : b.items) {
        // Records the one-based output column where this item starts, which differs from its place
        // in the list once a star has expanded. For SELECT t.*, x with two columns in t the
        // positions are 1 and 3.
        itemPosition.push_back(int(out.items.size()) + 1);
        if (item.star) {
            bool any = false;
            if (item.starQualifier.empty()) {
                for (const auto& f : out.from) expand(*f, out.items);
                any = !out.from.empty();
            } else {
                const auto& qp = item.starQualifier;
                for (bound::Source* s : sc.sources) {
                    // A single qualifier matches an alias or a table name. A schema-qualified one
                    // matches just sources without an alias, since an alias replaces the full
                    // name.
                    bool match = qp.size() == 1 ? s->qualifier == qp[0]
                                                : (!s->aliased && s->schema == qp[0] && s->qualifier == qp[1]);
                    if (!match) continue;
                    any = true;
                    for (std::size_t i = 0; i < s->columns.size(); ++i)
                        out.items.push_back({column(*s, int(i), sc, sc), s->columns[i].name});
                }
            }
            if (!any) throw Error(904, quotedDotted(item.starQualifier) + ": invalid identifier");
            continue;
        }
        // Binds with expr and not value, so that a bare condition or an interval can be told apart
        // here and given its own error.
        ExprPtr v = expr(*item.expr, sc);
        if (v->type.condition) throw Error(923, "FROM keyword not found where expected");
        if (v->type.interval) unimplemented("an INTERVAL value outside date arithmetic");
        std::string name;
        // An alias comes first. A plain column reference is named after its last part, so t.id
        // becomes id. Everything else, including a name that did not resolve to a column, takes
        // the text from the source.
        if (item.hasAlias) name = item.alias;
        else if (item.expr->op == ast::Op::Name && v->node == Node::Column) name = item.expr->parts.back();
        else name = item.sourceName;
        out.items.push_back({std::move(v), name});
    }
}

void Binder::groupBy(const ast::Block& b, Scope& sc, bound::Block& out) {
    Setting<Clause> clause(sc.clause, Clause::GroupBy);
    // A grouping set is a mask in which bit i stands for out.groupBy[i] and a set bit means that
    // key is left out. The start is a single set that leaves out nothing.
    std::vector<unsigned> sets = {0};
    bool grouped = false;
    for (const ast::GroupElement& g : b.groupBy) {
        std::vector<unsigned> lists;  // the keys of each list, as bits
        for (const auto& list : g.lists) {
            unsigned bits = 0;
            for (const auto& e : list) {
                if (out.groupBy.size() >= 31) unimplemented("more than 31 GROUP BY expressions");
                ExprPtr k = value(*e, sc);
                bits |= 1u << out.groupBy.size();
                out.groupBy.push_back(std::move(k));
            }
            lists.push_back(bits);
        }
        unsigned all = 0;
        for (unsigned l : lists) all |= l;
        std::vector<unsigned> element;  // masks of this element's sets: keys left out
        switch (g.type) {
        case ast::GroupElement::Type::Expr: element = {0}; break;
        case ast::GroupElement::Type::Rollup:
            grouped = true;
            // Drops lists from the right, one more each time. ROLLUP(a, b) with bits 1 and 2 gives
            // the masks 0, 2 and 3: both keys, a alone, then the grand total.
            for (std::size_t keep = lists.size() + 1; keep-- > 0;) {
                unsigned mask = 0;
                for (std::size_t i = keep; i < lists.size(); ++i) mask |= lists[i];
                element.push_back(mask);
            }
            break;
        case ast::GroupElement::Type::Cube:
            grouped = true;
            out.cubeKeys |= all;
            if (lists.size() > 12) unimplemented("CUBE of more than 12 columns");
            // Goes through all subsets of the lists and leaves out the keys of the chosen ones.
            // Three single keys give, after the sort below, 0, 1, 2, 4, 3, 5, 6, 7; the stable
            // sort keeps masks of equal size in counting order.
            for (unsigned s = 0; s < (1u << lists.size()); ++s) {
                unsigned mask = 0;
                for (std::size_t i = 0; i < lists.size(); ++i)
                    if (s & (1u << i)) mask |= lists[i];
                element.push_back(mask);
            }
            // Fewest keys left out first, as Oracle lists CUBE's sets.
            std::stable_sort(element.begin(), element.end(),
                             [](unsigned a, unsigned b) { return __builtin_popcount(a) < __builtin_popcount(b); });
            break;
        case ast::GroupElement::Type::Sets:
            grouped = true;
            // A listed set keeps its own keys and leaves out those of the others. GROUPING SETS
            // ((a, b), (c)) has the bits 3 and 4, so the masks are 4 and 3.
            for (unsigned l : lists) element.push_back(all & ~l);
            break;
        }
        // Elements of GROUP BY multiply. For GROUP BY a, ROLLUP(b, c) the bits are 1, 2 and 4; the
        // set {0} combined with {0, 4, 6} gives 0, 4 and 6, so a is kept throughout.
        std::vector<unsigned> product;
        for (unsigned s : sets)
            for (unsigned m : element) product.push_back(s | m);
        sets = std::move(product);
        if (sets.size() > 4096) unimplemented("more than 4096 grouping sets");
    }
    // A plain GROUP BY leaves groupingSets empty, which sets it apart from one that uses ROLLUP,
    // CUBE or GROUPING SETS.
    if (grouped) out.groupingSets = std::move(sets);
}

void Binder::orderBy(const ast::Query& q, Scope& sc, const std::vector<int>& itemPosition, const ast::Block& astBlock,
                     std::vector<bound::OrderKey>& out, const std::vector<bound::ResultColumn>& cols) {
    if (q.siblings) return;
    Setting<Clause> clause(sc.clause, Clause::Order);
    for (const ast::OrderItem& item : q.orderBy) {
        bound::OrderKey k;
        k.desc = item.desc;
        k.nullsFirst = item.nulls == 0 ? item.desc : item.nulls == 1;
        const ast::Expr& x = *item.expr;
        if (isWhole(x)) {
            long long p = wholeNumber(x.text);
            if (p < 1 || p > (long long)cols.size())
                throw Error(1785, "ORDER BY item must be the number of a SELECT-list expression");
            k.position = int(p);
        } else if (x.op == ast::Op::Name && x.parts.size() == 1) {
            // A bare name is tried as an explicit alias first, then as an output column name, and
            // finally as an expression over the FROM items. itemPosition translates the place of
            // the item into its output column, which matters after a star.
            for (std::size_t i = 0; i < astBlock.items.size() && !k.position; ++i)
                if (astBlock.items[i].hasAlias && astBlock.items[i].alias == x.parts[0]) k.position = itemPosition[i];
            for (std::size_t c = 0; c < cols.size() && !k.position; ++c)
                if (cols[c].name == x.parts[0]) k.position = int(c) + 1;
        }
        // A position of 0 means nothing in the select list matched. The key is then bound under
        // the ORDER BY clause, where aggregates and window functions are allowed.
        if (!k.position) k.expr = value(x, sc);
        out.push_back(std::move(k));
    }
}

void Binder::hierarchy(const ast::Block& b, Scope& sc, bound::Block& out) {
    if (out.from.size() != 1 || !out.from[0]->source) unimplemented("CONNECT BY over a join");
    out.hierarchy = std::make_unique<bound::Hierarchy>();
    out.hierarchy->nocycle = b.nocycle;
    if (b.startWith) {
        // The inner braces end the START WITH setting before CONNECT BY begins, so each condition
        // is bound under its own clause.
        Setting<Clause> clause(sc.clause, Clause::StartWith);
        out.hierarchy->start = condition(*b.startWith, sc);
    }
    Setting<Clause> clause(sc.clause, Clause::ConnectBy);
    // Cleared after START WITH has been bound, so that usesPrior reflects the CONNECT BY condition
    // alone.
    sc.priorUsed = false;
    out.hierarchy->connect = condition(*b.connectBy, sc);
    out.hierarchy->usesPrior = sc.priorUsed;
}

}  // namespace suitedb::sql
