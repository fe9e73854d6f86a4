/*
 * Serves lookups from two constant tables: a view's columns by its name, and the ordered names of
 * the session parameters.
 */
#include "dictionary.h"

namespace suitedb::sql {

namespace {

const DictionaryView kViews[] = {
    {"NLS_SESSION_PARAMETERS", {{"PARAMETER", 30}, {"VALUE", 64}}},
};

}  // namespace

// The comparison is case-sensitive, so callers pass the name already folded. The pointer refers to
// static storage and must not be freed.
const DictionaryView* findDictionaryView(std::string_view name) {
    for (const DictionaryView& v : kViews)
        if (name == v.name) return &v;
    return nullptr;
}

const std::vector<const char*>& nlsSessionParameters() {
    static const std::vector<const char*> names = {
        "NLS_LANGUAGE",          "NLS_TERRITORY",        "NLS_CURRENCY",         "NLS_ISO_CURRENCY",
        "NLS_NUMERIC_CHARACTERS", "NLS_CALENDAR",        "NLS_DATE_FORMAT",      "NLS_DATE_LANGUAGE",
        "NLS_SORT",              "NLS_TIME_FORMAT",      "NLS_TIMESTAMP_FORMAT", "NLS_TIME_TZ_FORMAT",
        "NLS_TIMESTAMP_TZ_FORMAT", "NLS_DUAL_CURRENCY",  "NLS_COMP",             "NLS_LENGTH_SEMANTICS",
        "NLS_NCHAR_CONV_EXCP",
    };
    return names;
}

}  // namespace suitedb::sql
