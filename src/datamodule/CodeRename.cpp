#include "datamodule/CodeRename.h"

#include "datamodule/QueryHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/db/LikePattern.h"
#include "platform/prompts/Prompter.h"

#include <optional>
#include <utility>

namespace dm {

namespace {

// What uses the codes of one register.
struct CodeUsers {
    QString caption;          // what a code names, in the messages
    QStringList codeColumns;  // catalog columns holding the code
    QStringList pathColumns;  // catalog columns holding the code path ID
    bool children = false;    // rows whose FL holds the code (the path, for accounts)
    QString prefixTable;      // rows whose prefixColumn begins with the code
    QString prefixColumn;
    QStringList listColumns{};  // catalog columns holding lists of quoted codes ('01','02')
    // Columns of one table whose names other tables use for other codes: table, column.
    QList<std::pair<QString, QString>> tableColumns{};
};

std::optional<CodeUsers> usersOf(const QString& table)
{
    const QString name = table.toUpper();
    if (name == u"BM_SP")
        return CodeUsers{
            QStringLiteral("商品"), {"SPBM", "SPLIT_SPBM", "KBBM", "ZPBM"}, {}, false, {}, {}};
    if (name == u"BM_SPLB")
        return CodeUsers{QStringLiteral("商品类别"), {}, {}, true, "BM_SP", "LB"};
    if (name == u"BM_CK")
        return CodeUsers{QStringLiteral("仓库"),
                         {"CKBM", "DCCKBM", "DRCKBM", "MRCK"},
                         {},
                         true,
                         {},
                         {},
                         {"QX_CK"}};
    if (name == u"BM_WLDW")
        return CodeUsers{QStringLiteral("往来单位"),
                         {"DWBM", "KHBM", "GHSBM", "MRKH", "DEFAULT_KH", "DEFAULT_GHS"},
                         {},
                         false,
                         {},
                         {}};
    if (name == u"BM_ZPCX")
        return CodeUsers{QStringLiteral("赠品促销方案"), {"ZPCX"}, {}, false, {}, {}};
    // Renamed, a group would lose its employees: a group update would reach none of them.
    if (name == u"BM_QXZ")
        return CodeUsers{QStringLiteral("权限组"), {"QXZ"}, {}, false, {}, {}};
    // Documents, vouchers, salary sheets, a partner's contact and an operator's settings,
    // numbering and label list name the employee: renamed, they would name nobody.
    if (name == u"BM_YG")
        return CodeUsers{QStringLiteral("员工"),
                         {"JBRBM", "YGBM", "CZYBM", "LLR"},
                         {},
                         false,
                         {},
                         {},
                         {},
                         {{"GZ_MX", "BM"}, {"SP_TMDY", "ID"}}};
    if (name == u"BM_KM")
        return CodeUsers{QStringLiteral("会计科目"),
                         {"KMBM", "KM1BM", "KM2BM", "KM3BM", "ZC_KMBM", "ZR_KMBM"},
                         {"KMID"},
                         true,
                         {},
                         {}};
    return std::nullopt;
}

QString usedIn(db::Database& database, const QString& caption, const QString& table)
{
    const QString displayName = TableDisplayName(database, table);
    return QStringLiteral("该[%1]在[%2]中已使用，不能修改编码！")
        .arg(caption, displayName.isEmpty() ? table : displayName);
}

}  // namespace

QString StoredCode(const data::Dataset& rows, const QString& field)
{
    if (!rows.isOpen() || rows.isEmpty() || rows.rowStatus() == data::Dataset::RowStatus::Inserted)
        return {};
    const QVariant stored = rows.field(field).oldValue();
    return stored.isNull() ? QString() : stored.toString();
}

bool RefuseCodeRename(db::Database& database, const data::Dataset& rows, const QString& newCode)
{
    const QString problem = CodeRenameProblem(database, rows, newCode);
    if (problem.isEmpty())
        return false;
    ui::warn(problem);
    return true;
}

QString CodeRenameProblem(db::Database& database, const data::Dataset& rows,
                          const QString& newCode, bool lock)
{
    const std::optional<CodeUsers> users = usersOf(rows.updateTable());
    if (!users)
        return {};
    const QString stored = StoredCode(rows);
    if (stored.isEmpty() || stored.compare(newCode, Qt::CaseInsensitive) == 0)
        return {};
    const QString table = CheckedTableName(database, rows.updateTable());
    const QString limit = database.dialect().limit(1);
    // Writers that check the code exists hold its row as well: they wait for this one.
    if (lock && !database.dialect().forUpdate().isEmpty())
        database.scalar(QStringLiteral("select 1 from %1 where BM=?").arg(table) + limit +
                            database.dialect().forUpdate(),
                        {stored}, QStringLiteral("锁定编码"));
    const bool byPath = !users->pathColumns.isEmpty();
    const QString path = byPath ? StoredCode(rows, QStringLiteral("ID")) : stored;
    if (users->children && !path.isEmpty() &&
        database
            .scalar(QStringLiteral("select 1 from %1 where FL=?").arg(table) + limit, {path},
                    QStringLiteral("检查下级"))
            .isValid())
        return QStringLiteral("该[%1]已有下级，不能修改编码！").arg(users->caption);
    if (!users->prefixTable.isEmpty() &&
        database
            .scalar(QStringLiteral("select 1 from %1 where ").arg(users->prefixTable) +
                        db::likeEscaped(users->prefixColumn) + limit,
                    {db::prefixPattern(stored)}, QStringLiteral("检查编码使用"))
            .isValid())
        return usedIn(database, users->caption, users->prefixTable);
    const QString user = TableHoldingCode(database, table, stored, byPath ? path : QString());
    return user.isEmpty() ? QString() : usedIn(database, users->caption, user);
}

QString TableHoldingCode(db::Database& database, const QString& table, const QString& code,
                         const QString& path)
{
    const std::optional<CodeUsers> users = usersOf(table);
    if (!users || code.isEmpty())
        return {};
    for (const QString& column : users->codeColumns)
        if (const QString user = TableUsingCode(database, column, code); !user.isEmpty())
            return user;
    // An operator's warehouse rights name the code: renamed, the rights would be lost, and
    // given to a later warehouse of that code.
    for (const QString& column : users->listColumns)
        if (const QString user = TableListingCode(database, column, code); !user.isEmpty())
            return user;
    for (const auto& [owner, column] : users->tableColumns)
        if (const QString user = TableUsingCode(database, column, code, owner); !user.isEmpty())
            return user;
    if (path.isEmpty())
        return {};
    for (const QString& column : users->pathColumns)
        if (const QString user = TableUsingCode(database, column, path); !user.isEmpty())
            return user;
    return {};
}

}  // namespace dm
