/*
 * Serves a report from two borrowed datasets and a callback, and turns dataset fields into table
 * columns. An unknown name or a missing row gives an invalid QVariant, while a known field holding
 * null gives an empty text, so a caller can tell the two apart. The column functions share no
 * state with the class.
 */
#include "platform/print/DatasetReportData.h"

#include "platform/data/Dataset.h"

namespace print {

DatasetReportData::DatasetReportData(const data::Dataset* head, const data::Dataset* lines)
    : m_head(head), m_lines(lines)
{
}

QVariant DatasetReportData::headValue(const QString& name) const
{
    const data::Field* field = m_head ? m_head->findField(name) : nullptr;
    // A head without a row answers as if the field did not exist, so no value is read from an
    // empty dataset.
    if (!field || m_head->isEmpty())
        return {};
    const QVariant value = field->value();
    return value.isNull() ? QVariant(QString()) : value;
}

int DatasetReportData::lineCount() const
{
    return m_lines ? m_lines->recordCount() : 0;
}

QVariant DatasetReportData::lineValue(int line, const QString& name) const
{
    const data::Field* field = m_lines ? m_lines->findField(name) : nullptr;
    if (!field || line < 0 || line >= lineCount())
        return {};
    const QVariant value = m_lines->valueAt(line, field->index());
    return value.isNull() ? QVariant(QString()) : value;
}

QVariant DatasetReportData::variable(const QString& name, int line) const
{
    return m_lookup ? m_lookup(name, line) : QVariant();
}

std::vector<TableColumn> tableColumnsOf(const data::Dataset& dataset)
{
    std::vector<TableColumn> columns;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const data::Field& field = dataset.fieldAt(i);
        if (field.isVisible() && field.kind() != data::FieldKind::Binary)
            columns.push_back(tableColumnOf(field));
    }
    return columns;
}

TableColumn tableColumnOf(const data::Field& field)
{
    TableColumn column;
    column.field = field.name();
    column.caption = field.displayLabel();
    if (field.isNumeric()) {
        column.align = HorizontalAlign::Right;
        // The field's own format wins over its scale: a Float of scale 2 gets 2 decimals only when
        // it has no display format.
        if (!field.displayFormat().isEmpty())
            column.numberFormat = field.displayFormat();
        else if (field.kind() == data::FieldKind::Float && field.scale() > 0)
            column.decimals = field.scale();  // else as the value comes: a sum has no scale
    } else if (field.kind() == data::FieldKind::DateTime) {
        // As the Excel export: the time only for date-time fields tagged so.
        if (!field.displayFormat().isEmpty())
            column.dateFormat = field.displayFormat();
        else if (field.tag() != 0)
            column.dateFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    }
    return column;
}

}  // namespace print
