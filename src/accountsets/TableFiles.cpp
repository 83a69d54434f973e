/*
 * Moves the rows of one database table into and out of a standalone file, which is a one-table
 * SQLite file, an xlsx workbook or a dBASE file. openTableFile builds a reader whose constructor
 * checks the file and fills the column list and row count; next() then hands out one row per call
 * until it returns false. writeTableFile checks the names first and then pulls rows from the
 * caller's source into the writer for the format. The SQLite and dBASE writers fill a side file
 * and rename it over the target once it is complete, so a refused value leaves an older file in
 * place. Faults found here are thrown as TableFileError, and columns a format cannot hold are
 * reported through leftOut.
 */
#include "accountsets/TableFiles.h"

#include "platform/db/Dialect.h"
#include "platform/files/TCovExcel.h"
#include "platform/files/XlsxReader.h"
#include "platform/system/Gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <shapefil.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>

namespace accountsets {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The fault text follows the bracketed path directly, so callers pass the rest of a sentence.
// Because this does not return, code after a failed check may rely on the condition having held.
// Both values go in with one arg() call, so a "%2" inside a path is not replaced.
[[noreturn]] void refuse(const QString& path, const QString& fault)
{
    throw TableFileError(QStringLiteral("文件[%1]%2").arg(shown(path), fault));
}

// Passing names consist of ASCII letters, digits and underscores, do not start with a digit, and
// hold no quote character. The SQL built in this code relies on that, since names are put into it
// without escaping.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.size() <= TableFileLimits::MaxNameLength && plain.match(name).hasMatch();
}

// Adds the quotes but does not double any inside the name, so the name must have passed
// isPlainName first.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A regular file within the size bound.
void checkRegularFile(const QString& path)
{
    const QFileInfo info(path);
    // exists() and isFile() follow a link to its target, so a link to a regular file would pass
    // without the isSymLink() test.
    if (!info.exists() || info.isSymLink() || !info.isFile())
        refuse(path, QStringLiteral("不存在或不是普通文件"));
    // The shift turns bytes into megabytes for the message: 1048576 >> 20 is 1.
    if (info.size() > TableFileLimits::MaxFileBytes)
        refuse(path, QStringLiteral("超过%1MB").arg(TableFileLimits::MaxFileBytes >> 20));
}

// Puts a finished file in place of `target` (an older file of that name is replaced at once).
void moveInPlace(const QString& finished, const QString& target)
{
    // A rename works within one file system, which holds because the writers create the finished
    // file in the target's own folder. If it fails, the finished file is deleted so that no
    // partial name stays behind.
    if (std::rename(QFile::encodeName(finished).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        QFile::remove(finished);
        refuse(target, QStringLiteral("无法写入"));
    }
}

// ---- .dat: a one-table SQLite file ----

class SQLiteHandle {
public:
    SQLiteHandle(const QString& path, int flags)
    {
        const int rc =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, flags, nullptr);
        // SQLite may hand back a handle even when opening fails. The message has to be read from
        // it before it is closed, and it must be closed here because the destructor does not run
        // for a constructor that throws.
        if (rc != SQLITE_OK) {
            const QString why =
                QString::fromUtf8(m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(rc));
            sqlite3_close_v2(m_handle);
            m_handle = nullptr;
            refuse(path, QStringLiteral("无法打开：") + why);
        }
        // An outside file's schema may not run functions; no value or row is bigger than allowed.
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, TableFileLimits::MaxValueBytes);
        // One more than allowed, so a table just over the limit still loads and DatReader can
        // refuse it with its own message about the number of fields.
        sqlite3_limit(m_handle, SQLITE_LIMIT_COLUMN, TableFileLimits::MaxColumns + 1);
        // With no attachments allowed, statements on this connection cannot reach another database
        // file.
        sqlite3_limit(m_handle, SQLITE_LIMIT_ATTACHED, 0);
    }
    ~SQLiteHandle()
    {
        // The statement goes before its connection; otherwise sqlite3_close_v2 would keep the
        // connection alive until the statement is finalized. Both calls accept null.
        sqlite3_finalize(m_statement);
        sqlite3_close_v2(m_handle);
    }
    SQLiteHandle(const SQLiteHandle&) = delete;
    SQLiteHandle& operator=(const SQLiteHandle&) = delete;

    sqlite3* handle() const { return m_handle; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_handle)); }

    // Prepares the statement the handle keeps (one at a time).
    sqlite3_stmt* prepare(const QString& sql)
    {
        // This ends the previous statement, so a pointer from an earlier prepare() is dead from
        // here on. Callers must have copied what they need out of it. A null result means failure,
        // with the reason in error().
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement,
                               nullptr) != SQLITE_OK)
            return nullptr;
        return m_statement;
    }
    bool exec(const char* sql)
    {
        return sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

QString columnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its length, because the fetch may convert the value and
    // sqlite3_column_bytes must measure the converted form. Passing the length keeps characters
    // after an embedded zero; SQL NULL becomes a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// The constructor does all the checking and leaves the row select prepared; next() just steps it.
// The order inside matters: raw header, read transaction, integrity, the single table, its
// columns, the count, and the select last, because the handle keeps one statement and a later
// prepare() would destroy it.
class DatReader : public TableFileReader {
public:
    DatReader(const QString& path, const QString& table) : m_path(path)
    {
        checkRegularFile(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refuse(path, QStringLiteral("无法读取"));
        const QByteArray header = file.read(100);
        // The explicit length 16 makes the comparison include the zero byte that ends the
        // signature.
        if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
            refuse(path, QStringLiteral("不是数据表文件"));
        // A file cut short passes SQLite's own checks and fails only at its last rows: it must
        // hold whole pages, as many as its header declares.
        const auto bigEndian = [&header](int at, int bytes) {
            // The header stores its numbers with the high byte first. The quint8 cast keeps bytes
            // above 127 from being extended as negative numbers.
            quint64 value = 0;
            for (int i = 0; i < bytes; ++i)
                value = value << 8 | quint8(header.at(at + i));
            return value;
        };
        // A page of 65536 bytes does not fit the two-byte field and is stored as 1.
        const quint64 pageSize = bigEndian(16, 2) == 1 ? 65536 : bigEndian(16, 2);
        const quint64 pages = bigEndian(28, 4);
        // The declared page count counts only if it was written together with the last change,
        // which is so when the counters at 24 and 92 agree. Otherwise it may be stale, and only
        // the whole-page test applies.
        const bool pagesDeclared = pages != 0 && bigEndian(24, 4) == bigEndian(92, 4);
        const auto size = quint64(file.size());
        // Testing for less than 512 first also keeps a page size of zero out of the modulo. With
        // 4096-byte pages and 3 pages declared, 12288 bytes pass, while 8192 bytes are whole pages
        // but still refused.
        if (pageSize < 512 || size % pageSize != 0 || (pagesDeclared && size != pages * pageSize))
            refuse(path, QStringLiteral("不完整"));
        file.close();
        m_file = std::make_unique<SQLiteHandle>(path, SQLITE_OPEN_READONLY);
        // One read transaction from the check to the last row: what is read is what was checked,
        // whatever another program writes into the file meanwhile.
        if (!m_file->exec("begin"))
            refuse(path, QStringLiteral("无法读取：") + m_file->error());

        sqlite3_stmt* check = m_file->prepare(QStringLiteral("pragma quick_check"));
        // A sound file gives one row reading "ok"; otherwise the first row already describes a
        // problem, so one step is enough.
        if (!check || sqlite3_step(check) != SQLITE_ROW ||
            columnText(check, 0) != QLatin1String("ok"))
            refuse(path, QStringLiteral("已损坏"));

        // The escaped underscore matches literally, so just SQLite's own "sqlite_" objects are
        // skipped and a table named "sqliteX" still counts. Two rows already prove there is more
        // than one object, so the limit keeps a crowded schema from being listed in full.
        sqlite3_stmt* objects = m_file->prepare(QStringLiteral(
            "select type,name from sqlite_master where name not like 'sqlite\\_%' escape '\\' "
            "and type in ('table','view') limit 3"));
        QStringList names;
        int rc = SQLITE_ROW;
        while (objects && (rc = sqlite3_step(objects)) == SQLITE_ROW) {
            if (columnText(objects, 0) != QLatin1String("table"))
                refuse(path, QStringLiteral("不是数据表文件"));
            names << columnText(objects, 1);
        }
        // The loop also ends on an error; only SQLITE_DONE shows that the list is complete.
        if (!objects || rc != SQLITE_DONE)
            refuse(path, QStringLiteral("无法读取：") + m_file->error());
        if (names.size() != 1)
            refuse(path, QStringLiteral("应只含一个数据表"));
        const QString name = names.first();
        // The name comes from the file, so it must be plain before it goes into the statements
        // below. Case is ignored, as SQLite does for table names.
        if (!isPlainName(name) || name.compare(table, Qt::CaseInsensitive) != 0)
            refuse(path, QStringLiteral("中的数据表不是[%1]").arg(table));

        sqlite3_stmt* info =
            m_file->prepare(QStringLiteral("select name,type from pragma_table_info(%1)")
                                .arg(QLatin1Char('\'') + name + QLatin1Char('\'')));
        QStringList selected;
        while (info && (rc = sqlite3_step(info)) == SQLITE_ROW) {
            const QString column = columnText(info, 0);
            if (!isPlainName(column))
                refuse(path, QStringLiteral("的字段名[%1]无效").arg(column.left(80)));
            if (m_columns.size() >= std::size_t(TableFileLimits::MaxColumns))
                refuse(path, QStringLiteral("的字段多于%1个").arg(TableFileLimits::MaxColumns));
            // The declared type sets the column's kind and width, but not the type of the values
            // next() returns, which follows what is stored in each row.
            m_columns.push_back(columnOfDeclaredType(column, columnText(info, 1)));
            selected << quoted(column);
        }
        if (!info || rc != SQLITE_DONE || m_columns.empty())
            refuse(path, QStringLiteral("没有字段"));

        sqlite3_stmt* count =
            m_file->prepare(QStringLiteral("select count(*) from ") + quoted(name));
        if (!count || sqlite3_step(count) != SQLITE_ROW)
            refuse(path, QStringLiteral("无法读取：") + m_file->error());
        // Counted inside the same read transaction as the select, so the figure matches the number
        // of rows next() will deliver.
        m_rowCount = sqlite3_column_int64(count, 0);
        if (m_rowCount > TableFileLimits::MaxRows)
            refuse(path, QStringLiteral("的记录多于%1条").arg(TableFileLimits::MaxRows));

        // The columns are listed by name in the order of m_columns, so result column c belongs to
        // m_columns[c].
        m_rows = m_file->prepare(
            QStringLiteral("select %1 from %2").arg(selected.join(QLatin1Char(',')), quoted(name)));
        if (!m_rows)
            refuse(path, QStringLiteral("无法读取：") + m_file->error());
    }

    bool next(QVariantList& row) override
    {
        // The end of the data returns false, while a read error throws, so a damaged file cannot
        // pass for a shorter one.
        const int rc = sqlite3_step(m_rows);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            refuse(m_path, QStringLiteral("无法读取：") + m_file->error());
        row.clear();
        const int count = int(m_columns.size());
        for (int c = 0; c < count; ++c) {
            // SQLite lets a value differ from its column's declared type, so each value is
            // converted by its own storage class. "12a" in an integer column arrives as text, not
            // as 12.
            switch (sqlite3_column_type(m_rows, c)) {
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                case SQLITE_INTEGER:
                    row << QVariant(qlonglong(sqlite3_column_int64(m_rows, c)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(m_rows, c));
                    break;
                case SQLITE_BLOB: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_rows, c));
                    row << QVariant(QByteArray(bytes, sqlite3_column_bytes(m_rows, c)));
                    break;
                }
                default:
                    row << QVariant(columnText(m_rows, c));
            }
        }
        return true;
    }

private:
    QString m_path;
    std::unique_ptr<SQLiteHandle> m_file;
    // Borrowed from m_file, which finalizes it; a further prepare() on m_file would leave it
    // dangling.
    sqlite3_stmt* m_rows = nullptr;
};

// The types are spelled so that columnOfDeclaredType reads them back to the same kind:
// numeric(18,2) gives Number with scale 2, varchar(50) gives Text with width 50, and text gives
// width 0, meaning no limit.
QString datType(const TableColumn& column)
{
    switch (column.kind) {
        case ValueKind::Integer:
            return QStringLiteral("integer");
        case ValueKind::Number:
            return QStringLiteral("numeric(18,%1)").arg(column.scale);
        case ValueKind::DateTime:
            return QStringLiteral("datetime");
        case ValueKind::Binary:
            return QStringLiteral("blob");
        case ValueKind::Text:
            break;
    }
    return column.width > 0 ? QStringLiteral("varchar(%1)").arg(column.width)
                            : QStringLiteral("text");
}

void writeDat(const QString& path, const QString& table, const std::vector<TableColumn>& columns,
              TableRowSource& rows)
{
    const QString part = path + QStringLiteral(".part");
    // A file left by an interrupted run would already hold the table and make "create table" fail.
    QFile::remove(part);
    {
        // The handle lives in a block of its own so that the file is closed before moveInPlace
        // renames it.
        SQLiteHandle file(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QStringList definitions;
        QStringList marks;
        for (const TableColumn& column : columns) {
            definitions << quoted(column.name) + QLatin1Char(' ') + datType(column);
            marks << QStringLiteral("?");
        }
        // Deletes the side file but names the target in the message, since that is the path the
        // caller knows. It does not return, because refuse() throws.
        const auto fail = [&](const QString& why) {
            QFile::remove(part);
            refuse(path, QStringLiteral("无法写入：") + why);
        };
        // Nothing here is ever rolled back: a failed write deletes the whole side file, so a
        // journal would protect nothing.
        file.exec("pragma journal_mode=off");
        file.exec("pragma synchronous=off");
        const QString create = QStringLiteral("create table %1(%2)")
                                   .arg(quoted(table), definitions.join(QLatin1Char(',')));
        // One transaction spans all inserts; without it each row would be committed on its own.
        if (!file.exec(create.toUtf8().constData()) || !file.exec("begin"))
            fail(file.error());
        sqlite3_stmt* insert = file.prepare(QStringLiteral("insert into %1 values(%2)")
                                                .arg(quoted(table), marks.join(QLatin1Char(','))));
        if (!insert)
            fail(file.error());
        QVariantList row;
        while (rows.next(row)) {
            for (int c = 0; c < int(columns.size()); ++c) {
                const QVariant& value = row.value(c);
                int rc = SQLITE_OK;
                // A row shorter than the column list yields invalid variants for the missing
                // places, and these are stored as null too. Parameters are numbered from 1, hence
                // c + 1.
                if (value.isNull()) {
                    rc = sqlite3_bind_null(insert, c + 1);
                } else if (columns[std::size_t(c)].kind == ValueKind::Integer) {
                    rc = sqlite3_bind_int64(insert, c + 1, value.toLongLong());
                } else if (columns[std::size_t(c)].kind == ValueKind::Number) {
                    rc = sqlite3_bind_double(insert, c + 1, value.toDouble());
                } else if (columns[std::size_t(c)].kind == ValueKind::Binary) {
                    const QByteArray bytes = value.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the
                    // byte array is gone before the statement is stepped. The text branch below
                    // depends on the same.
                    rc = sqlite3_bind_blob64(insert, c + 1, bytes.constData(),
                                             sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                } else {
                    const QByteArray text = value.toString().toUtf8();
                    rc = sqlite3_bind_text64(insert, c + 1, text.constData(),
                                             sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                             SQLITE_UTF8);
                }
                if (rc != SQLITE_OK)
                    fail(file.error());
            }
            if (sqlite3_step(insert) != SQLITE_DONE)
                fail(file.error());
            // A stepped statement must be reset before it can be bound again. The old bindings
            // survive the reset, but each parameter is bound anew for the next row.
            sqlite3_reset(insert);
        }
        if (!file.exec("commit"))
            fail(file.error());
    }
    moveInPlace(part, path);
}

// ---- .xlsx: the workbook of the grid exporter ----

bool isDateFormat(const QString& format)
{
    // "yyyy-mm-dd" is caught by its y and "h:mm" by "h:", while "General" and "0.00" match none of
    // the three.
    const QString lower = format.toLower();
    return lower.contains(QLatin1Char('y')) || lower.contains(QLatin1Char('d')) ||
           lower.contains(QLatin1String("h:"));
}

// The whole sheet is loaded by the constructor, so next() no longer touches the file. A workbook
// declares no column types: each column is listed as Text, and the values take their type from
// their cells.
class XlsxTableReader : public TableFileReader {
public:
    XlsxTableReader(const QString& path, const QString& table) : m_path(path)
    {
        checkRegularFile(path);
        try {
            m_sheet = files::XlsxSheet::read(path);
        } catch (const files::ImportError& error) {
            // Rethrown under this module's own type, so a caller handles one kind of error for the
            // three formats.
            throw TableFileError(error.text());
        }
        // Our workbooks carry the table name merged over row 1 and the field names in row 2.
        for (const QString& range : m_sheet.mergedRanges())
            if (range.startsWith(QLatin1String("A1:"), Qt::CaseInsensitive))
                m_header = 1;
        // A workbook of another table, renamed, would put its rows into this one.
        const QString title = m_header == 1 ? m_sheet.cell(0, 0).text.trimmed() : QString();
        // Only a title that could be a table name is compared. A free-form heading, or a sheet
        // without a merged first row, is accepted as it is.
        if (isPlainName(title) && title.compare(table, Qt::CaseInsensitive) != 0)
            refuse(path, QStringLiteral("中的数据表不是[%1]").arg(table));
        for (int c = 0; c < m_sheet.columnCount(); ++c) {
            const QString name = m_sheet.cell(m_header, c).text.trimmed();
            // The first blank name ends the list: with names in A, B and D, column D is not read.
            if (name.isEmpty())
                break;
            if (m_columns.size() >= std::size_t(TableFileLimits::MaxColumns))
                refuse(path, QStringLiteral("的字段多于%1个").arg(TableFileLimits::MaxColumns));
            m_columns.push_back({name.left(TableFileLimits::MaxNameLength), ValueKind::Text});
        }
        if (m_columns.empty())
            refuse(path, QStringLiteral("第%1行没有字段名").arg(m_header + 1));
        // With a title row the names are at index 1 and data starts at index 2, so a sheet of 10
        // rows holds 8 records. The lower bound of 0 covers a sheet that ends at its names.
        m_next = m_header + 1;
        m_rowCount = std::max(0, m_sheet.rowCount() - m_next);
    }

    bool next(QVariantList& row) override
    {
        if (m_next >= m_sheet.rowCount())
            return false;
        row.clear();
        for (int c = 0; c < int(m_columns.size()); ++c) {
            const files::XlsxCell cell = m_sheet.cell(m_next, c);
            switch (cell.type) {
                case files::XlsxCell::Type::Empty:
                    row << QVariant();
                    break;
                case files::XlsxCell::Type::Text:
                    row << QVariant(cell.text);
                    break;
                case files::XlsxCell::Type::Boolean:
                    row << QVariant(qlonglong(cell.number != 0));
                    break;
                case files::XlsxCell::Type::Number:
                    // The bounds are tested before the conversion because llround has no defined
                    // result for a number that does not fit. A date cell outside them falls
                    // through to the plain number cases.
                    if (isDateFormat(cell.numberFormat) && std::isfinite(cell.number) &&
                        std::abs(cell.number) < 3e6) {
                        const qint64 seconds = std::llround(cell.number * 86400.0);
                        row << QVariant(db::dateTimeText(
                            QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(seconds)));
                    } else if (std::isfinite(cell.number) &&
                               cell.number == std::trunc(cell.number) &&
                               std::abs(cell.number) < 9e15) {
                        // Below 9e15 a double holds whole numbers exactly, so 12 is handed on as
                        // the integer 12. Fractions and larger numbers stay doubles.
                        row << QVariant(qlonglong(cell.number));
                    } else {
                        row << QVariant(cell.number);
                    }
                    break;
            }
        }
        ++m_next;
        return true;
    }

private:
    QString m_path;
    files::XlsxSheet m_sheet;
    // Zero-based row of the field names: 1 below a merged title row, otherwise 0.
    int m_header = 0;
    int m_next = 0;
};

// Gives the exporter random access to the collected rows. If source column 1 of three is binary
// and skipped, columns is {0, 2}, and workbook column 1 reads source column 2.
class BufferedRows : public files::ExportRows {
public:
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, int column) const override
    {
        return rows[std::size_t(row)].value(columns[std::size_t(column)]);
    }
    std::vector<int> columns;  // source column of each workbook column
    std::vector<QVariantList> rows;
};

// The exporter asks for a row count and for cells by position, while the source can only be read
// forward, so the rows are gathered in memory first.
void writeXlsx(const QString& path, const QString& table, const std::vector<TableColumn>& columns,
               TableRowSource& rows, QStringList* leftOut)
{
    BufferedRows buffered;
    std::vector<files::ExportColumn> exported;
    for (int c = 0; c < int(columns.size()); ++c) {
        const TableColumn& column = columns[std::size_t(c)];
        files::ColumnKind kind = files::ColumnKind::Text;
        switch (column.kind) {
            case ValueKind::Binary:
                if (leftOut)
                    *leftOut << column.name;
                // This continues the loop over the columns, so a binary column gets neither a
                // workbook column nor an entry in the mapping.
                continue;
            case ValueKind::Integer:
                kind = files::ColumnKind::Integer;
                break;
            case ValueKind::Number:
                kind = files::ColumnKind::Number;
                break;
            case ValueKind::DateTime:
                kind = files::ColumnKind::DateTime;
                break;
            case ValueKind::Text:
                break;
        }
        exported.push_back({column.name, kind});
        buffered.columns.push_back(c);
    }
    QVariantList row;
    while (rows.next(row)) {
        // Two rows are reserved for the title and the field names. If the limit were 10, the
        // eighth record would still be taken with 7 buffered (7 + 2 < 10), and the ninth refused.
        if (qint64(buffered.rows.size()) + 2 >= files::TCovExcel::kSheetRowLimit)
            refuse(path, QStringLiteral("的记录超出工作表的行数"));
        buffered.rows.push_back(row);
    }
    files::TCovExcel excel;
    excel.setFileName(path);
    excel.setTitle(table);
    excel.setColumns(std::move(exported));
    try {
        excel.exportRows(buffered);
    } catch (const files::ExportError& error) {
        throw TableFileError(error.text());
    }
}

// ---- .dbf: dBASE through shapelib ----

quint32 littleEndian(const QByteArray& bytes, int at, int size)
{
    // Runs from the last byte down, since the low byte is stored first: the bytes 0x41 0x01 give
    // 0x0141, which is 321.
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The code page a dBASE file names: 936 (GBK) unless it says UTF-8.
bool isUtf8Dbf(const QString& path, const QByteArray& header)
{
    QFile cpg(QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
              QStringLiteral(".cpg"));
    // The .cpg file is consulted only if header byte 29 is zero; any other value there ends in
    // GBK. Case and hyphens are dropped before comparing, so "utf-8" and "UTF8" both match.
    if (quint8(header.at(29)) == 0 && cpg.open(QIODevice::ReadOnly))
        return cpg.read(32).trimmed().toUpper().replace('-', "") == "UTF8";
    return false;
}

// Takes no table name, because a dBASE file carries none to compare. The constructor walks the
// header itself, then opens the file with the library and requires both views to agree.
class DbfReader : public TableFileReader {
public:
    explicit DbfReader(const QString& path) : m_path(path)
    {
        checkRegularFile(path);
        // The structure is checked here before the library reads a byte of it.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refuse(path, QStringLiteral("无法打开"));
        const qint64 size = file.size();
        const QByteArray head = file.read(32);
        if (head.size() < 32)
            refuse(path, QStringLiteral("不是dBASE文件"));
        const quint32 records = littleEndian(head, 4, 4);
        const quint32 headerLength = littleEndian(head, 8, 2);
        const quint32 recordLength = littleEndian(head, 10, 2);
        // The smallest header is 32 bytes plus the byte that ends the field list, and a record has
        // at least its deletion flag.
        if (headerLength < 33 || recordLength < 1)
            refuse(path, QStringLiteral("不是dBASE文件"));
        if (records > quint32(TableFileLimits::MaxRows))
            refuse(path, QStringLiteral("的记录多于%1条").arg(TableFileLimits::MaxRows));
        // Computed in 64 bits so that a large count times the record length cannot wrap. A 97-byte
        // header with 10 records of 50 bytes needs 597 bytes; a longer file is accepted.
        if (qint64(headerLength) + qint64(records) * recordLength > size)
            refuse(path, QStringLiteral("不完整"));
        const QByteArray fields = file.read(headerLength - 32);
        // Starts at 1 for the deletion flag that precedes the fields of each record.
        quint32 widths = 1;
        int at = 0;
        for (; at + 32 <= fields.size() && fields.at(at) != '\r'; at += 32) {
            if (m_columns.size() >= std::size_t(std::min(255, TableFileLimits::MaxColumns)))
                refuse(path, QStringLiteral("的字段太多"));
            QByteArray name = fields.mid(at, 11);
            // Names are padded with zero bytes; one that fills all 11 has no terminator and is
            // taken whole.
            name.truncate(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0'));
            const char type = fields.at(at + 11);
            const int width = quint8(fields.at(at + 16));
            const int decimals = quint8(fields.at(at + 17));
            if (!QByteArrayLiteral("CNFDL").contains(type) || width == 0)
                refuse(path,
                       QStringLiteral("的字段[%1]类型不能导入").arg(QString::fromLatin1(name)));
            const QString columnName = QString::fromLatin1(name).trimmed();
            if (!isPlainName(columnName))
                refuse(path, QStringLiteral("的字段名[%1]无效").arg(columnName));
            widths += quint32(width);
            TableColumn column{columnName, ValueKind::Text, width, decimals};
            // A numeric field without decimals is announced as Integer, though next() still
            // returns a double or text for a value that is not a whole number.
            if (type == 'N' || type == 'F')
                column.kind = decimals == 0 ? ValueKind::Integer : ValueKind::Number;
            else if (type == 'D')
                column.kind = ValueKind::DateTime;
            m_types.push_back(type);
            m_columns.push_back(column);
        }
        // The widths must add up exactly: fields of 10 and 8 need a record length of 19. Reaching
        // the end of the area without a terminator is refused as well.
        if (m_columns.empty() || at >= fields.size() || widths != recordLength)
            refuse(path, QStringLiteral("的字段说明不完整"));
        m_utf8 = isUtf8Dbf(path, head);
        file.close();

        m_file.reset(DBFOpen(QFile::encodeName(path).constData(), "rb"));
        m_handle = m_file.get();
        if (!m_handle || DBFGetFieldCount(m_handle) != int(m_columns.size()) ||
            DBFGetRecordCount(m_handle) != int(records))
            refuse(path, QStringLiteral("无法读取"));
        // The library read the header again: it must be the one checked above.
        for (int c = 0; c < int(m_columns.size()); ++c) {
            int width = 0;
            int decimals = 0;
            DBFGetFieldInfo(m_handle, c, nullptr, &width, &decimals);
            if (DBFGetNativeFieldType(m_handle, c) != m_types[std::size_t(c)] ||
                width != m_columns[std::size_t(c)].width ||
                decimals != m_columns[std::size_t(c)].scale)
                refuse(path, QStringLiteral("在检查后被改动"));
        }
        // Records marked as deleted are included here but skipped by next(), so fewer rows may
        // arrive than this number says.
        m_rowCount = records;
    }
    bool next(QVariantList& row) override
    {
        while (m_next < m_rowCount && DBFIsRecordDeleted(m_handle, int(m_next)))
            ++m_next;
        if (m_next >= m_rowCount)
            return false;
        // An index over all records, deleted ones included, so the number in a message is the
        // position in the file.
        const int record = int(m_next++);
        // A record the file no longer holds (cut short since the check) reads as all nulls in
        // the library: it is refused instead.
        if (!DBFReadTuple(m_handle, record))
            refuse(m_path, QStringLiteral("第%1条记录无法读取").arg(record + 1));
        row.clear();
        for (int c = 0; c < int(m_columns.size()); ++c) {
            if (DBFIsAttributeNULL(m_handle, record, c)) {
                row << QVariant();
                continue;
            }
            const char* raw = DBFReadStringAttribute(m_handle, record, c);
            if (!raw)
                refuse(m_path, QStringLiteral("第%1条记录无法读取").arg(record + 1));
            // Copied at once, because the library's string is valid only until its next read.
            // Trimming removes the blanks that pad a field to its width.
            const QByteArray bytes = QByteArray(raw).trimmed();
            switch (m_types[std::size_t(c)]) {
                case 'N':
                case 'F': {
                    bool ok = false;
                    // Whole numbers are tried first so that long ones do not lose digits in a
                    // double. "12" gives the integer 12, "12.50" the double 12.5, and "1-2" stays
                    // text rather than becoming 0.
                    const qlonglong whole = bytes.toLongLong(&ok);
                    if (ok) {
                        row << QVariant(whole);
                        break;
                    }
                    const double number = bytes.toDouble(&ok);
                    row << (ok ? QVariant(number) : QVariant(QString::fromLatin1(bytes)));
                    break;
                }
                case 'D': {
                    const QDate day =
                        QDate::fromString(QString::fromLatin1(bytes), QStringLiteral("yyyyMMdd"));
                    // Digits that form no real date, such as 20230231, are passed on as text
                    // instead of being dropped.
                    row << (day.isValid() ? QVariant(db::dateText(day))
                                          : QVariant(QString::fromLatin1(bytes)));
                    break;
                }
                case 'L': {
                    const QByteArray flag = bytes.toUpper();
                    // T and Y become "T", F and N become "F"; anything else counts as unknown and
                    // becomes null.
                    row << (flag == "T" || flag == "Y"   ? QVariant(QStringLiteral("T"))
                            : flag == "F" || flag == "N" ? QVariant(QStringLiteral("F"))
                                                         : QVariant());
                    break;
                }
                default:
                    row << QVariant(m_utf8 ? QString::fromUtf8(bytes) : sys::fromGbk(bytes));
            }
        }
        return true;
    }

private:
    struct Closer {
        void operator()(DBFHandle handle) const { DBFClose(handle); }
    };

    QString m_path;
    // Closed also when a refusal leaves the constructor.
    std::unique_ptr<std::remove_pointer_t<DBFHandle>, Closer> m_file;
    DBFHandle m_handle = nullptr;
    // The type letter of each column, parallel to m_columns. It is kept because C and L fields
    // both have the kind Text but are decoded differently.
    std::vector<char> m_types;
    bool m_utf8 = false;
    qint64 m_next = 0;
};

void writeDbf(const QString& path, const std::vector<TableColumn>& columns, TableRowSource& rows,
              QStringList* leftOut)
{
    // The library names the file after its base: the copy is written as "<base>.part.dbf".
    const QFileInfo target(path);
    const QString part =
        target.path() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(".part.dbf");
    QFile::remove(part);
    // The code page argument marks the file as GBK in header byte 29, which matches the toGbk
    // conversion below and makes isUtf8Dbf choose GBK when the file is read back.
    DBFHandle handle = DBFCreateEx(QFile::encodeName(part).constData(), "LDID/77");
    if (!handle)
        refuse(path, QStringLiteral("无法写入"));
    const auto fail = [&](const QString& why) {
        // The library must let go of the file before it is removed, so this may be called only
        // while the handle is open.
        DBFClose(handle);
        QFile::remove(part);
        refuse(path, why);
    };
    std::vector<int> source;  // column of each dBASE field
    std::vector<ValueKind> kinds;
    std::vector<int> widths;
    QStringList names;
    for (int c = 0; c < int(columns.size()); ++c) {
        const TableColumn& column = columns[std::size_t(c)];
        // Names are limited to 10 characters. CustomerName1 and CustomerName2 both shorten to
        // CustomerNa, so the first keeps the name and the second is reported in leftOut.
        const QString name = column.name.left(10);
        if (column.kind == ValueKind::Binary || names.contains(name, Qt::CaseInsensitive) ||
            names.size() >= 255) {
            if (leftOut)
                *leftOut << column.name;
            continue;
        }
        DBFFieldType type = FTString;
        int width = 254;
        int decimals = 0;
        switch (column.kind) {
            case ValueKind::Integer:
                type = FTDouble;
                width = 19;
                break;
            case ValueKind::Number:
                type = FTDouble;
                width = 20;
                // A scale of 2 is kept, a missing or zero scale becomes 4, and 14 is cut to 10.
                decimals = std::clamp(column.scale > 0 ? column.scale : 4, 0, 10);
                break;
            case ValueKind::DateTime:
                // Dates with a time are written as character fields; 19 bytes are enough for
                // "yyyy-mm-dd hh:mm:ss". Read back, such a column has the kind Text.
                width = 19;
                break;
            default:
                // A GBK character takes up to two bytes, so a width of 50 characters becomes 100
                // bytes; 200 would need 400 and is held to the 254 a character field can have.
                width = column.width > 0 ? std::min(254, column.width * 2) : 254;
        }
        if (DBFAddField(handle, name.toLatin1().constData(), type, width, decimals) < 0)
            fail(QStringLiteral("无法写入字段[%1]").arg(column.name));
        // names, widths, source and kinds grow together and share the field index f; a column
        // skipped above must enter none of them.
        names << name;
        widths.push_back(width);
        source.push_back(c);
        kinds.push_back(column.kind);
    }
    QVariantList row;
    int record = 0;
    while (rows.next(row)) {
        for (int f = 0; f < int(source.size()); ++f) {
            const QVariant value = row.value(source[std::size_t(f)]);
            int written = 0;
            if (value.isNull()) {
                written = DBFWriteNULLAttribute(handle, record, f);
            } else if (kinds[std::size_t(f)] == ValueKind::Integer ||
                       kinds[std::size_t(f)] == ValueKind::Number) {
                written = DBFWriteDoubleAttribute(handle, record, f, value.toDouble());
            } else {
                const QByteArray bytes = sys::toGbk(value.toString());
                const int width = widths[std::size_t(f)];
                // Measured in encoded bytes, not characters: 60 two-byte characters need 120 bytes
                // and are refused for a field of 100, with a message naming the row and field.
                if (bytes.size() > width)
                    fail(QStringLiteral("第%1行字段[%2]的值长于%3字节，dBASE文件容纳不下")
                             .arg(record + 1)
                             .arg(names.at(f))
                             .arg(width));
                written = DBFWriteStringAttribute(handle, record, f, bytes.constData());
            }
            if (!written)
                fail(QStringLiteral("第%1行无法写入").arg(record + 1));
        }
        // If no column could be kept there is nothing to write, so reading stops after the first
        // row.
        if (source.empty())
            break;
        ++record;
    }
    // Closing writes the pending record and the final header, so the rename must come after it.
    DBFClose(handle);
    moveInPlace(part, path);
}

}  // namespace

QString tableFileSuffix(TableFileType type)
{
    // The suffix includes its dot. Dat leaves the switch and shares the final return, as it does
    // in the two functions below.
    switch (type) {
        case TableFileType::Dbf:
            return QStringLiteral(".dbf");
        case TableFileType::Xlsx:
            return QStringLiteral(".xlsx");
        case TableFileType::Dat:
            break;
    }
    return QStringLiteral(".dat");
}

// Sorts a declared SQL type into a kind by its words; the first matching branch wins. "bigint"
// gives Integer, "timestamp" DateTime, "bytea" Binary, and an unrecognised type becomes Text, with
// a width only if a size in brackets follows.
TableColumn columnOfDeclaredType(const QString& name, const QString& declared)
{
    const QString type = declared.trimmed().toLower();
    TableColumn column{name, ValueKind::Text, 0, 0};
    static const QRegularExpression sizes(
        QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch match = sizes.match(type);
    if (type.contains(QLatin1String("int")) || type == QLatin1String("serial") ||
        type == QLatin1String("bigserial")) {
        column.kind = ValueKind::Integer;
    } else if (type.startsWith(QLatin1String("numeric")) ||
               type.startsWith(QLatin1String("decimal")) || type.contains(QLatin1String("real")) ||
               type.contains(QLatin1String("double")) || type.contains(QLatin1String("float")) ||
               type.contains(QLatin1String("money"))) {
        column.kind = ValueKind::Number;
        // "numeric(18,2)" gives scale 2, "numeric(10)" gives 0 because the missing second number
        // reads as 0, and a bare "numeric" gives 4.
        column.scale = match.hasMatch() ? std::min(30, match.captured(2).toInt()) : 4;
    } else if (type.contains(QLatin1String("date")) || type.contains(QLatin1String("time"))) {
        column.kind = ValueKind::DateTime;
    } else if (type.contains(QLatin1String("blob")) || type.contains(QLatin1String("bytea")) ||
               type.contains(QLatin1String("binary"))) {
        column.kind = ValueKind::Binary;
    } else if (match.hasMatch()) {
        // A number too large for an int reads as 0, which means no width limit; other widths are
        // capped at 1048576.
        column.width = std::min(1 << 20, match.captured(1).toInt());
    }
    return column;
}

// The file is fully checked on return, or TableFileError has been thrown. The table name serves
// the xlsx and dat readers, which refuse a file that names a different table.
std::unique_ptr<TableFileReader> openTableFile(TableFileType type, const QString& path,
                                               const QString& table)
{
    switch (type) {
        case TableFileType::Dbf:
            return std::make_unique<DbfReader>(path);
        case TableFileType::Xlsx:
            return std::make_unique<XlsxTableReader>(path, table);
        case TableFileType::Dat:
            break;
    }
    return std::make_unique<DatReader>(path, table);
}

void writeTableFile(TableFileType type, const QString& path, const QString& table,
                    const std::vector<TableColumn>& columns, TableRowSource& rows,
                    QStringList* leftOut)
{
    // Checked before a file is created, and writeDat depends on it when it puts these names into
    // SQL.
    if (!isPlainName(table))
        refuse(path, QStringLiteral("的表名[%1]无效").arg(table));
    for (const TableColumn& column : columns)
        if (!isPlainName(column.name))
            refuse(path, QStringLiteral("的字段名[%1]无效").arg(column.name));
    switch (type) {
        case TableFileType::Dbf:
            return writeDbf(path, columns, rows, leftOut);
        case TableFileType::Xlsx:
            return writeXlsx(path, table, columns, rows, leftOut);
        case TableFileType::Dat:
            break;
    }
    // No leftOut here, because this format has a column type for each kind and drops nothing.
    writeDat(path, table, columns, rows);
}

}  // namespace accountsets
