/*
 * Turns a generated statement tree into SQL text and into the model's expression, reads comparison
 * rules off it, and lists smaller trees for the minimiser. The builders make leaves, templates and
 * lists, and print() joins them in order. shrinkCandidates() gathers the path of each node once,
 * then copies the whole root for each change and edits the copy at the same path, so the input
 * tree stays as it was. The flags a node carries decide which changes it is offered, and
 * replacements must carry some of them over.
 */
#include "tree.h"

#include <algorithm>
#include <functional>
#include <set>

namespace difffuzz {

// A template prints text[0] kids[0] text[1] and so on, so a node needs one more text piece than
// kids, or the last kid is not printed. A default-made Node prints nothing.
void Node::print(std::string& out) const {
    if (list) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i) out += sep;
            kids[i].print(out);
        }
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (i < kids.size()) kids[i].print(out);
    }
}

std::string Node::sql() const {
    std::string s;
    print(s);
    return s;
}

Node leaf(Kind kind, std::string text, bool plain) {
    Node n;
    n.kind = kind;
    n.text = {std::move(text)};
    n.literal = plain;
    return n;
}

Node node(Kind kind, std::vector<std::string> pieces, std::vector<Node> kids, std::string tag) {
    Node n;
    n.kind = kind;
    n.text = std::move(pieces);
    n.kids = std::move(kids);
    n.tag = std::move(tag);
    return n;
}

Node listOf(std::vector<Node> items, std::string sep, int minKids) {
    Node n;
    n.list = true;
    n.sep = std::move(sep);
    n.kids = std::move(items);
    n.minKids = minKids;
    return n;
}

// The arguments sit in one list kid, so the call itself has the two pieces "NAME(" and ")". A
// negative `required` counts as 0, and a list without items prints "NAME()".
Node call(Kind kind, const std::string& name, std::vector<Node> args, int required, std::string tag) {
    for (std::size_t i = std::size_t(std::max(required, 0)); i < args.size(); ++i) args[i].optional = true;
    Node l = listOf(std::move(args), ", ", std::max(required, 0));
    return node(kind, {name + "(", ")"}, {std::move(l)}, tag.empty() ? name : std::move(tag));
}

std::optional<std::string> modelExpression(const Node& n) {
    // One node without an operator makes the whole expression nullopt, as each level passes the
    // failure up. A "+" node over the literals 1 and 2 gives "(+ 1 2)".
    if (n.op.empty()) return std::nullopt;
    if (n.op == "lit") return n.sql();
    std::string out = "(" + n.op;
    // Arguments of a call sit in its one list kid.
    const std::vector<Node>& args = n.kids.size() == 1 && n.kids[0].list ? n.kids[0].kids : n.kids;
    for (const Node& k : args) {
        auto e = modelExpression(k);
        if (!e) return std::nullopt;
        out += " " + *e;
    }
    return out + ")";
}

namespace {

void collectTags(const Node& n, std::set<std::string>& out) {
    if (!n.tag.empty()) out.insert(n.tag);
    for (const Node& k : n.kids) collectTags(k, out);
}

void walk(const Node& n, const std::function<void(const Node&)>& f) {
    f(n);
    for (const Node& k : n.kids) walk(k, f);
}

}  // namespace

std::vector<std::string> tags(const Node& n) {
    std::set<std::string> s;
    collectTags(n, s);
    return {s.begin(), s.end()};
}

std::vector<bool> inexactColumns(const Node& root) {
    std::vector<bool> out;
    walk(root, [&](const Node& n) {
        // Reads the flag of the select item itself, not of nodes below it, so whoever replaces an
        // item must carry the flag over. The result is as long as the widest select list.
        if (!n.selectList) return;
        if (out.size() < n.kids.size()) out.resize(n.kids.size());
        for (std::size_t i = 0; i < n.kids.size(); ++i)
            if (n.kids[i].inexact) out[i] = true;
    });
    return out;
}

bool ordered(const Node& root) {
    bool found = false;
    walk(root, [&](const Node& n) { found = found || n.totalOrder; });
    return found;
}

const char* plainLiteral(Kind kind) {
    switch (kind) {
    case Kind::Number: return "1";
    case Kind::Text: return "'a'";
    case Kind::Date: return "DATE '2024-03-15'";
    case Kind::Condition: return "1 = 1";
    default: return "";
    }
}

namespace {

using Path = std::vector<std::size_t>;

Node& at(Node& root, const Path& p) {
    Node* n = &root;
    for (std::size_t i : p) n = &n->kids[i];
    return *n;
}

const Node& at(const Node& root, const Path& p) {
    const Node* n = &root;
    for (std::size_t i : p) n = &n->kids[i];
    return *n;
}

// Visits a node before its kids, which puts the biggest changes first: {}, {0}, {0,0}, {1}. The
// path p is shared scratch space, and each push is undone before the next sibling.
void paths(const Node& n, Path& p, std::vector<Path>& out) {
    out.push_back(p);
    for (std::size_t i = 0; i < n.kids.size(); ++i) {
        p.push_back(i);
        paths(n.kids[i], p, out);
        p.pop_back();
    }
}

// Descendants of the same kind, nearest first, at most `limit`.
void sameKind(const Node& n, Kind kind, std::vector<const Node*>& out, std::size_t limit) {
    // Goes down level by level and starts below n, so n is not its own replacement. Nodes that
    // print nothing are skipped, since a dropped optional piece stays in the tree as an empty
    // leaf.
    std::vector<const Node*> level{&n};
    while (!level.empty() && out.size() < limit) {
        std::vector<const Node*> next;
        for (const Node* x : level)
            for (const Node& k : x->kids) {
                if (k.kind == kind && out.size() < limit && !k.sql().empty()) out.push_back(&k);
                next.push_back(&k);
            }
        level = std::move(next);
    }
}

bool isValue(Kind k) { return k != Kind::Other; }

void dropLinked(Node& n, const std::string& link) {
    if (n.list)
        n.kids.erase(std::remove_if(n.kids.begin(), n.kids.end(), [&](const Node& k) { return k.link == link; }), n.kids.end());
    for (Node& k : n.kids) dropLinked(k, link);
}

}  // namespace

std::vector<Node> shrinkCandidates(const Node& root) {
    std::vector<Path> all;
    Path p;
    paths(root, p, all);
    std::vector<Node> out;
    std::set<std::string> links;
    for (const Path& path : all) {
        const Node& n = at(root, path);
        // A column of every branch of a set operation, dropped at once.
        if (!n.link.empty()) {
            // The first node met with a link makes the one candidate for all that share it. Linked
            // nodes get no other change themselves, but their descendants have paths of their own
            // and still do.
            if (links.insert(n.link).second) {
                Node c = root;
                dropLinked(c, n.link);
                out.push_back(std::move(c));
            }
            continue;
        }
        // Dropped: a list item, or an optional piece of a template.
        if (!path.empty()) {
            Path up(path.begin(), path.end() - 1);
            const Node& parent = at(root, up);
            // For a list the count decides, not the optional flag: three items with minKids 2 give
            // three candidates, each lacking another item.
            if (parent.list && int(parent.kids.size()) > parent.minKids) {
                Node c = root;
                Node& par = at(c, up);
                par.kids.erase(par.kids.begin() + std::ptrdiff_t(path.back()));
                out.push_back(std::move(c));
            } else if (!parent.list && n.optional && !n.sql().empty()) {
                Node c = root;
                // A template's kid is blanked, not erased, because erasing it would shift the
                // later kids against their text pieces.
                at(c, path) = leaf(n.kind, "");
                out.push_back(std::move(c));
            }
        }
        if (!n.simpler.empty()) {
            Node c = root;
            // The new leaf has no simpler text of its own, so this step is not offered again on
            // the result.
            Node plain = leaf(n.kind, n.simpler, true);
            plain.optional = n.optional;
            at(c, path) = std::move(plain);
            out.push_back(std::move(c));
        }
        if (!isValue(n.kind)) continue;
        std::vector<const Node*> below;
        sameKind(n, n.kind, below, 12);
        for (const Node* d : below) {
            Node c = root;
            Node keep = *d;
            keep.optional = n.optional;
            // inexactColumns() looks at the item alone, so the descendant takes over the flag of
            // the node it replaces.
            keep.inexact = keep.inexact || n.inexact;
            at(c, path) = std::move(keep);
            out.push_back(std::move(c));
        }
        if (!n.literal && n.kind != Kind::Other) {
            Node c = root;
            Node plain = leaf(n.kind, plainLiteral(n.kind), true);
            plain.optional = n.optional;
            // Marked as a literal of the model, so that an arithmetic expression around it can
            // still be computed.
            if (n.kind == Kind::Number) plain.op = "lit";
            at(c, path) = std::move(plain);
            out.push_back(std::move(c));
        }
    }
    return out;
}

}  // namespace difffuzz
