/*
 * Runs the partner picker: three radio buttons choose the partner type, and the filter and pager
 * choose the page. Choosing a type, reloading and turning a page each hand the request to m_rules
 * and then refresh the columns and the pager, in that order. The page size is read from the
 * settings at the start and written back when the window closes. Sex and birthday columns are
 * hidden for suppliers and restored for the other types.
 */
#include "masterdata/TFormChoiceWldw.h"

#include "datamodule/Paging.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace masterdata {

TFormChoiceWldw::TFormChoiceWldw(dm::TFormDM& module, const QString& kind, QWidget* parent)
    : PickerPanel(
          QStringLiteral("<<往来单位>>选择"), {false, true, true},
          {true, true, true, QStringLiteral("[F1过滤][F2明细]"), QStringLiteral("FormChoiceWldw")},
          parent)
    , m_module(module)
    , m_rules(module)
{
    setObjectName(QStringLiteral("FormChoiceWldw"));
    auto* kinds = new QWidget(this);
    auto* kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(4, 0, 4, 0);
    auto* group = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("供货商"), QStringLiteral("VIP会员"),
                               QStringLiteral("普通客户")};
    // The type, 1 to 3, is the button's group id and part of its object name; its place in m_kinds
    // is one less. A type the rules do not allow stays visible but disabled.
    for (int type = 1; type <= 3; ++type) {
        auto* button = new QRadioButton(captions[type - 1], kinds);
        button->setObjectName(QStringLiteral("RB%1").arg(type));
        button->setEnabled(m_rules.mayShow(type));
        group->addButton(button, type);
        kindsLayout->addWidget(button);
        m_kinds << button;
    }
    kindsLayout->addStretch();
    // The cast relies on the panel's layout being a QVBoxLayout. Index 1 puts the buttons below
    // its first item.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, kinds);
    // idClicked answers to clicks, not to setChecked. That is why the constructor calls kindChosen
    // itself, and why kindChosen can set a button back without calling itself again.
    connect(group, &QButtonGroup::idClicked, this, [this](int type) { kindChosen(type); });
    // The column settings can make sex and birthday visible, so the columns are set up again to
    // keep them hidden for suppliers. A panel without this action is left alone.
    if (QAction* columns = action(QStringLiteral("表栏[&B]")))
        connect(columns, &QAction::triggered, this, [this] { setUpColumns(); });

    filterField()->addItems(PartnerPicker::searchFields());
    // Without a settings file the page size already in the page state is kept.
    if (module.DefaultIni())
        m_rules.pageState().pageSize =
            dm::ReadPageSize(*module.DefaultIni(), QString::fromLatin1(PartnerPicker::WindowName),
                             module.session(), 4);
    pageSizeBox()->setText(QString::number(m_rules.pageState().pageSize));
    // The rows first; the count of a long list follows.
    m_rules.pageState().countLater = true;
    showPager(m_rules.pageState());
    // Zero means no preselection: no button is checked and no rows are asked for until the user
    // clicks one. Type 2 checks m_kinds[1].
    if (const int type = m_rules.initialType(kind)) {
        m_kinds[type - 1]->setChecked(true);
        kindChosen(type);
    }
    resize(1060, 560);
}

QVariantMap TFormChoiceWldw::outputs() const
{
    return {{QStringLiteral("code"), m_code}, {QStringLiteral("name"), m_name}};
}

void TFormChoiceWldw::windowClosing()
{
    if (m_module.DefaultIni())
        dm::WritePageSize(*m_module.DefaultIni(), QString::fromLatin1(PartnerPicker::WindowName),
                          m_rules.pageState().pageSize);
}

bool TFormChoiceWldw::chooseNow()
{
    // Passes the two members that outputs() later hands back, for the rules to fill.
    return m_rules.choose(m_code, m_name);
}

bool TFormChoiceWldw::saveRows()
{
    const bool saved = m_rules.save();
    // Saving can leave the current page past the end, and then the rows must be loaded again; in
    // the other cases the pager alone is refreshed.
    if (saved && pastLastPage(m_rules.pageState()))
        turnPage(m_rules.pageState().page);
    else
        showPager(m_rules.pageState());
    return saved;
}

void TFormChoiceWldw::kindChosen(int type)
{
    guarded([this, type] {
        // The filter fields are handed over before the type is selected, so the selection works
        // with what is on the screen.
        m_rules.setFilter(filterField()->currentText(), filterText()->text());
        // With type 1 shown and a failed change to 3, m_kinds[0] is checked again. If no type was
        // selected before, there is nothing to go back to.
        if (!m_rules.selectType(type) && m_rules.type() > 0)
            m_kinds[m_rules.type() - 1]->setChecked(true);  // the wanted save failed: stay
        setUpColumns();
        showPager(m_rules.pageState());
    });
}

void TFormChoiceWldw::reload(int page)
{
    // Only here and in kindChosen are the filter fields read. turnPage goes on with the filter
    // last set, so text typed but not applied does not disturb paging.
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    turnPage(page);
}

void TFormChoiceWldw::turnPage(int page)
{
    m_rules.loadPage(page);
    // Follows the load because the dataset must be open before columns can be attached to it.
    setUpColumns();
    showPager(m_rules.pageState());
}

void TFormChoiceWldw::setUpColumns()
{
    data::Dataset& partners = m_rules.partners();
    if (!partners.isOpen())
        return;
    // Builds the columns once per dataset; rebuilding them on each page would lose the user's
    // changes.
    if (grid().dataset() != &partners) {
        QList<ui::GridColumn> columns;
        // Returns a pointer into the list, to be used before the next add moves the elements.
        const auto add = [&](const char* field, const char* title, int width) {
            ui::GridColumn column;
            column.fieldName = QString::fromLatin1(field);
            column.title = QString::fromUtf8(title);
            column.width = width;
            columns << column;
            return &columns.last();
        };
        add("BM", "编码", 70);
        add("MC", "名称", 180);
        add("XB", "性别", 40)->pickList = {QStringLiteral("男"), QStringLiteral("女")};
        add("SR", "生日", 70);
        add("DZ", "地址", 160);
        add("DH", "电话", 100);
        add("SJ", "手机", 100);
        add("CZ", "传真", 80);
        add("EMAIL", "邮箱", 100);
        add("XYTS", "信用天数", 60);
        add("XYJE", "信用金额", 70);
        add("DJRQ", "登记日期", 80)->visible = false;
        add("DWLX", "单位类型", 50)->visible = false;
        add("JP", "简拼", 70);
        add("QY_FLAG", "启用", 36)->checkBox = true;
        partners.field("XYJE").setDisplayFormat(QStringLiteral("0.00"));
        grid().setDataset(&partners);
        grid().setColumns(columns);
        dm::ApplyGridLayout(grid(), QStringLiteral("FormChoiceWldw"));
    }
    // Sex and birthday belong to members and customers; for them the two columns show as the
    // layout and the column settings leave them (read while no suppliers are shown).
    const int sex = grid().columnOfField(QStringLiteral("XB"));
    const int birthday = grid().columnOfField(QStringLiteral("SR"));
    // Visibility is recorded only if the last set-up was not for suppliers, since their hidden
    // state is made below and is not the user's choice. Example: customers with birthday hidden
    // give {true, false}; suppliers then hide both; back at customers the pair is not read again
    // and {true, false} is restored.
    if (m_columnsType != PartnerRegister::Supplier)
        m_personColumns = {grid().isColumnVisible(sex), grid().isColumnVisible(birthday)};
    const bool person = m_rules.type() != PartnerRegister::Supplier;
    grid().setColumnVisible(sex, person && m_personColumns.first);
    grid().setColumnVisible(birthday, person && m_personColumns.second);
    // Set last, because the test above needs the type of the previous call.
    m_columnsType = m_rules.type();
}

}  // namespace masterdata
