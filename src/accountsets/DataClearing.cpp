/*
 * Removes data from the connected account set in two ways: by emptying the ticked tables of a
 * catalog list, or by deleting switched-off goods that nothing refers to. Both check the
 * operator's right and ask first, then take an automatic backup, and only afterwards open the
 * transaction that deletes. A failed backup therefore ends the action with the data untouched. The
 * list has to be loaded before clearing has anything to work on, and table names are checked
 * before they are put into SQL text.
 */
#include "accountsets/DataClearing.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/BackupRules.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

namespace accountsets {

namespace {

const QString caption = QStringLiteral("提示：");

// The rows of a goods item that go with it: prices, barcodes, pictures, its bundle and split.
const char* const goodsTables[] = {"SP_PRICE", "SP_TMDY", "SP_JQDY",  "SP_HWBH",  "SP_PIC",
                                   "SP_YPDM",  "SP_KB",   "SP_SPLIT", "SP_KHSPBM"};

}  // namespace

DataClearing::DataClearing(dm::TFormDM& dm) : m_dm(dm) {}

// The group filter is bound as a parameter and added only when `leftOut` is given. With the filter
// a row whose IsType is NULL drops out as well, because NULL<>? is not true in SQL. The type is
// trimmed, so setGroupTicked can compare it exactly.
std::vector<ClearingTable> readCatalogTables(db::Database& database, const QString& leftOut)
{
    const QString select = QStringLiteral("select ID,TableName,DisplayName,IsType from GG_TB_ZB ");
    const QString order = QStringLiteral("order by IsType,ID");
    QSqlQuery rows = leftOut.isEmpty()
                         ? database.exec(select + order, {}, QStringLiteral("读取数据表目录"))
                         : database.exec(select + QStringLiteral("where IsType<>? ") + order,
                                         {leftOut}, QStringLiteral("读取数据表目录"));
    std::vector<ClearingTable> tables;
    while (rows.next())
        tables.push_back({rows.value(0).toString().trimmed(), rows.value(1).toString().trimmed(),
                          rows.value(2).toString(), rows.value(3).toString().trimmed(), false});
    return tables;
}

void setGroupTicked(std::vector<ClearingTable>& tables, const QString& type, bool ticked)
{
    for (ClearingTable& table : tables)
        if (table.type == type)
            table.ticked = ticked;
}

void DataClearing::load()
{
    m_tables = readCatalogTables(m_dm.MainConnection, QStringLiteral("5"));
}

// Trimmed so that a blank-padded "T " still counts as activated; any other value reads as not
// activated.
bool DataClearing::activatedInDatabase()
{
    return m_dm.MainConnection
               .scalar(QStringLiteral("select QYBJ from GG_XTBL"), {},
                       QStringLiteral("读取帐套启用标志"))
               .toString()
               .trimmed() == QLatin1String("T");
}

// The name is tested before the schema is asked, so an unsuitable string ends here.
bool DataClearing::usableTable(const QString& name) const
{
    return isSafeDatabaseName(name) && m_dm.MainConnection.hasTable(name);
}

bool DataClearing::clear(const QObject* owner, const std::function<void(int row)>& progress)
{
    const QString action = QStringLiteral("帐套数据清理");
    const auto refusedActivated = [] {
        ui::warn(QStringLiteral("该帐套已启用，不能再执行数据清理操作！"), caption);
        return false;
    };
    // Another program may have activated the period since the settings were read.
    bool activated = m_dm.session().AccountingPeriod.activated;
    try {
        // The database is asked only when the session does not already say activated.
        activated = activated || activatedInDatabase();
    } catch (const db::Error& error) {
        ui::showFailure(action, error.text(), caption);
        return false;
    }
    if (activated)
        return refusedActivated();
    try {
        if (m_dm.LacksOtherRight(owner, QString::fromLatin1(ClearingRight)))
            return false;
    } catch (const db::Error& error) {
        ui::showFailure(action, error.text(), caption);
        return false;
    }
    if (!ui::askYesNo(QStringLiteral("您确信要清理吗?"), caption))
        return false;
    // All ticked names are checked before the backup and the first delete, so one bad name in the
    // last row refuses the whole run at the start.
    for (const ClearingTable& table : m_tables) {
        if (table.ticked && !isSafeDatabaseName(table.tableName)) {
            ui::showFailure(action, QStringLiteral("表名[%1]无效").arg(table.tableName), caption);
            return false;
        }
    }

    db::Database& database = m_dm.MainConnection;
    try {
        // This stays ahead of the transaction: an SQLite backup is made with "vacuum into", which
        // the engine refuses inside an open transaction.
        BackupRules(m_dm).automaticBackup(action, QStringLiteral("清理前"));
        db::Transaction transaction(database);
        // Asked again under the lock of the settings row: the question may have stayed open
        // while another program activated the account set.
        database.exec(QStringLiteral("update GG_XTBL set QYBJ=QYBJ"), {},
                      QStringLiteral("读取帐套启用标志"));
        if (activatedInDatabase()) {
            transaction.rollback();
            return refusedActivated();
        }
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            // Told for unticked rows too, so the number runs through to the length of the list.
            if (progress)
                progress(static_cast<int>(i + 1));
            const ClearingTable& table = m_tables[i];
            // A catalog table the account set does not have holds nothing to clear.
            if (table.ticked && database.hasTable(table.tableName))
                database.exec(QStringLiteral("delete from %1").arg(table.tableName), {},
                              QStringLiteral("清理%1").arg(table.tableName));
        }
        transaction.commit();
    } catch (const db::Error& error) {
        ui::showFailure(action, error.text(), caption);
        return false;
    }
    ui::inform(QStringLiteral("帐套数据清理成功！"), caption);
    return true;
}

bool DataClearing::deleteUnusedGoods(const QObject* owner, int* deleted)
{
    const QString action = QStringLiteral("删除商品资料");
    db::Database& database = m_dm.MainConnection;
    try {
        if (m_dm.LacksOtherRight(owner, QString::fromLatin1(ClearingRight)))
            return false;
        if (!ui::askYesNo(QStringLiteral("您确信要删除吗?"), caption))
            return false;

        // Read to the end first: asking the schema runs a query of its own.
        // (table, column) pairs that name the goods as used: document lines and stock, and
        // the bundles and splits that take it as a component.
        QList<std::pair<QString, QString>> candidates;
        // The column name is upper-cased in the query so that the comparisons below can use plain
        // literals whatever case the catalog holds.
        QSqlQuery rows = database.exec(
            QStringLiteral("select distinct TableName,upper(MC) from GG_TB_MX "
                           "where upper(MC) in ('SPBM','KBBM','SPLIT_SPBM')"),
            {}, QStringLiteral("读取数据表目录"));
        while (rows.next())
            candidates.append({rows.value(0).toString().trimmed(), rows.value(1).toString()});
        QList<std::pair<QString, QString>> searched;
        for (const auto& [table, column] : candidates) {
            // SPBM proves use only in a document line or stock table. The goods' own tables hold
            // that column too: if (SP_PRICE, SPBM) counted, every goods item with a price would
            // look used. KBBM and SPLIT_SPBM name a component and count in whatever table they
            // occur.
            const bool lineOrStock =
                table.contains(QLatin1String("_MX"), Qt::CaseInsensitive) ||
                table.compare(QLatin1String("KC_KCDTB"), Qt::CaseInsensitive) == 0;
            const bool used = column == QLatin1String("SPBM") ? lineOrStock : true;
            // Trimming can make two distinct catalog rows equal, hence the test for a pair already
            // taken.
            if (used && usableTable(table) && !searched.contains({table, column}))
                searched.append({table, column});
        }
        // Each pair adds one "not exists" condition, so a code is selected only when none of the
        // searched tables holds it. The column is qualified with its table to keep it apart from
        // the columns of BM_SP.
        QString unused = QStringLiteral("select BM from BM_SP where QY_FLAG='F'");
        for (const auto& [table, column] : searched)
            unused += QStringLiteral(" and not exists(select 1 from %1 where %1.%2=BM_SP.BM)")
                          .arg(table, column);

        QStringList goodsRows;
        // Sorted out once here, so the schema is not asked again for each goods code and absent
        // tables are passed over.
        for (const char* table : goodsTables)
            if (usableTable(QString::fromLatin1(table)))
                goodsRows.append(QString::fromLatin1(table));

        BackupRules(m_dm).automaticBackup(action, QStringLiteral("删除商品前"));
        db::Transaction transaction(database);
        // The codes are collected before the first delete because the query reads BM_SP, which the
        // loop below changes.
        QStringList codes;
        QSqlQuery goods = database.exec(unused, {}, QStringLiteral("查找未使用的商品"));
        while (goods.next())
            codes.append(goods.value(0).toString());
        for (const QString& code : codes) {
            database.exec(QStringLiteral("delete from BM_SP where BM=?"), {code}, action);
            for (const QString& table : goodsRows)
                database.exec(QStringLiteral("delete from %1 where SPBM=?").arg(table), {code},
                              action);
        }
        transaction.commit();
        // Written only after the commit; on a refusal or failure the caller's variable keeps its
        // value.
        if (deleted)
            *deleted = static_cast<int>(codes.size());
    } catch (const db::Error& error) {
        ui::showFailure(action, error.text(), caption);
        return false;
    }
    ui::inform(QStringLiteral("删除成功！"), caption);
    return true;
}

}  // namespace accountsets
