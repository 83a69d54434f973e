#pragma once

#include <QString>
#include <QVariantList>

namespace data {
class Dataset;
}

namespace masterdata {

// Where a paged list stands: rows per page (0 = no paging), the page shown (from 1), and the
// row and page counts of the whole condition.
struct PageState {
    int pageSize = 0;
    int page = 1;
    int total = 0;
    int pages = 0;
};

// Opens one page of `table` ordered by its unique `key`: the rows after the largest key of the
// earlier pages, at most pageSize of them, and sets the row and page counts of the condition (a
// page that is not full gives them without counting). The condition is SQL with "?" placeholders
// for `params`; empty for every row. A page past the last (rows were deleted meanwhile) gives
// the last page. Throws db::Error.
void openPage(data::Dataset& rows, const QString& table, const QString& key,
              const QString& condition, const QVariantList& params, PageState& state);

// The label of a pager: "第<p>页 共<n>页 记录总数：<t>".
QString pagerText(const PageState& state);

// The page size a window uses: with forced paging 0 becomes the forced size and larger sizes are
// cut to it.
int effectivePageSize(int pageSize, bool forcePaging, int forcedSize);

}  // namespace masterdata
