#pragma once

#include <QString>
#include <QStringView>

namespace dm {

// The EAN-13 check digit of twelve digits (weights 1 and 3 from the left), -1 when the text is not
// twelve ASCII digits.
int ean13CheckDigit(QStringView twelveDigits);

// True for thirteen digits whose last one is their EAN-13 check digit.
bool isValidEan13(QStringView barcode);

// The ISBN-10 of a 13-character barcode: its characters 4 to 12 and their ISBN-10 check character
// ("X" for 10). Empty unless the trimmed text has exactly 13 characters, those nine being digits.
// The prefix is not checked: the goods register pairs any 13-character barcode with it.
QString ConvertIsbn13To10(const QString& text);

// The EAN-13 of an ISBN: dashes removed, "978" put in front unless already there, the first 12
// characters kept (so an ISBN-10 check character, "X" too, is dropped) and the EAN-13 check digit
// appended. Empty when fewer than 13 characters remain or one of the 12 is not a digit.
QString ConvertIsbn10To13(const QString& text);

}  // namespace dm
