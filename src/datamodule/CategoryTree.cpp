/*
 * Builds category trees from a code table as plain node structures for a window to show.
 * FillCategoryTree makes the root with its first level, and ExpandCategoryNode later loads the
 * children of one node, using the node's code as the parent code to search for. Both read their
 * rows through categoryRows and expect the same table and mode, so that a tree does not mix
 * categories in use with the others.
 */
#include "datamodule/CategoryTree.h"

#include "datamodule/QueryHelpers.h"
#include "platform/db/Database.h"

#include <QSqlQuery>
#include <QVariantList>

namespace dm {

namespace {

constexpr int closedFolderImage = 3;
constexpr int openFolderImage = 4;

// The query must give the code as its first column and the name as its second; further columns are
// not read. Of image only the sign counts: a negative value leaves both pictures at -1, any other
// sets the two folder constants.
std::vector<CategoryNode> categoryRows(db::Database& database, const QString& sql,
                                       const QVariantList& params, int image = -1)
{
    std::vector<CategoryNode> nodes;
    QSqlQuery rows = database.exec(sql, params, QStringLiteral("读取类别"));
    while (rows.next()) {
        CategoryNode node;
        node.code = rows.value(0).toString();
        node.caption = node.code + QLatin1Char('.') + rows.value(1).toString();
        node.closedImage = image < 0 ? -1 : closedFolderImage;
        node.openImage = image < 0 ? -1 : openFolderImage;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace

CategoryTree FillCategoryTree(db::Database& database, const QString& rootCaption, int mode,
                              const QString& table)
{
    // A table name cannot be a bound parameter and is joined into the SQL text, so it passes
    // through CheckedTableName before any statement is built.
    const QString from = CheckedTableName(database, table);
    CategoryTree tree;
    CategoryNode root;
    root.caption = rootCaption;
    root.code = mode > 0 ? QStringLiteral("%") : QStringLiteral("*");

    QString sql;
    QVariantList params;
    // On the mode 3 path neither the query nor the insert below names FL, so a table without that
    // column can be listed too.
    if (mode == 3) {
        sql = QStringLiteral("select BM,MC,QY_FLAG from %1 where QY_FLAG=?").arg(from);
        params << QStringLiteral("T");
    } else {
        sql = QStringLiteral("select BM,MC,FL,QY_FLAG from %1 where FL=?").arg(from);
        params << QStringLiteral("*");
        if (mode > 0) {
            sql += QStringLiteral(" and QY_FLAG=?");
            params << QStringLiteral("T");
        }
    }
    sql += QStringLiteral(" order by BM");

    const QString anyRow =
        QStringLiteral("select 1 from %1%2").arg(from, database.dialect().limit(1));
    // The test looks at the whole table without the filters, so a table whose categories are all
    // out of use gets no new row. It runs before the listing, and the row it writes meets the
    // listing's conditions, so the first category shows up at once.
    if (!database.scalar(anyRow, {}, QStringLiteral("读取类别")).isValid()) {
        if (mode == 3)
            database.tryExec(
                QStringLiteral("insert into %1(BM,MC,QY_FLAG) values(?,?,?)").arg(from),
                {QStringLiteral("01"), QStringLiteral("第一类"), QStringLiteral("T")});
        else
            database.tryExec(
                QStringLiteral("insert into %1(BM,MC,QY_FLAG,FL) values(?,?,?,?)").arg(from),
                {QStringLiteral("01"), QStringLiteral("第一类"), QStringLiteral("T"),
                 QStringLiteral("*")});
    }
    root.children = categoryRows(database, sql, params, closedFolderImage);

    if (mode == 1) {
        QSqlQuery unsorted = database.exec(
            QStringLiteral("select distinct LB from BM_SP where LB not in (select BM from "
                           "BM_SPLB) or LB is null"),
            {}, QStringLiteral("读取未归类商品"));
        while (unsorted.next()) {
            const QString value = unsorted.value(0).toString();
            CategoryNode node;
            node.code = value;
            node.unsorted = true;
            const QString shown = value.isEmpty()               ? QStringLiteral("??")
                                  : value == QLatin1String("%") ? QStringLiteral("@@")
                                                                : value;
            node.caption = shown + QStringLiteral(".请归类");
            root.children.push_back(std::move(node));
        }
    }
    root.expanded = true;
    // The root must be complete before it is moved and must go in first, because
    // CategoryTree::root() answers the front node.
    tree.nodes.push_back(std::move(root));
    if (mode == 1) {
        // The two extra nodes are siblings of the root whose code holds a command instead of a
        // category, so a handler has to compare the code with the commands before using it as a
        // category.
        CategoryNode add;
        add.caption = QStringLiteral("新增类别");
        add.code = QLatin1String(AddNewCodeCommand);
        tree.nodes.push_back(std::move(add));
        CategoryNode refresh;
        refresh.caption = QStringLiteral("刷新列表");
        refresh.code = QLatin1String(RefreshTreeViewCommand);
        tree.nodes.push_back(std::move(refresh));
    }
    return tree;
}

QString ExpandCategoryNode(bool fromSender, db::Database& database, CategoryNode& node,
                           const QString& table, int mode)
{
    if (!fromSender)
        node.children.clear();
    // Having children is the only mark of a loaded node. A category without subcategories is
    // therefore queried again at each call, and an early return here leaves the expanded flag as
    // it was.
    if (!node.children.empty())
        return node.code;
    QString sql =
        QStringLiteral("select BM,MC from %1 where FL=?").arg(CheckedTableName(database, table));
    QVariantList params{node.code};
    if (mode > 0) {
        sql += QStringLiteral(" and QY_FLAG=?");
        params << QStringLiteral("T");
    }
    sql += QStringLiteral(" order by BM");
    // No image is passed, so nodes loaded here keep -1 for both pictures, unlike the first level.
    node.children = categoryRows(database, sql, params);
    node.expanded = true;
    return node.code;
}

}  // namespace dm
