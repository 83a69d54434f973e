#pragma once

#include <QString>

namespace dm {

// The decimals the amount, quantity, balance and points columns keep (numeric(18,4)): a value
// kept at them is the one the database gives back, so a posting and its reversal cancel exactly.
inline constexpr int StoredDecimals = 4;

// The value rounded half away from zero to the given decimals on its decimal value: the shortest
// text that reads back as the same double, cut to 15 significant digits, is rounded, so 1.005
// gives 1.01, -1.005 gives -1.01 and 3 x 1.115 gives 3.35 (rounding the binary value would give
// 1.00 and 3.34). The result is the double nearest to the rounded decimal. Negative decimals
// count as 0. A result of zero is always +0. Infinities and NaN come back unchanged.
double roundHalfAwayFromZero(double value, int decimals);

// The text of a value as the range rule reads it: at most 15 significant digits, trailing zeros
// dropped, never in exponent form ("-" counted in its length); "-0" shows as "0".
QString rangeText(double value);

// True when the value is too long for the stored columns: its range text has no "." and is longer
// than 10 characters, or has a "." and is longer than 12. Infinities and NaN are out of range.
bool isOutOfRange(double value);

// The value rounded to 2 decimals. Out of range it shows "[caption]的值[text]超出允许范围！"
// (caption "提示", OK) and gives 0.
double RoundMoney(const QString& caption, double value);

// Decimal places of a setting (Default.ini JD, GG_TB_XS.XSW) within those the stored numbers
// keep, 0 to 4: a damaged or hand-edited setting cannot ask for more.
int BoundedDecimalPlaces(int places);

// The value rounded to the given decimals (0 to 4 in use). Out of range it gives 0, showing the
// message of RoundMoney only when a caption is given.
double RoundToDigits(int decimals, const QString& caption, double value);

}  // namespace dm
