/*
 * Lists goods in use page by page for choosing, joining category, supplier and typed filter into
 * one condition that serves both the page query and its counts. The rows live in the goods
 * register's dataset, so edits, checks and saving follow the register's rules, while page state
 * and ticks are kept here. A load first offers pending changes for saving; if that save fails, the
 * filter of the rows still shown is put back. Choosing saves silently first and hands back nothing
 * when the save fails.
 */
#include "masterdata/GoodsPicker.h"

#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/Dialect.h"
#include "platform/db/LikePattern.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace masterdata {

// After deletions a page may lie past the end. The rows are then counted again and the last page
// is opened by one more call. With page 5 asked for and 3 pages left, page 3 is opened. The page
// number falls with each such call, so the calls end.
void openPickerPage(data::Dataset& rows, const QString& table, const dm::SqlCondition& condition,
                    PageState& state, const dm::PageExtras& extras)
{
    state.page = qMax(1, state.page);
    state.pendingCount = {};
    state.countFailed = false;
    std::function<qint64()> later;
    dm::OpenPagedQuery(rows, table, QStringLiteral("BM"), state.total, state.pages, state.page,
                       state.pageSize, condition, QStringLiteral("*"),
                       state.countLater ? &later : nullptr, extras);
    if (later)
        leaveCountForLater(state, std::move(later));
    // Without paging the fetched rows are the whole list, so their number is the total and no
    // count query's result is needed.
    if (state.pageSize <= 0) {
        state.page = 1;
        state.total = rows.recordCount();
        state.pages = state.total > 0 ? 1 : 0;
        return;
    }
    if (state.page > 1 && rows.isEmpty()) {
        // Rows were deleted since the page was chosen: stand on the last page there is.
        db::Database& database = *rows.database();
        // The new count is needed at once to find the last page. A count that CountConditionRows
        // leaves in `count` is therefore run here through extras.counting, and the slot is offered
        // only when that function exists.
        countAgain(state, [&] {
            std::function<qint64()> count;
            std::optional<qint64> known = dm::CountConditionRows(
                database, dm::CheckedTableName(database, table), condition,
                QStringLiteral("统计记录数"), extras.counting ? &count : nullptr,
                extras.plainCount);
            return known ? *known : extras.counting(count);
        });
        const int last = std::max(1, state.pages);
        if (last < state.page) {
            state.page = last;
            openPickerPage(rows, table, condition, state, extras);
        }
    }
}

// The two values are appended to `params`, so the caller must join the text behind all conditions
// whose values are already there.
QString inUseCondition(const db::Dialect& dialect, const QString& column, QVariantList& params)
{
    params << QStringLiteral("T") << QStringLiteral("t");
    return dialect.exactText(column) + QStringLiteral(" in (?,?)");
}

dm::SqlCondition goodsListCondition(const db::Dialect& dialect, const QString& alias,
                                    const QString& category)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const QString column = dialect.exactText(prefix + QStringLiteral("LB"));
    dm::SqlCondition condition;
    if (category == QLatin1String(GoodsRegister::AllGoods)) {
        // A null category fails this comparison as well, so goods without a category stay out
        // either way.
        condition.text = column + QStringLiteral("<>''");
        const QString unlisted = dm::UnlistedGoods(dialect.kind());
        if (!unlisted.isEmpty())
            condition.failing = {{unlisted}};
    } else {
        condition.text = db::likeEscaped(column);
        condition.params << db::prefixPattern(category);
    }
    condition.text += QStringLiteral(" and ") +
                      inUseCondition(dialect, prefix + QStringLiteral("QY_FLAG"), condition.params);
    return condition;
}

GoodsPicker::GoodsPicker(dm::TFormDM& module, const QStringList& options)
    : m_module(module), m_register(module)
{
    // value() gives an empty string for a missing item, so an empty list means no supplier and
    // several choices.
    const QString first = options.value(0);
    if (first == QLatin1String(AddNewCodeMarker))
        m_addNew = true;
    else
        m_supplier = first;
    m_single = options.value(1) == QLatin1String("0");
    m_selection.showOn(goods());
}

QStringList GoodsPicker::searchFields() const
{
    return dm::FillGoodsSearchFields(m_module.session());
}

void GoodsPicker::setFilter(const QString& item, const QString& text)
{
    m_filterItem = item;
    m_filterText = text;
}

dm::SqlCondition GoodsPicker::condition() const
{
    dm::SqlCondition result = goodsListCondition(m_module.MainConnection.dialect(), {}, m_category);
    if (m_module.session().LimitGoodsBySupplier && !m_supplier.isEmpty())
        dm::AndCondition(result, {QStringLiteral("GHSBM=?"), {m_supplier}});
    dm::SqlCondition filter;
    dm::BuildLiteralGoodsCondition(m_module.session(), m_filterItem, m_filterText, {}, filter,
                                   m_module.MainConnection);
    dm::AndCondition(result, filter);
    return result;
}

bool GoodsPicker::keepShownFilter()
{
    std::tie(m_filterItem, m_filterText) = m_shownFilter;
    return false;
}

bool GoodsPicker::selectCategory(const QString& code, const QString& nodeText)
{
    if (goods().isOpen() && !offerSave(goods(), [this] { return m_register.save(); }))
        return keepShownFilter();
    // Changes the user declined to save are dropped here; otherwise loadPage() would ask about
    // them a second time.
    if (goods().isOpen())
        goods().cancelUpdates();
    m_category = code;
    m_register.setCategory(code, nodeText);
    return loadPage(1);
}

bool GoodsPicker::loadPage(int page)
{
    data::Dataset& rows = goods();
    if (rows.isOpen() && !offerSave(rows, [this] { return m_register.save(); }))
        return keepShownFilter();
    // No goods has a null code, so this opens an empty set that still has the table's columns,
    // ready for new rows.
    if (m_addNew) {
        rows.close();
        rows.setSql(QStringLiteral("select * from BM_SP where BM is null"));
        rows.open();
        m_page = {};
    } else {
        m_page.page = page;
        openPickerPage(rows, QStringLiteral("BM_SP"), condition(), m_page);
    }
    // Noted only after the rows are open, so a refused load can still go back to the filter that
    // belongs to the grid.
    m_shownFilter = {m_filterItem, m_filterText};
    m_register.hookOpenedRows();
    return true;
}

void GoodsPicker::toggleCurrent()
{
    if (!m_single)
        m_selection.toggleCurrent(goods());
}

void GoodsPicker::tickPage()
{
    if (!m_single)
        m_selection.tickAll(goods());
}

void GoodsPicker::untickPage()
{
    if (!m_single)
        m_selection.untickAll(goods());
}

bool GoodsPicker::save()
{
    if (!m_register.save())
        return false;
    if (m_page.pageSize > 0 && !m_addNew) {
        // Counted with the picker's own condition, since supplier and filter here are unknown to
        // the register.
        const dm::SqlCondition list = condition();
        countAfterSave(m_page, m_module.MainConnection, QStringLiteral("BM_SP"), list);
    }
    return true;
}

QStringList GoodsPicker::choose()
{
    data::Dataset& rows = goods();
    if (rows.isOpen() && rows.hasChanges() && !m_register.save(false))
        return {};
    return m_selection.chosen(rows, m_single);
}

}  // namespace masterdata
