/*
 * Edits the rights of an employee or a rights group, stored as four text lists of quoted codes for
 * menus, documents, warehouses and other rights. open() loads the choices, select() reads one row,
 * show() turns its lists into ticks, and currentLists() turns the ticks back into lists for
 * hasChanges() and save(). Two baselines are kept apart: m_stored is the text read from the
 * database and guards the updates, while m_shown is the text rebuilt from the ticks and reveals
 * the user's edits. Rights reach a group's employees only through updateGroupMembers(), which
 * copies the stored lists, or through saving each employee.
 */
#include "admin/RightsSetup.h"

#include "datamodule/QueryHelpers.h"
#include "datamodule/Rights.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace admin {

namespace {

// The four lists of a row as they were read: the condition and its values.
const QString ListsAsRead = QStringLiteral(
    "coalesce(QX_CD,'')=? and coalesce(QX_DJ,'')=? and coalesce(QX_CK,'')=? and "
    "coalesce(QX_QT,'')=?");

// In SQL a comparison with NULL is never true, so such a value would keep ListsAsRead from
// matching the row. The coalesce there brings a NULL column to the same empty text.
QString asRead(const QString& text)  // a null text would bind as NULL
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The order must follow the placeholders of ListsAsRead: QX_CD, QX_DJ, QX_CK, QX_QT.
QVariantList listsAsRead(const RightsSetup::Lists& lists)
{
    return {asRead(lists.menu), asRead(lists.documents), asRead(lists.warehouses),
            asRead(lists.other)};
}

void tellChangedElsewhere(const QString& code)
{
    ui::warn(QStringLiteral("记录[%1]已被其他用户修改或删除，请重新读取后再修改！").arg(code),
             QStringLiteral("提示"));
}

}  // namespace

// The codes A and B become 'A','B', and no codes give an empty text. Quotes and commas inside a
// code are not escaped, which is why save() checks the codes with IsRightsCode() before writing.
QString JoinRights(const QStringList& codes)
{
    QStringList quoted;
    quoted.reserve(codes.size());
    for (const QString& code : codes)
        quoted << QLatin1Char('\'') + code + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

QString GetMenuCaption(const QString& caption)
{
    if (caption == QLatin1String("-"))
        return {};
    // "File(&F)" is cut to "File". A caption that starts with "(&" is kept whole, as cutting it
    // would leave nothing to show.
    const qsizetype at = caption.indexOf(QLatin1String("(&"));
    return at > 0 ? caption.left(at) : caption;
}

// An empty code is refused too, since it would be stored as a bare pair of quotes.
bool IsRightsCode(const QString& code)
{
    return !code.isEmpty() && !code.contains(QLatin1Char('\'')) && !code.contains(QLatin1Char(','));
}

// Returns the index to pass as parent for the node's own children; a negative parent makes a
// top-level node. The parent must have been added before. Links are indices, so they hold while
// m_nodes grows.
int CheckTree::add(const QString& code, const QString& text, int parent, bool checked)
{
    const int index = int(m_nodes.size());
    m_nodes.push_back({code, text, checked, parent, {}});
    if (parent >= 0)
        m_nodes[std::size_t(parent)].children.push_back(index);
    return index;
}

// With duplicate codes the node added first is found; -1 means no match.
int CheckTree::find(const QString& code) const
{
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].code == code)
            return int(i);
    return -1;
}

// The node is toggled first because both following steps read its new state: one settles the
// parent, the other passes the state down.
void CheckTree::click(int node)
{
    SetChecked(node, !IsChecked(node));
    CheckParent(node);
    CheckChildren(node);
}

// One ticked child is enough to tick the parent, and it is unticked only with its last ticked
// child. With A and B ticked, clearing A leaves the parent ticked; clearing B as well unticks it.
void CheckTree::CheckParent(int node)
{
    const int parent = m_nodes[std::size_t(node)].parent;
    if (parent < 0)
        return;
    if (IsChecked(node)) {
        SetChecked(parent, true);
        return;
    }
    for (int child : m_nodes[std::size_t(parent)].children)
        if (IsChecked(child))
            return;
    SetChecked(parent, false);
}

// Overwrites the ticks of the whole subtree with the node's state, whatever they were; the
// recursion ends at nodes without children.
void CheckTree::CheckChildren(int node)
{
    const bool state = IsChecked(node);
    for (int child : m_nodes[std::size_t(node)].children) {
        SetChecked(child, state);
        CheckChildren(child);
    }
}

// No parent or child has to be settled afterwards, as all nodes get the same state.
void CheckTree::setAll(bool checked)
{
    for (Node& node : m_nodes)
        node.checked = checked;
}

QStringList CheckTree::checkedCodes() const
{
    // Nodes are added parents first, children in menu order: index order is tree order.
    QStringList codes;
    for (const Node& node : m_nodes)
        if (node.checked)
            codes << node.code;
    return codes;
}

// show() hangs these items under the POS node of the menu tree, so their codes are stored in the
// menu list beside the menu item names.
const std::vector<std::pair<QString, QString>>& RightsSetup::pointOfSaleItems()
{
    static const std::vector<std::pair<QString, QString>> items{
        {QStringLiteral("QT_XS"), QStringLiteral("前台销售")},
        {QStringLiteral("QT_TH"), QStringLiteral("前台退货")},
        {QStringLiteral("QT_JB"), QStringLiteral("前台交班")},
        {QStringLiteral("QT_XSMX"), QStringLiteral("销售明细")},
        {QStringLiteral("QT_HYGL"), QStringLiteral("会员管理")},
        {QStringLiteral("QT_XGMM"), QStringLiteral("修改密码")},
        {QStringLiteral("QT_SCXZ"), QStringLiteral("上传下载")},
        {QStringLiteral("QT_CSPZ"), QStringLiteral("参数配置")},
    };
    return items;
}

RightsSetup::RightsSetup(dm::TFormDM& module, std::vector<MenuItemInfo> menu)
    : m_module(module), m_menu(std::move(menu))
{
}

// Each list is cleared before it is filled, so a repeated call does not double the entries.
void RightsSetup::open()
{
    db::Database& db = m_module.MainConnection;
    m_other.clear();
    QSqlQuery other = db.exec(QStringLiteral("select ZJF,MC from GG_QX order by BM"), {},
                              QStringLiteral("读取其它权限"));
    while (other.next())
        m_other.push_back({other.value(0).toString(), other.value(1).toString(), false});

    m_warehouses.clear();
    data::Dataset warehouses(db);
    dm::OpenWarehouseList(m_module, warehouses, QStringLiteral("QX"));
    for (warehouses.first(); !warehouses.eof(); warehouses.next())
        m_warehouses.push_back(
            {warehouses.field("BM").asString(), warehouses.field("MC").asString(), false});

    m_documents.clear();
    QSqlQuery types = db.exec(QStringLiteral("select TableName,BillName from GG_TB_ZB where "
                                             "BillName<>? order by ID"),
                              {QStringLiteral("")}, QStringLiteral("读取单据类型"));
    while (types.next()) {
        if (types.value(1).toString().isEmpty())
            continue;
        // The first three characters of the table name are the document type. A table named XYZ_ZB
        // gives XYZ, and its seven rights become the codes XYZ1 to XYZ7.
        m_documents.push_back({types.value(0).toString().left(3), types.value(1).toString(), {}});
    }
    // These types are not read from GG_TB_ZB and keep their longer codes whole, so the second
    // right of the last one is JZPZ2.
    const std::pair<const char*, const char16_t*> fixed[] = {{"QCKCD", u"期初库存单"},
                                                             {"QCWLD", u"期初往来单"},
                                                             {"QCKMD", u"期初科目单"},
                                                             {"JZPZ", u"记帐凭证(单)"}};
    for (const auto& [type, name] : fixed)
        m_documents.push_back({QLatin1String(type), QString::fromUtf16(name), {}});
    // Ends the load with the employees listed and nobody selected.
    setMode(Mode::Employees);
}

// The name is put into the SQL text because a table name cannot be bound as a parameter; it is one
// of these two literals.
QString RightsSetup::table() const
{
    return m_mode == Mode::Employees ? QStringLiteral("BM_YG") : QStringLiteral("BM_QXZ");
}

// Drops the selection together with its unsaved ticks and asks nothing, so a caller that wants to
// keep them must check hasChanges() first.
void RightsSetup::setMode(Mode mode)
{
    m_mode = mode;
    m_people.clear();
    QSqlQuery rows = m_module.MainConnection.exec(
        QStringLiteral("select BM,MC from %1 order by BM").arg(table()), {},
        QStringLiteral("读取权限对象"));
    while (rows.next())
        m_people.push_back({rows.value(0).toString(), rows.value(1).toString(), false});
    reloadGroups();
    select(QString());
}

void RightsSetup::reloadGroups()
{
    m_groups.clear();
    QSqlQuery rows = m_module.MainConnection.exec(
        QStringLiteral("select BM,MC from BM_QXZ where QY_FLAG=? order by BM"),
        {QStringLiteral("T")}, QStringLiteral("读取权限组"));
    while (rows.next())
        m_groups.push_back({rows.value(0).toString(), rows.value(1).toString(), false});
    // The entry with the empty code stands for no group: chooseGroup() then leaves the ticks alone
    // and save() writes NULL.
    m_groups.push_back({QString(), QStringLiteral("未分配权限组"), false});
}

void RightsSetup::select(const QString& code)
{
    m_selected = code;
    m_group.clear();
    m_stored = {};
    if (code.isEmpty()) {
        m_tree.clear();
        // This unticks the document, warehouse and other rows but also rebuilds the menu tree, so
        // the tree has to be emptied once more after it.
        show({});
        m_tree.clear();
        return;
    }
    // Only employees have a group column. It is appended last, so the four lists keep the
    // positions 0 to 3 in both modes.
    const QString group = m_mode == Mode::Employees ? QStringLiteral(",QXZ") : QString();
    QSqlQuery row = m_module.MainConnection.exec(
        QStringLiteral("select QX_CD,QX_DJ,QX_CK,QX_QT%1 from %2 where BM=?").arg(group, table()),
        {code}, QStringLiteral("读取权限"));
    if (row.next()) {
        m_stored = {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                    row.value(3).toString()};
        if (m_mode == Mode::Employees)
            m_group = row.value(4).toString();
    }
    m_storedGroup = m_group;
    show(m_stored);
    // Taken back from the ticks so that it has the order and form of currentLists(). With
    // warehouse A listed before B, a stored 'B','A' is rebuilt as 'A','B' and does not count as a
    // change.
    m_shown = currentLists();
}

// Replaces the employee's ticks with the group's lists but writes nothing. m_stored and m_shown
// still describe the employee's row, so hasChanges() notices the choice and save() still compares
// with what was read.
void RightsSetup::chooseGroup(const QString& groupCode)
{
    if (m_mode != Mode::Employees || m_selected.isEmpty())
        return;
    m_group = groupCode;
    if (groupCode.isEmpty())
        return;
    QSqlQuery row = m_module.MainConnection.exec(
        QStringLiteral("select QX_CD,QX_DJ,QX_CK,QX_QT from BM_QXZ where BM=?"), {groupCode},
        QStringLiteral("读取权限组"));
    if (row.next())
        show({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
              row.value(3).toString()});
}

void RightsSetup::addMenuNodes(const std::vector<MenuItemInfo>& items, int parent,
                               const QString& rights)
{
    for (const MenuItemInfo& item : items) {
        // A skipped item takes its children with it, since the recursion below is not reached.
        if (!item.visible || item.caption == QLatin1String("-") || item.name.isEmpty())
            continue;
        // The parent gets its index before its children do, which is the order checkedCodes()
        // relies on.
        const int node = m_tree.add(item.name, GetMenuCaption(item.caption), parent,
                                    dm::RightsListGrants(rights, item.name));
        addMenuNodes(item.children, node, rights);
    }
}

void RightsSetup::show(const Lists& lists)
{
    // The tree is built anew, so node indices obtained earlier no longer apply. The other three
    // lists keep their rows and change only their ticks.
    m_tree.clear();
    addMenuNodes(m_menu, -1, lists.menu);
    const int pos = m_tree.add(QStringLiteral("POS"), QStringLiteral("前台"), -1,
                               dm::RightsListGrants(lists.menu, QStringLiteral("POS")));
    for (const auto& [code, caption] : pointOfSaleItems())
        m_tree.add(code, caption, pos, dm::RightsListGrants(lists.menu, code));

    // A stored document, warehouse or other code that matches no row sets no tick, so the next
    // save() writes the list without it.
    const QStringList documents = dm::RightsCodes(lists.documents);
    for (DocumentRow& row : m_documents)
        for (int n = 0; n < 7; ++n)
            row.rights[std::size_t(n)] = documents.contains(row.type + QString::number(n + 1));
    const QStringList warehouses = dm::RightsCodes(lists.warehouses);
    for (Entry& entry : m_warehouses)
        entry.checked = warehouses.contains(entry.code);
    const QStringList other = dm::RightsCodes(lists.other);
    for (Entry& entry : m_other)
        entry.checked = other.contains(entry.code);
}

// n counts from 1. Right 1 acts as the switch of the whole row and sets or clears every right in
// it; a higher number touches only its own. A row or number out of range throws from at().
void RightsSetup::setDocumentRight(std::size_t row, int n, bool value)
{
    DocumentRow& document = m_documents.at(row);
    if (n == 1)
        document.rights.fill(value);
    else
        document.rights.at(std::size_t(n - 1)) = value;
}

// Pages 0, 1 and 2 are the menu tree, the documents and the warehouses; another number means the
// other rights.
void RightsSetup::selectAll(int page, bool checked)
{
    switch (page) {
        case 0:
            m_tree.setAll(checked);
            break;
        case 1:
            // Setting right 1 fills the whole row, so one call for each document is enough.
            for (std::size_t i = 0; i < m_documents.size(); ++i)
                setDocumentRight(i, 1, checked);
            break;
        case 2:
            for (Entry& entry : m_warehouses)
                entry.checked = checked;
            break;
        default:
            for (Entry& entry : m_other)
                entry.checked = checked;
            break;
    }
}

// Codes come out in row order, not in the order of ticking, so equal ticks give equal text and the
// lists can be compared directly. A type XYZ with its first and third right set gives
// 'XYZ1','XYZ3'.
RightsSetup::Lists RightsSetup::currentLists() const
{
    QStringList documents;
    for (const DocumentRow& row : m_documents)
        for (int n = 0; n < 7; ++n)
            if (row.rights[std::size_t(n)])
                documents << row.type + QString::number(n + 1);
    QStringList warehouses;
    for (const Entry& entry : m_warehouses)
        if (entry.checked)
            warehouses << entry.code;
    QStringList other;
    for (const Entry& entry : m_other)
        if (entry.checked)
            other << entry.code;
    return {JoinRights(m_tree.checkedCodes()), JoinRights(documents), JoinRights(warehouses),
            JoinRights(other)};
}

// A different group counts as a change even when its lists leave the ticks as they were.
bool RightsSetup::hasChanges() const
{
    // Compared with the lists as shown: items that match no node are no change of the user's.
    return !m_selected.isEmpty() && (m_group != m_storedGroup || !(currentLists() == m_shown));
}

// Checks the codes first, then writes all lists in a single conditional update. On refusal or
// conflict the ticks and both baselines stay untouched.
bool RightsSetup::save()
{
    if (m_selected.isEmpty()) {
        ui::inform(QStringLiteral("请先在左边选择员工或权限组！"), QStringLiteral("提示"));
        return false;
    }
    // A code with a quote or a comma would change the meaning of the stored list.
    const auto refused = [](const QString& code, const QString& what) {
        if (IsRightsCode(code))
            return false;
        ui::warn(QStringLiteral("%1编码[%2]含有单引号或逗号，不能保存权限！").arg(what, code),
                 QStringLiteral("提示"));
        return true;
    };
    for (const CheckTree::Node& node : m_tree.nodes())
        if (node.checked && refused(node.code, QStringLiteral("菜单")))
            return false;
    for (const Entry& entry : m_warehouses)
        if (entry.checked && refused(entry.code, QStringLiteral("仓库")))
            return false;
    for (const Entry& entry : m_other)
        if (entry.checked && refused(entry.code, QStringLiteral("权限")))
            return false;
    // Unlike the codes above, a document type is checked even when none of its rights is ticked.
    for (const DocumentRow& row : m_documents)
        if (refused(row.type, QStringLiteral("单据类型")))
            return false;

    const Lists lists = currentLists();
    // Parameters are bound by position: new lists, new group, code, lists as read, group as read.
    // Each mode branch must therefore extend the SQL and the parameters together.
    QVariantList params{lists.menu, lists.documents, lists.warehouses, lists.other};
    QString sql = QStringLiteral("update %1 set QX_CD=?,QX_DJ=?,QX_CK=?,QX_QT=?").arg(table());
    if (m_mode == Mode::Employees) {
        sql += QStringLiteral(",QXZ=?");
        // No group is written as NULL; the coalesce in the condition below treats NULL and empty
        // text alike.
        params << (m_group.isEmpty() ? QVariant() : QVariant(m_group));
    }
    // Only while the row still holds what was read: another program's save is never lost.
    sql += QStringLiteral(" where BM=? and ") + ListsAsRead;
    params << m_selected << listsAsRead(m_stored);
    if (m_mode == Mode::Employees) {
        sql += QStringLiteral(" and coalesce(QXZ,'')=?");
        params << asRead(m_storedGroup);
    }
    if (m_module.MainConnection.execute(sql, params, QStringLiteral("保存权限")) != 1) {
        tellChangedElsewhere(m_selected);
        return false;
    }
    // The written values become the new baselines. Without this the next save() would compare with
    // outdated lists and be refused, and hasChanges() would go on reporting edits.
    m_stored = lists;
    m_storedGroup = m_group;
    m_shown = lists;
    ui::inform(QStringLiteral("保存成功！"), QStringLiteral("提示"));
    return true;
}

// Hands out m_stored, not the ticks on screen, so edits of the group must be saved before they can
// reach its employees.
bool RightsSetup::updateGroupMembers()
{
    if (m_mode != Mode::Groups || m_selected.isEmpty()) {
        ui::inform(QStringLiteral("请先在左边选择权限组！"), QStringLiteral("提示"));
        return false;
    }
    db::Database& db = m_module.MainConnection;
    // The check of the group and the update of its employees share one transaction, so no other
    // save of the group can slip in between them.
    db::Transaction transaction(db);
    // Only while the group still holds the lists read: another program's save of the group is
    // not undone in its employees. The update also holds the group's row until the commit.
    if (db.execute(QStringLiteral("update BM_QXZ set QX_CD=QX_CD where BM=? and ") + ListsAsRead,
                   QVariantList{m_selected} + listsAsRead(m_stored),
                   QStringLiteral("读取权限组")) != 1) {
        tellChangedElsewhere(m_selected);
        return false;
    }
    // Replaces the four lists of each member whole, including rights given individually. The row
    // count is not checked, because a group without employees is no error.
    db.execute(QStringLiteral("update BM_YG set QX_CD=?,QX_DJ=?,QX_CK=?,QX_QT=? where QXZ=?"),
               {m_stored.menu, m_stored.documents, m_stored.warehouses, m_stored.other, m_selected},
               QStringLiteral("更新权限组所属员工权限"));
    transaction.commit();
    ui::inform(QStringLiteral("更新成功！"), QStringLiteral("提示"));
    return true;
}

// Reads the operator's own employee row, not that of the group, so a changed group shows here only
// after its lists were written to the employee.
void RightsSetup::reloadOperatorRights(dm::TFormDM& module)
{
    dm::Session& s = module.session();
    QSqlQuery row = module.MainConnection.exec(
        QStringLiteral("select QX_CD,QX_DJ,QX_CK,QX_QT from BM_YG where BM=?"), {s.OperatorCode},
        QStringLiteral("读取操作员权限"));
    if (row.next()) {
        s.MenuRights = row.value(0).toString();
        s.DocumentRights = row.value(1).toString();
        s.WarehouseRights = row.value(2).toString();
        s.OtherRights = row.value(3).toString();
    } else {
        // The administrator has no employee row; anyone else whose row is gone keeps nothing.
        s.MenuRights.clear();
        s.DocumentRights.clear();
        s.WarehouseRights.clear();
        s.OtherRights.clear();
    }
    // Worked out last, after either branch, so that a check reading the session's lists meets the
    // new ones.
    s.CostHidden = module.LacksOtherRight(nullptr, QStringLiteral("SEE_CB"));
}

}  // namespace admin
