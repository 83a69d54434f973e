/*
 * Edits hot key rows in a grid, one window range at a time. Choosing a range makes the rules
 * object load its rows, and the grid is then rebuilt from them. Edits go the other way: a tick or
 * a key choice is written into the row, the rules object is told, and the row's key text is copied
 * back into the grid. Grid row and rule row share the same index throughout, so the grid must not
 * be sorted or filtered by itself. Saving, printing and exporting work from the rules object, not
 * from the grid.
 */
#include "admin/TFormHotKeyDef.h"

#include "datamodule/ui/Printing.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

// The order must match the header labels and the column count of 7 given to the grid in the
// constructor.
enum Column { NumberColumn, ItemColumn, CtrlColumn, AltColumn, ShiftColumn, KeyColumn, ListColumn };

// Leaves out the editable flag, so the text can be selected but not typed over.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The user-checkable flag lets a click flip the box, which reaches rowChanged through cellChanged.
// The cell still takes no text.
QTableWidgetItem* tick(bool on)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

}  // namespace

TFormHotKeyDef::TFormHotKeyDef(dm::TFormDM& module, const QString& windowCode, QWidget* parent)
    : QDialog(parent), m_rules(module)
{
    setObjectName(QStringLiteral("TFormHotKeyDef"));
    setWindowTitle(QStringLiteral("热键(快捷键)定义"));

    auto* top = new QHBoxLayout;
    const std::pair<const char16_t*, void (TFormHotKeyDef::*)()> buttons[] = {
        {u"保存[&S]", &TFormHotKeyDef::tbSaveClick},
        {u"打印[&P]", &TFormHotKeyDef::tbPrintClick},
        {u"导出[&O]", &TFormHotKeyDef::tbDCClick},
    };
    for (const auto& [caption, slot] : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(caption));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        top->addWidget(button);
    }
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, [this] { done(Rejected); });
    top->addWidget(exit);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("适用范围：")));
    m_range = new QComboBox;
    m_range->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_range->setMinimumWidth(180);
    top->addWidget(m_range);

    m_rows = new QTableWidget(0, 7);
    m_rows->setObjectName(QStringLiteral("DBGridEh1"));
    m_rows->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("命令"),
                                       QStringLiteral("Ctrl"), QStringLiteral("Alt"),
                                       QStringLiteral("Shift"), QStringLiteral("其它"),
                                       QStringLiteral("热键")});
    m_rows->verticalHeader()->hide();
    m_rows->horizontalHeader()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    connect(m_rows, &QTableWidget::cellChanged, this,
            [this](int row, int column) { rowChanged(row, column); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_rows, 1);
    resize(720, 520);

    // The range box is connected only after this block, so the first load is the explicit call at
    // its end and happens once.
    ui::runGuarded(QStringLiteral("读取热键"), [&] {
        m_filling = true;
        for (const HotKeyDefinitions::Range& range : m_rules.ranges(windowCode))
            m_range->addItem(range.name, range.code);
        m_filling = false;
        const int chosen = m_range->findData(windowCode);
        // findData gives -1 for a window code that has no range of its own; the first range is
        // chosen then.
        m_range->setCurrentIndex(chosen >= 0 ? chosen : 0);
        DBLookupComboboxEh1KeyValueChanged();
    });
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            DBLookupComboboxEh1KeyValueChanged();
    });
}

void TFormHotKeyDef::DBLookupComboboxEh1KeyValueChanged()
{
    const QString code = m_range->currentData().toString();
    // An empty code, which is also what an empty range box gives, is opened as "%". The grid is
    // rebuilt even when loading fails, so it shows whatever rows the rules object holds by then.
    ui::runGuarded(QStringLiteral("读取热键"), [&] { m_rules.open(code.isEmpty() ? "%" : code); });
    showRows();
}

void TFormHotKeyDef::showRows()
{
    m_filling = true;
    // Each setItem emits cellChanged. Without the blocker and the flag, filling the grid would
    // come back through rowChanged as if the operator had edited it.
    const QSignalBlocker blocker(m_rows);
    auto& rows = m_rules.rows();
    m_rows->setRowCount(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HotKeyDefinitions::Row& row = rows[i];
        const int r = int(i);
        m_rows->setItem(r, NumberColumn, cell(QString::number(row.XH)));
        m_rows->setItem(r, ItemColumn, cell(row.ITEM));
        m_rows->setItem(r, CtrlColumn, tick(row.CTRL));
        m_rows->setItem(r, AltColumn, tick(row.ALT));
        m_rows->setItem(r, ShiftColumn, tick(row.SHIFT));
        m_rows->setItem(r, ListColumn, cell(row.KEY_LIST));
        auto* keys = new QComboBox;
        keys->addItem(QString(), 0);
        for (const auto& [value, name] : m_rules.keyNames())
            keys->addItem(name, value);
        // A key value with no name in the list gives -1, and max turns that into entry 0, the
        // blank one. The row itself keeps its value until another entry is picked.
        keys->setCurrentIndex(std::max(0, keys->findData(row.KEY_VALUE)));
        // Connected after the index is set, so showing a row doesn't count as an edit. The lambda
        // keeps the row number rather than a reference, because the rows can be replaced by a
        // later load; the range test covers a list that has become shorter.
        connect(keys, &QComboBox::currentIndexChanged, this, [this, r, keys] {
            if (m_filling || std::size_t(r) >= m_rules.rows().size())
                return;
            m_rules.rows()[std::size_t(r)].KEY_VALUE = keys->currentData().toInt();
            // Must follow the assignment and come before KEY_LIST is read for the grid, as in
            // rowChanged.
            m_rules.changed(std::size_t(r));
            const QSignalBlocker blocker(m_rows);
            m_rows->item(r, ListColumn)->setText(m_rules.rows()[std::size_t(r)].KEY_LIST);
        });
        m_rows->setCellWidget(r, KeyColumn, keys);
    }
    m_filling = false;
}

// Takes over a flipped Ctrl, Alt or Shift box. The key column doesn't pass through here; its combo
// boxes have their own handler.
void TFormHotKeyDef::rowChanged(int row, int column)
{
    if (m_filling || row < 0 || std::size_t(row) >= m_rules.rows().size())
        return;
    HotKeyDefinitions::Row& key = m_rules.rows()[std::size_t(row)];
    const bool on = m_rows->item(row, column)->checkState() == Qt::Checked;
    if (column == CtrlColumn)
        key.CTRL = on;
    else if (column == AltColumn)
        key.ALT = on;
    else if (column == ShiftColumn)
        key.SHIFT = on;
    else
        return;
    m_rules.changed(std::size_t(row));
    // Setting the text emits cellChanged again, which would call this method from within itself.
    const QSignalBlocker blocker(m_rows);
    m_rows->item(row, ListColumn)->setText(key.KEY_LIST);
}

void TFormHotKeyDef::tbSaveClick()
{
    m_rules.save(this);
}

void TFormHotKeyDef::tbPrintClick()
{
    data::Dataset table;
    m_rules.fillDataset(table);
    dm::PrintDataset(windowTitle(), {}, {}, 0, 1, false, 9, table);
}

void TFormHotKeyDef::tbDCClick()
{
    data::Dataset table;
    m_rules.fillDataset(table);
    dm::ExportToExcel(table, windowTitle(), QStringLiteral("黑体"), 18);
}

// Esc, the exit button and the close box all end up here, so the question is asked in one place.
// Answering No returns without calling the base class, and the dialog stays open.
void TFormHotKeyDef::done(int result)
{
    if (m_rules.modified() &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::done(result);
}

}  // namespace admin
