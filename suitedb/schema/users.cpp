// Users, the application role and the clock offset, all stored in the
// database file. Passwords are kept only as argon2id hashes (libsodium).
#include "suitedb/contract.h"

#include "sqlite_util.h"
#include "suitedb/decimal.h"

#include <sodium.h>

#include <cctype>
#include <cmath>
#include <mutex>

namespace suitedb {

namespace {

// About 15 ms per check on a workstation: slow for guessing, quick for a login.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u << 20;

void initSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    });
}

// Oracle keeps unquoted user and role names in upper case.
std::string upperName(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string hashPassword(std::string_view password) {
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

// A hash with the parameters above of random bytes that were then thrown
// away: no password matches it. An unknown name is checked against it, so
// that it is answered after the same work as a known name with a wrong
// password, and names cannot be told apart by the time a refusal takes.
constexpr const char* kNoOnesHash =
    "$argon2id$v=19$m=19456,t=2,p=1$ojkQz8kGNLNMUse7owKipw$SMByN+Pw9O6Y+3PEnltXJ1dg1iYg+W+5Kzr8p6Wbg/Q";

bool verify(sqlite3* db, const char* table, std::string_view name, std::string_view password) {
    initSodium();
    std::string sql = std::string("SELECT PASSWORD_HASH FROM \"") + table + "\" WHERE NAME = ?1";
    schema::Query q(db, sql);
    q.bind(1, upperName(name));
    bool known = q.step();
    std::string hash = known ? q.text(0) : kNoOnesHash;
    bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    return known && match;
}

void store(sqlite3* db, const char* table, std::string_view name, std::string_view password) {
    if (password.empty()) throw std::invalid_argument("a password cannot be empty");
    std::string sql = std::string("INSERT INTO \"") + table +
                      "\" (NAME, PASSWORD_HASH) VALUES (?1, ?2)"
                      " ON CONFLICT (NAME) DO UPDATE SET PASSWORD_HASH = excluded.PASSWORD_HASH";
    schema::Query q(db, sql);
    q.bind(1, upperName(name)).bind(2, hashPassword(password)).run();
}

}  // namespace

bool checkLogin(sqlite3* db, std::string_view user, std::string_view password) {
    return verify(db, "SUITE.USERS", user, password);
}

bool checkRolePassword(sqlite3* db, std::string_view role, std::string_view password) {
    return verify(db, "SUITE.ROLES", role, password);
}

void setUserPassword(sqlite3* db, std::string_view user, std::string_view password) {
    store(db, "SUITE.USERS", user, password);
}

void setRolePassword(sqlite3* db, std::string_view role, std::string_view password) {
    store(db, "SUITE.ROLES", role, password);
}

// The setting is plain SQL data that tests change with an UPDATE, so it may
// come back as an integer, a real or a text.
std::int64_t clockOffsetSeconds(sqlite3* db) {
    schema::Query q(db, R"(SELECT VALUE FROM "SUITE.SETTINGS" WHERE NAME = 'CLOCK_OFFSET_SECONDS')");
    if (!q.step() || q.isNull(0)) return 0;
    std::string text = q.text(0);
    auto b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    auto v = b == std::string::npos ? std::nullopt : Decimal::parse(text.substr(b, e - b + 1));
    return v ? std::int64_t(std::llround(v->toDouble())) : 0;
}

void setClockOffsetSeconds(sqlite3* db, std::int64_t seconds) {
    schema::Query q(db, R"(INSERT INTO "SUITE.SETTINGS" (NAME, VALUE) VALUES ('CLOCK_OFFSET_SECONDS', ?1)
                           ON CONFLICT (NAME) DO UPDATE SET VALUE = excluded.VALUE)");
    q.bind(1, std::to_string(seconds)).run();
}

}  // namespace suitedb
