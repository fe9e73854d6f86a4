// What the fuzzer knows of Oracle, on its own: the built-in functions with
// Oracle's signatures (also those the translator does not write yet), the
// format elements, and pools of ordinary and extreme literals. The
// demo's tables as the generator reads and writes them.
#pragma once

#include "tree.h"

#include <string>
#include <vector>

namespace difffuzz {

// Argument codes, one a position (the last repeats):
//   n number  t text  d date  a any kind  c the call's common kind
//   k a small whole number (lengths, positions, counts), often extreme
//   N number format  D date format  P NLS numeric parameters  L NLS date language
//   u a date unit of ROUND and TRUNC  w a day name  r a regular expression
//   m match parameters  s a set of characters to trim
struct Function {
    enum Class : unsigned char { Scalar, Aggregate, Analytic };
    const char* name;
    Kind result;  // Kind::Other: the common kind of its 'c' arguments
    int minArgs, maxArgs;
    const char* args;
    Class cls = Scalar;
    bool inexact = false;  // Oracle guarantees 36 digits
    char argAt(int i) const;
};

const std::vector<Function>& functions();
// Names written with their own syntax (TRIM, EXTRACT, CAST, CASE...) that
// count as covered too.
const std::vector<std::string>& specialForms();

// Literal pools. Numbers are written so that the NUMBER model reads them.
const std::vector<std::string>& numberLiterals();
const std::vector<std::string>& smallWholeNumbers();
const std::vector<std::string>& textLiterals();
const std::vector<std::string>& numericTexts();   // texts that read as numbers, or almost
const std::vector<std::string>& dateTexts();      // texts that read as dates, or almost
const std::vector<std::string>& dateLiterals();
const std::vector<std::string>& dateElements();
const std::vector<std::string>& dateUnits();
const std::vector<std::string>& dayNames();
const std::vector<std::string>& regexPatterns();
const std::vector<std::string>& likePatterns();
const std::vector<std::string>& nlsNumericParameters();
const std::vector<std::string>& nlsDateParameters();

struct Column {
    const char* name;
    Kind kind;
    bool fixed = false;  // CHAR
};

struct Table {
    const char* name;
    const char* alias;
    int rows;
    std::vector<Column> columns;
    std::vector<const char*> key;  // unique together
    const char* narrow = nullptr;  // a condition that keeps a large table small
};

const std::vector<Table>& tables();
const Table& table(const std::string& name);

}  // namespace difffuzz
