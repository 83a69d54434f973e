#pragma once

#include <QDateTime>
#include <QString>

namespace data {

// Number formats of the original's display formats: '0' a digit always shown, '#' a digit shown
// when significant, '.' the decimal point, ',' thousands grouping, other characters and quoted
// text literal; up to three sections "positive;negative;zero". Rounds half away from zero on
// the shortest decimal text of the value, so 1.005 with "0.00" shows "1.01".
QString formatNumber(double value, const QString& format);

// Date formats of the original: yyyy, yy, m, mm (minutes after h or hh), mmm, mmmm, d, dd, ddd,
// dddd, h, hh, n, nn, s, ss, z, zzz, am/pm; letter case ignored; quoted text literal.
QString formatDateTime(const QDateTime& value, const QString& format);

}  // namespace data
