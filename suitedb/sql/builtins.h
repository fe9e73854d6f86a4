// Oracle's built-in functions as one table: name, arity, argument and
// result types, and how each target writes the call. The binder reads the
// first columns to type a call and convert its arguments; a generator reads
// its own column to write it.
//
// A target's writing is one of:
//   "name"          the function `name` called with every argument;
//   "f($1, $2)"     a form: $1..$9 stand for the arguments, $* for all of them;
//   "@name"         written by the generator's own code (the target needs more
//                   than text, e.g. exact ordering keys);
//   nullptr         not available on that target: the statement is refused
//                   with ORA-03001, never written another way.
// Names beginning with '%' are internal forms the binder makes (CAST,
// EXTRACT, interval arithmetic); no statement can call them by name.
#pragma once

#include "suitedb/contract.h"
#include "suitedb/sql/translator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace suitedb::sql {

struct Builtin {
    enum class Class : std::uint8_t {
        Scalar,
        Aggregate,  // also analytic with OVER
        Analytic,   // OVER required
    };
    // How an argument is converted: to a kind; left as it is (Any); or, for
    // every argument marked Common, to the type of the first known one.
    // None ends the list: later arguments are typed as the last one given.
    enum class Arg : std::uint8_t { None, Number, Text, Date, Any, Common };
    // The result: a kind; an integer of `digits` digits; a condition; the
    // type of the first argument; the common type; ROUND's and TRUNC's
    // number (an integer when given one argument); or a number that is an
    // integer when every argument is (MOD).
    enum class Result : std::uint8_t { Number, Text, Date, Integer, Condition, First, Common, Rounded, Arithmetic };

    const char* name;
    Class cls;
    int minArgs, maxArgs;
    std::array<Arg, 7> args;
    Arg arg(std::size_t i) const {
        std::size_t last = 0;
        while (last + 1 < args.size() && args[last + 1] != Arg::None) ++last;
        return args[std::min(i, last)];
    }
    Result result;
    int digits;  // Integer results
    std::array<const char*, 2> writing;  // by Target

    const char* on(Target t) const { return writing[std::size_t(t)]; }
};

// The function `name` (upper case) for a first argument of kind `first`
// (unknown: any overload); nullptr when Oracle has no such built-in.
// Overloads (TO_CHAR, ROUND, TRUNC) are distinct entries.
const Builtin* findBuiltin(std::string_view name, Kind first, bool firstKnown);
bool isBuiltin(std::string_view name);
// The whole table, for tools that walk it.
std::span<const Builtin> builtins();

// Oracle built-ins that no target writes yet: refused with ORA-03001
// rather than taken for a package routine or an unknown name.
bool isUnimplementedBuiltin(std::string_view name);

}  // namespace suitedb::sql
