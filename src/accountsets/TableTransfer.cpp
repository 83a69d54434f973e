/*
 * Moves whole tables between the account set's database and one file per table. A transfer enters
 * through start, which checks the folder, the user's right and, for imports, the guarded tables,
 * asks for consent and then hands over to importTables or exportTables. Both walk the ticked rows
 * of m_tables and do their work inside telling, which turns file and database exceptions into a
 * message and false. An import first opens and matches every file into a list of plans, then
 * writes them all in one transaction; an export reads all tables in one transaction and writes the
 * files one by one.
 */
#include "accountsets/TableTransfer.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/BackupRules.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <memory>

namespace accountsets {

namespace {

const QString caption = QStringLiteral("提示：");
const QString importAction = QStringLiteral("导入");
const QString exportAction = QStringLiteral("导出");

// It never returns, so the callers in valueForColumn can go straight on with the accepted value.
// Only the first 40 characters of the value are shown, which keeps a long text from filling the
// message.
[[noreturn]] void badValue(const QVariant& value, const TableColumn& column)
{
    throw TableFileError(
        QStringLiteral("字段[%1]的值[%2]无效").arg(column.name, value.toString().left(40)));
}

// Tells the failure of an import or export; the progress returns to 0.
bool failed(const QString& action, const QString& reason,
            const std::function<void(int row)>& progress)
{
    // The progress function is optional, and calling an empty std::function would throw.
    if (progress)
        progress(0);
    ui::showFailure(action, reason, caption);
    return false;
}

// A note after a success naming what was left out, the first 20 of the names; empty for none.
QString namedList(const QString& heading, const QStringList& names, const QString& unit)
{
    if (names.isEmpty())
        return {};
    // With 25 names the first 20 are listed, followed by the total, 25, and the unit; with exactly
    // 20 no total is added.
    return QLatin1Char('\n') + heading + names.mid(0, 20).join(QStringLiteral("、")) +
           (names.size() > 20 ? QStringLiteral("等%1").arg(names.size()) + unit : QString());
}

// Runs `work`; a file or database failure is told as the failure of `action`, and false then.
template <class Work>
bool telling(const QString& action, const std::function<void(int row)>& progress, Work&& work)
{
    try {
        // A false from the work passes through unchanged: the work has then already told its
        // reason through failed, so nothing is shown twice. Exceptions of other types are not
        // caught here.
        return work();
    } catch (const TableFileError& error) {
        return failed(action, error.text(), progress);
    } catch (const db::Error& error) {
        return failed(action, error.text(), progress);
    }
}

// A date-time as "yyyy-MM-dd hh:mm:ss"; text already in that form is taken as it is, which
// spares parsing on every row of a large table. Invalid when the value is no date-time.
QString dateTimeValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const auto digits = [&](int from, int count) {
            int number = 0;
            for (int i = from; i < from + count; ++i) {
                const QChar c = text.at(i);
                if (!c.isDigit())
                    return -1;
                number = number * 10 + c.digitValue();
            }
            return number;
        };
        // The length is tested first because at() needs an index inside the text. The calendar and
        // clock are checked too: "2024-02-30 10:00:00" has the right shape but no such day, so it
        // falls through to the general conversion below.
        if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' &&
            text.at(13) == u':' && text.at(16) == u':' &&
            QDate::isValid(digits(0, 4), digits(5, 2), digits(8, 2)) &&
            QTime::isValid(digits(11, 2), digits(14, 2), digits(17, 2), 0))
            return text;
    }
    const QDateTime time = db::toDateTime(value);
    // An empty text is the sign for "no date-time"; valueForColumn turns it into an error.
    return time.isValid() ? db::dateTimeText(time) : QString();
}

// The rows of a table of the account set, read for an export.
class QueryRows : public TableRowSource {
public:
    // The columns are kept by reference and must outlive this object. Their order must be that of
    // the query's select list, since next pairs value c with column c.
    QueryRows(QSqlQuery query, const std::vector<TableColumn>& columns)
        : m_query(std::move(query)), m_columns(columns)
    {
    }
    bool next(QVariantList& row) override
    {
        if (!m_query.next())
            return false;
        row.clear();
        for (int c = 0; c < int(m_columns.size()); ++c) {
            const QVariant value = m_query.value(c);
            // Nulls pass through untouched, so an empty date stays null in the row. Of the other
            // values only date-times are brought to one text form.
            if (value.isNull() || m_columns[std::size_t(c)].kind != ValueKind::DateTime)
                row << value;
            else
                row << QVariant(dateTimeValue(value));
        }
        return true;
    }

private:
    QSqlQuery m_query;
    const std::vector<TableColumn>& m_columns;
};

// A file to import: its reader and, for each of its columns, the table's column it goes to.
struct ImportPlan {
    QString table;
    int row = 0;  // in the list, from 1
    // Opened during the check and kept open until its rows are read in the writing step. Being a
    // unique_ptr, it makes the plan movable but not copyable.
    std::unique_ptr<TableFileReader> reader;
    // Indexed by file column; the value is an index into tableColumns. {2, -1, 0} sends file
    // column 0 to table column 2, skips file column 1 and sends file column 2 to table column 0.
    std::vector<int> target;  // -1: the table has no such field
    std::vector<TableColumn> tableColumns;
    // Filled only on PostgreSQL. After the inserts each column's sequence is set to its highest
    // value plus one, not yet used: a highest key of 57 makes the next row 58, and an empty table
    // starts at 1.
    QStringList identities;
};

// For each file column the table column of the same name; a dBASE name cut to ten characters
// stands for the one table column it begins.
std::vector<int> matchColumns(const std::vector<TableColumn>& file,
                              const std::vector<TableColumn>& table)
{
    // Works in two passes, whole names first, so that a cut name cannot take a column that another
    // file column names in full. A table column is given out once; the marks in taken keep two
    // file columns from filling the same field, which would name it twice in the insert.
    std::vector<int> target(file.size(), -1);
    std::vector<char> taken(table.size(), 0);
    for (std::size_t f = 0; f < file.size(); ++f)
        for (std::size_t t = 0; t < table.size(); ++t)
            if (!taken[t] && file[f].name.compare(table[t].name, Qt::CaseInsensitive) == 0) {
                target[f] = int(t);
                taken[t] = 1;
                break;
            }
    for (std::size_t f = 0; f < file.size(); ++f) {
        // Only a name of exactly ten characters can be a cut one; a shorter name without a match
        // stays at -1.
        if (target[f] >= 0 || file[f].name.size() != 10)
            continue;
        int found = -1;
        int count = 0;
        for (std::size_t t = 0; t < table.size(); ++t)
            if (!taken[t] && table[t].name.startsWith(file[f].name, Qt::CaseInsensitive)) {
                found = int(t);
                ++count;
            }
        // CUSTOMERNA goes to CUSTOMERNAME when that is the only free column it begins. If
        // CUSTOMERNAME2 is free as well, the count is 2 and the file column is left unmatched
        // rather than guessed.
        if (count == 1) {
            target[f] = found;
            taken[std::size_t(found)] = 1;
        }
    }
    return target;
}

}  // namespace

// Outer spaces and letter case are ignored in the comparison. start uses the answer to keep these
// tables out of imports by anyone but the administrator.
bool holdsLoginsOrRights(const QString& table)
{
    static const QStringList tables = {QStringLiteral("BM_YG"),   QStringLiteral("BM_QXZ"),
                                       QStringLiteral("GG_QX"),   QStringLiteral("GG_XTBL"),
                                       QStringLiteral("HY_CARD"), QStringLiteral("GG_DL"),
                                       QStringLiteral("GG_ZT")};
    return tables.contains(table.trimmed(), Qt::CaseInsensitive);
}

// Turns a value as a file reader gives it into one to bind for the column, or throws
// TableFileError through badValue. Null stays null for every kind. Blank text becomes null for
// integers, numbers and date-times, but is kept as text in a text column. The column's width and
// scale are not applied here.
QVariant valueForColumn(const QVariant& value, const TableColumn& column)
{
    if (value.isNull())
        return {};
    const bool isNumber = value.typeId() == QMetaType::LongLong ||
                          value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int;
    switch (column.kind) {
        case ValueKind::Integer: {
            bool ok = isNumber;
            double number = value.toDouble();
            if (!isNumber) {
                const QString text = value.toString().trimmed();
                if (text.isEmpty())
                    return {};
                number = text.toDouble(&ok);
            }
            // Whole numbers are accepted however they are written, so "12.0" gives 12 while 12.5
            // is refused. The bound of 9e15 lies just below 2^53, up to which a double holds every
            // whole number exactly; beyond it the test for a fraction would mean nothing.
            if (!ok || !std::isfinite(number) || number != std::trunc(number) ||
                std::abs(number) > 9e15)
                badValue(value, column);
            // A value that is already a qlonglong is returned as it came, without the way through
            // double.
            return value.typeId() == QMetaType::LongLong ? value : QVariant(qlonglong(number));
        }
        case ValueKind::Number: {
            if (isNumber)
                return QVariant(value.toDouble());
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            const double number = text.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                badValue(value, column);
            return QVariant(number);
        }
        case ValueKind::DateTime: {
            // A number or raw bytes is refused outright and not interpreted as some form of date.
            if (isNumber || value.typeId() == QMetaType::QByteArray)
                badValue(value, column);
            if (value.toString().trimmed().isEmpty())
                return {};
            const QString time = dateTimeValue(value);
            if (time.isEmpty())
                badValue(value, column);
            return QVariant(time);
        }
        case ValueKind::Binary:
            if (value.typeId() != QMetaType::QByteArray)
                badValue(value, column);
            return value;
        // Text leaves the switch and is converted below.
        case ValueKind::Text:
            break;
    }
    if (value.typeId() == QMetaType::QByteArray)
        badValue(value, column);
    // Fifteen significant digits drop the noise of binary fractions: the sum 0.1 + 0.2 becomes
    // "0.3", and 12345.0 becomes "12345" without a decimal point.
    if (value.typeId() == QMetaType::Double)
        return QVariant(QString::number(value.toDouble(), 'g', 15));
    return QVariant(value.toString());
}

TableTransfer::TableTransfer(dm::TFormDM& dm) : m_dm(dm) {}

void TableTransfer::load()
{
    m_tables = readCatalogTables(m_dm.MainConnection);
}

QString TableTransfer::folder() const
{
    // The home's one backup folder: file names differ in letter case on this system.
    const QString fallback = m_dm.session().ProgramFolder + QStringLiteral("backup");
    // The fallback also serves when there is no ini file. ProgramFolder is joined to "backup"
    // without a separator, so it has to end in one.
    const ini::IniFile* ini = m_dm.DefaultIni();
    return ini ? ini->ReadString(QStringLiteral("Public"), QStringLiteral("InOutPath"), fallback)
               : fallback;
}

void TableTransfer::saveFolder(const QString& folder)
{
    ini::IniFile* ini = m_dm.DefaultIni();
    if (!ini)
        return;
    // A failed write is told here and not passed on, so the caller continues. The folder is cut to
    // 255 characters.
    try {
        ini->WriteString(QStringLiteral("Public"), QStringLiteral("InOutPath"), folder.left(255));
    } catch (const ini::WriteError&) {
        ui::showFailure(QStringLiteral("保存文件存放位置"), ini::unwritableText(*ini), caption);
    }
}

// Import and export both build their paths here, so a file exported to a folder is found again
// there. "D:\out" and BM_YG as Dbf give "D:/out/BM_YG.dbf". The table name goes in with its letter
// case unchanged.
QString TableTransfer::fileOf(const QString& folder, const QString& table, TableFileType type)
{
    QString base = folder;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + table + tableFileSuffix(type);
}

std::vector<TableColumn> TableTransfer::tableColumns(const QString& table)
{
    // The order of the declared names becomes the order of the result, which fixes both the
    // export's select list and the indexes in ImportPlan::target.
    const std::shared_ptr<const db::TableColumns> declared =
        m_dm.MainConnection.tableColumns(table);
    std::vector<TableColumn> columns;
    for (const QString& name : declared->names)
        columns.push_back(columnOfDeclaredType(name, declared->declaredType(name)));
    return columns;
}

// False covers a refusal, a "no" to the question and a failed transfer alike. The checks run
// before anything is read from or written to a table file.
bool TableTransfer::start(const QObject* owner, TransferOperation operation, TableFileType type,
                          const QString& folder, const std::function<void(int row)>& progress)
{
    const QString path = folder.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        ui::warn(QStringLiteral("文件存放位置[%1]不存在。请重新设置！").arg(folder), caption);
        return false;
    }
    const bool exporting = operation == TransferOperation::Export;
    // Looking up the right may itself fail in the database; that is reported under the name of the
    // chosen action.
    try {
        if (m_dm.LacksOtherRight(owner, QString::fromLatin1(exporting ? ExportRight : ImportRight)))
            return false;
    } catch (const db::Error& error) {
        return failed(exporting ? exportAction : importAction, error.text(), progress);
    }
    if (!exporting && !m_dm.session().isAdministrator()) {
        // Logins, rights and passwords come only from the administrator's hand.
        QStringList guarded;
        // All guarded tables are collected before the refusal, so one message names them together.
        // A single one stops the whole import, including the other ticked tables.
        for (const ClearingTable& table : m_tables)
            if (table.ticked && holdsLoginsOrRights(table.tableName))
                guarded << QStringLiteral("[%1](%2)").arg(table.displayName, table.tableName);
        if (!guarded.isEmpty()) {
            ui::warn(QStringLiteral("您不是[系统管理员]，不能导入数据表%1！")
                         .arg(guarded.join(QStringLiteral("、"))),
                     caption);
            return false;
        }
    }
    // Asked last, so the user confirms only a transfer that has passed the checks above.
    if (!ui::askYesNo(exporting ? QStringLiteral("您确信要导出吗?")
                                : QStringLiteral("您确信要导入吗?")))
        return false;
    if (exporting)
        return exportTables(type, path, progress);
    return importTables(operation == TransferOperation::ImportReplace, type, path, progress);
}

bool TableTransfer::importTables(bool replace, TableFileType type, const QString& folder,
                                 const std::function<void(int row)>& progress)
{
    db::Database& database = m_dm.MainConnection;
    const auto told = [&](const QString& reason) { return failed(importAction, reason, progress); };

    // Every file is opened and checked before anything is written.
    std::vector<ImportPlan> plans;
    QStringList missing;
    // A table without a file is only noted in missing, while an unknown table, an unreadable file
    // or one with no matching field ends the import with nothing written.
    const bool checked = telling(importAction, progress, [&] {
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            const ClearingTable& table = m_tables[i];
            if (!table.ticked)
                continue;
            // Table names are put into the SQL text, because a placeholder can stand for a value
            // but not for a name. This test must therefore come before any statement built from
            // the name.
            if (!isSafeDatabaseName(table.tableName) || !database.hasTable(table.tableName))
                return told(QStringLiteral("数据表[%1]不存在").arg(table.tableName));
            const QString file = fileOf(folder, table.tableName, type);
            if (!QFileInfo::exists(file)) {
                missing << table.tableName;
                continue;
            }
            ImportPlan plan;
            plan.table = table.tableName;
            // Counted over the whole list, not just the ticked tables: the third row reports 3
            // even when it is the only one ticked.
            plan.row = int(i + 1);
            plan.reader = openTableFile(type, file, table.tableName);
            plan.tableColumns = tableColumns(table.tableName);
            plan.target = matchColumns(plan.reader->columns(), plan.tableColumns);
            // One matching field is enough, and unmatched file columns are skipped later. A file
            // without columns is refused too, since all_of is true for an empty range.
            if (std::all_of(plan.target.begin(), plan.target.end(), [](int t) { return t < 0; }))
                return told(QStringLiteral("文件[%1]中没有数据表[%2]的字段")
                                .arg(QDir::toNativeSeparators(file), table.tableName));
            // PostgreSQL folds unquoted names to lower case, hence lower(?) in the comparison.
            if (database.kind() == db::DatabaseKind::PostgreSQL) {
                QSqlQuery identities = database.exec(
                    QStringLiteral("select column_name from information_schema.columns where "
                                   "table_schema=current_schema() and table_name=lower(?) and "
                                   "is_identity='YES'"),
                    {table.tableName}, QStringLiteral("读取数据表%1的字段").arg(table.tableName));
                while (identities.next())
                    plan.identities << identities.value(0).toString();
            }
            plans.push_back(std::move(plan));
        }
        return true;
    });
    if (!checked)
        return false;
    // Nothing imported is no success: the folder or the file type is likely the wrong one.
    if (plans.empty() && !missing.isEmpty())
        return told(QStringLiteral("文件存放位置[%1]中没有所选数据表的%2文件")
                        .arg(QDir::toNativeSeparators(folder), tableFileSuffix(type)));

    const bool written = telling(importAction, progress, [&] {
        // Taken before the transaction and its deletes, so that the rows about to be replaced are
        // still there to back up.
        if (replace && !plans.empty())
            BackupRules(m_dm).automaticBackup(QStringLiteral("导入"), QStringLiteral("导入前"));
        // One transaction spans all plans, and commit is reached only after the last of them. An
        // exception at any row of any file leaves this block without it.
        db::Transaction transaction(database);
        for (ImportPlan& plan : plans) {
            if (progress)
                progress(plan.row);
            // Only tables that have a file get a plan, so a ticked table whose file is missing
            // keeps its rows. Without replace the new rows join the existing ones.
            if (replace)
                database.exec(QStringLiteral("delete from %1").arg(plan.table), {},
                              QStringLiteral("清空%1").arg(plan.table));
            // The three lists grow together: entry i of names, of marks and of used belong to the
            // same field, which keeps the values in step with the placeholders. Table columns the
            // file lacks are not named, so the database gives them their defaults.
            QStringList names;
            QStringList marks;
            std::vector<int> used;
            for (int f = 0; f < int(plan.target.size()); ++f) {
                if (plan.target[std::size_t(f)] < 0)
                    continue;
                names << plan.tableColumns[std::size_t(plan.target[std::size_t(f)])].name;
                marks << QStringLiteral("?");
                used.push_back(f);
            }
            db::Statement insert = database.statement(
                QStringLiteral("insert into %1(%2) values(%3)")
                    .arg(plan.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                QStringLiteral("导入%1").arg(plan.table));
            QVariantList row;
            QVariantList values;
            qint64 number = 0;
            // Rows are converted and inserted one at a time, so a large file is not gathered in
            // memory here.
            while (plan.reader->next(row)) {
                ++number;
                values.clear();
                try {
                    for (int f : used)
                        values << valueForColumn(
                            row.value(f),
                            plan.tableColumns[std::size_t(plan.target[std::size_t(f)])]);
                } catch (const TableFileError& error) {
                    // The conversion error knows the field and value but not the place, so table
                    // and record number, counted from 1, are added. Its text is filled in last,
                    // because a "%1" inside it would otherwise be replaced by a later arg.
                    throw TableFileError(QStringLiteral("数据表[%1]第%2条记录：%3")
                                             .arg(plan.table)
                                             .arg(number)
                                             .arg(error.text()));
                }
                insert.execute(values);
            }
            // Imported keys move the identity on, so that new rows do not meet them.
            for (const QString& column : plan.identities)
                database.exec(QStringLiteral("select setval(pg_get_serial_sequence(?,?),"
                                             "coalesce((select max(%1) from %2),0)+1,false)")
                                  .arg(column, plan.table),
                              {plan.table.toLower(), column},
                              QStringLiteral("导入%1").arg(plan.table));
        }
        transaction.commit();
        return true;
    });
    if (!written)
        return false;
    if (progress)
        progress(0);
    ui::inform(QStringLiteral("导入成功！") + namedList(QStringLiteral("以下数据表没有文件，未导入："),
                                                  missing, QStringLiteral("个数据表")),
               caption);
    return true;
}

// The transaction covers the reading only. If the third table fails, the files of the first two
// have already been written and stay.
bool TableTransfer::exportTables(TableFileType type, const QString& folder,
                                 const std::function<void(int row)>& progress)
{
    db::Database& database = m_dm.MainConnection;
    const auto told = [&](const QString& reason) { return failed(exportAction, reason, progress); };
    QStringList leftOut;
    const bool written = telling(exportAction, progress, [&] {
        // Every table as it was at one moment: a document another program saves meanwhile is
        // in all of the files or in none.
        db::Transaction snapshot(database, db::Transaction::Mode::Deferred);
        // The isolation level has to be set before the transaction's first query, so this precedes
        // hasTable and the selects. At PostgreSQL's usual level each statement would see its own,
        // newer state.
        if (database.kind() == db::DatabaseKind::PostgreSQL)
            database.exec(
                QStringLiteral("set transaction isolation level repeatable read, read only"), {},
                QStringLiteral("导出"));
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            const ClearingTable& table = m_tables[i];
            if (!table.ticked)
                continue;
            if (progress)
                progress(int(i + 1));
            if (!isSafeDatabaseName(table.tableName) || !database.hasTable(table.tableName))
                return told(QStringLiteral("数据表[%1]不存在").arg(table.tableName));
            // Declared before rows, which refers to it, and used for the select list and the file
            // alike, so all three agree on the column order.
            const std::vector<TableColumn> columns = tableColumns(table.tableName);
            QStringList names;
            for (const TableColumn& column : columns)
                names << column.name;
            QueryRows rows(database.exec(QStringLiteral("select %1 from %2")
                                             .arg(names.join(QLatin1Char(',')), table.tableName),
                                         {}, QStringLiteral("读取%1").arg(table.tableName)),
                           columns);
            // Collected per table and then prefixed with the table's name, since the final message
            // lists the fields of all tables together.
            QStringList left;
            writeTableFile(type, fileOf(folder, table.tableName, type), table.tableName, columns,
                           rows, &left);
            for (const QString& column : left)
                leftOut << table.tableName + QLatin1Char('.') + column;
        }
        snapshot.commit();
        return true;
    });
    if (!written)
        return false;
    // Success returns the progress to 0 as failed does, before the message is shown.
    if (progress)
        progress(0);
    ui::inform(QStringLiteral("导出成功！") +
                   namedList(QStringLiteral("以下字段该类文件不能容纳，未导出："), leftOut,
                             QStringLiteral("个字段")),
               caption);
    return true;
}

}  // namespace accountsets
