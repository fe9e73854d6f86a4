/*
 * Compares what two targets, the file and the server, answered to one case, and checks simple
 * arithmetic against a model of NUMBER. compare() goes statement by statement from coarse to fine
 * (errors, rows changed, columns, row counts, values) and returns the first difference, so each
 * step can rely on what the earlier ones found equal. checkModel() and modelNote() share
 * modelAnswers(), whose empty list means the model has nothing to say. In every case a Difference
 * with an empty kind means agreement.
 */
#include "compare.h"

#include <algorithm>
#include <cstdio>

namespace difffuzz {

namespace {

// Pads the code to five digits, so 942 becomes ORA-00942.
std::string ora(int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "ORA-%05d", code);
    return buf;
}

// Values carry a leading type letter, as in "N:12". An empty string is mapped to '?' first, so
// value[0] is not read from it, and counts as binary.
std::string kindOf(const std::string& value) {
    if (value == "null") return "null";
    switch (value.empty() ? '?' : value[0]) {
    case 'N': return "number";
    case 'T': return "text";
    case 'D': return "date";
    default: return "binary";
    }
}

// The tolerance applies only when the column is inexact and both sides are numbers; everything
// else must match character for character.
bool sameValue(const std::string& a, const std::string& b, bool inexact) {
    if (a == b) return true;
    return inexact && a.rfind("N:", 0) == 0 && b.rfind("N:", 0) == 0 && agreeTo36Digits(a.substr(2), b.substr(2));
}

// A row's sort key: numbers of inexact columns cut to 30 digits, so that rows
// equal to 36 digits line up.
std::string sortKey(const std::vector<std::string>& row, const std::vector<bool>& inexact) {
    std::string key;
    for (std::size_t i = 0; i < row.size(); ++i) {
        std::string v = row[i];
        // The 34 characters are the two of "N:" and 32 of the number, leaving room for a sign and
        // a decimal point beside 30 digits.
        if (i < inexact.size() && inexact[i] && v.rfind("N:", 0) == 0 && v.size() > 34) v.resize(34);
        // The separator keeps neighbouring cells apart: without it "ab","c" and "a","bc" would
        // give the same key.
        key += v + '\x1f';
    }
    return key;
}

std::string statementLabel(const Case& c, std::size_t i) {
    return c.statements.size() > 1 ? "statement " + std::to_string(i + 1) + ": " : "";
}

}  // namespace

Difference compare(const Case& c, const Answer& file, const Answer& server) {
    // The kind keeps just the text before the first colon, so that varying details stay out of it.
    // With no colon, find() gives npos and substr() keeps the whole text.
    if (!file.failure.empty()) return {"file " + file.failure.substr(0, file.failure.find(':')), file.failure};
    if (!server.failure.empty()) return {"server " + server.failure.substr(0, server.failure.find(':')), server.failure};
    if (file.outcomes.size() != server.outcomes.size()) return {"answers missing", "different numbers of answers"};
    for (std::size_t i = 0; i < file.outcomes.size(); ++i) {
        const Outcome& a = file.outcomes[i];
        const Outcome& b = server.outcomes[i];
        std::string at = statementLabel(c, i);
        // Code 0 marks an error without an ORA number. It has to be caught before the codes are
        // compared, or two such errors would pass as the same code.
        if (a.error && a.code == 0) return {"file non-Oracle error", at + a.message};
        if (b.error && b.code == 0) return {"server non-Oracle error", at + b.message};
        if (a.error || b.error) {
            if (a.error && b.error) {
                if (a.code != b.code) return {"file " + ora(a.code) + ", server " + ora(b.code), at + a.message + " / " + b.message};
                if (a.message != b.message) return {ora(a.code) + " with another text", at + a.message + " / " + b.message};
                continue;
            }
            return a.error ? Difference{"file " + ora(a.code) + ", server answers", at + a.message}
                           : Difference{"file answers, server " + ora(b.code), at + b.message};
        }
        if (!a.query) {
            if (a.affected != b.affected)
                return {"rows changed differ", at + std::to_string(a.affected) + " / " + std::to_string(b.affected)};
            continue;
        }
        if (a.columns.size() != b.columns.size()) return {"column count differs", at};
        for (std::size_t k = 0; k < a.columns.size(); ++k) {
            const std::string &x = a.columns[k], &y = b.columns[k];
            // The type is what follows the last colon, so a colon inside a column name does no
            // harm. Without a colon, npos + 1 wraps to 0 and the whole string is taken as the
            // type.
            std::string xt = x.substr(x.rfind(':') + 1), yt = y.substr(y.rfind(':') + 1);
            if (xt != yt) return {"column type differs", at + x + " / " + y};
            if (x != y) return {"column name differs", at + x + " / " + y};
        }
        if (a.rowCount != b.rowCount)
            return {"row count differs", at + std::to_string(a.rowCount) + " / " + std::to_string(b.rowCount) + " rows"};
        std::vector<bool> inexact = inexactColumns(c.statements[i]);
        bool anyInexact = std::find(inexact.begin(), inexact.end(), true) != inexact.end();
        // Fewer rows kept than counted means that only the hash can be compared. With an inexact
        // column a differing hash proves nothing, since the last digits may differ, so it is let
        // pass.
        if (std::size_t(a.rowCount) > a.rows.size()) {
            if (a.rowHash != b.rowHash && !anyInexact) return {"values differ (large result)", at};
            continue;
        }
        std::vector<std::vector<std::string>> x = a.rows, y = b.rows;
        // Without a fixed order, both sides are sorted by the same key, so that only the contents
        // count.
        if (!ordered(c.statements[i])) {
            auto less = [&](const auto& p, const auto& q) { return sortKey(p, inexact) < sortKey(q, inexact); };
            std::sort(x.begin(), x.end(), less);
            std::sort(y.begin(), y.end(), less);
        }
        for (std::size_t r = 0; r < x.size(); ++r)
            for (std::size_t k = 0; k < x[r].size(); ++k) {
                bool loose = k < inexact.size() && inexact[k];
                if (sameValue(x[r][k], y[r][k], loose)) continue;
                std::string fk = kindOf(x[r][k]), sk = kindOf(y[r][k]);
                std::string kind = fk == sk ? "values differ (" + fk + ")" : fk == "null" || sk == "null" ? "null against a value" : "value types differ";
                return {kind, at + "column " + std::to_string(k + 1) + ": " + x[r][k] + " / " + y[r][k]};
            }
    }
    return {};
}

namespace {

// Depth first, testing the node before its kids, so a select list is found before those nested
// inside it.
const Node* topSelectList(const Node& n) {
    if (n.selectList) return &n;
    for (const Node& k : n.kids)
        if (const Node* found = topSelectList(k)) return found;
    return nullptr;
}

}  // namespace

// The model's answer for each select item of a one-row query of literals
// ("?" for an item it does not cover); empty when the case is not one.
std::vector<std::string> modelAnswers(const Case& c, Model& model) {
    // Broken statements are the parser's business, not arithmetic.
    if (c.statements.size() != 1 || !c.valid) return {};
    const Node& st = c.statements[0];
    // Only SELECT ... FROM DUAL, nothing else.
    if (st.kids.size() != 5 || st.kids[1].sql() != "DUAL") return {};
    for (std::size_t k = 2; k < st.kids.size(); ++k)
        if (!st.kids[k].sql().empty()) return {};
    const Node* list = topSelectList(st);
    if (!list) return {};
    std::vector<std::string> out;
    bool any = false;
    for (const Node& item : list->kids) {
        auto e = item.inexact ? std::nullopt : modelExpression(item);
        out.push_back(e ? model.eval(*e) : "?");
        // If no item is covered the list is emptied, which callers read as "not a case for the
        // model".
        any = any || out.back()[0] != '?';
    }
    if (!any) out.clear();
    return out;
}

std::string modelNote(const Case& c, Model& model) {
    std::vector<std::string> expected = modelAnswers(c, model);
    if (expected.empty()) return "";
    std::string out = "the NUMBER model:";
    // "NULL" must be tested before the letter 'N', or it would be printed as "N:LL". An error
    // entry keeps its code from the third character on.
    for (const std::string& v : expected)
        out += " " + (v == "NULL" ? std::string("null") : v[0] == 'N' ? "N:" + v.substr(2) : v[0] == 'E' ? ora(std::stoi(v.substr(2))) : std::string("(not modelled)"));
    return out;
}

Difference checkModel(const Case& c, const Answer& file, const Answer& server, Model& model) {
    if (!file.failure.empty() || !server.failure.empty()) return {};
    std::vector<std::string> expected = modelAnswers(c, model);
    if (expected.empty()) return {};
    bool all = true, anyError = false;
    int errors = 0;
    for (const std::string& v : expected) {
        if (v[0] == '?') all = false;
        if (v[0] == 'E') {
            anyError = true;
            ++errors;
        }
    }
    auto judge = [&](const Answer& a) -> std::string {
        if (a.outcomes.empty()) return "";
        const Outcome& o = a.outcomes[0];
        if (o.error) {
            // An uncovered item might itself have raised the error, so errors are judged only when
            // the model covers every item.
            if (o.code == 3001 || !all) return "";
            if (!anyError) return o.message + " where the model answers";
            // With several failing items either error may surface first, so the code is checked
            // only when exactly one is expected.
            if (errors == 1)
                for (const std::string& v : expected)
                    if (v[0] == 'E' && std::stoi(v.substr(2)) != o.code)
                        return o.message + " where the model raises " + ora(std::stoi(v.substr(2)));
            return "";
        }
        if (anyError) {
            for (const std::string& v : expected)
                if (v[0] == 'E') return "an answer where the model raises " + ora(std::stoi(v.substr(2)));
        }
        if (o.rows.size() != 1) return "";
        for (std::size_t i = 0; i < expected.size() && i < o.rows[0].size(); ++i) {
            const std::string& v = expected[i];
            // Uncovered items leave want empty and are skipped.
            std::string want = v == "NULL" ? "null" : v[0] == 'N' ? "N:" + v.substr(2) : "";
            if (!want.empty() && o.rows[0][i] != want) return "column " + std::to_string(i + 1) + ": " + o.rows[0][i] + ", the model " + want;
        }
        return "";
    };
    std::string f = judge(file), s = judge(server);
    if (f.empty() && s.empty()) return {};
    std::string who = !f.empty() && !s.empty() ? "both" : !f.empty() ? "file" : "server";
    return {"NUMBER model against " + who, (!f.empty() ? "file: " + f : "") + (!f.empty() && !s.empty() ? "; " : "") +
                                                (!s.empty() ? "server: " + s : "")};
}

}  // namespace difffuzz
