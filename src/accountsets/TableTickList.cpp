/*
 * Shows catalog tables as a checkable grid under a block of group boxes, working on a vector of
 * rows that the caller owns. Grid and rows each hold the ticks and are not kept in step by
 * themselves: fillGrid copies rows to grid, readTicks copies the ticks back. Grid row i stands for
 * m_tables[i], so the grid must be filled after construction and again after the vector changes,
 * and the ticks read before the rows are used.
 */
#include "accountsets/TableTickList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace accountsets {

namespace {

enum Column { TableNameColumn = 0, DisplayNameColumn = 1, TickColumn = 2 };

}  // namespace

TableTickList::TableTickList(std::vector<ClearingTable>& tables,
                             const std::vector<TableGroup>& groups, const QString& groupsCaption,
                             QWidget* parent)
    : QWidget(parent), m_tables(tables)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* kinds = new QGroupBox(groupsCaption, this);
    auto* kindLayout = new QGridLayout(kinds);
    int index = 0;
    for (const TableGroup& group : groups) {
        const QString type = QString::fromLatin1(group.type);
        auto* box = new QCheckBox(QString::fromUtf8(group.caption), kinds);
        box->setObjectName(QStringLiteral("CheckBox") + type);
        kindLayout->addWidget(box, index / 4, index % 4);
        ++index;
        m_groups[type] = box;
        // The clicked signal is not sent by setChecked, so code can set a box without ticking its
        // rows.
        connect(box, &QCheckBox::clicked, this, [this, type](bool on) { groupClicked(type, on); });
    }
    layout->addWidget(kinds);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("表名"), QStringLiteral("表说明"), QStringLiteral("选中")});
    m_grid->horizontalHeader()->setSectionResizeMode(DisplayNameColumn, QHeaderView::Stretch);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);
}

QCheckBox* TableTickList::groupBox(const QString& type) const
{
    const auto found = m_groups.find(type);
    return found == m_groups.end() ? nullptr : found->second;
}

void TableTickList::fillGrid()
{
    m_grid->setRowCount(static_cast<int>(m_tables.size()));
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const int row = static_cast<int>(i);
        m_grid->setItem(row, TableNameColumn, new QTableWidgetItem(m_tables[i].tableName));
        m_grid->setItem(row, DisplayNameColumn, new QTableWidgetItem(m_tables[i].displayName));
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(m_tables[i].ticked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(row, TickColumn, tick);
    }
}

void TableTickList::readTicks()
{
    // Where the grid has no item yet, as before the first fillGrid, the row keeps its tick.
    for (std::size_t i = 0; i < m_tables.size(); ++i)
        if (const auto* tick = m_grid->item(static_cast<int>(i), TickColumn))
            m_tables[i].ticked = tick->checkState() == Qt::Checked;
}

void TableTickList::groupClicked(const QString& type, bool ticked)
{
    if (m_hook)
        m_hook(type, ticked);
    // Ticks made by hand are only in the grid until now; without this step fillGrid would draw the
    // old ones over them.
    readTicks();
    setGroupTicked(m_tables, type, ticked);
    fillGrid();
}

}  // namespace accountsets
