/*
 * Prepares what a chart needs from a dataset: the fields that can be charted, one labelled value
 * per row, and the title. A name offered by the first function can serve as the value field of
 * ChartPoints.
 */
#include "admin/ChartData.h"

#include "platform/data/Dataset.h"

namespace admin {

ChartFields OfferedChartFields(const data::Dataset& dataset, const QString& preselected,
                               bool costHidden)
{
    static const QString costFields = QStringLiteral("[XSCB][XSML][XSMLL]");
    ChartFields result;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const data::Field& field = dataset.fieldAt(i);
        if (field.kind() != data::FieldKind::Float)
            continue;
        // The brackets force a whole-name match: a field XSM is looked up as "[XSM]", which is not
        // in the list, although the bare letters are.
        if (costHidden && costFields.contains(QLatin1Char('[') + field.name() + QLatin1Char(']'),
                                              Qt::CaseInsensitive))
            continue;
        // Taken before the append, the size is the index this field is about to get.
        if (field.name().compare(preselected, Qt::CaseInsensitive) == 0)
            result.selected = int(result.names.size());
        result.names << field.name();
        result.captions << QString(field.displayLabel()).remove(QLatin1Char('|'));
    }
    if (result.selected < 0 && !result.names.isEmpty())
        result.selected = 0;
    return result;
}

QList<ChartPoint> ChartPoints(data::Dataset& dataset, const QString& labelField,
                              const QString& valueField)
{
    QList<ChartPoint> points;
    const data::Field* label = dataset.findField(labelField);
    const data::Field* value = dataset.findField(valueField);
    if (!dataset.isOpen() || !label || !value)
        return points;
    // A null or non-numeric value converts to 0, so its row still gives a point.
    for (int row = 0; row < dataset.recordCount(); ++row)
        points.append({dataset.displayTextAt(row, label->index()),
                       dataset.valueAt(row, value->index()).toDouble()});
    return points;
}

QStringList ChartTypeTexts()
{
    return {QStringLiteral("柱状"), QStringLiteral("饼状"), QStringLiteral("曲线")};
}

QString ChartTitle(const QString& title, ChartType type)
{
    // The enum value is the index into the texts, so both must keep the same order.
    return title + ChartTypeTexts().at(int(type)) + QStringLiteral("图");
}

}  // namespace admin
