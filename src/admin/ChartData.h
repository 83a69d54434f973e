#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace data {
class Dataset;
}

namespace admin {

enum class ChartType { Bar, Pie, Line };

// The value fields a chart offers: every floating-point field in field order, shown by its
// display name without "|"; with `costHidden` not XSCB, XSML or XSMLL. `selected` is the
// preselected field's index, else 0 (-1 when none is offered).
struct ChartFields {
    QStringList names;
    QStringList captions;
    int selected = -1;
};
ChartFields OfferedChartFields(const data::Dataset& dataset, const QString& preselected,
                               bool costHidden);

struct ChartPoint {
    QString label;
    double value = 0;
};
// One point per visible row; nothing when the dataset is closed or a field is missing. The
// cursor is back where it was.
QList<ChartPoint> ChartPoints(data::Dataset& dataset, const QString& labelField,
                              const QString& valueField);

// "柱状", "饼状", "曲线".
QStringList ChartTypeTexts();
// The title + the type's text + "图".
QString ChartTitle(const QString& title, ChartType type);

}  // namespace admin
