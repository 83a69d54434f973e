#include "masterdata/TFormZpcxManager.h"

#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/GoodsCategoryTree.h"
#include "platform/db/Database.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

TFormZpcxManager::TFormZpcxManager(dm::TFormDM& module, QWidget* parent)
    : QWidget(parent), m_module(module), m_rules(module)
{
    setObjectName(QStringLiteral("TFormZpcxManager"));
    setWindowTitle(QStringLiteral("赠品促销管理"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    connect(bar->addAction(QStringLiteral("汇总[&H]")), &QAction::triggered, this,
            [this] { ui::runGuarded(QString(), [this] { listGoods(); }); });
    connect(bar->addAction(QStringLiteral("编辑赠品促销方案[&B]")), &QAction::triggered, this,
            [this] {
                ui::runDialogIfProvided(QStringLiteral("TFormZL_ZPCX"), this);
                ui::runGuarded(QString(), [this] { fillSchemes(); });
            });
    connect(bar->addAction(QStringLiteral("退出[&E]")), &QAction::triggered, this,
            [this] { ui::closeHostWindow(*this); });

    auto* top = new QGridLayout;
    layout->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("当前赠品促销方案："), this), 0, 0);
    m_scheme = new QComboBox(this);
    m_scheme->setObjectName(QStringLiteral("scheme"));
    top->addWidget(m_scheme, 0, 1);
    const QStringList words{QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于")};
    for (int i = 0; i < 3; ++i) {
        top->addWidget(new QLabel(words.at(i), this), 1, i * 3);
        m_fields[std::size_t(i)] = new QComboBox(this);
        m_fields[std::size_t(i)]->addItems(PriceConditions::captions());
        top->addWidget(m_fields[std::size_t(i)], 1, i * 3 + 1);
        m_values[std::size_t(i)] = new QLineEdit(this);
        top->addWidget(m_values[std::size_t(i)], 1, i * 3 + 2);
    }
    top->addWidget(new QLabel(QStringLiteral("过滤(F1)："), this), 2, 0);
    m_filterField = new QComboBox(this);
    m_filterField->addItems(dm::FillGoodsSearchFields(module.session()));
    top->addWidget(m_filterField, 2, 1);
    m_filter = new QLineEdit(this);
    top->addWidget(m_filter, 2, 2);

    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_tree = new QTreeWidget(split);
    m_tree->setHeaderHidden(true);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    auto* tabRow = new QHBoxLayout;
    rightLayout->addLayout(tabRow);
    m_tabs = new QTabBar(right);
    m_tabs->addTab(QStringLiteral("&1.当前方案适用商品"));
    m_tabs->addTab(QStringLiteral("&2.待添加商品"));
    tabRow->addWidget(m_tabs);
    m_moveAll = new QPushButton(QStringLiteral("全部移出[&Y]"), right);
    tabRow->addWidget(m_moveAll);
    tabRow->addStretch();
    m_grid = new ui::DataGrid(right);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setToolTip(QStringLiteral("双击=>将本品移出当前方案"));
    rightLayout->addWidget(m_grid);
    split->setStretchFactor(1, 3);

    ui::runGuarded(QString(), [this] {
        fillSchemes();
        fillGoodsCategoryTree(*m_tree, m_module.MainConnection);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this] { ui::runGuarded(QString(), [this] { listGoods(); }); });
    connect(m_scheme, &QComboBox::currentIndexChanged, this,
            [this] { ui::runGuarded(QString(), [this] { listGoods(); }); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { tabChanged(); });
    connect(m_moveAll, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QString(), [this] { m_rules.moveAll(); }); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this] { ui::runGuarded(QString(), [this] { m_rules.moveCurrent(); }); });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_rules.goods().isOpen())
            ui::runGuarded(QString(), [this, text] {
                dm::SearchGoods(m_module.session(), m_filterField->currentText(), text,
                                m_rules.goods(), 1);
            });
    });
    resize(1000, 600);
}

void TFormZpcxManager::fillSchemes()
{
    const QSignalBlocker blocker(m_scheme);
    m_scheme->clear();
    m_scheme->addItem(QString(), QString());
    QSqlQuery query = m_module.MainConnection.exec(
        QStringLiteral("select BM,MC from BM_ZPCX where QY_FLAG='T' order by BM"));
    while (query.next())
        m_scheme->addItem(query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString(),
                          query.value(0).toString());
}

void TFormZpcxManager::tabChanged()
{
    const bool schemeGoods = m_tabs->currentIndex() == 0;
    m_moveAll->setText(schemeGoods ? QStringLiteral("全部移出[&Y]")
                                   : QStringLiteral("全部添加[&T]"));
    m_grid->setToolTip(schemeGoods ? QStringLiteral("双击=>将本品移出当前方案")
                                   : QStringLiteral("双击=>将本品添加到当前方案"));
    ui::runGuarded(QString(), [this] { listGoods(); });
}

void TFormZpcxManager::listGoods()
{
    m_rules.setScheme(m_scheme->currentData().toString());
    m_rules.setTab(m_tabs->currentIndex() == 0 ? GiftSchemeAssignment::SchemeGoods
                                               : GiftSchemeAssignment::OtherGoods);
    m_rules.setCategory(categoryCodeOf(m_tree->currentItem()));
    for (int i = 0; i < 3; ++i)
        m_rules.conditions().set(i, m_fields[std::size_t(i)]->currentIndex(),
                                 m_values[std::size_t(i)]->text());
    if (!m_rules.list())
        return;
    if (m_grid->dataset() != &m_rules.goods())
        m_grid->setDataset(&m_rules.goods());
    QList<ui::GridColumn> columns;
    for (const auto& [field, title] : QList<std::pair<QString, QString>>{
             {QStringLiteral("BM"), QStringLiteral("商品编码")},
             {QStringLiteral("TM"), QStringLiteral("商品条码")},
             {QStringLiteral("MC"), QStringLiteral("商品名称")},
             {QStringLiteral("JLDW"), QStringLiteral("单位")},
             {QStringLiteral("PRICE"), QStringLiteral("定价")},
             {QStringLiteral("LSJ"), QStringLiteral("零售价")},
             {QStringLiteral("ZPCX"), QStringLiteral("赠品促销方案")}}) {
        ui::GridColumn column;
        column.fieldName = field;
        column.title = title;
        column.readOnly = true;
        columns << column;
    }
    m_grid->setColumns(columns);
    if (!m_filter->text().isEmpty())
        dm::SearchGoods(m_module.session(), m_filterField->currentText(), m_filter->text(),
                        m_rules.goods(), 1);
}

}  // namespace masterdata
