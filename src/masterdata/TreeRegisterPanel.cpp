#include "masterdata/TreeRegisterPanel.h"

#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QTreeWidget>

namespace masterdata {

TreeRegisterPanel::TreeRegisterPanel(db::Database& database, TreeRegister::Kind kind,
                                     const QString& caption, QWidget* parent)
    : RegisterPanel(caption, {true, false, false}, parent), m_rules(database, kind)
{
    if (kind == TreeRegister::Kind::GoodsCategories)
        connect(addToolButton(QStringLiteral("更新[&U]")), &QAction::triggered, this,
                [this] { guarded([this] { m_rules.pushCommissionRates(); }); });
    guarded([this] {
        m_rules.open();
        setUpColumns();
        buildTree();
    });
    resize(800, 500);
    fitWidthToColumns();
}

void TreeRegisterPanel::buildTree()
{
    setBuildingTree(true);
    tree()->clear();
    QTreeWidgetItem* root = nodeItem(m_rules.rootCaption(), QStringLiteral("*"));
    tree()->addTopLevelItem(root);
    fillChildren(root);
    root->setExpanded(true);
    tree()->setCurrentItem(root);
    setBuildingTree(false);
}

bool TreeRegisterPanel::nodeChosen(QTreeWidgetItem* item)
{
    return buildingTree() || m_rules.selectNode(item->data(0, NodeCodeRole).toString());
}

bool TreeRegisterPanel::saveRows()
{
    if (!m_rules.save())
        return false;
    refillCurrentNode();
    return true;
}

void TreeRegisterPanel::setUpColumns()
{
    grid().setDataset(&m_rules.rows());
    grid().setColumns(
        fieldColumns(m_rules.rows(), {QStringLiteral("MC"), QStringLiteral("DZ")}, 80));
}

}  // namespace masterdata
