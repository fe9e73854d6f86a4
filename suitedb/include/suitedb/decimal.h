// Exact decimal numbers for amounts.
//
// The database stores numbers as SQLite integers or doubles. A double is read
// as the shortest decimal text that round-trips to it (0.1 is 1/10, not
// 0.1000000000000000055...), so sums and differences of amounts are exact:
// 0.10 + 0.20 - 0.30 is exactly zero. The mantissa is a 128-bit integer with
// a decimal scale; an operation whose result does not fit reports overflow and
// the caller falls back to double arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace suitedb {

__extension__ typedef __int128 int128;

class Decimal {
public:
    Decimal() = default;
    static Decimal fromInt(std::int64_t v) { return Decimal(v, 0); }
    static Decimal fromDouble(double v);  // shortest round-trip decimal of v
    // Plain decimal text: optional sign, digits, optional "." and digits,
    // optional exponent. Returns nothing for anything else.
    static std::optional<Decimal> parse(const std::string& text);

    double toDouble() const;  // nearest double
    // Integral value when it fits 64 bits and has no fraction.
    std::optional<std::int64_t> toInt64() const;
    std::string toString() const;  // plain notation, "." as separator, no trailing zeros

    bool isZero() const { return m_mantissa == 0; }
    int sign() const { return m_mantissa < 0 ? -1 : (m_mantissa > 0 ? 1 : 0); }

    // Each returns nothing on overflow.
    std::optional<Decimal> add(const Decimal& o) const;
    std::optional<Decimal> sub(const Decimal& o) const;
    std::optional<Decimal> mul(const Decimal& o) const;
    Decimal negated() const { return Decimal(-m_mantissa, m_scale); }

    int compare(const Decimal& o) const;  // -1, 0, 1

    int128 mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }

private:
    Decimal(int128 mantissa, int scale) : m_mantissa(mantissa), m_scale(scale) {}
    void normalize();
    static std::optional<Decimal> aligned(const Decimal& a, int scale);

    int128 m_mantissa = 0;  // value = mantissa / 10^scale
    int m_scale = 0;          // 0..38
};

}  // namespace suitedb
