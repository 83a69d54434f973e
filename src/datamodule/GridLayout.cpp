/*
 * Shapes grids and datasets for the current operator: captions, decimal places, saved column
 * settings, price and cost visibility, footers and sorting. The layout functions take the session
 * and connection from the current data module, so one must exist before they are called.
 * ApplyGridLayout lays its sources over each other, the later one winning: the grid's design, the
 * account set's captions and formats, the operator's saved columns, then the cost restriction. The
 * price functions change visibility alone and run after it, since a later layout would set
 * visibility again from the saved columns.
 */
#include "datamodule/GridLayout.h"

#include "datamodule/Rounding.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace dm {

namespace {

// The brackets make a search match whole names: "[XSML]" is not found inside "[XSMLL]".
const QString CostFields = QStringLiteral("[JHJ][ZK_JH][CBJJ][KCJE][XSCB][XSML][XSMLL]");
const QStringList PriceFields = {QStringLiteral("JHJ"),   QStringLiteral("PFJ"),
                                 QStringLiteral("LSJ"),   QStringLiteral("HYJ"),
                                 QStringLiteral("ZK_JH"), QStringLiteral("ZK_PF"),
                                 QStringLiteral("ZK_LS"), QStringLiteral("ZK_HY")};

// Throws instead of returning null, so the callers use the module without a check.
TFormDM& module()
{
    TFormDM* current = TFormDM::current();
    if (!current)
        throw db::Error(QStringLiteral("表格布局"), QStringLiteral("数据模块尚未建立"));
    return *current;
}

// The account set's caption of SX01 to SX04, or nothing for other fields and for an attribute
// the account set gave no caption (the grid's own title, "属性一" and so on, stays).
std::optional<QString> attributeCaption(const Session& session, const QString& field)
{
    static const QStringList names = {QStringLiteral("SX01"), QStringLiteral("SX02"),
                                      QStringLiteral("SX03"), QStringLiteral("SX04")};
    // The position in the list is also the index into the session's captions: "sx03" gives 2, the
    // third caption.
    const qsizetype index = names.indexOf(field.toUpper());
    if (index < 0 || session.GoodsAttributeCaptions[std::size_t(index)].isEmpty())
        return std::nullopt;
    return session.GoodsAttributeCaptions[std::size_t(index)];
}

// The account set's decimal places, GG_TB_XS: XSW for the fields each row's FW lists.
class DecimalPlaces {
public:
    // Reads the whole table once, so looking up many fields costs no further queries. The object
    // is a snapshot: build a new one to see changed settings.
    explicit DecimalPlaces(db::Database& database)
    {
        QSqlQuery query = database.exec(QStringLiteral("select XSW,FW from GG_TB_XS"), {},
                                        QStringLiteral("读取小数位数"));
        while (query.next())
            m_rows.append(
                {BoundedDecimalPlaces(query.value(0).toInt()), query.value(1).toString()});
    }
    std::optional<int> of(const QString& field) const
    {
        // The commas keep a short name from matching inside a longer one: ",JHJ," is not found in
        // ",XJHJ,". The stored list therefore needs a comma before its first name and after its
        // last. The first row listing the field decides.
        const QString needle = u',' + field + u',';
        for (const auto& [decimals, fields] : m_rows) {
            if (fields.contains(needle, Qt::CaseInsensitive))
                return decimals;
        }
        return std::nullopt;
    }

private:
    QList<std::pair<int, QString>> m_rows;
};

// 2 gives "0.00" and 0 gives "0", without a decimal point.
QString decimalFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
}

QStringList namesOf(const QString& list)
{
    QStringList names;
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts))
        names.append(name.trimmed().toUpper());
    return names;
}

// The visibility a price column or field gets, or nothing to leave it alone.
std::optional<bool> priceVisibility(const QString& field, const QStringList& widened,
                                    bool costHidden)
{
    const QString name = field.toUpper();
    if (!PriceFields.contains(name))
        return std::nullopt;
    // Cost price and cost discount follow the cost right alone: the list can neither show nor hide
    // them, and without the restriction they keep their present state.
    if (name == QStringLiteral("JHJ") || name == QStringLiteral("ZK_JH"))
        return costHidden ? std::optional<bool>(false) : std::nullopt;
    // An empty list means no choice was made, not that every price is to be hidden.
    if (widened.isEmpty())
        return std::nullopt;
    return widened.contains(name);
}

// Adds to each price its discount, so the two appear and vanish together: "PFJ,LSJ" gives PFJ,
// LSJ, ZK_PF, ZK_LS. With that list HYJ and ZK_HY are hidden. The loop walks a second copy of the
// names because appending to the list being walked would invalidate its iterators.
QStringList widenedPriceList(const QString& priceFields)
{
    static const QHash<QString, QString> discounts = {
        {QStringLiteral("JHJ"), QStringLiteral("ZK_JH")},
        {QStringLiteral("PFJ"), QStringLiteral("ZK_PF")},
        {QStringLiteral("LSJ"), QStringLiteral("ZK_LS")},
        {QStringLiteral("HYJ"), QStringLiteral("ZK_HY")}};
    QStringList widened = namesOf(priceFields);
    for (const QString& name : namesOf(priceFields)) {
        if (discounts.contains(name))
            widened.append(discounts.value(name));
    }
    return widened;
}

}  // namespace

std::map<int, SavedColumn> ReadSavedColumns(db::Database& database, const QString& operatorCode,
                                            const QString& gridName)
{
    std::map<int, SavedColumn> columns;
    QSqlQuery query = database.exec(
        QStringLiteral("select XH,DisplayName_Old,DisplayName_New,DisplayWidth,AllowDisplay "
                       "from GG_TB_GS where CZYBM=? and BBName=? order by XH"),
        {operatorCode, gridName}, QStringLiteral("读取表栏设置"));
    while (query.next()) {
        bool number = false;
        const int position = query.value(0).toInt(&number);
        // A row without a usable column number is skipped, as it cannot be tied to a column.
        if (query.value(0).isNull() || !number || position < 0)
            continue;
        SavedColumn column;
        column.DisplayName_Old = query.value(1).toString();
        column.DisplayName_New = query.value(2).toString();
        bool width = false;
        const int pixels = query.value(3).toInt(&width);
        // A null or non-numeric width stays unset, which leaves the column its design width; a
        // negative one becomes 0.
        if (width && !query.value(3).isNull())
            column.DisplayWidth = std::clamp(pixels, 0, MaxColumnWidth);
        // Any value other than T, null included, hides the column.
        column.AllowDisplay =
            query.value(4).toString().trimmed().compare(u"T", Qt::CaseInsensitive) == 0;
        // If two rows carry the same number, the first one read is kept, since emplace does not
        // overwrite.
        columns.emplace(position, std::move(column));
    }
    return columns;
}

bool IsCostColumn(const QString& fieldName, const QString& extraCostFields)
{
    const QString needle = u'[' + fieldName + u']';
    // The extra names must be bracketed like CostFields, as in "[AAA][BBB]". A column with no
    // field name is not a cost column.
    return !fieldName.isEmpty() && (CostFields.contains(needle, Qt::CaseInsensitive) ||
                                    extraCostFields.contains(needle, Qt::CaseInsensitive));
}

void ApplyGridLayout(GridColumns& grid, const QString& gridName, const QString& extraCostFields)
{
    TFormDM& dm = module();
    const Session& session = dm.session();
    db::Database& database = dm.MainConnection;
    const DecimalPlaces decimals(database);

    // A saved count freezes that many columns, none when it is 0 or not below the column count;
    // without one the design's stay.
    const QVariant savedCount =
        database.scalar(QStringLiteral("select LS from GG_TB_LS where CZYBM=? and BBName=?"),
                        {session.OperatorCode, gridName}, QStringLiteral("读取锁定栏数"));
    if (savedCount.isValid() && !savedCount.isNull()) {
        // With 5 columns a saved 4 freezes four, while a saved 5 would leave nothing to scroll and
        // freezes none.
        const int frozen = savedCount.toInt();
        grid.setFrozenColumns(frozen > 0 && frozen < grid.columnCount() ? frozen : 0);
    }

    const std::map<int, SavedColumn> saved =
        gridName.isEmpty() ? std::map<int, SavedColumn>()
                           : ReadSavedColumns(database, session.OperatorCode, gridName);

    const data::Dataset* dataset = grid.dataset();
    // An in-memory table keeps its declared scale: only its display changes.
    const bool inMemory = !dataset || dataset->sql().isEmpty();

    // The database reads are finished by now, so a failing query cannot leave the grid stuck
    // between beginUpdate and endUpdate.
    grid.beginUpdate();
    for (int column = 0; column < grid.columnCount(); ++column) {
        data::Field* field = grid.columnField(column);
        // Starts from the present visibility, which stands for a column that has no saved row and
        // is not a restricted cost column.
        bool visible = grid.isVisible(column);
        if (field) {
            if (const auto caption = attributeCaption(session, field->name())) {
                field->setDisplayLabel(*caption);
                grid.setTitle(column, *caption);
            }
            if (field->kind() == data::FieldKind::Float) {
                const std::optional<int> places = decimals.of(field->name());
                // A field the account set does not list is shown with two decimals but keeps its
                // own scale.
                field->setDisplayFormat(places ? decimalFormat(*places) : QStringLiteral("0.00"));
                if (places && !inMemory)
                    field->setScale(*places);
                grid.setTitleRightAligned(column);
            } else if (field->kind() == data::FieldKind::DateTime) {
                field->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
            }
        }
        // Saved numbers are matched to column indexes counted from 0, so adding or moving a design
        // column shifts which settings apply to it.
        if (const auto setting = saved.find(column); setting != saved.end()) {
            if (setting->second.DisplayWidth)
                grid.setWidth(column, *setting->second.DisplayWidth);
            visible = setting->second.AllowDisplay;
            // Replaces an attribute caption set above, but in the grid title alone: the field's
            // display label keeps the account set's caption.
            if (!setting->second.DisplayName_New.isEmpty())
                grid.setTitle(column, setting->second.DisplayName_New);
        }
        // Must come after the saved settings, or an operator's saved T would bring a restricted
        // cost column back.
        if (session.CostHidden && field && IsCostColumn(field->name(), extraCostFields))
            visible = false;
        grid.setVisible(column, visible);
        // The field follows its column, so code that reads the dataset's visible fields sees the
        // same choice as the grid.
        if (field)
            field->setVisible(visible);
    }
    grid.endUpdate();
}

// Works on a dataset without a grid. Unlike ApplyGridLayout it also sets the edit format, applies
// the scale whether or not the dataset has SQL, and leaves date fields alone.
void ApplyNumericFormats(data::Dataset& dataset)
{
    TFormDM& dm = module();
    const DecimalPlaces decimals(dm.MainConnection);
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        data::Field& field = dataset.fieldAt(i);
        if (const auto caption = attributeCaption(dm.session(), field.name()))
            field.setDisplayLabel(*caption);
        if (field.kind() != data::FieldKind::Float)
            continue;
        QString format = QStringLiteral("0.00");
        if (const std::optional<int> places = decimals.of(field.name())) {
            field.setScale(*places);
            format = decimalFormat(*places);
        }
        field.setDisplayFormat(format);
        field.setEditFormat(format);
    }
}

void SetColumnsReadOnly(GridColumns& grid, const QString& fieldNames, bool readOnly,
                        quint32 titleColor)
{
    for (int column = 0; column < grid.columnCount(); ++column) {
        const data::Field* field = grid.columnField(column);
        // The field name is searched for in the whole text, so the names may be separated by any
        // character.
        if (field && fieldNames.contains(field->name(), Qt::CaseInsensitive)) {
            grid.setReadOnly(column, readOnly);
            // The colour is set whether the columns are locked or released. Passing BlueTitleColor
            // marks them for SetBlueColumnsReadOnly, which finds its columns by that colour.
            grid.setTitleColor(column, titleColor);
        }
    }
}

void SetBlueColumnsReadOnly(GridColumns& grid, bool readOnly)
{
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (grid.titleColor(column) == BlueTitleColor)
            grid.setReadOnly(column, readOnly);
    }
}

// Changes the grid columns and not their fields; ShowPriceFields applies the same rule to the
// fields. An unlisted price is hidden and a listed one shown, over any saved column setting.
void ShowPriceColumns(GridColumns& grid, const QString& priceFields)
{
    const QStringList widened = widenedPriceList(priceFields);
    const bool costHidden = module().session().CostHidden;
    for (int column = 0; column < grid.columnCount(); ++column) {
        const data::Field* field = grid.columnField(column);
        if (!field)
            continue;
        if (const auto visible = priceVisibility(field->name(), widened, costHidden))
            grid.setVisible(column, *visible);
    }
}

void ShowPriceFields(data::Dataset& dataset, const QString& priceFields)
{
    const QStringList widened = widenedPriceList(priceFields);
    const bool costHidden = module().session().CostHidden;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        data::Field& field = dataset.fieldAt(i);
        if (const auto visible = priceVisibility(field.name(), widened, costHidden))
            field.setVisible(*visible);
    }
}

void SetupGridFooter(GridColumns& grid, const QString& countField, const QString& sumFields)
{
    const QStringList sums = namesOf(sumFields);
    const data::Dataset* dataset = grid.dataset();
    // Counted once, and 0 without a dataset. The footer text is fixed, so call this again after
    // rows are added or removed.
    const int count = dataset ? dataset->recordCount() : 0;
    for (int column = 0; column < grid.columnCount(); ++column) {
        grid.setFooterFont(column, QStringLiteral("宋体"), 9);
        const data::Field* field = grid.columnField(column);
        if (!field) {
            grid.setFooter(column, ColumnFooter::None, {});
        } else if (field->kind() == data::FieldKind::Float &&
                   sums.contains(field->name().toUpper())) {
            // Tested before the count field: a Float field named in both places shows its sum, and
            // the record count is then not shown. A listed field of another kind gets no sum.
            grid.setFooter(column, ColumnFooter::Sum, {});
        } else if (field->name().compare(countField, Qt::CaseInsensitive) == 0) {
            // With 12 records the text is "合计(记录:12)".
            grid.setFooter(column, ColumnFooter::Text,
                           QStringLiteral("合计(记录:") + QString::number(count) + u')');
        } else {
            grid.setFooter(column, ColumnFooter::None, {});
        }
    }
    grid.showFooterRow();
}

void SortQueryByColumn(data::Dataset& query, GridColumns& grid, int column)
{
    const data::Field* field = grid.columnField(column);
    if (!query.isOpen() || !field)
        return;
    // The column's marker is the remembered state: an unmarked or descending column sorts
    // ascending, and an ascending one turns descending. Sort and marker must change together, or
    // the next call would pick the wrong direction.
    if (grid.sortMarker(column) == ColumnSortMarker::Ascending) {
        query.setSort(field->name() + QStringLiteral(" DESC"));
        grid.setSortMarker(column, ColumnSortMarker::Descending);
    } else {
        query.setSort(field->name());
        grid.setSortMarker(column, ColumnSortMarker::Ascending);
    }
}

}  // namespace dm
