/*
 * Shows the tables of an account set as a tick list and hands the ticked ones to DataClearing,
 * which does the work. The constructor builds the widgets, loads the table catalogue and then
 * fills the grid, in that order. On start, the ticks are read back before the rules run, and a
 * callback from the rules moves the progress bar.
 */
#include "accountsets/TFormZT_Clear.h"

#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace accountsets {

namespace {

// Each entry pairs a type value with the caption of its group box. The import and export dialog
// has a similar list that also offers "9"; it is not offered here.
const std::vector<TableGroup> groups = {
    {"1", "基础数据"}, {"2", "业务数据"}, {"3", "库存数据"}, {"4", "帐务数据"},
    {"6", "资产数据"}, {"7", "工资数据"}, {"8", "期初数据"},
};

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

    m_list = new TableTickList(m_rules.tables(), groups, QStringLiteral("被清理数据类型"), this);
    // The hook gives advice when group "1" is ticked. It does not undo the tick, so the user's
    // choice stands.
    m_list->setGroupHook([](const QString& type, bool ticked) {
        if (type == QLatin1String("1") && ticked)
            ui::inform(QStringLiteral(
                "建议非特殊情况不要选择[基础数据]项,否则会大大增加您建帐的工作量！"));
    });
    layout->addWidget(m_list, 1);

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
    // Filling comes after load() so that the grid has the catalogue to show. It also runs after a
    // failed load, so the dialog still opens once the message is closed.
    m_list->fillGrid();
}

QCheckBox* TFormZT_Clear::groupBox(const QString& type) const
{
    return m_list->groupBox(type);
}

QTableWidget* TFormZT_Clear::grid() const
{
    return m_list->grid();
}

void TFormZT_Clear::tbStartClick()
{
    // The ticks must be read before clear(), or the rules would work from an earlier selection.
    m_list->readTicks();
    // The upper end is at least 1, so an empty catalogue gives the range 1 to 1 and 40 tables give
    // 1 to 40.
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
