/*
 * Turns typed text into stored numbers and numbers back into text. The two setters check a text in
 * full before they touch the field, so a refused entry shows one message and leaves the old value
 * standing. SetDecimalField and IsBadDecimalText share decimalTextProblem, which picks the message
 * without showing it, so both refuse the same texts. The remaining functions show no message and
 * answer by their result alone.
 */
#include "datamodule/NumericEntry.h"

#include "datamodule/Rounding.h"
#include "platform/prompts/Prompter.h"

#include <cmath>
#include <limits>
#include <optional>

namespace dm {

namespace {

std::optional<double> toNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void showEntryMessage(const char* pattern, const EntryField& field, const QString& text,
                      const QString& caption)
{
    const QString name = caption.isEmpty() ? field.displayLabel() : caption;
    // Both values go in with one arg call, so a "%1" inside the label or the typed text is shown
    // as it is and not replaced.
    ui::warn(QString::fromUtf8(pattern).arg(name, text), QStringLiteral("提示"));
}

// The message pattern for a bad decimal text, or none when the text is valid.
const char* decimalTextProblem(const EntryField& field, const QString& text)
{
    const std::optional<double> value = toNumber(text);
    if (!value)
        return "[%1]的值[%2]不是合法的数字！";
    // "1e308" is short but no short number: its digits are counted as written out.
    const QString digits = text.contains(QLatin1Char('e'), Qt::CaseInsensitive)
                               ? rangeText(*value)
                               : text;
    const int scale = field.scale();
    // Length is counted in characters, so a sign takes up one place of the integer part. At scale
    // 2 the integer part may have 10: "1234567890.12" passes, while "-1234567890" counts 11 and is
    // refused.
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const qsizetype integerDigits = point < 0 ? digits.size() : point;
    const qsizetype decimalDigits = point < 0 ? 0 : digits.size() - point - 1;
    if (decimalDigits > scale)
        return "对于[%1]的值[%2],其小数部分超出允许范围！";
    if (integerDigits > 12 - scale)
        return "对于[%1]的值[%2],其整数部分超出允许范围！";
    return nullptr;
}

}  // namespace

bool SetDecimalField(EntryField& field, const QString& typed, const QString& caption)
{
    // Blanks around a pasted number are no digits of it.
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        field.store(QVariant());
        return true;
    }
    if (const char* problem = decimalTextProblem(field, text)) {
        showEntryMessage(problem, field, text, caption);
        return false;
    }
    // The conversion has a value here, because decimalTextProblem returns null only after toNumber
    // succeeded on the same text.
    field.store(*toNumber(text));
    return true;
}

bool IsBadDecimalText(const EntryField& field, const QString& typed, const QString& caption)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return false;
    if (const char* problem = decimalTextProblem(field, text)) {
        showEntryMessage(problem, field, text, caption);
        return true;
    }
    return false;
}

bool SetIntegerField(EntryField& field, const QString& text, const QString& caption)
{
    if (text.isEmpty()) {
        field.store(QVariant());
        return true;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        showEntryMessage("[%1]的值[%2]不是合法的整数！", field, text, caption);
        return false;
    }
    // Parsing in 64 bits lets a number just past int reach this message. Both tests count:
    // "9999999999" has ten characters but exceeds int, and "00000000001" is only 1 but has eleven.
    if (text.size() > 10 || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        showEntryMessage("[%1]的值[%2]超出允许范围！", field, text, caption);
        return false;
    }
    field.store(static_cast<int>(value));
    return true;
}

bool IsNumeric(const QString& text)
{
    return toNumber(text).has_value();
}

int StrToIntOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

bool IsDecimalInput(const QString& text)
{
    return text.contains(QLatin1Char('.')) && text.size() <= 12 && IsNumeric(text);
}

bool IsPlusInput(const QString& text)
{
    if (!text.startsWith(QLatin1Char('+')))
        return false;
    const QString rest = text.mid(1);
    return rest.size() <= 12 && IsNumeric(rest);
}

QString FormatNumber(int width, int decimals, bool force, double value)
{
    // Only an exact zero is blank, as the test comes before rounding: 0.001 with two decimals
    // gives "0.00".
    if (value == 0.0 && !force)
        return {};
    return QString::asprintf("%*.*f", width, decimals, roundHalfAwayFromZero(value, decimals))
        .trimmed();
}

}  // namespace dm
