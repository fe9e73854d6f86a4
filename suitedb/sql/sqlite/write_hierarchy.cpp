// START WITH ... CONNECT BY as a recursive query: the source's rows
// numbered (in ORDER SIBLINGS BY order), the roots, then each level's
// children joined to their parents; every row keeps its level, the path of
// row numbers that orders the tree depth first and finds loops, and the
// SYS_CONNECT_BY_PATH and CONNECT_BY_ROOT values.
#include "writer.h"

namespace suitedb::sql::sqlite {

std::string Writer::hierarchy(const bound::Block& b, const bound::Source& s) {
    const bound::Hierarchy& h = *b.hierarchy;
    std::string n = std::to_string(++m_names);
    std::string rows = quoteIdent("hs" + n), tree = quoteIdent("h" + n);
    std::string root = quoteIdent("a" + n), parent = quoteIdent("p" + n), child = quoteIdent("c" + n);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        std::string c = column(&s, int(i));
        names.push_back(c.substr(c.rfind(".\"") + 1));
    }
    auto list = [&](const std::string& prefix) {
        std::string out;
        for (const std::string& name : names) out += ", " + prefix + "." + name;
        return out;
    };

    // The source's rows, numbered.
    std::string siblings;
    for (std::size_t i = 0; i < h.siblings.size(); ++i)
        siblings += (i ? ", " : "ORDER BY ") + sortKey(*h.siblings[i].expr) +
                    orderSuffix(h.siblings[i], h.siblings[i].expr->type.kind);
    std::string numbered = "SELECT row_number() OVER (" + siblings + ") AS \"ora$r\"" + list(alias(&s)) + " FROM " +
                           source(s);

    Context saved = m_ctx;
    m_ctx.hierarchical = &b;
    // The roots.
    m_ctx.hier = Context::Hier::Start;
    m_ctx.aliases[&s] = root;
    std::string anchor = "SELECT " + root + ".\"ora$r\"" + list(root) + ", 1, '/' || " + zeroPadded(root + ".\"ora$r\"") + ", 0";
    for (const auto& p : h.paths) anchor += ", " + concatCall({expr(*p.separator), expr(*p.value)});
    for (const auto& r : h.roots) anchor += ", " + expr(*r);
    anchor += " FROM " + rows + " AS " + root;
    if (h.start) anchor += " WHERE " + expr(*h.start);

    // Each level's children.
    m_ctx.hier = Context::Hier::Step;
    m_ctx.parent = parent;
    m_ctx.child = child;
    m_ctx.aliases[&s] = child;
    std::string loop = h.usesPrior ? "CASE WHEN " + contains(parent + ".\"ora$path\"", "'/' || " + zeroPadded(child + ".\"ora$r\"")) +
                                         " THEN 1 ELSE 0 END"
                                   : "0";
    std::string step = "SELECT " + child + ".\"ora$r\"" + list(child) + ", " + parent + ".\"ora$lvl\" + 1, " + parent +
                       ".\"ora$path\" || '/' || " + zeroPadded(child + ".\"ora$r\"") + ", " + loop;
    for (std::size_t i = 0; i < h.paths.size(); ++i)
        step += ", " + concatCall({parent + ".\"ora$p" + std::to_string(i + 1) + "\"", expr(*h.paths[i].separator),
                                   expr(*h.paths[i].value)});
    for (std::size_t i = 0; i < h.roots.size(); ++i) step += ", " + parent + ".\"ora$root" + std::to_string(i + 1) + "\"";
    std::string connect = expr(*h.connect);
    step += " FROM " + tree + " AS " + parent + " JOIN " + rows + " AS " + child + " ON " + connect + " WHERE " + parent +
            ".\"ora$cyc\" = 0";

    std::string columns = "\"ora$r\"";
    for (const std::string& name : names) columns += ", " + name;
    columns += ", \"ora$lvl\", \"ora$path\", \"ora$cyc\"";
    for (std::size_t i = 0; i < h.paths.size(); ++i) columns += ", \"ora$p" + std::to_string(i + 1) + "\"";
    for (std::size_t i = 0; i < h.roots.size(); ++i) columns += ", \"ora$root" + std::to_string(i + 1) + "\"";

    // The rows, with whether each is a leaf; a loop is Oracle's error
    // unless NOCYCLE leaves the looping rows out.
    std::string result = "SELECT " + parent + ".*";
    if (h.usesLeaf) {
        m_ctx.parent = parent;
        m_ctx.aliases[&s] = child;
        result += ", CASE WHEN EXISTS (SELECT 1 FROM " + rows + " AS " + child + " WHERE " + expr(*h.connect) +
                  ") THEN 0 ELSE 1 END AS \"ora$leaf\"";
    }
    result += " FROM " + tree + " AS " + parent;
    if (h.nocycle) result += " WHERE " + parent + ".\"ora$cyc\" = 0";
    else if (h.usesPrior)
        result += " WHERE (CASE WHEN " + parent + ".\"ora$cyc\" = 1 THEN " + raise(1436, "CONNECT BY loop in user data") +
                  " ELSE 1 END) = 1";
    m_ctx = std::move(saved);
    return "(WITH RECURSIVE " + rows + " AS (" + numbered + "), " + tree + "(" + columns + ") AS (" + anchor +
           " UNION ALL " + step + ") " + result + ")";
}

}  // namespace suitedb::sql::sqlite
