/*
 * Turns statement text into a list of tokens in one pass from left to right. Each turn of the loop
 * in tokenize drops a blank or comment, or builds one token, choosing the branch from the first
 * characters. The position, line number and start of the current line are shared with two local
 * helpers, so a branch that can cross a newline has to report its span as it moves on. The list
 * closes with an End token.
 */
#include "lexer.h"

#include "suitedb/sql/translator.h"

namespace suitedb::sql {

// Folds a to z only. Bytes of multibyte characters pass unchanged, so the length stays the same.
std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

namespace {

// Bytes from 0x80 up count as letters, which keeps a UTF-8 name such as größe in one token without
// decoding it. Digits, _, $ and # may follow but not begin a name.
bool identStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool identPart(unsigned char c) { return identStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> out;
    std::size_t i = 0, n = sql.size();
    int line = 1;
    std::size_t lineStart = 0;
    // Call this once for each stretch that may hold newlines: a stretch left out or counted twice
    // would shift the line and column of later tokens and errors.
    auto advanceLines = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (sql[k] == '\n') {
                ++line;
                lineStart = k + 1;
            }
    };
    auto fail = [&](const std::string& what, std::size_t at) {
        throw Error(911, "invalid character (" + what + " at line " + std::to_string(line) + ", column " +
                             std::to_string(at - lineStart + 1) + ")");
    };
    while (i < n) {
        char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            advanceLines(i, i + 1);
            ++i;
            continue;
        }
        // The skip stops on the newline, not after it, so that the blank branch counts the line.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // The search starts past both opening characters, so the opening star cannot also
            // serve as the closing one.
            std::size_t close = sql.find("*/", i + 2);
            if (close == std::string_view::npos) fail("unterminated comment", i);
            advanceLines(i, close + 2);
            i = close + 2;
            continue;
        }
        Token t;
        t.begin = i;
        t.line = line;
        t.column = int(i - lineStart + 1);
        // q'[...]': text up to the closing delimiter, quotes taken as they are.
        bool national = (c == 'n' || c == 'N') && i + 1 < n && sql[i + 1] == '\'';
        bool qQuote = (c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'';
        if (!qQuote && (c == 'n' || c == 'N') && i + 3 < n && (sql[i + 1] == 'q' || sql[i + 1] == 'Q') &&
            sql[i + 2] == '\'') {
            qQuote = true;
            ++i;
        }
        if (qQuote) {
            char open = sql[i + 2];
            if (open == ' ' || open == '\t' || open == '\n' || open == '\r')
                throw Error(911, "invalid character (quote delimiter at line " + std::to_string(line) + ")");
            // Brackets close with their partner, other delimiters with themselves. In q'[it's]'
            // the text starts at offset 3 and k stops on the ] at offset 7, so four characters are
            // copied and i moves to 9.
            char close = open == '[' ? ']' : open == '{' ? '}' : open == '(' ? ')' : open == '<' ? '>' : open;
            std::size_t k = i + 3;
            while (k + 1 < n && !(sql[k] == close && sql[k + 1] == '\'')) ++k;
            if (k + 1 >= n) fail("unterminated text literal", i);
            t.type = Tok::String;
            t.text = std::string(sql.substr(i + 3, k - i - 3));
            advanceLines(i, k + 2);
            i = k + 2;
            t.end = i;
            out.push_back(std::move(t));
            continue;
        }
        // This moves i onto the quote while c still holds the prefix letter, hence the separate
        // test of national below.
        if (national) ++i;
        if (c == '\'' || national) {
            std::string v;
            std::size_t k = i + 1;
            for (;;) {
                if (k >= n) fail("unterminated text literal", i);
                // A doubled quote adds one quote and goes on, a single one ends the literal:
                // 'it''s' becomes it's.
                if (sql[k] == '\'') {
                    if (k + 1 < n && sql[k + 1] == '\'') {
                        v += '\'';
                        k += 2;
                        continue;
                    }
                    break;
                }
                v += sql[k++];
            }
            t.type = Tok::String;
            t.text = std::move(v);
            advanceLines(i, k + 1);
            i = k + 1;
        } else if (c == '"') {
            std::size_t close = sql.find('"', i + 1);
            if (close == std::string_view::npos) fail("unterminated quoted identifier", i);
            if (close == i + 1) throw Error(1741, "illegal zero-length identifier");
            t.type = Tok::QuotedIdent;
            t.text = std::string(sql.substr(i + 1, close - i - 1));
            advanceLines(i, close + 1);
            i = close + 1;
        } else if (digit(c) || (c == '.' && i + 1 < n && digit(sql[i + 1]))) {
            std::size_t k = i;
            while (k < n && digit(sql[k])) ++k;
            // In 1..n the first dot is left alone because a second one follows, and the number
            // ends at 1.
            if (k < n && sql[k] == '.' && !(k + 1 < n && sql[k + 1] == '.')) {
                ++k;
                while (k < n && digit(sql[k])) ++k;
            }
            if (k < n && (sql[k] == 'e' || sql[k] == 'E')) {
                std::size_t e = k + 1;
                if (e < n && (sql[e] == '+' || sql[e] == '-')) ++e;
                // Without a digit here k stays before the e: 1e-3 is one number, while 2em gives 2
                // and the name EM.
                if (e < n && digit(sql[e])) {
                    k = e;
                    while (k < n && digit(sql[k])) ++k;
                }
            }
            t.type = Tok::Number;
            t.text = std::string(sql.substr(i, k - i));
            i = k;
        } else if (identStart((unsigned char)c)) {
            std::size_t k = i;
            while (k < n && identPart((unsigned char)sql[k])) ++k;
            t.type = Tok::Ident;
            t.text = upperAscii(sql.substr(i, k - i));
            i = k;
        } else if (c == ':' && i + 1 < n && (identPart((unsigned char)sql[i + 1]) || sql[i + 1] == '"')) {
            // The := operator does not come here, since = cannot be part of a name. A bind name
            // keeps its case, unlike an identifier.
            std::size_t k = i + 1;
            if (sql[k] == '"') {
                std::size_t close = sql.find('"', k + 1);
                if (close == std::string_view::npos) fail("unterminated bind name", i);
                t.text = std::string(sql.substr(k + 1, close - k - 1));
                k = close + 1;
            } else {
                while (k < n && identPart((unsigned char)sql[k])) ++k;
                t.text = std::string(sql.substr(i + 1, k - i - 1));
            }
            t.type = Tok::Bind;
            i = k;
        } else {
            static const char* two[] = {"||", "<>", "!=", "^=", "<=", ">=", ":=", "=>"};
            t.type = Tok::Op;
            bool matched = false;
            // Pairs are tried before single characters, otherwise <= would split into < and =.
            for (const char* op : two)
                if (sql.substr(i, 2) == op) {
                    t.text = op;
                    i += 2;
                    matched = true;
                    break;
                }
            if (!matched) {
                if (std::string_view("(),.;+-*/=<>@").find(c) == std::string_view::npos)
                    fail(std::string("character '") + c + "'", i);
                t.text = std::string(1, c);
                ++i;
            }
            // This leaves the parser one spelling of "not equal" to test; begin and end still
            // cover what was written.
            if (t.text == "^=" || t.text == "!=") t.text = "<>";
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    // The end token sits at offset n, so even an empty statement yields one token.
    Token end;
    end.type = Tok::End;
    end.begin = end.end = n;
    end.line = line;
    end.column = int(n - lineStart + 1);
    out.push_back(end);
    return out;
}

}  // namespace suitedb::sql
