/*
 * Copies worksheet rows into a caller's dataset through a mapping the user can edit and keep.
 * ExcelImport holds the mapping rows of one key from GG_IMPORT, each linking a target field to a
 * worksheet column, and the worksheet read by openFile. importRows needs both: it first resolves
 * the whole mapping against the sheet's headings and only then appends rows. TFormImportData is
 * the dialog around it, showing the mapping in a grid and running each button's action under an
 * error guard. Imported rows are posted to the target dataset; nothing here applies its updates.
 */
#include "masterdata/TFormImportData.h"

#include "masterdata/GoodsComponents.h"
#include "platform/db/Database.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// XZ holds "T" for a mapping row that takes part in the import and "F" otherwise; BL holds the
// worksheet heading it reads from.
const QString Selected = QStringLiteral("XZ");
const QString SourceColumn = QStringLiteral("BL");

}  // namespace

// Keeps a reference to the target dataset, which must therefore outlive this object.
ExcelImport::ExcelImport(db::Database& database, const QString& key, data::Dataset& target,
                         const QList<ImportColumn>& columns)
    : m_database(database), m_key(key), m_target(target), m_mapping(database)
{
    m_mapping.setSql(QStringLiteral("select * from GG_IMPORT where BBName=? order by XH"), {key});
    m_mapping.setUpdateTable(QStringLiteral("GG_IMPORT"),
                             {QStringLiteral("BBName"), QStringLiteral("XH")});
    // Edits to the mapping stay in memory until saveMapping applies them.
    m_mapping.setUpdateMode(data::Dataset::UpdateMode::Batch);
    m_mapping.open();
    // A key without stored rows gets one unselected row per given column, numbered from 1. Stored
    // rows are taken as they are, even if the given columns have changed since.
    if (m_mapping.isEmpty()) {
        int position = 0;
        for (const ImportColumn& column : columns) {
            m_mapping.append();
            m_mapping.field(QStringLiteral("BBName")).setValue(key);
            m_mapping.field(QStringLiteral("XH")).setValue(++position);
            m_mapping.field(QStringLiteral("ZD")).setValue(column.field);
            // A longer title is cut: of 60 characters the first 50 stay.
            m_mapping.field(QStringLiteral("ZDMC")).setValue(column.title.left(50));
            m_mapping.field(Selected).setValue(QStringLiteral("F"));
            m_mapping.post();
        }
        m_mapping.first();
    }
    // Choosing a worksheet column selects the row; clearing it unselects the row.
    m_mapping.field(SourceColumn).setOnChange([this](data::Field& field) {
        m_mappingChanged = true;
        field.dataset().field(Selected).setValue(
            field.asString().isEmpty() ? QStringLiteral("F") : QStringLiteral("T"));
    });
    m_mapping.field(Selected).setOnChange([this](data::Field&) { m_mappingChanged = true; });
}

bool ExcelImport::mayClose() const
{
    // The question is asked only when something changed, and a yes lets the window close without
    // saving.
    return !m_mappingChanged || ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"));
}

QString ExcelImport::workbookRules()
{
    return QStringLiteral(
        "[数据源文件]必须是Excel文件，它的第1个工作表的表名是[Sheet1]；该工作表中第1行是表栏，"
        "第2行开始是数据，数据行中不能有空行。在点击[导入]前，务必先关闭[数据源文件]，"
        "否则不能成功导入。");
}

QStringList ExcelImport::sourceColumns() const
{
    // Until a worksheet is loaded the pick list has this single entry.
    return m_sheet ? m_sheet->columnNames() : QStringList{QStringLiteral("空")};
}

bool ExcelImport::browse()
{
    ui::FileRequest request;
    request.caption = QStringLiteral("选择数据源");
    request.defaultSuffix = QStringLiteral("xls");
    request.filter = QStringLiteral("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx");
    // Starts in the folder of the last file tried, if there was one.
    request.folder = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    const std::optional<QString> chosen = ui::Prompter::current().openFileName(request);
    // A cancelled choice returns false before openFile runs, so a worksheet already loaded stays
    // usable.
    return chosen && openFile(*chosen);
}

bool ExcelImport::openFile(const QString& fileName)
{
    // The old worksheet goes first. If the new file then fails, there is no sheet and importRows
    // refuses to run, although m_fileName already names the new file.
    closeFile();
    m_fileName = fileName;
    if (!QFileInfo(fileName).isFile()) {
        ui::warn(QStringLiteral("[数据源文件]不存在！"));
        return false;
    }
    try {
        files::Worksheet sheet = files::Worksheet::read(fileName, QLatin1String(SheetName));
        if (sheet.columnCount() == 0) {
            ui::warn(QStringLiteral("[数据源文件]无数据！"));
            return false;
        }
        // Reached only by a sheet with at least one column, so a present m_sheet has headings to
        // map.
        m_sheet = std::move(sheet);
    } catch (const files::ImportError& e) {
        // Both values go in with one arg call, so a "%2" inside the error text is not taken for a
        // placeholder.
        ui::warn(QStringLiteral("打开数据源文件失败！\r\r失败原因：%1\r\r解决方法：请先关闭[%2]，"
                                "然后再尝试导入!")
                     .arg(e.text(), fileName));
        return false;
    }
    return true;
}

void ExcelImport::closeFile()
{
    m_sheet.reset();
}

void ExcelImport::selectAll(bool selected)
{
    // An open edit is posted before the cursor moves over the rows.
    if (m_mapping.isEditing())
        m_mapping.post();
    // Remembers the current row, because the loop moves the cursor to each row in turn.
    const data::Dataset::Bookmark at = m_mapping.bookmark();
    for (int row = 0; row < m_mapping.recordCount(); ++row) {
        m_mapping.moveTo(row);
        m_mapping.edit();
        // Only the tick is set, BL is not touched. A row ticked here without a worksheet column is
        // skipped by importRows.
        m_mapping.field(Selected).setValue(selected ? QStringLiteral("T") : QStringLiteral("F"));
        m_mapping.post();
    }
    m_mapping.gotoBookmark(at);
}

bool ExcelImport::saveMapping()
{
    if (m_mapping.isEditing())
        m_mapping.post();
    // The updates are written in one transaction. They are marked as done, and the change flag
    // cleared, only after success, so a failed save keeps them pending for another try.
    const bool written = saveInTransaction(m_database, [this] { m_mapping.applyUpdates(); });
    if (written) {
        m_mapping.commitUpdates();
        m_mappingChanged = false;
    }
    return written;
}

void ExcelImport::clearMapping()
{
    if (m_mapping.isEditing())
        m_mapping.cancel();
    // Noted before the rows go, since an emptied mapping could no longer tell. Clearing an already
    // empty one leaves the flag as it was.
    m_mappingChanged = m_mappingChanged || !m_mapping.isEmpty();
    // Each pass removes the first row until none is left. The stored rows go only with the next
    // saveMapping; after that, a new ExcelImport for this key starts from the default rows again.
    while (!m_mapping.isEmpty()) {
        m_mapping.first();
        m_mapping.remove();
    }
}

bool ExcelImport::importRows()
{
    if (!m_sheet) {
        ui::warn(QStringLiteral("请先选择[数据源文件]！"));
        return false;
    }
    if (!ui::askYesNo(QStringLiteral("您确信要导入数据吗?")))
        return false;
    // Makes the tick or column just entered part of the rows read below.
    if (m_mapping.isEditing())
        m_mapping.post();

    // Worksheet column -> field of the caller's dataset.
    struct Mapped {
        int column;
        QString field;
    };
    // Filled completely before the first append, so a wrong heading stops the import while the
    // target is still untouched.
    std::vector<Mapped> mapped;
    const QStringList names = m_sheet->columnNames();
    // Read in place: the cursor (and the grid's editor with it) moves only to a row in error.
    const int sourceField = m_mapping.field(SourceColumn).index();
    const int selectedField = m_mapping.field(Selected).index();
    const int targetField = m_mapping.field(QStringLiteral("ZD")).index();
    for (int row = 0; row < m_mapping.recordCount(); ++row) {
        const QString source = m_mapping.valueAt(row, sourceField).toString();
        // A row takes part only if it is ticked and has a worksheet column.
        if (m_mapping.valueAt(row, selectedField).toString() != QLatin1String("T") ||
            source.isEmpty())
            continue;
        // Headings are compared without regard to case, and the first match wins: with headings
        // "Code" and "Name", the source "name" gives column 1. Reaching names.size() means not
        // found.
        qsizetype column = 0;
        while (column < names.size() && names.at(column).compare(source, Qt::CaseInsensitive) != 0)
            ++column;
        if (column == names.size()) {
            // Puts the cursor on the faulty row, which the warning calls the current row.
            m_mapping.moveTo(row);
            ui::warn(QStringLiteral("当前行的[数据源文件表栏]在[数据源文件]中不存在！"));
            return false;
        }
        mapped.push_back({int(column), m_mapping.valueAt(row, targetField).toString()});
    }
    if (mapped.empty()) {
        ui::warn(QStringLiteral("请先设置[数据源文件表栏]，然后再导入！"));
        return false;
    }

    const bool imported = ui::runGuarded(QStringLiteral("导入"), [&] {
        // Looked up once, in the order of mapped, so fields[i] always belongs to mapped[i].
        std::vector<data::Field*> fields;
        for (const Mapped& m : mapped)
            fields.push_back(&m_target.field(m.field));
        // Lives until the block is left, also by an exception, and so covers the whole run of
        // appends.
        const data::ControlsOff quiet(m_target);
        // Row 0 holds the headings. A sheet of 3 rows appends 2 records, and one with headings
        // alone appends none.
        for (int row = 1; row < m_sheet->rowCount(); ++row) {
            m_target.append();
            try {
                for (std::size_t i = 0; i < mapped.size(); ++i)
                    fields[i]->setValue(m_sheet->value(row, mapped[i].column));
                m_target.post();
            } catch (...) {
                // The unfinished record is dropped, but only if the dataset is still inserting.
                // The error is then passed on and ends the import; records posted before it stay
                // in the target.
                if (m_target.state() == data::Dataset::State::Insert)
                    m_target.cancel();
                throw;
            }
        }
    });
    if (!imported)
        return false;
    ui::inform(QStringLiteral("导入成功！"));
    return true;
}

// The grid must already have a dataset, because it is dereferenced to become the import target.
// Its visible columns supply the default mapping rows.
TFormImportData::TFormImportData(db::Database& database, const QString& key, ui::DataGrid& grid,
                                 QWidget* parent)
    : QDialog(parent), m_rules(database, key, *grid.dataset(), visibleColumns(grid))
{
    setObjectName(QStringLiteral("TFormImportData"));
    setWindowTitle(QStringLiteral("导入外部数据"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("数据源文件："), this));
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    fileRow->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    auto* rules = new QLabel(ExcelImport::workbookRules(), this);
    rules->setWordWrap(true);
    rules->setObjectName(QStringLiteral("rules"));
    layout->addWidget(rules);

    auto* box = new QGroupBox(QStringLiteral("定义导入项目"), this);
    auto* boxLayout = new QVBoxLayout(box);
    auto* mappingButtons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存定义[&S]"), box);
    auto* clear = new QPushButton(QStringLiteral("清空定义[&D]"), box);
    auto* all = new QPushButton(QStringLiteral("全选"), box);
    auto* none = new QPushButton(QStringLiteral("全撤"), box);
    for (QPushButton* button : {save, clear, all, none}) {
        // Buttons in a dialog are auto-default by nature, and Enter pressed while working in the
        // mapping could trigger one of them.
        button->setAutoDefault(false);
        mappingButtons->addWidget(button);
    }
    mappingButtons->addStretch();
    boxLayout->addLayout(mappingButtons);
    m_grid = new ui::DataGrid(box);
    m_grid->setObjectName(QStringLiteral("mapping"));
    m_grid->setDataset(&m_rules.mapping());
    ui::GridColumn source = ui::columnOf(SourceColumn, QStringLiteral("数据源文件表栏"), 180);
    ui::GridColumn selected = ui::columnOf(Selected, QStringLiteral("选择"), 50);
    selected.checkBox = true;
    // The order matters: showSourceColumns addresses the worksheet column by its position, 2. The
    // number and the title are read-only, so just the source and the tick can be edited.
    m_grid->setColumns({ui::columnOf(QStringLiteral("XH"), QStringLiteral("序号"), 50, true),
                        ui::columnOf(QStringLiteral("ZDMC"), QStringLiteral("导入项目"), 180, true),
                        source, selected});
    boxLayout->addWidget(m_grid, 1);
    layout->addWidget(box, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* import = new QPushButton(QStringLiteral("导入[&I]"), this);
    auto* leave = new QPushButton(QStringLiteral("退出[&E]"), this);
    import->setAutoDefault(false);
    leave->setAutoDefault(false);
    bottom->addWidget(import);
    bottom->addWidget(leave);
    layout->addLayout(bottom);
    // Gives the pick list its placeholder entry before a file is chosen.
    showSourceColumns();

    connect(browse, &QPushButton::clicked, this, [this] {
        ui::runGuarded(QStringLiteral("打开数据源文件"), [this] {
            m_rules.browse();
            // Name and pick list are refreshed whatever browse returns, because a failed open has
            // already dropped the old worksheet and its headings.
            m_file->setText(m_rules.fileName());
            showSourceColumns();
        });
    });
    connect(import, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QStringLiteral("导入"), [this] { m_rules.importRows(); }); });
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QStringLiteral("保存"), [this] { m_rules.saveMapping(); }); });
    connect(clear, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QStringLiteral("清空定义"), [this] { m_rules.clearMapping(); }); });
    connect(all, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QStringLiteral("全选"), [this] { m_rules.selectAll(true); }); });
    connect(none, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QStringLiteral("全撤"), [this] { m_rules.selectAll(false); }); });
    // finished is emitted however the dialog ends, so the worksheet is released in each case.
    connect(this, &QDialog::finished, this, [this] { m_rules.closeFile(); });
    resize(640, 520);
}

void TFormImportData::reject()
{
    // Esc, 退出 and the window's close button: a mapping chosen but not saved is not dropped
    // unasked.
    ui::commitFieldEdits(*this);
    // Starts as true, so an error inside mayClose does not lock the user in the window.
    bool allowed = true;
    ui::runGuarded(QStringLiteral("退出"), [this, &allowed] { allowed = m_rules.mayClose(); });
    if (allowed)
        QDialog::reject();
}

QList<ImportColumn> TFormImportData::visibleColumns(const ui::DataGrid& grid)
{
    QList<ImportColumn> columns;
    for (int column = 0; column < grid.columnCount(); ++column) {
        // Hidden columns get no mapping row. Of three columns with the middle one hidden, the
        // first and third are returned, in grid order.
        if (grid.isColumnVisible(column))
            columns.append({grid.column(column).fieldName, grid.column(column).title});
    }
    return columns;
}

void TFormImportData::showSourceColumns()
{
    // Column 2 is BL in the setColumns list of the constructor. The list must be set again
    // whenever a worksheet is opened or dropped.
    m_grid->setColumnPickList(2, m_rules.sourceColumns());
}

}  // namespace masterdata
