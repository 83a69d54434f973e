/*
 * Checks how a category register becomes a tree of nodes. FillCategoryTree makes the root and its
 * children, with the mode deciding which rows are taken, and ExpandCategoryNode loads the level
 * below a node when it is opened. The tests run on the available engines and mostly compare
 * captions, which join code and name with a dot.
 */
#include "datamodule/CategoryTree.h"

#include "QueryHelpersFixture.h"

namespace {

using dmtest::QueryHelpersTest;

// Goes through one level only; children of the nodes are not visited.
QStringList captions(const std::vector<dm::CategoryNode>& nodes)
{
    QStringList result;
    for (const dm::CategoryNode& node : nodes)
        result << node.caption;
    return result;
}

class CategoryTreeTest : public QueryHelpersTest {
protected:
    void addCategories()
    {
        // FL holds the parent's code, with "*" at the top level, CC the depth, and QY_FLAG "F"
        // marks rows that some modes leave out. The rows are inserted out of code order, so the
        // sorted captions expected below cannot come from insertion order.
        insertRows(QStringLiteral("BM_SPLB"), {"BM", "MC", "FL", "CC", "QY_FLAG"},
                   {{"02", "社科", "*", 0, "T"},
                    {"01", "文学", "*", 0, "T"},
                    {"03", "停用", "*", 0, "F"},
                    {"0102", "诗歌", "01", 1, "F"},
                    {"0101", "小说", "01", 1, "T"},
                    {"010101", "武侠", "0101", 2, "T"}});
    }
};

TEST_P(CategoryTreeTest, ModesChooseTheRowsAndTheRootCode)
{
    addCategories();
    struct Case {
        int mode;
        const char* rootCode;
        QStringList children;
    };
    // Mode 0 takes the top level whatever the flag, mode 2 only its "T" rows, and mode 3 the "T"
    // rows of all levels as one flat list, where 0102 is missing because of its "F".
    const Case cases[] = {
        {0, "*", {"01.文学", "02.社科", "03.停用"}},
        {2, "%", {"01.文学", "02.社科"}},
        {3, "%", {"01.文学", "0101.小说", "010101.武侠", "02.社科"}},
    };
    for (const Case& c : cases) {
        dm::CategoryTree tree = dm::FillCategoryTree(database(), QStringLiteral("全部类别"), c.mode,
                                                     QStringLiteral("BM_SPLB"));
        ASSERT_EQ(tree.nodes.size(), 1u) << c.mode;
        EXPECT_EQ(tree.root().caption, QStringLiteral("全部类别"));
        EXPECT_EQ(tree.root().code, QLatin1String(c.rootCode)) << c.mode;
        EXPECT_TRUE(tree.root().expanded);
        EXPECT_EQ(captions(tree.root().children), c.children) << c.mode;
        EXPECT_EQ(tree.root().children.front().code, QStringLiteral("01"));
        EXPECT_EQ(tree.root().children.front().closedImage, 3);
        EXPECT_EQ(tree.root().children.front().openImage, 4);
    }
}

TEST_P(CategoryTreeTest, GoodsTreeListsCategoriesTheGoodsUseButTheRegisterLacks)
{
    addCategories();
    // G1 uses a registered category. G2 and G3 share the unregistered 09, which is to be listed,
    // and the code "%" of G4 shows as "@@".
    insertRows(QStringLiteral("BM_SP"), {"BM", "LB"},
               {{"G1", "01"}, {"G2", "09"}, {"G3", "09"}, {"G4", "%"}, {"G5", ""}});
    // Leaves LB out, so that G6 has null there, unlike the empty text of G5.
    exec(QStringLiteral("insert into BM_SP(BM) values('G6')"));
    dm::CategoryTree tree =
        dm::FillCategoryTree(database(), QStringLiteral("商品类别"), 1, QStringLiteral("BM_SPLB"));
    QStringList children = captions(tree.root().children);
    ASSERT_GE(children.size(), 2);
    EXPECT_EQ(children.mid(0, 2), (QStringList{"01.文学", "02.社科"}));
    // The unsorted values come in the database's order; an empty value and null both show "??".
    QStringList unsorted = children.mid(2);
    unsorted.sort();
    unsorted.removeDuplicates();
    EXPECT_EQ(unsorted, (QStringList{"09.请归类", "??.请归类", "@@.请归类"}));
    // Mode 1 puts two more nodes beside the root. They carry command words in place of category
    // codes.
    ASSERT_EQ(tree.nodes.size(), 3u);
    EXPECT_EQ(tree.nodes[1].caption, QStringLiteral("新增类别"));
    EXPECT_EQ(tree.nodes[1].code, QStringLiteral("AddNewCode"));
    EXPECT_EQ(tree.nodes[2].caption, QStringLiteral("刷新列表"));
    EXPECT_EQ(tree.nodes[2].code, QStringLiteral("RefreshTreeView"));
}

TEST_P(CategoryTreeTest, AnEmptyRegisterGetsItsFirstCategory)
{
    dm::CategoryTree tree =
        dm::FillCategoryTree(database(), QStringLiteral("产品类别"), 0, QStringLiteral("BM_CPLB"));
    EXPECT_EQ(captions(tree.root().children), QStringList{"01.第一类"});
    // Reads the table itself, because the first category must be stored as an enabled top-level
    // row and not just shown in the tree.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("select FL from BM_CPLB where BM='01' and QY_FLAG='T'"))
                  .toString(),
              QStringLiteral("*"));
}

TEST_P(CategoryTreeTest, ExpandingLoadsTheChildrenOnceUnlessRefreshed)
{
    addCategories();
    dm::CategoryTree tree =
        dm::FillCategoryTree(database(), QStringLiteral("商品类别"), 2, QStringLiteral("BM_SPLB"));
    // A reference into the tree, so the calls below change the tree's own node.
    dm::CategoryNode& literature = tree.root().children.front();
    EXPECT_EQ(dm::ExpandCategoryNode(true, database(), literature, QStringLiteral("BM_SPLB"), 2),
              QStringLiteral("01"));
    EXPECT_EQ(captions(literature.children), QStringList{"0101.小说"});
    EXPECT_TRUE(literature.expanded);

    // The row now qualifies for mode 2. With true as first argument, a node that already has its
    // children is not read again and still shows one child; with false it is reloaded and shows
    // two.
    exec(QStringLiteral("update BM_SPLB set QY_FLAG='T' where BM='0102'"));
    dm::ExpandCategoryNode(true, database(), literature, QStringLiteral("BM_SPLB"), 2);
    EXPECT_EQ(captions(literature.children), QStringList{"0101.小说"});
    dm::ExpandCategoryNode(false, database(), literature, QStringLiteral("BM_SPLB"), 2);
    EXPECT_EQ(captions(literature.children), (QStringList{"0101.小说", "0102.诗歌"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, CategoryTreeTest,
                         ::testing::ValuesIn(testsupport::availableKinds()), dmtest::engineName);

}  // namespace
