#pragma once

#include <QString>

namespace dm {

// The amount in Chinese capital characters as written on cheques and invoices: 1005 gives
// "壹仟零伍元整", 12.05 "壹拾贰元零伍分", 0.5 "伍角", 0 "零元整", −3 "负叁元整". The amount is
// first rounded to two decimals (half away from zero, on its shortest decimal text). Throws
// std::out_of_range when the integer part exceeds 2147483647 or the amount is not a number, with
// a text to show the user.
QString FormatCapitalAmount(double amount);

}  // namespace dm
