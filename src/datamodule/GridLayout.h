#pragma once

#include "platform/data/Field.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace data {
class Dataset;
}

namespace db {
class Database;
}

namespace dm {

// Title colour of the columns that windows make editable on a condition (QColor(Qt::blue)).
inline constexpr quint32 BlueTitleColor = 0xff0000ffu;

enum class ColumnSortMarker { None, Ascending, Descending };
enum class ColumnFooter { None, Sum, Text };

// The columns of a grid as the layout helpers see them; the widget side implements it over
// its grid, so the rules here run without widgets. Columns count from 0 in design order.
class GridColumns {
public:
    virtual ~GridColumns() = default;

    virtual data::Dataset* dataset() const = 0;
    virtual int columnCount() const = 0;
    // The field a column shows; null for a column without a data field.
    virtual data::Field* columnField(int column) const = 0;

    // Repaints wait between the two.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;

    virtual void setFrozenColumns(int count) = 0;
    virtual void setTitle(int column, const QString& title) = 0;
    virtual void setTitleRightAligned(int column) = 0;
    virtual void setWidth(int column, int width) = 0;
    virtual bool isVisible(int column) const = 0;
    virtual void setVisible(int column, bool visible) = 0;
    virtual void setReadOnly(int column, bool readOnly) = 0;
    // 0xAARRGGBB; 0 when the title has no colour of its own.
    virtual quint32 titleColor(int column) const = 0;
    virtual void setTitleColor(int column, quint32 colour) = 0;
    virtual ColumnSortMarker sortMarker(int column) const = 0;
    virtual void setSortMarker(int column, ColumnSortMarker marker) = 0;
    virtual void setFooter(int column, ColumnFooter footer, const QString& text) = 0;
    virtual void setFooterFont(int column, const QString& family, int pointSize) = 0;
    // One footer row, sums active, in the button face colour.
    virtual void showFooterRow() = 0;
};

// Widest column a saved layout gives.
inline constexpr int MaxColumnWidth = 2000;

// One column of an operator's saved layout of a grid (GG_TB_GS).
struct SavedColumn {
    QString DisplayName_Old;
    QString DisplayName_New;
    // None when the row holds no width; a width beyond 0 to MaxColumnWidth is brought within.
    std::optional<int> DisplayWidth;
    bool AllowDisplay = false;
};

// The operator's saved columns of a grid by XH, the column's index in the grid as designed; a row
// whose XH is no whole number from 0 up is left out. Database errors propagate.
std::map<int, SavedColumn> ReadSavedColumns(db::Database& database, const QString& operatorCode,
                                            const QString& gridName);

// Whether a column of `fieldName` is a cost column: one of "[JHJ][ZK_JH][CBJJ][KCJE][XSCB][XSML]
// [XSMLL]" or of the fields written "[NAME]" in `extraCostFields`.
bool IsCostColumn(const QString& fieldName, const QString& extraCostFields = {});

// Lays a grid out when its window opens it: the account set's decimal places for number
// fields, "yyyy-mm-dd" for dates, the goods attribute captions for SX01 to SX04; then, for a
// named grid, the operator's saved widths, captions and visibility (GG_TB_GS) and frozen
// columns (GG_TB_LS). Cost columns, and the fields written "[NAME]" in `extraCostFields`, are
// hidden when the session hides costs, whatever was saved. Works on the data module's
// connection and session; database errors propagate.
void ApplyGridLayout(GridColumns& grid, const QString& gridName,
                     const QString& extraCostFields = {});

// For datasets shown outside grids: number fields get "0.00" as display and edit format, or
// the decimals GG_TB_XS gives them (and that scale); SX01 to SX04 the attribute captions.
void ApplyNumericFormats(data::Dataset& dataset);

// Every column whose field name occurs in `fieldNames` gets the read-only flag and the title
// colour.
void SetColumnsReadOnly(GridColumns& grid, const QString& fieldNames, bool readOnly,
                        quint32 titleColor);
// Every column with a blue title gets the read-only flag.
void SetBlueColumnsReadOnly(GridColumns& grid, bool readOnly);

// Shows the price columns the caller lists (with their discounts) and hides the other sale
// prices; an empty list leaves them alone. The purchase price JHJ and its discount only ever
// get hidden, when the session hides costs.
void ShowPriceColumns(GridColumns& grid, const QString& priceFields);
void ShowPriceFields(data::Dataset& dataset, const QString& priceFields);

// One footer row in "宋体" 9: sums under the number columns listed in `sumFields` and
// "合计(记录:<count>)" under the column of `countField` (the count of rows now).
void SetupGridFooter(GridColumns& grid, const QString& countField, const QString& sumFields);

// A title click: sorts the open dataset by the column's field, descending when the title shows
// the ascending marker, else ascending, and shows the marker of the new order.
void SortQueryByColumn(data::Dataset& query, GridColumns& grid, int column);

}  // namespace dm
