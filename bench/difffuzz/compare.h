// Whether two answers to a case are the same, and how they differ when not;
// and plain arithmetic checked against the model of NUMBER.
#pragma once

#include "generator.h"
#include "model.h"
#include "targets.h"

#include <string>

namespace difffuzz {

struct Difference {
    // What kind of difference, e.g. "values differ (text)" or "file ORA-01722,
    // server answers": the minimiser keeps it while it cuts a case down.
    std::string kind;
    std::string detail;  // where and what, for the report
    explicit operator bool() const { return !kind.empty(); }
};

Difference compare(const Case& c, const Answer& file, const Answer& server);
// What the model of NUMBER answers for a one-row query of literals, or "".
std::string modelNote(const Case& c, Model& model);
Difference checkModel(const Case& c, const Answer& file, const Answer& server, Model& model);

}  // namespace difffuzz
