/*
 * Shows one class of ledger accounts at a time as a tree, with the children of the selected node
 * in a grid. A tab change rebuilds the tree from that class's digit; choosing a node makes the
 * rules load its children, after which the grid is bound to them again. Saving, adding, removing
 * and closing come in from RegisterPanel through the overrides and are answered by LedgerAccounts.
 * The rules must be opened before the first tree is built.
 */
#include "masterdata/TFormZL_KM.h"

#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

TFormZL_KM::TFormZL_KM(db::Database& database, QWidget* parent)
    : RegisterPanel(QStringLiteral("会计科目"), {true, false, false}, parent)
    , m_rules(database)
    , m_tabs(new QTabBar(this))
{
    setObjectName(QStringLiteral("TFormZL_KM"));
    // The tabs are added before currentChanged is connected: the first addTab() already emits it,
    // and buildTree() would then run on rules that are not open yet. "&%1" makes the digit the
    // tab's shortcut key.
    for (int digit = 1; digit <= 5; ++digit)
        m_tabs->addTab(QStringLiteral("&%1.%2").arg(digit).arg(LedgerAccounts::className(digit)));
    // The cast relies on RegisterPanel using a QVBoxLayout; index 2 puts the tabs after the
    // layout's first two items.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, m_tabs);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { guarded([this] { buildTree(); }); });

    grid().setContextMenuPolicy(Qt::ActionsContextMenu);
    const QList<std::pair<QString, LedgerAccounts::Extract>> extracts{
        {QStringLiteral("提取仓库或库房(&C)"), LedgerAccounts::Extract::Warehouses},
        {QStringLiteral("提取供货商(&G)"), LedgerAccounts::Extract::Suppliers},
        {QStringLiteral("提取客户(&K)"), LedgerAccounts::Extract::Customers},
        {QStringLiteral("提取员工(&Y)"), LedgerAccounts::Extract::Employees}};
    for (const auto& [text, kind] : extracts) {
        auto* action = new QAction(text, &grid());
        grid().addAction(action);
        connect(action, &QAction::triggered, this,
                [this, kind] { guarded([this, kind] { m_rules.extract(kind); }); });
    }
    auto* clear = new QAction(QStringLiteral("清空科目(&Q)"), &grid());
    grid().addAction(clear);
    connect(clear, &QAction::triggered, this,
            [this] { guarded([this] { m_rules.clearAccounts(); }); });

    tree()->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* refresh = new QAction(QStringLiteral("刷新(&R)"), tree());
    tree()->addAction(refresh);
    connect(refresh, &QAction::triggered, this, [this] { guarded([this] { buildTree(); }); });

    guarded([this] {
        m_rules.open();
        setUpColumns();
        buildTree();
    });
    resize(900, 500);
    fitWidthToColumns();
}

// Tab positions count from 0 and class digits from 1, so the third tab gives a root with the code
// "3". While the building flag is set nodeChosen() returns at once, which keeps clearing and
// filling the tree from loading rows; the root is then chosen explicitly to fill the grid.
void TFormZL_KM::buildTree()
{
    const int digit = m_tabs->currentIndex() + 1;
    setBuildingTree(true);
    tree()->clear();
    QTreeWidgetItem* root = nodeItem(
        QStringLiteral("全部(%1)").arg(LedgerAccounts::className(digit)), QString::number(digit));
    tree()->addTopLevelItem(root);
    fillChildren(root);
    root->setExpanded(true);
    setBuildingTree(false);
    tree()->setCurrentItem(root);
    nodeChosen(root);
}

bool TFormZL_KM::nodeChosen(QTreeWidgetItem* item)
{
    if (buildingTree())
        return true;
    // When the rules refuse the change, the grid keeps its rows and the refusal is passed on to
    // the caller.
    if (!m_rules.selectNode(item->data(0, NodeCodeRole).toString()))
        return false;
    setUpColumns();
    return true;
}

bool TFormZL_KM::saveRows()
{
    if (!m_rules.save())
        return false;
    // Saved accounts may be new, renamed or gone, so the tree's current node gets its children
    // again.
    refillCurrentNode();
    return true;
}

void TFormZL_KM::setUpColumns()
{
    data::Dataset& rows = m_rules.rows();
    grid().setDataset(&rows);
    grid().setColumns(fieldColumns(
        rows, {QStringLiteral("MC")}, 80, [](const data::Field& field, ui::GridColumn& column) {
            // Matched by prefix, so each field named FZ_ something gets a check box without being
            // listed here.
            if (field.name().startsWith(QLatin1String("FZ_"), Qt::CaseInsensitive))
                column.checkBox = true;
            if (field.isNamed(u"FX"))
                column.pickList = {QStringLiteral("借"), QStringLiteral("贷")};
            if (field.isNamed(u"LX"))
                column.pickList = {"流动资产",   "长期资产", "流动负债", "长期负债",
                                   "所有者权益", "成本",     "营业收入", "营业成本及税金",
                                   "期间费用",   "其它收益", "其它损失", "所得税",
                                   "其它类型"};
        }));
}

}  // namespace masterdata
