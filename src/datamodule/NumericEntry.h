#pragma once

#include <QString>
#include <QVariant>

namespace dm {

// A numeric field that typed text is entered into.
class EntryField {
public:
    virtual ~EntryField() = default;
    // Decimal places of the field.
    virtual int scale() const = 0;
    // The label named in messages when the caller gives no caption.
    virtual QString displayLabel() const = 0;
    // Stores a value; a null QVariant stores null. Must not run the field's typed-text hook again.
    virtual void store(const QVariant& value) = 0;
};

// Entry of a decimal number: an empty text stores null; a valid text stores its value. A text
// that is not a number, or whose integer part (sign included) is longer than 12 - scale, or whose
// decimal part is longer than the scale, shows its message (caption "提示", OK), naming the
// caption or, when it is empty, the field's label, and leaves the field as it was. Answers
// whether something was stored.
bool SetDecimalField(EntryField& field, const QString& text, const QString& caption);

// The checks of SetDecimalField without storing: true after showing the message, false for an
// empty or valid text.
bool IsBadDecimalText(const EntryField& field, const QString& text, const QString& caption);

// Entry of an integer: an empty text stores null; a text that is not an integer, or is longer
// than 10 characters or beyond 32 bits, shows its message and leaves the field. Answers whether
// something was stored.
bool SetIntegerField(EntryField& field, const QString& text, const QString& caption);

// True when the text converts to a finite number; false for an empty text.
bool IsNumeric(const QString& text);

// The text's integer value; 0 for an empty or non-integer text.
int StrToIntOrZero(const QString& text);

// Typed into a barcode box: a number with "." of at most 12 characters is a price ...
bool IsDecimalInput(const QString& text);
// ... and "+" followed by a number of at most 12 characters is a quantity.
bool IsPlusInput(const QString& text);

// The value with the given decimals (rounded half away from zero on its decimal value) in a field
// of the given width, leading blanks removed; empty for 0 unless force is set.
QString FormatNumber(int width, int decimals, bool force, double value);

}  // namespace dm
