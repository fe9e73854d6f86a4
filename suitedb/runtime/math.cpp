// POWER and SQRT in NUMBER's precision: whole exponents by repeated
// multiplication (exact while the digits last), square roots by Newton's
// steps, other exponents through the logarithm.
#include "internal.h"

#include <cmath>

namespace suitedb::runtime {

namespace {

// Provides the SQL functions ora_power and ora_sqrt on Decimal values. The fn wrappers read the
// arguments, answer null for null, and hand the work to powerOf or sqrtOf. powerOf chooses a route
// by its exponent; the general one is expOf(y * lnOf(x)), and lnOf itself calls sqrtOf. Failures
// are thrown as sql::Error and become SQLite errors in the safe wrapper used at registration.
const Decimal kHalf = *Decimal::parse("0.5");
// ln(10) to 45 digits.
const Decimal kLn10 = *Decimal::parse("2.30258509299404568401799145468436420760110148862877");

[[noreturn]] void outOfRange(const Decimal& x) {
    throw sql::Error(1428, "argument '" + x.toString() + "' is out of range");
}

// The double gives about 16 correct digits, and each Newton step, the mean of r and x / r, roughly
// doubles them, so three are enough. Zero returns early because x / r would divide by zero.
Decimal sqrtOf(const Decimal& x) {
    if (x.sign() < 0) outOfRange(x);
    if (x.isZero()) return x;
    Decimal r = Decimal::fromDouble(std::sqrt(x.toDouble()));
    for (int i = 0; i < 3; ++i) r = r.add(x.div(r)).mul(kHalf);
    return r;
}

// ln(x), x > 0: ln(m * 10^k) = k ln(10) + ln(m), m taken near 1 by square
// roots, then the series of atanh.
Decimal lnOf(const Decimal& x) {
    int k = x.magnitude();
    Decimal m = x.div(*Decimal::parse("1E" + std::to_string(k)));
    int halvings = 0;
    const Decimal near = *Decimal::parse("0.001");
    // Each root halves the logarithm. For m = 2, ten roots bring ln from 0.693 to about 0.0007,
    // close enough to 1 for the series to converge fast.
    while (m.sub(Decimal::fromInt(1)).abs().compare(near) > 0 && halvings < 30) {
        m = sqrtOf(m);
        ++halvings;
    }
    // ln(m) = 2 * (z + z^3/3 + z^5/5 + ...), with z at most about 0.0005 here.
    Decimal z = m.sub(Decimal::fromInt(1)).div(m.add(Decimal::fromInt(1)));
    Decimal z2 = z.mul(z), term = z, sum;
    const Decimal tiny = *Decimal::parse("1E-48");
    for (int n = 1; n < 200; n += 2) {
        Decimal t = term.div(Decimal::fromInt(n));
        sum = sum.add(t);
        if (t.abs().compare(tiny) < 0) break;
        term = term.mul(z2);
    }
    Decimal ln = sum.mul(Decimal::fromInt(2));
    // Undoes the square roots, one doubling for each.
    for (int i = 0; i < halvings; ++i) ln = ln.mul(Decimal::fromInt(2));
    return ln.add(kLn10.mul(Decimal::fromInt(k)));
}

// e^t: t = n ln(10) + r, e^r by its series.
Decimal expOf(const Decimal& t) {
    // e^291 is about 10^126.4 and e^-300 about 10^-130.3. Past these limits the result overflows
    // or becomes zero, which also keeps n small.
    if (t.compare(Decimal::fromInt(291)) > 0) throw sql::Error(1426, "numeric overflow");
    if (t.compare(Decimal::fromInt(-300)) < 0) return Decimal();
    Decimal n = t.div(kLn10).rounded(0, false);
    Decimal r = t.sub(n.mul(kLn10));
    Decimal term = Decimal::fromInt(1), sum = term;
    const Decimal tiny = *Decimal::parse("1E-48");
    for (int i = 1; i < 200; ++i) {
        // Each term comes from the one before, t^i / i!, so no factorial is computed.
        term = term.mul(r).div(Decimal::fromInt(i));
        sum = sum.add(term);
        if (term.abs().compare(tiny) < 0) break;
    }
    return sum.mul(*Decimal::parse("1E" + n.toString()));
}

// The order of the cases matters: a zero exponent gives 1 even for base 0, and a negative base is
// refused only once whole exponents are done.
Decimal powerOf(const Decimal& x, const Decimal& y) {
    if (y.isZero()) return Decimal::fromInt(1);
    if (y.isInteger()) {
        if (x.isZero()) {
            if (y.sign() < 0) throw sql::Error(1476, "divisor is equal to zero");
            return x;
        }
        // Settled before the size limit, so -1 works with a huge exponent. An odd exponent halves
        // to a fraction and keeps the sign.
        if (x.abs() == Decimal::fromInt(1))
            return x.sign() < 0 && !y.div(Decimal::fromInt(2)).isInteger() ? x : Decimal::fromInt(1);
        // The cap holds the loop below to 30 turns.
        auto e = y.abs().compare(Decimal::fromInt(1'000'000'000)) > 0 ? std::nullopt : y.abs().toInt64();
        if (!e) {
            // Far past NUMBER's range either way.
            bool grows = (x.abs().compare(Decimal::fromInt(1)) > 0) == (y.sign() > 0);
            if (grows) throw sql::Error(1426, "numeric overflow");
            return Decimal();
        }
        Decimal result = Decimal::fromInt(1), base = x;
        // Squares the base once per binary digit of n. For 3^5 the result goes 3, then 3 * 81 =
        // 243.
        for (std::int64_t n = *e; n > 0; n >>= 1) {
            if (n & 1) result = result.mul(base);
            if (n > 1) base = base.mul(base);
        }
        return y.sign() < 0 ? Decimal::fromInt(1).div(result) : result;
    }
    if (x.sign() < 0) outOfRange(x);
    if (x.isZero()) {
        if (y.sign() < 0) throw sql::Error(1476, "divisor is equal to zero");
        return x;
    }
    // Skips the logarithm, so POWER(x, 0.5) equals SQRT(x).
    if (y == kHalf) return sqrtOf(x);
    return expOf(y.mul(lnOf(x)));
}

void fnPower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Decimal x, y;
    if (!decimalArg(ctx, argv[0], x) || !decimalArg(ctx, argv[1], y)) return sqlite3_result_null(ctx);
    resultDecimal(ctx, powerOf(x, y));
}

void fnSqrt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Decimal x;
    if (!decimalArg(ctx, argv[0], x)) return sqlite3_result_null(ctx);
    resultDecimal(ctx, sqrtOf(x));
}

}  // namespace

// The state pointer becomes the functions' user data. No destructor is given, so SQLite never
// frees it and the caller must keep it alive.
void registerMath(sqlite3* db, SessionState* state) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ora_power", 2, flags, state, safe<fnPower>, nullptr, nullptr);
    sqlite3_create_function(db, "ora_sqrt", 1, flags, state, safe<fnSqrt>, nullptr, nullptr);
}

}  // namespace suitedb::runtime
