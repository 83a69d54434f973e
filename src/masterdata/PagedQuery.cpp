#include "masterdata/PagedQuery.h"

#include "platform/data/Dataset.h"
#include "platform/db/Database.h"

namespace masterdata {

void openPage(data::Dataset& rows, const QString& table, const QString& key,
              const QString& condition, const QVariantList& params, PageState& state)
{
    db::Database& database = *rows.database();
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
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
    // A condition no index serves (LIKE '%text%') is found by one scan of the table; walking the
    // key's index in order and testing every row would read the table row by row.
    const QString selected =
        condition.isEmpty()
            ? QString()
            : QStringLiteral(" where %1 in (select %1 from %2%3)").arg(key, table, where);
    QString sql = QStringLiteral("select * from %1%2").arg(table, selected);
    QVariantList all = params;
    if (state.page > 1) {
        sql += condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ");
        sql +=
            QStringLiteral("%1>(select max(ID) from (select %1 as ID from %2%3 order by %1%4) T)")
                .arg(key, table, selected,
                     database.dialect().limit(state.pageSize * (state.page - 1)));
        all += params;
    }
    sql += QStringLiteral(" order by %1").arg(key) + database.dialect().limit(state.pageSize);
    rows.setSql(sql, all);
    rows.open();
    if (state.page == 1 && rows.recordCount() < state.pageSize) {
        // A first page that is not full holds every row of the condition.
        state.total = rows.recordCount();
        state.pages = state.total > 0 ? 1 : 0;
        return;
    }
    state.total = database
                      .scalar(QStringLiteral("select count(*) from %1%2").arg(table, where), params,
                              QStringLiteral("统计记录数"))
                      .toInt();
    state.pages = (state.total + state.pageSize - 1) / state.pageSize;
}

QString pagerText(const PageState& state)
{
    return QStringLiteral("第%1页 共%2页 记录总数：%3")
        .arg(state.page)
        .arg(state.pages)
        .arg(state.total);
}

int effectivePageSize(int pageSize, bool forcePaging, int forcedSize)
{
    if (!forcePaging || forcedSize <= 0)
        return pageSize;
    if (pageSize == 0 || pageSize > forcedSize)
        return forcedSize;
    return pageSize;
}

}  // namespace masterdata
