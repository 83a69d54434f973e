#pragma once

#include "masterdata/PagedQuery.h"
#include "masterdata/TreeRegister.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace data {
class Dataset;
class Field;
}  // namespace data

namespace ui {
class DataGrid;
struct GridColumn;
}  // namespace ui

namespace masterdata {

// One grid column per visible field of `rows`: its name and label, 160 pixels wide for the fields
// named in `wide` and `width` for the others, a check box for QY_FLAG; `adjust` may change each
// column further before it is added.
QList<ui::GridColumn> fieldColumns(
    const data::Dataset& rows, const QStringList& wide, int width,
    const std::function<void(const data::Field&, ui::GridColumn&)>& adjust = {});

// The frame every register window shares: a toolbar ("保存[&S]", "导出[&O]", "打印[&P]", extra
// buttons, "退出[&E]"), a navigator, an optional tree on the left, an optional filter box and
// pager above the grid, and the grid over the register's rows. Subclasses connect it to their
// rules. Esc closes; F1 focuses the filter text, F2 the grid (in the grid: edits the cell), F3 the
// tree; Insert and Ctrl+Delete in the grid add and remove a row as the navigator's "+" and "-" do.
class RegisterPanel : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        bool tree = false;
        bool filter = false;
        bool pager = false;
    };

    RegisterPanel(const QString& caption, Parts parts, QWidget* parent = nullptr);
    ~RegisterPanel() override;

    ui::DataGrid& grid() const { return *m_grid; }
    QTreeWidget* tree() const { return m_tree; }
    QComboBox* filterField() const { return m_filterField; }
    QLineEdit* filterText() const { return m_filterText; }
    QLabel* pagerLabel() const { return m_pagerLabel; }
    QLineEdit* pageSizeBox() const { return m_pageSize; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The toolbar and navigator actions, by their texts ("保存[&S]", "+", "-" ...).
    QAction* action(const QString& text) const;

    // Runs a button as a click would.
    void trigger(const QString& text);
    // Closes the window the panel is in (its MDI sub-window, dialog or itself).
    void closeWindow();
    // Asks the register whether the window may close (the question on pending changes).
    bool mayCloseNow();

protected:
    virtual data::Dataset& rows() = 0;
    virtual bool saveRows() = 0;
    virtual bool addRow() = 0;
    virtual bool removeRow() = 0;
    virtual bool closeAllowed() = 0;
    // A node chosen in the tree; false when its rows are not shown (the save of the rows shown
    // was wanted and failed), and the tree then goes back to the node of those rows.
    virtual bool nodeChosen(QTreeWidgetItem*) { return true; }
    // By default a node gets its children (childNodes) when it is first clicked (or Enter is
    // pressed on it).
    virtual void nodeClicked(QTreeWidgetItem* item);
    // The children of a tree node by its code, for trees that load node by node.
    virtual QList<TreeNode> childNodes(const QString&) { return {}; }
    // Filter text or field changed (enter: the user pressed Enter in the box).
    virtual void filterEdited(bool) {}
    virtual void pageRequested(int) {}
    // Title of the export and the printout, and the paper code of the printout (9 = A4).
    virtual QString printTitle() const { return windowTitle(); }
    virtual int paperCode() const { return 9; }

    // Shows a paged list's state: the label while paging, the buttons that can move.
    void showPager(const PageState& page);
    // The same; a count left for later is finished once the rows are on screen, and shown then.
    void showPager(PageState& page);
    // The page a pager button asks for (0 first, 1 previous, 2 next, 3 last, other: the page size
    // typed in the box, which `page` then takes).
    int pageForButton(int button, PageState& page);
    // Adds a toolbar button before "退出[&E]".
    QAction* addToolButton(const QString& text);
    // Widens the window so that all columns of the grid show beside the tree.
    void fitWidthToColumns();
    // Enter moves to the next control (MoveFocusOnEnter), not in the grid and not in the filter
    // text, which keeps its own Enter.
    void enterMovesFocus();
    // Adds "表栏[&B]", the column settings of the grid saved under `gridName`.
    void addColumnSettingsButton(const QString& gridName);
    QVBoxLayout& belowGrid() const { return *m_below; }
    void closeEvent(QCloseEvent* event) override;

    // Tree items carry their node's code in this role.
    static constexpr int NodeCodeRole = Qt::UserRole;
    // A tree item for a node; replaces an item's children by its child nodes.
    static QTreeWidgetItem* nodeItem(const QString& caption, const QString& code);
    void fillChildren(QTreeWidgetItem* item);
    // After a save: the current node's children again, without choosing another node.
    void refillCurrentNode();
    // While the tree is rebuilt, node choices are not the user's and are ignored.
    bool buildingTree() const { return m_buildingTree; }
    void setBuildingTree(bool building) { m_buildingTree = building; }

    // Runs an action and shows a failure that escaped the rules in the usual box.
    void guarded(const std::function<void()>& action);

private:
    void navigate(int step);
    // Makes the node with `code` the tree's current one again, once the click that left it is
    // handled, without choosing it anew.
    void showNodeAgain(const QVariant& code);

    ui::DataGrid* m_grid = nullptr;
    QTreeWidget* m_tree = nullptr;
    QSplitter* m_splitter = nullptr;
    QComboBox* m_filterField = nullptr;
    QLineEdit* m_filterText = nullptr;
    QLabel* m_pagerLabel = nullptr;
    QLineEdit* m_pageSize = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_exit = nullptr;
    QVBoxLayout* m_below = nullptr;
    bool m_buildingTree = false;
};

// A register panel over a rules object that has rows(), save(), addRow(), removeCurrent() and
// mayClose(); the rules are made from `arguments`.
template <class Rules>
class RulesPanel : public RegisterPanel {
public:
    template <class... Arguments>
    RulesPanel(const QString& caption, Parts parts, QWidget* parent, Arguments&&... arguments)
        : RegisterPanel(caption, parts, parent), m_rules(std::forward<Arguments>(arguments)...)
    {
    }

    Rules& rules() { return m_rules; }

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override { return m_rules.save(); }
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }

private:
    Rules m_rules;
};

// A register panel as a modal dialog that asks the panel before it closes. The subclass makes
// its panel with the dialog as parent and hands it to setPanel.
class RegisterDialog : public QDialog {
    Q_OBJECT

public:
    void reject() override;

protected:
    explicit RegisterDialog(QWidget* parent) : QDialog(parent) {}
    void setPanel(RegisterPanel* panel);
    void closeEvent(QCloseEvent* event) override;

private:
    RegisterPanel* m_panel = nullptr;
};

}  // namespace masterdata
