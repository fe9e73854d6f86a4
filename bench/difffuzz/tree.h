// A generated statement as a tree: text pieces around child nodes, each node
// knowing its kind, whether it may be dropped, what it exercises (its tag,
// for grouping findings) and, for plain arithmetic, how the model of
// Oracle's NUMBER computes it. The minimiser works on this tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace difffuzz {

enum class Kind : unsigned char { Number, Text, Date, Condition, Other };

struct Node {
    Kind kind = Kind::Other;
    // text[0] kids[0] text[1] ... kids[n-1] text[n]; a list prints its kids
    // joined by `sep` instead.
    std::vector<std::string> text;
    std::vector<Node> kids;
    bool list = false;
    std::string sep;
    int minKids = 1;
    bool optional = false;    // may be dropped whole (a clause, an argument)
    bool literal = false;     // a leaf that is already as plain as it gets
    bool inexact = false;     // SQRT, LN, EXP, POWER...: Oracle guarantees 36 digits
    bool totalOrder = false;  // ORDER BY every select item: rows compare in order
    bool selectList = false;  // a query's select list: its kids are the columns
    std::string op;           // the NUMBER model's operator ("" when not modelled)
    std::string tag;          // what it exercises, e.g. "TO_CHAR(number)"
    std::string simpler;      // a plainer text that may stand for it (a table: DUAL)
    std::string link;         // list items with the same link are dropped together

    std::string sql() const;
    void print(std::string& out) const;
};

Node leaf(Kind kind, std::string text, bool plain = false);
// pieces.size() == kids.size() + 1
Node node(Kind kind, std::vector<std::string> pieces, std::vector<Node> kids, std::string tag = "");
Node listOf(std::vector<Node> items, std::string sep, int minKids = 1);
// NAME(arg, arg...): arguments past `required` may be dropped.
Node call(Kind kind, const std::string& name, std::vector<Node> args, int required, std::string tag = "");

// The model's expression: (op kid kid...) or the literal's text; nullopt
// when some node is not modelled.
std::optional<std::string> modelExpression(const Node& n);

// Tags of every node, sorted and without repeats.
std::vector<std::string> tags(const Node& n);

// Columns compared to 36 digits: those whose item is inexact in some
// select list of the statement (a set operation's branches line up).
std::vector<bool> inexactColumns(const Node& n);
// Whether the statement's rows come in an order every target must keep.
bool ordered(const Node& n);

// One smaller tree per candidate change, biggest changes first: a node
// replaced by a descendant of its kind or by a plain literal, an optional
// node or a list item dropped.
std::vector<Node> shrinkCandidates(const Node& root);

// A plain literal of the kind, for the minimiser.
const char* plainLiteral(Kind kind);

}  // namespace difffuzz
