/*
 * Loads one page of a table into a dataset and keeps the totals in its PageState in step. openPage
 * picks a statement and opens it, then takes the total from a page that is not full or has the
 * rows counted. A count may be parked in pendingCount, which finishCount later runs through
 * countAgain; countAfterSave uses the same path once rows are written. While a count is parked or
 * has failed, total and pages are no real count, so pagerText and pastLastPage look at those two
 * flags first.
 */
#include "masterdata/PagedQuery.h"

#include "datamodule/Paging.h"

#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/RowCount.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/Prompter.h"

#include <algorithm>

namespace masterdata {

void openPage(data::Dataset& rows, const QString& table, const QString& key,
              const QString& condition, const QVariantList& params, PageState& state,
              const CountQuery& count, const KeysQuery& keys)
{
    db::Database& database = *rows.database();
    // A count parked for the previous condition would overwrite the totals of this one, so it is
    // dropped before the page is read.
    state.pendingCount = {};
    state.countFailed = false;
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    // Without paging the whole condition is read and counts itself; `count` and `keys` are not
    // used.
    if (state.pageSize <= 0) {
        rows.setSql(QStringLiteral("select * from %1%2 order by %3").arg(table, where, key),
                    params);
        rows.open();
        state.total = rows.recordCount();
        state.pages = state.total > 0 ? 1 : 0;
        state.page = 1;
        return;
    }
    state.page = qMax(1, state.page);
    const db::Dialect& dialect = database.dialect();
    // With 50 rows a page, page 3 skips 50 * (3 - 1) = 100 rows.
    const int skipped = state.pageSize * (state.page - 1);
    QString sql;
    QVariantList values = params;
    // The key select carries the condition itself, so its own values replace `params`. The
    // condition and `params` then serve just the default count below.
    if (!keys.sql.isEmpty()) {
        sql = QStringLiteral("select * from %1 where %2 in (%3%4) order by %2")
                  .arg(table, key, db::keysMeeting(table, key, keys.sql, keys.beside),
                       dialect.limit(state.pageSize, skipped));
        values = keys.params + keys.besideParams;
    } else if (where.isEmpty() && skipped == 0) {
        sql = QStringLiteral("select * from %1 order by %2").arg(table, key) +
              dialect.limit(state.pageSize);
    } else if (const db::TextPageStatement text =
                   db::textPage(database, table, key, where, state.pageSize, skipped, keys.rows);
               !text.sql.isEmpty()) {
        dm::OpenTextPage(rows, text, key, params);
    } else {
        // The page's keys first, in one pass in key order that stops once the page is full (an
        // index in key order holding the searched columns keeps that pass off the table rows);
        // then the whole rows of just those keys.
        sql = QStringLiteral(
                  "select * from %1 where %2 in (select %2 from %1%3 order by %2%4) "
                  "order by %2")
                  .arg(table, key, where, dialect.limit(state.pageSize, skipped));
    }
    // The statement is empty only when OpenTextPage has already filled the dataset.
    if (!sql.isEmpty()) {
        rows.setSql(sql, values);
        rows.open();
    }
    const int shown = rows.recordCount();
    // With 50 rows a page, 20 rows on page 3 make a total of 100 + 20 = 120. An empty page after
    // the first proves nothing about the total and goes on to the count.
    if (shown < state.pageSize && (shown > 0 || skipped == 0)) {
        // A page that is not full is the last one, after full pages.
        state.total = skipped + shown;
    } else {
        // A full page, there may be more; or none past the last, whose count finds the last.
        const QString counting = count.sql.isEmpty()
                                     ? QStringLiteral("select count(*) from %1%2").arg(table, where)
                                     : count.sql;
        std::function<qint64()> later;
        // Deferring is offered only when there are rows to show: an empty later page needs its
        // count now to find the last page.
        std::function<qint64()>* after = state.countLater && shown > 0 ? &later : nullptr;
        std::optional<qint64> known;
        try {
            known = count.rows ? count.rows(after)
                               : db::countNowOrLater(database, counting,
                                                     count.sql.isEmpty() ? params : count.params,
                                                     QStringLiteral("统计记录数"), after);
        } catch (const db::Error&) {
            state.countFailed = true;
            throw;
        }
        if (!known) {
            leaveCountForLater(state, std::move(later));
            return;
        }
        state.total = int(*known);
    }
    state.pages = dm::PageCount(state.total, state.pageSize);
    if (state.page > std::max(1, state.pages)) {
        // Rows were deleted since the page was chosen: stand on the last page there is.
        state.page = std::max(1, state.pages);
        // The page number falls with every such call and stops at 1, so this ends even if rows go
        // on being deleted.
        openPage(rows, table, key, condition, params, state, count, keys);
    }
}

// With 50 rows a page, page 3 gives a total of 150 and 4 pages, which keeps the next page within
// range before the count is known.
void leaveCountForLater(PageState& state, std::function<qint64()> count)
{
    state.total = state.pageSize * state.page;
    state.pages = state.page + 1;
    state.countFailed = false;
    state.pendingCount = [count = std::move(count)](PageState& later) {
        countAgain(later, count);
    };
}

bool finishCount(PageState& state)
{
    if (!state.pendingCount)
        return false;
    // Moved out before it runs, because countAgain clears pendingCount and would otherwise destroy
    // the function while it is executing.
    const std::function<void(PageState&)> count = std::move(state.pendingCount);
    state.pendingCount = {};
    count(state);
    return true;
}

void countAgain(PageState& state, const std::function<qint64()>& count)
{
    state.pendingCount = {};
    try {
        state.total = int(count());
    } catch (const db::Error&) {
        // total and pages keep their former values here; countFailed marks them as not to be
        // relied on.
        state.countFailed = true;
        throw;
    }
    state.countFailed = false;
    state.pages = dm::PageCount(state.total, state.pageSize);
}

void countAfterSave(PageState& state, db::Database& database, const QString& table,
                    const dm::SqlCondition& condition)
{
    try {
        countAgain(state, [&] {
            return *dm::CountConditionRows(database, table, condition,
                                           QStringLiteral("统计记录数"));
        });
    } catch (const db::Error& error) {
        // The rows are already written, so the error stops here; passed on, it would look to the
        // caller like a failed save.
        ui::showFailure(QStringLiteral("数据已保存，但统计记录总数"), error.text());
    }
}

bool pastLastPage(const PageState& state)
{
    // The lower bound of 1 lets page 1 of an empty list, which may have 0 pages, pass as valid.
    return state.pageSize > 0 && !state.pendingCount && !state.countFailed &&
           state.page > std::max(1, state.pages);
}

QString pagerText(const PageState& state)
{
    if (state.pendingCount)
        return QStringLiteral("第%1页 共…页 记录总数：…").arg(state.page);
    if (state.countFailed)
        return QStringLiteral("第%1页 共?页 记录总数：未能统计").arg(state.page);
    return QStringLiteral("第%1页 共%2页 记录总数：%3")
        .arg(state.page)
        .arg(state.pages)
        .arg(state.total);
}

int effectivePageSize(int pageSize, bool forcePaging, int forcedSize)
{
    if (!forcePaging || forcedSize <= 0)
        return pageSize;
    // With a forced size of 100, both 0 and 500 become 100, while 20 stays 20.
    if (pageSize == 0 || pageSize > forcedSize)
        return forcedSize;
    return pageSize;
}

}  // namespace masterdata
