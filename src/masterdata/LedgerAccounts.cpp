/*
 * Maintains the account tree of BM_KM through a batch grid that shows the children of one selected
 * node at a time. selectNode loads that node's code, full name, balance side and level into
 * members, and everything later given to a child row is derived from them: appendAccount sets
 * parent and side, save works out ID, QC and CC. Edits, proposed codes and removed IDs gather in
 * memory until save hands them to saveRegister, and selecting another node discards the last two.
 * The grid has no fields before the first selectNode, so open or selectNode has to run before rows
 * are added.
 */
#include "masterdata/LedgerAccounts.h"

#include "datamodule/CodeRename.h"
#include "datamodule/QueryHelpers.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

// At most one of these is meant to be true in a row: the change handler set in selectNode clears
// the others, and appendAccount starts all of them at "F".
const QStringList auxiliaryFlags{"FZ_DW", "FZ_CK", "FZ_BM", "FZ_YG"};
// Compared with the level of the selected parent, not of the new row: a parent at level 2 still
// gets children, a parent at level 3 gets none through addRow.
constexpr int MaxLevels = 3;

}  // namespace

LedgerAccounts::LedgerAccounts(db::Database& database) : m_database(database), m_rows(database)
{
    m_rows.setUpdateTable(QStringLiteral("BM_KM"), {QStringLiteral("BM")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

// Digits count from 1 while the list counts from 0, so 4 gives "成本类"; a digit outside 1 to 5 gives
// an empty text.
QString LedgerAccounts::className(int classDigit)
{
    static const QStringList names{"资产类", "负债类", "权益类", "成本类", "损益类"};
    return names.value(classDigit - 1);
}

void LedgerAccounts::open()
{
    // A root uses its digit as both ID and BM and has "*" as its parent FL. Digit 4, for example,
    // becomes ID "4", MC "<<成本类>>", QC "成本类" and the debit side "借", which only classes 1 and 4
    // get.
    for (int digit = 1; digit <= 5; ++digit) {
        const QString id = QString::number(digit);
        if (m_database.scalar(QStringLiteral("select 1 from BM_KM where ID=?"), {id}).isValid())
            continue;
        // Roots stand outside every level (CC -1), so the lists of accounts by level leave them
        // out. Another program opening the window at the same moment may add the root first.
        m_database.execute(
            QStringLiteral("insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,FZ_DW,FZ_CK,FZ_BM,FZ_YG,QY_FLAG)"
                           " values(?,?,?,?,'*',-1,?,'F','F','F','F','T') on conflict do nothing"),
            {id, id, QStringLiteral("<<%1>>").arg(className(digit)), className(digit),
             digit == 1 || digit == 4 ? QStringLiteral("借") : QStringLiteral("贷")},
            QStringLiteral("添加科目类别"));
    }
    selectNode(QStringLiteral("1"));
}

// FL holds the parent's ID, not its code. The query reads the database, so rows still unsaved in
// the grid do not appear in the tree.
QList<TreeNode> LedgerAccounts::childrenOf(const QString& id)
{
    QSqlQuery query =
        m_database.exec(QStringLiteral("select ID,BM,MC from BM_KM where FL=? order by BM"), {id},
                        QStringLiteral("读取下级科目"));
    QList<TreeNode> nodes;
    while (query.next())
        nodes.append({query.value(0).toString(),
                      query.value(1).toString() + u'.' + query.value(2).toString()});
    return nodes;
}

bool LedgerAccounts::selectNode(const QString& id)
{
    // Must come before the members below change, because save builds codes, paths and levels from
    // the node being left. When the offer answers false, the old selection stays whole. The first
    // call has no open grid and asks nothing.
    if (m_rows.isOpen() && !offerSave(m_rows, [this] { return save(); }))
        return false;
    QSqlQuery node = m_database.exec(QStringLiteral("select BM,QC,FX,CC,FL from BM_KM where ID=?"),
                                     {id}, QStringLiteral("读取科目"));
    // These defaults remain when no row has this ID: the ID then serves as the code and the node
    // counts as level 0.
    m_id = id;
    m_code = id;
    m_fullName.clear();
    m_side.clear();
    m_level = 0;
    if (node.next()) {
        m_code = node.value(0).toString();
        m_fullName = node.value(1).toString();
        m_side = node.value(2).toString();
        // CC stores the level of the parent, hence the + 1. An account directly under a root has
        // CC 0 and is level 1 when selected; its child has CC 1 and is level 2.
        m_level = node.value(4).toString() == u"*" ? 0 : node.value(3).toInt() + 1;
    }
    // Fields exist only once the dataset has been opened, so this is read before open and the
    // handlers and labels are attached a single time.
    const bool first = m_rows.fieldCount() == 0;
    m_rows.setSql(QStringLiteral("select * from BM_KM where FL=? order by BM"), {id});
    m_rows.open();
    // Both lists describe rows of the node just left; kept, they would be applied to the new
    // node's rows at the next save.
    m_generated.clear();
    m_removed.clear();
    if (first) {
        hookCodeEntry(m_rows.field("BM"), m_database, QStringLiteral("BM_KM"), 20);
        for (const QString& name : auxiliaryFlags) {
            // Turning one flag on turns the other three off: setting FZ_CK to true writes "F" to
            // FZ_DW, FZ_BM and FZ_YG. Turning a flag off changes nothing else. The writes fire
            // this same handler again, and m_flagging makes those nested calls return at once.
            m_rows.field(name).setOnChange([this, name](data::Field& field) {
                if (m_flagging || !flagIsTrue(field.value()))
                    return;
                m_flagging = true;
                for (const QString& other : auxiliaryFlags)
                    if (other != name)
                        m_rows.field(other).setAsString(QStringLiteral("F"));
                m_flagging = false;
            });
        }
        const QList<std::pair<const char*, const char*>> labels{{"BM", "编码"},
                                                                {"MC", "名称"},
                                                                {"FX", "余额方向"},
                                                                {"LX", "科目类型"},
                                                                {"FZ_DW", "辅助核算|往来单位"},
                                                                {"FZ_CK", "辅助核算|仓库或库房"},
                                                                {"FZ_BM", "辅助核算|部门"},
                                                                {"FZ_YG", "辅助核算|员工"},
                                                                {"QY_FLAG", "启用"}};
        // The query selects every column, so all are hidden first and only the labelled ones come
        // back; a new table column stays out of sight until it is listed above.
        for (int i = 0; i < m_rows.fieldCount(); ++i)
            m_rows.fieldAt(i).setVisible(false);
        for (const auto& [name, label] : labels) {
            data::Field& field = m_rows.field(QString::fromLatin1(name));
            field.setDisplayLabel(QString::fromUtf8(label));
            field.setVisible(true);
        }
        // Hidden for every node, since the loop below leaves it out as well, yet it still takes
        // part in the mutual exclusion and is set to "F" in new rows.
        m_rows.field("FZ_BM").setVisible(false);
    }
    // Visibility depends on the parent's level, so it is set again on each selection: the account
    // type shows only for first-level accounts, the auxiliary flags for first- and second-level
    // ones.
    m_rows.field("LX").setVisible(m_level == 0);
    for (const char* name : {"FZ_DW", "FZ_CK", "FZ_YG"})
        m_rows.field(name).setVisible(m_level < 2);
    return true;
}

// Leaves the new row in editing; extract posts it, addRow leaves it to the user. A null name
// leaves MC untouched. ID, QC and CC are not filled here, because they depend on the final code
// and name, which save knows.
void LedgerAccounts::appendAccount(const QString& code, const QString& name)
{
    m_rows.append();
    m_rows.field("BM").setAsString(code);
    if (!name.isNull())
        m_rows.field("MC").setAsString(name);
    m_rows.field("FL").setAsString(m_id);
    m_rows.field("FX").setAsString(m_side);
    for (const QString& flag : auxiliaryFlags)
        m_rows.field(flag).setAsString(QStringLiteral("F"));
    m_rows.field("QY_FLAG").setAsString(QStringLiteral("T"));
}

bool LedgerAccounts::addRow()
{
    if (m_level >= MaxLevels) {
        ui::warn(QStringLiteral("科目编码不能超过三级！"));
        return false;
    }
    // The pending row has to be posted first, so that its code counts as the last one below.
    if (m_rows.isEditing())
        m_rows.post();
    // The last grid row is taken rather than a database value because it may be an unsaved one. On
    // an empty grid the candidate stays empty.
    QString candidate;
    if (!m_rows.isEmpty()) {
        m_rows.last();
        candidate = m_rows.field("BM").asString();
    }
    const QString code =
        nextCode(m_database, {QStringLiteral("BM_KM"), QStringLiteral("FL=?"), {m_id}}, candidate,
                 m_code, QStringLiteral("001"));
    appendAccount(code, QString());
    m_generated.remember(m_rows);
    return true;
}

bool LedgerAccounts::refusesDelete(const QString& id)
{
    const QString problem = deleteProblem(id);
    if (problem.isEmpty())
        return false;
    ui::warn(problem);
    return true;
}

// Answers the message for the first use found, or an empty text when the account may go. It shows
// nothing itself, so removeRow and saveRegister can both be given it; refusesDelete adds the
// warning.
QString LedgerAccounts::deleteProblem(const QString& id)
{
    const QString limit = m_database.dialect().limit(1);
    if (m_database.scalar(QStringLiteral("select 1 from QCKMD_MX where KMID=?") + limit, {id})
            .isValid())
        return QStringLiteral("当前科目在[期初科目余额单]中已使用，不能删除！");
    if (m_database.scalar(QStringLiteral("select 1 from BM_KM where FL=?") + limit, {id}).isValid())
        return QStringLiteral("请先删除当前科目所属的子科目(明细科目)！");
    // Vouchers, settlement methods and the accounting roles name accounts as well.
    const QString user =
        dm::TableHoldingCode(m_database, QStringLiteral("BM_KM"), id.section(u',', -1), id);
    if (user.isEmpty())
        return {};
    // Falls back to the table's own name when it has no display name.
    const QString displayName = dm::TableDisplayName(m_database, user);
    return QStringLiteral("当前科目在[%1]中已使用，不能删除！")
        .arg(displayName.isEmpty() ? user : displayName);
}

// The check runs here and again in save through removalProblem, as the account may have come into
// use between the two.
bool LedgerAccounts::removeCurrent()
{
    return removeRow(
        m_rows, m_removed, [this](const QString& id) { return deleteProblem(id); },
        QStringLiteral("ID"));
}

// Answers the message for the first rule the row breaks, empty when it breaks none. The empty code
// is tested first because an empty text would also pass for part of "12345" below.
QString LedgerAccounts::problemOf(data::Dataset& rows) const
{
    const QString code = rows.field("BM").asString();
    if (code.isEmpty())
        return QStringLiteral("当前行[编码]还没有填呢！");
    if (!code.startsWith(m_code))
        return QStringLiteral("当前行[编码]的前%1位必须是[%2]！").arg(m_code.size()).arg(m_code);
    // Directly under a root the ID equals the code, so an account coded "1" would claim the ID of
    // root 1 itself.
    if (QStringLiteral("12345").contains(code))
        return QStringLiteral("当前行[编码]不能为[%1]！").arg(code);
    if (rows.field("FX").asString().isEmpty())
        return QStringLiteral("当前行[余额方向]还没有填呢！");
    return {};
}

bool LedgerAccounts::save()
{
    const bool root = m_level == 0;
    const QString id = m_id;
    const QString fullName = m_fullName;
    const int level = m_level;
    SaveSteps steps;
    steps.check = [this](data::Dataset& rows) { return problemOf(rows); };
    steps.generated = &m_generated;
    steps.removed = &m_removed;
    steps.removalProblem = [this](const QString& id) { return deleteProblem(id); };
    // Another program may have deleted the selected account: its new children would be lost.
    steps.writeProblem = [this, id, root] {
        if (root || m_database.scalar(QStringLiteral("select 1 from BM_KM where ID=?"), {id})
                        .isValid())
            return QString();
        return QStringLiteral("上级科目[%1]已被其他用户删除，不能保存！").arg(m_code);
    };
    // Uses the same table, parent condition and prefix as addRow, so a code replaced during saving
    // follows the same numbering.
    steps.nextCode = [this](data::Dataset&, const QString& candidate) {
        return nextCode(m_database, {QStringLiteral("BM_KM"), QStringLiteral("FL=?"), {m_id}},
                        candidate, m_code, QStringLiteral("001"));
    };
    // Roots are left out of path and full name: "1001" under root "1" gets ID "1001", and
    // "1001001" below that gets "1001,1001001". A row whose three values already fit is not put
    // into editing. The null test on CC matters under a root, where the level to store is 0.
    steps.prepare = [=](data::Dataset& rows) {
        const QString code = rows.field("BM").asString();
        const QString name = rows.field("MC").asString();
        const QString path = root ? code : id + u',' + code;
        const QString full = root ? name : fullName + QStringLiteral(" - ") + name;
        if (rows.field("ID").asString() == path && rows.field("QC").asString() == full &&
            !rows.field("CC").isNull() && rows.field("CC").asInt() == level)
            return;
        rows.edit();
        rows.field("ID").setAsString(path);
        rows.field("QC").setAsString(full);
        rows.field("CC").setValue(level);
    };
    return saveRegister(m_rows, steps);
}

bool LedgerAccounts::mayClose() const
{
    // The qualifier is needed: inside the class the plain name finds this member and not the
    // helper.
    return masterdata::mayClose(m_rows);
}

bool LedgerAccounts::extract(Extract kind)
{
    // Both arrays are indexed by the Extract value, so their order must follow the enum. Every
    // source ends in a where condition, if only "1=1", because " and QY_FLAG=?" is appended to it.
    static const char* const kinds[] = {"供货商", "客户", "员工", "仓库或库房"};
    static const char* const sources[] = {
        "select BM,MC from BM_WLDW where DWLX=1", "select BM,MC from BM_WLDW where DWLX>1",
        "select BM,MC from BM_YG where 1=1", "select BM,MC from BM_CK where 1=1"};
    const int index = int(kind);
    if (!ui::askYesNo(QStringLiteral("您确信要提取%1吗?").arg(QString::fromUtf8(kinds[index]))))
        return false;
    if (m_rows.isEditing())
        m_rows.post();
    QSqlQuery items = m_database.exec(
        QString::fromLatin1(sources[index]) + QStringLiteral(" and QY_FLAG=? order by BM"),
        {QStringLiteral("T")}, QStringLiteral("读取提取项目"));
    QList<std::pair<QString, QString>> found;
    while (items.next())
        found.append({items.value(0).toString(), items.value(1).toString()});
    for (const auto& [code, name] : found) {
        // Prefixing the parent's code satisfies problemOf: partner "0005" under "1122" becomes
        // "11220005". Codes the grid already holds are skipped, so extracting twice adds nothing
        // new. Unlike in addRow, these codes are not remembered as generated.
        const QString account = m_code + code;
        if (m_rows.lookup(QStringLiteral("BM"), {account}, QStringLiteral("BM")).isValid())
            continue;
        appendAccount(account, name);
        m_rows.post();
    }
    return true;
}

bool LedgerAccounts::clearAccounts()
{
    if (!ui::askYesNo(QStringLiteral("您确信要清空科目吗?")))
        return false;
    if (m_rows.isEditing())
        m_rows.post();
    // Every row is checked before the first is removed, so one refusal leaves the whole grid as it
    // was, standing on the refused row. Rows without a stored ID need no check.
    for (int row = 0; row < m_rows.recordCount(); ++row) {
        m_rows.moveTo(row);
        const QString id = dm::StoredCode(m_rows, QStringLiteral("ID"));
        if (!id.isEmpty() && refusesDelete(id))
            return false;
    }
    while (!m_rows.isEmpty()) {
        m_rows.first();
        // Has to happen before the removal, while the row's ID can still be read.
        m_removed.remember(m_rows, QStringLiteral("ID"));
        m_rows.remove();
    }
    return true;
}

}  // namespace masterdata
