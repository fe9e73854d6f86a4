// diff-fuzz: random Oracle statements run on the embedded file and on a
// PostgreSQL server database made from the same demo, answers compared
// exactly (numbers of SQRT, LN, EXP, POWER and their kin to 36 digits),
// plain arithmetic also against a model of NUMBER; every disagreement is
// cut down to its smallest statement and counted in its class.
//
//   diff-fuzz --file DEMO.db --file-role FILE --server URL --server-role FILE
//             --model number_model.py [--statements N] [--seeds 1,2 | 1-5]
//             [--report FILE] [--timeout S] [--minimise N]
//   diff-fuzz --show [--statements N] [--seeds ...]
#include "compare.h"
#include "generator.h"
#include "model.h"
#include "targets.h"

#include "suitedb/sql/builtins.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace difffuzz {
namespace {

using Clock = std::chrono::steady_clock;

// Settings from the command line. Without `--seeds` the run uses the single seed 1, and
// `statements` is per seed, so seeds 1-5 with the default give 5000 cases.
struct Options {
    std::string file, fileRole, server, serverRole, model, report;
    long statements = 1000;
    std::vector<std::uint64_t> seeds{1};
    double timeout = 20;
    // A class with this many examples starts to absorb later cases by count alone, and it may
    // collect up to twice this many, because some later cases are still cut down. With 3 that
    // means absorbing from the third example and at most 6 examples.
    int minimise = 3;  // cases cut down per class before others are only counted
    bool show = false;  // print the statements, run nothing
};

// Reads a role from the first line of a file. Trailing spaces and carriage returns are dropped, so
// a file with Windows line ends works. A missing file and a blank first line both leave `line`
// empty and give the same error.
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) throw std::runtime_error("cannot read " + path);
    return line;
}

// Parses a comma list of seeds and inclusive ranges: "1,4-6" gives 1, 4, 5, 6. Order and
// duplicates are kept, so a repeated seed runs again. A descending range such as "5-3" adds
// nothing, and if nothing else is given the call throws.
std::vector<std::uint64_t> parseSeeds(const std::string& text) {
    std::vector<std::uint64_t> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        auto dash = part.find('-');
        if (dash != std::string::npos && dash > 0) {
            std::uint64_t a = std::stoull(part.substr(0, dash)), b = std::stoull(part.substr(dash + 1));
            for (std::uint64_t s = a; s <= b; ++s) out.push_back(s);
        } else {
            out.push_back(std::stoull(part));
        }
    }
    if (out.empty()) throw std::runtime_error("no seed in " + text);
    return out;
}

// One disagreement kept for the report. `file` and `server` hold the answers to `minimal`, not to
// `original`. When the disagreement did not repeat, both texts are the same and the answers are
// those of the first run.
struct Example {
    std::vector<std::string> minimal, original;
    Answer file, server;
    std::string detail;
    std::string family;
};

// Disagreements of one kind whose cut-down statements carry the same tags. `count` also includes
// cases absorbed without being cut down, so it can be far larger than `examples`. `valid` counts
// those generated as meant to be valid.
struct Class {
    std::string kind;
    std::vector<std::string> tags;
    long count = 0, valid = 0;
    std::vector<Example> examples;
    // Different cases often shrink to the same text; this set keeps such a text from being stored
    // as a second example.
    std::set<std::string> seen;  // minimal texts
};

// Totals over all seeds. `statements` counts cases, and a case may hold several SQL statements.
// Each case ends in exactly one of `bothAnswered`, `bothRefused`, `bothUnimplemented` or
// `disagreeing`, so those four add up to `statements`, as do `valid` and `invalid`. `runSeconds`
// includes `minimiseSeconds`.
struct Counts {
    long statements = 0, valid = 0, invalid = 0;
    long bothAnswered = 0, bothRefused = 0, bothUnimplemented = 0;
    long disagreeing = 0;
    double runSeconds = 0, minimiseSeconds = 0;
    long minimised = 0, minimiseRuns = 0;
};

std::vector<std::string> texts(const Case& c) {
    std::vector<std::string> out;
    for (const Node& n : c.statements) out.push_back(n.sql());
    return out;
}

// Puts ";\n" between statements and nothing after the last. The result is both the text shown in
// reports and the identity of a case: `minimise` uses it to skip repeated trials and a class to
// skip repeated examples.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& t : v) s += (s.empty() ? "" : ";\n") + t;
    return s;
}

// Runs each generated case on both targets, files agreements in counters and disagreements in
// classes. `run` feeds cases to `one`, which calls `execute`, then `knownClass` to see whether
// counting is enough, and otherwise `minimise` before filing the result in `m_classes`. `print`
// only reads what has gathered, so it belongs after `run`.
class Fuzzer {
public:
    // Both role files are read here, so an unreadable one throws before any statement runs.
    explicit Fuzzer(const Options& o)
        : m_options(o),
          m_file({"file", o.file, firstLine(o.fileRole), o.timeout}),
          m_server({"server", o.server, firstLine(o.serverRole), o.timeout}),
          m_model(o.model) {}

    void run() {
        for (std::uint64_t seed : m_options.seeds) {
            // A fresh generator per seed makes a seed's statements independent of the other seeds
            // in the list. Answers never feed back into it, so `--show` with the same seed and
            // count prints the same statements that are run here.
            Generator gen(seed);
            auto started = Clock::now();
            // The counters run on across seeds, so the values at the start are kept and subtracted
            // to get this seed's share.
            double minimising = m_counts.minimiseSeconds;
            long before = m_counts.statements;
            for (long i = 0; i < m_options.statements; ++i) one(gen.next());
            double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            m_counts.runSeconds += seconds;
            // The rate leaves out time spent cutting down: 1000 cases in 50 s, of which 10 s went
            // on minimising, print as 25.0 a second. The floor of 0.001 in the division keeps a
            // very short or empty run from dividing by zero.
            double fuzzing = seconds - (m_counts.minimiseSeconds - minimising);
            std::cout << "seed " << seed << ": " << m_counts.statements - before << " statements in " << fixed1(seconds) << " s ("
                      << fixed1(double(m_counts.statements - before) / std::max(fuzzing, 0.001)) << " a second without minimising)\n"
                      << std::flush;
        }
    }

    void print(std::ostream& out, bool markdown) const;

private:
    static std::string fixed1(double v) {
        std::ostringstream s;
        s.setf(std::ios::fixed);
        s.precision(1);
        s << v;
        return s.str();
    }

    struct Result {
        Answer file, server;
        Difference diff;
    };

    Result execute(const Case& c) {
        std::vector<std::string> sql = texts(c);
        // Both targets are given the statements before either answer is awaited, so neither has to
        // finish before the other can start. Each `send` is paired with one `receive`, and that
        // pairing must hold for the next case to read its own answers.
        m_file.send(sql);
        m_server.send(sql);
        Result r;
        r.file = m_file.receive();
        r.server = m_server.receive();
        r.diff = compare(c, r.file, r.server);
        // The model is a second judge: when the targets agree it can still raise a difference of
        // its own. When they already differ, it may only add a note to the detail, so the kind,
        // and with it the class, stays the one from `compare`.
        if (!r.diff) r.diff = checkModel(c, r.file, r.server, m_model);
        else if (std::string note = modelNote(c, m_model); !note.empty()) r.diff.detail += "; " + note;
        return r;
    }

    void one(const Case& c) {
        ++m_counts.statements;
        (c.valid ? m_counts.valid : m_counts.invalid)++;
        // The generator's `valid` flag affects only the counters here; how a case is filed depends
        // on the answers.
        Result r = execute(c);
        if (!r.diff) {
            bool refused = false, unimplemented = false;
            // No difference was found, so the file's outcomes stand for both targets. One refused
            // statement makes the whole case count as refused, and one ORA-03001 among them makes
            // it count as not implemented, whatever else failed.
            for (const Outcome& o : r.file.outcomes)
                if (o.error) {
                    refused = true;
                    // Only the first ORA-03001 of a case is recorded. The text is cut before "
                    // (line " so that the same refusal at different positions is counted under one
                    // entry; a message without that part is kept whole.
                    if (o.code == 3001 && !unimplemented) ++m_unimplemented[o.message.substr(0, o.message.find(" (line "))];
                    unimplemented = unimplemented || o.code == 3001;
                }
            if (unimplemented) ++m_counts.bothUnimplemented;
            else if (refused) ++m_counts.bothRefused;
            else ++m_counts.bothAnswered;
            return;
        }
        ++m_counts.disagreeing;
        std::vector<std::string> caseTags = tagsOf(c);
        // A class that has its examples already takes the disagreements whose
        // statements hold everything its smallest statement held; its 4th,
        // 8th, 16th... are cut down all the same, so that a second fault
        // behind the same functions still shows.
        if (Class* k = knownClass(r.diff.kind, caseTags)) {
            // `n` is the count this case would bring, and `n & (n - 1)` is zero only for powers of
            // two. For n = 7, 7 & 6 is 6 and the case is just counted; for n = 8, 8 & 7 is 0 and
            // it goes on to be cut down. If it then lands in another class, this count stays at 7
            // and the next matching case is cut down too.
            long n = k->count + 1;
            if (n & (n - 1)) {
                ++k->count;
                k->valid += c.valid;
                return;
            }
        }
        auto started = Clock::now();
        Example e;
        e.original = texts(c);
        e.family = c.family;
        // A copy, because `minimise` may narrow the kind while it works; `r.diff.kind` keeps the
        // kind first seen.
        std::string kind = r.diff.kind;
        Case small = minimise(c, kind);
        Result again = execute(small);
        // What was cut down must keep answering differently.
        bool repeats = again.diff && again.diff.kind == kind;
        // With the run just above, the small case has to show the same kind three times in a row.
        // The loop stops at the first miss.
        for (int i = 0; i < 2 && repeats; ++i) repeats = execute(small).diff.kind == kind;
        if (!repeats) {
            // The prefix gives unstable disagreements classes of their own, away from the
            // repeatable ones. The full case and its first answers are restored, since the
            // cut-down text no longer proves anything.
            kind = "not repeatable: " + r.diff.kind;
            small = c;
            again = r;
        }
        std::vector<std::string> smallTags = primary(tagsOf(small));
        e.minimal = texts(small);
        e.file = again.file;
        e.server = again.server;
        e.detail = again.diff ? again.diff.detail : r.diff.detail;
        // The class key is the kind plus the tags of the cut-down case, not of the original, so
        // large cases that shrink to the same cause meet in one class.
        std::string key = kind + " — " + (smallTags.empty() ? std::string("(plain)") : joinedTags(smallTags));
        Class& k = m_classes[key];
        k.kind = kind;
        k.tags = smallTags;
        ++k.count;
        k.valid += c.valid;
        std::string text = joined(e.minimal);
        // The size test comes first, so a full class does not go on collecting texts in `seen`.
        // `text` was built beforehand because `e` is moved from here.
        if (int(k.examples.size()) < 2 * m_options.minimise && k.seen.insert(text).second) k.examples.push_back(std::move(e));
        // This time covers the confirming runs as well, whereas `minimiseRuns` counts only the
        // runs made inside `minimise`.
        m_counts.minimiseSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        ++m_counts.minimised;
    }

    // Going through a set gives the tags sorted and without duplicates. `knownClass` depends on
    // that order for `std::includes`.
    static std::vector<std::string> tagsOf(const Case& c) {
        std::set<std::string> all;
        for (const Node& n : c.statements)
            for (auto& t : tags(n)) all.insert(t);
        return {all.begin(), all.end()};
    }

    // Tags of the context most statements share (joins, comparisons, nulls...).
    static const std::set<std::string>& contextTags() {
        // A tag listed here drops out of class names whenever a more specific tag remains, so
        // adding one merges classes that differed only in it. The spelling must match what `tags`
        // produces.
        static const std::set<std::string> context = {
            "NULL", "compare number", "compare text", "compare date", "compare mixed", "comma join", "derived table", "WITH",
            "scalar subquery", "scalar subquery of rows", "IN", "NOT IN", "BETWEEN", "IS NULL", "NOT", "CASE", "DECODE", "||",
            "INSERT VALUES", "INSERT SELECT", "UPDATE", "DELETE", "CHAR column", "JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN",
            "LEFT OUTER JOIN", "ANY/ALL list", "ANY/ALL subquery", "IN subquery", "NOT IN subquery", "EXISTS", "HAVING", "GROUP BY"};
        return context;
    }

    // The tags that name what a statement exercises, without the context; all
    // of them when nothing else is left.
    static std::vector<std::string> primary(const std::vector<std::string>& all) {
        // Filtering keeps the sorted order of the input, which the subset test in `knownClass`
        // needs.
        std::vector<std::string> out;
        for (const auto& t : all)
            if (!contextTags().count(t)) out.push_back(t);
        return out.empty() ? all : out;
    }

    // Finds the class that may absorb a case without cutting it down, or null if there is none.
    // The pointer stays usable because inserting into a `std::map` does not move its other
    // elements.
    Class* knownClass(const std::string& kind, const std::vector<std::string>& caseTags) {
        Class* best = nullptr;
        for (auto& [key, k] : m_classes) {
            // A class short of examples is passed over, so its cases continue to be cut down until
            // it has enough.
            if (k.kind != kind || int(k.examples.size()) < m_options.minimise) continue;
            // Only a class that names something of its own: one of context
            // alone (or nothing) would take every later case of its kind.
            if (std::none_of(k.tags.begin(), k.tags.end(), [](const std::string& t) { return !contextTags().count(t); })) continue;
            // Every tag of the class must occur in the case; extra tags in the case do not matter.
            // Both ranges have to be sorted.
            if (!std::includes(caseTags.begin(), caseTags.end(), k.tags.begin(), k.tags.end())) continue;
            // The most specific class wins: for a case tagged A, B and C, a class with A and B
            // beats one with only A. Between classes with equally many tags, the one with the
            // larger count is taken.
            if (!best || k.tags.size() > best->tags.size() || (k.tags.size() == best->tags.size() && k.count > best->count)) best = &k;
        }
        return best;
    }

    static std::string joinedTags(const std::vector<std::string>& t) {
        std::string s;
        for (const auto& x : t) s += (s.empty() ? "" : ", ") + x;
        return s;
    }

    // Whether a cut-down case still shows the disagreement of kind `kind`: the
    // same kind, or, where both targets failed with different errors, one of
    // the two errors alone (two independent faults come apart that way).
    static bool keeps(const std::string& kind, const Difference& d) {
        if (!d) return false;
        if (d.kind == kind) return true;
        // For "file ORA-00904, server ORA-01722", the prefix "file " is 5 characters, ", server "
        // is 9 and each code is 9, so the two `substr` calls yield ORA-00904 and ORA-01722.
        // Accepted besides the same kind are then "file ORA-00904, server answers" and "file
        // answers, server ORA-01722". These offsets rely on the exact wording of the kind.
        auto two = kind.find(", server ORA-");
        if (kind.rfind("file ORA-", 0) != 0 || two == std::string::npos) return false;
        std::string fileCode = kind.substr(5, 9), serverCode = kind.substr(two + 9, 9);
        return d.kind == "file " + fileCode + ", server answers" || d.kind == "file answers, server " + serverCode;
    }

    // Greedy delta debugging on the statement trees: the smallest change
    // that keeps the disagreement, smallest text first, until no candidate
    // keeps it or the budget is spent. `kind` ends as the kind kept.
    Case minimise(const Case& original, std::string& kind) {
        // The same answer again first: a disagreement that does not repeat is
        // not cut down.
        Result again = execute(original);
        ++m_counts.minimiseRuns;
        if (!again.diff || again.diff.kind != kind) return original;
        Case best = original;
        // Texts already run in this minimisation. Different changes can lead to the same text, and
        // skipping a repeat costs no budget.
        std::set<std::string> tried{joined(texts(original))};
        // Limits the trial runs for one case, so a large statement with many candidates cannot
        // hold up the whole run. The repeat at the top is not charged to it.
        int budget = 500;
        bool progress = true;
        while (progress && budget > 0) {
            progress = false;
            // After a success both loops end and the search starts again at the first statement,
            // because a change in one statement can make a cut in an earlier one possible.
            for (std::size_t s = 0; s < best.statements.size() && !progress; ++s) {
                std::vector<Node> candidates = shrinkCandidates(best.statements[s]);
                // Sorting by length puts the biggest cuts first; the index settles ties, so the
                // order of trials is the same on each run.
                std::vector<std::pair<std::size_t, std::size_t>> order;  // (length, index)
                for (std::size_t i = 0; i < candidates.size(); ++i) order.push_back({candidates[i].sql().size(), i});
                std::sort(order.begin(), order.end());
                for (const auto& [length, i] : order) {
                    if (budget <= 0) break;
                    Case trial = best;
                    trial.statements[s] = candidates[i];
                    if (!tried.insert(joined(texts(trial))).second) continue;
                    --budget;
                    ++m_counts.minimiseRuns;
                    Result r = execute(trial);
                    if (keeps(kind, r.diff)) {
                        // Once one of two errors has been isolated, the kind becomes that single
                        // error, and later trials must keep exactly that one. This stops the
                        // search from switching between two unrelated faults.
                        kind = r.diff.kind;
                        best = std::move(trial);
                        progress = true;
                        break;
                    }
                }
            }
        }
        return best;
    }

    Options m_options;
    Target m_file, m_server;
    Model m_model;
    Counts m_counts;
    // Keyed by kind and tags as built in `one`; the key is also the heading of the class in the
    // report.
    std::map<std::string, Class> m_classes;
    std::map<std::string, long> m_unimplemented;  // ORA-03001 texts of statements both refused
};

// Writes the totals, then either a short listing for the terminal or the full Markdown report with
// examples.
void Fuzzer::print(std::ostream& out, bool markdown) const {
    const Counts& c = m_counts;
    double fuzzing = c.runSeconds - c.minimiseSeconds;
    out << (markdown ? "# Differential fuzzing\n\n" : "");
    out << "statements " << c.statements << " (valid " << c.valid << ", invalid " << c.invalid << "), seeds";
    for (auto s : m_options.seeds) out << " " << s;
    out << "\n";
    out << "agreeing " << c.statements - c.disagreeing << ": both answered alike " << c.bothAnswered << ", both refused with the same error "
        << c.bothRefused << ", both refused as not implemented (ORA-03001) " << c.bothUnimplemented << "\n";
    out << "disagreeing " << c.disagreeing << " in " << m_classes.size() << " classes\n";
    out << "time " << fixed1(c.runSeconds) << " s: " << fixed1(double(c.statements) / std::max(fuzzing, 0.001))
        << " statements a second without minimising; " << c.minimised << " cases cut down in " << fixed1(c.minimiseSeconds) << " s ("
        << c.minimiseRuns << " runs)\n";
    // Pointers into `m_classes` avoid copying the examples. The stable sort leaves classes with
    // equal counts in key order, so equal results are listed in the same order.
    std::vector<const std::pair<const std::string, Class>*> sorted;
    for (const auto& k : m_classes) sorted.push_back(&k);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->second.count > b->second.count; });
    // Kinds of difference, each with its classes.
    std::map<std::string, std::pair<long, long>> kinds;
    for (const auto& [key, k] : m_classes) {
        // The pair holds statements first and classes second. Two classes of one kind with 5 and 3
        // cases give (8, 2).
        kinds[k.kind].first += k.count;
        kinds[k.kind].second += 1;
    }
    std::vector<std::pair<long, std::string>> byKind;
    for (const auto& [kind, n] : kinds) byKind.push_back({n.first, kind});
    // Sorting through reverse iterators puts the largest count first.
    std::sort(byKind.rbegin(), byKind.rend());
    if (!markdown) {
        out << "disagreeing by kind (statements, classes):\n";
        for (const auto& [n, kind] : byKind) out << "  " << n << "\t" << kinds.at(kind).second << "\t" << kind << "\n";
        // The terminal listing stops after this many classes and says how many are left; the
        // Markdown report has no such limit.
        const std::size_t shown = 40;
        out << "largest classes (statements, meant valid):\n";
        for (std::size_t i = 0; i < sorted.size() && i < shown; ++i)
            out << "  " << sorted[i]->second.count << "\t" << sorted[i]->second.valid << "\t" << sorted[i]->first << "\n";
        if (sorted.size() > shown) out << "  (" << sorted.size() - shown << " more classes in the report)\n";
        return;
    }
    // The map is turned into pairs with the count first, so that sorting ranks by frequency.
    std::vector<std::pair<long, std::string>> refused;
    for (const auto& [text, n] : m_unimplemented) refused.push_back({n, text});
    std::sort(refused.rbegin(), refused.rend());
    out << "\nWhat both refused as not implemented:\n\n";
    for (const auto& [n, text] : refused) out << "- " << n << ": " << text << "\n";
    out << "\n## Kinds of difference\n\n| statements | classes | kind |\n|---:|---:|---|\n";
    for (const auto& [n, kind] : byKind) out << "| " << n << " | " << kinds.at(kind).second << " | " << kind << " |\n";
    // One line a class: its smallest statement and both answers.
    auto cell = [](std::string t, std::size_t max) {
        for (char& ch : t)
            if (ch == '\n' || ch == '\t') ch = ' ';
        if (t.size() > max) t = t.substr(0, max) + "...";
        std::string o;
        for (char ch : t) o += ch == '|' ? std::string("\\|") : std::string(1, ch);
        return o;
    };
    // Sums up an answer in one line: for each statement the error, the number of rows changed, or
    // the first row with the row count if there are more. The failure text is used only when there
    // are no outcomes to show.
    auto brief = [&](const Answer& a) {
        std::string t;
        for (const Outcome& o : a.outcomes) {
            if (!t.empty()) t += " ; ";
            if (o.error) t += o.message;
            else if (!o.query) t += std::to_string(o.affected) + " rows changed";
            else if (o.rows.empty()) t += "no rows";
            else {
                for (std::size_t i = 0; i < o.rows[0].size(); ++i) t += (i ? ", " : "") + o.rows[0][i];
                if (o.rowCount > 1) t += " (" + std::to_string(o.rowCount) + " rows)";
            }
        }
        return t.empty() ? a.failure : t;
    };
    out << "\n## Classes\n\n| statements | meant valid | class | smallest statement | file | server |\n|---:|---:|---|---|---|---|\n";
    for (auto* k : sorted) {
        // With `--minimise 0` a class stores no example, so the statement and answer cells are
        // left blank.
        const Example* e = k->second.examples.empty() ? nullptr : &k->second.examples.front();
        out << "| " << k->second.count << " | " << k->second.valid << " | " << cell(k->first, 200) << " | "
            << (e ? "`" + cell(joined(e->minimal), 400) + "`" : "") << " | " << (e ? cell(brief(e->file), 200) : "") << " | "
            << (e ? cell(brief(e->server), 200) : "") << " |\n";
    }
    out << "\n## Cases\n";
    for (auto* k : sorted) {
        out << "\n### " << k->first << "\n\n" << k->second.count << " statements.\n";
        for (const Example& e : k->second.examples) {
            out << "\n```sql\n" << joined(e.minimal) << "\n```\n\n";
            out << "- file:\n\n```\n";
            for (const Outcome& o : e.file.outcomes) out << describe(o);
            if (!e.file.failure.empty()) out << e.file.failure << "\n";
            out << "```\n- server:\n\n```\n";
            for (const Outcome& o : e.server.outcomes) out << describe(o);
            if (!e.server.failure.empty()) out << e.server.failure << "\n";
            out << "```\n";
            if (!e.detail.empty()) out << "- " << e.detail << "\n";
            // The original can be very long, so only its first 3000 characters are printed.
            out << "- found as (" << e.family << "):\n\n```sql\n" << joined(e.original).substr(0, 3000) << "\n```\n";
        }
    }
}

// Built-ins the translator writes that no generator calls.
void coverage() {
    // Compares the translator's built-ins with the names the generator knows, both plain functions
    // and special forms. Names that start with '%' are left out. Gaps are only reported on stderr
    // and do not stop the run.
    std::set<std::string> ours;
    for (const Function& f : functions()) ours.insert(f.name);
    for (const std::string& s : specialForms()) ours.insert(s);
    std::vector<std::string> missing;
    for (const suitedb::sql::Builtin& b : suitedb::sql::builtins())
        if (b.name[0] != '%' && !ours.count(b.name)) missing.push_back(b.name);
    for (const auto& m : missing) std::cerr << "diff-fuzz: no generator calls the built-in " << m << "\n";
}

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves `i` past it through the reference capture, so the loop
        // does not read the value as an option. An option at the end of the line without its value
        // throws.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--file") o.file = value();
        else if (a == "--file-role") o.fileRole = value();
        else if (a == "--server") o.server = value();
        else if (a == "--server-role") o.serverRole = value();
        else if (a == "--model") o.model = value();
        else if (a == "--report") o.report = value();
        else if (a == "--statements") o.statements = std::stol(value());
        else if (a == "--seeds" || a == "--seed") o.seeds = parseSeeds(value());
        else if (a == "--timeout") o.timeout = std::stod(value());
        else if (a == "--minimise") o.minimise = std::stoi(value());
        else if (a == "--show") o.show = true;
        else throw std::runtime_error("unknown option " + a);
    }
    // Handled before the check for required options, so statements can be printed with no file,
    // server or model given.
    if (o.show) {
        for (std::uint64_t seed : o.seeds) {
            Generator gen(seed);
            for (long i = 0; i < o.statements; ++i) {
                Case c = gen.next();
                std::cout << "-- " << c.family << "\n" << joined(texts(c)) << ";\n";
            }
        }
        return 0;
    }
    if (o.file.empty() || o.server.empty() || o.fileRole.empty() || o.serverRole.empty() || o.model.empty())
        throw std::runtime_error(
            "usage: diff-fuzz --file DEMO.db --file-role FILE --server URL --server-role FILE --model number_model.py "
            "[--statements N] [--seeds 1,2|1-5] [--report FILE] [--timeout S] [--minimise N]\n"
            "       diff-fuzz --show [--statements N] [--seeds ...]   (the statements, not run)");
    // Without this, writing to a pipe or socket whose other end has closed would end the process
    // by signal. Ignoring it turns that into a failed write that the code can handle.
    signal(SIGPIPE, SIG_IGN);
    coverage();
    Fuzzer f(o);
    f.run();
    // The summary goes to the terminal in any case; the report file is written in addition, from
    // the same counts.
    f.print(std::cout, false);
    if (!o.report.empty()) {
        std::ofstream out(o.report);
        f.print(out, true);
        std::cout << "report: " << o.report << "\n";
    }
    return 0;
}

}  // namespace
}  // namespace difffuzz

// Errors thrown for bad options, unreadable role files or a failed run end up here as one line on
// stderr and exit status 2. Disagreements do not change the status: a run that finishes returns 0.
int main(int argc, char** argv) {
    try {
        return difffuzz::main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "diff-fuzz: " << e.what() << "\n";
        return 2;
    }
}
