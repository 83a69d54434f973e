/*
 * Shows the goods register as a category tree beside an editable grid, with tabs for further
 * fields below it. A chosen node goes through nodeChosen() to the rules' selectCategory(), while
 * filter edits and page buttons end in showPage() and the rules' loadPage(); both ways finish by
 * refreshing pager and footer. The grid and the editors on the tabs share the dataset
 * m_rules.goods(), so its current row drives them all. Grid columns are set up once, after that
 * dataset has first been opened. Page size and the more-properties box are read from the ini file
 * at the start and written when closing is allowed.
 */
#include "masterdata/TFormZL_SP.h"

#include "datamodule/CategoryTree.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DatasetModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Codes of the two command nodes in the shared category tree. nodeChosen() ignores them and
// nodeClicked() carries them out.
const QString AddCategoryCommand = QLatin1String(dm::AddNewCodeCommand);
const QString RefreshCommand = QLatin1String(dm::RefreshTreeViewCommand);

}  // namespace

TFormZL_SP::TFormZL_SP(dm::TFormDM& module, QWidget* parent)
    : RegisterPanel(QStringLiteral("商品资料"), {true, true, true}, parent)
    , m_module(module)
    , m_rules(module)
{
    setObjectName(QStringLiteral("TFormZL_SP"));
    QAction* import = new QAction(QStringLiteral("导入[&I]"), this);
    toolBar()->insertAction(action(QStringLiteral("导出[&O]")), import);
    connect(import, &QAction::triggered, this, [this] { guarded([this] { importRows(); }); });
    connect(addToolButton(QStringLiteral("简拼[&J]")), &QAction::triggered, this,
            [this] { guarded([this] { m_rules.regenerateShortSpellings(); }); });
    connect(addToolButton(QStringLiteral("拆零[&C]")), &QAction::triggered, this,
            [this] { openForCurrentGoods(QStringLiteral("TFormSPSplit"), {}); });
    // The check concerns the whole register, so it opens without a current goods item, unlike the
    // windows started by openForCurrentGoods().
    connect(addToolButton(QStringLiteral("检测[&C]")), &QAction::triggered, this, [this] {
        ui::runDialogIfProvided(QStringLiteral("TFormCheckError"), this,
                                {{QStringLiteral("caption"), QStringLiteral("商品资料检测")}});
    });
    addColumnSettingsButton(QStringLiteral("FormZL_SP"));
    filterField()->addItems(m_rules.searchFields());
    QAction* copy = addToolButton(QStringLiteral("整行复制(&F)"));
    QAction* paste = addToolButton(QStringLiteral("整行粘贴(&N)"));
    // Pasting is enabled once a row has been copied. The state is asked from the rules after the
    // guarded call, so a copy that failed with nothing stored leaves the button off.
    paste->setEnabled(false);
    connect(copy, &QAction::triggered, this, [this, paste] {
        guarded([this] { m_rules.copyRow(); });
        paste->setEnabled(m_rules.hasCopiedRow());
    });
    connect(paste, &QAction::triggered, this, [this] { guarded([this] { m_rules.pasteRow(); }); });
    connect(addToolButton(QStringLiteral("供货商(&G)")), &QAction::triggered, this, [this] {
        // The click may come while the goods are closed; the name is then left empty, and
        // openForCurrentGoods() opens nothing.
        const QString name =
            m_rules.goods().isOpen() ? m_rules.goods().field("MC").asString() : QString();
        openForCurrentGoods(QStringLiteral("TFormCX_GHS"),
                            {{QStringLiteral("caption"), QStringLiteral("供货商 - ") + name}});
    });

    auto* boxes = new QHBoxLayout;
    m_moreProperties = new QCheckBox(QStringLiteral("显示更多属性"), this);
    m_hideUnused = new QCheckBox(QStringLiteral("不显示停用商品"), this);
    boxes->addWidget(m_moreProperties);
    boxes->addWidget(m_hideUnused);
    boxes->addStretch();
    belowGrid().addLayout(boxes);
    // The list starts again at page 1, since hiding goods can shorten it to fewer pages than the
    // current one.
    connect(m_hideUnused, &QCheckBox::toggled, this, [this](bool on) {
        m_rules.setHideUnused(on);
        guarded([this] { reload(1); });
        // The wanted save failed: the rows shown stay, and so does the box.
        const QSignalBlocker quiet(m_hideUnused);
        // The rules hold the valid state. Without the blocker, setting the box back would emit
        // toggled again and start another reload.
        m_hideUnused->setChecked(m_rules.hidesUnused());
    });
    buildTabs();
    connect(m_moreProperties, &QCheckBox::toggled, m_tabs, &QWidget::setVisible);
    m_moreProperties->setChecked(module.DefaultIni() &&
                                 module.DefaultIni()->ReadBool("FormZL_SP", "MoreProperty", false));
    // Needed besides the connection above: setting an unchecked box to unchecked emits no toggled,
    // and the tabs would stay visible.
    m_tabs->setVisible(m_moreProperties->isChecked());
    const int size =
        module.DefaultIni() ? module.DefaultIni()->ReadInteger("FormZL_SP", "PageSize", 0) : 0;
    // The page size must stand before buildTree() below, because choosing the root there brings in
    // the first rows. Without an ini file the saved size counts as 0, and the session's paging
    // settings decide with it.
    m_rules.pageState().pageSize =
        effectivePageSize(size, module.session().ForcePaging, module.session().PageSizes[0]);
    // The rows first; the count of a long list follows.
    m_rules.pageState().countLater = true;
    pageSizeBox()->setText(QString::number(m_rules.pageState().pageSize));
    // The footer's row count follows every row added or removed, not only the reloads.
    for (auto signal : {&data::Dataset::rowInserted, &data::Dataset::rowRemoved})
        connect(&m_rules.goods(), signal, this, [this] { updateFooter(); });
    connect(&m_rules.goods(), &data::Dataset::rowsReset, this, [this] { updateFooter(); });
    guarded([this] { buildTree(); });
    enterMovesFocus();
    resize(1000, 600);
}

void TFormZL_SP::buildTabs()
{
    data::Dataset& goods = m_rules.goods();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setMaximumHeight(150);
    belowGrid().addWidget(m_tabs);

    auto* commission = new QWidget(m_tabs);
    auto* rates = new QFormLayout(commission);
    const QList<std::pair<const char*, QString>> rateFields{
        {"TCL_LR", QStringLiteral("方式一：按销售毛利提成(%)")},
        {"TCL_JE", QStringLiteral("方式二：按销售额提成(%)")},
        {"TCL_SL", QStringLiteral("方式三：按销售数量提成(元/单位)")}};
    for (const auto& [field, label] : rateFields) {
        auto* edit = new ui::FieldEdit(goods, QString::fromLatin1(field), commission);
        edit->setMaximumWidth(120);
        rates->addRow(label, edit);
        m_commissionEdits << edit;
    }
    m_tabs->addTab(commission, QStringLiteral("提成率(额)"));
    // Operators without the right still see the rates. The grey style marks the fields as locked,
    // since read-only alone does not disable them.
    if (!m_rules.mayChangeCommissions()) {
        for (ui::FieldEdit* edit : m_commissionEdits) {
            edit->setReadOnly(true);
            edit->setStyleSheet(QStringLiteral("QLineEdit { background: #e0e0e0; color: gray; }"));
        }
    }

    auto* more = new QWidget(m_tabs);
    auto* fields = new QGridLayout(more);
    fields->addWidget(new QLabel(QStringLiteral("赠品促销方案："), more), 0, 0);
    auto* scheme = new ui::FieldEdit(goods, QStringLiteral("ZPCX"), more);
    scheme->setMaximumWidth(80);
    fields->addWidget(scheme, 0, 1);
    auto* schemeButton = new QToolButton(more);
    schemeButton->setObjectName(QStringLiteral("btZPCX"));
    schemeButton->setText(QStringLiteral("..."));
    fields->addWidget(schemeButton, 0, 2);
    m_schemeName = new QLabel(more);
    m_schemeName->setObjectName(QStringLiteral("schemeName"));
    fields->addWidget(m_schemeName, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("最近一次供货商："), more), 1, 0);
    auto* supplier = new ui::FieldEdit(goods, QStringLiteral("GHSBM"), more);
    supplier->setMaximumWidth(80);
    fields->addWidget(supplier, 1, 1);
    auto* supplierButton = new QToolButton(more);
    supplierButton->setObjectName(QStringLiteral("btGHS"));
    supplierButton->setText(QStringLiteral("..."));
    fields->addWidget(supplierButton, 1, 2);
    // The supplier's name is a field of the goods row, so this editor follows the current row by
    // itself. The scheme's name is not, which is why a label and showSchemeName() serve it.
    auto* supplierName = new ui::FieldEdit(goods, QStringLiteral("GHSMC"), more);
    supplierName->setReadOnly(true);
    fields->addWidget(supplierName, 1, 3);
    auto* bundle = new QPushButton(QStringLiteral("&1.捆绑销售设置"), more);
    bundle->setObjectName(QStringLiteral("BitBtn1"));
    fields->addWidget(bundle, 0, 4, 2, 1);
    fields->setColumnStretch(3, 1);
    m_tabs->addTab(more, QStringLiteral("增强属性"));

    auto* help = new QLabel(
        QStringLiteral("1、在左侧选择最下一级商品类别后，点击[+]新增商品，商品编码自动生成；\n"
                       "2、输入定价和折扣后，进货价、批发价、零售价和会员价自动计算；\n"
                       "3、积分规则：空为按帐套规则积分；1-v 表示每销售v元积1分；"
                       "2-v 表示每销售一个单位积v分；\n"
                       "4、修改后请点击[保存]。"),
        m_tabs);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tabs->addTab(help, QStringLiteral("操作方法"));
    m_tabs->setCurrentIndex(1);

    connect(schemeButton, &QToolButton::clicked, this,
            [this] { guarded([this] { m_rules.chooseScheme(); }); });
    connect(supplierButton, &QToolButton::clicked, this,
            [this] { guarded([this] { m_rules.chooseSupplier(); }); });
    connect(bundle, &QPushButton::clicked, this, [this] {
        // The bundle window receives the live dataset and not a copy; it reads code, name and unit
        // from the row that is current when it opens.
        openForCurrentGoods(QStringLiteral("TFormZL_InputKbxs"),
                            {{QStringLiteral("dataset"),
                              QVariant::fromValue(static_cast<QObject*>(&m_rules.goods()))}});
    });
    // The label is not bound to a field, so three events refresh it: moving to another row, a
    // reload of the rows and an edit of ZPCX. The last signal may come with a null field, which is
    // skipped.
    connect(&goods, &data::Dataset::currentRowChanged, this, &TFormZL_SP::showSchemeName);
    connect(&goods, &data::Dataset::rowsReset, this, &TFormZL_SP::showSchemeName);
    connect(&goods, &data::Dataset::fieldChanged, this, [this](data::Field* field) {
        if (field && field->name().compare(QLatin1String("ZPCX"), Qt::CaseInsensitive) == 0)
            showSchemeName();
    });
    connect(&grid(), &ui::DataGrid::ellipsisClicked, this, [this](int column) {
        // The field name is put in upper case to match the literals below. For the attributes the
        // last digit is the number passed on: "SX02" gives 2, "SX03" gives 3. Other columns do
        // nothing.
        const QString field = grid().column(column).fieldName.toUpper();
        guarded([this, field] {
            if (field == QLatin1String("JLDW"))
                m_rules.chooseUnit();
            else if (field == QLatin1String("SX02") || field == QLatin1String("SX03"))
                m_rules.chooseAttribute(field.right(1).toInt());
        });
    });
}

void TFormZL_SP::showSchemeName()
{
    guarded([this] { m_schemeName->setText(m_rules.schemeName()); });
}

// Opens nothing without a current row or while its code is still blank, as on a row just added.
// The code goes in under "goods" and replaces an entry of that name in `arguments`.
void TFormZL_SP::openForCurrentGoods(const QString& className, const QVariantMap& arguments)
{
    data::Dataset& goods = m_rules.goods();
    if (!goods.isOpen() || goods.isEmpty() || goods.field("BM").asString().isEmpty())
        return;
    QVariantMap all = arguments;
    all.insert(QStringLiteral("goods"), goods.field("BM").asString());
    ui::runDialogIfProvided(className, this, all);
}

void TFormZL_SP::importRows()
{
    if (!m_rules.goods().isOpen())
        return;
    // The row count before and after tells whether the import added anything; a cancelled dialog
    // leaves it equal, and the pairing is skipped.
    const int before = m_rules.goods().recordCount();
    m_rules.setImportMode(true);
    ui::runDialogIfProvided(
        QStringLiteral("TFormImportData"), this,
        {{QStringLiteral("key"), QStringLiteral("ZL_SP")},
         {QStringLiteral("grid"), QVariant::fromValue(static_cast<QObject*>(&grid()))}});
    if (m_rules.goods().recordCount() != before)
        m_rules.pairImportedRows();
    // Import mode ends after the pairing, so the pairing still runs under it.
    m_rules.setImportMode(false);
    updatePager();
}

void TFormZL_SP::buildTree()
{
    // Clearing and filling the tree can change the current item; under this flag nodeChosen()
    // returns early, and no rows are loaded for nodes about to vanish.
    setBuildingTree(true);
    tree()->clear();
    // The shared tree of the goods categories: the root, the categories in use (the first one
    // made in an empty table), the goods of missing categories and the two command nodes.
    const dm::CategoryTree categories = dm::FillCategoryTree(
        m_module.MainConnection, QStringLiteral("商品类别"), 1, QStringLiteral("BM_SPLB"));
    QTreeWidgetItem* root = nullptr;
    for (const dm::CategoryNode& top : categories.nodes) {
        QTreeWidgetItem* item = nodeItem(top.caption, selectionCode(top));
        tree()->addTopLevelItem(item);
        for (const dm::CategoryNode& child : top.children)
            item->addChild(nodeItem(child.caption, selectionCode(child)));
        item->setExpanded(top.expanded);
        // The first top-level node is the root of all categories and becomes the selected one
        // after each rebuild.
        if (!root)
            root = item;
    }
    setBuildingTree(false);
    tree()->setCurrentItem(root);
    // On the first build the goods are still closed unless selecting the root has opened them
    // already; the direct call makes sure that they are loaded, without loading them twice.
    if (!m_rules.goods().isOpen())
        nodeChosen(root);
}

QString TFormZL_SP::selectionCode(const dm::CategoryNode& node)
{
    // The goods register chooses goods without a category by "??" and those of the literal
    // category "%" by "@@", which the root's "%" would otherwise swallow.
    if (!node.unsorted)
        return node.code;
    if (node.code.isEmpty())
        return QLatin1String(GoodsRegister::Unclassified);
    // The true root also has the code "%", but it is not marked unsorted and has returned above,
    // so only the literal category is renamed.
    if (node.code == QLatin1String("%"))
        return QLatin1String(GoodsRegister::PercentCategory);
    return node.code;
}

bool TFormZL_SP::nodeChosen(QTreeWidgetItem* item)
{
    if (buildingTree())
        return true;
    const QString code = item->data(0, NodeCodeRole).toString();
    // Selecting a command node is accepted but leaves rows and columns alone; its action belongs
    // to the click.
    if (code == AddCategoryCommand || code == RefreshCommand)
        return true;
    // The filter is handed over first, so the new category is loaded with the text now in the box,
    // even if it was not entered yet.
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    const bool shown = m_rules.selectCategory(code, item->text(0));
    if (shown)
        setUpColumns();
    // The pager is refreshed after a refusal too, so that it matches the rows still shown.
    updatePager();
    return shown;
}

void TFormZL_SP::nodeClicked(QTreeWidgetItem* item)
{
    const QString code = item->data(0, NodeCodeRole).toString();
    if (code == AddCategoryCommand) {
        // The categories window asks for its menu right, whichever way it is opened.
        if (m_module.LacksMenuRight(QStringLiteral("ZL_SPLB"), QStringLiteral("商品类别")))
            return;
        if (ui::askYesNo(QStringLiteral("您确信要新增类别吗?")))
            m_module.OpenMdiWindow(QStringLiteral("TFormZL_SPLB"));
        return;
    }
    if (code == RefreshCommand) {
        if (ui::askYesNo(QStringLiteral("您确信要刷新列表吗?")))
            buildTree();
        return;
    }
    // Children are fetched one level at a time, on a click. A node that has some is not expanded
    // again, which would add them twice; the root and the two special selections have no
    // subcategories to fetch.
    if (item->childCount() > 0 || code == QLatin1String("%") ||
        code == QLatin1String(GoodsRegister::Unclassified) ||
        code == QLatin1String(GoodsRegister::PercentCategory))
        return;
    // A temporary node with just the code is enough for the lookup; it receives the children,
    // which are then copied into tree items. A lowest-level category gets none and is looked up
    // again at the next click.
    dm::CategoryNode node;
    node.code = code;
    dm::ExpandCategoryNode(true, m_module.MainConnection, node, QStringLiteral("BM_SPLB"), 1);
    for (const dm::CategoryNode& child : node.children)
        item->addChild(nodeItem(child.caption, child.code));
    item->setExpanded(true);
}

void TFormZL_SP::filterEdited(bool enter)
{
    // Without paging every keystroke reloads and Enter moves on; with paging Enter reloads.
    if (m_rules.pageState().pageSize <= 0 && enter) {
        focusNextChild();
        return;
    }
    // With a page size of 50, typing "a" changes nothing until Enter, which then loads page 1. A
    // size of 0 or less means no paging, and each keystroke gets through to the reload.
    if (m_rules.pageState().pageSize > 0 && !enter)
        return;
    reload(1);
}

void TFormZL_SP::pageRequested(int button)
{
    // Pages of the rows shown: a filter typed but not entered yet waits for its Enter.
    showPage(pageForButton(button, m_rules.pageState()));
}

// Unlike pageRequested(), this first takes the filter field and text from the window, so it is the
// way to make a changed filter count.
void TFormZL_SP::reload(int page)
{
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    showPage(page);
}

void TFormZL_SP::showPage(int page)
{
    // Asked before loadPage(), which opens the dataset. The columns can be set up only afterwards,
    // since they need the index of an existing field.
    const bool first = !m_rules.goods().isOpen();
    m_rules.loadPage(page);
    if (first)
        setUpColumns();
    updatePager();
}

void TFormZL_SP::updatePager()
{
    showPager(m_rules.pageState());
    updateFooter();
}

void TFormZL_SP::updateFooter()
{
    // The column is not there before setUpColumns() has run, and dataset signals arriving until
    // then are ignored. The number shown is that of the rows loaded, which with paging is not the
    // length of the whole list.
    const int nameColumn = grid().columnOfField(QStringLiteral("MC"));
    if (nameColumn >= 0)
        grid().setColumnFooter(nameColumn, ui::FooterValue::Text,
                               QStringLiteral("合计(记录:%1)").arg(m_rules.goods().recordCount()));
}

void TFormZL_SP::setUpColumns()
{
    // The grid being bound to the goods already marks the work as done. Later loads therefore keep
    // the widths and order the operator has changed.
    if (grid().dataset() == &m_rules.goods())
        return;
    const auto& captions = m_module.session().GoodsAttributeCaptions;
    // The session's captions count from 0 while the fields count from 1: SX01 takes captions[0]. A
    // blank caption falls back to the fixed title.
    const auto caption = [&](int i, const char* fallback) {
        return captions[std::size_t(i)].isEmpty() ? QString::fromUtf8(fallback)
                                                  : captions[std::size_t(i)];
    };
    QList<ui::GridColumn> columns;
    const auto add = [&](const char* field, const QString& title, int width,
                         bool checkBox = false) {
        ui::GridColumn column;
        column.fieldName = QString::fromLatin1(field);
        column.title = title;
        column.width = width;
        column.checkBox = checkBox;
        columns << column;
    };
    add("BM", QStringLiteral("商品编码"), 90);
    add("TM", QStringLiteral("商品条码"), 110);
    add("MC", QStringLiteral("商品名称"), 180);
    add("SX01", caption(0, "属性一"), 110);
    add("SX02", caption(1, "属性二"), 80);
    // Applies to the column added just before, so it must directly follow its add() call. Ellipsis
    // buttons belong to the fields handled in the ellipsisClicked connection of buildTabs().
    columns.last().ellipsisButton = true;
    add("SX03", caption(2, "属性三"), 70);
    columns.last().ellipsisButton = true;
    add("SX04", caption(3, "属性四"), 90);
    add("JLDW", QStringLiteral("单位"), 40);
    columns.last().ellipsisButton = true;
    add("MJSL", QStringLiteral("每件数量"), 60);
    add("PRICE", QStringLiteral("定价"), 60);
    add("ZK_JH", QStringLiteral("进货价|折扣(%)"), 60);
    add("JHJ", QStringLiteral("进货价|单价"), 60);
    add("ZK_PF", QStringLiteral("批发价|折扣(%)"), 60);
    add("PFJ", QStringLiteral("批发价|单价"), 60);
    add("ZK_LS", QStringLiteral("零售价|折扣(%)"), 60);
    add("LSJ", QStringLiteral("零售价|单价"), 60);
    add("ZK_HY", QStringLiteral("会员价|折扣(%)"), 60);
    add("HYJ", QStringLiteral("会员价|单价"), 60);
    add("ZP_FLAG", QStringLiteral("赠品"), 40, true);
    add("DZ_FLAG", QStringLiteral("打折"), 40, true);
    add("JF_FLAG", QStringLiteral("积分"), 40, true);
    add("QY_FLAG", QStringLiteral("启用"), 40, true);
    add("JFGZ", QStringLiteral("积分规则"), 70);
    add("HWBH", QStringLiteral("货位编号"), 70);
    add("JP", QStringLiteral("简拼"), 80);
    grid().setDataset(&m_rules.goods());
    grid().setColumns(columns);
    // Goods not in use are drawn grey.
    const int inUse = m_rules.goods().field("QY_FLAG").index();
    // The field index is captured once, which spares a lookup by name for each row drawn. Goods in
    // use get an invalid QColor, that is, no colour of their own.
    grid().gridModel().setRowTextColour([inUse](const data::Dataset& rows, int row) {
        return flagIsTrue(rows.valueAt(row, inUse)) ? QColor() : QColor(Qt::gray);
    });
    // Code, barcode and name, the first three columns added above, stay in view while the prices
    // are scrolled.
    grid().setFrozenColumns(3);
    grid().setFooterRowCount(1);
    // The operator's saved layout; purchase prices stay hidden from those who may not see costs.
    dm::ApplyGridLayout(grid(), QStringLiteral("FormZL_SP"));
}

bool TFormZL_SP::saveRows()
{
    const bool saved = m_rules.save();
    // Rows deleted by the save can leave the current page behind the last one. With 20 rows a page
    // and 41 goods, deleting the only row of page 3 leaves two pages, so the rows are loaded
    // again; otherwise the counts alone are refreshed.
    if (saved && pastLastPage(m_rules.pageState()))
        showPage(m_rules.pageState().page);
    else
        updatePager();
    return saved;
}

bool TFormZL_SP::closeAllowed()
{
    // Settings are written only after the closing is agreed, so a refusal leaves the ini file as
    // it was.
    if (!m_rules.mayClose())
        return false;
    if (ini::IniFile* settings = m_module.DefaultIni()) {
        // Stores the size in effect now, which may differ from the one read at the start. Without
        // an ini file nothing is kept, and the window still closes.
        settings->WriteInteger(QStringLiteral("FormZL_SP"), QStringLiteral("PageSize"),
                               m_rules.pageState().pageSize);
        settings->WriteBool(QStringLiteral("FormZL_SP"), QStringLiteral("MoreProperty"),
                            m_moreProperties->isChecked());
    }
    return true;
}

}  // namespace masterdata
