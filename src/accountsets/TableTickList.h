#pragma once

#include "accountsets/DataClearing.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QTableWidget;

namespace accountsets {

// A group of the catalog's tables: its IsType and the caption of its box.
struct TableGroup {
    const char* type;
    const char* caption;
};

// The ticked list of catalog tables of the clearing and the import and export: a box per group
// that ticks or unticks its rows, and the grid 表名/表说明/选中 over the rules' rows.
class TableTickList : public QWidget {
    Q_OBJECT
public:
    TableTickList(std::vector<ClearingTable>& tables, const std::vector<TableGroup>& groups,
                  const QString& groupsCaption, QWidget* parent);

    QTableWidget* grid() const { return m_grid; }
    QCheckBox* groupBox(const QString& type) const;
    // Called before a group box ticks its rows.
    void setGroupHook(std::function<void(const QString& type, bool ticked)> hook)
    {
        m_hook = std::move(hook);
    }

    // Fills the grid from the rows; takes the grid's ticks into the rows.
    void fillGrid();
    void readTicks();

private:
    void groupClicked(const QString& type, bool ticked);

    std::vector<ClearingTable>& m_tables;
    QTableWidget* m_grid = nullptr;
    std::map<QString, QCheckBox*> m_groups;
    std::function<void(const QString&, bool)> m_hook;
};

}  // namespace accountsets
