/*
 * Spells a money amount in Chinese capital characters. FormatCapitalAmount turns the double into
 * decimal text, splits that into whole yuan and cents, rounds on the third decimal and hands the
 * whole part to integerText, which pairs digits with place units. Amounts that cannot be spelled
 * leave through refuse, which throws, so nothing after such a call runs.
 */
#include "datamodule/CapitalAmount.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace dm {

namespace {

// The index is the digit's value, so digits.at(5) is 伍; the order must stay.
const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Place units of up to 13 integer digits, the highest first; the last digit takes "元".
const QString units = QStringLiteral("万仟佰拾亿仟佰拾万仟佰拾元");
constexpr qint64 largestIntegerPart = 2147483647;

// The refusal as the clerk reads it after "…失败！原因：".
[[noreturn]] void refuse(double amount)
{
    const QString text = std::isfinite(amount)
                             ? QStringLiteral("金额[%1]超出了大写金额的范围！")
                                   .arg(QString::number(amount, 'f', 2))
                             : QStringLiteral("金额不是有效的数字！");
    throw std::out_of_range(text.toStdString());
}

bool isGroupUnit(QChar unit)
{
    return unit == u'元' || unit == u'万' || unit == u'亿';
}

// Works from the highest place down. A run of zeros leaves at most one 零, which is taken back if
// the run reaches a group unit. 1005 starts at units index 13 - 4 = 9 and grows as 壹仟, 壹仟零, 壹仟零,
// 壹仟零伍元.
QString integerText(qint64 value)
{
    const QString number = QString::number(value);
    const qsizetype first = units.size() - number.size();
    QString text;
    for (qsizetype k = 0; k < number.size(); ++k) {
        const int digit = number.at(k).digitValue();
        QChar digitChar = digits.at(digit);
        QChar unit = units.at(first + k);
        if (digit == 0 && (text.endsWith(u'零') || isGroupUnit(unit)))
            digitChar = QChar();
        if (digit == 0) {
            if (isGroupUnit(unit)) {
                if (text.endsWith(u'零'))
                    text.chop(1);
                // In 100000005 the whole 万 group is zero, so 万 is not written straight after 亿 and
                // the result is 壹亿零伍元.
                if ((unit == u'元' && text.endsWith(u'万')) ||
                    (unit == u'万' && text.endsWith(u'亿')))
                    unit = QChar();
            } else {
                unit = QChar();
            }
        }
        if (!digitChar.isNull())
            text += digitChar;
        if (!unit.isNull())
            text += unit;
    }
    if (text.size() == 1)  // only "元": no yuan to speak of
        text.clear();
    return text;
}

}  // namespace

QString FormatCapitalAmount(double amount)
{
    if (!std::isfinite(amount))
        refuse(amount);
    // Round on the decimal value, so that 1.005 becomes 1.01 and 0.995 becomes 1.00.
    const QString decimal = QString::number(std::fabs(amount), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = decimal.indexOf(QLatin1Char('.'));
    const QString integerDigits = point < 0 ? decimal : decimal.left(point);
    // The padding guarantees three places to read, even for an amount without a decimal point.
    const QString fraction =
        (point < 0 ? QString() : decimal.mid(point + 1)) + QStringLiteral("000");
    // The length is tested before the conversion because toLongLong answers 0 for text too long
    // for it. Ten digits at most also keep the index into units from going negative.
    if (integerDigits.size() > 10)
        refuse(amount);
    qint64 integer = integerDigits.toLongLong();
    int cents = fraction.left(2).toInt();
    if (fraction.at(2).digitValue() >= 5 && ++cents == 100) {
        cents = 0;
        ++integer;
    }
    // Tested after the carry, since 2147483647.995 only passes the limit once it is rounded up.
    if (integer > largestIntegerPart)
        refuse(amount);
    // An amount such as -0.001 rounds to zero and returns here, before 负 could be added.
    if (integer == 0 && cents == 0)
        return QStringLiteral("零元整");

    QString text = amount < 0 ? QStringLiteral("负") : QString();
    text += integerText(integer);
    if (cents < 10) {
        if (cents == 0)
            text += u'整';
        else
            text += QStringLiteral("零") + digits.at(cents) + u'分';
    } else {
        text += digits.at(cents / 10) + QStringLiteral("角");
        if (cents % 10 != 0)
            text += digits.at(cents % 10) + QStringLiteral("分");
    }
    return text;
}

}  // namespace dm
