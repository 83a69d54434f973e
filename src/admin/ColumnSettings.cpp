/*
 * Edits a grid's column layout in memory, between the live grid and the operator's saved rows.
 * open fills m_rows and keeps a copy in m_base; the setters change only m_rows, and save compares
 * the two to tell this window's changes from those saved elsewhere. The grid itself is changed
 * only by FormCloseQuery and FormClose, whether or not the layout was saved. Row::XH is the column
 * position in the grid and the key that links rows, base and table.
 */
#include "admin/ColumnSettings.h"

#include "datamodule/GridLayout.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <algorithm>
#include <climits>

namespace admin {

namespace {

const QString Caption = QStringLiteral("提示：");

}  // namespace

ColumnSettings::ColumnSettings(dm::TFormDM& module, ColumnTarget& grid, const QString& gridName,
                               const QString& extraCostFields)
    : m_module(module)
    , m_grid(grid)
    , m_gridName(gridName)
    , m_extraCostFields(extraCostFields)
{
}

void ColumnSettings::open()
{
    db::Database& db = m_module.MainConnection;
    const QString op = m_module.session().OperatorCode;
    // Set again only at the end, so a read that throws leaves the settings closed, and save and
    // clear then refuse.
    m_open = false;
    m_rows.clear();
    m_base.clear();
    for (const auto& [position, saved] : dm::ReadSavedColumns(db, op, m_gridName)) {
        // A row of a column the grid no longer has, or one kept out, is dropped.
        if (position >= m_grid.columnCount() || m_grid.tag(position) == 1)
            continue;
        Row row{position, m_grid.fieldName(position), saved.DisplayName_Old,
                saved.DisplayName_New, saved.DisplayWidth.value_or(-1), saved.AllowDisplay};
        // The base takes the saved width, the row the grid's present one. If 80 was saved and the
        // column now stands at 120, the row differs from its base and save writes 120. A saved row
        // without a width has -1 in the base.
        m_base.emplace(position, row);
        row.DisplayWidth = m_grid.width(position);
        m_rows.push_back(std::move(row));
    }
    // Columns without a saved row (all before the first save, or those a later version of the
    // grid added) come from the grid.
    for (int column = 0; column < m_grid.columnCount(); ++column) {
        // m_base already holds the columns with a saved row, so each column gets one row at most.
        if (m_grid.tag(column) == 1 || m_base.contains(column))
            continue;
        m_rows.push_back({column, m_grid.fieldName(column), m_grid.title(column), QString(),
                          m_grid.width(column), m_grid.isVisible(column)});
        m_base.emplace(column, m_rows.back());
    }
    // Saved rows were added first, then those from the grid: positions 0, 2 and then 1 become 0,
    // 1, 2.
    std::sort(m_rows.begin(), m_rows.end(),
              [](const Row& a, const Row& b) { return a.XH < b.XH; });
    const std::optional<int> frozen = savedFrozenColumns();
    LS = frozen.value_or(m_grid.frozenColumns());
    m_baseLS = LS;
    m_modified = false;
    m_open = true;
}

std::optional<int> ColumnSettings::savedFrozenColumns()
{
    // A missing row and a null LS both answer nullopt, and the caller falls back on its own value:
    // the grid's count in open, the present LS in keepSavedMeanwhile.
    const QVariant frozen = m_module.MainConnection.scalar(
        QStringLiteral("select LS from GG_TB_LS where CZYBM=? and BBName=?"),
        {m_module.session().OperatorCode, m_gridName}, QStringLiteral("读取锁定栏数"));
    if (!frozen.isValid() || frozen.isNull())
        return std::nullopt;
    return frozen.toInt();
}

// A three-way merge, field by field. If caption A was read and another program saved B, a row
// still at A takes B, while a row edited to C keeps C. It changes m_rows and LS directly, so save
// makes copies before calling it.
void ColumnSettings::keepSavedMeanwhile()
{
    const std::map<int, dm::SavedColumn> saved = dm::ReadSavedColumns(
        m_module.MainConnection, m_module.session().OperatorCode, m_gridName);
    for (Row& row : m_rows) {
        const auto now = saved.find(row.XH);
        const auto base = m_base.find(row.XH);
        // Without a saved row now, or without a base, there is nothing to compare, and the row
        // keeps its own values.
        if (now == saved.end() || base == m_base.end())
            continue;
        if (row.DisplayName_New == base->second.DisplayName_New)
            row.DisplayName_New = now->second.DisplayName_New;
        if (row.DisplayWidth == base->second.DisplayWidth && now->second.DisplayWidth)
            row.DisplayWidth = *now->second.DisplayWidth;
        if (row.AllowDisplay == base->second.AllowDisplay)
            row.AllowDisplay = now->second.AllowDisplay;
    }
    if (LS == m_baseLS)
        LS = savedFrozenColumns().value_or(LS);
}

bool ColumnSettings::costLocked(const Row& row) const
{
    return m_module.session().CostHidden && dm::IsCostColumn(row.fieldName, m_extraCostFields);
}

bool ColumnSettings::shown(const Row& row) const
{
    // For a locked cost column the saved AllowDisplay is not used, so a stored "T" cannot reveal
    // it while costs are hidden.
    return costLocked(row) ? m_grid.isVisible(row.XH) : row.AllowDisplay;
}

bool ColumnSettings::setCaption(std::size_t index, const QString& caption)
{
    const QString text = caption.trimmed();
    // Counts code points: a character outside the basic plane takes two QChars but counts once.
    if (text.toUcs4().size() > CaptionWidth) {
        ui::warn(QStringLiteral("[栏名-自定义]不能超过%1个字符！").arg(CaptionWidth), Caption);
        return false;
    }
    m_rows.at(index).DisplayName_New = text;
    m_modified = true;
    return true;
}

bool ColumnSettings::setWidth(std::size_t index, const QString& text)
{
    bool number = false;
    const int width = text.trimmed().toInt(&number);
    // Empty text fails the conversion too, so it is refused and not taken as 0.
    if (!number || width < 0 || width > dm::MaxColumnWidth) {
        ui::warn(QStringLiteral("[栏宽]必须是0到%1之间的整数！").arg(dm::MaxColumnWidth), Caption);
        return false;
    }
    m_rows.at(index).DisplayWidth = width;
    m_modified = true;
    return true;
}

bool ColumnSettings::setAllowDisplay(std::size_t index, bool allow)
{
    Row& row = m_rows.at(index);
    if (costLocked(row))
        return false;
    row.AllowDisplay = allow;
    m_modified = true;
    return true;
}

bool ColumnSettings::FormCloseQuery()
{
    int visible = 0;
    for (const Row& row : m_rows) {
        // An empty own caption leaves the grid's title alone. Titles are set before the frozen
        // count is checked, so they reach the grid even when closing is refused.
        if (!row.DisplayName_New.isEmpty())
            m_grid.setTitle(row.XH, row.DisplayName_New);
        if (shown(row))
            ++visible;
    }
    // At least one visible column must stay unfrozen: LS 2 passes with 3 visible columns, but with
    // 2 it is refused and the message names 3. After clear there are no rows and the count is not
    // checked.
    if (LS < visible || m_rows.empty()) {
        m_grid.setFrozenColumns(LS);
        return true;
    }
    ui::warn(QStringLiteral("显示列不能少于%1！").arg(LS + 1), Caption);
    return false;
}

void ColumnSettings::FormClose()
{
    if (m_module.LacksOtherRight(nullptr, QStringLiteral("SetupBL")))
        return;
    for (const Row& row : m_rows) {
        // The grid's column count may have changed since open, so positions are checked again.
        if (row.XH < 0 || row.XH >= m_grid.columnCount())
            continue;
        m_grid.setWidth(row.XH, row.DisplayWidth);
        m_grid.setVisible(row.XH, shown(row));
    }
}

bool ColumnSettings::unsaved()
{
    return modified() && !m_module.LacksOtherRight(nullptr, QStringLiteral("SetupBL"));
}

bool ColumnSettings::mayChange(const QObject* owner)
{
    // Only a granted right is remembered, for save and clear alike; after a refusal the next
    // attempt asks again.
    if (m_rightChecked)
        return true;
    if (m_module.LacksOtherRight(owner, QStringLiteral("SetupBL")))
        return false;
    m_rightChecked = true;
    return true;
}

bool ColumnSettings::save(const QObject* owner)
{
    if (!m_open || !mayChange(owner))
        return false;
    db::Database& db = m_module.MainConnection;
    const QString op = m_module.session().OperatorCode;
    // The merge below overwrites rows and LS. On failure these copies bring back exactly what the
    // operator had entered, and as m_base is untouched, the next attempt merges from the same
    // starting point.
    const std::vector<Row> edited = m_rows;
    const int editedLS = LS;
    try {
        db::Transaction transaction(db);
        // What another program saved since this window read the rows stays where this window
        // changed nothing.
        keepSavedMeanwhile();
        // Rows of columns the grid does not have now (none at all before a picker chose its
        // kind) stay, unless the window cleared the layout.
        db.execute(QStringLiteral("delete from GG_TB_GS where CZYBM=? and BBName=? and XH<?"),
                   {op, m_gridName, m_cleared ? INT_MAX : m_grid.columnCount()},
                   QStringLiteral("保存表栏设置"));
        for (const Row& row : m_rows)
            db.execute(
                QStringLiteral("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayName_Old,"
                               "DisplayName_New,DisplayWidth,AllowDisplay) "
                               "values(?,?,?,?,?,?,?)"),
                {op, m_gridName, row.XH, row.DisplayName_Old, row.DisplayName_New, row.DisplayWidth,
                 row.AllowDisplay ? QStringLiteral("T") : QStringLiteral("F")},
                QStringLiteral("保存表栏设置"));
        db.execute(QStringLiteral("delete from GG_TB_LS where CZYBM=? and BBName=?"),
                   {op, m_gridName}, QStringLiteral("保存锁定栏数"));
        db.execute(QStringLiteral("insert into GG_TB_LS(CZYBM,BBName,LS) values(?,?,?)"),
                   {op, m_gridName, LS}, QStringLiteral("保存锁定栏数"));
        transaction.commit();
    } catch (...) {
        m_rows = edited;
        LS = editedLS;
        ui::showFailure(QStringLiteral("保存"),
                        ui::failureReason(std::current_exception(), QStringLiteral("保存表栏设置")),
                        Caption);
        return false;
    }
    // What was written becomes the new base. Without this, the next save would take values already
    // saved for fresh changes and overwrite what others stored in between.
    m_base.clear();
    for (const Row& row : m_rows)
        m_base.emplace(row.XH, row);
    m_baseLS = LS;
    m_modified = false;
    m_cleared = false;
    ui::inform(QStringLiteral("保存成功！"), Caption);
    return true;
}

bool ColumnSettings::clear(const QObject* owner)
{
    if (!m_open || !mayChange(owner))
        return false;
    // Nothing is deleted from the database until save, where m_cleared widens the delete to every
    // position. LS is kept, and save still writes it.
    m_rows.clear();
    m_modified = true;
    m_cleared = true;
    return true;
}

}  // namespace admin
