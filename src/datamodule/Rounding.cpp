#include "datamodule/Rounding.h"

#include "platform/prompts/Prompter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace dm {

namespace {

// A finite double as sign, decimal digits and exponent: value = 0.d1d2d3... x 10^pointAt.
struct DecimalDigits {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; empty for zero
    int pointAt = 0;     // how many of the digits stand before the decimal point
};

// precision < 0: the shortest digits that read back as the same double; else that many
// significant digits after the first (std::to_chars' scientific precision).
DecimalDigits decimalDigits(double value, int precision)
{
    char buffer[64];
    const auto result = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific)
                                      : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific, precision);
    const std::string text(buffer, result.ptr);

    DecimalDigits out;
    std::size_t at = 0;
    if (text[at] == '-') {
        out.negative = true;
        ++at;
    }
    const std::size_t exponentAt = text.find('e', at);
    for (std::size_t i = at; i < exponentAt; ++i) {
        if (text[i] != '.')
            out.digits += text[i];
    }
    const int exponent = std::stoi(text.substr(exponentAt + 1));
    out.pointAt = exponent + 1;

    while (!out.digits.empty() && out.digits.back() == '0')
        out.digits.pop_back();
    std::size_t leading = 0;
    while (leading < out.digits.size() && out.digits[leading] == '0')
        ++leading;
    out.digits.erase(0, leading);
    out.pointAt -= static_cast<int>(leading);
    return out;
}

// The double nearest to digits x 10^exponent.
double nearestDouble(bool negative, const std::string& digits, int exponent)
{
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    double result = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

void showOutOfRange(const QString& caption, double value)
{
    ui::warn(QStringLiteral("[%1]的值[%2]超出允许范围！").arg(caption, rangeText(value)),
             QStringLiteral("提示"));
}

}  // namespace

double roundHalfAwayFromZero(double value, int decimals)
{
    // From 10^15 on the 15 digits read hold no decimals to round.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return value;
    // A double reads as at most 17 digits, the first no further than 324 places after the point:
    // more places than 800 round nothing (and would overflow the count of digits to keep).
    decimals = std::clamp(decimals, 0, 800);
    DecimalDigits number = decimalDigits(value, -1);
    // Sums and products carry binary noise in the 16th and 17th digit (3 x 1.115 reads back as
    // 3.3449999999999998); beyond 15 significant digits the value is read at 15, as the range
    // rule reads it.
    if (number.digits.size() > 15)
        number = decimalDigits(value, 14);
    if (number.digits.empty())
        return 0.0;

    // Digits to keep: those before the point and `decimals` after it.
    const int keep = number.pointAt + decimals;
    if (keep >= static_cast<int>(number.digits.size())) {
        // No more decimals than asked; still read back from the digits, which may have been cut.
        return nearestDouble(number.negative, number.digits,
                             number.pointAt - static_cast<int>(number.digits.size()));
    }
    if (keep < 0)
        return 0.0;  // below a tenth of the last kept place

    std::string kept = number.digits.substr(0, static_cast<std::size_t>(keep));
    if (number.digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0)
            ++kept[static_cast<std::size_t>(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    if (kept.find_first_not_of('0') == std::string::npos)
        return 0.0;

    return nearestDouble(number.negative, kept, -decimals);
}

QString rangeText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const DecimalDigits number = decimalDigits(value, 14);
    if (number.digits.empty())
        return QStringLiteral("0");

    std::string text = number.negative ? "-" : "";
    const int count = static_cast<int>(number.digits.size());
    if (number.pointAt <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-number.pointAt), '0') + number.digits;
    } else if (number.pointAt >= count) {
        text += number.digits + std::string(static_cast<std::size_t>(number.pointAt - count), '0');
    } else {
        const auto point = static_cast<std::size_t>(number.pointAt);
        text += number.digits.substr(0, point) + "." + number.digits.substr(point);
    }
    return QString::fromStdString(text);
}

bool isOutOfRange(double value)
{
    if (!std::isfinite(value))
        return true;
    const QString text = rangeText(value);
    return text.contains(QLatin1Char('.')) ? text.size() > 12 : text.size() > 10;
}

int BoundedDecimalPlaces(int places)
{
    return std::clamp(places, 0, 4);
}

double RoundMoney(const QString& caption, double value)
{
    const double rounded = roundHalfAwayFromZero(value, 2);
    if (isOutOfRange(rounded)) {
        showOutOfRange(caption, rounded);
        return 0.0;
    }
    return rounded;
}

double RoundToDigits(int decimals, const QString& caption, double value)
{
    const double rounded = roundHalfAwayFromZero(value, decimals);
    if (isOutOfRange(rounded)) {
        if (!caption.isEmpty())
            showOutOfRange(caption, rounded);
        return 0.0;
    }
    return rounded;
}

}  // namespace dm
