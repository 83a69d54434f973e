#pragma once

#include <QString>

#include <vector>

namespace db {
class Database;
}

namespace dm {

// One node of a category tree: the caption shown ("01.文学"), the code it carries and the
// picture indexes for the closed and open folder (-1: none).
struct CategoryNode {
    QString caption;
    QString code;
    int closedImage = -1;
    int openImage = -1;
    bool expanded = false;
    // A node for goods of a category the category table lacks ("<LB>.请归类"); its code is
    // that LB value as the goods hold it (empty, "%" or a missing code).
    bool unsorted = false;
    std::vector<CategoryNode> children;
};

// The top-level nodes of a category tree; the first is the root. The window shows them
// read-only, with hints, without root lines, indented 19 pixels, and ignores its selection
// events while it fills them.
struct CategoryTree {
    std::vector<CategoryNode> nodes;
    CategoryNode& root() { return nodes.front(); }
};

// Command codes of the two extra nodes of the goods category tree.
inline constexpr const char* AddNewCodeCommand = "AddNewCode";
inline constexpr const char* RefreshTreeViewCommand = "RefreshTreeView";

// The category tree of `table` (BM code, MC name, FL parent code, "*" at the top, QY_FLAG):
// a root captioned `rootCaption` carrying "%" for a mode above 0, else "*", with the first-level
// categories below it as "<BM>.<MC>" (only those in use for a mode above 0; mode 3 takes every
// category in use, whatever its level). An empty table first gets its first category "01"
// "第一类" (a failure to write it is ignored). Mode 1 (goods categories) adds the goods
// categories that BM_SP uses but BM_SPLB lacks, or none, as "<value>.请归类" ("??" for an empty
// value, "@@" for "%"), and the command nodes "新增类别" and "刷新列表" after the root. The root
// is expanded. Database errors propagate.
CategoryTree FillCategoryTree(db::Database& database, const QString& rootCaption, int mode,
                              const QString& table);

// Loads the children of the selected node: without a sender (a refresh) its children are removed
// first; a node that already has children is left alone; otherwise its children are the rows
// whose FL is the node's code (in use only for a mode above 0), ordered by BM, and the node is
// expanded. Answers the node's code.
QString ExpandCategoryNode(bool fromSender, db::Database& database, CategoryNode& node,
                           const QString& table, int mode);

}  // namespace dm
