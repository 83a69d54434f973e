#include "accountsets/TFormZT_Clear.h"

#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace accountsets {

namespace {

const struct {
    const char* type;
    const char* caption;
} groups[] = {
    {"1", "基础数据"}, {"2", "业务数据"}, {"3", "库存数据"}, {"4", "帐务数据"},
    {"6", "资产数据"}, {"7", "工资数据"}, {"8", "期初数据"},
};

enum Column { TableNameColumn = 0, DisplayNameColumn = 1, TickColumn = 2 };

}  // namespace

TFormZT_Clear::TFormZT_Clear(dm::TFormDM& dm, QWidget* owner) : QDialog(owner), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_Clear"));
    setWindowTitle(QStringLiteral("帐套数据清理"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(
        QStringLiteral("    该操作用于清理帐套中现有数据，以便用户重建自己的帐套。为确保数据安全，"
                       "在清理前您应对现有帐套进行备份，以防万一！！！"),
        this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* kinds = new QGroupBox(QStringLiteral("被清理数据类型"), this);
    auto* kindLayout = new QGridLayout(kinds);
    int index = 0;
    for (const auto& group : groups) {
        auto* box = new QCheckBox(QString::fromUtf8(group.caption), kinds);
        box->setObjectName(QStringLiteral("CheckBox") + QString::fromLatin1(group.type));
        kindLayout->addWidget(box, index / 4, index % 4);
        ++index;
        m_groups[QString::fromLatin1(group.type)] = box;
        connect(box, &QCheckBox::clicked, this, [this, box] { CheckBox1Click(box); });
    }
    layout->addWidget(kinds);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("表名"), QStringLiteral("表说明"), QStringLiteral("选中")});
    m_grid->horizontalHeader()->setSectionResizeMode(DisplayNameColumn, QHeaderView::Stretch);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);

    m_progress = new QProgressBar(this);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    auto* goods = new QPushButton(QStringLiteral("删除未启用且未在业务单据中使用的商品资料"), this);
    goods->setObjectName(QStringLiteral("BitBtn1"));
    auto* start = new QPushButton(QStringLiteral("开始[&K]"), this);
    start->setObjectName(QStringLiteral("tbStart"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("tbExit"));
    buttons->addWidget(goods);
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(goods, &QPushButton::clicked, this, &TFormZT_Clear::BitBtn1Click);
    connect(start, &QPushButton::clicked, this, &TFormZT_Clear::tbStartClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    try {
        m_rules.load();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取数据表目录"), error.text());
    }
    fillGrid();
}

QCheckBox* TFormZT_Clear::groupBox(const QString& type) const
{
    const auto found = m_groups.find(type);
    return found == m_groups.end() ? nullptr : found->second;
}

void TFormZT_Clear::fillGrid()
{
    const auto& tables = m_rules.tables();
    m_grid->setRowCount(static_cast<int>(tables.size()));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const int row = static_cast<int>(i);
        m_grid->setItem(row, TableNameColumn, new QTableWidgetItem(tables[i].tableName));
        m_grid->setItem(row, DisplayNameColumn, new QTableWidgetItem(tables[i].displayName));
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(tables[i].ticked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(row, TickColumn, tick);
    }
}

void TFormZT_Clear::readTicks()
{
    auto& tables = m_rules.tables();
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (const auto* tick = m_grid->item(static_cast<int>(i), TickColumn))
            tables[i].ticked = tick->checkState() == Qt::Checked;
}

void TFormZT_Clear::CheckBox1Click(QCheckBox* box)
{
    QString type;
    for (const auto& [key, groupBox] : m_groups)
        if (groupBox == box)
            type = key;
    if (type == QLatin1String("1") && box->isChecked())
        ui::inform(
            QStringLiteral("建议非特殊情况不要选择[基础数据]项,否则会大大增加您建帐的工作量！"));
    readTicks();
    m_rules.setGroupTicked(type, box->isChecked());
    fillGrid();
}

void TFormZT_Clear::tbStartClick()
{
    readTicks();
    m_progress->setRange(1, std::max<int>(1, static_cast<int>(m_rules.tables().size())));
    m_rules.clear(this, [this](int row) { m_progress->setValue(row); });
}

void TFormZT_Clear::BitBtn1Click()
{
    m_rules.deleteUnusedGoods(this);
}

void TFormZT_Clear::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace accountsets
