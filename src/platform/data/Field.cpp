/*
 * Reads the dataset's current row as typed values or text and sends new values back to it. A field
 * keeps settings but no value: reads go through Dataset::cell() or originalCell() with m_index,
 * and the setters end in Dataset::writeCell() by way of setValue(), unless a set-text hook takes
 * over. For null the number getters give 0 and asBool() gives false instead of an error.
 */
#include "platform/data/Field.h"

#include "platform/data/Dataset.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/Values_p.h"
#include "platform/db/Dialect.h"

#include <cmath>

namespace data {

Field::Field(Dataset* dataset, const QString& name, FieldKind kind, bool added)
    : m_dataset(dataset), m_name(name), m_kind(kind), m_added(added)
{
}

int Field::width() const
{
    // A width set by hand wins. An added field has no database column to ask about, so it reports
    // its own width, even 0.
    return m_width > 0 || m_added ? m_width : m_dataset->columnWidth(*this);
}

QString Field::leftCharacters(const QString& text, int width)
{
    // Width 2 on an "a", an emoji and a "b" stops at end 3: one unit for the letter, two for the
    // surrogate pair.
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < width; ++count) {
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() &&
            text.at(end + 1).isLowSurrogate())
            end += 2;
        else
            ++end;
    }
    // A half character the text was cut at before cannot be stored.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QVariant Field::value() const
{
    return m_dataset->cell(m_index);
}

QVariant Field::oldValue() const
{
    return m_dataset->originalCell(m_index);
}

QString Field::asString() const
{
    return values::text(m_dataset->cell(m_index));
}

QString Field::displayText() const
{
    return textOf(m_dataset->cell(m_index));
}

QString Field::textOf(const QVariant& value) const
{
    if (value.isNull())
        return {};
    if (m_displayFormat.isEmpty())
        return values::text(value);
    switch (m_kind) {
        case FieldKind::Integer:
        case FieldKind::Float:
            // A value whose type doesn't fit the field's kind falls through to its plain text
            // instead of being forced into the format.
            if (values::isNumberType(value))
                return formatNumber(values::number(value), m_displayFormat);
            break;
        case FieldKind::DateTime:
            if (value.typeId() == QMetaType::QDateTime)
                return formatDateTime(value.toDateTime(), m_displayFormat);
            break;
        default:
            break;
    }
    return values::text(value);
}

int Field::asInt() const
{
    return int(asLongLong());
}

qlonglong Field::asLongLong() const
{
    const QVariant& value = m_dataset->cell(m_index);
    if (value.isNull())
        return 0;
    // Taken before the double path, since a double holds every whole number exactly only up to
    // 2^53. Other numbers round half away from zero: 2.5 gives 3, -2.5 gives -3.
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (values::isNumberType(value))
        return std::llround(values::number(value));
    bool ok = false;
    const QVariant converted = values::convert(value, FieldKind::Integer, &ok);
    return ok ? converted.toLongLong() : 0;
}

double Field::asDouble() const
{
    const QVariant& value = m_dataset->cell(m_index);
    if (value.isNull())
        return 0;
    if (values::isNumberType(value))
        return values::number(value);
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

bool Field::asBool() const
{
    const QVariant& value = m_dataset->cell(m_index);
    if (value.isNull())
        return false;
    // QVariant::toBool() takes any text but "", "0" and "false" as true, so a stored "F" needs
    // this path.
    if (value.typeId() == QMetaType::QString)
        return values::textIsTrue(value.toString());
    if (values::isNumberType(value))
        return values::number(value) != 0;
    return value.toBool();
}

QDateTime Field::asDateTime() const
{
    return db::toDateTime(m_dataset->cell(m_index));
}

QByteArray Field::asBytes() const
{
    const QVariant& value = m_dataset->cell(m_index);
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    return value.toByteArray();
}

void Field::setValue(const QVariant& value)
{
    m_dataset->writeCell(*this, value);
}

void Field::setAsString(const QString& text)
{
    // Empty text can't convert to a number or date, so it means null there; text and memo fields
    // pass it on as it is.
    if (text.isEmpty() && m_kind != FieldKind::Text && m_kind != FieldKind::Memo)
        setValue(QVariant());
    else
        setValue(text);
}

void Field::setAsBool(bool value)
{
    switch (m_kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            // The letters must suit values::textIsTrue(), through which asBool() reads them back.
            setValue(value ? QStringLiteral("T") : QStringLiteral("F"));
            break;
        case FieldKind::Integer:
        case FieldKind::Float:
            setValue(value ? 1 : 0);
            break;
        default:
            setValue(value);
    }
}

void Field::setText(const QString& text)
{
    // The hook replaces the default: if it sets nothing, the field keeps its value.
    if (m_setTextHook)
        m_setTextHook(*this, text);
    else
        setAsString(text);
}

}  // namespace data
