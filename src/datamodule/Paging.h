#pragma once

#include "datamodule/Rights.h"

#include <QString>

#include <functional>
#include <optional>

namespace data {
class Dataset;
}

namespace db {
class Database;
}

namespace ini {
class IniFile;
}

namespace dm {

struct Session;

// What a list adds to the pages OpenPagedQuery opens: `computed`, columns worked out for each
// row of the page ("(select ...) as SL", over the table's columns written "<table>.<column>",
// with its values); `plainCount`, a statement of one number with its values that counts the
// condition's rows where a plain count would ("select count(*) from <table> where ..."); and
// `counting`, what a count not remembered runs within (a setting of its own, say).
struct PageExtras {
    SqlPart computed{};
    SqlPart plainCount{};
    std::function<qint64(const std::function<qint64()>& count)> counting{};
};

// Opens page `page` (from 1) of `table` on `query`'s database: the `pageSize` rows, ordered by
// `keyField`, whose key follows the largest key of the rows of the pages before; page size 0
// opens every row. `condition` (without "where", with bound values) limits the rows of the page
// and of the pages before alike. `columns` is "*" or a list of column names. With a page size
// above 0 and rows found, `total` becomes the number of rows of the condition and `pages` the
// number of pages; no rows give 0 and 0; page size 0 with rows leaves both as they were. The key
// must be unique. Names that are not plain names of the database throw std::invalid_argument;
// database errors propagate. With `countLater`, a full page whose count is not remembered is
// opened without counting: `total` and `pages` then hold the rows up to this page and one page
// more, and `*countLater` gives the total when called; otherwise `*countLater` is left empty.
void OpenPagedQuery(data::Dataset& query, const QString& table, const QString& keyField, int& total,
                    int& pages, int page, int pageSize, const SqlCondition& condition,
                    const QString& columns, std::function<qint64()>* countLater = nullptr,
                    const PageExtras& extras = {});

// The count of the rows of `table` meeting `condition` (`table` a checked name), as the plain
// count finds it: through the text index where the condition holds one (its text's count alone,
// or less the rows holding the text that fail the rest, or the plain count where few rows meet
// the rest). Remembered, or left for later with `later`, as db::countNowOrLater does. A
// `plainCount` (PageExtras) stands for the plain count.
std::optional<qint64> CountConditionRows(db::Database& database, const QString& table,
                                         const SqlCondition& condition, const QString& purpose,
                                         std::function<qint64()>* later = nullptr,
                                         const SqlPart& plainCount = {});

// Opens a page statement of a typed text (db::textPage) on `rows`, `params` being the values of
// its condition; with `computed` (PageExtras) its columns added to each row of `table`.
void OpenTextPage(data::Dataset& rows, const db::TextPageStatement& page, const QString& key,
                  const QVariantList& params, const QString& table = {},
                  const SqlPart& computed = {});

// The pages `total` rows fill at `pageSize` rows a page; 0 without paging. Counted in 64 bits, so
// the largest page size a user can type still gives one page, not an overflow.
int PageCount(qint64 total, int pageSize);

// What the pager of a paged list shows.
struct PagerState {
    bool firstEnabled = false;
    bool priorEnabled = false;
    bool nextEnabled = false;
    bool lastEnabled = false;
    bool labelVisible = false;
    QString labelText;
};

// The pager for page `page` of `pages` with `total` rows; `show` off (no paging) disables the
// buttons and hides the label. With at most one page no button is enabled.
PagerState UpdatePager(int total, int pages, int page, bool show);

// The page size a paged window uses: with forced paging (GG_XTBL.ForcePage) a size of 0 becomes
// the window's forced size PageSize<forcedSizeNumber> (1 to 9) and a larger one is cut to it.
int ForcedPageSize(int pageSize, const Session& session, int forcedSizeNumber);
// The page size of `Default.ini`, section `windowName`, key PageSize (default 0), forced as above.
int ReadPageSize(const ini::IniFile& defaultIni, const QString& windowName, const Session& session,
                 int forcedSizeNumber);
// Writes the size the window used back to its section.
void WritePageSize(ini::IniFile& defaultIni, const QString& windowName, int pageSize);

}  // namespace dm
