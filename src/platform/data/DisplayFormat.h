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

// The process-wide date and time formats, in the formats above: the date separator, the short
// date ("yyyy-mm-dd"), the long date with its time ("yyyy-mm-dd hh:nn:ss") and the long time
// ("hh:nn:ss"). The start-up sets them before anything else; dates written into statement text
// and shown without a format of their own use them.
struct DateTimeFormats {
    QChar dateSeparator = u'-';
    QString shortDate = QStringLiteral("yyyy-mm-dd");
    QString longDate = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    QString longTime = QStringLiteral("hh:nn:ss");
};
const DateTimeFormats& processFormats();
void setProcessFormats(const DateTimeFormats& formats);
// A date in the short date format, a date-time in the long date format.
QString shortDateText(const QDate& date);
QString longDateTimeText(const QDateTime& value);

}  // namespace data
