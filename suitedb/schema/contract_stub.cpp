// Placeholder implementations of the schema side of contract.h, so that the
// engine links before the schema, users and routines are in place.
// Replaced file by file as the real ones land.
#include "suitedb/contract.h"

namespace suitedb {

void createSchema(sqlite3*) {}
void prepareConnection(sqlite3*, SessionState&) {}
const std::vector<RoutineInfo>& routines() {
    static const std::vector<RoutineInfo> none;
    return none;
}
bool checkLogin(sqlite3*, std::string_view, std::string_view) { return true; }
bool checkRolePassword(sqlite3*, std::string_view, std::string_view) { return true; }
void setUserPassword(sqlite3*, std::string_view, std::string_view) {}
void setRolePassword(sqlite3*, std::string_view, std::string_view) {}
std::int64_t clockOffsetSeconds(sqlite3*) { return 0; }
void setClockOffsetSeconds(sqlite3*, std::int64_t) {}

}  // namespace suitedb
