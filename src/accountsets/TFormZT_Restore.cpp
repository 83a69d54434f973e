/*
 * Lists the backup log in a grid and restores from a backup file or deletes ticked log entries.
 * m_rows mirrors the grid row for row, and showLog() refills both from m_rules. Ticks are written
 * through m_rules as they are made, so deletion needs no list from the window. Restoring ignores
 * the ticks and uses only the path in m_file, which can be typed, browsed for, or taken from a row
 * by double-click or tick.
 */
#include "accountsets/TFormZT_Restore.h"

#include "accountsets/ProgressWindow.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/Prompter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace accountsets {

namespace {

dm::TFormDM& currentModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("the restore window needs the data module");
    return *module;
}

}  // namespace

// The module is fetched before the dialog's own construction starts, so its absence throws with
// nothing to undo.
TFormZT_Restore::TFormZT_Restore(QWidget* owner) : TFormZT_Restore(currentModule(), owner) {}

TFormZT_Restore::TFormZT_Restore(dm::TFormDM& dm, QWidget* owner)
    : QDialog(owner), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_Restore"));
    setWindowTitle(QStringLiteral("数据恢复"));
    build();
    try {
        // Ticks are cleared before showLog() reads them, so the window opens with none set. This
        // has its own try block: if clearing fails, the log is still listed, with the ticks as
        // stored.
        m_rules.tickAll(false);
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("读取备份日志"), e.text());
    }
    showLog();
    new dm::WindowKeys(*this, m_dm.MainConnection, objectName(), {});
}

TFormZT_Restore::~TFormZT_Restore() = default;

void TFormZT_Restore::build()
{
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("备份时间"),
                                       QStringLiteral("备份文件"), QStringLiteral("机器号"),
                                       QStringLiteral("操作员")});
    m_grid->setToolTip(QStringLiteral("双击－选择用于恢复的备件文名称"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With editing off, a double-click is free to pick the row's file, while the check boxes in
    // column 0 still react because they depend on the item flags.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 40);
    m_grid->setColumnWidth(1, 130);
    m_grid->setColumnWidth(2, 320);
    m_grid->setMinimumWidth(700);

    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("Edit_File"));
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("spBrowse"));
    browse->setText(QStringLiteral("浏览..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("备件文件："), this));
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);

    auto* all = new QPushButton(QStringLiteral("全选"), this);
    all->setObjectName(QStringLiteral("BitBtn4"));
    auto* none = new QPushButton(QStringLiteral("全撤"), this);
    none->setObjectName(QStringLiteral("BitBtn3"));
    auto* remove = new QPushButton(QStringLiteral("删除备份日志及文件[&D]"), this);
    remove->setObjectName(QStringLiteral("BitBtn5"));
    auto* restore = new QPushButton(QStringLiteral("恢复[&H]"), this);
    restore->setObjectName(QStringLiteral("BitBtn1"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    // None of the buttons is auto-default, so Enter in the file edit starts neither a restore nor
    // a deletion.
    for (QPushButton* b : {all, none, remove}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    for (QPushButton* b : {restore, exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);

    // The grid row is used directly as the index into m_rows. Turning on sorting in the grid would
    // break that match here and in rowTicked().
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_rows.size())
            m_file->setText(m_rows.at(row).file);
    });
    // itemChanged also fires when code fills the grid, hence the m_filling test; without it,
    // showLog() would write each tick back while loading.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() == 0)
            rowTicked(item->row(), item->checkState() == Qt::Checked);
    });
    connect(all, &QPushButton::clicked, this, [this] { Choice(true); });
    connect(none, &QPushButton::clicked, this, [this] { Choice(false); });
    connect(browse, &QToolButton::clicked, this, [this] { spBrowseClick(); });
    connect(restore, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(remove, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormZT_Restore::showLog()
{
    try {
        m_rows = m_rules.readLog(false);
    } catch (const db::Error& e) {
        // An empty list keeps the grid and m_rows in step after a failed read, so no row from an
        // earlier load can be ticked or picked.
        m_rows.clear();
        ui::showFailure(QStringLiteral("读取备份日志"), e.text());
    }
    m_filling = true;
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const BackupLogRow& row = m_rows.at(r);
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, 0, tick);
        const QStringList texts = {row.time.toString(QStringLiteral("yyyy-MM-dd hh:mm")), row.file,
                                   row.machine, row.operatorCode};
        // Column 0 holds the tick, so text c goes to column c + 1: the time, at index 0, lands in
        // column 1 and the operator, at index 3, in column 4.
        for (int c = 0; c < texts.size(); ++c)
            m_grid->setItem(r, c + 1, new QTableWidgetItem(texts.at(c)));
    }
    m_filling = false;
}

void TFormZT_Restore::rowTicked(int row, bool ticked)
{
    if (row < 0 || row >= m_rows.size())
        return;
    try {
        // The stored tick is changed first. If that throws, m_rows and the file edit keep their
        // old values. With several rows ticked, the edit holds the file of the one ticked last;
        // unticking leaves the edit as it is.
        m_rules.tick(m_rows.at(row).rowId, ticked);
        m_rows[row].ticked = ticked;
        if (ticked)
            m_file->setText(m_rows.at(row).file);
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("选择"), e.text());
    }
}

void TFormZT_Restore::Choice(bool ticked)
{
    try {
        m_rules.tickAll(ticked);
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("选择"), e.text());
    }
    // The grid is reloaded rather than changed box by box, so it shows the stored ticks even when
    // tickAll() failed. The file edit is not touched.
    showLog();
}

void TFormZT_Restore::spBrowseClick()
{
    ui::FileRequest request;
    request.caption = QStringLiteral("选择备份文件");
    // The folder name is appended with no separator, so ProgramFolder has to end with one.
    request.folder = m_dm.session().ProgramFolder + QStringLiteral("backup");
    request.defaultSuffix = QStringLiteral("bak");
    request.filter = QStringLiteral("备份文件(*.bak)|*.bak");
    // If the prompt returns no file, the path already in the edit stays. A chosen path gets the
    // platform's separators, so on Windows D:/data/a.bak becomes D:\data\a.bak.
    if (const auto file = ui::Prompter::current().openFileName(request))
        m_file->setText(QDir::toNativeSeparators(*file));
}

void TFormZT_Restore::BitBtn1Click()
{
    {
        // The inner block limits the progress window's life to the restore: it is gone before the
        // log is read again or a failure message appears.
        ProgressWindow progress(this);
        m_rules.Restore(m_file->text(), progress.callback());
    }
    // Now the log of the data in place, every tick cleared.
    try {
        m_rules.tickAll(false);
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("读取备份日志"), e.text());
    }
    showLog();
}

void TFormZT_Restore::BitBtn5Click()
{
    // DeleteTicked() gets no rows from here; it depends on the ticks that rowTicked() and Choice()
    // have already passed to m_rules. The reload then brings the grid and m_rows back in line with
    // the log.
    m_rules.DeleteTicked();
    showLog();
}

}  // namespace accountsets
