#pragma once

#include <QString>

#include <cstdint>

namespace sales {

// An exact decimal with the four places the amount and quantity columns store. Money is summed,
// compared and rounded in it, never as doubles: 299.99 stays below 300 and 0.1 + 0.2 is 0.3.
class Decimal {
public:
    static constexpr int Places = 4;
    static constexpr std::int64_t Scale = 10000;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : m_units(std::int64_t(whole) * Scale) {}
    // The double's decimal value (its shortest text) rounded half away from zero to four places;
    // NaN, infinities and values beyond the range give 0.
    static Decimal fromDouble(double value);
    // "12.5", "-3", "0.0001"; more than four places round half away from zero; none for a
    // text that is not a plain decimal number.
    static bool parse(const QString& text, Decimal& value);
    static constexpr Decimal fromUnits(std::int64_t units)
    {
        Decimal value;
        value.m_units = units;
        return value;
    }

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const;
    // The shortest text: "18", "-0.5", "299.99".
    QString toString() const;

    // Rounded half away from zero to `decimals` places (0 to 4; more keep the value).
    Decimal rounded(int decimals) const;
    // The integer part, towards zero.
    std::int64_t wholePart() const { return m_units / Scale; }
    bool isZero() const { return m_units == 0; }

    // The product and the quotient rounded half away from zero to four places (a zero divisor
    // gives 0).
    Decimal times(const Decimal& other) const;
    Decimal dividedBy(const Decimal& other) const;

    constexpr Decimal operator-() const { return fromUnits(-m_units); }
    constexpr Decimal operator+(const Decimal& other) const
    {
        return fromUnits(m_units + other.m_units);
    }
    constexpr Decimal operator-(const Decimal& other) const
    {
        return fromUnits(m_units - other.m_units);
    }
    Decimal& operator+=(const Decimal& other)
    {
        m_units += other.m_units;
        return *this;
    }
    Decimal& operator-=(const Decimal& other)
    {
        m_units -= other.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Decimal&) const = default;

private:
    std::int64_t m_units = 0;
};

// The same value with the four places of the columns, as a double to store.
inline double money(double value)
{
    return Decimal::fromDouble(value).toDouble();
}

}  // namespace sales
