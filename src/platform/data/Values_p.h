#pragma once

#include "platform/data/Field.h"

#include <QString>
#include <QVariant>

// Value helpers shared by fields, filters, sorting and locating. The compare helpers read the
// stored values in place and allocate nothing for values of the field's own kind.
namespace data::values {

// Converts a value to a field kind: null stays null; ok is false when it does not convert.
QVariant convert(const QVariant& value, FieldKind kind, bool* ok);
// A value read from a database: like convert, but a value that does not convert is kept as read.
QVariant fromDatabase(const QVariant& value, FieldKind kind);

// Text of a value: "" for null, doubles in their shortest form up to 15 digits, date-times as
// "yyyy-MM-dd hh:mm:ss", booleans as "True"/"False".
QString text(const QVariant& value);
QString shortestNumber(double value);
// Text fields hold 'T'/'F' flags; these count as true.
bool textIsTrue(const QString& text);
bool isNumberType(const QVariant& value);
double number(const QVariant& value);

// Order of two values of one kind: negative, 0 or positive. Null sorts first; text ignores
// letter case.
int compare(const QVariant& a, const QVariant& b, FieldKind kind);
int compareCaseless(QStringView a, QStringView b);
// Equal as stored (a change of value).
bool same(const QVariant& a, const QVariant& b);

// Case-insensitive LIKE with % (or *) for any run and _ for one character. The pattern must be
// case-folded already.
bool like(QStringView value, QStringView foldedPattern);

}  // namespace data::values
