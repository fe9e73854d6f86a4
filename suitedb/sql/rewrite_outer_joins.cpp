// Oracle's (+) outer joins as LEFT JOINs: the conditions that mark a source
// with (+) become the ON clause of that source, joined after the sources
// they read.
#include "rewrites.h"

#include "suitedb/sql/error.h"

#include <algorithm>
#include <map>
#include <set>

namespace suitedb::sql {

namespace {

std::unique_ptr<bound::FromItem> joined(std::unique_ptr<bound::FromItem> left, std::unique_ptr<bound::FromItem> right,
                                        const std::string& type, bound::ExprPtr on) {
    // With no left side yet, right becomes the tree as it is, and type and on go unused. Only the
    // comma joins reach this case, since outerJoins throws before a LEFT join onto an empty tree.
    if (!left) return right;
    auto j = std::make_unique<bound::FromItem>();
    j->join = type;
    j->left = std::move(left);
    j->right = std::move(right);
    j->on = std::move(on);
    return j;
}

}  // namespace

// Unmarked FROM items are joined first, with commas; each marked one then follows as a LEFT join
// once every other source its conditions read is in the tree. The order of FROM need not be the
// join order: with FROM a, c, b and a.id = b.id(+) AND b.x = c.x(+), the first pass skips c and
// joins b, and the second joins c.
void outerJoins(bound::Block& b) {
    std::map<const bound::Source*, std::vector<std::size_t>> outer;  // marked source -> its conjuncts
    for (std::size_t i = 0; i < b.where.size(); ++i) {
        const bound::Conjunct& c = b.where[i];
        if (c.marked.empty()) continue;
        if (c.marked.size() > 1) throw Error(1468, "a predicate may reference only one outer-joined table");
        outer[c.marked[0]].push_back(i);
    }
    if (outer.empty()) return;
    std::vector<std::unique_ptr<bound::FromItem>> inner, outerItems;
    for (auto& f : b.from) {
        bool isOuter = f->source && outer.count(f->source);
        if (!f->source)
            for (bound::Source* s : f->sources())
                if (outer.count(s)) throw Error(25156, "old style outer join (+) cannot be used with ANSI joins");
        (isOuter ? outerItems : inner).push_back(std::move(f));
    }
    b.from.clear();
    std::unique_ptr<bound::FromItem> tree;
    std::set<const bound::Source*> placed;
    for (auto& f : inner) {
        for (bound::Source* s : f->sources()) placed.insert(s);
        tree = joined(std::move(tree), std::move(f), ",", nullptr);
    }
    std::vector<bool> moved(b.where.size(), false);
    while (!outerItems.empty()) {
        bool progress = false;
        for (auto it = outerItems.begin(); it != outerItems.end();) {
            const bound::Source* s = (*it)->source;
            bool ready = true;
            for (std::size_t i : outer[s])
                for (const bound::Source* dep : b.where[i].refs)
                    if (dep != s && !placed.count(dep)) ready = false;
            if (!ready) {
                ++it;
                continue;
            }
            if (!tree) throw Error(1416, "two tables cannot be outer-joined to each other");
            bound::ExprPtr on;
            for (std::size_t i : outer[s]) {
                // The expression is moved out of the conjunct below, so this flag must be set for
                // the emptied conjunct to be left out of the new WHERE. Three conditions nest as
                // (c1 AND c2) AND c3.
                moved[i] = true;
                if (!on) {
                    on = std::move(b.where[i].expr);
                    continue;
                }
                auto both = std::make_unique<bound::Expr>(bound::Node::And, bound::Type::boolean());
                both->args.push_back(std::move(on));
                both->args.push_back(std::move(b.where[i].expr));
                on = std::move(both);
            }
            (*it)->source->outer = true;
            tree = joined(std::move(tree), std::move(*it), "LEFT", std::move(on));
            // Counted at once, so that a later item of the same pass can already depend on s.
            placed.insert(s);
            it = outerItems.erase(it);
            progress = true;
        }
        // A pass that joins nothing would repeat forever: with a.x = b.x(+) AND b.y = a.y(+), each
        // source waits for the other.
        if (!progress) throw Error(1416, "two tables cannot be outer-joined to each other");
    }
    b.from.push_back(std::move(tree));
    std::vector<bound::Conjunct> rest;
    for (std::size_t i = 0; i < b.where.size(); ++i)
        if (!moved[i]) rest.push_back(std::move(b.where[i]));
    b.where = std::move(rest);
}

}  // namespace suitedb::sql
