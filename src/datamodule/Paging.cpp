/*
 * Opens one page of a table and works out how many rows and pages there are. OpenPagedQuery checks
 * the names, picks one of several statement forms for the page, opens it and then derives the
 * totals from the rows it got. Only a full page needs CountConditionRows, which chooses the way to
 * count and may hand the count back for later. Values are bound by position, so wherever SQL
 * pieces are joined their value lists are joined in the same order. The functions at the end turn
 * the totals into pager state and keep the page size within the session's forced sizes.
 */
#include "datamodule/Paging.h"

#include "datamodule/QueryHelpers.h"
#include "datamodule/Session.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/db/RowCount.h"
#include "platform/db/TextSearch.h"
#include "platform/ini/IniFile.h"

#include <stdexcept>

namespace dm {

namespace {

// A statement of one number with its values.
struct Counting {
    QString sql;
    QVariantList params;
};

// The text's count less the rows holding it that fail the rest.
Counting lessFailing(const QString& table, const SqlCondition& condition)
{
    Counting counting{{}, condition.keysCountParams};
    QStringList parts;
    for (const SqlPart& part : condition.besideKeysFailing) {
        parts << part.text;
        // The text test is repeated for each failing part, so its values follow that part's own:
        // two parts bind count, part 1, test, part 2, test.
        counting.params += part.params + condition.keysTestParams;
    }
    counting.sql = db::countLessFailing(table, condition.keysCount, condition.keysTest, parts);
    return counting;
}

}  // namespace

std::optional<qint64> CountConditionRows(db::Database& database, const QString& table,
                                         const SqlCondition& condition, const QString& purpose,
                                         std::function<qint64()>* later, const SqlPart& plainCount)
{
    const bool conditioned = !condition.text.trimmed().isEmpty();
    Counting counting{QStringLiteral("select count(*) from %1").arg(table),
                      conditioned ? condition.params : QVariantList()};
    // The given statement replaces the values too, so it must carry the whole condition itself;
    // nothing of condition is added to it.
    if (!plainCount.text.isEmpty())
        counting = {plainCount.text, plainCount.params};
    else if (conditioned)
        counting.sql += QStringLiteral(" where (%1)").arg(condition.text);
    const auto count = [&database, purpose](const Counting& c, std::function<qint64()>* after) {
        return db::countNowOrLater(database, c.sql, c.params, purpose, after);
    };
    if (condition.keysCount.isEmpty())
        return count(counting, later);
    // With nothing beside the text search, the text's own count is already the answer.
    if (condition.besideKeys.trimmed().isEmpty())
        return count({condition.keysCount, condition.keysCountParams}, later);
    if (condition.besideKeysFailing.isEmpty())
        return count(counting, later);
    const Counting subtracted = lessFailing(table, condition);
    const SqlPart& few = condition.besideKeysFewMeeting;
    if (few.text.isEmpty())
        return count(subtracted, later);
    // Few rows meeting the rest are tested sooner than the many failing it.
    return count({QStringLiteral("select case when (%1) then (%2) else (%3) end")
                      .arg(few.text, counting.sql, subtracted.sql),
                  few.params + counting.params + subtracted.params},
                 later);
}

void OpenPagedQuery(data::Dataset& query, const QString& table, const QString& keyField, int& total,
                    int& pages, int page, int pageSize, const SqlCondition& condition,
                    const QString& columns, std::function<qint64()>* countLater,
                    const PageExtras& extras)
{
    // Cleared first, so a function left from an earlier call cannot be taken for this page's count
    // on any path that finds the total at once.
    if (countLater)
        *countLater = {};
    db::Database* database = query.database();
    if (!database)
        throw std::invalid_argument("paged query without a database");
    // Names cannot be bound as values and become part of the SQL text, so they are checked before
    // a statement is built. A refused name throws while the query is still as it was.
    const QString from = CheckedTableName(*database, table);
    const QString key = CheckedColumnName(keyField);
    const QString list = CheckedColumnList(columns);
    const QString shown =
        extras.computed.text.isEmpty() ? list : list + QLatin1Char(',') + extras.computed.text;
    const bool conditioned = !condition.text.trimmed().isEmpty();
    const QString where =
        conditioned ? QStringLiteral(" where (%1)").arg(condition.text) : QString();
    const db::Dialect& dialect = database->dialect();

    QString sql = QStringLiteral("select %1 from %2%3").arg(shown, from, where);
    QVariantList params = conditioned ? condition.params : QVariantList();
    if (pageSize > 0 && !condition.keys.isEmpty()) {
        // The page's keys read through the text index in key order, stopping at the page.
        const int skipped = pageSize * (qMax(page, 1) - 1);
        sql = QStringLiteral("select %1 from %2 where %3 in (%4%5)")
                  .arg(shown, from, key,
                       db::keysMeeting(from, key, condition.keys, condition.besideKeys),
                       dialect.limit(pageSize, skipped));
        // The where text is not used in this form, so the values of the key search replace the
        // condition's instead of joining them.
        params = condition.keysParams + condition.besideKeysParams;
    } else if (const db::TextPageStatement text =
                   list == QLatin1String("*") && pageSize > 0
                       ? db::textPage(*database, from, key, where, pageSize,
                                      pageSize * (qMax(page, 1) - 1), condition.textRows)
                       : db::TextPageStatement{};
               !text.sql.isEmpty()) {
        // OpenTextPage opens the rows itself; the empty sql makes the common opening below pass
        // over them.
        sql.clear();
        OpenTextPage(query, text, key, params, from, extras.computed);
    } else if (pageSize > 0) {
        // The page's keys first, in key order, stopping once the page is full: an index in key
        // order that holds the condition's columns serves that pass without the table rows.
        QString keys = QStringLiteral("select %1 from %2%3").arg(key, from, where);
        if (page > 1) {
            // The last key of the pages before: the row at that position of the key order.
            // Reading one key by its position walks the key's index only.
            const qint64 skipped = qint64(pageSize) * (page - 1);
            // For page 3 at 20 rows, 40 rows are skipped and offset 39 reads the 40th key; the
            // page starts after it. When there are fewer rows, the inner select gives null, the
            // comparison holds for no row and the page is empty.
            keys += conditioned ? QStringLiteral(" and ") : QStringLiteral(" where ");
            keys += QStringLiteral("%1>(select %1 from %2%3 order by %1%4 offset %5)")
                        .arg(key, from, where, dialect.limit(1))
                        .arg(skipped - 1);
            // The condition now stands in the statement twice, in the key list and in the inner
            // select, so its values are bound twice.
            if (conditioned)
                params += condition.params;
        }
        keys += QStringLiteral(" order by ") + key + dialect.limit(pageSize);
        sql = QStringLiteral("select %1 from %2 where %3 in (%4)").arg(shown, from, key, keys);
    }
    if (!sql.isEmpty()) {
        // The order inside the key list only decides which keys are taken; the rows themselves
        // need their own order.
        sql += QStringLiteral(" order by ") + key;
        query.close();
        // The computed columns stand in the select list, before the condition, so their values
        // come first.
        query.setSql(sql, extras.computed.params + params);
        query.open();
    }

    // This also covers a page past the end: the totals become 0 even if earlier pages have rows.
    if (query.isEmpty()) {
        total = 0;
        pages = 0;
        return;
    }
    if (pageSize <= 0)
        return;
    const int rows = query.recordCount();
    if (rows < pageSize) {
        // A page that is not full is the last one, after full pages: the count is known.
        total = pageSize * (page > 1 ? page - 1 : 0) + rows;
        pages = PageCount(total, pageSize);
        return;
    }
    std::function<qint64()> later;
    // A place for the later count is also given when only extras.counting is set, so that an
    // unremembered count comes back as a function that can be run within it, even if the caller
    // wants the total now.
    std::optional<qint64> known =
        CountConditionRows(*database, from, condition, QStringLiteral("统计记录数"),
                           countLater || extras.counting ? &later : nullptr, extras.plainCount);
    if (!known && extras.counting)
        later = [counting = extras.counting, count = std::move(later)] { return counting(count); };
    if (!known && !countLater)
        known = later();
    if (!known) {
        *countLater = std::move(later);
        // A full page: there may be more.
        total = pageSize * page;
        pages = page + 1;
        return;
    }
    total = int(*known);
    pages = PageCount(total, pageSize);
}

void OpenTextPage(data::Dataset& rows, const db::TextPageStatement& page, const QString& key,
                  const QVariantList& params, const QString& table, const SqlPart& computed)
{
    // The page's rows named as the table, for the computed columns to name their columns.
    const auto open = [&](const QString& sql, const QVariantList& values) {
        if (computed.text.isEmpty())
            rows.setSql(sql, values);
        else
            rows.setSql(QStringLiteral("select %1.*,%2 from (%3) %1 order by %1.%4")
                            .arg(table, computed.text, sql, key),
                        computed.params + values);
        rows.open();
    };
    QVariantList values;
    // The page statement may hold the condition several times, and each copy needs its own values.
    for (int copy = 0; copy < page.whereCopies; ++copy)
        values += params;
    open(page.sql, values);
    const int last = rows.recordCount() - 1;
    // A null key in the last row makes the walk statement replace the rows just opened, with the
    // condition's values bound once. The test of last keeps an empty result from being read.
    if (!page.walk.isEmpty() && last >= 0 && rows.valueAt(last, rows.field(key).index()).isNull())
        open(page.walk, params);
}

int PageCount(qint64 total, int pageSize)
{
    if (pageSize <= 0 || total <= 0)
        return 0;
    // Rounds up: 41 rows at 20 give (41 + 19) / 20 = 3 pages, 40 rows give 2.
    return int((total + pageSize - 1) / pageSize);
}

PagerState UpdatePager(int total, int pages, int page, bool show)
{
    PagerState state;
    if (!show)
        return state;
    state.labelVisible = true;
    // Set before the return for a single page, so a short list still shows its total.
    state.labelText = QStringLiteral("第%1页 共%2页 记录总数：%3").arg(page).arg(pages).arg(total);
    if (pages <= 1)
        return state;
    const bool notFirst = page > 1;
    const bool notLast = page < pages;
    state.firstEnabled = notFirst;
    state.priorEnabled = notFirst;
    state.nextEnabled = notLast;
    state.lastEnabled = notLast;
    return state;
}

int ForcedPageSize(int pageSize, const Session& session, int forcedSizeNumber)
{
    if (!session.ForcePaging || forcedSizeNumber < 1 ||
        forcedSizeNumber > int(session.PageSizes.size()))
        return pageSize;
    // Sizes are numbered from 1 but stored from 0. With a forced size of 50, 0 and 100 both become
    // 50, while 20 stays; a number outside the list leaves the size alone.
    const int forced = session.PageSizes[std::size_t(forcedSizeNumber - 1)];
    return pageSize == 0 || pageSize > forced ? forced : pageSize;
}

int ReadPageSize(const ini::IniFile& defaultIni, const QString& windowName, const Session& session,
                 int forcedSizeNumber)
{
    // The forced size applies only to the result; reading does not change the stored entry.
    return ForcedPageSize(defaultIni.ReadInteger(windowName, QStringLiteral("PageSize"), 0),
                          session, forcedSizeNumber);
}

void WritePageSize(ini::IniFile& defaultIni, const QString& windowName, int pageSize)
{
    defaultIni.WriteInteger(windowName, QStringLiteral("PageSize"), pageSize);
}

}  // namespace dm
