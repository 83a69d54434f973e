/*
 * Lists the columns of a data grid as rows of title, width and visibility, and applies the result
 * to that grid when the dialog closes. ColumnSettings holds the rows and gets the grid as a
 * DataGridTarget, which passes its calls on to the real grid. An edit goes from the cell through
 * rowChanged() to m_rules, which may refuse it; showRows() carries the rows the other way. Closing
 * goes through done(), which asks about unsaved rows, lets the rules object and only then applies
 * them.
 */
#include "admin/TFormSetDisplayStyle.h"

#include "platform/data/Field.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/grid/DataGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

// Table column indexes: the order has to match the header labels, and the number of names the five
// columns given to m_rows.
enum Column { NumberColumn, DefaultColumn, OwnColumn, WidthColumn, ShownColumn };

// The caller hands the item to setItem(), which makes the table its owner.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

int DataGridTarget::columnCount() const
{
    return m_grid.columnCount();
}

QString DataGridTarget::fieldName(int column) const
{
    return m_grid.column(column).fieldName;
}

QString DataGridTarget::title(int column) const
{
    return m_grid.column(column).title;
}

int DataGridTarget::width(int column) const
{
    return m_grid.shownColumnWidth(column);
}

bool DataGridTarget::isVisible(int column) const
{
    return m_grid.isColumnVisible(column);
}

int DataGridTarget::tag(int column) const
{
    // A missing property gives an empty list, and value() past the end gives an invalid variant
    // that converts to 0. With the list {0, 2}, column 1 has tag 2 and column 5 has tag 0.
    return m_grid.property("columnTags").toList().value(column).toInt();
}

int DataGridTarget::frozenColumns() const
{
    return m_grid.frozenColumns();
}

void DataGridTarget::setTitle(int column, const QString& title)
{
    m_grid.setColumnTitle(column, title);
}

void DataGridTarget::setWidth(int column, int width)
{
    m_grid.setShownColumnWidth(column, width);
}

void DataGridTarget::setVisible(int column, bool visible)
{
    m_grid.setColumnVisible(column, visible);
    // The field's own flag follows the grid column; a column without a field changes in the grid
    // alone.
    if (data::Field* field = m_grid.columnField(column))
        field->setVisible(visible);
}

void DataGridTarget::setFrozenColumns(int count)
{
    m_grid.setFrozenColumns(count);
}

// m_rules is built from m_target, so m_target has to stay declared before it in the class: members
// are initialised in declaration order.
TFormSetDisplayStyle::TFormSetDisplayStyle(dm::TFormDM& module, const QString& extraCostFields,
                                           const QString& gridName, ui::DataGrid& grid,
                                           QWidget* parent)
    : QDialog(parent), m_target(grid), m_rules(module, m_target, gridName, extraCostFields)
{
    setObjectName(QStringLiteral("TFormSetDisplayStyle"));
    setWindowTitle(QStringLiteral("表栏设置"));

    auto* save = new QPushButton(QStringLiteral("保存[&S]"));
    auto* clear = new QPushButton(QStringLiteral("清空[&D]"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"));
    // Dialog buttons are auto-default in Qt; this is turned off so that Enter pressed in a cell or
    // the spin box does not click one.
    save->setAutoDefault(false);
    clear->setAutoDefault(false);
    exit->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] { tbSaveClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { tbDeleteClick(); });
    connect(exit, &QPushButton::clicked, this, [this] { done(Rejected); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addWidget(exit);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("锁定栏数：")));
    m_ls = new QSpinBox;
    m_ls->setObjectName(QStringLiteral("LS"));
    m_ls->setRange(0, 99);
    // The guard also protects values outside the spin box range: an LS of 120 is shown as 99, and
    // the 120 stays in m_rules until the operator changes the number.
    connect(m_ls, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_filling)
            m_rules.LS = value;
    });
    buttons->addWidget(m_ls);

    m_rows = new QTableWidget(0, 5);
    m_rows->setObjectName(QStringLiteral("DBGridEh1"));
    // The two-level titles 栏名|默认 and 栏名|自定义 as two lines.
    m_rows->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("栏名\n默认"),
                                       QStringLiteral("栏名\n自定义"), QStringLiteral("栏宽"),
                                       QStringLiteral("显示")});
    m_rows->verticalHeader()->hide();
    m_rows->horizontalHeader()->setSectionResizeMode(DefaultColumn, QHeaderView::Stretch);
    m_rows->horizontalHeader()->setSectionResizeMode(OwnColumn, QHeaderView::Stretch);
    connect(m_rows, &QTableWidget::cellChanged, this,
            [this](int row, int column) { rowChanged(row, column); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_rows, 1);
    resize(560, 480);

    // Rows that could not be read are neither saved nor applied: the window closes after the
    // failure was told.
    if (!ui::runGuarded(QStringLiteral("读取表栏设置"), [this] { m_rules.open(); }))
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    // Runs after a failed read too. The queued reject() comes later from the event loop, where
    // done() finds the rules not open and closes without asking or applying.
    showRows();
}

void TFormSetDisplayStyle::showRows()
{
    // Two guards are needed: the blocker silences the table only, while m_filling stops the spin
    // box handler when LS is set below.
    m_filling = true;
    const QSignalBlocker blocker(m_rows);
    const auto& rows = m_rules.rows();
    m_rows->setRowCount(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ColumnSettings::Row& row = rows[i];
        const int r = int(i);
        m_rows->setItem(r, NumberColumn, cell(QString::number(row.XH), false));
        m_rows->setItem(r, DefaultColumn, cell(row.DisplayName_Old, false));
        m_rows->setItem(r, OwnColumn, cell(row.DisplayName_New, true));
        m_rows->setItem(r, WidthColumn, cell(QString::number(row.DisplayWidth), true));
        // The text of this cell cannot be edited; only its check box takes input.
        QTableWidgetItem* shown = cell(QString(), false);
        shown->setFlags(shown->flags() | Qt::ItemIsUserCheckable);
        shown->setCheckState(row.AllowDisplay ? Qt::Checked : Qt::Unchecked);
        m_rows->setItem(r, ShownColumn, shown);
    }
    m_ls->setValue(m_rules.LS);
    m_filling = false;
}

void TFormSetDisplayStyle::rowChanged(int row, int column)
{
    // Row i of the table is row i of m_rules, so an index past the rows is dropped before it is
    // used.
    if (m_filling || row < 0 || std::size_t(row) >= m_rules.rows().size())
        return;
    ColumnSettings::Row& setting = m_rules.rows()[std::size_t(row)];
    QTableWidgetItem* item = m_rows->item(row, column);
    switch (column) {
        case OwnColumn:
            // A refused title is replaced by the stored one. The blocker keeps that from raising
            // cellChanged and entering here again.
            if (!m_rules.setCaption(std::size_t(row), item->text())) {
                const QSignalBlocker blocker(m_rows);
                item->setText(setting.DisplayName_New);
            }
            break;
        case WidthColumn:
            // The width is passed as typed, so the rules judge the text itself; on refusal the
            // last accepted number comes back.
            if (!m_rules.setWidth(std::size_t(row), item->text())) {
                const QSignalBlocker blocker(m_rows);
                item->setText(QString::number(setting.DisplayWidth));
            }
            break;
        case ShownColumn:
            if (!m_rules.setAllowDisplay(std::size_t(row), item->checkState() == Qt::Checked)) {
                const QSignalBlocker blocker(m_rows);
                item->setCheckState(setting.AllowDisplay ? Qt::Checked : Qt::Unchecked);
            }
            break;
        default:
            break;
    }
}

void TFormSetDisplayStyle::tbSaveClick()
{
    // The table is drawn again only when save() returns true; otherwise the rows stay as the
    // operator left them.
    if (m_rules.save(this))
        showRows();
}

void TFormSetDisplayStyle::tbDeleteClick()
{
    if (m_rules.clear(this))
        showRows();
}

void TFormSetDisplayStyle::done(int result)
{
    // Rows that were never read must not reach the grid, so the dialog closes here before any
    // question or FormClose().
    if (!m_rules.isOpen()) {
        QDialog::done(result);
        return;
    }
    // Rows not saved still reach the grid, but it opens without them next time.
    if (m_rules.unsaved() &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    // The rules have their own say after the operator's answer. Returning before QDialog::done()
    // keeps the dialog open.
    if (!m_rules.FormCloseQuery())
        return;
    // FormClose() runs guarded, so a failure while applying is told and does not stop the dialog
    // from closing.
    ui::runGuarded(QStringLiteral("应用表栏设置"), [this] { m_rules.FormClose(); });
    QDialog::done(result);
}

}  // namespace admin
