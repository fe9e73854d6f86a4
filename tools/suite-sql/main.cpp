// suite-sql: an SQL shell on the embedded suite database.
//
//   suite-sql --db FILE|URL [--user NAME --password PW] [--bind NAME=TYPE:VALUE]... [-e SQL | -f FILE]
//
// Statements are split as SQL*Plus splits them and run in order on one
// connection, in a transaction as SQL*Plus keeps one: changes stay pending
// until COMMIT or ROLLBACK, the end of the input (or EXIT) commits them, and
// the first error rolls back what is not committed, goes to standard error
// and ends the run with status 1. SET AUTOCOMMIT ON|OFF and EXIT [COMMIT |
// ROLLBACK] work as in SQL*Plus. A query prints a header line of its column
// names and then its rows, tab-separated; null prints as nothing, numbers
// exactly in plain notation, dates as YYYY-MM-DD HH:MM:SS. Without --user
// the file is opened as its owner, without a login.
#include "engine/engine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: suite-sql --db FILE|URL [--user NAME --password PW] [--bind NAME=TYPE:VALUE]... [-e SQL | -f FILE]\n"
    "       TYPE is text, number, date (dd/mm/yyyy or dd/mm/yyyy hh:mm:ss) or null (--bind x=null:)\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Bind {
    std::string name;
    engine::Value value;
};

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

engine::Value parseDate(const std::string& text) {
    int d, m, y, hh = 0, mi = 0, ss = 0;
    char extra;
    int n = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &d, &m, &y, &hh, &mi, &ss, &extra);
    bool ok = n == 3 || n == 6;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    ok = ok && m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1] && y >= 1 && y <= 9999 && hh >= 0 && hh < 24 &&
         mi >= 0 && mi < 60 && ss >= 0 && ss < 60;
    ok = ok && !(m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
    if (!ok) throw UsageError("not a date (dd/mm/yyyy [hh:mm:ss]): " + text);
    return engine::DateTime::fromParts(y, m, d, hh, mi, ss);
}

Bind parseBind(const std::string& spec) {
    auto eq = spec.find('=');
    auto colon = eq == std::string::npos ? eq : spec.find(':', eq);
    if (eq == std::string::npos || eq == 0 || colon == std::string::npos)
        throw UsageError("--bind wants NAME=TYPE:VALUE, got " + spec);
    Bind b;
    b.name = spec.substr(0, eq);
    std::string type = spec.substr(eq + 1, colon - eq - 1), value = spec.substr(colon + 1);
    if (type == "text") {
        b.value = value;
    } else if (type == "number") {
        std::string v = value;
        for (char& c : v)
            if (c == ',') c = '.';
        try {
            b.value = engine::Number::fromText(v);  // exact, every digit kept
        } catch (const engine::Error&) {
            throw UsageError("not a number: " + value);
        }
    } else if (type == "date") {
        b.value = parseDate(value);
    } else if (type == "null") {
        b.value = engine::Value();
    } else {
        throw UsageError("unknown bind type " + type + " (text, number, date or null)");
    }
    return b;
}

// The first keyword of a statement, past blanks and comments.
std::string firstKeyword(const std::string& s) {
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
        if (s.compare(i, 2, "--") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) return "";
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) return "";
            i += 2;
        } else {
            break;
        }
    }
    std::size_t j = i;
    while (j < s.size() && (std::isalnum((unsigned char)s[j]) || s[j] == '_')) ++j;
    return upper(s.substr(i, j - i));
}

// Whether `s` holds more than blanks and complete comments. A comment left
// open counts: the statement is run and its error reported, never dropped.
bool hasStatement(const std::string& s) {
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
        if (i >= s.size()) return false;
        if (s.compare(i, 2, "--") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) return false;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) return true;
            i += 2;
        } else {
            return true;
        }
    }
}

// Whether a line is one of SQL*Plus's commands: SET (but SET ROLE, SET
// TRANSACTION, SET CONSTRAINTS, which are SQL), EXIT, QUIT.
bool sqlPlusCommand(const std::string& line) {
    std::istringstream in(line);
    std::string first, second;
    in >> first >> second;
    first = upper(first);
    second = upper(second);
    if (!first.empty() && first.back() == ';') first.pop_back();
    if (first == "EXIT" || first == "QUIT") return true;
    return first == "SET" && second != "ROLE" && second != "TRANSACTION" && second.rfind("CONSTRAINT", 0) != 0;
}

// Statements as SQL*Plus separates them: a ';' ending a line ends a
// statement; a BEGIN or DECLARE block ends at a line holding only '/'.
std::vector<std::string> splitStatements(const std::string& input) {
    std::vector<std::string> out;
    std::string buffer;
    auto flush = [&] {
        if (hasStatement(buffer)) out.push_back(buffer);
        buffer.clear();
    };
    std::istringstream in(input);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = trim(line);
        if (t == "/") {
            flush();
            continue;
        }
        if (buffer.empty() && t.empty()) continue;
        if (buffer.empty() && sqlPlusCommand(t)) {
            // SQL*Plus's own commands take one line, ';' or not.
            out.push_back(t);
            continue;
        }
        buffer += buffer.empty() ? line : "\n" + line;
        std::string kw = firstKeyword(buffer);
        bool block = kw == "BEGIN" || kw == "DECLARE";
        if (!block && !t.empty() && t.back() == ';') {
            std::size_t semi = buffer.find_last_of(';');
            buffer.erase(semi);
            flush();
        }
    }
    flush();
    return out;
}

std::string show(const engine::Value& v) {
    switch (v.type()) {
    case engine::Type::Null: return "";
    case engine::Type::Number: return v.exactNumber().text();
    case engine::Type::Text: return v.text();
    case engine::Type::Date: {
        int y, mo, d, h, mi, s;
        v.date().toParts(y, mo, d, h, mi, s);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return buf;
    }
    case engine::Type::Binary: {
        std::string hex;
        static const char* digits = "0123456789ABCDEF";
        for (unsigned char c : v.blob()) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
    }
    return "";
}

// The words of a line of SQL*Plus's own commands, upper case.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) {
        if (!w.empty() && w.back() == ';') w.pop_back();
        if (!w.empty()) out.push_back(upper(w));
    }
    return out;
}

// SQL*Plus's commands that are no SQL: SET AUTOCOMMIT (other SET options
// are taken and ignored), EXIT and QUIT.
enum class Command { None, Done, Exit };
Command command(engine::Connection& conn, const std::string& statement) {
    std::vector<std::string> w = words(statement);
    if (w.size() == 3 && w[0] == "SET" && (w[1] == "AUTOCOMMIT" || w[1] == "AUTO")) {
        if (w[2] != "ON" && w[2] != "OFF") throw std::runtime_error("SP2-0265: autocommit must be set to ON or OFF");
        conn.setAutoCommit(w[2] == "ON");
        return Command::Done;
    }
    // SQL*Plus's display settings (LINESIZE, PAGESIZE, FEEDBACK...) mean
    // nothing to this shell's output.
    if (!w.empty() && w[0] == "SET" && sqlPlusCommand(statement)) return Command::Done;
    if (!w.empty() && (w[0] == "EXIT" || w[0] == "QUIT")) {
        if (w.size() > 1 && w.back() == "ROLLBACK") conn.rollback();
        else conn.commit();
        return Command::Exit;
    }
    return Command::None;
}

void run(engine::Connection& conn, const std::string& sql, const std::vector<Bind>& binds) {
    engine::Statement st(conn, sql);
    for (const std::string& name : st.parameterNames())
        for (const Bind& b : binds)
            if (upper(b.name) == upper(name)) st.bind(name, b.value);
    st.execute();
    if (!st.isQuery()) return;
    std::string line;
    for (int i = 0; i < st.columnCount(); ++i) line += (i ? "\t" : "") + st.column(i).name;
    std::cout << line << '\n';
    while (st.next()) {
        line.clear();
        for (int i = 0; i < st.columnCount(); ++i) line += (i ? "\t" : "") + show(st.value(i));
        std::cout << line << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string db, user, password, sql, file;
    bool hasUser = false, hasPassword = false, hasSql = false, hasFile = false;
    std::vector<Bind> binds;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw UsageError(a + " needs a value");
                return argv[++i];
            };
            if (a == "--db") db = value();
            else if (a == "--user") user = value(), hasUser = true;
            else if (a == "--password") password = value(), hasPassword = true;
            else if (a == "--bind") binds.push_back(parseBind(value()));
            else if (a == "-e") sql = value(), hasSql = true;
            else if (a == "-f") file = value(), hasFile = true;
            else if (a == "-h" || a == "--help") {
                std::cout << kUsage;
                return 0;
            } else throw UsageError("unknown argument " + a);
        }
        if (db.empty()) throw UsageError("--db is required");
        if (hasSql && hasFile) throw UsageError("give -e or -f, not both");
        if (hasUser != hasPassword) throw UsageError("--user and --password go together");
    } catch (const UsageError& e) {
        std::cerr << "suite-sql: " << e.what() << '\n' << kUsage;
        return 2;
    }
    if (!engine::isServerName(db) && !std::filesystem::exists(db)) {
        std::cerr << "suite-sql: the database file \"" << db << "\" does not exist\n";
        return 1;
    }

    std::string input;
    if (hasSql) {
        input = sql;
    } else {
        std::ostringstream s;
        if (hasFile) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::cerr << "suite-sql: cannot read " << file << '\n';
                return 1;
            }
            s << in.rdbuf();
        } else {
            s << std::cin.rdbuf();
        }
        input = s.str();
    }

    try {
        engine::Session& session = engine::Session::defaultSession();
        engine::Handle h = hasUser ? session.open({"SERVER NAME=" + db, "USER NAME=" + user, "PASSWORD=" + password})
                                   : session.openLocal(db);
        engine::Connection& conn = session.adopt(h);
        conn.setAutoCommit(false);
        try {
            for (const std::string& statement : splitStatements(input)) {
                Command c = command(conn, statement);
                if (c == Command::Exit) break;
                if (c == Command::None) run(conn, statement, binds);
            }
            conn.commit();
        } catch (...) {
            std::cout.flush();
            // What is not committed goes with the run; closing rolls it back.
            session.close(h);
            throw;
        }
        std::cout.flush();
        session.close(h);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
