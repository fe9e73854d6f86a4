#include "suitedb/decimal.h"

#include <charconv>
#include <cmath>

namespace suitedb {

namespace {

constexpr int kMaxScale = 38;
constexpr int128 kMax = (int128(1) << 126);  // headroom for one addition

int128 pow10(int n) {
    int128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

bool mulOverflows(int128 a, int128 b) {
    if (a == 0 || b == 0) return false;
    int128 absA = a < 0 ? -a : a;
    int128 absB = b < 0 ? -b : b;
    return absA > kMax / absB;
}

}  // namespace

void Decimal::normalize() {
    if (m_mantissa == 0) {
        m_scale = 0;
        return;
    }
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
}

std::optional<Decimal> Decimal::parse(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int128 mantissa = 0;
    int scale = 0;
    int digits = 0;
    int dropped = 0;  // integer digits beyond what the mantissa holds
    bool seenPoint = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digits;
        if (mantissa > kMax / 10) {
            if (!seenPoint) ++dropped;
            continue;  // beyond 38 significant digits: precision is lost
        }
        mantissa = mantissa * 10 + (c - '0');
        if (seenPoint) ++scale;
    }
    if (digits == 0) return std::nullopt;
    int exponent = dropped;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && text[i] == '+') ++i;
        int e = 0;
        auto [p, ec] = std::from_chars(text.data() + i, text.data() + n, e);
        if (ec != std::errc()) return std::nullopt;
        i = std::size_t(p - text.data());
        exponent += e;
    }
    if (i != n) return std::nullopt;
    scale -= exponent;
    while (scale < 0) {
        if (mantissa > kMax / 10) return std::nullopt;
        mantissa *= 10;
        ++scale;
    }
    while (scale > kMaxScale) {
        mantissa /= 10;
        --scale;
    }
    Decimal d(negative ? -mantissa : mantissa, scale);
    d.normalize();
    return d;
}

Decimal Decimal::fromDouble(double v) {
    if (!std::isfinite(v) || v == 0) return Decimal();
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest round-trip form
    auto d = parse(std::string(buf, res.ptr));
    return d ? *d : Decimal();
}

double Decimal::toDouble() const {
    if (m_scale == 0 && m_mantissa >= -(int128(1) << 53) && m_mantissa <= (int128(1) << 53))
        return double(m_mantissa);
    std::string s = toString();
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);  // correctly rounded, whatever the C locale
    return d;
}

std::optional<std::int64_t> Decimal::toInt64() const {
    if (m_scale != 0) return std::nullopt;
    if (m_mantissa > INT64_MAX || m_mantissa < INT64_MIN) return std::nullopt;
    return std::int64_t(m_mantissa);
}

std::string Decimal::toString() const {
    int128 m = m_mantissa < 0 ? -m_mantissa : m_mantissa;
    char buf[96];
    char* end = buf + sizeof buf;
    char* p = end;
    int written = 0;
    do {
        *--p = char('0' + int(m % 10));
        m /= 10;
        if (++written == m_scale) *--p = '.';
    } while (m != 0 || written < m_scale);
    if (*p == '.') *--p = '0';
    if (m_mantissa < 0) *--p = '-';
    return std::string(p, end);
}

std::optional<Decimal> Decimal::aligned(const Decimal& a, int scale) {
    if (mulOverflows(a.m_mantissa, pow10(scale - a.m_scale))) return std::nullopt;
    return Decimal(a.m_mantissa * pow10(scale - a.m_scale), scale);
}

std::optional<Decimal> Decimal::add(const Decimal& o) const {
    int scale = std::max(m_scale, o.m_scale);
    auto a = aligned(*this, scale);
    auto b = aligned(o, scale);
    if (!a || !b) return std::nullopt;
    Decimal r(a->m_mantissa + b->m_mantissa, scale);
    if (r.m_mantissa > kMax || r.m_mantissa < -kMax) return std::nullopt;
    r.normalize();
    return r;
}

std::optional<Decimal> Decimal::sub(const Decimal& o) const { return add(o.negated()); }

std::optional<Decimal> Decimal::mul(const Decimal& o) const {
    if (mulOverflows(m_mantissa, o.m_mantissa)) return std::nullopt;
    Decimal r(m_mantissa * o.m_mantissa, m_scale + o.m_scale);
    r.normalize();
    while (r.m_scale > kMaxScale) {  // beyond the precision kept: round toward zero
        r.m_mantissa /= 10;
        --r.m_scale;
    }
    return r;
}

int Decimal::compare(const Decimal& o) const {
    auto d = sub(o);
    if (d) return d->sign();
    double a = toDouble(), b = o.toDouble();
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace suitedb
