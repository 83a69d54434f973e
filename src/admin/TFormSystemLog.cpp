/*
 * Shows the system log in a read-only grid and passes the toolbar's commands to a SystemLog
 * object, which holds the entries the grid displays. The dates take effect only when tbHZClick
 * reads the range, whereas the filter item and text act on the log at once, on every change.
 * Reading and emptying turn database errors into a failure box.
 */
#include "admin/TFormSystemLog.h"

#include "datamodule/Periods.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/Printing.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

TFormSystemLog::TFormSystemLog(dm::TFormDM& module, QWidget* parent)
    : QWidget(parent), m_module(module), m_log(module)
{
    setObjectName(QStringLiteral("TFormSystemLog"));
    setWindowTitle(QStringLiteral("系统日志"));
    setProperty("placeForm", QStringLiteral("F"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->addAction(QStringLiteral("汇总[&H]"), this, [this] { tbHZClick(); });
    tools->addAction(QStringLiteral("打印[&P]"), this, [this] { tbPrintClick(); });
    tools->addAction(QStringLiteral("导出[&O]"), this, [this] { tbDCClick(); });
    tools->addAction(QStringLiteral("清空[&C]"), this, [this] { tbClearClick(); });
    tools->addAction(QStringLiteral("退出[&E]"), this, [this] { closeWindow(); });
    layout->addWidget(tools);

    auto* range = new QHBoxLayout;
    // Both ends of the range start on the session's work date, or on today when the session has no
    // valid one.
    const QDate workDate =
        module.session().WorkDate.isValid() ? module.session().WorkDate : QDate::currentDate();
    m_from = new QDateEdit(workDate, this);
    m_to = new QDateEdit(workDate, this);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    m_period = new QComboBox(this);
    // Both combo boxes are filled before their signals are connected, so selecting the first entry
    // here neither changes the dates nor sets a filter.
    m_period->addItems(dm::PeriodPresetTexts());
    m_filterItem = new QComboBox(this);
    m_filterItem->addItems(SystemLog::filterItems());
    m_filterText = new QLineEdit(this);
    range->addWidget(new QLabel(QStringLiteral("日期范围："), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_to);
    range->addWidget(m_period);
    range->addSpacing(20);
    range->addWidget(new QLabel(QStringLiteral("过滤："), this));
    range->addWidget(m_filterItem);
    range->addWidget(m_filterText, 1);
    layout->addLayout(range);

    m_grid = new ui::DataGrid(this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDataset(&m_log.entries());
    m_grid->setColumns({ui::columnOf("BM", QStringLiteral("员工|编码"), 80, true),
                        ui::columnOf("MC", QStringLiteral("员工|名称"), 100, true),
                        ui::columnOf("LOGIN_TIME", QStringLiteral("登录时间"), 150, true),
                        ui::columnOf("CONTENT", QStringLiteral("操作内容"), 260, true),
                        ui::columnOf("COMPUTER_NAME", QStringLiteral("计算机名称"), 120, true),
                        ui::columnOf("COMPUTER_IP", QStringLiteral("计算机IP"), 120, true)});
    layout->addWidget(m_grid, 1);

    connect(m_period, &QComboBox::currentTextChanged, this, [this](const QString& preset) {
        // The work date is read again at each choice, so a preset follows a date changed while the
        // window is open. A text that yields no period leaves both dates alone, and the log is not
        // read again until tbHZClick.
        const QDate workDate = m_module.session().WorkDate.isValid() ? m_module.session().WorkDate
                                                                     : QDate::currentDate();
        if (const auto found = dm::ApplyPeriod(preset, workDate)) {
            m_from->setDate(found->from);
            m_to->setDate(found->to);
        }
    });
    connect(m_filterItem, &QComboBox::currentIndexChanged, this, [this] {
        // Clearing a box that is already empty sends no textChanged, so the filter for the new
        // item is set explicitly on the next line.
        m_filterText->clear();
        m_log.setFilter(m_filterItem->currentIndex(), {});
    });
    connect(m_filterText, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_log.setFilter(m_filterItem->currentIndex(), text); });
    ui::closeHostWindowOnEscape(*this);
}

// Only db::Error is caught; other exceptions pass through to the caller. The box title speaks of
// reading the log, which is why tbClearClick has its own handler.
void TFormSystemLog::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取系统日志"), error.text());
    }
}

void TFormSystemLog::tbHZClick()
{
    guarded([this] {
        m_log.summarize(m_from->date(), m_to->date());
        // Applies what the filter boxes show to the range just read. If summarize throws, this
        // step is skipped.
        m_log.setFilter(m_filterItem->currentIndex(), m_filterText->text());
    });
}

void TFormSystemLog::tbPrintClick()
{
    // The window is the parent for the printing, and its title serves as the heading passed to
    // print and, in tbDCClick, to the export.
    dm::PrintTarget target;
    target.parent = this;
    m_log.print(windowTitle(), target);
}

void TFormSystemLog::tbDCClick()
{
    m_log.exportToExcel(windowTitle());
}

void TFormSystemLog::tbClearClick()
{
    try {
        m_log.clear();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("清空日志"), error.text());
    }
}

void TFormSystemLog::closeWindow()
{
    ui::closeHostWindow(*this);
}

}  // namespace admin
