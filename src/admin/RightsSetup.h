#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace dm {
class TFormDM;
}

namespace admin {

// A stored rights list from codes: each code in single quotes, joined by "," ('A','B').
QString JoinRights(const QStringList& codes);
// The tree text of a menu caption: the text before "(&" when it stands after the first
// character, nothing for a separator "-", else the caption.
QString GetMenuCaption(const QString& caption);
// True when a code can stand in a rights list: not empty, no single quote, no comma.
bool IsRightsCode(const QString& code);

// One item of the main menu as the rights tree sees it.
struct MenuItemInfo {
    QString name;     // component name
    QString caption;  // menu caption
    bool visible = true;
    std::vector<MenuItemInfo> children;
};

// The check-box tree of the menu rights. A tick on a node gives its state to every descendant
// and ticks its parent; unticking the last ticked child unticks the parent. Only the direct
// parent follows.
class CheckTree {
public:
    struct Node {
        QString code;
        QString text;
        bool checked = false;
        int parent = -1;
        std::vector<int> children;
    };

    void clear() { m_nodes.clear(); }
    int add(const QString& code, const QString& text, int parent, bool checked);
    const std::vector<Node>& nodes() const { return m_nodes; }
    int find(const QString& code) const;
    bool IsChecked(int node) const { return m_nodes[std::size_t(node)].checked; }
    void SetChecked(int node, bool checked) { m_nodes[std::size_t(node)].checked = checked; }
    // A click on the node's box: toggles it, then CheckParent and CheckChildren.
    void click(int node);
    void CheckParent(int node);
    void CheckChildren(int node);
    void setAll(bool checked);
    // Codes of the ticked nodes in tree order (parents before their children).
    QStringList checkedCodes() const;

private:
    std::vector<Node> m_nodes;
};

// The rules of the rights window: the four lists of an employee (BM_YG) or a rights group
// (BM_QXZ) shown as a menu tree, a document grid and two tick lists, and written back in the
// stored list form. Works on the data module's connection; database errors propagate.
class RightsSetup {
public:
    enum class Mode { Employees, Groups };

    struct Entry {  // a row of the left list, a warehouse or another right
        QString code;
        QString name;
        bool checked = false;
    };
    struct DocumentRow {
        QString type;                  // DJLX
        QString name;                  // DJMC
        std::array<bool, 7> rights{};  // QX1 .. QX7
    };
    struct Lists {
        QString menu, documents, warehouses, other;
        bool operator==(const Lists&) const = default;
    };

    // The point-of-sale node and its children, in order.
    static const std::vector<std::pair<QString, QString>>& pointOfSaleItems();

    RightsSetup(dm::TFormDM& module, std::vector<MenuItemInfo> menu);

    // Reads the warehouses, the other rights and the document types.
    void open();
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The employees or groups, "code.name" in the window.
    const std::vector<Entry>& people() const { return m_people; }
    // The rights groups in use with "未分配权限组" (empty code) added.
    const std::vector<Entry>& groups() const { return m_groups; }
    void reloadGroups();

    // Reads the chosen row's lists (an empty code clears every control).
    void select(const QString& code);
    const QString& selected() const { return m_selected; }
    const QString& employeeGroup() const { return m_group; }
    // Employee mode: takes the group's four lists (written with the next save) and the group
    // code; an empty code keeps the lists.
    void chooseGroup(const QString& groupCode);

    CheckTree& menuTree() { return m_tree; }
    std::vector<DocumentRow>& documents() { return m_documents; }
    std::vector<Entry>& warehouses() { return m_warehouses; }
    std::vector<Entry>& otherRights() { return m_other; }
    // A change of QX<n> (n from 1): the view right gives its value to all seven.
    void setDocumentRight(std::size_t row, int n, bool value);
    // 全选 / 全撤 on a page: 0 menu, 1 documents, 2 warehouses, 3 other.
    void selectAll(int page, bool checked);

    // The lists the controls show now.
    Lists currentLists() const;
    // The controls hold ticks or a group that the last read or save did not.
    bool hasChanges() const;
    // Writes the four lists (and the employee's group) of the selected row; "保存成功！".
    // Refuses a code that cannot stand in a list, and a row another program changed or deleted
    // since it was read. False when nothing was written.
    bool save();
    // Group mode: the group's lists as last read or saved go to every employee of the group in
    // one transaction; "更新成功！".
    bool updateGroupMembers();

    // The operator's own lists read again from BM_YG, and CostHidden recomputed.
    static void reloadOperatorRights(dm::TFormDM& module);

private:
    void show(const Lists& lists);
    void addMenuNodes(const std::vector<MenuItemInfo>& items, int parent, const QString& rights);
    QString table() const;

    dm::TFormDM& m_module;
    std::vector<MenuItemInfo> m_menu;
    Mode m_mode = Mode::Employees;
    std::vector<Entry> m_people;
    std::vector<Entry> m_groups;
    QString m_selected;
    QString m_group;
    Lists m_stored;         // as last read or saved
    QString m_storedGroup;  // the employee's group, as last read or saved
    Lists m_shown;          // the controls' lists as last read or saved
    CheckTree m_tree;
    std::vector<DocumentRow> m_documents;
    std::vector<Entry> m_warehouses;
    std::vector<Entry> m_other;
};

}  // namespace admin
