#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace data {
class Dataset;
}

namespace ui {

enum class SortMarker { None, Ascending, Descending };

// What a column's footer cell shows.
enum class FooterValue { None, Sum, Text };

// One column of a DataGrid, bound to a dataset field by name. A title "a|b" shows "b" under a
// band "a" shared with the neighbouring columns whose titles start with the same "a|".
struct GridColumn {
    QString fieldName;
    QString title;
    int width = 0;            // pixels; 0 takes the field's display width in characters
    Qt::Alignment alignment;  // empty: numbers right, check boxes centred, the rest left
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    QColor titleColor;  // invalid: the palette's text colour
    bool visible = true;
    bool readOnly = false;
    // Shows a text field holding 'T'/'F' (or a boolean field) as a check box.
    bool checkBox = false;
    // Offers these texts in a drop-down editor; typing other text stays possible.
    QStringList pickList;
    // Gives the cell's line editor a "..." button; a click ends the edit and the grid sends
    // ellipsisClicked.
    bool ellipsisButton = false;
    // Shows the lookup dataset's result field for the key the field holds and offers the
    // lookup rows in a drop-down editor that writes the key back.
    data::Dataset* lookupDataset = nullptr;
    QString lookupKeyField;
    QString lookupResultField;
    FooterValue footerValue = FooterValue::None;
    QString footerText;
    QFont footerFont;
    SortMarker sortMarker = SortMarker::None;
};

// The width of `count` digits in the metrics' font, with room for a cell's margins.
inline int digitsWidth(const QFontMetrics& metrics, int count)
{
    return metrics.horizontalAdvance(QLatin1Char('0')) * count + 12;
}

// A column showing `field` under `title`, `width` pixels wide.
inline GridColumn columnOf(const QString& field, const QString& title, int width = 0,
                           bool readOnly = false)
{
    GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.width = width;
    column.readOnly = readOnly;
    return column;
}

}  // namespace ui
