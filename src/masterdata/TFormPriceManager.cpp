/*
 * Builds the bulk pricing window and hands its input to m_rules, whose goods dataset the grid
 * shows. Choosing a category or pressing the list button runs listGoods, which copies the tree
 * item and the price conditions into the rules; after the first successful list setUpGrid binds
 * the grid. Discounts and filter text reach the rules as they are typed, while conditions wait for
 * the next list. Closing commits open edits, asks the rules, then writes the discounts; the
 * destructor writes them if no accepted close did.
 */
#include "masterdata/TFormPriceManager.h"

#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/GoodsCategoryTree.h"
#include "masterdata/GoodsColumns.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Names the grid layout for both ApplyGridLayout and the column dialog; with two different names
// the dialog would work on another layout than the one applied.
const char* const GridName = "FormPriceManager";

}  // namespace

TFormPriceManager::TFormPriceManager(dm::TFormDM& module, QWidget* parent)
    : QWidget(parent), m_module(module), m_rules(module)
{
    setObjectName(QStringLiteral("TFormPriceManager"));
    setWindowTitle(QStringLiteral("定价管理"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    const auto button = [this, bar](const QString& text, std::function<void()> work) {
        connect(bar->addAction(text), &QAction::triggered, this, [this, work] {
            // Toolbar buttons take no focus: text still in a grid cell goes in first.
            ui::commitFieldEdits(*this);
            guarded(work);
        });
    };
    button(QStringLiteral("汇总[&H]"), [this] { listGoods(); });
    button(QStringLiteral("调价[&T]"), [this] { m_rules.applyDiscounts(); });
    button(QStringLiteral("保存[&S]"), [this] {
        if (!m_rules.save())
            offerReloadAfterConflict(m_rules.goods());
    });
    button(QStringLiteral("表栏[&B]"), [this] {
        ui::runDialogIfProvided(
            QStringLiteral("TFormSetDisplayStyle"), this,
            {{QStringLiteral("grid"), QVariant::fromValue(static_cast<QObject*>(m_grid))},
             {QStringLiteral("gridName"), QString::fromLatin1(GridName)}});
    });
    button(QStringLiteral("退出[&E]"), [this] { ui::closeHostWindow(*this); });

    auto* panels = new QHBoxLayout;
    layout->addLayout(panels);
    auto* conditions = new QGroupBox(QStringLiteral("汇总条件："), this);
    auto* conditionLayout = new QGridLayout(conditions);
    const QStringList words{QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于")};
    // Row i is also the condition index that listGoods passes to the rules, so the order of the
    // words is fixed: 0 equal, 1 greater, 2 less.
    for (int i = 0; i < 3; ++i) {
        const auto n = std::size_t(i);
        conditionLayout->addWidget(new QLabel(words.at(i), conditions), i, 0);
        m_fields[n] = new QComboBox(conditions);
        m_fields[n]->setObjectName(QStringLiteral("ComboBox_JG%1").arg(i + 1));
        m_fields[n]->addItems(PriceConditions::captions());
        conditionLayout->addWidget(m_fields[n], i, 1);
        m_values[n] = new QLineEdit(conditions);
        m_values[n]->setObjectName(QStringLiteral("Edit_JG%1").arg(i + 1));
        conditionLayout->addWidget(m_values[n], i, 2);
        // Connected after addItems, because filling an empty combo changes its index and m_filter
        // is still null at this point of the constructor.
        connect(m_fields[n], &QComboBox::currentIndexChanged, this, [this] { m_filter->clear(); });
    }
    panels->addWidget(conditions);

    auto* discounts = new QGroupBox(QStringLiteral("销售折扣(%)"), this);
    auto* discountLayout = new QGridLayout(discounts);
    // Read before the boxes are made, as discountText supplies their starting text.
    m_rules.readDiscounts();
    const QList<std::pair<PriceManagement::Discount, const char*>> boxes{
        {PriceManagement::Wholesale, "批发折扣："},
        {PriceManagement::Retail, "零售折扣："},
        {PriceManagement::Member, "会员折扣："}};
    const QStringList boxNames{QStringLiteral("Edit_ZK_PF"), QStringLiteral("Edit_ZK_LS"),
                               QStringLiteral("Edit_ZK_HY")};
    for (const auto& [discount, caption] : boxes) {
        // The enum value serves as layout row, array slot and index into boxNames, so it has to
        // lie in 0 to 2, and boxNames has to follow the enum's order, not that of boxes.
        const auto n = std::size_t(discount);
        discountLayout->addWidget(new QLabel(QString::fromUtf8(caption), discounts), int(n), 0);
        m_discounts[n] = new QLineEdit(m_rules.discountText(discount), discounts);
        m_discounts[n]->setObjectName(boxNames.at(int(n)));
        discountLayout->addWidget(m_discounts[n], int(n), 1);
        // Connected after the starting text is set, so that text does not come back to the rules
        // as an edit.
        connect(m_discounts[n], &QLineEdit::textChanged, this,
                [this, discount](const QString& text) { m_rules.setDiscountText(discount, text); });
    }
    panels->addWidget(discounts);

    auto* filter = new QGroupBox(QStringLiteral("过滤(F1)："), this);
    auto* filterLayout = new QVBoxLayout(filter);
    m_filterField = new QComboBox(filter);
    m_filterField->addItems(dm::FillGoodsSearchFields(module.session()));
    filterLayout->addWidget(m_filterField);
    m_filter = new QLineEdit(filter);
    m_filter->setObjectName(QStringLiteral("filterText"));
    filterLayout->addWidget(m_filter);
    filterLayout->addStretch();
    panels->addWidget(filter);
    panels->addStretch();
    // Clearing a box that holds text fires textChanged, so setFilter then runs with the new field
    // and an empty text.
    connect(m_filterField, &QComboBox::currentIndexChanged, this, [this] { m_filter->clear(); });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        guarded([this, text] { m_rules.setFilter(m_filterField->currentText(), text); });
    });

    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("tv_lb"));
    m_tree->setHeaderHidden(true);
    m_grid = new ui::DataGrid(split);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    split->setStretchFactor(1, 4);
    split->setSizes({200, 1000});

    const auto key = [this](QKeySequence sequence, auto slot) {
        auto* shortcut = new QShortcut(sequence, this);
        // Limits the key to focus inside this window, so F1 and Escape do not act here while
        // another window has it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(Qt::Key_F1, [this] { m_filter->setFocus(); });
    key(Qt::Key_Escape, [this] { ui::closeHostWindow(*this); });
    guarded([this] {
        new dm::WindowKeys(*this, m_module.MainConnection, QStringLiteral("FormPriceManager"), {});
    });

    // Connected before the tree is filled, since making the first root current fires it and reads
    // the first list. The widgets listGoods uses must exist by then.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this] { guarded([this] { listGoods(); }); });
    guarded([this] {
        fillGoodsCategoryTree(*m_tree, m_module.MainConnection);
        // An empty tree gives a null item here: nothing fires and the grid stays without a dataset
        // until a list succeeds.
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    });
    resize(1200, 700);
}

TFormPriceManager::~TFormPriceManager()
{
    // A window freed unclosed keeps its discounts too; a file that cannot be written is told.
    if (!m_discountsWritten)
        guarded([this] { m_rules.writeDiscounts(); });
}

void TFormPriceManager::closeEvent(QCloseEvent* event)
{
    // Text still open in a field goes in first, so mayClose judges it too.
    ui::commitFieldEdits(*this);
    bool allowed = true;
    guarded([this, &allowed] { allowed = m_rules.mayClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    // Now, while the settings file is open: at the exit it is closed before the window is freed.
    m_discountsWritten = true;
    // The flag is set before this write, so a failure is told once here and not tried again by the
    // destructor.
    guarded([this] { m_rules.writeDiscounts(); });
    event->accept();
}

// Puts work behind runGuarded, since an exception must not escape into Qt's event handling or out
// of the destructor. Calls may nest, as when filling the tree triggers listGoods.
void TFormPriceManager::guarded(const std::function<void()>& work)
{
    ui::runGuarded(QString(), work);
}

void TFormPriceManager::listGoods()
{
    m_rules.setCategory(categoryCodeOf(m_tree->currentItem()));
    // With the second caption chosen and 10 typed in the "大于" row, i is 1 and the call is set(1,
    // 1, "10"); the text goes over unparsed.
    for (int i = 0; i < 3; ++i)
        m_rules.conditions().set(i, m_fields[std::size_t(i)]->currentIndex(),
                                 m_values[std::size_t(i)]->text());
    // Later lists find the grid already on this dataset and skip setUpGrid, so the columns are not
    // rebuilt under the user.
    if (m_rules.list() && m_grid->dataset() != &m_rules.goods())
        setUpGrid();
}

void TFormPriceManager::setUpGrid()
{
    QList<ui::GridColumn> columns;
    const auto add = [&columns](const QString& field, const QString& title, bool editable,
                                int width) {
        columns << goodsColumn(field, title, editable, width);
    };
    add(QStringLiteral("BM"), QStringLiteral("商品编码"), false, 90);
    add(QStringLiteral("TM"), QStringLiteral("商品条码"), false, 110);
    add(QStringLiteral("MC"), QStringLiteral("商品名称"), false, 180);
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("SX0%1").arg(i + 1), attributeCaption(m_module.session(), i), false, 80);
    // BM, TM and MC are columns 0 to 2 and the loop added SX01 to SX04 as 3 to 6, so this hides
    // SX04. A column inserted earlier shifts the index.
    columns[6].visible = false;
    add(QStringLiteral("JLDW"), QStringLiteral("单位"), false, 40);
    add(QStringLiteral("PRICE"), QStringLiteral("定价"), true, 60);
    // The discount column precedes its price, and both titles share the part before the bar: ZK_PF
    // becomes "批发价|折扣(%)" and PFJ becomes "批发价|单价".
    for (const auto& [discount, price, title] : QList<std::tuple<QString, QString, QString>>{
             {QStringLiteral("ZK_JH"), QStringLiteral("JHJ"), QStringLiteral("进货价")},
             {QStringLiteral("ZK_PF"), QStringLiteral("PFJ"), QStringLiteral("批发价")},
             {QStringLiteral("ZK_LS"), QStringLiteral("LSJ"), QStringLiteral("零售价")},
             {QStringLiteral("ZK_HY"), QStringLiteral("HYJ"), QStringLiteral("会员价")}}) {
        add(discount, title + QStringLiteral("|折扣(%)"), true, 55);
        add(price, title + QStringLiteral("|单价"), true, 60);
    }
    for (const auto& [flag, title] :
         QList<std::pair<QString, QString>>{{QStringLiteral("ZP_FLAG"), QStringLiteral("赠品")},
                                            {QStringLiteral("DZ_FLAG"), QStringLiteral("打折")},
                                            {QStringLiteral("JF_FLAG"), QStringLiteral("积分")}}) {
        add(flag, title, true, 40);
        // Applies to the column just added, so it must directly follow its add.
        columns.last().checkBox = true;
    }
    m_grid->setDataset(&m_rules.goods());
    m_grid->setColumns(columns);
    // Comes last because it works on the dataset and columns set above.
    dm::ApplyGridLayout(*m_grid, QString::fromLatin1(GridName));
}

}  // namespace masterdata
