// Exact decimal arithmetic, comparison and ordering of numbers, ROUND/TRUNC/
// MOD, TO_NUMBER and TO_CHAR of numbers, and the numbers stored into columns.
//
// Amounts are integers or doubles holding cents; the arithmetic functions
// first try 64-bit integer arithmetic on integers and on cents (a double is
// taken as cents only when it is exactly the double nearest to some c/100),
// and otherwise compute with Decimal, as Oracle's NUMBER would.
#include "internal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace suitedb::runtime {

namespace {

// Beyond this many cents a double no longer holds every cent exactly.
constexpr std::int64_t kCentsLimit = 900'000'000'000'000;

// Accepts v when some whole number of cents, divided by 100.0, gives back exactly v. 0.1 becomes
// 10 and 10 / 100.0 is 0.1 again, so it passes; 0.125 becomes 12 and 0.12 differs, so it is
// refused. c is written on success alone.
bool centsOfDouble(double v, std::int64_t& c) {
    // Written as a negated range test so that NaN fails it too. It must come before the cast
    // below, which is undefined for a value outside the 64-bit range.
    if (!(v > -9e12 && v < 9e12)) return false;
    double r = std::nearbyint(v * 100.0);
    auto ci = static_cast<std::int64_t>(r);
    if (static_cast<double>(ci) / 100.0 != v) return false;
    c = ci;
    return true;
}

// False means "not cents", not an error: text, blobs, nulls, oversized numbers and finer fractions
// all end here, and the caller goes on with Decimal. c is then left unset.
bool centsArg(sqlite3_value* v, std::int64_t& c) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        std::int64_t i = sqlite3_value_int64(v);
        // Times 100 this bound is exactly kCentsLimit, so the product fits easily and two such
        // amounts can be added or subtracted without a 64-bit overflow.
        if (i > 9'000'000'000'000 || i < -9'000'000'000'000) return false;
        c = i * 100;
        return true;
    }
    case SQLITE_FLOAT: return centsOfDouble(sqlite3_value_double(v), c);
    default: return false;
    }
}

// Whole cents below kCentsLimit have at most 15 digits: their double is
// their stored form.
void resultCents(sqlite3_context* ctx, std::int64_t c) {
    // Whole amounts go back as integers, so 1.5 + 0.5 gives the integer 2 and later operations on
    // it can take the integer path; 150 cents gives the double 1.5.
    if (c % 100 == 0) sqlite3_result_int64(ctx, c / 100);
    else sqlite3_result_double(ctx, static_cast<double>(c) / 100.0);
}

Decimal decimalOfCents(std::int64_t c) { return Decimal::fromInt(c).div(Decimal::fromInt(100)); }

// Callers test for null before decimalArg, because that function merely returns false on null and
// leaves its output as it was, and they do not look at its result.
bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// Division is not among these: its integer shortcut depends on the remainder, so fnDiv handles it
// apart.
enum class ArithOp { Add, Sub, Mul };

// Tries the cheapest exact route first and falls through to Decimal at the end when a route does
// not fit. Two integers that overflow go straight to Decimal, without trying cents.
void arith(sqlite3_context* ctx, sqlite3_value** argv, ArithOp op) {
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        std::int64_t x = sqlite3_value_int64(a), y = sqlite3_value_int64(b), r;
        bool overflow = op == ArithOp::Add   ? __builtin_add_overflow(x, y, &r)
                        : op == ArithOp::Sub ? __builtin_sub_overflow(x, y, &r)
                                             : __builtin_mul_overflow(x, y, &r);
        if (!overflow) return sqlite3_result_int64(ctx, r);
    } else if (op != ArithOp::Mul) {
        // At least one operand is not an integer here. 0.1 + 0.2 is computed as 10 + 20 = 30 cents
        // and returned as 0.3, where adding the doubles would give 0.30000000000000004.
        std::int64_t ca, cb;
        if (centsArg(a, ca) && centsArg(b, cb)) {
            std::int64_t r = op == ArithOp::Add ? ca + cb : ca - cb;
            if (r < kCentsLimit && r > -kCentsLimit) return resultCents(ctx, r);
        }
    } else {
        std::int64_t ca, cb;
        if (centsArg(a, ca) && centsArg(b, cb)) {
            // cents times cents has four decimals; keep the fast path when
            // the product is whole cents.
            __extension__ typedef __int128 int128;
            // Each factor can reach 9e14, so the product can reach 8.1e29, far past 64 bits. 1.5 *
            // 0.5 is 150 * 50 = 7500, which is 75 cents; 0.15 * 0.15 is 225, not a multiple of
            // 100, and goes to Decimal.
            int128 p = int128(ca) * cb;
            if (p % 100 == 0 && p / 100 < kCentsLimit && p / 100 > -kCentsLimit)
                return resultCents(ctx, static_cast<std::int64_t>(p / 100));
        }
    }
    // Nulls have returned above, so both calls fill their output or throw; text is converted here.
    Decimal x, y;
    decimalArg(ctx, a, x);
    decimalArg(ctx, b, y);
    resultDecimal(ctx, op == ArithOp::Add ? x.add(y) : op == ArithOp::Sub ? x.sub(y) : x.mul(y));
}

void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) { arith(ctx, argv, ArithOp::Add); }
void fnSub(sqlite3_context* ctx, int, sqlite3_value** argv) { arith(ctx, argv, ArithOp::Sub); }
void fnMul(sqlite3_context* ctx, int, sqlite3_value** argv) { arith(ctx, argv, ArithOp::Mul); }

// Two integers that divide evenly give an integer, as 6 / 3 does; 7 / 2 leaves a remainder and
// goes to Decimal. A zero divisor is also passed on to Decimal::div.
void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        std::int64_t x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
        // Both exclusions must come before x % y: a zero divisor and INT64_MIN with -1 are
        // undefined in C++, the second because its quotient does not fit in 64 bits.
        if (y != 0 && !(x == INT64_MIN && y == -1) && x % y == 0) return sqlite3_result_int64(ctx, x / y);
    }
    Decimal x, y;
    decimalArg(ctx, argv[0], x);
    decimalArg(ctx, argv[1], y);
    resultDecimal(ctx, x.div(y));
}

void fnNeg(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
    // INT64_MIN has no positive counterpart in 64 bits, so it drops through to Decimal along with
    // text and blobs.
    if (t == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != INT64_MIN)
        return sqlite3_result_int64(ctx, -sqlite3_value_int64(argv[0]));
    if (t == SQLITE_FLOAT) return sqlite3_result_double(ctx, -sqlite3_value_double(argv[0]));
    Decimal x;
    decimalArg(ctx, argv[0], x);
    resultDecimal(ctx, x.negated());
}

void fnAbs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
    // llabs(INT64_MIN) would overflow, hence the same detour through Decimal as in fnNeg.
    if (t == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != INT64_MIN)
        return sqlite3_result_int64(ctx, std::llabs(sqlite3_value_int64(argv[0])));
    if (t == SQLITE_FLOAT) return sqlite3_result_double(ctx, std::fabs(sqlite3_value_double(argv[0])));
    Decimal x;
    decimalArg(ctx, argv[0], x);
    resultDecimal(ctx, x.abs());
}

// -1, 0 or 1 as a compares with b; null when either is null. Integers and
// doubles compare directly (both are exact in a long double).
int compareValues(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b) {
    int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT)) {
        long double x = ta == SQLITE_INTEGER ? (long double)sqlite3_value_int64(a) : sqlite3_value_double(a);
        long double y = tb == SQLITE_INTEGER ? (long double)sqlite3_value_int64(b) : sqlite3_value_double(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Reached when either side is text or a blob. Text is read with the session's decimal
    // separator, so '1,5' equals 1.5 in a session whose separator is the comma.
    Decimal x, y;
    decimalArg(ctx, a, x);
    decimalArg(ctx, b, y);
    return x.compare(y);
}

void fnCompare(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Nulls have to be caught here, since compareValues returns a plain int and has no way to
    // report one.
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, compareValues(ctx, argv[0], argv[1]));
}

void fnSign(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    Decimal x;
    decimalArg(ctx, argv[0], x);
    sqlite3_result_int(ctx, x.sign());
}

// A numeric literal of a statement, in "." notation.
void fnNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Parsed directly rather than through decimalArg, which would read the text with the session's
    // separator and give the same literal a different meaning from session to session.
    auto d = Decimal::parse(textOf(argv[0]));
    if (!d) throw sql::Error(1722, "invalid number");
    resultDecimal(ctx, *d);
}

// Order of numbers whatever their stored form: ORDER BY, MIN and MAX go
// through these keys and back.
void fnSortKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    Decimal x;
    decimalArg(ctx, argv[0], x);
    std::string k = x.sortKey();
    // SQLite compares blobs byte by byte, which is what lets the key carry the order.
    // SQLITE_TRANSIENT makes it take a copy, needed because k dies on return.
    sqlite3_result_blob(ctx, k.data(), int(k.size()), SQLITE_TRANSIENT);
}

void fnFromSortKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto d = Decimal::fromSortKey(sqlite3_value_blob(argv[0]), std::size_t(sqlite3_value_bytes(argv[0])));
    if (!d) throw sql::Error(932, "inconsistent datatypes: expected NUMBER got BLOB");
    resultDecimal(ctx, *d);
}

// A number stored into a NUMBER(precision, scale) column: rounded to the
// scale, refused when its integer part needs more digits than the column
// holds (precision -1: no limit; scale -1: kept as it is).
void fnStoreNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    int precision = sqlite3_value_int(argv[1]), scale = sqlite3_value_int(argv[2]);
    Decimal x;
    decimalArg(ctx, argv[0], x);
    // Rounding comes before the size check because it can add a digit: 999.999 into NUMBER(5,2)
    // becomes 1000, which needs four integer digits where 5 - 2 = 3 are allowed, and is refused.
    if (scale != -1) x = x.rounded(scale, false);
    if (precision > 0 && !x.isZero() && x.magnitude() >= precision - (scale == -1 ? 0 : scale))
        throw sql::Error(1438, "value larger than specified precision allowed for this column");
    resultDecimal(ctx, x);
}

// SUM and AVG, exact, also as window functions.
struct SumState {
    long long count = 0;  // non-null values in the frame
    // Holds a running total in cents and, for values that do not fit there, a second one in
    // Decimal. Because neither drifts as a sum of doubles would, values can be taken out again
    // when a window frame moves.
    ExactSum sum;
};

// Removing is adding with the opposite sign. A value may enter through the cents total and leave
// through the Decimal one, if the limit is hit in between; the result still holds, since total()
// adds both parts.
void sumAdd(sqlite3_context* ctx, SumState& s, sqlite3_value* v, bool remove) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return;
    // Counted apart from the sum because a sum of zero does not tell an empty frame from one
    // holding 5 and -5. The count also serves as the divisor of AVG.
    s.count += remove ? -1 : 1;
    if (s.sum.addCents(v, remove ? -1 : 1)) return;
    Decimal d;
    decimalArg(ctx, v, d);
    s.sum.add(remove ? d.negated() : d);
}

// The state lives on the heap and the aggregate context holds only a pointer
// to it: that memory is just 8-byte aligned and never runs a constructor.
// xFinal runs once per context, also after a window's xValue calls and when
// a statement stops early, and frees it.
SumState* sumState(sqlite3_context* ctx, bool create) {
    // The first call with a size gets zeroed memory, so a new slot reads as a null pointer. With
    // size 0 SQLite allocates nothing and returns null if no row was ever stepped, which the
    // result functions take as an empty group.
    auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, create ? int(sizeof(SumState*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new SumState;
    return *slot;
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    SumState* s = sumState(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    sumAdd(ctx, *s, argv[0], false);
}

// Runs for a row that leaves the window frame; it must undo exactly what sumStep did for that row,
// count included.
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    SumState* s = sumState(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    sumAdd(ctx, *s, argv[0], true);
}

void sumResult(sqlite3_context* ctx, const SumState* s) {
    // No rows, or nothing but nulls, gives null rather than 0.
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    if (auto c = s->sum.cents()) return resultCents(ctx, *c);
    resultDecimal(ctx, s->sum.total());
}

void avgResult(sqlite3_context* ctx, const SumState* s) {
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    auto c = s->sum.cents();
    // The shortcut holds when the average is a whole number. 1 and 3 make 400 cents over 2 values:
    // 400 % 200 is 0 and the result is 2. 1 and 2 make 300, which leaves a remainder, so Decimal
    // gives 1.5.
    if (c && *c % (100 * s->count) == 0) return sqlite3_result_int64(ctx, *c / 100 / s->count);
    resultDecimal(ctx, s->sum.total().div(Decimal::fromInt(s->count)));
}

// The value callbacks read the state and leave it in place, because a window goes on adding and
// removing rows after them.
void sumValue(sqlite3_context* ctx) { sumResult(ctx, sumState(ctx, false)); }
void avgValue(sqlite3_context* ctx) { avgResult(ctx, sumState(ctx, false)); }

void sumFinal(sqlite3_context* ctx) {
    // Takes ownership, so the state is freed on every way out, including an exception while the
    // result is built. A null pointer, from an empty group, is fine here.
    std::unique_ptr<SumState> s(sumState(ctx, false));
    sumResult(ctx, s.get());
}

void avgFinal(sqlite3_context* ctx) {
    std::unique_ptr<SumState> s(sumState(ctx, false));
    avgResult(ctx, s.get());
}

// ROUND(x, n) and TRUNC(x, n); n past any digit a NUMBER holds changes
// nothing more.
void fnRoundTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool truncate) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    int digits = 0;
    if (argc > 1) {
        Decimal k;
        decimalArg(ctx, argv[1], k);
        // A fractional digit count is cut toward zero, so ROUND(x, 1.9) works as ROUND(x, 1).
        k = k.rounded(0, true);
        // Clamped before the conversion, so toInt64 is asked only about values from -300 to 300
        // and its result can be dereferenced; a count of 1e30 becomes 300.
        digits = k.compare(Decimal::fromInt(300)) > 0 ? 300 : k.compare(Decimal::fromInt(-300)) < 0 ? -300 : int(*k.toInt64());
    }
    // An integer has no decimals to lose, so it is returned as it came. Negative digits must go
    // on, since they change integers too: TRUNC(1234, -2) is 1200.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && digits >= 0) return sqlite3_result_value(ctx, argv[0]);
    Decimal x;
    decimalArg(ctx, argv[0], x);
    resultDecimal(ctx, x.rounded(digits, truncate));
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnRoundTrunc(ctx, argc, argv, false); }
void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnRoundTrunc(ctx, argc, argv, true); }

void fnFloorCeil(sqlite3_context* ctx, sqlite3_value** argv, bool ceil) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    Decimal x;
    decimalArg(ctx, argv[0], x);
    // Cuts toward zero, then steps by one where that went the wrong way. -2.5 is cut to -2, which
    // is right for CEIL, while FLOOR subtracts 1 to reach -3. A value equal to its cut form is
    // already whole.
    Decimal t = x.rounded(0, true);
    if (t.compare(x) != 0) {
        if (ceil && x.sign() > 0) t = t.add(Decimal::fromInt(1));
        if (!ceil && x.sign() < 0) t = t.sub(Decimal::fromInt(1));
    }
    resultDecimal(ctx, t);
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv) { fnFloorCeil(ctx, argv, false); }
void fnCeil(sqlite3_context* ctx, int, sqlite3_value** argv) { fnFloorCeil(ctx, argv, true); }

// MOD(m, n) keeps the sign of m; MOD(m, 0) is m.
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        std::int64_t m = sqlite3_value_int64(argv[0]), n = sqlite3_value_int64(argv[1]);
        if (n == 0) return sqlite3_result_int64(ctx, m);
        // INT64_MIN % -1 is undefined in C++, and the remainder by -1 is 0 for every integer.
        if (n == -1) return sqlite3_result_int64(ctx, 0);
        return sqlite3_result_int64(ctx, m % n);
    }
    Decimal m, n;
    decimalArg(ctx, argv[0], m);
    decimalArg(ctx, argv[1], n);
    if (n.isZero()) return resultDecimal(ctx, m);
    // The quotient is cut toward zero, as the integer % above does, so both routes agree on the
    // sign. For MOD(-7.5, 2) the quotient -3.75 becomes -3, and -7.5 - (-6) is -1.5.
    resultDecimal(ctx, m.sub(n.mul(m.div(n).rounded(0, true))));
}

// Returns base with the two separators replaced if the parameter string names them; other settings
// in it are ignored, and a null string changes nothing. NLS_NUMERIC_CHARACTERS = ',.' sets the
// decimal character to the comma and the group character to the point.
Nls nlsWithParams(const Nls& base, sqlite3_value* params) {
    Nls nls = base;
    std::string p = sqlite3_value_type(params) == SQLITE_NULL ? "" : std::string(textOf(params));
    std::string up;
    // The uppercase copy serves for finding the name in any case. It is made byte for byte, so a
    // position found in it also holds in p, from which the characters themselves are read.
    for (char c : p) up += char(std::toupper((unsigned char)c));
    auto at = up.find("NLS_NUMERIC_CHARACTERS");
    if (at != std::string::npos) {
        auto eq = p.find('=', at);
        auto q = eq == std::string::npos ? eq : p.find('\'', eq);
        // Both characters after the quote must exist before they are read. A missing equals sign
        // arrives here as npos as well.
        if (q == std::string::npos || q + 2 >= p.size())
            throw sql::Error(12702, "invalid NLS parameter string used in SQL function");
        nls.decimal = p[q + 1];
        nls.group = p[q + 2];
    }
    return nls;
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) return sqlite3_result_null(ctx);
    if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT) && argc == 1) return sqlite3_result_value(ctx, argv[0]);
    {
        Nls nls = nlsOf(session(ctx));
        if (argc == 1) {
            Decimal d;
            decimalArg(ctx, argv[0], d);
            return resultDecimal(ctx, d);
        }
        if (argc > 2) nls = nlsWithParams(nls, argv[2]);
        // With a format, a value that is not text is first written out as text and then read
        // through the format like any string.
        std::string text = t == SQLITE_TEXT ? std::string(textOf(argv[0])) : std::string();
        if (t != SQLITE_TEXT) {
            Decimal d;
            decimalArg(ctx, argv[0], d);
            text = numberToText(d, nls);
        }
        resultDecimal(ctx, toNumber(text, textOf(argv[1]), nls));
    }
}

void fnNumToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    Nls nls = nlsOf(session(ctx));
    // The third argument governs the output alone. If the first argument is text, decimalArg below
    // still reads it with the session's separator.
    if (argc > 2) nls = nlsWithParams(nls, argv[2]);
    Decimal d;
    decimalArg(ctx, argv[0], d);
    resultText(ctx, argc == 1 ? numberToText(d, nls) : formatNumber(d, textOf(argv[1]), nls));
}

}  // namespace

// On false nothing has changed, and the caller must pass the same value to add() or it is lost
// from the sum. The addition cannot overflow, as both terms stay within kCentsLimit.
bool ExactSum::addCents(sqlite3_value* v, int sign) {
    std::int64_t c;
    if (!centsArg(v, c)) return false;
    std::int64_t r = m_cents + sign * c;
    if (r >= kCentsLimit || r <= -kCentsLimit) return false;
    m_cents = r;
    return true;
}

void ExactSum::add(const Decimal& d) {
    // Created at first need, so a sum that fits in cents costs no Decimal.
    if (m_rest) *m_rest = m_rest->add(d);
    else m_rest = std::make_unique<Decimal>(d);
}

Decimal ExactSum::total() const {
    Decimal c = decimalOfCents(m_cents);
    return m_rest ? c.add(*m_rest) : c;
}

// Builds a separate object, so a function can override the separators for one call without
// changing the session.
Nls nlsOf(const SessionState& state) {
    Nls n;
    n.decimal = state.decimalSeparator;
    n.group = state.groupSeparator;
    n.dateFormat = state.dateFormat;
    n.dateLanguage = state.dateLanguage;
    return n;
}

// Returns false for null alone, leaving out untouched. Text that is not a number and a blob that
// does not decode throw, so after a non-null argument out is set.
bool decimalArg(sqlite3_context* ctx, sqlite3_value* v, Decimal& out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: out = Decimal::fromInt(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = Decimal::fromDouble(sqlite3_value_double(v)); return true;
    case SQLITE_TEXT: {
        auto d = textToNumber(textOf(v), session(ctx).decimalSeparator);
        if (!d) throw sql::Error(1722, "invalid number");
        out = *d;
        return true;
    }
    default: {
        auto d = Decimal::fromBlob(sqlite3_value_blob(v), std::size_t(sqlite3_value_bytes(v)));
        if (!d) throw sql::Error(932, "inconsistent datatypes: expected NUMBER got BLOB");
        out = *d;
        return true;
    }
    }
}

// Checks the whole text and rewrites it in the "." notation that Decimal::parse takes: with a
// comma as separator, " -1,5E+3 " becomes "-1.5e+3". Failure is an empty result, not an exception,
// so the caller picks the error.
std::optional<Decimal> textToNumber(std::string_view text, char decimal) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string s;
    std::size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) s += text[i++];
    bool digits = false, point = false;
    for (; i < e; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            s += c;
            digits = true;
        } else if (c == decimal && !point) {
            s += '.';
            point = true;
        } else {
            break;
        }
    }
    // One digit on either side of the separator is enough; an empty text, a lone sign or a lone
    // separator is refused.
    if (!digits) return std::nullopt;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) s += text[i++];
        bool expDigits = false;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i) {
            s += text[i];
            expDigits = true;
        }
        if (!expDigits) return std::nullopt;
    }
    // Anything left over makes the text invalid, such as "12abc", a second separator or a blank
    // between digits.
    if (i != e) return std::nullopt;
    return Decimal::parse(s);
}

Decimal roundDecimal(const Decimal& n, int digits, bool truncate) { return n.rounded(digits, truncate); }

// Checks the format and counts its integer positions, then takes the sign off the text and
// collects its digits. With comma as decimal and point as group character, "1.234,5-" under
// 9G999D9MI gives the digits 1234.5 and a minus, so -1234.5.
Decimal toNumber(std::string_view text, std::string_view formatIn, const Nls& nls) {
    std::string f;
    for (char c : formatIn) f += char(std::toupper((unsigned char)c));
    if (f.rfind("FM", 0) == 0) f.erase(0, 2);
    // D and G stand for the characters in nls, while "." and "," in a format mean themselves
    // whatever the session says.
    char decimal = f.find('D') != std::string::npos ? nls.decimal : '.';
    char group = f.find('G') != std::string::npos ? nls.group : ',';
    int intPositions = 0;
    bool afterPoint = false;
    for (char c : f) {
        if (c == '.' || c == 'D') afterPoint = true;
        else if ((c == '9' || c == '0') && !afterPoint) ++intPositions;
        else if (std::strchr("90,G$SMIPRB", c) == nullptr)
            throw sql::Error(1481, "invalid number format model");
    }
    std::string s(text);
    // For a text of blanks the search gives npos and the whole string is erased; the next line
    // then erases from npos + 1, which is 0. The empty result is refused further down.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    bool negative = false;
    if (!s.empty() && s.front() == '<' && s.back() == '>' && f.find("PR") != std::string::npos) {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    // A trailing sign needs MI or a final S in the format, whereas a leading one is taken under
    // any format.
    if (!s.empty() && (s.back() == '-' || s.back() == '+') && (f.find("MI") != std::string::npos || f.back() == 'S')) {
        negative = s.back() == '-';
        s.pop_back();
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.erase(0, 1);
    }
    std::string plain;
    int intDigits = 0;
    bool point = false;
    for (char c : s) {
        if (c == '$' && f.find('$') != std::string::npos) continue;
        if (c == group && !point) continue;
        if (c == decimal && !point) {
            point = true;
            plain += '.';
        } else if (c >= '0' && c <= '9') {
            plain += c;
            if (!point) ++intDigits;
        } else {
            throw sql::Error(1722, "invalid number");
        }
    }
    // Integer digits may not outnumber the format's positions: "1234" under 999 is refused.
    // Leading zeros count too.
    if (plain.empty() || plain == "." || intDigits > intPositions) throw sql::Error(1722, "invalid number");
    auto d = Decimal::parse((negative ? "-" : "") + plain);
    if (!d) throw sql::Error(1722, "invalid number");
    return *d;
}

// TO_CHAR(n) without a format: Oracle's TM9, plain notation unless that
// takes more than 64 characters, then the fewest digits in scientific
// notation.
std::string numberToText(const Decimal& n, const Nls& nls) {
    std::string s = n.toString();
    if (s.size() > 64) s = n.toScientific();
    // The zero before the point is dropped, as Oracle does: 0.5 is written .5 and -0.5 is written
    // -.5.
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    for (char& c : s)
        if (c == '.') c = nls.decimal;
    return s;
}

// Strips the sign, $ and B elements off the format, splits the rest at the point, fills the digits
// in from the right and puts the sign on last. -1234.5 under 9,999.99 rounds to two decimals,
// fills "1,234", adds ".50" and ends as "-1,234.50".
std::string formatNumber(const Decimal& n, std::string_view formatIn, const Nls& nls) {
    std::string f;
    for (char c : formatIn) f += char(std::toupper((unsigned char)c));
    // Taken before the elements are stripped, for the results that ignore the digits: 1000 under
    // 999 gives four # signs, three for the format and one for the sign.
    const std::size_t width = f.size();
    bool fm = false, dollar = false, blankZero = false;
    if (f.rfind("FM", 0) == 0) {
        fm = true;
        f.erase(0, 2);
    }
    // One sign element at most is taken off. A second one stays in f and fails the element checks
    // below with error 1481.
    enum class Sign { Default, Leading, Trailing, Minus, Brackets } sign = Sign::Default;
    if (!f.empty() && f.front() == 'S') {
        sign = Sign::Leading;
        f.erase(0, 1);
    } else if (f.size() >= 2 && f.compare(f.size() - 2, 2, "MI") == 0) {
        sign = Sign::Minus;
        f.erase(f.size() - 2);
    } else if (f.size() >= 2 && f.compare(f.size() - 2, 2, "PR") == 0) {
        sign = Sign::Brackets;
        f.erase(f.size() - 2);
    } else if (!f.empty() && f.back() == 'S') {
        sign = Sign::Trailing;
        f.pop_back();
    }
    if (auto p = f.find('$'); p != std::string::npos) {
        dollar = true;
        f.erase(p, 1);
    }
    if (!f.empty() && f.front() == 'B') {
        blankZero = true;
        f.erase(0, 1);
    }
    std::size_t dp = f.find_first_of(".D");
    std::string ip = f.substr(0, dp), fp = dp == std::string::npos ? "" : f.substr(dp + 1);
    char decimalChar = dp == std::string::npos ? 0 : (f[dp] == 'D' ? nls.decimal : '.');
    for (char c : ip)
        if (std::strchr("90,G", c) == nullptr) {
            if (std::strchr("VEXLCURT", c)) throw sql::Error(3001, std::string("unimplemented feature: number format element ") + c);
            throw sql::Error(1481, "invalid number format model");
        }
    for (char c : fp)
        if (c != '9' && c != '0') throw sql::Error(1481, "invalid number format model");

    // Rounding precedes the tests on sign and size, since it can change both: -0.04 under 9.9
    // becomes zero and shows no minus, and 999.96 under 999.9 becomes 1000 and overflows.
    Decimal r = roundDecimal(n, int(fp.size()), false);
    bool negative = r.sign() < 0;
    std::string digits = r.abs().toString();
    std::string intDigits = digits.substr(0, digits.find('.'));
    std::string fracDigits = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    fracDigits.resize(fp.size(), '0');
    // A zero integer part counts as no digits, so 0.5 under 999.99 shows .50. It is put back below
    // if the format has no decimals, or else zero under 999 would come out blank.
    if (intDigits == "0") intDigits.clear();
    int positions = 0;
    for (char c : ip) positions += (c == '9' || c == '0');
    if (int(intDigits.size()) > positions) return std::string(width + 1, '#');
    if (blankZero && r.isZero()) return fm ? "" : std::string(width + 1, ' ');
    if (intDigits.empty() && fp.empty()) intDigits = "0";

    std::string body(ip.size(), ' ');
    std::size_t firstZero = ip.find('0');
    int di = int(intDigits.size()) - 1;
    // Digits go in from the right, skipping separators. Once they run out, positions from the
    // first 0 of the format onward get zeros and those before it stay blank: 42 under 9099 gives a
    // blank and then 042.
    for (int i = int(ip.size()) - 1; i >= 0; --i) {
        char c = ip[i];
        if (c != '9' && c != '0') continue;
        if (di >= 0) body[i] = intDigits[di--];
        else if (firstZero != std::string::npos && std::size_t(i) >= firstZero) body[i] = '0';
    }
    // A separator shows only after a digit has been placed to its left, so 42 under 9,999 has no
    // stray comma.
    bool seenDigit = false;
    for (std::size_t i = 0; i < ip.size(); ++i) {
        if (ip[i] == '9' || ip[i] == '0') seenDigit = seenDigit || body[i] != ' ';
        else body[i] = seenDigit ? (ip[i] == ',' ? ',' : nls.group) : ' ';
    }
    if (decimalChar) {
        // FM drops trailing zeros at 9 positions and keeps those at 0 positions: 1.5 gives 1.5
        // under FM9.99 and 1.50 under FM9.90. The point stays even when no decimals are left.
        std::string frac = fracDigits;
        if (fm)
            while (!frac.empty() && frac.back() == '0' && fp[frac.size() - 1] == '9') frac.pop_back();
        body += decimalChar + frac;
    }
    // The leading blanks are split off so that $ and the sign stand right next to the first digit:
    // -42 under $9,999 gives three blanks and then -$42.
    std::size_t lead = body.find_first_not_of(' ');
    if (lead == std::string::npos) lead = body.size();
    std::string blanks = body.substr(0, lead), rest = body.substr(lead);
    if (dollar) rest = "$" + rest;
    std::string out;
    // Positive numbers get a blank wherever a negative one would show a sign or bracket, so
    // columns line up: under 999PR both 42 and -42 take five characters.
    switch (sign) {
    case Sign::Default: out = blanks + (negative ? "-" : (fm ? "" : " ")) + rest; break;
    case Sign::Leading: out = blanks + (negative ? "-" : "+") + rest; break;
    case Sign::Trailing: out = blanks + rest + (negative ? "-" : "+"); break;
    case Sign::Minus: out = blanks + rest + (negative ? "-" : " "); break;
    case Sign::Brackets: out = negative ? blanks + "<" + rest + ">" : blanks + " " + rest + " "; break;
    }
    // FM removes the alignment blanks at both ends, including those that stand in for a sign.
    if (fm) {
        out.erase(0, out.find_first_not_of(' '));
        out.erase(out.find_last_not_of(' ') + 1);
    }
    return out;
}

// No destructor is given for state, so the connection does not own it, and it must stay alive as
// long as these functions can be called.
void registerNumbers(sqlite3* db, SessionState* state) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ora_add", 2, flags, state, safe<fnAdd>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_sub", 2, flags, state, safe<fnSub>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_mul", 2, flags, state, safe<fnMul>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_div", 2, flags, state, safe<fnDiv>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_neg", 1, flags, state, safe<fnNeg>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_abs", 1, flags, state, safe<fnAbs>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_sign", 1, flags, state, safe<fnSign>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_cmp", 2, flags, state, safe<fnCompare>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_num", 1, flags, state, safe<fnNumber>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_num_key", 1, flags, state, safe<fnSortKey>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_num_from_key", 1, flags, state, safe<fnFromSortKey>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_store_num", 3, flags, state, safe<fnStoreNumber>, nullptr, nullptr);
    // The second argument of ora_sum only ties the aggregate to its query
    // block; its value is not used.
    for (int n : {1, 2}) {
        // SUM and AVG share the step and inverse callbacks and the same state; they differ just in
        // the value and final callbacks. Those receive no arguments, hence the separate safeFinal
        // wrapper.
        sqlite3_create_window_function(db, "ora_sum", n, flags, state, safe<sumStep>, safeFinal<sumFinal>,
                                       safeFinal<sumValue>, safe<sumInverse>, nullptr);
        sqlite3_create_window_function(db, "ora_avg", n, flags, state, safe<sumStep>, safeFinal<avgFinal>,
                                       safeFinal<avgValue>, safe<sumInverse>, nullptr);
    }
    // SQLite looks functions up by name and argument count, so each permitted count is registered
    // by itself and a call with another count fails when the statement is prepared.
    for (int n : {1, 2}) {
        sqlite3_create_function(db, "ora_round", n, flags, state, safe<fnRound>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_trunc", n, flags, state, safe<fnTrunc>, nullptr, nullptr);
    }
    sqlite3_create_function(db, "ora_floor", 1, flags, state, safe<fnFloor>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_ceil", 1, flags, state, safe<fnCeil>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_mod", 2, flags, state, safe<fnMod>, nullptr, nullptr);
    for (int n : {1, 2, 3}) {
        sqlite3_create_function(db, "ora_to_number", n, flags, state, safe<fnToNumber>, nullptr, nullptr);
        sqlite3_create_function(db, "ora_num_to_char", n, flags, state, safe<fnNumToChar>, nullptr, nullptr);
    }
}

}  // namespace suitedb::runtime
