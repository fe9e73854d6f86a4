/*
 * Implements the engine API over two back ends: an SQLite file opened in this process, and a
 * database server reached through a server::Link. A session logs in and builds a Core, which the
 * connection and its statements share, so a statement that outlives its connection finds the Core
 * closed instead of gone. On a file, a statement is translated into SQLite steps that are
 * prepared, bound and stepped here; on a server, it hands the work to a server::Cursor. Binds must
 * be set before execute(), and execute() must come before next(). SQLite and translator failures
 * leave as engine::Error with Oracle texts.
 */
#include "engine/engine.h"

#include "server.h"
#include "text.h"
#include "suitedb/server.h"

#include "suitedb/contract.h"
#include "suitedb/decimal.h"
#include "suitedb/runtime/runtime.h"
#include "suitedb/sql/translator.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>

namespace engine {

namespace {

using text::storedDate;
using text::upper;

using suitedb::sql::Translation;

// Text made only of white space gives "", and inner blanks stay: " a b\r\n" becomes "a b".
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// An SQLite failure as Oracle would have reported it. Routines and runtime
// functions already raise Oracle texts.
Error databaseError(sqlite3* db, int rc, bool updating = false) {
    // SQLite keeps only the message of the latest call on the connection, so callers must build
    // this error before they reset or finalize anything.
    std::string msg = sqlite3_errmsg(db);
    auto at = msg.find("ORA-");
    // "ORA-" and five digits take 9 characters, and the size test keeps the digit loop inside the
    // message. "x ORA-01722: invalid number" yields the text from "ORA-" on and code 1722.
    if (at != std::string::npos && at + 9 <= msg.size()) {
        bool digits = true;
        for (std::size_t i = at + 4; i < at + 9; ++i) digits = digits && msg[i] >= '0' && msg[i] <= '9';
        if (digits) return Error(msg.substr(at), std::stoi(msg.substr(at + 4, 5)));
    }
    // The extended code tells the constraint kinds apart; the plain one would be SQLITE_CONSTRAINT
    // for all of them.
    int ext = sqlite3_extended_errcode(db);
    switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return Error("ORA-00001: unique constraint violated (" + msg + ")", 1);
    case SQLITE_CONSTRAINT_NOTNULL: {
        // "SCHEMA.TABLE.COLUMN" as Oracle quotes it: ("SCHEMA"."TABLE"."COLUMN").
        std::string what = msg.substr(msg.rfind(' ') + 1), quoted;
        // Splits at each dot: A.B.C becomes "A"."B"."C". In the last round `dot` is npos, and
        // substr cuts the oversized length at the end of the text.
        std::size_t start = 0;
        for (;;) {
            std::size_t dot = what.find('.', start);
            quoted += (quoted.empty() ? "\"" : ".\"") + what.substr(start, dot - start) + "\"";
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // SQLite reports both cases alike, so the caller has to say whether an UPDATE was running;
        // run() judges that by the statement's first word.
        if (updating) return Error("ORA-01407: cannot update (" + quoted + ") to NULL", 1407);
        return Error("ORA-01400: cannot insert NULL into (" + quoted + ")", 1400);
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return Error("ORA-02291: integrity constraint violated - parent key not found", 2291);
    case SQLITE_CONSTRAINT_CHECK: return Error("ORA-02290: check constraint violated (" + msg + ")", 2290);
    default: break;
    }
    // SQLite's own limits on what one statement holds, met only by
    // statements far beyond any the suite sends.
    if (msg.find("parser stack overflow") != std::string::npos || msg.find("Expression tree is too large") != std::string::npos ||
        msg.find("too many terms in compound SELECT") != std::string::npos ||
        msg.find("too many arguments on function") != std::string::npos ||
        msg.find("at most 64 tables in a join") != std::string::npos ||
        msg.find("too many FROM clause terms") != std::string::npos)
        return Error("ORA-03095: expression level is too deep (" + msg + ")", 3095);
    // Refusals SQLite finds in a translated statement, as Oracle words them.
    static const std::pair<const char*, Error (*)()> kRefusals[] = {
        {"misuse of aggregate", [] { return Error("ORA-00934: group function is not allowed here", 934); }},
        {"term out of range", [] {
             return Error("ORA-01785: ORDER BY item must be the number of a SELECT-list expression", 1785);
         }},
        {"misuse of window function", [] { return Error("ORA-30483: window  functions are not allowed here", 30483); }},
        {"ambiguous column name", [] { return Error("ORA-00918: column ambiguously defined", 918); }},
        {"no such column", [] { return Error("ORA-00904: invalid identifier", 904); }},
        {"no such table", [] { return Error("ORA-00942: table or view does not exist", 942); }},
        {"wrong number of arguments", [] { return Error("ORA-00909: invalid number of arguments", 909); }},
    };
    // SQLite gives these refusals the general SQLITE_ERROR code, so only the message tells them
    // apart. The first entry whose text occurs in the message wins.
    for (const auto& [text, error] : kRefusals)
        if (msg.find(text) != std::string::npos) return error();
    // The low byte is the primary code, so extended variants fall into the same case:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
    switch (rc & 0xFF) {
    case SQLITE_TOOBIG: return Error("ORA-01489: result of string concatenation is too long", 1489);
    case SQLITE_MISMATCH:
        return Error("ORA-01438: value larger than specified precision allowed for this column", 1438);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired", 54);
    case SQLITE_READONLY: return Error("ORA-16000: database or pluggable database open for read-only access", 16000);
    case SQLITE_FULL: return Error("ORA-01653: unable to extend table", 1653);
    case SQLITE_NOMEM: return Error("ORA-04030: out of process memory", 4030);
    default: break;
    }
    // Whatever was not recognised keeps SQLite's own message inside the Oracle text, so the cause
    // is not lost.
    return Error("ORA-00600: internal error code, arguments: [sqlite], [" + msg + "]", 600);
}

Error translated(const suitedb::sql::Error& e) { return Error(e.what(), e.code()); }

// Runs `f`, turning whatever it throws into the engine's Oracle errors.
template <class F>
auto oracleErrors(F&& f) -> decltype(f()) {
    // The order of the handlers matters: engine::Error and bad_alloc are std::exceptions too, and
    // the last handler would wrap them as ORA-00600 and lose their own code.
    try {
        return f();
    } catch (const Error&) {
        throw;
    } catch (const suitedb::sql::Error& e) {
        throw translated(e);
    } catch (const std::bad_alloc&) {
        throw Error("ORA-04030: out of process memory", 4030);
    } catch (const std::exception& e) {
        throw Error(std::string("ORA-00600: internal error code, arguments: [engine], [") + e.what() + "]", 600);
    }
}

}  // namespace

// --- DateTime and Value ---

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    // The month must be 1 to 12. A day past the end of its month is carried over: 30 February 2023
    // becomes 2 March 2023.
    const sys_days date{std::chrono::year{year} / std::chrono::month{unsigned(month)} / std::chrono::day{unsigned(day)}};
    DateTime d;
    // The day count is widened before multiplying because the seconds outgrow 32 bits in 2038.
    // 1970-01-02 01:00:00 gives 1 * 86400 + 3600 = 90000.
    d.seconds = std::int64_t(date.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
    return d;
}

void DateTime::toParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds{seconds}};
    // floor rounds towards the past, which keeps times before 1970 right: -1 second is 1969-12-31
    // with 23:59:59 left over. Rounding towards zero would give 1970-01-01 and a negative time of
    // day.
    const sys_days date = floor<days>(at);
    const year_month_day ymd{date};
    const hh_mm_ss time{at - date};
    year = int(ymd.year());
    month = int(unsigned(ymd.month()));
    day = int(unsigned(ymd.day()));
    hour = int(time.hours().count());
    minute = int(time.minutes().count());
    second = int(time.seconds().count());
}

// The local clock fields are packed as if they had no zone, so toParts() gives back the local
// time. The seconds are therefore not a UTC timestamp and must not be compared with time().
DateTime DateTime::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's buffer, whereas localtime shares one between threads. Its
    // years count from 1900 and its months from 0, hence the corrections below.
    localtime_r(&t, &tm);
    return fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Number Number::fromText(std::string_view text) {
    std::optional<suitedb::Decimal> d;
    try {
        d = suitedb::Decimal::parse(text);
    } catch (const suitedb::sql::Error& e) {
        throw translated(e);
    }
    // An empty result means the text is not a number; errors that parse() throws itself keep their
    // own text and code.
    if (!d) throw Error("ORA-01722: invalid number", 1722);
    Number n(d->toDouble());
    // The digits are kept only when the double's shortest form differs from the parsed value.
    // "0.1" needs none, while 100000000000000000000000000000000000001 reads back from the double
    // as 1e38 and so keeps its text. operator== compares both members, so m_exact must stay empty
    // whenever the double is enough.
    if (suitedb::Decimal::fromDouble(n.m_approx).compare(*d) != 0) n.m_exact = d->toString();
    return n;
}

std::string Number::text() const {
    return m_exact.empty() ? suitedb::Decimal::fromDouble(m_approx).toString() : m_exact;
}

// get_if gives null on another type, so a mismatch raises engine::Error, with code 0, and not
// std::bad_variant_access. A null value fails here as well, so callers test isNull() first; the
// accessors below work alike.
double Value::number() const {
    if (auto p = std::get_if<Number>(&m_v)) return p->toDouble();
    throw Error("value is not a number");
}
const Number& Value::exactNumber() const {
    if (auto p = std::get_if<Number>(&m_v)) return *p;
    throw Error("value is not a number");
}
const std::string& Value::text() const {
    if (auto p = std::get_if<std::string>(&m_v)) return *p;
    throw Error("value is not a text");
}
DateTime Value::date() const {
    if (auto p = std::get_if<DateTime>(&m_v)) return *p;
    throw Error("value is not a date");
}
const Blob& Value::blob() const {
    if (auto p = std::get_if<Blob>(&m_v)) return *p;
    throw Error("value is not binary");
}

// --- connections ---

// What a connection and its statements share. A closed connection keeps
// this alive for statements still around, which then refuse to run.
struct Core {
    // Null on a server connection and after close(); code that uses it must first know that the
    // connection is to an open file.
    sqlite3* db = nullptr;
    std::shared_ptr<server::Link> server;  // set when the connection is to a database server
    // registerRuntime() is handed the address of this member, so a Core must stay where it was
    // built; it is held by shared_ptr and not moved.
    suitedb::SessionState state;
    // Exists only for file connections, where it works on `db`; server connections leave it null.
    std::unique_ptr<suitedb::sql::Translator> translator;
    // Set as the last step of a successful login and cleared by close(); statements test it before
    // they touch the back end.
    bool open = false;
    bool autoCommit = true;
    bool pending = false;  // a transaction holds uncommitted changes

    // May run more than once: Session::close() calls it and the destructor calls it again, and by
    // then both `server` and `db` are null.
    void close() {
        if (server) {
            pending = false;
            server::close(*server);
            server.reset();
            open = false;
        }
        if (!db) return;
        // The result is ignored on purpose, since this also runs from the destructor, where exec()
        // could throw and end the process.
        if (pending) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        pending = false;
        // The translator was built on this database handle, so it goes before the handle is
        // closed.
        translator.reset();
        sqlite3_close_v2(db);  // statements not yet finalized keep it until they are
        db = nullptr;
        open = false;
    }
    ~Core() { close(); }

    // For file connections only, as it needs `db`; server connections go through the server::
    // functions.
    void exec(const char* sql) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw databaseError(db, rc);
    }

    // Before a statement that may change data: without auto-commit, the
    // changes join the open transaction.
    void beginChanges() {
        // In auto-commit mode nothing is opened here: on a file, the savepoint in run() is then
        // the outermost one, and releasing it commits. With changes already pending, a second
        // BEGIN would fail, since SQLite does not nest transactions.
        if (autoCommit || pending) return;
        if (server) server::begin(*server);
        // The writer at once: a deferred transaction that read first could
        // not become a writer after another one committed (SQLITE_BUSY_SNAPSHOT).
        else exec("BEGIN IMMEDIATE");
        // Reached only when the transaction really started; a BEGIN that fails on a lock leaves
        // the flag false, and the next statement tries again.
        pending = true;
    }
    void commit() {
        if (!pending) return;
        if (server) server::commit(*server);
        else exec("COMMIT");
        // Cleared after the COMMIT, so if that throws, the changes still count as pending and can
        // be committed again or rolled back.
        pending = false;
    }
    void rollback() {
        if (!pending) return;
        // Cleared before the ROLLBACK, unlike in commit(): even if the call throws, the connection
        // no longer counts anything as pending.
        pending = false;
        if (server) server::rollback(*server);
        else exec("ROLLBACK");
    }
};

class ConnectionImpl {
public:
    // Statements hold a reference of their own, so the Core can outlive this object.
    std::shared_ptr<Core> core = std::make_shared<Core>();
    Session* session = nullptr;
    // The address of the owning Connection, which is also its handle.
    Connection* self = nullptr;
};

class SessionImpl {
public:
    std::string name;
    // Owns the open connections, keyed by the address of each. Guarded by registryMutex(), like
    // the session registry.
    std::map<Handle, std::unique_ptr<Connection>> connections;

    // Opens the file and logs in (no login when `password` is null).
    Handle connect(Session& session, const std::string& path, const std::string& user, const std::string* password);
};

namespace {

// One mutex guards both the registry and the connection maps of all sessions. As a function-local
// static it is made on first use, whatever the order in which other globals are initialised.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

// Callers must hold registryMutex() while they use the map.
std::map<std::string, Session*>& registry() {
    static std::map<std::string, Session*> sessions;
    return sessions;
}

}  // namespace

Session::Session(std::string name) : d(std::make_unique<SessionImpl>()) { d->name = std::move(name); }
Session::~Session() = default;

Session& Session::defaultSession() { return named("Default"); }

Session& Session::named(const std::string& name) {
    // Held over both the lookup and the insertion, so two threads that ask for a new name at once
    // get the same session. Names are compared exactly: "Default" and "default" are two sessions.
    std::lock_guard lock(registryMutex());
    auto& sessions = registry();
    auto it = sessions.find(name);
    if (it != sessions.end()) return *it->second;
    // Sessions live as long as the process.
    auto* s = new Session(name);
    sessions[name] = s;
    return *s;
}

const std::string& Session::name() const { return d->name; }

Handle Session::open(const std::vector<std::string>& parameters) {
    std::string path, user, password, passthrough;
    for (const std::string& line : parameters) {
        // A parameter list may also arrive as one text of CR LF lines.
        std::size_t start = 0;
        // At start == size the piece is empty, holds no "=" and is skipped; start then becomes
        // size + 1 and the loop ends. An empty line passes the same way.
        while (start <= line.size()) {
            std::size_t end = line.find('\n', start);
            if (end == std::string::npos) end = line.size();
            std::string one = line.substr(start, end - start);
            start = end + 1;
            // Only the first "=" separates, so a value may hold more of them: "SERVER NAME=host=a
            // dbname=b" gives the path "host=a dbname=b".
            auto eq = one.find('=');
            if (eq == std::string::npos) continue;
            std::string key = upper(trim(one.substr(0, eq)));
            std::string value = one.substr(eq + 1);
            // Only the CR of the line end is removed here, because blanks may belong to a
            // password; the other values are trimmed below. If a key occurs twice, the later line
            // wins.
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (key == "SERVER NAME") path = trim(value);
            else if (key == "USER NAME") user = trim(value);
            else if (key == "PASSWORD") password = value;
            else if (key == "SQLPASSTHRU MODE") passthrough = upper(trim(value));
        }
    }
    // Refused before any file or server is touched.
    if (user.empty()) throw Error("ORA-01017: invalid username/password; logon denied", 1017);
    Handle h = d->connect(*this, path, user, &password);
    // Any other mode, or none, leaves the Core's default of auto-commit on.
    if (passthrough == "SHARED NOAUTOCOMMIT" || passthrough == "NOT SHARED") adopt(h).setAutoCommit(false);
    return h;
}

// The null password is what makes connect() skip the login check and give the translator owner
// access.
Handle Session::openLocal(const std::string& path) { return d->connect(*this, path, "SYS", nullptr); }

namespace {

// Whether `path` is an existing suite database, found without writing to it.
bool isSuiteDatabase(const std::string& path) {
    sqlite3* probe = nullptr;
    bool suite = false;
    // Without SQLITE_OPEN_CREATE a missing file makes the open fail instead of creating an empty
    // one.
    if (sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Schema and table form a single SQLite table name with a dot in it. All three tables must
        // be there; a database with only some of them is not accepted.
        if (sqlite3_prepare_v2(probe,
                               "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name IN "
                               "('SUITE.USERS', 'SUITE.ROLES', 'KORVA_FIS.EMPRESA')",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            suite = sqlite3_column_int(st, 0) == 3;
        sqlite3_finalize(st);
    }
    // SQLite can hand out a handle even when the open failed, so it is closed in every case;
    // closing a null one does nothing.
    sqlite3_close_v2(probe);
    return suite;
}

}  // namespace

Handle SessionImpl::connect(Session& session, const std::string& path, const std::string& user,
                            const std::string* password) {
    if (path.empty()) throw Error("ORA-12162: TNS:net service name is incorrectly specified", 12162);
    // A file that is not a suite database is left exactly as it was: it is
    // looked at read-only first, and a missing file is never created.
    if (!suitedb::server::isConnectionString(path) && !isSuiteDatabase(path)) throw Error("ORA-12154: TNS:could not resolve the connect identifier specified", 12154);
    // Holds the Core from here on: if anything below throws, its destructor closes whatever was
    // opened.
    auto impl = std::make_unique<ConnectionImpl>();
    Core& core = *impl->core;
    if (suitedb::server::isConnectionString(path)) {
        core.server = server::connect(path, user, password);
        // The name comes from the link, not from the login parameters.
        core.state.user = server::userOf(*core.server);
        core.open = true;
    } else if (sqlite3_open_v2(path.c_str(), &core.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        core.close();
        throw Error("ORA-12154: TNS:could not resolve the connect identifier specified", 12154);
    }
    // One thread at a time per connection: no per-call locking.
    if (!core.server) try {
        // Waits up to 10 seconds for another connection's lock before giving up with SQLITE_BUSY,
        // which databaseError() reports as ORA-00054.
        sqlite3_busy_timeout(core.db, 10000);
        // Result codes now carry the detail in their upper bits, which is why databaseError()
        // masks them before comparing with primary codes.
        sqlite3_extended_result_codes(core.db, 1);
        // No value grows past this: a runaway text or blob is refused.
        sqlite3_limit(core.db, SQLITE_LIMIT_LENGTH, 64 << 20);
        // With a write-ahead log, readers go on while another connection writes; there is still
        // one writer at a time.
        core.exec("PRAGMA journal_mode=WAL");
        // SQLite's LIKE ignores the case of ASCII letters by default, while Oracle's respects it.
        core.exec("PRAGMA case_sensitive_like=ON");
        // Large sorts spill to temporary files (private, deleted on open);
        // the session tables, which hold the host's connection parameters,
        // live in an in-memory database of their own (prepareConnection).
        core.exec("PRAGMA temp_store=FILE");
        core.state.db = core.db;
        suitedb::runtime::registerRuntime(core.db, &core.state);
        // Without a password, as from openLocal(), there is no check. A refusal is thrown as Error
        // and passes through the handler below, which closes the file.
        if (password && !suitedb::checkLogin(core.db, user, *password))
            throw Error("ORA-01017: invalid username/password; logon denied", 1017);
        // Set only once the login has succeeded, and before prepareConnection(), which receives
        // the state.
        core.state.user = upper(user);
        suitedb::prepareConnection(core.db, core.state);
        // The same null password that skipped the login decides the access: a logged-in user gets
        // User, local administration gets Owner.
        core.translator = std::make_unique<suitedb::sql::Translator>(
            core.db, password ? suitedb::sql::Access::User : suitedb::sql::Access::Owner);
        core.open = true;
    } catch (const Error&) {
        core.close();
        throw;
    } catch (const std::exception& e) {
        core.close();
        // SQLite opens a file without reading it, so one that is not a database shows up only at a
        // later call. It gets the same answer as a missing file.
        if (std::string(e.what()).find("file is not a database") != std::string::npos)
            throw Error("ORA-12154: TNS:could not resolve the connect identifier specified", 12154);
        throw Error(std::string("ORA-00600: internal error code, arguments: [login], [") + e.what() + "]", 600);
    }

    // The constructor is private, and make_unique could not call it; this class is a friend.
    auto conn = std::unique_ptr<Connection>(new Connection(std::move(impl)));
    conn->d->session = &session;
    conn->d->self = conn.get();
    Handle h = conn.get();
    // Taken only now, so a slow login does not hold up other threads. The handle was read before
    // the pointer moves into the map.
    std::lock_guard lock(registryMutex());
    connections[h] = std::move(conn);
    return h;
}

void Session::close(Handle handle) {
    std::unique_ptr<Connection> conn;
    {
        // The lock covers only the removal from the map; the rollback and the closing run after it
        // is released. From then on the handle is unknown.
        std::lock_guard lock(registryMutex());
        auto it = d->connections.find(handle);
        if (it == d->connections.end()) throw Error("invalid connection handle for session '" + d->name + "'");
        conn = std::move(it->second);
        d->connections.erase(it);
    }
    // Statements may still hold the Core and will then throw ORA-03114. The Connection itself is
    // destroyed on return, so references obtained from adopt() must no longer be used.
    conn->d->core->close();
}

Connection& Session::adopt(Handle handle) {
    // The mutex is not recursive, so nothing called below may go through named() or
    // defaultSession(), which lock it too.
    std::lock_guard lock(registryMutex());
    auto it = d->connections.find(handle);
    if (it != d->connections.end()) return *it->second;
    // The handle is already known to be wrong here; the search only finds out whether the message
    // can name the session that owns it.
    for (const auto& [name, session] : registry())
        if (session != this && session->d->connections.count(handle))
            throw Error("connection handle belongs to session '" + name + "', not to session '" + d->name + "'");
    throw Error("invalid connection handle for session '" + d->name + "'");
}

Connection::Connection(std::unique_ptr<ConnectionImpl> impl) : d(std::move(impl)) {}
// Drops this side's reference to the Core. The Core closes itself once the last statement has let
// go of it too.
Connection::~Connection() = default;
Handle Connection::handle() const { return d->self; }
Session& Connection::session() const { return *d->session; }
const std::string& Connection::userName() const { return d->core->state.user; }

void Connection::setAutoCommit(bool on) {
    Core& c = *d->core;
    if (!c.open) throw Error("ORA-03114: not connected to ORACLE", 3114);
    // Commits first: if that throws, the mode stays as it was and the changes stay pending.
    // Turning auto-commit off opens no transaction; beginChanges() does so at the first statement
    // that needs one.
    if (on) c.commit();
    c.autoCommit = on;
}
bool Connection::autoCommit() const { return d->core->autoCommit; }
bool Connection::inTransaction() const { return d->core->pending; }
void Connection::commit() {
    if (!d->core->open) throw Error("ORA-03114: not connected to ORACLE", 3114);
    d->core->commit();
}
void Connection::rollback() {
    if (!d->core->open) throw Error("ORA-03114: not connected to ORACLE", 3114);
    d->core->rollback();
}

// --- statements ---

class StatementImpl {
public:
    std::shared_ptr<Core> core;
    std::unique_ptr<server::Cursor> cursor;  // a statement on a database server
    std::string sql;
    std::shared_ptr<const Translation> translation;  // of the last execution (or of the text)
    std::vector<sqlite3_stmt*> prepared;              // for `translation`
    // Compared by address and not dereferenced, to tell whether `prepared` still fits
    // `translation`. finalize() sets it to null.
    const Translation* preparedFor = nullptr;
    // `names`, `values` and `bound` run in parallel: entry i belongs to SQLite parameter i + 1.
    std::vector<std::string> names;
    std::vector<Value> values;
    // Tells a bind set to null from one that was not set; both hold a null Value.
    std::vector<bool> bound;
    std::vector<Column> columns;
    // The current row, already converted; on a file it is empty before the first row and after the
    // last.
    std::vector<Value> row;
    bool executed = false;
    bool active = false;  // a query with rows still to read
    long long affected = 0;

    // The body runs before the members are released, so the SQLite statements are finalized while
    // the Core is still held.
    ~StatementImpl() { finalize(); }

    void finalize() {
        for (sqlite3_stmt* s : prepared) sqlite3_finalize(s);
        prepared.clear();
        preparedFor = nullptr;
        active = false;
    }

    Core& live() {
        if (!core->open) throw Error("ORA-03114: not connected to ORACLE", 3114);
        return *core;
    }

    // A kind other than number, date or binary becomes Text, which keeps Column::type from being
    // Null.
    void setColumns() {
        columns.clear();
        for (const auto& c : translation->columns) {
            Column col;
            col.name = c.name;
            col.type = c.type == suitedb::Kind::Number ? Type::Number
                       : c.type == suitedb::Kind::Date ? Type::Date
                       : c.type == suitedb::Kind::Binary ? Type::Binary
                                                         : Type::Text;
            columns.push_back(col);
        }
    }

    // Null has no kind of its own and is passed to the translator as Text.
    static suitedb::Kind kindOf(const Value& v) {
        switch (v.type()) {
        case Type::Number: return suitedb::Kind::Number;
        case Type::Date: return suitedb::Kind::Date;
        case Type::Binary: return suitedb::Kind::Binary;
        default: return suitedb::Kind::Text;
        }
    }

    // Parameters 1 to names.size() are the named binds; the translation adds its own after them.
    // With two names and sysdateParam 3, parameter 3 takes the clock text, and one that matches
    // nothing is bound to null.
    void bindAll(sqlite3_stmt* s, const std::string& sysdate) {
        int count = sqlite3_bind_parameter_count(s);
        for (int i = 1; i <= count; ++i) {
            int rc = SQLITE_OK;
            if (i <= int(values.size())) {
                const Value& v = values[std::size_t(i - 1)];
                switch (v.type()) {
                case Type::Null: rc = sqlite3_bind_null(s, i); break;
                case Type::Number: {
                    const Number& n = v.exactNumber();
                    // Infinity and NaN have no decimal form, so they are refused before the
                    // conversion.
                    if (!std::isfinite(n.toDouble())) throw Error("ORA-01722: invalid number", 1722);
                    // Stored as the database stores numbers (decimal.h).
                    suitedb::Decimal d = n.fitsDouble() ? suitedb::Decimal::fromDouble(n.toDouble())
                                                        : *suitedb::Decimal::parse(n.text());
                    switch (d.storage()) {
                    case suitedb::Decimal::Storage::Integer: rc = sqlite3_bind_int64(s, i, *d.toInt64()); break;
                    case suitedb::Decimal::Storage::Real: rc = sqlite3_bind_double(s, i, d.toDouble()); break;
                    case suitedb::Decimal::Storage::Blob: {
                        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local string
                        // is gone before the statement is stepped. The same holds for the date
                        // text below.
                        std::string b = d.blob();
                        rc = sqlite3_bind_blob(s, i, b.data(), int(b.size()), SQLITE_TRANSIENT);
                        break;
                    }
                    }
                    break;
                }
                case Type::Text:
                    // Oracle's '' is null.
                    if (v.text().empty()) rc = sqlite3_bind_null(s, i);
                    else rc = sqlite3_bind_text(s, i, v.text().data(), int(v.text().size()), SQLITE_TRANSIENT);
                    break;
                case Type::Date: {
                    std::string text = storedDate(v.date());
                    rc = sqlite3_bind_text(s, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                case Type::Binary:
                    if (v.blob().empty()) rc = sqlite3_bind_null(s, i);
                    else rc = sqlite3_bind_blob(s, i, v.blob().data(), int(v.blob().size()), SQLITE_TRANSIENT);
                    break;
                }
            } else if (i == translation->sysdateParam) {
                rc = sqlite3_bind_text(s, i, sysdate.data(), int(sysdate.size()), SQLITE_TRANSIENT);
            } else if (i == translation->userParam) {
                const std::string& user = core->state.user;
                rc = sqlite3_bind_text(s, i, user.data(), int(user.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(s, i);
            }
            if (rc != SQLITE_OK) throw databaseError(core->db, rc);
        }
    }

    Value read(sqlite3_stmt* s, int i, Type type) {
        // Asked before any column is fetched, because SQLite's conversions can change what the
        // type call reports afterwards.
        int t = sqlite3_column_type(s, i);
        if (t == SQLITE_NULL) return Value();
        switch (type) {
        case Type::Number: {
            if (t == SQLITE_INTEGER) {
                std::int64_t v = sqlite3_column_int64(s, i);
                // Up to 2^53 = 9007199254740992 a double holds every integer exactly.
                // 9007199254740993 does not fit and goes through its text, which keeps all digits.
                if (v >= -(std::int64_t(1) << 53) && v <= (std::int64_t(1) << 53)) return Value(double(v));
                return Value(Number::fromText(std::to_string(v)));
            }
            if (t == SQLITE_FLOAT) return Value(sqlite3_column_double(s, i));
            std::optional<suitedb::Decimal> d;
            if (t == SQLITE_TEXT) {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                // Text in a number column is read with the session's decimal separator first, then
                // as plain decimal text; if both fail, it is ORA-01722.
                d = suitedb::runtime::textToNumber(text, core->state.decimalSeparator);
                if (!d) d = suitedb::Decimal::parse(text);
                if (!d) throw Error("ORA-01722: invalid number", 1722);
            } else {
                // Only a blob is left at this point. Numbers that fit neither an integer nor a
                // double are stored that way, as bindAll() does; other bytes are refused.
                d = suitedb::Decimal::fromBlob(sqlite3_column_blob(s, i), std::size_t(sqlite3_column_bytes(s, i)));
                if (!d) throw Error("ORA-00932: inconsistent datatypes: expected NUMBER got BLOB", 932);
            }
            return Value(Number::fromText(d->toString()));
        }
        case Type::Date: {
            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            auto d = suitedb::runtime::parseStored(text);
            if (!d) throw Error("ORA-01858: a non-numeric character was found where a numeric was expected", 1858);
            return Value(DateTime::fromParts(d->year, d->month, d->day, d->hour, d->minute, d->second));
        }
        case Type::Binary: {
            // The pointer is fetched before the length, the order SQLite asks for, so that the
            // byte count describes this same form of the value.
            auto p = static_cast<const unsigned char*>(sqlite3_column_blob(s, i));
            return Value(Blob(p, p + sqlite3_column_bytes(s, i)));
        }
        default:
            // A number found in a text column is written out in the session's number format, as an
            // implicit conversion would do.
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
                suitedb::Decimal d = t == SQLITE_INTEGER ? suitedb::Decimal::fromInt(sqlite3_column_int64(s, i))
                                                         : suitedb::Decimal::fromDouble(sqlite3_column_double(s, i));
                return Value(suitedb::runtime::numberToText(d, suitedb::runtime::nlsOf(core->state)));
            }
            return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                     std::size_t(sqlite3_column_bytes(s, i))));
        }
    }

    void execute() {
        Core& c = live();
        // Checked before anything is translated or reset, so a missing bind leaves an earlier
        // result as it was.
        for (std::size_t i = 0; i < bound.size(); ++i)
            if (!bound[i]) throw Error("ORA-01008: not all variables bound", 1008);
        std::vector<suitedb::Kind> kinds;
        for (const Value& v : values) kinds.push_back(kindOf(v));
        // The constructor had only the text to go by; now the kinds of the bound values are known,
        // and they can change the translation. The columns are therefore set again below.
        translation = oracleErrors([&] { return c.translator->translate(sql, kinds); });
        setColumns();
        // If the translator returns the same object as last time, the prepared steps are used
        // again; otherwise they are all rebuilt.
        if (preparedFor != translation.get()) {
            finalize();
            for (const std::string& step : translation->steps) {
                sqlite3_stmt* s = nullptr;
                int rc = sqlite3_prepare_v3(c.db, step.c_str(), int(step.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
                if (rc != SQLITE_OK) {
                    // Built before finalize(), whose calls could replace the connection's message.
                    // finalize() also drops the steps already prepared, so no half-built list is
                    // left.
                    Error e = databaseError(c.db, rc);
                    finalize();
                    throw e;
                }
                prepared.push_back(s);
            }
            preparedFor = translation.get();
        }
        // SQLite refuses binds on a statement that is still being stepped, and a half-read query
        // would keep its read lock.
        for (sqlite3_stmt* s : prepared) sqlite3_reset(s);
        active = false;
        // Set before the work below, so after a failure there next() finds no active query and
        // returns false.
        executed = true;
        affected = 0;
        row.clear();

        std::string sysdate;
        // SQLite numbers parameters from 1, so 0 means that the statement does not use SYSDATE.
        // All steps of one execution get the same text.
        if (translation->sysdateParam) {
            // SYSDATE is read once per execution: the clock plus the database's offset.
            DateTime now = DateTime::now();
            now.seconds += suitedb::clockOffsetSeconds(c.db);
            sysdate = storedDate(now);
        }

        switch (translation->type) {
        case Translation::Type::Query:
            // SELECT ... FOR UPDATE: the file's writer at once, so that no other
            // connection reads the same rows to change them before this commits.
            if (translation->locksRows) c.beginChanges();
            // A query has its SQL in the first step. It is only bound here; the stepping, and any
            // error in evaluating it, comes with next().
            bindAll(prepared[0], sysdate);
            active = true;
            return;
        case Translation::Type::SetRole:
            if (!suitedb::checkRolePassword(c.db, translation->role, translation->rolePassword))
                throw Error("ORA-01979: missing or invalid password for role '" + translation->role + "'", 1979);
            return;
        case Translation::Type::Commit: c.commit(); return;
        case Translation::Type::Rollback: c.rollback(); return;
        case Translation::Type::Dml:
        case Translation::Type::Block:
            // The commit that may follow covers the whole open transaction, earlier pending
            // statements included; in auto-commit mode nothing is pending and it does nothing.
            run(c, sysdate);
            if (translation->commitAfter) c.commit();
            return;
        }
    }

    // DML and blocks apply whole or not at all.
    void run(Core& c, const std::string& sysdate) {
        if (prepared.empty()) return;
        c.beginChanges();
        // Inside an open transaction the savepoint lets a failure undo this statement alone. In
        // auto-commit mode it is itself the transaction.
        c.exec("SAVEPOINT engine_statement");
        try {
            for (sqlite3_stmt* s : prepared) {
                bindAll(s, sysdate);
                int rc;
                // Rows a step returns are dropped; it is stepped until done because its effects
                // are complete only then.
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE) {
                    // "UPDATE " is 7 characters long; the test chooses between ORA-01407 and
                    // ORA-01400 for a null in a mandatory column.
                    Error e = databaseError(c.db, rc, std::string_view(sqlite3_sql(s)).substr(0, 7) == "UPDATE ");
                    sqlite3_reset(s);
                    throw e;
                }
                // Routine calls run as SELECT steps; only DML counts rows.
                if (!sqlite3_stmt_readonly(s) && std::string_view(sqlite3_sql(s)).substr(0, 7) != "SELECT ")
                    affected += sqlite3_changes64(c.db);
                sqlite3_reset(s);
            }
        } catch (...) {
            // No step may be left halfway while its changes are undone.
            for (sqlite3_stmt* s : prepared) sqlite3_reset(s);
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to
            // follow. The result is ignored so that the caller gets the original exception. A
            // transaction opened by beginChanges() stays open.
            sqlite3_exec(c.db, "ROLLBACK TO engine_statement; RELEASE engine_statement", nullptr, nullptr, nullptr);
            throw;
        }
        c.exec("RELEASE engine_statement");
    }

    bool next() {
        if (!executed) throw Error("statement not executed");
        // Repeated calls after the last row keep returning false; stepping a finished statement
        // again would make SQLite start the query over.
        if (translation->type != Translation::Type::Query || !active) return false;
        Core& c = live();
        sqlite3_stmt* s = prepared[0];
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            row.clear();
            // The row is copied out at once, so value() does not depend on SQLite's buffers, which
            // the next step overwrites.
            for (std::size_t i = 0; i < columns.size(); ++i) row.push_back(read(s, int(i), columns[i].type));
            return true;
        }
        // Cleared for the normal end and for a failure alike, so a query that failed cannot be
        // read further.
        active = false;
        row.clear();
        if (rc == SQLITE_DONE) {
            // Ends the read, so the statement no longer holds its lock on the file.
            sqlite3_reset(s);
            return false;
        }
        Error e = databaseError(c.db, rc);
        sqlite3_reset(s);
        throw e;
    }
};

Statement::Statement(Connection& connection, std::string_view sql) : d(std::make_unique<StatementImpl>()) {
    d->core = connection.d->core;
    Core& c = d->live();
    d->sql = std::string(sql);
    // On a server the cursor does the parsing, and `translation` stays null; the methods below
    // must therefore test `cursor` before they use it.
    if (c.server) {
        d->cursor = server::prepare(c.server, sql);
        d->names = d->cursor->parameterNames();
        d->values.assign(d->names.size(), Value());
        d->bound.assign(d->names.size(), false);
        d->columns = d->cursor->columns();
        return;
    }
    // Only translates; the SQLite steps are prepared by execute(), so errors that SQLite finds
    // itself appear there.
    d->translation = oracleErrors([&] { return c.translator->translate(sql); });
    d->names = d->translation->paramNames;
    d->values.assign(d->names.size(), Value());
    d->bound.assign(d->names.size(), false);
    d->setColumns();
}

Statement::~Statement() = default;

const std::vector<std::string>& Statement::parameterNames() const { return d->names; }

void Statement::bind(std::string_view name, Value value) {
    // Both sides are upper-cased: ":Id" in the text can be bound as "ID". The value counts from
    // the next execute(); rows already being read are not affected.
    std::string key = upper(std::string(name));
    for (std::size_t i = 0; i < d->names.size(); ++i)
        if (upper(d->names[i]) == key) {
            d->values[i] = std::move(value);
            d->bound[i] = true;
            return;
        }
    throw Error("ORA-01036: illegal variable name/number (" + std::string(name) + ")", 1036);
}

void Statement::clearBindings() {
    d->values.assign(d->names.size(), Value());
    d->bound.assign(d->names.size(), false);
}

void Statement::execute() {
    if (d->cursor) {
        // Throws if the connection was closed in the meantime, before the cursor is used.
        Core& c = d->live();
        for (std::size_t i = 0; i < d->bound.size(); ++i)
            if (!d->bound[i]) throw Error("ORA-01008: not all variables bound", 1008);
        d->row.clear();
        // Without auto-commit every statement, queries included, joins the
        // transaction: its reads and its row locks last until COMMIT.
        c.beginChanges();
        d->cursor->execute(d->values);
        // The statement may itself have ended the transaction, as a COMMIT does, so the flag is
        // taken from the server and not assumed.
        c.pending = server::inTransaction(*c.server);
        d->columns = d->cursor->columns();
        d->executed = true;
        return;
    }
    oracleErrors([&] { d->execute(); });
}
bool Statement::isQuery() const {
    if (d->cursor) return d->cursor->isQuery();
    return d->translation->type == Translation::Type::Query;
}
int Statement::columnCount() const { return int(d->columns.size()); }

const Column& Statement::column(int index) const {
    if (index < 0 || index >= int(d->columns.size())) throw Error("column index out of range");
    return d->columns[std::size_t(index)];
}

bool Statement::next() {
    if (d->cursor) {
        if (!d->executed) throw Error("statement not executed");
        return d->cursor->next(d->row);
    }
    return oracleErrors([&] { return d->next(); });
}

const Value& Statement::value(int index) const {
    // `row` is empty when there is no current row, so this one test covers that case as well as a
    // bad index.
    if (index < 0 || index >= int(d->row.size())) throw Error("no current row or column index out of range");
    return d->row[std::size_t(index)];
}

long long Statement::rowsAffected() const { return d->cursor ? d->cursor->rowsAffected() : d->affected; }

bool isServerName(std::string_view serverName) { return suitedb::server::isConnectionString(serverName); }

}  // namespace engine
