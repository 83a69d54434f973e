/*
 * Shows the rows of a GlobalFormats object in a grid and turns toolbar clicks, the cell button and
 * double clicks into calls on it. The constructor does the wiring in order: it prepares the
 * fields, reads the rows, then hands them to the grid with their columns. Edits stay in those rows
 * until they are saved, and closeEvent() lets mayClose() decide whether the window may go.
 */
#include "admin/PrintFormatWindow.h"

#include "datamodule/TFormDM.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QCloseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

PrintFormatWindow::PrintFormatWindow(dm::TFormDM& module, FormatKind kind, const QString& caption,
                                     QWidget* parent)
    : QWidget(parent), m_formats(module, kind)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->addAction(QStringLiteral("设计[&D]"), this, [this] { tbDesignClick(); });
    tools->addAction(QStringLiteral("保存[&S]"), this, [this] { tbSaveClick(); });
    tools->addAction(QStringLiteral("退出[&E]"), this, [this] { tbExitClick(); });
    layout->addWidget(tools);

    data::Dataset& rows = m_formats.rows();
    const bool documents = kind == FormatKind::Documents;
    if (documents) {
        // The calculated name is declared before the rows are opened. It joins two stored fields
        // without a separator: FullName "A" and Attribute "B" show as "AB".
        rows.addField(QStringLiteral("DJMC"), data::FieldKind::Text, 120);
        rows.setOnCalcFields([](data::Dataset& dataset) {
            dataset.field(QStringLiteral("DJMC"))
                .setValue(dataset.field(QStringLiteral("FullName")).asString() +
                          dataset.field(QStringLiteral("Attribute")).asString());
        });
    }
    // A failed read is told to the user and construction goes on, so the grid and its columns are
    // still built.
    guarded([this] { m_formats.open(); });

    m_grid = new ui::DataGrid(this);
    m_grid->setDataset(&rows);
    QList<ui::GridColumn> columns;
    if (documents)
        columns << ui::columnOf("DJMC", QStringLiteral("单据名称"), 160, true);
    else
        columns << ui::columnOf("FullName", QStringLiteral("报表名称"), 160, true);
    columns << ui::columnOf("FileName", QStringLiteral("格式文件"), 360);
    // last() is the column just appended, so the flag has to be set before the next one is added.
    columns.last().ellipsisButton = true;
    if (documents)
        columns << ui::columnOf("AllCopies", QStringLiteral("打印份数"), 70)
                << ui::columnOf("AllRows", QStringLiteral("每页行数"), 70);
    columns << ui::columnOf("Preview", QStringLiteral("预览"), 50);
    columns.last().checkBox = true;
    columns << ui::columnOf("AddDate", QStringLiteral("添加日期"), 150, true);
    m_grid->setColumns(columns);
    // Refusals of a cell name the column as the user sees it.
    ui::labelFieldsAsTitled(*m_grid, rows);
    layout->addWidget(m_grid, 1);
    // The column index can be ignored because FileName is the only column given a button.
    connect(m_grid, &ui::DataGrid::ellipsisClicked, this,
            [this](int) { guarded([this] { m_formats.chooseCurrentFile(); }); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { tbDesignClick(); });
    ui::closeHostWindowOnEscape(*this);
    resize(900, 520);
}

// Catches db::Error only; another exception type passes on to the caller.
void PrintFormatWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& error) {
        ui::warn(error.text());
    }
}

void PrintFormatWindow::tbDesignClick()
{
    guarded([this] { m_formats.designCurrent(this); });
}

void PrintFormatWindow::tbSaveClick()
{
    // Called without guarded() because save() rolls back and tells the reason itself.
    m_formats.save();
}

void PrintFormatWindow::tbExitClick()
{
    ui::closeHostWindow(*this);
}

void PrintFormatWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open with its unsaved rows.
    if (m_formats.mayClose())
        event->accept();
    else
        event->ignore();
}

}  // namespace admin
