#include "suitedb/decimal.h"

#include "suitedb/sql/error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace suitedb {

namespace {

constexpr std::uint32_t kBase = 1'000'000'000;
constexpr std::uint32_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxMagnitude = 125;   // below 1e126
constexpr int kMinMagnitude = -130;  // from 1e-130
constexpr int kKeptPairs = 20;       // base-100 digits of a NUMBER

[[noreturn]] void overflow() { throw sql::Error(1426, "numeric overflow"); }

// Unsigned integers of up to 126 digits, base 10^9, least significant limb
// first: wide enough for the product of two coefficients and for the
// scaled dividend of a quotient.
struct Big {
    static constexpr int kCap = 14;
    std::uint32_t d[kCap] = {};
    int n = 0;

    void trim() {
        while (n > 0 && d[n - 1] == 0) --n;
    }
    void push(std::uint32_t limb) {
        if (n >= kCap) overflow();
        d[n++] = limb;
    }
};

int digitsOf(const Big& b) {
    if (b.n == 0) return 0;
    int k = (b.n - 1) * 9;
    for (std::uint32_t top = b.d[b.n - 1]; top; top /= 10) ++k;
    return k;
}

void mulSmall(Big& b, std::uint32_t m) {
    std::uint64_t carry = 0;
    for (int i = 0; i < b.n; ++i) {
        std::uint64_t cur = std::uint64_t(b.d[i]) * m + carry;
        b.d[i] = std::uint32_t(cur % kBase);
        carry = cur / kBase;
    }
    if (carry) b.push(std::uint32_t(carry));
}

std::uint32_t divSmall(Big& b, std::uint32_t m) {
    std::uint64_t rem = 0;
    for (int i = b.n - 1; i >= 0; --i) {
        std::uint64_t cur = rem * kBase + b.d[i];
        b.d[i] = std::uint32_t(cur / m);
        rem = cur % m;
    }
    b.trim();
    return std::uint32_t(rem);
}

void mulPow10(Big& b, int k) {
    if (b.n == 0 || k == 0) return;
    int limbs = k / 9;
    if (limbs) {
        if (b.n + limbs > Big::kCap) overflow();
        std::memmove(b.d + limbs, b.d, sizeof(std::uint32_t) * std::size_t(b.n));
        std::fill(b.d, b.d + limbs, 0u);
        b.n += limbs;
    }
    if (k % 9) mulSmall(b, kPow10[k % 9]);
}

// Drops the k lowest digits.
void dropDigits(Big& b, int k) {
    int limbs = k / 9;
    if (limbs >= b.n) {
        b.n = 0;
        return;
    }
    if (limbs) {
        std::memmove(b.d, b.d + limbs, sizeof(std::uint32_t) * std::size_t(b.n - limbs));
        b.n -= limbs;
        std::fill(b.d + b.n, b.d + b.n + limbs, 0u);
    }
    if (k % 9) divSmall(b, kPow10[k % 9]);
}

int digitAt(const Big& b, int pos) {
    int limb = pos / 9;
    if (limb >= b.n) return 0;
    return int(b.d[limb] / kPow10[pos % 9] % 10);
}

int trailingZeros(const Big& b) {
    int k = 0;
    for (int i = 0; i < b.n; ++i) {
        std::uint32_t v = b.d[i];
        if (v == 0) {
            k += 9;
            continue;
        }
        while (v % 10 == 0) {
            v /= 10;
            ++k;
        }
        break;
    }
    return k;
}

int compareBig(const Big& a, const Big& b) {
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; --i)
        if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
    return 0;
}

void addBig(Big& a, const Big& b) {
    std::uint32_t carry = 0;
    int n = std::max(a.n, b.n);
    for (int i = 0; i < n; ++i) {
        std::uint32_t x = (i < a.n ? a.d[i] : 0) + (i < b.n ? b.d[i] : 0) + carry;
        carry = x >= kBase;
        if (carry) x -= kBase;
        if (i < a.n) a.d[i] = x;
        else a.push(x);
    }
    if (carry) a.push(1);
}

void subBig(Big& a, const Big& b) {  // a >= b
    std::int64_t borrow = 0;
    for (int i = 0; i < a.n; ++i) {
        std::int64_t x = std::int64_t(a.d[i]) - (i < b.n ? b.d[i] : 0) - borrow;
        borrow = x < 0;
        if (borrow) x += kBase;
        a.d[i] = std::uint32_t(x);
    }
    a.trim();
}

Big mulBig(const Big& a, const Big& b) {
    Big r;
    if (a.n == 0 || b.n == 0) return r;
    if (a.n + b.n > Big::kCap) overflow();
    std::uint64_t acc[Big::kCap + 1] = {};
    for (int i = 0; i < a.n; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < b.n; ++j) {
            std::uint64_t cur = acc[i + j] + std::uint64_t(a.d[i]) * b.d[j] + carry;
            acc[i + j] = cur % kBase;
            carry = cur / kBase;
        }
        acc[i + b.n] += carry;
    }
    r.n = a.n + b.n;
    for (int i = 0; i < r.n; ++i) r.d[i] = std::uint32_t(acc[i]);
    r.trim();
    return r;
}

// Quotient of u by v (v not zero), by Knuth's algorithm D in base 10^9.
Big divBig(const Big& u, const Big& v) {
    Big q;
    if (compareBig(u, v) < 0) return q;
    if (v.n == 1) {
        q = u;
        divSmall(q, v.d[0]);
        return q;
    }
    const int n = v.n, m = u.n - v.n;
    const std::uint32_t norm = std::uint32_t(kBase / (std::uint64_t(v.d[n - 1]) + 1));
    Big un = u, vn = v;
    mulSmall(vn, norm);
    std::uint64_t carry = 0;
    std::uint32_t ud[Big::kCap + 1] = {};
    for (int i = 0; i < un.n; ++i) {
        std::uint64_t cur = std::uint64_t(un.d[i]) * norm + carry;
        ud[i] = std::uint32_t(cur % kBase);
        carry = cur / kBase;
    }
    ud[un.n] = std::uint32_t(carry);
    q.n = m + 1;
    for (int j = m; j >= 0; --j) {
        std::uint64_t top = std::uint64_t(ud[j + n]) * kBase + ud[j + n - 1];
        std::uint64_t qhat = top / vn.d[n - 1], rhat = top % vn.d[n - 1];
        while (qhat >= kBase || qhat * vn.d[n - 2] > rhat * kBase + ud[j + n - 2]) {
            --qhat;
            rhat += vn.d[n - 1];
            if (rhat >= kBase) break;
        }
        std::int64_t borrow = 0;
        std::uint64_t mulCarry = 0;
        for (int i = 0; i < n; ++i) {
            std::uint64_t p = qhat * vn.d[i] + mulCarry;
            mulCarry = p / kBase;
            std::int64_t t = std::int64_t(ud[i + j]) - std::int64_t(p % kBase) - borrow;
            borrow = t < 0;
            if (borrow) t += kBase;
            ud[i + j] = std::uint32_t(t);
        }
        std::int64_t t = std::int64_t(ud[j + n]) - std::int64_t(mulCarry) - borrow;
        if (t < 0) {  // qhat was one too large: add v back
            ud[j + n] = std::uint32_t(t + kBase);
            --qhat;
            std::uint32_t c = 0;
            for (int i = 0; i < n; ++i) {
                std::uint32_t s = ud[i + j] + vn.d[i] + c;
                c = s >= kBase;
                ud[i + j] = c ? s - kBase : s;
            }
            ud[j + n] = std::uint32_t((ud[j + n] + c) % kBase);
        } else {
            ud[j + n] = std::uint32_t(t);
        }
        q.d[j] = std::uint32_t(qhat);
    }
    q.trim();
    return q;
}

int floorDiv2(int p) { return p >= 0 ? p / 2 : -((-p + 1) / 2); }

}  // namespace

struct DecimalMath {
    static Big coefficient(const Decimal& x) {
        Big b;
        b.n = x.m_size;
        for (int i = 0; i < x.m_size; ++i) b.d[i] = x.m_limbs[i];
        return b;
    }

    // coefficient * 10^exponent, rounded as NUMBER rounds, within its range.
    static Decimal make(Big c, long long exponent, bool negative) {
        Decimal r;
        c.trim();
        if (c.n == 0) return r;
        int nd = digitsOf(c);
        long long p = exponent + nd - 1;
        if (p > kMaxMagnitude + 1) overflow();
        if (p < kMinMagnitude - 2) return r;
        long long keepLow = 2LL * floorDiv2(int(p)) - 2 * (kKeptPairs - 1);
        if (exponent < keepLow) {
            int drop = int(keepLow - exponent);
            bool up = drop <= nd && digitAt(c, drop - 1) >= 5;
            dropDigits(c, drop);
            exponent = keepLow;
            if (up) {
                Big one;
                one.push(1);
                addBig(c, one);
            }
        }
        int tz = trailingZeros(c);
        if (tz) {
            dropDigits(c, tz);
            exponent += tz;
        }
        if (c.n == 0) return r;
        p = exponent + digitsOf(c) - 1;
        if (p > kMaxMagnitude) overflow();
        if (p < kMinMagnitude) return r;
        r.m_negative = negative;
        r.m_exponent = int(exponent);
        r.m_size = std::uint8_t(c.n);
        for (int i = 0; i < c.n; ++i) r.m_limbs[i] = c.d[i];
        return r;
    }
};

namespace {
using M = DecimalMath;
}

Decimal Decimal::fromInt(std::int64_t v) {
    Big b;
    std::uint64_t m = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    while (m) {
        b.push(std::uint32_t(m % kBase));
        m /= kBase;
    }
    return M::make(b, 0, v < 0);
}

Decimal Decimal::fromDouble(double v) {
    if (!std::isfinite(v) || v == 0) return Decimal();
    if (std::fabs(v) < 9007199254740992.0 && v == std::trunc(v)) return fromInt(std::int64_t(v));
    char buf[64];
    // The shortest digits that give v back; the plain overload may instead
    // spell out a large double's exact binary value in fixed notation.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    auto d = parse(std::string_view(buf, std::size_t(res.ptr - buf)));
    return d ? *d : Decimal();
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The first 45 significant digits decide the value: it keeps at most 40.
    constexpr int kKeep = 45;
    Big c;
    std::uint32_t limb = 0;
    int inLimb = 0, kept = 0;
    long long exponent = 0;
    bool digits = false, point = false;
    std::uint32_t chunk[kKeep] = {};
    for (; i < n; ++i) {
        char ch = text[i];
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (ch < '0' || ch > '9') break;
        digits = true;
        if (kept == 0 && ch == '0') {
            if (point) --exponent;
            continue;
        }
        if (kept < kKeep) {
            chunk[kept++] = std::uint32_t(ch - '0');
            if (point) --exponent;
        } else if (!point) {
            ++exponent;  // an integer digit beyond those kept
        }
    }
    if (!digits) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i >= n) return std::nullopt;
        long long e = 0;
        std::size_t start = i;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            if (e < 1'000'000'000) e = e * 10 + (text[i] - '0');
        if (i == start) return std::nullopt;
        exponent += expNegative ? -e : e;
    }
    if (i != n) return std::nullopt;
    for (int k = 0; k < kept; ++k) {
        limb = limb * 10 + chunk[k];
        if (++inLimb == 9 || k == kept - 1) {
            mulPow10(c, inLimb);
            Big add;
            if (limb) add.push(limb);
            addBig(c, add);
            limb = 0;
            inLimb = 0;
        }
    }
    return M::make(c, exponent, negative);
}

int Decimal::digits() const { return digitsOf(M::coefficient(*this)); }

int Decimal::magnitude() const { return m_size ? m_exponent + digits() - 1 : 0; }

double Decimal::toDouble() const {
    if (m_size == 0) return 0;
    if (m_size <= 2 && std::abs(m_exponent) <= 22) {
        std::uint64_t c = m_size == 2 ? std::uint64_t(m_limbs[1]) * kBase + m_limbs[0] : m_limbs[0];
        if (c <= (std::uint64_t(1) << 53)) {
            // Both exact as doubles: one correctly rounded operation.
            static const double kP[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            double r = m_exponent >= 0 ? double(c) * kP[m_exponent] : double(c) / kP[-m_exponent];
            return m_negative ? -r : r;
        }
    }
    std::string s = toScientific();
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);  // correctly rounded, whatever the C locale
    return d;
}

std::optional<std::int64_t> Decimal::toInt64() const {
    if (m_size == 0) return std::int64_t(0);
    if (m_exponent < 0 || magnitude() > 18) return std::nullopt;
    __extension__ typedef unsigned __int128 u128;
    u128 v = 0;
    for (int i = m_size - 1; i >= 0; --i) v = v * kBase + m_limbs[i];
    for (int k = 0; k < m_exponent; ++k) v *= 10;
    if (m_negative) {
        if (v > u128(1) << 63) return std::nullopt;
        return std::int64_t(-std::int64_t(v - 1) - 1);
    }
    if (v > u128(INT64_MAX)) return std::nullopt;
    return std::int64_t(v);
}

namespace {

std::string coefficientText(const Big& c) {
    if (c.n == 0) return "0";
    std::string s = std::to_string(c.d[c.n - 1]);
    char buf[16];
    for (int i = c.n - 2; i >= 0; --i) {
        std::snprintf(buf, sizeof buf, "%09u", unsigned(c.d[i]));
        s += buf;
    }
    return s;
}

}  // namespace

std::string Decimal::toString() const {
    if (m_size == 0) return "0";
    std::string digits = coefficientText(M::coefficient(*this));
    std::string s;
    if (m_exponent >= 0) {
        s = digits + std::string(std::size_t(m_exponent), '0');
    } else {
        std::size_t frac = std::size_t(-m_exponent);
        if (digits.size() > frac) s = digits.substr(0, digits.size() - frac) + "." + digits.substr(digits.size() - frac);
        else s = "0." + std::string(frac - digits.size(), '0') + digits;
    }
    return m_negative ? "-" + s : s;
}

std::string Decimal::toScientific() const {
    if (m_size == 0) return "0E+00";
    std::string digits = coefficientText(M::coefficient(*this));
    int p = m_exponent + int(digits.size()) - 1;
    std::string s = digits.substr(0, 1);
    if (digits.size() > 1) s += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", p < 0 ? '-' : '+', std::abs(p));
    return (m_negative ? "-" : "") + s + exp;
}

Decimal Decimal::add(const Decimal& o) const {
    if (o.m_size == 0) return *this;
    if (m_size == 0) return o;
    int pa = magnitude(), pb = o.magnitude();
    // Far below the other's last kept digit, a term changes nothing.
    if (pa - pb > 45) return *this;
    if (pb - pa > 45) return o;
    int e = std::min(m_exponent, o.m_exponent);
    Big a = M::coefficient(*this), b = M::coefficient(o);
    mulPow10(a, m_exponent - e);
    mulPow10(b, o.m_exponent - e);
    if (m_negative == o.m_negative) {
        addBig(a, b);
        return M::make(a, e, m_negative);
    }
    int c = compareBig(a, b);
    if (c == 0) return Decimal();
    if (c > 0) {
        subBig(a, b);
        return M::make(a, e, m_negative);
    }
    subBig(b, a);
    return M::make(b, e, o.m_negative);
}

Decimal Decimal::mul(const Decimal& o) const {
    if (m_size == 0 || o.m_size == 0) return Decimal();
    return M::make(mulBig(M::coefficient(*this), M::coefficient(o)), (long long)m_exponent + o.m_exponent,
                   m_negative != o.m_negative);
}

Decimal Decimal::div(const Decimal& o) const {
    if (o.m_size == 0) throw sql::Error(1476, "divisor is equal to zero");
    if (m_size == 0) return Decimal();
    Big u = M::coefficient(*this), v = M::coefficient(o);
    // At least 42 digits of quotient: enough to round it to 40, as the
    // digits cut off below can never make a half of the last digit.
    int k = std::max(0, digitsOf(v) + 42 - digitsOf(u));
    mulPow10(u, k);
    return M::make(divBig(u, v), (long long)m_exponent - k - o.m_exponent, m_negative != o.m_negative);
}

Decimal Decimal::rounded(int decimals, bool truncate) const {
    if (m_size == 0 || m_exponent >= -decimals) return *this;
    Big c = M::coefficient(*this);
    int drop = -decimals - m_exponent;
    int nd = digitsOf(c);
    if (drop > nd) return Decimal();
    bool up = !truncate && digitAt(c, drop - 1) >= 5;
    dropDigits(c, drop);
    if (up) {
        Big one;
        one.push(1);
        addBig(c, one);
    }
    return M::make(c, -(long long)decimals, m_negative);
}

int Decimal::compare(const Decimal& o) const {
    int sa = sign(), sb = o.sign();
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    int pa = magnitude(), pb = o.magnitude();
    int c;
    if (pa != pb) {
        c = pa < pb ? -1 : 1;
    } else {
        int e = std::min(m_exponent, o.m_exponent);
        Big a = M::coefficient(*this), b = M::coefficient(o);
        mulPow10(a, m_exponent - e);
        mulPow10(b, o.m_exponent - e);
        c = compareBig(a, b);
    }
    return sa < 0 ? -c : c;
}

namespace {
constexpr char kBlobTag[2] = {'\0', '\xD7'};
}

std::string Decimal::blob() const {
    std::string s(kBlobTag, 2);
    s += m_negative ? '-' : '+';
    s += coefficientText(M::coefficient(*this));
    s += 'e';
    s += std::to_string(m_exponent);
    return s;
}

std::optional<Decimal> Decimal::fromBlob(const void* data, std::size_t size) {
    auto p = static_cast<const char*>(data);
    if (size < 5 || size > 80 || p[0] != kBlobTag[0] || p[1] != kBlobTag[1]) return std::nullopt;
    return parse(std::string_view(p + 2, size - 2));
}

std::string Decimal::sortKey() const {
    if (m_size == 0) return std::string(1, '\x80');
    std::string digits = coefficientText(M::coefficient(*this));
    unsigned e = unsigned(magnitude() + 512);
    std::string k;
    if (!m_negative) {
        k += '\x81';
        k += char(e >> 8);
        k += char(e & 0xFF);
        k += digits;
    } else {
        e = 0xFFFF - e;
        k += '\x7F';
        k += char(e >> 8);
        k += char(e & 0xFF);
        for (char d : digits) k += char('0' + ('9' - d));
        k += '\xFF';
    }
    return k;
}

std::optional<Decimal> Decimal::fromSortKey(const void* data, std::size_t size) {
    auto p = static_cast<const unsigned char*>(data);
    if (size == 1 && p[0] == 0x80) return Decimal();
    if (size < 4 || (p[0] != 0x81 && p[0] != 0x7F)) return std::nullopt;
    bool negative = p[0] == 0x7F;
    unsigned e = unsigned(p[1]) << 8 | p[2];
    if (negative) e = 0xFFFF - e;
    std::string digits;
    for (std::size_t i = 3; i < size - (negative ? 1 : 0); ++i) digits += negative ? char('9' - (p[i] - '0')) : char(p[i]);
    int magnitude = int(e) - 512;
    std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(magnitude - int(digits.size()) + 1);
    return parse(text);
}

Decimal::Storage Decimal::storage() const {
    if (isInteger() && toInt64()) return Storage::Integer;
    int nd = digits();
    if (nd <= 15) return Storage::Real;  // any 15 digits come back from a double
    if (nd <= 17 && fromDouble(toDouble()).compare(*this) == 0) return Storage::Real;
    return Storage::Blob;
}

}  // namespace suitedb
