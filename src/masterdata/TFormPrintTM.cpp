/*
 * Builds the barcode label window, which gathers goods lines in m_rules from stock, from a
 * purchase receipt or from the goods chooser, and can save, print or delete them. Toolbar, push
 * buttons, grid clicks and hot keys go through guarded, which commits open edits and then runs the
 * work. takeConditions copies warehouse, category and tick into the rules and has to run before
 * work that depends on them. The constructor opens the lines, binds the grid and fills the combos;
 * the destructor stores the tick for the next window.
 */
#include "masterdata/TFormPrintTM.h"

#include "datamodule/Choosers.h"
#include "datamodule/PrintFormats.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/GoodsColumns.h"
#include "masterdata/GoodsComponents.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// The constructor reads the tick under this section and key and the destructor writes it back, so
// both have to use the same pair.
const char* const LimitSection = "SPTM";
const char* const LimitKey = "Limit";

// The codes of a list query as combo items: its MC shown, its BM as the item data.
void fillCombo(QComboBox& box, data::Dataset& list, const QString& preset)
{
    box.clear();
    for (list.first(); !list.eof(); list.next())
        box.addItem(list.field(QStringLiteral("MC")).asString(),
                    list.field(QStringLiteral("BM")).asString());
    // findData gives -1 for a code that is not in the list, raised to 0 to pick the first entry;
    // an empty list leaves the combo without a current item.
    box.setCurrentIndex(qMax(0, box.findData(preset)));
}

}  // namespace

TFormPrintTM::TFormPrintTM(dm::TFormDM& module, QWidget* parent)
    : QWidget(parent), m_module(module), m_rules(module)
{
    setObjectName(QStringLiteral("TFormPrintTM"));
    setWindowTitle(QStringLiteral("商品条码打印"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto button = [this, bar](const QString& text, std::function<void()> work) {
        QAction* action = bar->addAction(text);
        connect(action, &QAction::triggered, this, [this, work] { guarded(work); });
        return action;
    };
    button(QStringLiteral("保存[&S]"), [this] { m_rules.save(); });
    button(QStringLiteral("删除[&D]"), [this] { m_rules.deleteAll(); });
    button(QStringLiteral("打印[&P]"), [this] { m_rules.print(this); });
    button(QStringLiteral("格式[&G]"), [this] {
        dm::ShowPrintFormatSetup(m_module, QStringLiteral("DJ"), QStringLiteral("SPTM"), this);
    });
    button(QStringLiteral("生成[&G]"), [this] { m_rules.generateBarcodes(); });
    button(QStringLiteral("表栏[&B]"),
           [this] { dm::ShowGridSetup(*m_grid, QStringLiteral("SPTM"), this); });
    // m_keys is set near the end of the constructor and stays null if creating it failed, hence
    // the check. The reload lets the open window take up changed keys.
    button(QStringLiteral("热键[&H]"), [this] {
        dm::ShowHotKeySetup(QStringLiteral("SPTM"), this);
        if (m_keys)
            m_keys->reload();
    });
    button(QStringLiteral("退出[&E]"), [this] { ui::closeHostWindow(*this); });

    auto* conditions = new QHBoxLayout;
    layout->addLayout(conditions);
    conditions->addWidget(new QLabel(QStringLiteral("仓库："), this));
    m_warehouse = new QComboBox(this);
    m_warehouse->setObjectName(QStringLiteral("warehouse"));
    conditions->addWidget(m_warehouse);
    conditions->addWidget(new QLabel(QStringLiteral("类别："), this));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    conditions->addWidget(m_category);
    m_limit = new QCheckBox(QStringLiteral("仅提取没有条码(即值为空)或条码是以20开头的商品"), this);
    // Ticked when there is no settings file or no stored value, so the narrower extraction is the
    // default.
    m_limit->setChecked(!module.DefaultIni() ||
                        module.DefaultIni()->ReadBool(LimitSection, LimitKey, true));
    conditions->addWidget(m_limit);
    auto* fromStock = new QPushButton(QStringLiteral("根据条件从库存中提取商品[&T]"), this);
    auto* fromReceipt = new QPushButton(QStringLiteral("从[采购入库单]中提取商品[&K]"), this);
    conditions->addWidget(fromStock);
    conditions->addWidget(fromReceipt);
    conditions->addStretch();
    connect(fromStock, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The category and the tick have no change handler, so their current state is fetched
            // right before extracting.
            takeConditions();
            m_rules.extractFromStock();
        });
    });
    connect(fromReceipt, &QPushButton::clicked, this,
            [this] { guarded([this] { extractFromReceipt(); }); });

    m_navigator = new QToolBar(this);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    layout->addWidget(m_navigator);
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setToolTip(QStringLiteral("双击－显示商品图例(片) "));
    layout->addWidget(m_grid);

    // A failing step skips the rest of this block: after a failed open() the grid has no dataset
    // and the combos stay empty. showPicture and hot key 404 check isOpen() for such a case.
    guarded([this] {
        m_rules.open();
        data::Dataset& lines = m_rules.lines();
        addNavigator(*m_navigator, lines);
        QList<ui::GridColumn> columns;
        auto add = [&columns](const QString& field, const QString& title, bool editable,
                              int width) { columns << goodsColumn(field, title, editable, width); };
        add(QStringLiteral("XH"), QStringLiteral("序号"), false, 40);
        add(QStringLiteral("SPBM"), QStringLiteral("商品编码"), true, 110);
        // last() is the column just added, so these settings must stay between the add of SPBM and
        // the next one.
        columns.last().ellipsisButton = true;
        columns.last().footerValue = ui::FooterValue::Text;
        columns.last().footerText = QStringLiteral("合  计");
        add(QStringLiteral("SPTM"), QStringLiteral("商品条码"), true, 110);
        add(QStringLiteral("SPMC"), QStringLiteral("商品名称"), false, 180);
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("SX0%1").arg(i + 1), attributeCaption(m_module.session(), i), false,
                80);
        add(QStringLiteral("JLDW"), QStringLiteral("单位"), false, 40);
        add(QStringLiteral("SL"), QStringLiteral("打印数量"), true, 60);
        // Totals the label counts in the footer row that carries the caption under SPBM.
        columns.last().footerValue = ui::FooterValue::Sum;
        add(QStringLiteral("PRICE"), QStringLiteral("定价"), false, 60);
        add(QStringLiteral("PFJ"), QStringLiteral("批发价"), false, 60);
        add(QStringLiteral("LSJ"), QStringLiteral("零售价"), false, 60);
        add(QStringLiteral("HYJ"), QStringLiteral("会员价"), false, 60);
        m_grid->setDataset(&lines);
        m_grid->setColumns(columns);
        m_grid->setFooterRowCount(1);
        m_grid->setSumsActive(true);
        dm::ApplyGridLayout(*m_grid, QStringLiteral("SPTM"));
        // A number of labels is whole, whatever the quantity decimals the layout gave it.
        lines.field(QStringLiteral("SL")).setDisplayFormat(QStringLiteral("0"));

        m_warehouses.setDatabase(&m_module.MainConnection);
        dm::OpenWarehouseList(m_module, m_warehouses, QString());
        // Starts on the session's default warehouse, or on the first entry if the list lacks it.
        fillCombo(*m_warehouse, m_warehouses, m_module.session().DefaultWarehouse);
        m_categories.setDatabase(&m_module.MainConnection);
        m_categories.setSql(
            QStringLiteral("select BM,MC,CC from BM_SPLB where QY_FLAG='T' order by BM"));
        dm::OpenIndentedList(m_categories, QStringLiteral("ALL"));
        fillCombo(*m_category, m_categories, QStringLiteral("%"));
    });
    connect(m_grid, &ui::DataGrid::ellipsisClicked, this, [this](int column) {
        // columnField can be null, so it is tested before its name; the ellipsis acts on SPBM
        // alone.
        if (m_grid->columnField(column) &&
            m_grid->columnField(column)->isNamed(u"SPBM"))
            guarded([this] {
                takeConditions();
                m_rules.chooseGoods(this);
            });
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { showPicture(); }); });
    guarded([this] {
        m_keys = new dm::WindowKeys(*this, m_module.MainConnection, QStringLiteral("SPTM"),
                                    [this](int action) { hotKey(action); });
    });
    // Connected after the combos are filled, so filling them does not run it. The warehouse needs
    // a handler because showPicture uses the rules' warehouse without calling takeConditions; the
    // direct call below brings in the starting values.
    connect(m_warehouse, &QComboBox::currentIndexChanged, this, [this] { takeConditions(); });
    takeConditions();
    resize(1000, 600);
}

// m_limit can still be read here, as child widgets are deleted by the QWidget base after this
// body.
TFormPrintTM::~TFormPrintTM()
{
    // A settings file that cannot be written loses the tick, not the program.
    if (m_module.DefaultIni())
        ui::runGuarded(QStringLiteral("保存设置"), [this] {
            m_module.DefaultIni()->WriteBool(LimitSection, LimitKey, m_limit->isChecked());
        });
}

void TFormPrintTM::closeEvent(QCloseEvent* event)
{
    bool allowed = true;
    // guarded commits open edits before mayClose runs, so a count still being typed is judged too.
    guarded([this, &allowed] { allowed = m_rules.mayClose(); });
    event->setAccepted(allowed);
}

void TFormPrintTM::guarded(const std::function<void()>& work)
{
    // The commit sits inside runGuarded, so an error from it is caught as well and work is then
    // not run.
    ui::runGuarded(QString(), [this, &work] {
        // A count or code still being typed is what the button works with.
        ui::commitFieldEdits(*this);
        work();
    });
}

// Carries out a hot key by the action number WindowKeys passes; numbers without a case are
// ignored.
void TFormPrintTM::hotKey(int action)
{
    guarded([this, action] {
        switch (action) {
            case 402:
                // Moves to the SPBM cell of the current line before the chooser opens. A negative
                // column means the grid lacks the field and the move is skipped; a negative
                // current row becomes row 0.
                if (const int column = m_grid->columnOfField(QStringLiteral("SPBM")); column >= 0) {
                    m_grid->setFocus();
                    m_grid->setCurrentIndex(
                        m_grid->model()->index(qMax(0, m_rules.lines().currentRow()), column));
                }
                takeConditions();
                m_rules.chooseGoods(this);
                break;
            case 403:
                showPicture();
                break;
            case 404:
                if (m_rules.lines().isOpen())
                    dm::ShowGoodsSearch(m_rules.lines(), 0, this);
                break;
            case 801:
                m_rules.removeCurrentLine();
                break;
            default:
                break;
        }
    });
}

void TFormPrintTM::showPicture()
{
    // Open is tested before empty, and both before the field is read.
    if (m_rules.lines().isOpen() && !m_rules.lines().isEmpty())
        dm::ShowGoodsPicture(m_rules.lines().field(QStringLiteral("SPBM")).asString(),
                             m_rules.warehouse(), this);
}

void TFormPrintTM::takeConditions()
{
    m_rules.setWarehouse(m_warehouse->currentData().toString());
    const QString category = m_category->currentData().toString();
    // A combo without a current item yields an empty string, which becomes "%"; a code such as
    // "01" passes unchanged. The warehouse has no such substitute and goes over empty.
    m_rules.setCategory(category.isEmpty() ? QStringLiteral("%") : category);
    m_rules.setOnlyInStoreBarcodes(m_limit->isChecked());
}

void TFormPrintTM::extractFromReceipt()
{
    const ui::DialogResult result = ui::runDialogIfProvided(QStringLiteral("TFormCX_RKD"), this);
    const QString number = result.values.value(QStringLiteral("ID")).toString();
    // A cancelled dialog or a result without an ID leaves the lines as they were.
    if (result.accepted() && !number.isEmpty())
        m_rules.extractFromReceipt(number);
}

}  // namespace masterdata
