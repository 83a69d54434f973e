#include "masterdata/TreeRegisterPanel.h"

#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QTreeWidget>

namespace masterdata {

namespace {
constexpr int CodeRole = Qt::UserRole;
}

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
}

void TreeRegisterPanel::buildTree()
{
    m_building = true;
    tree()->clear();
    auto* root = new QTreeWidgetItem(QStringList{m_rules.rootCaption()});
    root->setData(0, CodeRole, QStringLiteral("*"));
    tree()->addTopLevelItem(root);
    fillChildren(root);
    root->setExpanded(true);
    tree()->setCurrentItem(root);
    m_building = false;
}

void TreeRegisterPanel::fillChildren(QTreeWidgetItem* item)
{
    qDeleteAll(item->takeChildren());
    for (const TreeNode& node : m_rules.childrenOf(item->data(0, CodeRole).toString())) {
        auto* child = new QTreeWidgetItem(QStringList{node.caption});
        child->setData(0, CodeRole, node.code);
        item->addChild(child);
    }
}

void TreeRegisterPanel::nodeChosen(QTreeWidgetItem* item)
{
    if (m_building)
        return;
    m_rules.selectNode(item->data(0, CodeRole).toString());
}

void TreeRegisterPanel::nodeClicked(QTreeWidgetItem* item)
{
    if (item->childCount() == 0) {
        fillChildren(item);
        item->setExpanded(true);
    }
}

bool TreeRegisterPanel::saveRows()
{
    if (!m_rules.save())
        return false;
    if (QTreeWidgetItem* item = tree()->currentItem()) {
        m_building = true;
        fillChildren(item);
        item->setExpanded(true);
        m_building = false;
    }
    return true;
}

void TreeRegisterPanel::setUpColumns()
{
    grid().setDataset(&m_rules.rows());
    grid().setColumns(
        fieldColumns(m_rules.rows(), {QStringLiteral("MC"), QStringLiteral("DZ")}, 80));
}

}  // namespace masterdata
