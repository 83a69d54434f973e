/*
 * Converts between ISBN-10 and ISBN-13 and tests EAN-13 check digits. Both conversions drop
 * hyphens and blanks first and then rely on ean13CheckDigit, whose -1 for malformed text leads
 * them to return an empty string. No state is kept between calls.
 */
#include "datamodule/Isbn.h"

namespace dm {

namespace {

// QChar::isDigit would also accept digits of other scripts, for which digitValue gives no value
// from 0 to 9.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int digitValue(QChar c)
{
    return c.unicode() - '0';
}

// The characters of an ISBN as typed, without its hyphens and blanks.
QString isbnCharacters(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (c != QLatin1Char('-') && !c.isSpace())
            kept += c;
    return kept;
}

}  // namespace

int ean13CheckDigit(QStringView twelveDigits)
{
    if (twelveDigits.size() != 12)
        return -1;
    int sum = 0;
    for (qsizetype i = 0; i < 12; ++i) {
        const QChar c = twelveDigits[i];
        if (!isAsciiDigit(c))
            return -1;
        sum += digitValue(c) * (i % 2 == 0 ? 1 : 3);
    }
    // For 978030640615 the sum is 93 and the digit 7. The outer modulo turns the 10 of a sum
    // ending in 0 into 0.
    return (10 - sum % 10) % 10;
}

bool isValidEan13(QStringView barcode)
{
    return barcode.size() == 13 && isAsciiDigit(barcode[12]) &&
           ean13CheckDigit(barcode.first(12)) == digitValue(barcode[12]);
}

QString ConvertIsbn13To10(const QString& text)
{
    const QString digits = isbnCharacters(text);
    if (digits.size() != 13 || !digits.startsWith(QLatin1String("978")) || !isValidEan13(digits))
        return {};
    const QString isbnDigits = digits.mid(3, 9);
    int sum = 0;
    // The weights run from 10 down to 2: 030640615 gives 130, remainder 9 and check digit 2.
    for (qsizetype i = 0; i < 9; ++i)
        sum += static_cast<int>(10 - i) * digitValue(isbnDigits[i]);
    const int remainder = sum % 11;
    const QString check = remainder == 1   ? QStringLiteral("X")
                          : remainder == 0 ? QStringLiteral("0")
                                           : QString::number(11 - remainder);
    return isbnDigits + check;
}

QString ConvertIsbn10To13(const QString& text)
{
    const QString isbn = isbnCharacters(text);
    if (isbn.size() != 10)
        return {};
    // The old check character is tested for its form, not recomputed.
    const QChar last = isbn[9];
    if (!isAsciiDigit(last) && last != QLatin1Char('X') && last != QLatin1Char('x'))
        return {};
    const QString twelve = QStringLiteral("978") + isbn.first(9);
    // This also catches a non-digit among the first nine characters.
    const int check = ean13CheckDigit(twelve);
    if (check < 0)
        return {};
    return twelve + QString::number(check);
}

}  // namespace dm
