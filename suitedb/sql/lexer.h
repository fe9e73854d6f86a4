// Tokens of Oracle SQL and of the PL/SQL blocks the suite sends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace suitedb::sql {

enum class Tok {
    Ident,        // unquoted: text is upper case
    QuotedIdent,  // "..." : text as written
    String,       // '...' : text with '' undoubled
    Number,
    Bind,         // :name or :1 : text is the name as written
    Op,           // punctuation and operators: ( ) , . ; + - * / || = <> != ^= < > <= >= :=
    End,
};

struct Token {
    Tok type = Tok::End;
    std::string text;
    std::size_t begin = 0;  // offsets into the statement text
    std::size_t end = 0;
    int line = 1;
    int column = 1;

    bool is(Tok t, std::string_view s) const { return type == t && text == s; }
    bool op(std::string_view s) const { return is(Tok::Op, s); }
    bool kw(std::string_view s) const { return is(Tok::Ident, s); }
};

// Splits `sql` into tokens, dropping blanks and comments. Throws Error on an
// unterminated string, quoted identifier or comment, or a stray character.
std::vector<Token> tokenize(std::string_view sql);

std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

}  // namespace suitedb::sql
