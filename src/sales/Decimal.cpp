/*
 * Does fixed-point arithmetic on a whole number of ten-thousandths, so sums of money and
 * quantities do not pick up binary fractions. Text and doubles are turned into units on the way
 * in, and products and quotients are formed in 128 bits before they return to 64. Wherever digits
 * are dropped, a half goes away from zero, for negative values too.
 */
#include "sales/Decimal.h"

#include "datamodule/Rounding.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace sales {

namespace {

// 128 bits hold the product of two values exactly.
__extension__ using Wide = __int128;

// Beyond this the columns (numeric(18,4)) cannot hold the value anyway.
constexpr double Limit = 1e14;

// a / b rounded half away from zero (b > 0).
std::int64_t divideRounded(std::int64_t a, std::int64_t b)
{
    // Division truncates toward zero and the rest has the sign of a, so its size is compared with
    // half of b. For -12350 / 100 the quotient is -123 and the rest -50, which gives -124.
    const std::int64_t quotient = a / b;
    const std::int64_t rest = a % b;
    if (2 * std::llabs(rest) >= b)
        return quotient + (a < 0 ? -1 : 1);
    return quotient;
}

}  // namespace

Decimal Decimal::fromDouble(double value)
{
    // Below the limit the units stay under 1e18 and fit 64 bits. NaN, infinity and larger values
    // give a default Decimal, so the caller cannot tell them from that value.
    if (!std::isfinite(value) || std::fabs(value) >= Limit)
        return {};
    // Rounded on its decimal value first, so 1.005 is 1.005 and not 1.00499999...
    const double rounded = dm::roundHalfAwayFromZero(value, Places);
    return fromUnits(std::llround(rounded * double(Scale)));
}

bool Decimal::parse(const QString& text, Decimal& value)
{
    // At most 14 whole digits, so the units cannot overflow. "5." and ".5" pass, while a lone sign
    // or point is refused below and leaves value untouched.
    static const QRegularExpression plain(
        QStringLiteral("^\\s*([-+]?)(\\d{0,14})(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return false;
    std::int64_t units = match.captured(2).toLongLong() * Scale;
    const QString fraction = match.captured(3);
    for (int i = 0; i < Places && i < fraction.size(); ++i) {
        std::int64_t digit = fraction[i].digitValue();
        // A digit is moved up to its place: in "1.2" the 2 counts as 2000 units.
        for (int j = i + 1; j < Places; ++j)
            digit *= 10;
        units += digit;
    }
    // The fifth decimal alone decides, and the carry runs through: 0.99995 is 9999 units and
    // becomes 10000, which is 1. The sign is applied afterwards, so negative values round away
    // from zero as well.
    if (fraction.size() > Places && fraction[Places].digitValue() >= 5)
        ++units;
    value = fromUnits(match.captured(1) == QLatin1String("-") ? -units : units);
    return true;
}

double Decimal::toDouble() const
{
    // Going through the text gives the double nearest to the decimal value.
    return toString().toDouble();
}

QString Decimal::toString() const
{
    const std::int64_t whole = std::llabs(m_units) / Scale;
    std::int64_t fraction = std::llabs(m_units) % Scale;
    QString text = QString::number(whole);
    if (fraction != 0) {
        // Padded to full width before the zeros are cut: 10500 units leave 500, which becomes
        // "0500" and then "05", so the text is 1.05.
        QString digits = QStringLiteral("%1").arg(fraction, Places, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return m_units < 0 ? QLatin1Char('-') + text : text;
}

Decimal Decimal::rounded(int decimals) const
{
    if (decimals >= Places)
        return *this;
    std::int64_t step = 1;
    // Two decimals give a step of 100 units, so -1.235 becomes -1.24. A negative count is taken as
    // 0.
    for (int i = std::max(decimals, 0); i < Places; ++i)
        step *= 10;
    return fromUnits(divideRounded(m_units, step) * step);
}

Decimal Decimal::times(const Decimal& other) const
{
    // Exact in 128 bits, then back to four places.
    const Wide product = static_cast<Wide>(m_units) * other.m_units;
    const Wide quotient = product / Scale;
    const Wide rest = product % Scale;
    Wide result = quotient;
    // The direction comes from the product because the quotient may be 0: -0.0001 times 0.5 is
    // -5000 before scaling, with quotient 0, and rounds to -0.0001.
    if (2 * (rest < 0 ? -rest : rest) >= Scale)
        result += product < 0 ? -1 : 1;
    return fromUnits(static_cast<std::int64_t>(result));
}

Decimal Decimal::dividedBy(const Decimal& other) const
{
    // Dividing by zero gives a default Decimal instead of failing.
    if (other.m_units == 0)
        return {};
    const Wide numerator = static_cast<Wide>(m_units) * Scale;
    const Wide divisor =
        other.m_units < 0 ? -static_cast<Wide>(other.m_units) : static_cast<Wide>(other.m_units);
    // The divisor is made positive for the rounding test and its sign is put back at the end. For
    // 2 / 3 the quotient is 6666 with rest 20000 against a divisor of 30000, so it rounds up to
    // 0.6667.
    const Wide sign = other.m_units < 0 ? -1 : 1;
    Wide quotient = numerator / divisor;
    const Wide rest = numerator % divisor;
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        quotient += numerator < 0 ? -1 : 1;
    return fromUnits(static_cast<std::int64_t>(quotient * sign));
}

}  // namespace sales
