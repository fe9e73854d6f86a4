// What the SQL side of the embedded database (translator, runtime functions,
// engine) and its schema side (tables, users, routines, data) agree on.
//
// Storage in the SQLite file:
// - An Oracle table SCHEMA.NAME is the SQLite table "SCHEMA.NAME" (one quoted
//   identifier holding the dot), upper case. Tables private to a database
//   session live in an in-memory database "session" attached to each SQLite
//   connection, under the same kind of name ("KORVA.KORVA_SESSION",
//   "KORVA.CLAUSULA_IN", "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), so
//   that they never reach a file; views over the permanent tables live in
//   temp. A logged-in user reaches only tables named SCHEMA.NAME.
// - Column names are upper case. Declared types are Oracle's: NUMBER,
//   NUMBER(p,s), INTEGER, VARCHAR2(n), CHAR(n), DATE, BLOB. The translator
//   reads them from the SQLite catalog to know each column's type.
// - NUMBER values are exact (decimal.h): SQLite integers when integral
//   within 64 bits, else doubles read as their shortest decimal form, else
//   tagged blobs for the values no double holds. DATE values are text
//   'YYYY-MM-DD HH:MM:SS'. Text is never stored as '' (Oracle's '' is null).
// - Routines are SQLite functions registered on every connection; their
//   arguments and results use the same representation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace suitedb {

enum class Kind { Number, Text, Date, Binary };

// Per-connection state of a database session, owned by the engine's
// connection and handed to every routine as its user data.
struct SessionState {
    sqlite3* db = nullptr;
    std::string user;           // upper case, as USER reports it
    double currentCompany = 1;  // KORVA.PKG_KORVA.SET_EMPRESA / GET_EMPRESA
    // NLS settings used by implicit conversions, TO_CHAR, TO_NUMBER, TO_DATE.
    // A new session starts with the suite's values; SET_NLS_PARAMETERS sets
    // them again.
    char decimalSeparator = ',';
    char groupSeparator = '.';
    std::string dateFormat = "DD/MM/YYYY";
    std::string dateLanguage = "BRAZILIAN PORTUGUESE";
};

struct RoutineInfo {
    std::string name;         // qualified, upper case: "KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL"
    std::string sqlFunction;  // the name registered with SQLite
    int minArgs = 0;
    int maxArgs = 0;
    bool procedure = false;   // called as a statement inside BEGIN ... END;
    Kind result = Kind::Number;  // functions only
};

// --- schema side (suitedb/schema, suitedb/routines) ---

// Creates the permanent schema in an empty database file.
void createSchema(sqlite3* db);

// Run on every new SQLite connection after login: creates the session
// tables and views in temp and registers every routine with `state` as
// its user data.
void prepareConnection(sqlite3* db, SessionState& state);

// Every routine the database offers.
const std::vector<RoutineInfo>& routines();

// Login and role checks against salted hashes stored in the database.
bool checkLogin(sqlite3* db, std::string_view user, std::string_view password);
bool checkRolePassword(sqlite3* db, std::string_view role, std::string_view password);
void setUserPassword(sqlite3* db, std::string_view user, std::string_view password);
void setRolePassword(sqlite3* db, std::string_view role, std::string_view password);

// SYSDATE is the workstation clock plus this offset (a database setting,
// 0 unless set), so that tests can move the server clock.
std::int64_t clockOffsetSeconds(sqlite3* db);
void setClockOffsetSeconds(sqlite3* db, std::int64_t seconds);

}  // namespace suitedb
