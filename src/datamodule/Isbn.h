#pragma once

#include <QString>
#include <QStringView>

namespace dm {

// The EAN-13 check digit of twelve digits (weights 1 and 3 from the left), -1 when the text is not
// twelve ASCII digits.
int ean13CheckDigit(QStringView twelveDigits);

// True for thirteen digits whose last one is their EAN-13 check digit.
bool isValidEan13(QStringView barcode);

// The ISBN-10 of an ISBN-13 (hyphens and blanks ignored): its digits 4 to 12 and their ISBN-10
// check character ("X" for 10). Only thirteen digits starting "978" with a valid EAN-13 check
// digit have one; anything else (an ISBN-13 of 979, the EAN-13 of other goods) gives empty.
QString ConvertIsbn13To10(const QString& text);

// The EAN-13 of an ISBN-10 (hyphens and blanks ignored): "978", its first nine digits and the
// EAN-13 check digit. Empty unless there are exactly nine digits and a digit or "X" after them,
// whatever they start with (an ISBN-10 of the 978 group is an ISBN-10 too).
QString ConvertIsbn10To13(const QString& text);

}  // namespace dm
