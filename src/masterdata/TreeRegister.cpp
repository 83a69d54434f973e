#include "masterdata/TreeRegister.h"

#include "datamodule/CategoryTree.h"
#include "datamodule/CodeGeneration.h"
#include "datamodule/CodeRename.h"
#include "datamodule/DatasetBinding.h"
#include "datamodule/QueryHelpers.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/Database.h"
#include "platform/db/LikePattern.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

TreeRegister::TreeRegister(db::Database& database, Kind kind)
    : m_database(database)
    , m_kind(kind)
    , m_table(kind == Kind::GoodsCategories ? QStringLiteral("BM_SPLB") : QStringLiteral("BM_CK"))
    , m_rows(database)
{
    m_rows.setUpdateTable(m_table, {QStringLiteral("BM")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

QString TreeRegister::rootCaption() const
{
    return m_kind == Kind::GoodsCategories ? QStringLiteral("商品类别")
                                           : QStringLiteral("仓库资料");
}

void TreeRegister::open()
{
    // The shared tree builder gives an empty table its first category "01" "第一类".
    dm::FillCategoryTree(m_database, rootCaption(), 0, m_table);
    m_node.clear();
    selectNode(QStringLiteral("*"));
}

QList<TreeNode> TreeRegister::childrenOf(const QString& code)
{
    dm::CategoryNode node;
    node.code = code;
    dm::ExpandCategoryNode(false, m_database, node, m_table, 0);
    QList<TreeNode> nodes;
    for (const dm::CategoryNode& child : node.children)
        nodes.append({child.code, child.caption});
    return nodes;
}

bool TreeRegister::selectNode(const QString& code)
{
    if (m_rows.isOpen() && !offerSave(m_rows, [this] { return save(); }))
        return false;
    const bool first = m_rows.fieldCount() == 0;
    m_node = code;
    m_level = 0;
    if (code != QLatin1String("*")) {
        m_level =
            m_database.scalar(QStringLiteral("select CC from %1 where BM=?").arg(m_table), {code})
                .toInt() +
            1;
    }
    m_rows.setSql(QStringLiteral("select * from %1 where FL=? order by BM").arg(m_table), {code});
    m_rows.open();
    m_generated.clear();
    m_removed.clear();
    if (first) {
        hookCodeEntry(m_rows.field("BM"), m_database, m_table, 10);
        m_rows.field("BM").setDisplayLabel(QStringLiteral("编码"));
        m_rows.field("MC").setDisplayLabel(QStringLiteral("名称"));
        m_rows.field("QY_FLAG").setDisplayLabel(QStringLiteral("启用"));
        for (const char* name : {"FL", "CC"})
            m_rows.field(name).setVisible(false);
        if (m_kind == Kind::GoodsCategories) {
            const QStringList names{"TCL_LR", "TCL_JE", "TCL_SL"};
            const QStringList labels{"所属商品提成率(额)|毛利(%)", "所属商品提成率(额)|销售额(%)",
                                     "所属商品提成率(额)|数量"};
            for (qsizetype i = 0; i < names.size(); ++i) {
                data::Field& field = m_rows.field(names[i]);
                field.setDisplayLabel(labels[i]);
                field.setScale(2);
                field.setDisplayFormat(QStringLiteral("0.00"));
            }
            dm::HookBCDSetText(m_rows, dm::decimalEntryHook());
        } else {
            m_rows.field("DZ").setDisplayLabel(QStringLiteral("地址"));
            m_rows.field("DH").setDisplayLabel(QStringLiteral("电话"));
            m_rows.field("LXR").setDisplayLabel(QStringLiteral("联系人"));
            // The head office's columns: the branch's exchange file and its pick tick.
            for (const char* name : {"DataFile", "XZ"}) {
                if (data::Field* field = m_rows.findField(QString::fromLatin1(name)))
                    field->setVisible(false);
            }
        }
    }
    return true;
}

bool TreeRegister::addRow()
{
    if (m_rows.isEditing())
        m_rows.post();
    QString candidate;
    if (!m_rows.isEmpty()) {
        m_rows.last();
        candidate = m_rows.field("BM").asString();
    }
    const QString code = nextChildCode(m_node, candidate);
    m_rows.append();
    m_rows.field("BM").setAsString(code);
    m_generated.remember(m_rows);
    m_rows.field("FL").setAsString(m_node);
    m_rows.field("QY_FLAG").setAsString(QStringLiteral("T"));
    return true;
}

bool TreeRegister::removeCurrent()
{
    return removeRow(m_rows, m_removed,
                     [this](const QString& code) { return removalProblem(code); });
}

QString TreeRegister::removalProblem(const QString& code)
{
    const db::Dialect& dialect = m_database.dialect();
    if (m_database
            .scalar(QStringLiteral("select 1 from %1 where FL=?").arg(m_table) + dialect.limit(1),
                    {code})
            .isValid())
        return m_kind == Kind::GoodsCategories ? QStringLiteral("请先删除该类别的下级类别！")
                                               : QStringLiteral("请先删除该仓库的下级仓库！");
    if (m_kind == Kind::GoodsCategories &&
        m_database
            .scalar(QStringLiteral("select 1 from BM_SP where ") + db::likeEscaped("LB") +
                        dialect.limit(1),
                    {db::prefixPattern(code)})
            .isValid())
        return QStringLiteral("请先删除该商品类别所属的商品资料！");
    // A warehouse's stock, documents (transfers name two) and the employees who default to it
    // would be left pointing at nothing.
    if (m_kind == Kind::Warehouses)
        return codeInUseProblem(m_database,
                                {QStringLiteral("CKBM"), QStringLiteral("DCCKBM"),
                                 QStringLiteral("DRCKBM"), QStringLiteral("MRCK")},
                                code, QStringLiteral("仓库"));
    return {};
}

QString TreeRegister::problemOf(data::Dataset& rows) const
{
    const QString code = rows.field("BM").asString();
    if (code.isEmpty())
        return QStringLiteral("当前行[编码]还没有填呢！");
    if (code == QLatin1String("*"))
        return QStringLiteral("当前行[编码]不能为[*]！");
    if (m_node != QLatin1String("*") && !code.startsWith(m_node))
        return QStringLiteral("当前行[编码]的前%1位必须是[%2]！").arg(m_node.size()).arg(m_node);
    return {};
}

QString TreeRegister::nextChildCode(const QString& parent, const QString& candidate)
{
    QString code = candidate;
    dm::GetNextCode(m_database, code, parent, QStringLiteral("01"), QStringLiteral("fl"), m_table);
    return code;
}

bool TreeRegister::save()
{
    const int level = m_level;
    SaveSteps steps;
    steps.check = [this](data::Dataset& rows) { return problemOf(rows); };
    steps.prepare = [level](data::Dataset& rows) {
        if (rows.field("CC").isNull() || rows.field("CC").asInt() != level) {
            rows.edit();
            rows.field("CC").setValue(level);
        }
    };
    steps.generated = &m_generated;
    steps.nextCode = [this](data::Dataset& rows, const QString& candidate) {
        return nextChildCode(rows.field("FL").asString(), candidate);
    };
    steps.removed = &m_removed;
    steps.removalProblem = [this](const QString& code) { return removalProblem(code); };
    // Another program may have deleted the selected node: its new children would hang under
    // nothing in the tree.
    steps.writeProblem = [this, node = m_node] {
        if (node == QLatin1String("*") ||
            dm::HasCode(m_database, m_table, node, QStringLiteral("查找上级节点")))
            return QString();
        return QStringLiteral("上级%1[%2]已被其他用户删除，不能保存！")
            .arg(m_kind == Kind::GoodsCategories ? QStringLiteral("类别")
                                                 : QStringLiteral("仓库"),
                 node);
    };
    return saveRegister(m_rows, steps);
}

bool TreeRegister::mayClose() const
{
    return masterdata::mayClose(m_rows);
}

bool TreeRegister::pushCommissionRates()
{
    return pushRows(
        m_rows, QStringLiteral("您确信要更新商品资料中的[提成率]吗?"), [this](data::Dataset& rows) {
            QStringList assignments;
            QVariantList values;
            for (const char* name : {"TCL_LR", "TCL_JE", "TCL_SL"}) {
                const data::Field& field = rows.field(name);
                if (field.isNull())
                    continue;
                assignments << QString::fromLatin1(name) + QStringLiteral("=?");
                values << field.asDouble();
            }
            if (assignments.isEmpty())
                return;
            values << db::prefixPattern(rows.field("BM").asString());
            m_database.execute(QStringLiteral("update BM_SP set ") + assignments.join(u',') +
                                   QStringLiteral(" where ") + db::likeEscaped("LB"),
                               values, QStringLiteral("更新提成率"));
        });
}

}  // namespace masterdata
