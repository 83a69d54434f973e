#pragma once

#include <QString>
#include <QVariant>

#include <utility>

class QTreeWidget;
class QTreeWidgetItem;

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
// The condition on `LB` of the goods under a node and its one bound value: the root "%" takes
// every category; a code matches itself and the codes below it, its "_" or "%" no other codes.
std::pair<QString, QVariant> goodsOfCategory(const QString& code);

}  // namespace masterdata
