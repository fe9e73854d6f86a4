// Exact decimal numbers, as Oracle's NUMBER holds them.
//
// A value is a sign, a coefficient of up to 40 decimal digits and a power of
// ten. Like NUMBER, which keeps 20 base-100 digits, every result is rounded
// (half away from zero) to 20 digit pairs counted from its leading pair: 39
// or 40 significant digits, so at least 38. Magnitudes from 1e-130 up to
// below 1e126 are kept; a smaller result is 0 and a larger one raises
// ORA-01426 (numeric overflow), as do operations whose result would be.
//
// Storage in the SQLite file (see contract.h): an integer that fits 64 bits
// is an SQLite integer, a value that the shortest text of a double gives
// back exactly is that double, and any other value is a small blob (blob()).
// Each value has exactly one stored form, so SQLite's equality is the
// numbers' equality; ordering across the forms goes through sortKey().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace suitedb {

class Decimal {
public:
    static constexpr int kLimbs = 5;  // base 10^9: 45 digits, room for 40

    Decimal() = default;  // zero
    static Decimal fromInt(std::int64_t v);
    static Decimal fromDouble(double v);  // the shortest decimal that gives v back; 0 for inf and nan
    // Plain decimal text: optional sign, digits, optional "." and digits,
    // optional exponent, "." as separator. Nothing for anything else; a value
    // beyond the range raises ORA-01426, one below it is 0.
    static std::optional<Decimal> parse(std::string_view text);

    double toDouble() const;  // nearest double
    // Integral value when it fits 64 bits and has no fraction.
    std::optional<std::int64_t> toInt64() const;
    std::string toString() const;      // plain notation, "." as separator, no trailing zeros
    std::string toScientific() const;  // "1.5E+100", "-2E-131": fewest digits

    bool isZero() const { return m_size == 0; }
    int sign() const { return m_size == 0 ? 0 : (m_negative ? -1 : 1); }
    bool isInteger() const { return m_size == 0 || m_exponent >= 0; }
    int digits() const;     // significant digits, 0 for zero
    int magnitude() const;  // power of ten of the leading digit; 0 for zero
    int exponent() const { return m_exponent; }  // power of ten of the last digit

    // Oracle's rounding of every result; ORA-01426 on overflow.
    Decimal add(const Decimal& o) const;
    Decimal sub(const Decimal& o) const { return add(o.negated()); }
    Decimal mul(const Decimal& o) const;
    Decimal div(const Decimal& o) const;  // ORA-01476 for a zero divisor
    // ROUND (half away from zero) or TRUNC to `decimals` places, negative
    // to tens, hundreds...
    Decimal rounded(int decimals, bool truncate) const;
    Decimal negated() const {
        Decimal r = *this;
        if (m_size) r.m_negative = !m_negative;
        return r;
    }
    Decimal abs() const {
        Decimal r = *this;
        r.m_negative = false;
        return r;
    }

    int compare(const Decimal& o) const;  // -1, 0, 1
    bool operator==(const Decimal& o) const { return compare(o) == 0; }

    // The blob that stores a value no integer or double holds; recognised
    // by its first bytes, never taken for other binary data of a number
    // column.
    std::string blob() const;
    static std::optional<Decimal> fromBlob(const void* data, std::size_t size);
    // Bytes that sort as the numbers do (memcmp), for ORDER BY, MIN and MAX
    // over numbers that may be stored in different forms.
    std::string sortKey() const;
    static std::optional<Decimal> fromSortKey(const void* data, std::size_t size);

    // The form a value takes in the file.
    enum class Storage { Integer, Real, Blob };
    Storage storage() const;

private:
    friend struct DecimalMath;
    bool m_negative = false;
    std::uint8_t m_size = 0;        // limbs in use; 0 for zero
    int m_exponent = 0;             // value = coefficient * 10^exponent
    std::uint32_t m_limbs[kLimbs] = {};  // coefficient, least significant first
};

}  // namespace suitedb
