// Exact decimal arithmetic, ROUND/TRUNC/MOD, TO_NUMBER and TO_CHAR of numbers.
//
// Amounts are integers or doubles holding cents; the arithmetic functions
// first try 64-bit integer arithmetic on integers and on cents (a double is
// taken as cents only when it is exactly the double nearest to some c/100),
// and fall back to 128-bit decimals otherwise.
#include "internal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace suitedb::runtime {

namespace {

// Beyond this many cents a double no longer holds every cent exactly.
constexpr std::int64_t kCentsLimit = 900'000'000'000'000;

bool centsOfDouble(double v, std::int64_t& c) {
    if (!(v > -9e12 && v < 9e12)) return false;
    double r = std::nearbyint(v * 100.0);
    auto ci = static_cast<std::int64_t>(r);
    if (static_cast<double>(ci) / 100.0 != v) return false;
    c = ci;
    return true;
}

bool centsArg(sqlite3_value* v, std::int64_t& c) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        std::int64_t i = sqlite3_value_int64(v);
        if (i > 9'000'000'000'000 || i < -9'000'000'000'000) return false;
        c = i * 100;
        return true;
    }
    case SQLITE_FLOAT: return centsOfDouble(sqlite3_value_double(v), c);
    default: return false;
    }
}

void resultCents(sqlite3_context* ctx, std::int64_t c) {
    if (c % 100 == 0) sqlite3_result_int64(ctx, c / 100);
    else sqlite3_result_double(ctx, static_cast<double>(c) / 100.0);
}

std::string int128Text(int128 m) {
    bool neg = m < 0;
    if (neg) m = -m;
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return neg ? "-" + s : s;
}

int128 pow10(int n) {
    int128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// mantissa / 10^scale
Decimal makeDecimal(int128 mantissa, int scale) {
    std::string s = int128Text(mantissa) + "e" + std::to_string(-scale);
    auto d = Decimal::parse(s);
    return d ? *d : Decimal();
}

Decimal decimalOfCents(std::int64_t c) { return makeDecimal(c, 2); }

// The quotient to 15 significant digits, Oracle-like for amounts. to_chars
// and from_chars use "." whatever the C locale says.
void resultQuotient(sqlite3_context* ctx, double a, double b) {
    long double q = static_cast<long double>(a) / static_cast<long double>(b);
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, q, std::chars_format::general, 15).ptr;
    if (auto d = Decimal::parse(std::string(buf, end))) return resultDecimal(ctx, *d);
    double v = 0;  // beyond what a Decimal holds
    std::from_chars(buf, end, v);
    sqlite3_result_double(ctx, v);
}

enum class ArithOp { Add, Sub, Mul };

void arith(sqlite3_context* ctx, sqlite3_value** argv, ArithOp op) {
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        std::int64_t x = sqlite3_value_int64(a), y = sqlite3_value_int64(b), r;
        bool overflow = op == ArithOp::Add   ? __builtin_add_overflow(x, y, &r)
                        : op == ArithOp::Sub ? __builtin_sub_overflow(x, y, &r)
                                             : __builtin_mul_overflow(x, y, &r);
        if (!overflow) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    } else if (op != ArithOp::Mul) {
        std::int64_t ca, cb;
        if (centsArg(a, ca) && centsArg(b, cb)) {
            std::int64_t r = op == ArithOp::Add ? ca + cb : ca - cb;
            if (r < kCentsLimit && r > -kCentsLimit) {
                resultCents(ctx, r);
                return;
            }
        }
    } else {
        std::int64_t ca, cb;
        if (centsArg(a, ca) && centsArg(b, cb)) {
            // cents times cents has four decimals; keep the fast path when
            // the product is whole cents.
            int128 p = int128(ca) * cb;
            if (p % 100 == 0 && p / 100 < kCentsLimit && p / 100 > -kCentsLimit) {
                resultCents(ctx, static_cast<std::int64_t>(p / 100));
                return;
            }
        }
    }
    guarded(ctx, [&] {
        Decimal x, y;
        decimalArg(ctx, a, x);
        decimalArg(ctx, b, y);
        std::optional<Decimal> r = op == ArithOp::Add ? x.add(y) : op == ArithOp::Sub ? x.sub(y) : x.mul(y);
        if (r) {
            resultDecimal(ctx, *r);
            return;
        }
        double dx = x.toDouble(), dy = y.toDouble();
        sqlite3_result_double(ctx, op == ArithOp::Add ? dx + dy : op == ArithOp::Sub ? dx - dy : dx * dy);
    });
}

void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) { arith(ctx, argv, ArithOp::Add); }
void fnSub(sqlite3_context* ctx, int, sqlite3_value** argv) { arith(ctx, argv, ArithOp::Sub); }
void fnMul(sqlite3_context* ctx, int, sqlite3_value** argv) { arith(ctx, argv, ArithOp::Mul); }

void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    guarded(ctx, [&] {
        Decimal x, y;
        decimalArg(ctx, argv[0], x);
        decimalArg(ctx, argv[1], y);
        if (y.isZero()) throw sql::Error(1476, "divisor is equal to zero");
        auto xi = x.toInt64(), yi = y.toInt64();
        if (xi && yi && !(*xi == INT64_MIN && *yi == -1) && *xi % *yi == 0) {
            sqlite3_result_int64(ctx, *xi / *yi);
            return;
        }
        resultQuotient(ctx, x.toDouble(), y.toDouble());
    });
}

// SUM and AVG: an exact sum, else (far beyond any amount) a double. Also
// window functions.
struct SumState {
    long long count = 0;  // non-null values in the frame
    ExactSum sum;
    bool inexact = false;  // the sum outgrew a Decimal: `approx` holds it
    double approx = 0;
};

void sumAdd(sqlite3_context* ctx, SumState& s, sqlite3_value* v, bool remove) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return;
    s.count += remove ? -1 : 1;
    if (!s.inexact && s.sum.addCents(v, remove ? -1 : 1)) return;
    Decimal d;
    decimalArg(ctx, v, d);
    if (remove) d = d.negated();
    if (!s.inexact && s.sum.add(d)) return;
    if (!s.inexact) {
        s.inexact = true;
        s.approx = s.sum.toDouble();
    }
    s.approx += d.toDouble();
}

// The state lives on the heap and the aggregate context holds only a pointer
// to it: that memory is just 8-byte aligned (a Decimal wants 16) and never
// runs a constructor. xFinal runs once per context, also after a window's
// xValue calls and when a statement stops early, and frees it.
SumState* sumState(sqlite3_context* ctx, bool create) {
    auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, create ? int(sizeof(SumState*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new SumState;
    return *slot;
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        SumState* s = sumState(ctx, true);
        if (!s) return sqlite3_result_error_nomem(ctx);
        sumAdd(ctx, *s, argv[0], false);
    });
}

void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        SumState* s = sumState(ctx, true);
        if (!s) return sqlite3_result_error_nomem(ctx);
        sumAdd(ctx, *s, argv[0], true);
    });
}

void sumResult(sqlite3_context* ctx, const SumState* s) {
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    if (s->inexact) return sqlite3_result_double(ctx, s->approx);
    if (auto c = s->sum.cents()) return resultCents(ctx, *c);
    if (auto t = s->sum.total()) return resultDecimal(ctx, *t);
    sqlite3_result_double(ctx, s->sum.toDouble());
}

void avgResult(sqlite3_context* ctx, const SumState* s) {
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    auto c = s->inexact ? std::nullopt : s->sum.cents();
    if (c && *c % (100 * s->count) == 0) return sqlite3_result_int64(ctx, *c / 100 / s->count);
    resultQuotient(ctx, s->inexact ? s->approx : s->sum.toDouble(), double(s->count));
}

void sumValue(sqlite3_context* ctx) { sumResult(ctx, sumState(ctx, false)); }
void avgValue(sqlite3_context* ctx) { avgResult(ctx, sumState(ctx, false)); }

void sumFinal(sqlite3_context* ctx) {
    std::unique_ptr<SumState> s(sumState(ctx, false));
    sumResult(ctx, s.get());
}

void avgFinal(sqlite3_context* ctx) {
    std::unique_ptr<SumState> s(sumState(ctx, false));
    avgResult(ctx, s.get());
}

void fnRoundTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool truncate) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    guarded(ctx, [&] {
        int digits = 0;
        if (argc > 1) {
            Decimal k;
            decimalArg(ctx, argv[1], k);
            auto ki = roundDecimal(k, 0, true).toInt64();
            digits = ki ? int(std::max<std::int64_t>(-40, std::min<std::int64_t>(40, *ki))) : 0;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && digits >= 0) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        Decimal x;
        decimalArg(ctx, argv[0], x);
        resultDecimal(ctx, roundDecimal(x, digits, truncate));
    });
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnRoundTrunc(ctx, argc, argv, false); }
void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnRoundTrunc(ctx, argc, argv, true); }

void fnFloorCeil(sqlite3_context* ctx, sqlite3_value** argv, bool ceil) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    guarded(ctx, [&] {
        Decimal x;
        decimalArg(ctx, argv[0], x);
        Decimal t = roundDecimal(x, 0, true);
        if (t.compare(x) != 0) {
            if (ceil && x.sign() > 0) t = *t.add(Decimal::fromInt(1));
            if (!ceil && x.sign() < 0) t = *t.sub(Decimal::fromInt(1));
        }
        resultDecimal(ctx, t);
    });
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv) { fnFloorCeil(ctx, argv, false); }
void fnCeil(sqlite3_context* ctx, int, sqlite3_value** argv) { fnFloorCeil(ctx, argv, true); }

// MOD(m, n) keeps the sign of m; MOD(m, 0) is m.
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        std::int64_t m = sqlite3_value_int64(argv[0]), n = sqlite3_value_int64(argv[1]);
        if (n == 0) return sqlite3_result_int64(ctx, m);
        if (n == -1) return sqlite3_result_int64(ctx, 0);
        return sqlite3_result_int64(ctx, m % n);
    }
    guarded(ctx, [&] {
        Decimal m, n;
        decimalArg(ctx, argv[0], m);
        decimalArg(ctx, argv[1], n);
        if (n.isZero()) return resultDecimal(ctx, m);
        int scale = std::max(m.scale(), n.scale());
        if (scale <= 18 && m.mantissa() < pow10(18) && m.mantissa() > -pow10(18) && n.mantissa() < pow10(18) &&
            n.mantissa() > -pow10(18)) {
            int128 a = m.mantissa() * pow10(scale - m.scale());
            int128 b = n.mantissa() * pow10(scale - n.scale());
            return resultDecimal(ctx, makeDecimal(a % b, scale));
        }
        resultDecimal(ctx, Decimal::fromDouble(std::fmod(m.toDouble(), n.toDouble())));
    });
}

Nls nlsWithParams(const Nls& base, sqlite3_value* params) {
    Nls nls = base;
    std::string p = sqlite3_value_type(params) == SQLITE_NULL ? "" : std::string(textOf(params));
    std::string up;
    for (char c : p) up += char(std::toupper((unsigned char)c));
    auto at = up.find("NLS_NUMERIC_CHARACTERS");
    if (at != std::string::npos) {
        auto eq = p.find('=', at);
        auto q = eq == std::string::npos ? eq : p.find('\'', eq);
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
    guarded(ctx, [&] {
        Nls nls = nlsOf(session(ctx));
        if (argc == 1) {
            Decimal d;
            decimalArg(ctx, argv[0], d);
            return resultDecimal(ctx, d);
        }
        if (argc > 2) nls = nlsWithParams(nls, argv[2]);
        std::string text = t == SQLITE_TEXT ? std::string(textOf(argv[0])) : std::string();
        if (t != SQLITE_TEXT) {
            Decimal d;
            decimalArg(ctx, argv[0], d);
            text = numberToText(d, nls);
        }
        resultDecimal(ctx, toNumber(text, textOf(argv[1]), nls));
    });
}

void fnNumToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    guarded(ctx, [&] {
        Nls nls = nlsOf(session(ctx));
        if (argc > 2) nls = nlsWithParams(nls, argv[2]);
        Decimal d;
        decimalArg(ctx, argv[0], d);
        resultText(ctx, argc == 1 ? numberToText(d, nls) : formatNumber(d, textOf(argv[1]), nls));
    });
}

}  // namespace

bool ExactSum::addCents(sqlite3_value* v, int sign) {
    std::int64_t c;
    if (!centsArg(v, c)) return false;
    std::int64_t r = m_cents + sign * c;
    if (r >= kCentsLimit || r <= -kCentsLimit) return false;
    m_cents = r;
    return true;
}

bool ExactSum::add(const Decimal& d) {
    auto r = m_rest ? m_rest->add(d) : std::optional(d);
    if (!r) return false;
    if (m_rest) *m_rest = *r;
    else m_rest = std::make_unique<Decimal>(*r);
    return true;
}

std::optional<Decimal> ExactSum::total() const {
    Decimal c = decimalOfCents(m_cents);
    return m_rest ? c.add(*m_rest) : c;
}

double ExactSum::toDouble() const {
    if (auto t = total()) return t->toDouble();
    return double(m_cents) / 100.0 + m_rest->toDouble();
}

Nls nlsOf(const SessionState& state) {
    Nls n;
    n.decimal = state.decimalSeparator;
    n.group = state.groupSeparator;
    n.dateFormat = state.dateFormat;
    n.dateLanguage = state.dateLanguage;
    return n;
}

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
    default: throw sql::Error(932, "inconsistent datatypes: expected NUMBER got BLOB");
    }
}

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
    if (i != e) return std::nullopt;
    return Decimal::parse(s);
}

Decimal roundDecimal(const Decimal& n, int digits, bool truncate) {
    int scale = n.scale();
    if (digits >= scale) return n;
    int drop = scale - digits;
    int128 m = n.mantissa();
    if (drop > 38) return Decimal();
    int128 p = pow10(drop);
    int128 q = m / p, r = m % p;
    if (!truncate) {
        int128 ar = r < 0 ? -r : r;
        if (ar * 2 >= p) q += m < 0 ? -1 : 1;
    }
    return makeDecimal(q, digits);
}

Decimal toNumber(std::string_view text, std::string_view formatIn, const Nls& nls) {
    std::string f;
    for (char c : formatIn) f += char(std::toupper((unsigned char)c));
    if (f.rfind("FM", 0) == 0) f.erase(0, 2);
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
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    bool negative = false;
    if (!s.empty() && s.front() == '<' && s.back() == '>' && f.find("PR") != std::string::npos) {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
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
    if (plain.empty() || plain == "." || intDigits > intPositions) throw sql::Error(1722, "invalid number");
    auto d = Decimal::parse((negative ? "-" : "") + plain);
    if (!d) throw sql::Error(1722, "invalid number");
    return *d;
}

std::string numberToText(const Decimal& n, const Nls& nls) {
    std::string s = n.toString();
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    for (char& c : s)
        if (c == '.') c = nls.decimal;
    return s;
}

std::string formatNumber(const Decimal& n, std::string_view formatIn, const Nls& nls) {
    std::string f;
    for (char c : formatIn) f += char(std::toupper((unsigned char)c));
    const std::size_t width = f.size();
    bool fm = false, dollar = false, blankZero = false;
    if (f.rfind("FM", 0) == 0) {
        fm = true;
        f.erase(0, 2);
    }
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

    Decimal r = roundDecimal(n, int(fp.size()), false);
    bool negative = r.sign() < 0;
    std::string digits = (negative ? r.negated() : r).toString();
    std::string intDigits = digits.substr(0, digits.find('.'));
    std::string fracDigits = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    fracDigits.resize(fp.size(), '0');
    if (intDigits == "0") intDigits.clear();
    int positions = 0;
    for (char c : ip) positions += (c == '9' || c == '0');
    if (int(intDigits.size()) > positions) return std::string(width + 1, '#');
    if (blankZero && r.isZero()) return fm ? "" : std::string(width + 1, ' ');
    if (intDigits.empty() && fp.empty()) intDigits = "0";

    std::string body(ip.size(), ' ');
    std::size_t firstZero = ip.find('0');
    int di = int(intDigits.size()) - 1;
    for (int i = int(ip.size()) - 1; i >= 0; --i) {
        char c = ip[i];
        if (c != '9' && c != '0') continue;
        if (di >= 0) body[i] = intDigits[di--];
        else if (firstZero != std::string::npos && std::size_t(i) >= firstZero) body[i] = '0';
    }
    bool seenDigit = false;
    for (std::size_t i = 0; i < ip.size(); ++i) {
        if (ip[i] == '9' || ip[i] == '0') seenDigit = seenDigit || body[i] != ' ';
        else body[i] = seenDigit ? (ip[i] == ',' ? ',' : nls.group) : ' ';
    }
    if (decimalChar) {
        std::string frac = fracDigits;
        if (fm)
            while (!frac.empty() && frac.back() == '0' && fp[frac.size() - 1] == '9') frac.pop_back();
        body += decimalChar + frac;
    }
    std::size_t lead = body.find_first_not_of(' ');
    if (lead == std::string::npos) lead = body.size();
    std::string blanks = body.substr(0, lead), rest = body.substr(lead);
    if (dollar) rest = "$" + rest;
    std::string out;
    switch (sign) {
    case Sign::Default: out = blanks + (negative ? "-" : (fm ? "" : " ")) + rest; break;
    case Sign::Leading: out = blanks + (negative ? "-" : "+") + rest; break;
    case Sign::Trailing: out = blanks + rest + (negative ? "-" : "+"); break;
    case Sign::Minus: out = blanks + rest + (negative ? "-" : " "); break;
    case Sign::Brackets: out = negative ? blanks + "<" + rest + ">" : blanks + " " + rest + " "; break;
    }
    if (fm) {
        out.erase(0, out.find_first_not_of(' '));
        out.erase(out.find_last_not_of(' ') + 1);
    }
    return out;
}

void registerNumbers(sqlite3* db, SessionState* state) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ora_add", 2, flags, state, fnAdd, nullptr, nullptr);
    sqlite3_create_function(db, "ora_sub", 2, flags, state, fnSub, nullptr, nullptr);
    sqlite3_create_function(db, "ora_mul", 2, flags, state, fnMul, nullptr, nullptr);
    sqlite3_create_function(db, "ora_div", 2, flags, state, fnDiv, nullptr, nullptr);
    // The second argument of ora_sum only ties the aggregate to its query
    // block; its value is not used.
    for (int n : {1, 2}) {
        sqlite3_create_window_function(db, "ora_sum", n, flags, state, sumStep, sumFinal, sumValue, sumInverse, nullptr);
        sqlite3_create_window_function(db, "ora_avg", n, flags, state, sumStep, avgFinal, avgValue, sumInverse, nullptr);
    }
    for (int n : {1, 2}) {
        sqlite3_create_function(db, "ora_round", n, flags, state, fnRound, nullptr, nullptr);
        sqlite3_create_function(db, "ora_trunc", n, flags, state, fnTrunc, nullptr, nullptr);
    }
    sqlite3_create_function(db, "ora_floor", 1, flags, state, fnFloor, nullptr, nullptr);
    sqlite3_create_function(db, "ora_ceil", 1, flags, state, fnCeil, nullptr, nullptr);
    sqlite3_create_function(db, "ora_mod", 2, flags, state, fnMod, nullptr, nullptr);
    for (int n : {1, 2, 3}) {
        sqlite3_create_function(db, "ora_to_number", n, flags, state, fnToNumber, nullptr, nullptr);
        sqlite3_create_function(db, "ora_num_to_char", n, flags, state, fnNumToChar, nullptr, nullptr);
    }
}

}  // namespace suitedb::runtime
