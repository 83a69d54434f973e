#include "accountsets/SeedFile.h"

#include "platform/db/Database.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace accountsets {

namespace {

QAtomicInt serial;

QString connectionName()
{
    return QStringLiteral("seedfile_%1").arg(serial.fetchAndAddRelaxed(1));
}

// Splits one row at unescaped bars and decodes the escapes.
QVariantList splitRow(const QString& line)
{
    QVariantList values;
    QString current;
    bool isNull = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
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
            values << (isNull ? QVariant() : QVariant(current.trimmed()));
            current.clear();
            isNull = false;
            continue;
        }
        current += c;
    }
    values << (isNull ? QVariant() : QVariant(current.trimmed()));
    return values;
}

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
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (seed.columns.isEmpty()) {
            if (!line.startsWith(QLatin1String("columns")) || !line.contains(QLatin1Char('=')))
                throw CatalogError(QStringLiteral("%1 第%2行: 第一行应为 columns = ...").arg(source).arg(i + 1));
            for (const QString& name : line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char('|')))
                seed.columns << name.trimmed();
            continue;
        }
        const QVariantList values = splitRow(lines.at(i));
        if (values.size() != seed.columns.size())
            throw CatalogError(QStringLiteral("%1 第%2行: 应有%3个值，实有%4个")
                                   .arg(source).arg(i + 1).arg(seed.columns.size()).arg(values.size()));
        seed.rows << values;
    }
    if (seed.columns.isEmpty())
        throw CatalogError(QStringLiteral("%1: 没有 columns 行").arg(source));
    return seed;
}

void writeSeedFile(const QString& path, const SeedRows& seed, const CatalogTable& definition)
{
    QFile::remove(path);
    db::Database file(connectionName());
    file.open(db::ConnectionSettings::sqliteFile(path, true));
    file.exec(QStringLiteral("pragma journal_mode=DELETE"));
    file.exec(QStringLiteral("pragma application_id=%1").arg(SeedApplicationId));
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
    const QString insert = QStringLiteral("insert into %1(%2) values(%3)")
                               .arg(definition.TableName, declared.join(QLatin1Char(',')),
                                    QStringList(declared.size(), QStringLiteral("?")).join(QLatin1Char(',')));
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

SeedRows readSeedFile(const QString& path, const QString& table)
{
    const QString name = QFileInfo(path).fileName();
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly) || raw.read(16) != QByteArray("SQLite format 3\0", 16))
        throw CatalogError(QStringLiteral("%1: 不是本系统的数据文件").arg(name));
    raw.close();
    SeedRows seed;
    seed.table = table;
    db::Database file(connectionName());
    try {
        file.open(db::ConnectionSettings::sqliteFile(path));
        if (file.scalar(QStringLiteral("pragma application_id")).toInt() != SeedApplicationId)
            throw CatalogError(QStringLiteral("%1: 不是本系统的数据文件").arg(name));
        QSqlQuery rows = file.exec(QStringLiteral("select * from %1")
                                       .arg(file.hasTable(table) ? table : QStringLiteral("\"\"")));
        const QSqlRecord record = rows.record();
        for (int i = 0; i < record.count(); ++i)
            seed.columns << record.fieldName(i);
        while (rows.next()) {
            QVariantList values;
            for (int i = 0; i < record.count(); ++i)
                values << rows.value(i);
            seed.rows << values;
        }
    } catch (const db::Error& e) {
        throw CatalogError(QStringLiteral("%1: %2").arg(name, e.text()));
    }
    return seed;
}

}  // namespace accountsets
