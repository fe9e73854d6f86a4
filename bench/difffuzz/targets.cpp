/*
 * Runs batches of SQL statements in a forked worker process, so that a crash or a hang there comes
 * back as a result and the calling program lives on. The constructor starts the worker and waits
 * for its login; after that each send() is followed by one receive(), because requests and answers
 * are matched only by their order on two pipes. Fields travel through encode() and decode() inside
 * length-prefixed messages, and receive() rebuilds them into outcomes. After a failure receive()
 * replaces the worker. The helpers at the end compare decimal numbers with a small tolerance and
 * print an outcome.
 */
#include "targets.h"

#include "engine/engine.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace difffuzz {

namespace {

// Limits the rows whose values are sent back per statement; the row count and hash still cover the
// whole result. run() and receive() must use the same limit, or the reader would take values for
// the next outcome.
constexpr std::size_t kRowsKept = 2000;

// A pipe may accept only part of the data, so the loop goes on from what was written and retries
// after a signal.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// The length goes first as 8 bytes, lowest byte first, so 258 starts with 2, 1, 0. readMessage()
// and readWithin() both rebuild it in that order.
bool sendMessage(int fd, const std::string& payload) {
    std::string frame(8, '\0');
    std::uint64_t n = payload.size();
    for (int i = 0; i < 8; ++i) frame[std::size_t(i)] = char((n >> (8 * i)) & 0xff);
    return writeAll(fd, frame + payload);
}

// Blocking read of one message; false at the end of the stream.
bool readMessage(int fd, std::string& payload) {
    auto readExactly = [&](char* buf, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = read(fd, buf + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return true;
    };
    unsigned char head[8];
    if (!readExactly(reinterpret_cast<char*>(head), 8)) return false;
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= std::uint64_t(head[i]) << (8 * i);
    payload.assign(n, '\0');
    return n == 0 || readExactly(payload.data(), n);
}

// Taking the bytes as unsigned keeps those above 127 from being sign-extended into the upper bits;
// the multiplication wraps at 64 bits.
std::uint64_t fnv(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

const char* typeName(engine::Type t) {
    switch (t) {
    case engine::Type::Null: return "NULL";
    case engine::Type::Number: return "NUMBER";
    case engine::Type::Text: return "TEXT";
    case engine::Type::Date: return "DATE";
    default: return "BINARY";
    }
}

// The prefix keeps types apart that would print alike: the number 1 gives "N:1" and the text 1
// gives "T:1". A null has no prefix, so it differs from the text "null", which becomes "T:null".
std::string canonical(const engine::Value& v) {
    switch (v.type()) {
    case engine::Type::Null: return "null";
    case engine::Type::Number: return "N:" + v.exactNumber().text();
    case engine::Type::Text: return "T:" + v.text();
    case engine::Type::Date: {
        int y, mo, d, h, mi, s;
        v.date().toParts(y, mo, d, h, mi, s);
        char buf[48];
        std::snprintf(buf, sizeof buf, "D:%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return buf;
    }
    default: {
        static const char hex[] = "0123456789ABCDEF";
        std::string out = "B:";
        for (unsigned char b : v.blob()) out += hex[b >> 4], out += hex[b & 15];
        return out;
    }
    }
}

// Appends one record to out: "A" and a count, "Q" with a result, or "E" with code and message.
// Exceptions derived from std::exception end here, so the batch goes on with its next statement.
void run(engine::Connection& c, const std::string& sql, std::vector<std::string>& out) {
    try {
        engine::Statement st(c, sql);
        st.execute();
        if (!st.isQuery()) {
            out.insert(out.end(), {"A", std::to_string(st.rowsAffected())});
            return;
        }
        // The result is collected first and appended only after the last fetch, so an error
        // halfway through leaves a lone "E" record and no partial "Q".
        std::vector<std::string> head;
        for (int i = 0; i < st.columnCount(); ++i) head.push_back(st.column(i).name + ":" + typeName(st.column(i).type));
        std::vector<std::string> values;
        long long count = 0;
        std::uint64_t hash = 0;
        while (st.next()) {
            std::string whole;
            for (int i = 0; i < st.columnCount(); ++i) {
                std::string v = canonical(st.value(i));
                // The separator marks where a value ends. Without it the texts "a", "bT:c" and
                // "aT:b", "c" would both hash as "T:aT:bT:c".
                whole += v + '\x1f';
                if (std::size_t(count) < kRowsKept) values.push_back(std::move(v));
            }
            // Adding the row hashes makes the total independent of row order, while duplicate rows
            // still count each time.
            hash += fnv(whole);
            ++count;
        }
        out.push_back("Q");
        out.push_back(std::to_string(head.size()));
        out.insert(out.end(), head.begin(), head.end());
        out.push_back(std::to_string(count));
        out.push_back(std::to_string(hash));
        out.insert(out.end(), values.begin(), values.end());
    } catch (const engine::Error& e) {
        out.insert(out.end(), {"E", std::to_string(e.code()), e.what()});
    } catch (const std::exception& e) {
        out.insert(out.end(), {"E", "0", e.what()});
    }
}

int worker(const TargetOptions& o, int in, int out) {
    rlimit lim{};
    // Megabytes become bytes, so 512 gives 536870912. The limit is on the address space of this
    // process alone, not the parent's.
    lim.rlim_cur = lim.rlim_max = rlim_t(o.memoryMb) << 20;
    setrlimit(RLIMIT_AS, &lim);
    if (engine::isServerName(o.database)) {
        // A statement the server would run for ever ends as a hang would.
        std::string options = "-c statement_timeout=" + std::to_string(int(o.timeout * 1000 * 0.8));
        // libpq reads this variable when it connects, so it has to be set before the session
        // opens. A timeout of 10 s gives 8000 ms, which leaves the worker time to answer before
        // receive() gives up.
        setenv("PGOPTIONS", options.c_str(), 1);
    }
    engine::Connection* c = nullptr;
    try {
        auto& session = engine::Session::defaultSession();
        engine::Handle h = session.open({"SERVER NAME=" + o.database, "USER NAME=DEMO", "PASSWORD=demo"});
        c = &session.adopt(h);
        engine::Statement role(*c, "SET ROLE KORVA_USER IDENTIFIED BY \"" + o.rolePassword + "\"");
        role.execute();
        // With automatic commit off, the rollback after each request can undo its uncommitted
        // changes before the next one.
        c->setAutoCommit(false);
    } catch (const std::exception& e) {
        sendMessage(out, encode({"LOGIN", e.what()}));
        return 3;
    }
    sendMessage(out, encode({"READY"}));
    std::string request;
    while (readMessage(in, request)) {
        std::vector<std::string> statements, answer;
        decode(request, statements);
        for (const std::string& sql : statements) run(*c, sql, answer);
        try {
            c->rollback();
        } catch (const std::exception& e) {
            // A failed rollback adds one more outcome, so an answer can hold more outcomes than
            // the request had statements.
            answer.insert(answer.end(), {"E", "0", std::string("rollback failed: ") + e.what()});
        }
        if (!sendMessage(out, encode(answer))) return 0;
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

// Reads one message within `seconds`; "" with `timedOut` or `closed` set otherwise.
bool readWithin(int fd, double seconds, std::string& payload, bool& timedOut) {
    timedOut = false;
    std::string buf;
    auto start = Clock::now();
    std::uint64_t need = 0;
    bool haveHead = false;
    for (;;) {
        if (haveHead && buf.size() >= 8 + need) {
            payload = buf.substr(8, need);
            return true;
        }
        double left = seconds - std::chrono::duration<double>(Clock::now() - start).count();
        if (left <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        // The extra millisecond rounds up; with less than 1 ms left, poll() would otherwise get 0
        // and the loop would spin until the deadline.
        int r = poll(&p, 1, int(left * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char chunk[65536];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, std::size_t(n));
        if (!haveHead && buf.size() >= 8) {
            for (int i = 0; i < 8; ++i) need |= std::uint64_t(static_cast<unsigned char>(buf[std::size_t(i)])) << (8 * i);
            haveHead = true;
        }
    }
}

}  // namespace

// {"A", "12"} becomes "1:A2:12". As lengths are given, a field may itself contain colons or line
// breaks.
std::string encode(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) out += std::to_string(f.size()) + ":" + f;
    return out;
}

// On malformed input it returns false, and the fields read up to then stay in the vector. Empty
// data is valid and gives no fields.
bool decode(const std::string& data, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t colon = data.find(':', at);
        if (colon == std::string::npos) return false;
        std::size_t n = std::strtoull(data.c_str() + at, nullptr, 10);
        if (colon + 1 + n > data.size()) return false;
        fields.push_back(data.substr(colon + 1, n));
        at = colon + 1 + n;
    }
    return true;
}

Target::Target(TargetOptions options) : m_options(std::move(options)) { start(); }

Target::~Target() { stop(); }

// Pipe a carries requests to the worker and pipe b its answers. Returns only once the worker has
// reported READY, otherwise throws.
void Target::start() {
    int a[2], b[2];
    if (pipe(a) != 0 || pipe(b) != 0) throw std::runtime_error("pipe failed");
    // Output still buffered at the fork would be copied into the child and could be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only its own pipes: another worker's must not stay open here.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != a[0] && fd != b[1]) close(fd);
        // If the parent has gone, writing then fails with an error, and worker() returns instead
        // of being killed by the signal.
        signal(SIGPIPE, SIG_IGN);
        _exit(worker(m_options, a[0], b[1]));
    }
    // The parent drops the worker's ends; while it held b[1] itself, it would never see the end of
    // the stream when the worker dies.
    close(a[0]);
    close(b[1]);
    m_pid = pid;
    m_to = a[1];
    m_from = b[0];
    std::string hello;
    bool timedOut = false;
    std::vector<std::string> fields;
    if (!readWithin(m_from, 60, hello, timedOut) || !decode(hello, fields) || fields.empty() || fields[0] != "READY") {
        std::string why = fields.size() > 1 ? fields[1] : timedOut ? "no answer" : "the worker ended";
        // When the constructor called start(), the exception means no destructor will run, so the
        // process and pipes are released here.
        stop();
        throw std::runtime_error("cannot log in to the " + m_options.name + " (" + m_options.database + "): " + why);
    }
}

// waitpid() reaps the killed child so that no zombie remains. Resetting the members to -1 makes a
// second call do nothing.
void Target::stop() {
    if (m_to >= 0) close(m_to);
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_from >= 0) close(m_from);
    m_pid = -1;
    m_to = m_from = -1;
}

// A failed write is only recorded; the next receive() then skips reading and reports the failure.
void Target::send(const std::vector<std::string>& statements) { m_sent = sendMessage(m_to, encode(statements)); }

Answer Target::receive() {
    Answer a;
    std::string payload;
    bool timedOut = false;
    if (m_sent && readWithin(m_from, m_options.timeout, payload, timedOut)) {
        std::vector<std::string> f;
        decode(payload, f);
        std::size_t i = 0;
        // Past the end this yields an empty string, which the conversions below turn into 0.
        auto next = [&]() -> const std::string& {
            static const std::string none;
            return i < f.size() ? f[i++] : none;
        };
        while (i < f.size()) {
            Outcome o;
            std::string kind = next();
            if (kind == "E") {
                o.error = true;
                o.code = std::atoi(next().c_str());
                o.message = next();
            } else if (kind == "A") {
                o.affected = std::atoll(next().c_str());
            } else {
                o.query = true;
                std::size_t columns = std::size_t(std::atoll(next().c_str()));
                for (std::size_t c = 0; c < columns; ++c) o.columns.push_back(next());
                o.rowCount = std::atoll(next().c_str());
                o.rowHash = std::strtoull(next().c_str(), nullptr, 10);
                // With 2500 rows, rowCount stays 2500 but only 2000 rows follow in the message.
                std::size_t kept = std::min<std::size_t>(std::size_t(o.rowCount), kRowsKept);
                for (std::size_t r = 0; r < kept; ++r) {
                    std::vector<std::string> row;
                    for (std::size_t c = 0; c < columns; ++c) row.push_back(next());
                    o.rows.push_back(std::move(row));
                }
            }
            a.outcomes.push_back(std::move(o));
        }
        return a;
    }
    int status = 0;
    bool exited = m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid;
    if (exited) {
        // The child has been reaped, so its id may be reused; clearing it keeps stop() from
        // killing an unrelated process.
        m_pid = -1;
        a.failure = WIFSIGNALED(status) ? std::string("crash: ") + strsignal(WTERMSIG(status))
                                        : "crash: exit " + std::to_string(WEXITSTATUS(status));
    } else {
        a.failure = timedOut ? "hang: no answer in " + std::to_string(int(m_options.timeout)) + " s" : "crash: the worker stopped answering";
    }
    stop();
    start();
    return a;
}

namespace {

struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    int point = 0;       // value = 0.digits * 10^point
};

// Expects plain notation without an exponent. "0.050" gives all = "0050" with two leading zeros,
// hence digits "5" and point 1 - 2 = -1, that is 0.5 * 10^-1. Zero loses its sign, so "-0" equals
// "0".
Decimal parse(const std::string& text) {
    Decimal d;
    std::string s = text;
    if (!s.empty() && s[0] == '-') {
        d.negative = true;
        s.erase(0, 1);
    }
    std::size_t dot = s.find('.');
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    std::string all = whole + frac;
    int point = int(whole.size());
    std::size_t lead = all.find_first_not_of('0');
    if (lead == std::string::npos) return Decimal{};
    d.digits = all.substr(lead);
    d.point = point - int(lead);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

}  // namespace

bool agreeTo36Digits(const std::string& a, const std::string& b) {
    if (a == b) return true;
    Decimal x = parse(a), y = parse(b);
    // A zero has no first digit; -1000 lets the other number set the scale.
    int top = std::max(x.digits.empty() ? -1000 : x.point, y.digits.empty() ? -1000 : y.point);
    if (top < -36) return true;  // both below what 36 digits of anything near them would show
    // 37 digits from the larger one's first digit, as whole numbers, and
    // their distance in units of the 37th.
    auto digitsOf = [&](const Decimal& d) {
        std::vector<int> v(37);
        for (int i = 0; i < 37; ++i) {
            int pos = i - (top - d.point);
            v[std::size_t(i)] = pos >= 0 && pos < int(d.digits.size()) ? d.digits[std::size_t(pos)] - '0' : 0;
        }
        return v;
    };
    std::vector<int> p = digitsOf(x), q = digitsOf(y);
    bool sameSign = x.negative == y.negative || x.digits.empty() || y.digits.empty();
    // The larger magnitude goes first, so the subtraction never ends with a borrow. Vectors of
    // equal length compare digit by digit, which is numeric order here.
    if (sameSign && p < q) std::swap(p, q);
    std::vector<int> r(37);
    int carry = 0;
    for (int i = 36; i >= 0; --i) {
        // Nonzero numbers of opposite sign lie apart by the sum of their magnitudes: 0.5 and -0.5
        // carry out of the first digit and disagree.
        int v = sameSign ? p[std::size_t(i)] - q[std::size_t(i)] - carry : p[std::size_t(i)] + q[std::size_t(i)] + carry;
        carry = sameSign ? (v < 0) : (v >= 10);
        r[std::size_t(i)] = sameSign ? (v + 10) % 10 : v % 10;
    }
    if (carry) return false;
    for (int i = 0; i < 35; ++i)
        if (r[std::size_t(i)]) return false;
    // Up to 11 units of the 37th digit are accepted. For 1 and 0. followed by 40 nines, top is 1,
    // the second number keeps 36 nines, and the difference is 1 unit, so they agree. A difference
    // of 2 in the 36th digit is 20 units and fails.
    return r[35] * 10 + r[36] <= 11;
}

// Code 0 is what run() sends for exceptions other than engine::Error, hence the different wording.
// The total row count is added only when it exceeds maxRows.
std::string describe(const Outcome& o, std::size_t maxRows) {
    if (o.error) return (o.code ? o.message : "non-Oracle error: " + o.message) + "\n";
    if (!o.query) return std::to_string(o.affected) + " rows changed\n";
    std::string out;
    for (std::size_t i = 0; i < o.columns.size(); ++i) out += (i ? " | " : "") + o.columns[i];
    out += "\n";
    for (std::size_t r = 0; r < o.rows.size() && r < maxRows; ++r) {
        for (std::size_t i = 0; i < o.rows[r].size(); ++i) out += (i ? " | " : "") + o.rows[r][i];
        out += "\n";
    }
    if (o.rowCount > long(maxRows)) out += "(" + std::to_string(o.rowCount) + " rows)\n";
    if (o.rowCount == 0) out += "(no rows)\n";
    return out;
}

}  // namespace difffuzz
