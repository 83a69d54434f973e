/*
 * Two helpers for preparing datasets: one declares a field with its display settings, the other
 * writes a document head's summary from a stored caption.
 */
#include "datamodule/FormHelpers.h"

#include "platform/data/Dataset.h"
#include "platform/data/DisplayFormat.h"
#include "platform/db/Database.h"

namespace dm {

data::Field* AddField(data::Dataset& dataset, const QString& fieldName, const QString& caption,
                      bool visible, int displayWidth, int size, int kind)
{
    data::Field* field = nullptr;
    switch (kind) {
        case TextFieldKind:
            field = &dataset.addField(fieldName, data::FieldKind::Text, size);
            break;
        case IntegerFieldKind:
            field = &dataset.addField(fieldName, data::FieldKind::Integer);
            break;
        case DecimalFieldKind:
            field = &dataset.addField(fieldName, data::FieldKind::Float, 0, 4);
            break;
        case DateFieldKind:
            field = &dataset.addField(fieldName, data::FieldKind::DateTime);
            field->setDisplayFormat(data::processFormats().shortDate);
            break;
        case DateTimeFieldKind:
            field = &dataset.addField(fieldName, data::FieldKind::DateTime);
            // A size of exactly 10 selects the short date format; any other size, 0 included,
            // gives the long one.
            field->setDisplayFormat(size == 10 ? data::processFormats().shortDate
                                               : data::processFormats().longDate);
            break;
        default:
            // Returns before the dataset is touched, so the caller must test for null before using
            // the field.
            return nullptr;
    }
    field->setVisible(visible);
    // An empty caption or a width of 0 or less leaves the field's own default in place.
    if (!caption.isEmpty())
        field->setDisplayLabel(caption);
    if (displayWidth > 0)
        field->setDisplayWidth(displayWidth);
    return field;
}

void SetSummaryFromDocType(db::Database& database, const QString& shortName, data::Dataset& head,
                           const QString& extra)
{
    // The short name is bound, so its characters cannot change the statement.
    const QVariant fullName =
        database.scalar(QStringLiteral("select FullName from GG_PZ where ShortName like ?"),
                        {shortName + u'%'}, QStringLiteral("读取单据名称"));
    // Leaving before edit() keeps the head's state unchanged when no caption is found.
    if (!fullName.isValid())
        return;
    // A head already being edited or inserted stays as it is, with its pending values.
    if (!head.isEditing())
        head.edit();
    // For example "销售出库单" with extra "A" becomes "销售出库[A]", and "销售出库" without an extra.
    QString summary = fullName.toString().remove(QStringLiteral("单"));
    if (!extra.isEmpty())
        summary += u'[' + extra + u']';
    head.field(QStringLiteral("ZY")).setAsString(summary);
}

}  // namespace dm
