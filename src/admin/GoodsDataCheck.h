#pragma once

#include <QStringList>

#include <functional>

namespace db {
class Database;
}

namespace admin {

// The goods check: for every table whose catalog (GG_TB_MX) has a goods-code column SPBM, the
// codes that are not in the goods register BM_SP, under the table's display name; then the
// barcodes used by more than one goods item. Answers the report's lines. `progress` is told
// the position and the number of tables as it goes. Database errors propagate.
QStringList CheckGoodsData(db::Database& database,
                           const std::function<void(int position, int count)>& progress = {});

}  // namespace admin
