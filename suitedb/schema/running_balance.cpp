/*
 * Maintains one JSON object of branch balances per account and date by two routes that have to
 * agree. The triggers, whose SQL apply() builds, adjust stored rows as single monthly totals come,
 * change or go; rebuild() recomputes them all from one ordered scan and then puts the triggers
 * back through create(). Both share exact() and cents(), so they accept the same amounts and round
 * alike. upgrade() wraps rebuild() in its own transaction for a file where ready() is false, and
 * parse() turns the stored text back into Balance entries.
 */
#include "running_balance.h"

#include "sqlite_util.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>

namespace suitedb::running {

namespace {

const char* const kTable = "SUITE.SALDO_ACUMULADO";
// The order matters to createTriggers(), which takes insert, update and delete by index; ready()
// and suspend() go by the same names.
const char* const kTriggers[] = {"SUITE.SALDO_ACUMULADO_INSERT", "SUITE.SALDO_ACUMULADO_UPDATE",
                                 "SUITE.SALDO_ACUMULADO_DELETE"};

// DATA keeps the declared type of KORVA_FIS.SALDO_CONTA.DATA, so that dates
// compare here exactly as they do there.
const char* const kCreateTable = R"sql(
CREATE TABLE IF NOT EXISTS "SUITE.SALDO_ACUMULADO" (
    CODIGO_CONTA_CONTABIL  INTEGER NOT NULL,
    DATA                   DATE    NOT NULL,
    SALDOS                 TEXT    NOT NULL,
    PRIMARY KEY (CODIGO_CONTA_CONTABIL, DATA)
) WITHOUT ROWID;
)sql";

// A stored amount that is whole cents, with room to add many of them in 64
// bits; doubles must be the nearest double to an amount of two decimals.
std::string exact(const std::string& v) {
    // Integers stop at 9e16 because cents() multiplies by 100, and 9e18 still lies below the
    // 64-bit limit of about 9.22e18. Reals stop at 1e13, or 1e15 cents, where a double still holds
    // every whole number. So 12.34 passes and 0.125 fails, as rounding to two decimals changes it.
    // Null and text match neither type and give 0, not null.
    return "((typeof(" + v + ") = 'integer' AND " + v + " BETWEEN -90000000000000000 AND 90000000000000000) OR (typeof(" +
           v + ") = 'real' AND " + v + " BETWEEN -1e13 AND 1e13 AND round(" + v + ", 2) = " + v + "))";
}

std::string cents(const std::string& v) {
    // Rounds before the cast because CAST truncates: 0.29 * 100 is 28.999999999999996 as a double
    // and would become 28 cents instead of 29. Meaningful only for values that exact() accepts.
    return "(CASE typeof(" + v + ") WHEN 'integer' THEN " + v + " * 100 ELSE CAST(round(" + v + " * 100) AS INTEGER) END)";
}

// What a row of the monthly totals adds to its branch's balance (sign 1) or
// takes away from it (sign -1), in every running balance of its account
// from its date on; "x" once that is not exact.
std::string apply(const std::string& row, int sign) {
    const std::string account = "CAST(" + row + ".CODIGO_CONTA_CONTABIL AS INTEGER)";
    // A null branch becomes key "0", so the path reads $."0". rebuild() must use the same COALESCE
    // and CAST, or one branch would end up under two keys.
    const std::string path = "('$.\"' || CAST(COALESCE(" + row + ".ID_FILIAL, 0) AS INTEGER) || '\"')";
    const std::string debit = row + ".TOTAL_DEBITO", credit = row + ".TOTAL_CREDITO";
    std::string sql;
    // A date that is new for the account starts as a copy of the nearest earlier row, and the
    // UPDATE below then adds the amount to it and to every later row. With January at 100 cents
    // and March at 150, a February debit of 0.60 makes February 160 and March 210. An existing row
    // is left as it is by OR IGNORE.
    if (sign > 0)
        sql += "INSERT OR IGNORE INTO \"SUITE.SALDO_ACUMULADO\" (CODIGO_CONTA_CONTABIL, DATA, SALDOS) VALUES (" +
               account + ", " + row + ".DATA, COALESCE((SELECT P.SALDOS FROM \"SUITE.SALDO_ACUMULADO\" P WHERE " +
               "P.CODIGO_CONTA_CONTABIL = " + account + " AND P.DATA < " + row +
               ".DATA ORDER BY P.DATA DESC LIMIT 1), '{}'));\n";
    // Taking a row out needs the balance it went into; adding starts at 0.
    const std::string kept = sign > 0 ? "COALESCE(json_type(SALDOS, " + path + "), 'integer') = 'integer'"
                                      : "json_type(SALDOS, " + path + ") IS 'integer'";
    // An 'x' has JSON type text, so it fails the integer test and stays 'x' through later changes,
    // even after the offending total is gone; rebuild() computes it afresh.
    sql += "UPDATE \"SUITE.SALDO_ACUMULADO\" SET SALDOS = json_set(SALDOS, " + path + ", CASE WHEN " + exact(debit) +
           " AND " + exact(credit) + " AND " + kept + " THEN COALESCE(json_extract(SALDOS, " + path + "), 0) " +
           (sign > 0 ? "+" : "-") + " (" + cents(debit) + " - " + cents(credit) + ") ELSE 'x' END) WHERE " +
           "CODIGO_CONTA_CONTABIL = " + account + " AND DATA >= " + row + ".DATA;\n";
    return sql;
}

// An update takes OLD out and puts NEW in, each with its own account, date and branch, so a total
// that moves between any of these is corrected in both places.
std::string createTriggers() {
    const std::string on = " ON \"KORVA_FIS.SALDO_CONTA\" BEGIN\n";
    return std::string("CREATE TRIGGER IF NOT EXISTS \"") + kTriggers[0] + "\" AFTER INSERT" + on + apply("NEW", 1) +
           "END;\n" + "CREATE TRIGGER IF NOT EXISTS \"" + kTriggers[1] + "\" AFTER UPDATE" + on + apply("OLD", -1) +
           apply("NEW", 1) + "END;\n" + "CREATE TRIGGER IF NOT EXISTS \"" + kTriggers[2] + "\" AFTER DELETE" + on +
           apply("OLD", -1) + "END;\n";
}

// Values of different types are unequal, and text is compared byte by byte with no collation. An
// empty blob may come back as a null pointer, hence the test on n before comparing.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b)) return false;
    if (type == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    if (type == SQLITE_FLOAT) return sqlite3_value_double(a) == sqlite3_value_double(b);
    if (type == SQLITE_NULL) return true;
    const int n = sqlite3_value_bytes(a);
    if (n != sqlite3_value_bytes(b)) return false;
    const auto* pa = static_cast<const char*>(type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a));
    const auto* pb = static_cast<const char*>(type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b));
    return n == 0 || std::equal(pa, pa + n, pb);
}

// Replaces what out held, despite the name. Two branches might give {"0":15000,"7":"x"}. The
// buffer is ample, since a 64-bit integer takes at most 20 characters.
void appendJson(std::string& out, const std::vector<Balance>& balances) {
    out = "{";
    char buf[32];
    for (const Balance& b : balances) {
        if (out.size() > 1) out += ',';
        out += '"';
        out.append(buf, std::to_chars(buf, buf + sizeof buf, b.branch).ptr);
        out += "\":";
        if (b.exact)
            out.append(buf, std::to_chars(buf, buf + sizeof buf, b.cents).ptr);
        else
            out += "\"x\"";
    }
    out += '}';
}

}  // namespace

// The table named by the triggers' ON clause, KORVA_FIS.SALDO_CONTA, must exist already. Objects
// that are present are kept as they are.
void create(sqlite3* db) {
    schema::exec(db, kCreateTable);
    schema::exec(db, createTriggers().c_str());
}

bool ready(sqlite3* db) {
    schema::Query q(db, R"(SELECT count(*) FROM main.sqlite_master
                            WHERE (type = 'table' AND name = ?1) OR (type = 'trigger' AND name IN (?2, ?3, ?4)))");
    q.bind(1, kTable).bind(2, kTriggers[0]).bind(3, kTriggers[1]).bind(4, kTriggers[2]);
    // One table and three triggers make 4. Only names are checked, so a trigger with an outdated
    // body still counts.
    return q.step() && q.integer(0) == 4;
}

void suspend(sqlite3* db) {
    for (const char* t : kTriggers) schema::exec(db, ("DROP TRIGGER IF EXISTS \"" + std::string(t) + "\"").c_str());
}

std::int64_t rebuild(sqlite3* db) {
    suspend(db);
    schema::exec(db, kCreateTable);
    schema::exec(db, "DELETE FROM \"SUITE.SALDO_ACUMULADO\"");

    // The monthly totals in date order, the accounts of one date in order
    // (the order of their index): each change of account or date ends a row.
    const std::string sql = "SELECT CAST(S.CODIGO_CONTA_CONTABIL AS INTEGER), S.DATA, "
                            "CAST(COALESCE(S.ID_FILIAL, 0) AS INTEGER), " +
                            exact("S.TOTAL_DEBITO") + " AND " + exact("S.TOTAL_CREDITO") + ", " +
                            cents("S.TOTAL_DEBITO") + " - " + cents("S.TOTAL_CREDITO") +
                            " FROM main.\"KORVA_FIS.SALDO_CONTA\" S ORDER BY S.DATA, 1";
    schema::Query rows(db, sql);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, R"(INSERT INTO "SUITE.SALDO_ACUMULADO" (CODIGO_CONTA_CONTABIL, DATA, SALDOS)
                                  VALUES (?1, ?2, ?3))",
                           -1, &insert, nullptr) != SQLITE_OK)
        schema::fail(db, "prepare");
    struct Pending {
        std::int64_t account = 0;
        std::vector<Balance>* balances = nullptr;
        sqlite3_value* date = nullptr;
        ~Pending() { sqlite3_value_free(date); }
    } pending;

    std::map<std::int64_t, std::vector<Balance>> accounts;  // balances by branch, in branch order
    std::int64_t written = 0;
    std::string json;
    auto write = [&] {
        // Writes the account's whole vector, so a branch without movement on this date still
        // appears with its carried balance.
        appendJson(json, *pending.balances);
        sqlite3_bind_int64(insert, 1, pending.account);
        sqlite3_bind_value(insert, 2, pending.date);
        sqlite3_bind_text(insert, 3, json.data(), int(json.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(insert);
        // Reset comes before the check because the statement cannot be bound again until it is
        // reset.
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE) schema::fail(db, "running balances");
        ++written;
    };
    try {
        while (rows.step()) {
            const std::int64_t account = rows.integer(0), branch = rows.integer(2);
            sqlite3_value* date = rows.value(1);
            // Rows of one account and date must arrive together: a group met twice would insert
            // the same primary key twice and fail.
            if (!pending.balances || pending.account != account || !sameValue(pending.date, date)) {
                if (pending.balances) write();
                sqlite3_value_free(pending.date);
                // The column value is valid only until the next step, while write() needs the date
                // after the scan has moved on, so a copy is kept.
                pending.date = sqlite3_value_dup(date);
                if (!pending.date) throw std::bad_alloc();
                pending.account = account;
                // Map nodes do not move when other accounts are added, so this pointer stays
                // valid.
                pending.balances = &accounts[account];
            }
            std::vector<Balance>& balances = *pending.balances;
            auto it = std::lower_bound(balances.begin(), balances.end(), branch,
                                       [](const Balance& b, std::int64_t v) { return b.branch < v; });
            if (it == balances.end() || it->branch != branch) it = balances.insert(it, Balance{branch, 0, true});
            // Once false, exact stays false for the branch on all later dates, since each balance
            // builds on the one before.
            if (rows.integer(3) == 0)
                it->exact = false;
            else if (it->exact && __builtin_add_overflow(it->cents, rows.integer(4), &it->cents))
                it->exact = false;
        }
        // The last group has no following row to trigger its write.
        if (pending.balances) write();
    } catch (...) {
        sqlite3_finalize(insert);
        throw;
    }
    sqlite3_finalize(insert);
    create(db);
    return written;
}

// Nothing is returned when the file is already up to date, is not writable, is locked, or the
// rebuild fails; in these cases the connection simply goes on.
std::optional<std::string> upgrade(sqlite3* db) {
    if (ready(db) || sqlite3_db_readonly(db, "main") != 0) return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    // Another connection may be doing the same: the first one to write does it.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
    std::int64_t rows = 0;
    try {
        // Asked again under the write lock, because another connection may have finished the work
        // since the first check.
        if (ready(db)) {
            schema::exec(db, "COMMIT");
            return std::nullopt;
        }
        rows = rebuild(db);
        schema::exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const char* file = sqlite3_db_filename(db, "main");
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s: database brought up to date: running balances kept from now on, %lld rows built from the "
                  "monthly totals in %.1f s",
                  file && *file ? file : "database", static_cast<long long>(rows), seconds);
    return std::string(text);
}

// Entries keep the order of the text, which need not be by branch: json_set appends a new key at
// the end. When false is returned, out may hold the entries read so far.
bool parse(std::string_view json, std::vector<Balance>& out) {
    out.clear();
    std::size_t i = 0;
    auto skip = [&] {
        while (i < json.size() && (json[i] == ' ' || json[i] == '\n' || json[i] == '\t' || json[i] == '\r')) ++i;
    };
    skip();
    if (i >= json.size() || json[i] != '{') return false;
    ++i;
    skip();
    if (i < json.size() && json[i] == '}') return true;
    for (;;) {
        skip();
        if (i >= json.size() || json[i] != '"') return false;
        ++i;
        Balance b;
        auto [p, ec] = std::from_chars(json.data() + i, json.data() + json.size(), b.branch);
        if (ec != std::errc() || p >= json.data() + json.size() || *p != '"') return false;
        i = std::size_t(p - json.data()) + 1;
        skip();
        if (i >= json.size() || json[i] != ':') return false;
        ++i;
        skip();
        if (i < json.size() && json[i] == '"') {
            // "x": not exact.
            const std::size_t end = json.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            b.exact = false;
            i = end + 1;
        } else {
            // Digits by hand: this runs for every branch of every account.
            const bool negative = json[i] == '-';
            std::size_t d = i + negative;
            // Eighteen digits reach at most 999999999999999999, well below the 64-bit limit, so
            // neither v nor its negation can overflow.
            std::uint64_t v = 0;
            const std::size_t first = d;
            while (d < json.size() && json[d] >= '0' && json[d] <= '9' && d - first < 18) v = v * 10 + std::uint64_t(json[d++] - '0');
            if (d == first) return false;
            if (d < json.size() && json[d] >= '0' && json[d] <= '9') {
                // 19 digits or more: left to the exact sums.
                b.exact = false;
                while (d < json.size() && json[d] >= '0' && json[d] <= '9') ++d;
            }
            // For a longer number this holds only the leading 18 digits, so cents means nothing
            // unless exact is true.
            b.cents = negative ? -std::int64_t(v) : std::int64_t(v);
            i = d;
            // A real number (an overflowed sum) is not whole cents.
            if (i < json.size() && (json[i] == '.' || json[i] == 'e' || json[i] == 'E')) {
                b.exact = false;
                while (i < json.size() && json[i] != ',' && json[i] != '}') ++i;
            }
        }
        out.push_back(b);
        skip();
        if (i < json.size() && json[i] == ',') {
            ++i;
            continue;
        }
        return i < json.size() && json[i] == '}';
    }
}

}  // namespace suitedb::running
