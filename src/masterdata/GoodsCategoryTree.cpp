/*
 * Fills a tree widget with the goods categories and turns a chosen node back into a condition on
 * LB. Each item carries its category code in CategoryCodeRole, which categoryCodeOf reads and
 * goodsOfCategory takes.
 */
#include "masterdata/GoodsCategoryTree.h"

#include "datamodule/CategoryTree.h"
#include "platform/db/LikePattern.h"

#include <QTreeWidget>

namespace masterdata {

namespace {

void addNodes(QTreeWidgetItem& parent, const std::vector<dm::CategoryNode>& nodes)
{
    for (const dm::CategoryNode& node : nodes) {
        auto* item = new QTreeWidgetItem(&parent, {node.caption});
        item->setData(0, CategoryCodeRole, node.code);
        addNodes(*item, node.children);
    }
}

}  // namespace

void fillGoodsCategoryTree(QTreeWidget& tree, db::Database& database)
{
    const dm::CategoryTree categories =
        dm::FillCategoryTree(database, QStringLiteral("商品类别"), 3, QStringLiteral("BM_SPLB"));
    for (const dm::CategoryNode& node : categories.nodes) {
        auto* item = new QTreeWidgetItem(&tree, {node.caption});
        item->setData(0, CategoryCodeRole, node.code);
        addNodes(*item, node.children);
        item->setExpanded(true);
    }
}

QString categoryCodeOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, CategoryCodeRole).toString() : QString();
}

std::pair<QString, QVariant> goodsOfCategory(const QString& code)
{
    if (code == QLatin1String("%"))
        return {QStringLiteral("LB like ?"), code};
    // The code is matched as a prefix: 01 takes 01 and 0102 but not 02. Its own wildcards are
    // escaped, so A_ does not take AB.
    return {db::likeEscaped(QStringLiteral("LB")), db::prefixPattern(code)};
}

}  // namespace masterdata
