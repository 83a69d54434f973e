#pragma once

#include "platform/db/TextSearch.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace data {
class Dataset;
}
namespace db {
class Database;
}
namespace dm {
struct SqlCondition;
}

namespace masterdata {

// Where a paged list stands: rows per page (0 = no paging), the page shown (from 1), and the
// row and page counts of the whole condition.
struct PageState {
    int pageSize = 0;
    int page = 1;
    int total = 0;
    int pages = 0;
    // With countLater, a full page whose count is not known yet is shown first: total and pages
    // then hold the rows up to this page and one page more, and pendingCount finishes them.
    bool countLater = false;
    std::function<void(PageState&)> pendingCount;
    // The last count failed: the rows shown stay, the pager tells that the count is not known,
    // and the next load or save counts again.
    bool countFailed = false;
};

// A statement that counts the rows of a page's condition more cheaply than the condition itself
// (a text index's count); empty for none. Or `rows`, which counts them itself: now, or with
// `later` given, none when not remembered and `*later` set to count them.
struct CountQuery {
    QString sql;
    QVariantList params;
    std::function<std::optional<qint64>(std::function<qint64()>* later)> rows{};
};

// A select of one column K: the keys in key order of the rows that meet a part of a page's
// condition (a text index read in its own order), read so that a limit put after it stops once
// it has its rows; with the rest of the condition beside that part ("" for none) and its values
// (db::keysMeeting). Empty for none.
struct KeysQuery {
    QString sql;
    QVariantList params;
    QString beside{};
    QVariantList besideParams{};
    // Where `sql` is empty: how the rows of a text in the condition are read best (a
    // TextCondition's, see db::textPage).
    db::TextRows rows = db::TextRows::Any;
};

// Opens one page of `table` ordered by its unique `key`: the rows after the largest key of the
// earlier pages, at most pageSize of them, and sets the row and page counts of the condition (a
// page that is not full gives them without counting). The condition is SQL with "?" placeholders
// for `params`; empty for every row. A page past the last (rows were deleted meanwhile) gives
// the last page. The counts of a condition are remembered until the next write; `count`, when
// given, counts them; `keys`, when given, finds the page's keys. Throws db::Error.
void openPage(data::Dataset& rows, const QString& table, const QString& key,
              const QString& condition, const QVariantList& params, PageState& state,
              const CountQuery& count = {}, const KeysQuery& keys = {});

// Leaves the count of the full page `state` shows for later: total and pages hold the rows up to
// this page and one page more until finishCount runs `count`.
void leaveCountForLater(PageState& state, std::function<qint64()> count);
// Finishes a count left for later; false when none was left. A count that fails is left not
// known (countFailed) and throws db::Error.
bool finishCount(PageState& state);
// Sets the row and page counts of `state` anew from `count` (after its rows were written); one
// that fails is left not known and throws db::Error.
void countAgain(PageState& state, const std::function<qint64()>& count);
// After the rows shown were saved: counts the rows of `table` (a checked name) meeting
// `condition` again; a count that fails is left not known with a warning that says the rows
// were saved.
void countAfterSave(PageState& state, db::Database& database, const QString& table,
                    const dm::SqlCondition& condition);

// A page past the last of its list as counted (the rows of the last pages were deleted): loaded
// again, it stands on the last page there is.
bool pastLastPage(const PageState& state);

// The label of a pager: "第<p>页 共<n>页 记录总数：<t>"; "…" while the count is left for later,
// "共?页 记录总数：未能统计" when it failed.
QString pagerText(const PageState& state);

// The page size a window uses: with forced paging 0 becomes the forced size and larger sizes are
// cut to it.
int effectivePageSize(int pageSize, bool forcePaging, int forcedSize);

}  // namespace masterdata
