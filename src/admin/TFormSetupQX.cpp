/*
 * Edits the rights of employees or of rights groups: menu items, document types, warehouses and
 * others. m_rules holds the working state. tvChange() selects the person or group picked on the
 * left and ShowQX() draws the four pages from the rules; ticks go back into m_rules at once, but
 * are saved only on request. m_filling is raised while code changes the widgets, so that handlers
 * act only on the operator's input. Picking another person, switching the mode and closing ask
 * first if there are unsaved changes.
 */
#include "admin/TFormSetupQX.h"

#include "datamodule/TFormDM.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

const QString kDropQuestion = QStringLiteral("数据还没有保存，您确信要放弃修改吗？");

// Walks the actions depth first, so the result has the nesting and order of the menus. Separators
// become items with the caption "-", and hidden actions are kept with visible set to false.
void addItems(const QList<QAction*>& actions, std::vector<MenuItemInfo>& into)
{
    for (const QAction* action : actions) {
        MenuItemInfo item;
        item.name = action->objectName();
        item.caption = action->isSeparator() ? QStringLiteral("-") : action->text();
        item.visible = action->isVisible();
        if (const QMenu* menu = action->menu())
            addItems(menu->actions(), item.children);
        // The item is moved into the list last, once its children are in it; after the move it
        // must not be used.
        into.push_back(std::move(item));
    }
}

QTableWidgetItem* tickItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTableWidgetItem* textItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The titles set the number of columns: eight for the documents, three for the warehouses and the
// other rights.
QTableWidget* tickList(const QString& name, const QStringList& titles)
{
    auto* table = new QTableWidget(0, int(titles.size()));
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// Row i shows entries[i], and the tick handlers write back by that same index, so the table must
// not be sorted or filtered.
void fillTickList(QTableWidget* table, const std::vector<RightsSetup::Entry>& entries)
{
    const QSignalBlocker blocker(table);
    table->setRowCount(int(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table->setItem(int(i), 0, tickItem(entries[i].checked));
        table->setItem(int(i), 1, textItem(entries[i].code));
        table->setItem(int(i), 2, textItem(entries[i].name));
    }
    table->resizeColumnsToContents();
}

}  // namespace

std::vector<MenuItemInfo> MenuItemsOf(const QMenuBar& bar)
{
    std::vector<MenuItemInfo> items;
    addItems(bar.actions(), items);
    return items;
}

// menuRightsChanged may be empty. If given, it is called whenever a close is accepted, whether or
// not something was saved.
TFormSetupQX::TFormSetupQX(dm::TFormDM& module, std::vector<MenuItemInfo> menu,
                           std::function<void()> menuRightsChanged, QWidget* parent)
    : QWidget(parent)
    , m_module(module)
    , m_rules(module, std::move(menu))
    , m_menuRightsChanged(std::move(menuRightsChanged))
{
    setObjectName(QStringLiteral("TFormSetupQX"));
    setWindowTitle(QStringLiteral("操作权限设置"));
    setProperty("placeForm", QStringLiteral("F"));

    auto* toolBar = new QToolBar;
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(toolBar->addAction(QStringLiteral("保存[&S]")), &QAction::triggered, this,
            [this] { tbSaveClick(); });
    connect(toolBar->addAction(QStringLiteral("权限组")), &QAction::triggered, this,
            [this] { tbQXZClick(); });
    connect(toolBar->addAction(QStringLiteral("退出[&E]")), &QAction::triggered, this,
            [this] { ui::closeHostWindow(*this); });

    m_employees = new QRadioButton(QStringLiteral("设置员工权限"));
    m_groupsMode = new QRadioButton(QStringLiteral("设置权限组权限"));
    // Checked before the handler is connected: the handler would otherwise run while the lists and
    // pages do not exist yet.
    m_employees->setChecked(true);
    // One button is enough to watch, as the two exclude each other. The signal comes after the
    // switch, so a refusal has to turn it back: on leaving employees, on is false, and m_employees
    // becomes true again. Both buttons are set because Qt does not let the checked button of an
    // exclusive pair be unchecked directly.
    connect(m_employees, &QRadioButton::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        if (!mayDropChanges(kDropQuestion)) {
            m_filling = true;
            m_employees->setChecked(!on);
            m_groupsMode->setChecked(on);
            m_filling = false;
            return;
        }
        RadioGroup1Click(on ? 0 : 1);
    });
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_employees);
    modes->addWidget(m_groupsMode);
    modes->addSpacing(24);
    m_groupLabel = new QLabel(QStringLiteral("当前员工所属权限组："));
    m_group = new QComboBox;
    m_group->setObjectName(QStringLiteral("DBLookupComboboxEh_QXZ"));
    m_group->setMinimumWidth(180);
    // Index -1, which means no group is shown, is not a choice and is ignored.
    connect(m_group, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            chooseGroup(m_group->itemData(index).toString());
    });
    m_update = new QPushButton(QStringLiteral("更新当前权限组所属员工权限[&G]"));
    connect(m_update, &QPushButton::clicked, this, [this] { btUpdateClick(); });
    modes->addWidget(m_groupLabel);
    modes->addWidget(m_group);
    modes->addWidget(m_update);
    modes->addStretch();

    m_people = new QTreeWidget;
    m_people->setObjectName(QStringLiteral("tv"));
    m_people->setHeaderHidden(true);
    m_people->setRootIsDecorated(false);
    connect(m_people, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, const QTreeWidgetItem* previous) {
                if (m_filling)
                    return;
                if (!mayDropChanges(kDropQuestion)) {
                    // After the click has moved the selection too, which follows this signal.
                    const QString kept =
                        previous ? previous->data(0, Qt::UserRole).toString() : QString();
                    // The code is kept and not the item, which fillPeople() could delete before
                    // the timer fires. m_filling stops the return to the old row from asking the
                    // question again.
                    QTimer::singleShot(0, this, [this, kept] {
                        m_filling = true;
                        selectCode(kept);
                        m_filling = false;
                    });
                    return;
                }
                tvChange();
            });

    m_menuTree = new QTreeWidget;
    m_menuTree->setObjectName(QStringLiteral("tvMenu"));
    m_menuTree->setHeaderHidden(true);
    connect(m_menuTree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { menuItemChanged(item); });

    QStringList titles{QStringLiteral("单据类型")};
    for (const char16_t* name :
         {u"查看权", u"新增权", u"删除权", u"导出权", u"打印权", u"审核权", u"反审权"})
        titles << QString::fromUtf16(name);
    m_documents = tickList(QStringLiteral("DBGridEh_DJ"), titles);
    // Column 0 is the name; columns 1 to 7 are the rights, and setDocumentRight() gets that table
    // column as it is, so 1 is 查看权 and 7 is 反审权. ShowQX() then shows what the rules made of the
    // change. It replaces the items of the table, so item must not be used after it.
    connect(m_documents, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() == 0)
            return;
        m_rules.setDocumentRight(std::size_t(item->row()), item->column(),
                                 item->checkState() == Qt::Checked);
        ShowQX();
    });
    m_warehouses =
        tickList(QStringLiteral("DBGridEh_CK"),
                 {QStringLiteral("选择"), QStringLiteral("编码"), QStringLiteral("仓库名称")});
    m_other =
        tickList(QStringLiteral("DBGridEh_QT"),
                 {QStringLiteral("选择"), QStringLiteral("权限代码"), QStringLiteral("权限名称")});
    // Makes a tick handler for one list. The handler keeps a reference to the vector inside
    // m_rules for the life of the window: the vector may be refilled but must stay the same
    // object. The row is checked against its size on each call.
    const auto tickChanged = [this](std::vector<RightsSetup::Entry>& entries) {
        return [this, &entries](QTableWidgetItem* item) {
            if (!m_filling && item->column() == 0 && std::size_t(item->row()) < entries.size())
                entries[std::size_t(item->row())].checked = item->checkState() == Qt::Checked;
        };
    };
    connect(m_warehouses, &QTableWidget::itemChanged, this, tickChanged(m_rules.warehouses()));
    connect(m_other, &QTableWidget::itemChanged, this, tickChanged(m_rules.otherRights()));

    // The order of the tabs matters: btSelectALLClick() passes the index, 0 for 菜单 to 3 for 其它,
    // straight to selectAll().
    m_pages = new QTabWidget;
    m_pages->addTab(m_menuTree, QStringLiteral("菜单"));
    m_pages->addTab(m_documents, QStringLiteral("单据"));
    m_pages->addTab(m_warehouses, QStringLiteral("仓库"));
    m_pages->addTab(m_other, QStringLiteral("其它"));
    auto* all = new QPushButton(QStringLiteral("全选"));
    auto* none = new QPushButton(QStringLiteral("全撤"));
    connect(all, &QPushButton::clicked, this, [this] { btSelectALLClick(true); });
    connect(none, &QPushButton::clicked, this, [this] { btSelectALLClick(false); });
    auto* selectButtons = new QHBoxLayout;
    selectButtons->addStretch();
    selectButtons->addWidget(all);
    selectButtons->addWidget(none);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_pages);
    rightLayout->addLayout(selectButtons);

    auto* splitter = new QSplitter;
    splitter->addWidget(m_people);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({260, 800});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(modes);
    layout->addWidget(splitter, 1);
    resize(1000, 640);

    // open() has to come first, since the lists are filled from m_rules. If it throws, the steps
    // after it are skipped and the window stays without people or rights.
    guarded(QStringLiteral("打开权限设置"), [this] {
        m_rules.open();
        fillPeople();
        fillGroups();
        RadioGroup1Click(0);
    });
}

// An exception ends the work at the step that threw it, so steps that depend on one another belong
// in one call.
void TFormSetupQX::guarded(const QString& purpose, const std::function<void()>& work)
{
    ui::runGuarded(purpose, work);
}

// True when there is nothing unsaved, without a question, or when the operator agrees. Nothing is
// dropped here: the changes go when the caller loads or closes.
bool TFormSetupQX::mayDropChanges(const QString& question)
{
    return !m_rules.hasChanges() || ui::askYesNo(question, QStringLiteral("提示"));
}

// Index 0 is employees, any other value groups. The mode is set before the lists are filled,
// because people() gives what belongs to the current mode. Callers ask about unsaved changes
// beforehand; this method does not.
void TFormSetupQX::RadioGroup1Click(int index)
{
    guarded(QStringLiteral("读取权限"), [&] {
        const bool employees = index == 0;
        {
            // The constructor calls this method directly, so the buttons are set here as well,
            // under the flag, or their handler would call back into it.
            m_filling = true;
            m_employees->setChecked(employees);
            m_groupsMode->setChecked(!employees);
            m_filling = false;
        }
        m_groupLabel->setVisible(employees);
        m_group->setVisible(employees);
        m_update->setVisible(!employees);
        m_rules.setMode(employees ? RightsSetup::Mode::Employees : RightsSetup::Mode::Groups);
        fillPeople();
        fillGroups();
        // fillPeople() has left no row current, so this selects the empty code: the pages start
        // out with no one picked.
        tvChange();
    });
}

// The shown text joins code and name, such as "01.Sales" for code 01 and name Sales. The bare code
// is kept in the item's user data, so later lookups never have to take the text apart.
void TFormSetupQX::fillPeople()
{
    m_filling = true;
    m_people->clear();
    for (const RightsSetup::Entry& entry : m_rules.people()) {
        auto* item = new QTreeWidgetItem(m_people, {entry.code + QLatin1Char('.') + entry.name});
        item->setData(0, Qt::UserRole, entry.code);
    }
    m_people->setCurrentItem(nullptr);
    m_filling = false;
}

// An entry with an empty code is shown by name alone, and choosing it passes the empty code to
// chooseGroup(). A combo box makes the first entry added to it current, so the flag is needed
// here, and callers have to set the right index afterwards.
void TFormSetupQX::fillGroups()
{
    m_filling = true;
    m_group->clear();
    for (const RightsSetup::Entry& entry : m_rules.groups())
        m_group->addItem(
            entry.code.isEmpty() ? entry.name : entry.code + QLatin1Char('.') + entry.name,
            entry.code);
    m_filling = false;
}

void TFormSetupQX::tvChange()
{
    const QTreeWidgetItem* current = m_people->currentItem();
    const QString code = current ? current->data(0, Qt::UserRole).toString() : QString();
    guarded(QStringLiteral("读取权限"), [&] {
        // select() comes before the flag is raised: if it throws, m_filling is not left on, which
        // would make the window deaf to input.
        m_rules.select(code);
        m_filling = true;
        const bool employees = m_rules.mode() == RightsSetup::Mode::Employees;
        // A group no longer listed (deleted or out of use) shows as none: never as another
        // group, which could then not be chosen.
        const int group = m_group->findData(m_rules.employeeGroup());
        // Index -1 shows no group. It is used in groups mode and with no employee picked, and
        // findData() gives it as well for a code not in the list.
        m_group->setCurrentIndex(employees && !code.isEmpty() ? group : -1);
        m_group->setEnabled(employees && !code.isEmpty());
        // The flag is a plain bool and not a counter. ShowQX() raises and clears it itself, so it
        // has to be off before that call and cannot be relied on after it.
        m_filling = false;
        ShowQX();
    });
}

// Makes the first row with this code current, or no row if none has it. The caller raises
// m_filling, or the move would count as the operator's own and load rights.
void TFormSetupQX::selectCode(const QString& code)
{
    for (int i = 0; i < m_people->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_people->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == code) {
            m_people->setCurrentItem(item);
            return;
        }
    }
    m_people->setCurrentItem(nullptr);
}

// The rules take the group first and the pages are then drawn from them, so the ticks shown are
// those m_rules holds for the new choice.
void TFormSetupQX::chooseGroup(const QString& code)
{
    guarded(QStringLiteral("读取权限组"), [&] {
        m_rules.chooseGroup(code);
        ShowQX();
    });
}

// Draws all four pages again from m_rules and raises no edit. Existing items are discarded, so
// pointers to them are invalid afterwards; m_menuItems is rebuilt along with the tree.
void TFormSetupQX::ShowQX()
{
    m_filling = true;
    {
        const QSignalBlocker blocker(m_menuTree);
        m_menuTree->clear();
        m_menuItems.clear();
        // A parent has to come before its children in nodes(), as its item is looked up by index.
        // With parents -1, 0, 0, 2 the fourth node hangs under the third, whose item is already in
        // m_menuItems.
        for (const CheckTree::Node& node : m_rules.menuTree().nodes()) {
            QTreeWidgetItem* item =
                node.parent < 0 ? new QTreeWidgetItem(m_menuTree)
                                : new QTreeWidgetItem(m_menuItems[std::size_t(node.parent)]);
            item->setText(0, node.text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, node.checked ? Qt::Checked : Qt::Unchecked);
            // One item is added per node, so m_menuItems[i] is node i; menuItemChanged() and
            // refreshMenuTicks() rely on that.
            m_menuItems.push_back(item);
        }
        m_menuTree->expandAll();
    }
    {
        const QSignalBlocker blocker(m_documents);
        const auto& rows = m_rules.documents();
        m_documents->setRowCount(int(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            m_documents->setItem(int(i), 0, textItem(rows[i].name));
            // The name takes column 0, so rights[0] stands in column 1 and rights[6] in column 7.
            for (int n = 0; n < 7; ++n)
                m_documents->setItem(int(i), n + 1, tickItem(rows[i].rights[std::size_t(n)]));
        }
        m_documents->resizeColumnsToContents();
    }
    fillTickList(m_warehouses, m_rules.warehouses());
    fillTickList(m_other, m_rules.otherRights());
    m_filling = false;
}

void TFormSetupQX::menuItemChanged(QTreeWidgetItem* item)
{
    if (m_filling)
        return;
    const auto it = std::find(m_menuItems.begin(), m_menuItems.end(), item);
    if (it == m_menuItems.end())
        return;
    // The position of the item in m_menuItems is the node number in the rules.
    const int node = int(it - m_menuItems.begin());
    CheckTree& tree = m_rules.menuTree();
    // The view has toggled the box already: the rules toggle from the state before.
    tree.SetChecked(node, item->checkState(0) != Qt::Checked);
    // For a box just ticked, the line above sets the node back to unticked and click() ticks it.
    // Setting the node alone would skip what click() does to related nodes, which the refresh then
    // brings into view.
    tree.click(node);
    refreshMenuTicks();
}

// Changes the ticks and keeps the items, unlike ShowQX(): the item whose signal is being handled
// must survive, and branches the operator has folded stay folded.
void TFormSetupQX::refreshMenuTicks()
{
    const QSignalBlocker blocker(m_menuTree);
    const auto& nodes = m_rules.menuTree().nodes();
    for (std::size_t i = 0; i < nodes.size() && i < m_menuItems.size(); ++i)
        m_menuItems[i]->setCheckState(0, nodes[i].checked ? Qt::Checked : Qt::Unchecked);
}

// Acts on the page in front only; the other three keep their ticks.
void TFormSetupQX::btSelectALLClick(bool all)
{
    m_rules.selectAll(m_pages->currentIndex(), all);
    ShowQX();
}

void TFormSetupQX::tbSaveClick()
{
    guarded(QStringLiteral("保存"), [this] { m_rules.save(); });
}

// The button for this is visible only in groups mode, where the selected code is a group.
void TFormSetupQX::btUpdateClick()
{
    guarded(QStringLiteral("更新"), [this] { m_rules.updateGroupMembers(); });
}

void TFormSetupQX::tbQXZClick()
{
    // The groups are listed again afterwards: a group's unsaved ticks would go with them.
    const bool groups = m_rules.mode() == RightsSetup::Mode::Groups;
    // In employees mode nothing is asked, because the employee's unsaved ticks outlive the dialog.
    if (groups && !mayDropChanges(kDropQuestion))
        return;
    ui::runDialogIfProvided(QStringLiteral("TFormZL_QXZ"), this);
    guarded(QStringLiteral("读取权限组"), [this, groups] {
        if (groups) {
            // The mode is set again, though unchanged, before the left list is refilled from
            // people(), as that list is made of the groups the dialog may have changed.
            m_rules.setMode(RightsSetup::Mode::Groups);
            fillPeople();
        }
        m_rules.reloadGroups();
        fillGroups();
        // In groups mode the refilled list has no current row, so tvChange() clears the pages. For
        // an employee it must not run: select() would load the rights again over the unsaved
        // ticks.
        if (groups) {
            tvChange();
            return;
        }
        // The employee keeps the ticks and the group shown.
        m_filling = true;
        const int group = m_group->findData(m_rules.employeeGroup());
        // fillGroups() has made the first group current, so the index is set again. It is -1 with
        // no employee picked, and also when the employee's group is no longer listed.
        m_group->setCurrentIndex(m_rules.selected().isEmpty() ? -1 : group);
        m_filling = false;
    });
}

// A refused close returns before anything is read again.
void TFormSetupQX::closeEvent(QCloseEvent* event)
{
    if (!mayDropChanges(QStringLiteral("数据还没有保存，您确信要退出吗？"))) {
        event->ignore();
        return;
    }
    // The operator's rights are read again before the callback, so that the callback works with
    // the new ones. A failure is told, and the callback and the close still follow.
    guarded(QStringLiteral("读取操作员权限"),
            [this] { RightsSetup::reloadOperatorRights(m_module); });
    if (m_menuRightsChanged)
        m_menuRightsChanged();
    event->accept();
}

}  // namespace admin
