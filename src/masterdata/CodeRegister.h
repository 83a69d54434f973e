#pragma once

#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace masterdata {

// One ledger account offered by the settlement methods' drop-down.
struct AccountChoice {
    QString path;     // BM_KM.ID
    QString code;     // BM
    QString caption;  // the name indented by two blanks per level
    QString fullName;
};

// The rules of the small code registers, each a whole code table in batch mode: positions,
// rights groups, member levels, recharge types and settlement methods.
class CodeRegister {
public:
    enum class Table { Positions, RightsGroups, MemberLevels, RechargeTypes, SettlementMethods };

    CodeRegister(db::Database& database, Table table);

    // The window caption: "职务资料", "权限组定义", "会员级别", "充值类型", "结算方式".
    QString caption() const;
    data::Dataset& rows() { return m_rows; }

    void open();
    bool addRow();
    // No check: a deletion is written by the next save.
    bool removeCurrent();
    bool save();
    bool mayClose() const;

    // Member levels: after a question, gives every partner of each level of the grid the level's
    // price column and discount, one statement per level.
    bool pushLevels();

    // Settlement methods: the name of a settlement type, empty for a code not in the table.
    static QString settlementTypeName(const QVariant& type);
    static QList<std::pair<int, QString>> settlementTypes();
    // The ledger accounts of the drop-down, by code.
    QList<AccountChoice> accountChoices();
    // Takes an account chosen in the drop-down by its code: KMBM, its full name and its path.
    void chooseAccount(const QString& code);
    // Takes an account chosen in the path picker: its full name and path; KMBM the last element.
    void setAccountPath(const QString& fullName, const QStringList& path);

private:
    QString nextTableCode(const QString& candidate);

    db::Database& m_database;
    Table m_table;
    QString m_tableName;
    data::Dataset m_rows;
    GeneratedCodes m_generated;  // codes proposed for new rows
    bool m_fillingAccount = false;
};

}  // namespace masterdata
