#pragma once

#include "admin/RightsSetup.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QMenuBar;

namespace admin {

// The main menu as the rights tree reads it: every item under the bar, in menu order.
std::vector<MenuItemInfo> MenuItemsOf(const QMenuBar& bar);

// "操作权限设置": the four rights lists of an employee or a rights group. Leaving a row, the mode
// or the window with unsaved ticks asks first. Closing reloads the operator's own rights and
// hands over to `menuRightsChanged` (the main window applies them).
class TFormSetupQX : public QWidget {
public:
    TFormSetupQX(dm::TFormDM& module, std::vector<MenuItemInfo> menu,
                 std::function<void()> menuRightsChanged, QWidget* parent = nullptr);

    RightsSetup& rules() { return m_rules; }
    void RadioGroup1Click(int index);
    void tbSaveClick();
    void btUpdateClick();
    void tbQXZClick();
    void btSelectALLClick(bool all);
    // Selects the left-list row of the code (empty: none).
    void selectCode(const QString& code);
    void chooseGroup(const QString& code);
    QTreeWidget* menuTree() const { return m_menuTree; }
    QTableWidget* documentGrid() const { return m_documents; }
    QTabWidget* pages() const { return m_pages; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void guarded(const QString& purpose, const std::function<void()>& work);
    // Unsaved changes may be dropped: none, or the user says so (No the default).
    bool mayDropChanges(const QString& question);
    void fillPeople();
    void fillGroups();
    void tvChange();
    void ShowQX();
    void menuItemChanged(QTreeWidgetItem* item);
    void refreshMenuTicks();

    dm::TFormDM& m_module;
    RightsSetup m_rules;
    std::function<void()> m_menuRightsChanged;
    QRadioButton* m_employees = nullptr;
    QRadioButton* m_groupsMode = nullptr;
    QTreeWidget* m_people = nullptr;
    QLabel* m_groupLabel = nullptr;
    QComboBox* m_group = nullptr;
    QPushButton* m_update = nullptr;
    QTabWidget* m_pages = nullptr;
    QTreeWidget* m_menuTree = nullptr;
    QTableWidget* m_documents = nullptr;
    QTableWidget* m_warehouses = nullptr;
    QTableWidget* m_other = nullptr;
    std::vector<QTreeWidgetItem*> m_menuItems;
    bool m_filling = false;
};

}  // namespace admin
