#pragma once

#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;
class QString;

namespace db {
class Database;
}

namespace masterdata {

// The item role that holds a node's category code ("%" for the root).
inline constexpr int CategoryCodeRole = Qt::UserRole;

// Fills `tree` with the goods categories in use below the root "商品类别", expanded, as the
// lists of goods by category show them. Database errors propagate.
void fillGoodsCategoryTree(QTreeWidget& tree, db::Database& database);
// The category code of a node; empty for none.
QString categoryCodeOf(const QTreeWidgetItem* item);

}  // namespace masterdata
