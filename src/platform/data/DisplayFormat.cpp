/*
 * Turns numbers, dates and times into text by short format strings. formatNumber() splits its
 * format into sections, picks one by the sign of the value, has parsePattern() reduce it to counts
 * and literals, and lets applyPattern() lay out the rounded digits. formatDateTime() instead walks
 * its format once, letter run by letter run. shortDateText() and longDateTimeText() feed it the
 * formats kept for the whole process, so they follow the latest setProcessFormats() call.
 */
#include "platform/data/DisplayFormat.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace data {

namespace {

// Splits at ';' outside quotes.
QStringList sections(const QString& format)
{
    // The quotes stay in the parts, since parsePattern() needs them to tell literals from
    // placeholders. An empty format still gives one empty part, so callers can count on a first
    // section.
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// Digits of |value| rounded half up to `decimals` places on its shortest decimal text.
void roundedDigits(double value, int decimals, QString& integerDigits, QString& fraction)
{
    // Works on decimal text because scaling the double would bring in binary error. 1.005 with 2
    // places: whole "1", frac "005"; the third digit is 5, so "100" becomes "101" and splits into
    // "1" and "01".
    QString text = QLocale::c().toString(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    QString frac = point < 0 ? QString() : text.mid(point + 1);
    if (frac.size() > decimals) {
        const bool up = frac.at(decimals) >= u'5';
        frac.truncate(decimals);
        if (up) {
            QString digits = whole + frac;
            qsizetype i = digits.size() - 1;
            // Carries leftwards through nines. 9.995 with 2 places: "999" turns into "000" with no
            // digit left to raise, so a 1 goes in front, and "1000" splits into "10" and "00".
            while (i >= 0) {
                if (digits[i] == u'9') {
                    digits[i] = u'0';
                    --i;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                digits.prepend(u'1');
            whole = digits.left(digits.size() - decimals);
            frac = digits.right(decimals);
        }
    }
    while (frac.size() < decimals)
        frac += u'0';
    integerDigits = whole;
    fraction = frac;
}

// One parsed section. "#,##0.0#" gives integerZeros 1, requiredDecimals 1, optionalDecimals 1 and
// grouping; a '#' before the point adds to no count.
struct NumberPattern {
    QString prefix;
    QString suffix;
    int integerZeros = 0;
    int requiredDecimals = 0;
    int optionalDecimals = 0;
    bool grouping = false;
    bool hasPlaceholder = false;
};

NumberPattern parsePattern(const QString& section)
{
    NumberPattern p;
    bool afterPoint = false;
    // The first digit placeholder or decimal point ends the prefix; literals after it go to the
    // suffix.
    bool seenPlaceholder = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPlaceholder ? p.suffix : p.prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            seenPlaceholder = true;
            p.hasPlaceholder = true;
            if (!p.suffix.isEmpty()) {
                // A literal between placeholders; keep it simple and drop it.
                p.suffix.clear();
            }
            if (afterPoint)
                (c == u'0' ? p.requiredDecimals : p.optionalDecimals) += 1;
            else if (c == u'0')
                ++p.integerZeros;
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            seenPlaceholder = true;
        } else if (c == u',' && !afterPoint) {
            p.grouping = true;
        } else {
            (seenPlaceholder ? p.suffix : p.prefix) += c;
        }
    }
    // '#' after '0' behind the point is still optional; '0' after '#' counts as required.
    return p;
}

QString applyPattern(double value, const NumberPattern& p, bool withSign)
{
    // A section of literals alone replaces the number, sign included.
    if (!p.hasPlaceholder)
        return p.prefix + p.suffix;
    const int decimals = p.requiredDecimals + p.optionalDecimals;
    QString whole;
    QString frac;
    roundedDigits(value, decimals, whole, frac);
    // Only zeros in optional places go: 1.5 with "0.0##" is rounded to "500" and cut to "5", while
    // 2 keeps one "0" for the required place.
    while (frac.size() > p.requiredDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    if (whole == QLatin1String("0") && p.integerZeros == 0)
        whole.clear();
    while (whole.size() < p.integerZeros)
        whole.prepend(u'0');
    // Runs after the zero padding, so padded zeros are grouped too: 7 with "0,000" becomes "0007",
    // then "0,007".
    if (p.grouping && whole.size() > 3) {
        QString grouped;
        const qsizetype n = whole.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += u',';
            grouped += whole[i];
        }
        whole = grouped;
    }
    QString body = frac.isEmpty() ? whole : whole + u'.' + frac;
    // A negative value that rounds to zeros gets no minus: -0.001 with "0.00" shows "0.00". Only
    // body is tested, so digits in a literal prefix don't count.
    bool zero = true;
    for (const QChar c : body)
        if (c >= u'1' && c <= u'9')
            zero = false;
    const bool negative = withSign && value < 0 && !zero;
    return (negative ? QStringLiteral("-") : QString()) + p.prefix + body + p.suffix;
}

}  // namespace

QString formatNumber(double value, const QString& format)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList parts = sections(format);
    // Takes exact zero only; 0.001 goes to the first section even where it rounds to 0. An empty
    // section also falls back to the first.
    if (value == 0 && parts.size() >= 3 && !parts.at(2).isEmpty())
        return applyPattern(value, parsePattern(parts.at(2)), false);
    // The negative section gets no automatic minus and must bring its own mark: -2.5 with
    // "0.00;(0.00)" shows "(2.50)".
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return applyPattern(value, parsePattern(parts.at(1)), false);
    return applyPattern(value, parsePattern(parts.at(0)), true);
}

QString formatDateTime(const QDateTime& value, const QString& format)
{
    if (!value.isValid())
        return {};
    if (format.isEmpty())
        return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDate date = value.date();
    const QTime time = value.time();
    const QLocale locale;
    QString out;
    bool lastWasHour = false;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto runOf = [&](QChar letter) {
        qsizetype j = i;
        while (j < n && format[j].toLower() == letter)
            ++j;
        return int(j - i);
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < n) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Tested before the single letters, or its m would be read as a month or minute. The hour
        // itself stays on the 24-hour clock.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        int run = 1;
        if (lower == u'y') {
            run = runOf(u'y');
            out += run <= 2 ? two(date.year() % 100) : QString::number(date.year());
        } else if (lower == u'm') {
            run = runOf(u'm');
            // In "yyyy-mm-dd hh:mm" the first mm follows the year and gives the month, the second
            // follows the hour and gives the minute. Three or more m's are a month name even after
            // an hour.
            if (lastWasHour && run <= 2)
                out += run == 2 ? two(time.minute()) : QString::number(time.minute());
            else if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += two(date.month());
            else if (run == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
        } else if (lower == u'd') {
            run = runOf(u'd');
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += two(date.day());
            else if (run == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (lower == u'h') {
            run = runOf(u'h');
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
        } else if (lower == u'n') {
            run = runOf(u'n');
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (lower == u's') {
            run = runOf(u's');
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
        } else if (lower == u'z') {
            run = runOf(u'z');
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
        } else {
            out += c;
            i += 1;
            continue;
        }
        // Only letter runs get here. Literals and am/pm continue above and keep the flag, so the
        // ':' in "hh:mm" doesn't part the minute from its hour.
        lastWasHour = lower == u'h';
        i += run;
    }
    return out;
}

namespace {

DateTimeFormats& currentFormats()
{
    // Built at first use, so the formats exist even for code that runs during static
    // initialisation.
    static DateTimeFormats formats;
    return formats;
}

}  // namespace

const DateTimeFormats& processFormats()
{
    return currentFormats();
}

void setProcessFormats(const DateTimeFormats& formats)
{
    currentFormats() = formats;
}

QString shortDateText(const QDate& date)
{
    // An invalid date makes an invalid date-time, which formatDateTime() turns into empty text.
    return formatDateTime(QDateTime(date, QTime(0, 0)), currentFormats().shortDate);
}

QString longDateTimeText(const QDateTime& value)
{
    return formatDateTime(value, currentFormats().longDate);
}

}  // namespace data
