/*
 * Runs five small code tables through one set of rules; the table chosen at construction decides
 * the caption, the first code, the labelled columns and the extra checks. The whole table is read
 * into a batch dataset and edited there, so additions and deletions wait in memory until save()
 * writes them. open() has to come first, because it creates the fields and attaches the change
 * handlers. Codes proposed by addRow() are remembered, and save() is given the same generator to
 * replace one. Settlement methods also carry a ledger account, whose columns are filled together
 * under a guard flag.
 */
#include "masterdata/CodeRegister.h"

#include "datamodule/CodeGeneration.h"
#include "datamodule/DatasetBinding.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QScopedValueRollback>
#include <QSqlQuery>

namespace masterdata {

namespace {

// Plain literals: the table name is converted from Latin-1, while the Chinese caption needs
// fromUtf8() in caption().
struct Definition {
    const char* table;
    const char* caption;
    const char* firstCode;
};

// SettlementMethods leaves the switch and uses the final return, so there is a result on every
// path, even for a value outside the enumeration. The first codes differ in width: "1" for member
// levels and settlement methods, "01" for the others.
Definition definitionOf(CodeRegister::Table table)
{
    switch (table) {
        case CodeRegister::Table::Positions:
            return {"BM_ZW", "职务资料", "01"};
        case CodeRegister::Table::RightsGroups:
            return {"BM_QXZ", "权限组定义", "01"};
        case CodeRegister::Table::MemberLevels:
            return {"BM_HYJB", "会员级别", "1"};
        case CodeRegister::Table::RechargeTypes:
            return {"BM_CZLX", "充值类型", "01"};
        case CodeRegister::Table::SettlementMethods:
            break;
    }
    return {"BM_JSFS", "结算方式", "1"};
}

// The LX value that settlementTypes() names 多帐户; save() empties the default account of rows that
// have it.
constexpr int MultipleAccounts = 9;

}  // namespace

CodeRegister::CodeRegister(db::Database& database, Table table)
    : m_database(database)
    , m_table(table)
    , m_tableName(QString::fromLatin1(definitionOf(table).table))
    , m_rows(database)
{
    m_rows.setUpdateTable(m_tableName, {QStringLiteral("BM")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

QString CodeRegister::caption() const
{
    return QString::fromUtf8(definitionOf(m_table).caption);
}

void CodeRegister::open()
{
    // An empty field list marks the first open. Labels, formats and handlers are set only then, so
    // a later call just reads the rows again and returns early.
    const bool first = m_rows.fieldCount() == 0;
    m_rows.setSql(QStringLiteral("select * from %1 order by BM").arg(m_tableName));
    m_rows.open();
    // Codes remembered for the rows of an earlier load do not belong to the rows just read.
    m_generated.clear();
    if (!first)
        return;
    hookCodeEntry(m_rows.field("BM"), m_database, m_tableName,
                  m_table == Table::RightsGroups ? 4 : 2);
    QList<std::pair<const char*, const char*>> labels{
        {"BM", "编码"}, {"MC", "名称"}, {"QY_FLAG", "启用"}};
    switch (m_table) {
        case Table::MemberLevels:
            labels += {{"SX", "会员标准|最低积分"},
                       {"XX", "会员标准|最高积分"},
                       {"JG", "适用价格"},
                       {"ZK", "适用折扣(%)"}};
            break;
        case Table::RechargeTypes:
            labels += {{"CZJE", "充值金额"}, {"ZSJE", "赠送金额"}};
            break;
        case Table::SettlementMethods:
            labels += {{"KMBM", "默认科目|科目编码"},
                       {"KMQC", "默认科目|科目全称"},
                       {"LX", "结算方式类型|编码"}};
            break;
        default:
            break;
    }
    // Everything is hidden first and only labelled fields are shown again, so a table column
    // without a label stays in the rows but out of sight. A label whose field the table lacks is
    // passed over.
    for (int i = 0; i < m_rows.fieldCount(); ++i)
        m_rows.fieldAt(i).setVisible(false);
    for (const auto& [name, label] : labels) {
        if (data::Field* field = m_rows.findField(QString::fromLatin1(name))) {
            field->setDisplayLabel(QString::fromUtf8(label));
            field->setVisible(true);
        }
    }
    // Goes by field kind and not by name, so Float columns of whichever table is open get two
    // decimals: 100 in ZK shows as 100.00.
    for (int i = 0; i < m_rows.fieldCount(); ++i) {
        data::Field& field = m_rows.fieldAt(i);
        if (field.kind() == data::FieldKind::Float) {
            field.setScale(2);
            field.setDisplayFormat(QStringLiteral("0.00"));
        }
    }
    if (m_table == Table::MemberLevels || m_table == Table::RechargeTypes)
        dm::HookBCDSetText(m_rows, dm::decimalEntryHook());
    // A changed KMBM brings its full name and path along. chooseAccount() sets KMBM itself, which
    // would start this handler again, hence the flag.
    if (m_table == Table::SettlementMethods)
        m_rows.field("KMBM").setOnChange([this](data::Field& field) {
            if (!m_fillingAccount)
                chooseAccount(field.asString());
        });
}

// The rows are ordered by BM and new ones go to the end, so the last row's code is where the
// generator continues. A second new row before any save therefore starts from the first one's
// code. In an empty register the candidate stays empty. A row still being edited is posted before
// the cursor moves.
bool CodeRegister::addRow()
{
    if (m_rows.isEditing())
        m_rows.post();
    QString candidate;
    if (!m_rows.isEmpty()) {
        m_rows.last();
        candidate = m_rows.field("BM").asString();
    }
    const QString code = nextTableCode(candidate);
    m_rows.append();
    m_rows.field("BM").setAsString(code);
    // Called while the new row is current and already has its code, so that save() knows which
    // codes were proposed here.
    m_generated.remember(m_rows);
    m_rows.field("QY_FLAG").setAsString(QStringLiteral("T"));
    if (m_table == Table::MemberLevels) {
        m_rows.field("ZK").setValue(100.0);
        m_rows.field("JG").setAsString(QStringLiteral("零售价"));
    } else if (m_table == Table::SettlementMethods) {
        // 0 is 现金 in settlementTypes(), so a new row passes the check for a missing type unless
        // the operator clears it.
        m_rows.field("LX").setValue(0);
    }
    return true;
}

bool CodeRegister::removeCurrent()
{
    if (m_rows.isEmpty())
        return false;
    m_rows.remove();
    return true;
}

// GetNextCode() changes its argument in place, so the candidate is copied first. addRow() and
// save() both come here and thus share one numbering.
QString CodeRegister::nextTableCode(const QString& candidate)
{
    QString code = candidate;
    dm::GetNextCode(m_database, code, {}, QString::fromLatin1(definitionOf(m_table).firstCode), {},
                    m_tableName);
    return code;
}

bool CodeRegister::save()
{
    const bool settlement = m_table == Table::SettlementMethods;
    SaveSteps steps;
    steps.check = [settlement](data::Dataset& rows) {
        if (rows.field("BM").asString().isEmpty())
            return QStringLiteral("当前行[编码]还没有填呢！");
        if (settlement && rows.field("LX").isNull())
            return QStringLiteral("当前行[结算方式类型]还没有填呢！");
        return QString();
    };
    steps.generated = &m_generated;
    steps.nextCode = [this](data::Dataset&, const QString& candidate) {
        return nextTableCode(candidate);
    };
    if (settlement) {
        steps.prepare = [](data::Dataset& rows) {
            // A method over several accounts keeps no single default account.
            if (rows.field("LX").asInt() == MultipleAccounts &&
                (!rows.field("KMBM").asString().isEmpty() ||
                 !rows.field("KMQC").asString().isEmpty())) {
                // Reached only while KMBM or KMQC still holds something, so a row already emptied
                // is not put into edit again.
                rows.edit();
                rows.field("KMBM").clear();
                rows.field("KMQC").clear();
            }
        };
    }
    return saveRegister(m_rows, steps);
}

// The masterdata:: prefix is needed because this member hides the free function of the same name.
bool CodeRegister::mayClose() const
{
    if (m_table == Table::RechargeTypes)
        return masterdata::mayClose(m_rows, QStringLiteral("数据没有保存，您确信要退出吗"));
    return masterdata::mayClose(m_rows);
}

bool CodeRegister::pushLevels()
{
    // Partners are matched by HYJB equal to the level's BM. The values must keep the order of the
    // placeholders: discount, price column, level.
    return pushRows(m_rows, QStringLiteral("您确信要更新会员资料中的[适用价格]和[适用折扣]吗?"),
                    [this](data::Dataset& rows) {
                        m_database.execute(
                            QStringLiteral("update BM_WLDW set SYZK=?,SYJG=? where HYJB=?"),
                            {rows.field("ZK").asDouble(), rows.field("JG").asString(),
                             rows.field("BM").asString()},
                            QStringLiteral("更新会员资料"));
                    });
}

// These numbers are what LX stores, so they must not be renumbered. They jump from 6 to 9, which
// is why names are found by value and not by position.
QList<std::pair<int, QString>> CodeRegister::settlementTypes()
{
    return {{0, QStringLiteral("现金")},
            {1, QStringLiteral("存款")},
            {2, QStringLiteral("储值卡")},
            {3, QStringLiteral("积分兑现金")},
            {4, QStringLiteral("应收账款")},
            {5, QStringLiteral("应付账款")},
            {6, QStringLiteral("管理费用或财务费用")},
            {9, QStringLiteral("多帐户")}};
}

QString CodeRegister::settlementTypeName(const QVariant& type)
{
    if (type.isNull())
        return {};
    // toInt() gives 0 for text that is no number, and 0 means 现金; testing ok keeps such text from
    // being named as cash. 9 gives 多帐户, 7 gives an empty name.
    bool ok = false;
    const int code = type.toInt(&ok);
    for (const auto& [value, name] : settlementTypes())
        if (ok && value == code)
            return name;
    return {};
}

QList<AccountChoice> CodeRegister::accountChoices()
{
    QSqlQuery query =
        m_database.exec(QStringLiteral("select ID,BM,MC,QC,CC from BM_KM where CC>=0 order by BM"),
                        {}, QStringLiteral("读取会计科目"));
    QList<AccountChoice> choices;
    while (query.next()) {
        // CC is the indent depth: 0 gives no blanks, 2 gives four. The query leaves out negative
        // values, which could not serve as a repeat count.
        const int level = query.value(4).toInt();
        choices.append({query.value(0).toString(), query.value(1).toString(),
                        QString(2 * level, u' ') + query.value(2).toString(),
                        query.value(3).toString()});
    }
    return choices;
}

void CodeRegister::chooseAccount(const QString& code)
{
    QSqlQuery query = m_database.exec(QStringLiteral("select ID,QC from BM_KM where BM=?"), {code},
                                      QStringLiteral("读取会计科目"));
    if (!query.next())
        return;
    // ID is a path separated by commas, and its first three elements go to KM1BM, KM2BM and KM3BM.
    // For "1,101" these become "1", "101" and empty, since value() returns an empty string past
    // the end of the list.
    const QStringList path = query.value(0).toString().split(u',');
    const QString fullName = query.value(1).toString();
    // Setting KMBM below would otherwise call this method again through the change handler. The
    // old flag value comes back on every way out, exceptions included.
    const QScopedValueRollback filling(m_fillingAccount, true);
    if (!m_rows.isEditing())
        m_rows.edit();
    m_rows.field("KMBM").setAsString(code);
    m_rows.field("KMQC").setAsString(fullName);
    for (int i = 0; i < 3; ++i)
        m_rows.field(QStringLiteral("KM%1BM").arg(i + 1)).setAsString(path.value(i));
}

// Works like chooseAccount() but without a query, as the caller already has the name and path. The
// flag keeps the KMBM handler from looking the account up again. An empty path empties KMBM; the
// test is needed because last() must not be called on an empty list.
void CodeRegister::setAccountPath(const QString& fullName, const QStringList& path)
{
    const QScopedValueRollback filling(m_fillingAccount, true);
    if (!m_rows.isEditing())
        m_rows.edit();
    m_rows.field("KMQC").setAsString(fullName);
    for (int i = 0; i < 3; ++i)
        m_rows.field(QStringLiteral("KM%1BM").arg(i + 1)).setAsString(path.value(i));
    m_rows.field("KMBM").setAsString(path.isEmpty() ? QString() : path.last());
}

}  // namespace masterdata
