/*
 * Checks a typed barcode first against the goods table and then against an optional SQLite library
 * whose row can fill in the goods record. CheckBarcode asks the user about a duplicate and reads
 * the library when the entry is accepted; its answer tells the caller whether the barcode still
 * has to be stored. BarcodeLibraryPath turns the setting into the path CheckBarcode expects.
 */
#include "datamodule/BarcodeCheck.h"

#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>
#include <vector>

namespace dm {

namespace {

// A table name cannot be bound as a query parameter and goes into the SQL text itself, so its
// characters are restricted here.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The library row of the barcode as (column, value) pairs; empty when there is none or the
// library cannot be read. The library is opened read-only, so it is never changed.
std::vector<std::pair<QString, QVariant>> libraryRow(const QString& path, const QString& barcode)
{
    std::vector<std::pair<QString, QVariant>> values;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return values;

    // Qt connection names are shared across the process, and adding one already in use replaces
    // that connection; the counter gives each call its own.
    static QAtomicInteger<int> serial;
    const QString connection =
        QStringLiteral("barcode-library-%1").arg(serial.fetchAndAddOrdered(1));
    {
        // The inner block destroys the query and the database handle before removeDatabase(),
        // which Qt requires to happen with no object still using the connection.
        QSqlDatabase library = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        library.setDatabaseName(path);
        library.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (library.open()) {
            QSqlQuery query(library);
            if (query.prepare(QStringLiteral("select * from CodeBar where TM=?"))) {
                query.addBindValue(barcode);
                if (query.exec() && query.next()) {
                    const QSqlRecord record = query.record();
                    for (int i = 0; i < record.count(); ++i)
                        values.emplace_back(record.fieldName(i), query.value(i));
                }
            }
        }
        library.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return values;
}

}  // namespace

// With a bare "goods" the result is programFolder followed by data/goods.db, so programFolder has
// to end with a separator. "D:\lib\codes.mdb" becomes "D:/lib/codes.db".
QString BarcodeLibraryPath(const QString& setting, const QString& programFolder)
{
    QString name = setting.trimmed();
    if (name.isEmpty())
        return {};
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!name.contains(QLatin1Char('/')))
        name = programFolder + QStringLiteral("data/") + name;
    const QFileInfo file(name);
    if (file.suffix().isEmpty())
        name += QStringLiteral(".db");
    else if (file.suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0)
        name = name.left(name.size() - 3) + QStringLiteral("db");
    return name;
}

bool CheckBarcode(db::Database& database, GoodsRow& row, const QString& goodsTable,
                  const QString& barcode, const QString& libraryPath)
{
    if (!isPlainName(goodsTable))
        throw std::invalid_argument("CheckBarcode: not a table name");

    const QString code = row.code();
    // A row without a code skips the duplicate question, since there is no BM by which to exclude
    // the row itself.
    if (!code.isEmpty()) {
        const QString sql =
            QStringLiteral("select BM,MC from %1 where TM=? and BM<>? order by BM").arg(goodsTable);
        QSqlQuery other = database.exec(sql + database.dialect().limit(1), {barcode, code},
                                        QStringLiteral("查找条码"));
        if (other.next()) {
            const QString text = QStringLiteral("该条码已被[%1(%2)]使用，您确信输入正确吗?")
                                     .arg(other.value(1).toString(), other.value(0).toString());
            // True on No tells the caller not to store the barcode; Yes goes on to the library
            // lookup.
            if (!ui::askYesNo(text, QStringLiteral("提示：")))
                return true;
        }
    }

    // Just the length is tested, not whether the characters are digits. Other lengths skip the
    // library and leave storing to the caller.
    if (barcode.size() != 13)
        return false;
    const auto values = libraryRow(libraryPath, barcode);
    if (values.empty())
        return false;
    for (const auto& [name, value] : values) {
        // Library columns unknown to the goods row are passed over, so the two tables need not
        // have the same layout.
        if (row.hasField(name))
            row.setField(name, value);
    }
    return true;
}

}  // namespace dm
