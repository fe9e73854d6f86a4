// Rewrites of the bound tree: small passes, each turning one of Oracle's
// own forms into one that every target writes plainly. They run in order
// after binding; a generator sees none of these forms.
//
//   outerJoins        WHERE conditions marked with (+) become LEFT JOINs
//   limitBeforeGroup  ROWNUM <= n on a grouped or DISTINCT block: the first
//                     n rows are taken in a block of their own
//   nestedAggregates  MAX(COUNT(*)) ... GROUP BY: the inner aggregates are
//                     grouped in a block of their own, the outer ones over it
#pragma once

#include "bound.h"

#include <map>
#include <set>

namespace suitedb::sql {

void outerJoins(bound::Block& b);
void limitBeforeGroup(bound::Block& b, int& sourceIds);
void nestedAggregates(bound::Block& b, int& sourceIds);

// Runs every pass over every block of the statement, inner blocks first.
void rewrite(bound::Bound& statement);

// What the passes share: the block moved under a new derived source of
// `outer`, which takes over every reference to the moved sources.
namespace rewriting {
struct Split {
    std::unique_ptr<bound::Block> inner;  // the moved FROM, WHERE, ROWNUM limit
    bound::Source* derived = nullptr;     // the outer block's only source, over `inner`
    bound::Query* query = nullptr;        // the derived source's query
    std::set<const bound::Source*> moved;
    std::map<std::pair<const bound::Source*, int>, int> columns;  // moved column -> inner item
};
// Moves the FROM, WHERE and row limit of `outer` into a new block; the
// caller adds the inner select items with addColumn().
Split split(bound::Block& outer, int& sourceIds);
// A column of the derived source for `value` (moved into the inner block's
// select list); the Column expression that reads it from the outer block.
bound::ExprPtr addColumn(Split& s, bound::ExprPtr value, const std::string& name);
// Rewrites every reference of `e` (subqueries included) to a column of the
// moved sources into a column of the derived source.
void redirect(bound::Expr& e, Split& s);
void finish(Split& s, bound::Block& outer);
}  // namespace rewriting

}  // namespace suitedb::sql
