/*
 * Turns seed text into rows, writes rows into a one-table SQLite file, and reads such a file back
 * under strict checks. parseSeedText leaves values as strings or nulls, and writeSeedFile converts
 * them by catalog type on their way into the file. Both readSeedFile overloads go through
 * readSeed, which looks at the raw header and size before SQLite opens the file, then at the
 * application id, the schema and the integrity, and only then selects rows. Writer and reader take
 * their connection names from one shared counter.
 */
#include "accountsets/SeedFile.h"

#include "platform/db/Database.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

namespace accountsets {

namespace {

// Atomic, so that concurrent callers draw different numbers; relaxed order is enough because
// nothing else depends on the counter.
QAtomicInt serial;

// Qt keeps connections by name for the whole process, and adding one under a name in use replaces
// the earlier one. The names run seedfile_0, seedfile_1 and so on.
QString connectionName()
{
    return QStringLiteral("seedfile_%1").arg(serial.fetchAndAddRelaxed(1));
}

// Splits one row at unescaped bars and decodes the escapes.
QVariantList splitRow(const QString& line)
{
    // The row a\|b|\N| gives three values: "a|b", a null and an empty one.
    QVariantList values;
    QString current;
    bool isNull = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash that ends the line has nothing to escape and falls through as an ordinary
        // character.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar n = line.at(++i);
            if (n == QLatin1Char('N'))
                isNull = true;
            else if (n == QLatin1Char('n'))
                current += QLatin1Char('\n');
            else
                current += n;
            continue;
        }
        if (c == QLatin1Char('|')) {
            // A \N anywhere in a value makes the whole value null, whatever text stands beside it.
            // Trimming comes after decoding, so a decoded line break at either end goes too.
            values << (isNull ? QVariant() : QVariant(current.trimmed()));
            current.clear();
            isNull = false;
            continue;
        }
        current += c;
    }
    // The last value has no bar after it and is added here, so n unescaped bars give n + 1 values.
    values << (isNull ? QVariant() : QVariant(current.trimmed()));
    return values;
}

// Empty text becomes null for the number and datetime types but stays an empty string for other
// text. Images are held as base64 in the text and become raw bytes. A null, or a value without a
// column, passes unchanged.
QVariant typed(const QVariant& text, const CatalogColumn* column)
{
    if (text.isNull() || !column)
        return text;
    const QString value = text.toString();
    const QString& type = column->LX;
    if (type == QLatin1String("int") || type == QLatin1String("identity"))
        return value.isEmpty() ? QVariant() : QVariant(value.toLongLong());
    if (type == QLatin1String("numeric"))
        return value.isEmpty() ? QVariant() : QVariant(value.toDouble());
    if (type == QLatin1String("image"))
        return QByteArray::fromBase64(value.toLatin1());
    if (type == QLatin1String("datetime") && value.isEmpty())
        return QVariant();
    return value;
}

}  // namespace

SeedRows parseSeedText(const QString& text, const QString& table, const QString& source)
{
    SeedRows seed;
    seed.table = table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // The trimmed copy serves the blank, comment and header tests; rows are split from the
        // untouched line, since splitRow trims each value itself.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // An empty column list means the header is still to come, so the first line that is
        // neither blank nor a comment must be it. "columns = A | B" gives A and B.
        if (seed.columns.isEmpty()) {
            if (!line.startsWith(QLatin1String("columns")) || !line.contains(QLatin1Char('=')))
                throw CatalogError(QStringLiteral("%1 第%2行: 第一行应为 columns = ...").arg(source).arg(i + 1));
            for (const QString& name : line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char('|')))
                seed.columns << name.trimmed();
            continue;
        }
        const QVariantList values = splitRow(lines.at(i));
        // Values are matched to columns by index from here on, so a row of any other length is
        // refused with its line number, counted from 1.
        if (values.size() != seed.columns.size())
            throw CatalogError(QStringLiteral("%1 第%2行: 应有%3个值，实有%4个")
                                   .arg(source).arg(i + 1).arg(seed.columns.size()).arg(values.size()));
        seed.rows << values;
    }
    // Reached without columns when the text holds nothing but blank lines and comments.
    if (seed.columns.isEmpty())
        throw CatalogError(QStringLiteral("%1: 没有 columns 行").arg(source));
    return seed;
}

void writeSeedFile(const QString& path, const SeedRows& seed, const CatalogTable& definition)
{
    // The file is built anew: SQLite would open an existing one, and creating a table it already
    // holds would fail.
    QFile::remove(path);
    db::Database file(connectionName());
    file.open(db::ConnectionSettings::sqliteFile(path, true));
    // With a rollback journal the finished file stands alone, without the -wal and -shm companions
    // of write-ahead mode.
    file.exec(QStringLiteral("pragma journal_mode=DELETE"));
    file.exec(QStringLiteral("pragma application_id=%1").arg(SeedApplicationId));
    // Runs parallel to seed.columns, so value i of a row is typed by columns[i].
    QList<const CatalogColumn*> columns;
    QStringList declared;
    for (const QString& name : seed.columns) {
        const CatalogColumn* column = definition.column(name);
        if (!column)
            throw CatalogError(QStringLiteral("%1: 表%2没有列%3").arg(QFileInfo(path).fileName(), seed.table, name));
        columns << column;
        declared << column->MC;
    }
    file.exec(QStringLiteral("create table %1(%2)").arg(definition.TableName, declared.join(QLatin1Char(','))));
    // Two columns A and B of table T give "insert into T(A,B) values(?,?)"; the values themselves
    // are bound, not pasted in.
    const QString insert = QStringLiteral("insert into %1(%2) values(%3)")
                               .arg(definition.TableName, declared.join(QLatin1Char(',')),
                                    QStringList(declared.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    // One transaction around all rows spares SQLite a separate commit to disk for each insert.
    db::Transaction t(file);
    for (const QVariantList& row : seed.rows) {
        QVariantList values;
        for (int i = 0; i < row.size(); ++i)
            values << typed(row.at(i), columns.at(i));
        file.exec(insert, values);
    }
    t.commit();
    file.close();
}

namespace {

// A read-only connection of its own to one seed file, removed with it.
class SeedConnection {
public:
    explicit SeedConnection(const QString& path) : m_name(connectionName())
    {
        // The handle stays local and later access goes by name, because Qt wants no handle left
        // when a connection is removed.
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        sql.setDatabaseName(path);
        sql.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!sql.open())
            throw std::runtime_error(sql.lastError().text().toStdString());
        // Bounds what an expression in the file can make, and how long anything runs.
        const QVariant handle = sql.driver()->handle();
        // The driver hands out its engine handle inside a QVariant; the type name is compared
        // first because the cast below is only valid for a sqlite3 pointer.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            sqlite3* engine = *static_cast<sqlite3* const*>(handle.constData());
            // 16 << 20 is 16777216 bytes, the most one string, blob or row may take on this
            // connection.
            sqlite3_limit(engine, SQLITE_LIMIT_LENGTH, MaxValueLength);
            // Started once and never restarted, so the 5000 ms cover all statements of the
            // connection together, not each one.
            m_deadline.start();
            // SQLite calls back about every 10000 virtual machine steps, and a nonzero answer
            // interrupts the running statement. It keeps the address of m_deadline, so the object
            // must stay where it is, which the deleted copies ensure.
            sqlite3_progress_handler(engine, 10000, &SeedConnection::pastDeadline, &m_deadline);
        }
    }
    ~SeedConnection()
    {
        // The temporary handle is gone at the end of this statement, before removeDatabase drops
        // the name.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    SeedConnection(const SeedConnection&) = delete;
    SeedConnection& operator=(const SeedConnection&) = delete;

    // Throws the driver's error text when preparing or running fails; a failed prepare skips the
    // run. Values are bound in order to the "?" marks.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.setForwardOnly(true);
        bool ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (!ok)
            throw std::runtime_error(query.lastError().text().toStdString());
        return query;
    }

private:
    static constexpr int MaxValueLength = 16 << 20;
    static constexpr qint64 MaxReadMs = 5000;

    static int pastDeadline(void* timer)
    {
        return static_cast<QElapsedTimer*>(timer)->elapsed() > MaxReadMs ? 1 : 0;
    }

    QString m_name;
    QElapsedTimer m_deadline;
};

// Doubles inner quotes, so a"b becomes "a""b". Column names come out of the file and go into SQL
// text, hence the quoting.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Without a definition the file's own columns are all taken; with one, columns the catalog does
// not name are left out and the result holds just those found in the file.
SeedRows readSeed(const QString& path, const QString& table, const CatalogTable* definition)
{
    const QString name = QFileInfo(path).fileName();
    auto refuse = [&](const QString& why) {
        return CatalogError(QStringLiteral("%1: %2").arg(name, why));
    };
    const QString notOurs = QStringLiteral("不是本系统的数据文件");
    // The signature is 15 characters and a zero byte; the explicit length 16 keeps that zero in
    // the comparison.
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly) || raw.read(16) != QByteArray("SQLite format 3\0", 16))
        throw refuse(notOurs);
    if (raw.size() > MaxSeedFileSize)
        throw refuse(QStringLiteral("文件太大，不是本系统的数据文件"));
    raw.close();

    SeedRows seed;
    seed.table = table;
    try {
        // Declared before the queries, so they are destroyed first and the connection is removed
        // with none left on it.
        const SeedConnection file(path);
        // Nothing in the file's schema runs functions that are not harmless.
        file.exec(QStringLiteral("pragma trusted_schema=off"));
        // A SQLite file on which no id was set reports 0 and is refused here.
        QSqlQuery id = file.exec(QStringLiteral("pragma application_id"));
        if (!id.next() || id.value(0).toInt() != SeedApplicationId)
            throw refuse(notOurs);
        // The sql column is null for automatic indexes, hence coalesce; trim and upper let the
        // virtual table test below compare a plain prefix.
        QSqlQuery schema = file.exec(QStringLiteral(
            "select type, name, upper(trim(coalesce(sql, ''))) from sqlite_master"));
        bool found = false;
        while (schema.next()) {
            const QString type = schema.value(0).toString();
            // One trigger or view anywhere refuses the file, even if it has nothing to do with the
            // wanted table.
            if (type == QLatin1String("trigger") || type == QLatin1String("view"))
                throw refuse(QStringLiteral("含有触发器或视图，不是本系统的数据文件"));
            if (type == QLatin1String("table") &&
                schema.value(1).toString().compare(table, Qt::CaseInsensitive) == 0) {
                if (schema.value(2).toString().startsWith(QLatin1String("CREATE VIRTUAL")))
                    throw refuse(notOurs);
                found = true;
            }
        }
        if (!found)
            throw refuse(QStringLiteral("没有表%1").arg(table));
        // hidden: 0 an ordinary column, 1 hidden, 2 and 3 generated.
        QSqlQuery columns = file.exec(QStringLiteral("select name, hidden from pragma_table_xinfo(?)"),
                                      {table});
        while (columns.next()) {
            const QString column = columns.value(0).toString();
            if (columns.value(1).toInt() != 0)
                throw refuse(QStringLiteral("表%1的列%2是计算列").arg(table, column));
            if (!definition || definition->column(column))
                seed.columns << column;
        }
        if (seed.columns.isEmpty())
            throw refuse(QStringLiteral("表%1没有可读的列").arg(table));
        // Checked after the schema: the check evaluates what the columns declare.
        QSqlQuery check = file.exec(QStringLiteral("pragma quick_check"));
        // quick_check answers a sound file with the single row "ok"; any other first row describes
        // damage.
        if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
            throw refuse(QStringLiteral("文件已损坏"));
        QStringList selected;
        for (const QString& column : seed.columns)
            selected << quoted(column);
        // Selected in the order of seed.columns, so position i in a row belongs to column i.
        QSqlQuery rows = file.exec(QStringLiteral("select %1 from %2")
                                       .arg(selected.join(QLatin1Char(',')), quoted(table)));
        const int count = int(seed.columns.size());
        while (rows.next()) {
            QVariantList values;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values << rows.value(i);
            seed.rows << values;
        }
        // next() returns false both at the end and on a failure; only the error tells a full read
        // from one cut short.
        if (rows.lastError().isValid())
            throw refuse(rows.lastError().text());
    } catch (const CatalogError&) {
        // These already name the file and would be wrapped a second time by the handler below.
        throw;
    } catch (const std::exception& e) {
        // "interrupted" is SQLite's text for a statement stopped by the progress handler, so it is
        // reported as a timeout.
        if (QString::fromLocal8Bit(e.what()).contains(QLatin1String("interrupted")))
            throw refuse(QStringLiteral("读取超时，不是本系统的数据文件"));
        throw refuse(QStringLiteral("文件不能读取：%1").arg(QString::fromLocal8Bit(e.what())));
    }
    return seed;
}

}  // namespace

SeedRows readSeedFile(const QString& path, const QString& table)
{
    return readSeed(path, table, nullptr);
}

SeedRows readSeedFile(const QString& path, const CatalogTable& definition)
{
    return readSeed(path, definition.TableName, &definition);
}

}  // namespace accountsets
