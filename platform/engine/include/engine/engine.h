// Client side of the embedded suite database: sessions, connection handles,
// statements with named binds, typed values and engine errors.
//
// A connection is identified by a pointer-sized handle. The component that
// opened it owns it; any other component of the same process may adopt the
// handle (sharing the very same database session: its session rows, its
// keyed IN-list, its current company) and later drop it without closing it.
// A connection and its statements are used by one thread at a time.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class Type { Null, Number, Text, Date, Binary };

// Calendar date and time with second precision and no time zone, as an
// Oracle DATE holds it.
struct DateTime {
    std::int64_t seconds = 0;  // since 1970-01-01 00:00:00

    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0);
    void toParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    static DateTime now();  // the workstation's local wall clock

    auto operator<=>(const DateTime&) const = default;
};

using Blob = std::vector<unsigned char>;

// A number as the database holds it: exact, as Oracle's NUMBER (up to 40
// significant digits, magnitudes from 1e-130 to below 1e126). It reads as
// the nearest double for callers that want one, and as its exact decimal
// text for those that need every digit.
class Number {
public:
    Number() = default;
    Number(double v) : m_approx(v) {}  // exactly the shortest decimal form of v
    // From plain or scientific decimal text ("-12.5", "1E+40", "." as
    // separator); throws Error (ORA-01722) for anything else and ORA-01426
    // beyond the range.
    static Number fromText(std::string_view text);

    double toDouble() const { return m_approx; }
    // Plain notation, "." as separator, no exponent: "-12.5", "0.001",
    // "100000000000000000000000000000000000001".
    std::string text() const;
    // Whether the double holds the value exactly (its shortest form).
    bool fitsDouble() const { return m_exact.empty(); }

    bool operator==(const Number&) const = default;

private:
    double m_approx = 0;
    std::string m_exact;  // plain text when the double does not hold the value
};

class Value {
public:
    Value() = default;  // null
    Value(double number) : m_v(Number(number)) {}
    Value(int number) : m_v(Number(double(number))) {}
    Value(Number number) : m_v(std::move(number)) {}
    Value(std::string text) : m_v(std::move(text)) {}
    Value(const char* text) : m_v(std::string(text)) {}
    Value(DateTime date) : m_v(date) {}
    Value(Blob blob) : m_v(std::move(blob)) {}

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }
    // Accessors of the stored alternative; a wrong type throws engine::Error.
    double number() const;  // the nearest double
    const Number& exactNumber() const;
    const std::string& text() const;
    DateTime date() const;
    const Blob& blob() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, Number, std::string, DateTime, Blob> m_v;
};

struct Column {
    std::string name;  // as the database reports it (unquoted aliases upper-cased)
    Type type = Type::Text;  // never Null: known also for computed and all-null columns
};

// Every failure of the engine or of the database. Database errors carry the
// Oracle text, e.g. "ORA-01722: invalid number", and its number in code().
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, int code = 0)
        : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

using Handle = void*;

// Whether a SERVER NAME names a database server (postgresql://..., or
// key=value pairs such as host=... dbname=...) rather than a database file.
bool isServerName(std::string_view serverName);

class Connection;
class SessionImpl;

// A named engine session; connections belong to exactly one session.
class Session {
public:
    static Session& defaultSession();  // "Default"
    static Session& named(const std::string& name);  // made on first use

    const std::string& name() const;

    // Opens a connection from NAME=VALUE lines: SERVER NAME (the database
    // file), USER NAME, PASSWORD, and SQLPASSTHRU MODE (SHARED AUTOCOMMIT, the
    // default: each statement commits; SHARED NOAUTOCOMMIT or NOT SHARED:
    // changes wait for a commit); other lines are accepted and ignored. Throws
    // Error (ORA-01017 on a wrong login). The caller owns the handle. The
    // user's statements do not see the SUITE schema (ORA-00942) and may not
    // write KORVA.USUARIO_EMPRESA (ORA-01031).
    Handle open(const std::vector<std::string>& parameters);
    // Opens the database file `path` for local administration, without a
    // login, as its owner (USER reports "SYS"), with full access. For tools
    // on the machine that holds the file, never for the module.
    Handle openLocal(const std::string& path);
    // Closes a connection opened by open(); an unknown handle throws Error.
    void close(Handle handle);
    // The connection behind a handle of this session. A handle of another
    // session, or an unknown one, throws Error. Adopting does not transfer
    // ownership: the adopter simply stops using the reference.
    Connection& adopt(Handle handle);

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

private:
    explicit Session(std::string name);
    std::unique_ptr<SessionImpl> d;
};

class ConnectionImpl;

class Connection {
public:
    Handle handle() const;
    Session& session() const;
    const std::string& userName() const;  // upper case, as USER reports it

    // Transactions. In auto-commit mode (the default) every statement
    // commits on its own, whole or not at all. Without it, changes stay
    // pending until commit() or rollback(), or the statements COMMIT and
    // ROLLBACK; a statement that fails undoes only itself, and closing the
    // connection rolls back what is pending. Turning auto-commit on commits
    // what is pending.
    void setAutoCommit(bool on);
    bool autoCommit() const;
    bool inTransaction() const;  // whether changes are pending
    void commit();
    void rollback();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

private:
    friend class Session;
    friend class SessionImpl;
    friend class Statement;
    explicit Connection(std::unique_ptr<ConnectionImpl> impl);
    std::unique_ptr<ConnectionImpl> d;
};

class StatementImpl;

// One statement in the Oracle dialect. Construction translates it (throwing
// Error for a statement the database does not understand). Binds are
// matched by name without regard to case; a name that occurs several times
// takes one value. A statement either applies whole or leaves nothing
// behind; whether its changes commit at once is the connection's choice
// (Connection::setAutoCommit).
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Distinct bind names in order of first occurrence, as written (no colon).
    const std::vector<std::string>& parameterNames() const;
    void bind(std::string_view name, Value value);  // unknown name throws Error
    void clearBindings();

    // Runs the statement; a query is then positioned before its first row.
    // An unbound parameter throws Error (ORA-01008).
    void execute();
    bool isQuery() const;
    int columnCount() const;
    const Column& column(int index) const;
    // Advances to the next row; false once past the last one.
    bool next();
    const Value& value(int index) const;
    long long rowsAffected() const;

private:
    std::unique_ptr<StatementImpl> d;
};

}  // namespace engine
