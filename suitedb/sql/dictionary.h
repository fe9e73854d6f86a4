// Oracle's data dictionary views that the suite database answers: their
// columns here, their rows written by each target's generator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace suitedb::sql {

struct DictionaryView {
    struct Column {
        const char* name;
        int length;  // VARCHAR2(length)
    };
    const char* name;  // as SYS owns it
    std::vector<Column> columns;
};

// The view `name` (upper case, without the SYS owner), or nullptr.
const DictionaryView* findDictionaryView(std::string_view name);

// NLS_SESSION_PARAMETERS: one row per parameter, in Oracle's order; the
// value is the session's (runtime ora_nls(parameter)).
const std::vector<const char*>& nlsSessionParameters();

}  // namespace suitedb::sql
