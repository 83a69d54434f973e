/*
 * Lets the user search, edit and choose rows of a code table. The table is loaded into a batch
 * dataset, filtered in memory, and saved through the shared register helper. New rows receive a
 * generated code, which is remembered until the next load so that saving can deal with it.
 * Choosing saves pending edits first and then confirms that the row still exists in the database.
 */
#include "masterdata/CodePicker.h"

#include "datamodule/CodeGeneration.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

bool holds(const QString& value, const QString& text, bool fromStart)
{
    return fromStart ? value.startsWith(text, Qt::CaseInsensitive)
                     : value.contains(text, Qt::CaseInsensitive);
}

}  // namespace

// Filters the loaded rows without a new query. Entry 0 of items searches all columns, and entry n
// searches columns[n - 1]: in CodePicker the name entry is index 2 and leads to columns[1], the
// field MC. An empty text removes the filter.
void setLocalFilter(data::Dataset& rows, const QStringList& items,
                    const QList<FilterColumn>& columns, const QString& item, const QString& text)
{
    if (text.isEmpty()) {
        rows.setFilter({});
        rows.setFiltered(false);
        return;
    }
    // An item that is not in the list leaves this empty, and the filter then lets no row through.
    QList<FilterColumn> searched;
    const qsizetype index = items.indexOf(item);
    if (index > 0 && index - 1 < columns.size())
        searched << columns[index - 1];
    else if (index == 0)
        searched = columns;
    // Columns and text are captured by value, because the filter runs after this function has
    // returned.
    rows.setFilter([searched, text](const data::Dataset& dataset) {
        for (const FilterColumn& column : searched)
            if (holds(dataset.field(column.field).asString(), text, column.fromStart))
                return true;
        return false;
    });
    rows.setFiltered(true);
}

// Gives the current row's code and name to the caller. Both outputs are written only on success,
// so a refusal leaves the caller's values as they were.
bool currentCodeAndName(const data::Dataset& rows, const QString& table, QString& code,
                        QString& name)
{
    if (!rows.isOpen() || rows.isEmpty())
        return false;
    const QString chosen = rows.field("BM").asString();
    if (chosen.isEmpty())
        return false;
    // The loaded rows may be older than the database, so the code is looked up again before it is
    // handed out.
    if (!dm::HasCode(*rows.database(), table, chosen, QStringLiteral("读取选中记录"))) {
        ui::warn(QStringLiteral("该记录已被其他用户删除，请刷新后重新选择！"));
        return false;
    }
    code = chosen;
    name = rows.field("MC").asString();
    return true;
}

// The table name is put into the SQL text, where it cannot be bound as a parameter, so it passes
// through CheckedTableName before anything uses it.
CodePicker::CodePicker(db::Database& database, const QString& table)
    : m_database(database), m_table(dm::CheckedTableName(database, table)), m_rows(database)
{
    m_rows.setUpdateTable(m_table, {QStringLiteral("BM")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

QStringList CodePicker::searchFields()
{
    return {QStringLiteral("全部"), QStringLiteral("编码"), QStringLiteral("名称"),
            QStringLiteral("简拼")};
}

void CodePicker::open()
{
    // The dataset has no fields before its first load. Labels, widths and handlers are set only
    // then; later calls just load the rows again.
    const bool first = m_rows.fieldCount() == 0;
    m_rows.setSql(QStringLiteral("select * from %1 order by BM").arg(m_table));
    m_rows.open();
    // The remembered codes belong to the rows of the previous load.
    m_generated.clear();
    if (!first)
        return;
    m_rows.field("BM").setDisplayLabel(QStringLiteral("编码"));
    m_rows.field("MC").setDisplayLabel(QStringLiteral("名称"));
    m_rows.field("JP").setDisplayLabel(QStringLiteral("简拼"));
    m_rows.field("QY_FLAG").setDisplayLabel(QStringLiteral("启用"));
    // Used when the field catalogue has no positive width for the code.
    int codeWidth = 20;
    QSqlQuery widths =
        m_database.exec(QStringLiteral("select MC,KD from GG_TB_MX where TableName=?"), {m_table},
                        QStringLiteral("读取字段目录"));
    while (widths.next()) {
        const QString name = widths.value(0).toString().toUpper();
        const int width = widths.value(1).toInt();
        if (width <= 0)
            continue;
        if (name == QLatin1String("BM"))
            codeWidth = width;
        else if (name == QLatin1String("MC") || name == QLatin1String("JP") ||
                 name == QLatin1String("QY_FLAG"))
            m_rows.field(name).setWidth(width);
    }
    // Hooked after the loop, because the code's width from the catalogue is known only then.
    hookCodeEntry(m_rows.field("BM"), m_database, m_table, codeWidth);
    const int spellingWidth = m_rows.field("JP").width();
    // Each change of the name rewrites the short spelling, including one typed by hand. It is cut
    // to the field's width: with width 3, "ABCD" becomes "ABC". A width of 0 means no cut.
    m_rows.field("MC").setOnChange([this, spellingWidth](data::Field& field) {
        const QString spelling = dm::GetPinyinInitials(field.asString(), &m_database);
        m_rows.field("JP").setAsString(spellingWidth > 0 ? spelling.left(spellingWidth) : spelling);
    });
}

void CodePicker::setFilter(const QString& item, const QString& text)
{
    setLocalFilter(m_rows, searchFields(),
                   {{QStringLiteral("BM"), true}, {QStringLiteral("MC")}, {QStringLiteral("JP")}},
                   item, text);
}

bool CodePicker::addRow()
{
    if (!m_rows.isOpen())
        return false;
    // A row still being edited is posted before the cursor moves away from it.
    if (m_rows.isEditing())
        m_rows.post();
    QString code;
    // The rows are loaded in code order, so the last one is the starting point for the next code.
    // An empty list starts from an empty code.
    if (!m_rows.isEmpty()) {
        m_rows.last();
        code = m_rows.field("BM").asString();
    }
    code = nextTableCode(code);
    m_rows.append();
    m_rows.field("BM").setAsString(code);
    // Remembered after the code is in the row. save() hands this record to the register helper
    // together with a way to get a further code.
    m_generated.remember(m_rows);
    m_rows.field("QY_FLAG").setAsString(QStringLiteral("T"));
    return true;
}

// GetNextCode changes its argument in place, so it works on a copy and the candidate stays
// untouched.
QString CodePicker::nextTableCode(const QString& candidate)
{
    QString code = candidate;
    dm::GetNextCode(m_database, code, {}, QStringLiteral("01"), {}, m_table);
    return code;
}

bool CodePicker::removeCurrent()
{
    if (!m_rows.isOpen() || m_rows.isEmpty())
        return false;
    m_rows.remove();
    return true;
}

// Writes the pending rows if each one the helper checks has a code and a name; the first one
// lacking is the one reported. An empty text from the check means the row may be written.
bool CodePicker::save(bool announce)
{
    SaveSteps steps;
    steps.check = [](data::Dataset& rows) {
        if (rows.field("BM").asString().isEmpty())
            return QStringLiteral("当前行的[编码]还没有填呢！");
        if (rows.field("MC").asString().isEmpty())
            return QStringLiteral("当前行的[名称]还没有填呢！");
        return QString();
    };
    steps.generated = &m_generated;
    steps.nextCode = [this](data::Dataset&, const QString& candidate) {
        return nextTableCode(candidate);
    };
    // Without a success text the save stays quiet, which choose() uses when it saves on the way.
    if (!announce)
        steps.success.clear();
    return saveRegister(m_rows, steps);
}

bool CodePicker::mayClose() const
{
    return masterdata::mayClose(m_rows);
}

bool CodePicker::choose(QString& code, QString& name)
{
    // Pending rows must reach the database first, because the check that follows looks for the
    // code there. If saving fails, nothing is chosen.
    if (m_rows.isOpen() && m_rows.hasChanges() && !save(false))
        return false;
    return currentCodeAndName(m_rows, m_table, code, name);
}

}  // namespace masterdata
