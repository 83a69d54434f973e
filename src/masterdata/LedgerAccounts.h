#pragma once

#include "masterdata/RegisterHelpers.h"
#include "masterdata/TreeRegister.h"
#include "platform/data/Dataset.h"

#include <QList>
#include <QString>

namespace db {
class Database;
}

namespace masterdata {

// The rules of the chart of accounts BM_KM: five class roots, each a tree at most three levels
// deep whose code path ID joins the codes of an account and its ancestors with ",", and a batch
// grid of the children of the selected node.
class LedgerAccounts {
public:
    enum class Extract { Suppliers, Customers, Employees, Warehouses };

    explicit LedgerAccounts(db::Database& database);

    data::Dataset& rows() { return m_rows; }
    // Class digit "1" to "5" and its name ("资产类" ...).
    static QString className(int classDigit);

    // Inserts the class roots that are missing, each saved at once, and selects class 1.
    void open();
    // The children of a node (its ID) for the tree; nodes carry the account's ID.
    QList<TreeNode> childrenOf(const QString& id);
    // Shows the children of a node (a class digit for the root), offering to save first.
    bool selectNode(const QString& id);
    const QString& selectedId() const { return m_id; }
    // 0 for a class root, 1 to 3 for the accounts of the three levels.
    int selectedLevel() const { return m_level; }

    // A new child account, refused below a third-level account.
    bool addRow();
    // Deletes the current account unless an opening balance uses it or it has children.
    bool removeCurrent();
    bool save();
    bool mayClose() const;

    // After a question, appends one account per partner, employee or warehouse in use that the
    // grid does not hold yet; the level limit does not apply. Nothing is written until saved.
    bool extract(Extract kind);
    // After a question, deletes every account of the grid, or none when one of them is refused.
    bool clearAccounts();

private:
    bool refusesDelete(const QString& id);
    QString deleteProblem(const QString& id);
    QString problemOf(data::Dataset& rows) const;
    void appendAccount(const QString& code, const QString& name);

    db::Database& m_database;
    data::Dataset m_rows;
    GeneratedCodes m_generated;  // codes proposed for new rows
    RemovedCodes m_removed;      // ids of the accounts deleted in the grid
    QString m_id = QStringLiteral("1");
    QString m_code = QStringLiteral("1");
    QString m_fullName;
    QString m_side;
    int m_level = 0;
    bool m_flagging = false;
};

}  // namespace masterdata
