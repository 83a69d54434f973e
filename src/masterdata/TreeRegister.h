#pragma once

#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QList>
#include <QString>

namespace db {
class Database;
}

namespace masterdata {

// A node of a code tree as the tree control shows it: its code and "BM.MC".
struct TreeNode {
    QString code;
    QString caption;
};

// The rules of the goods categories (BM_SPLB) and the warehouses (BM_CK): a tree whose rows keep
// their parent's code in FL ("*" at the top) and their level in CC, and a batch grid of the
// children of the selected node. A child's code begins with its parent's, two characters a level.
class TreeRegister {
public:
    enum class Kind { GoodsCategories, Warehouses };

    TreeRegister(db::Database& database, Kind kind);

    // Caption of the tree's root: "商品类别" or "仓库资料".
    QString rootCaption() const;
    data::Dataset& rows() { return m_rows; }
    const QString& selectedCode() const { return m_node; }
    int selectedLevel() const { return m_level; }

    // Gives an empty table its first row "01" "第一类" and selects the root.
    void open();
    // The children of a node for the tree, in code order (every row, in use or not).
    QList<TreeNode> childrenOf(const QString& code);
    // Shows the children of a node in the grid, offering to save pending changes first; false
    // when the user wanted the save and it failed.
    bool selectNode(const QString& code);

    bool addRow();
    // Deletes the current row unless it has child rows (or, for categories, goods; for
    // warehouses, stock or documents); the save asks again before it writes the deletion.
    bool removeCurrent();
    bool save();
    bool mayClose() const;

    // Categories: after a question, writes the non-empty commission rates of every row of the
    // grid into the goods of that category and its subcategories, one statement per row.
    bool pushCommissionRates();

private:
    QString problemOf(data::Dataset& rows) const;
    QString removalProblem(const QString& code);
    QString nextChildCode(const QString& parent, const QString& candidate);

    db::Database& m_database;
    Kind m_kind;
    QString m_table;
    data::Dataset m_rows;
    GeneratedCodes m_generated;  // codes proposed for new rows
    RemovedCodes m_removed;      // codes of the rows deleted in the grid
    QString m_node = QStringLiteral("*");
    int m_level = 0;
};

}  // namespace masterdata
