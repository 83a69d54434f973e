/*
 * Builds a new account set database in one go: the tables of a catalog, their indexes, the seed
 * rows and a copy of the catalog itself. The catalog comes from loadCatalogFromDirectory;
 * buildAccountSet runs CreateTable and then InputData on it inside one outer transaction. Both
 * front ends, for SQLite and for PostgreSQL, build under a temporary name, check that nobody uses
 * the database to be replaced, and only then rename. False travels up when the user declines to go
 * on, while failures travel as db::Error, which is the type the front ends catch to clear away the
 * unfinished build.
 */
#include "accountsets/AccountSetCreation.h"

#include "accountsets/SeedFile.h"
#include "accountsets/SeedList.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/Prompter.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cstdio>

namespace accountsets {

namespace {

bool askToContinue(const QString& text)
{
    return ui::askYesNo(text, QStringLiteral("提示"), false);
}

// Writes flags in the form loadCatalogFromDirectory reads back, where "T" is true and "F" turns
// AllowNull off.
QString flagText(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

// Shared by all connections opened here. Only the uniqueness of the number matters, so a relaxed
// increment is enough.
QAtomicInt connectionSerial;

// Qt finds connections by name, and a second one under the same name would replace the first. The
// serial keeps them apart: the first two calls could give "creation_sqlite_0" and
// "creation_probe_1".
QString connectionName(const char* what)
{
    return QStringLiteral("creation_%1_%2")
        .arg(QLatin1String(what))
        .arg(connectionSerial.fetchAndAddRelaxed(1));
}

// The rows of a seed file; a listed file that is missing or cannot be read stops the creation.
SeedRows seedRows(const QString& file, const CatalogTable& table, bool listed)
{
    const QString purpose = QStringLiteral("导入") + table.TableName;
    const QString shown = QDir::toNativeSeparators(file);
    const QFileInfo info(file);
    if (!info.exists()) {
        if (listed)
            throw db::Error(purpose, QStringLiteral("种子数据文件%1不存在！").arg(shown));
        // An unlisted file may be absent. The empty result has no columns, and InputData passes
        // over the table on that sign.
        return {};
    }
    if (!info.isFile() || !info.isReadable())
        throw db::Error(purpose, QStringLiteral("种子数据文件%1无法读取！").arg(shown));
    // CatalogError is turned into db::Error here because createSQLiteAccountSet and
    // createPostgresAccountSet catch only db::Error when they remove an unfinished build.
    try {
        return readSeedFile(file, table);
    } catch (const CatalogError& e) {
        throw db::Error(purpose, QStringLiteral("种子数据文件%1无法使用：%2").arg(shown, e.text()));
    }
}

// Removes a database together with the side files SQLite keeps next to it. A file that does not
// exist is passed over; the first one that cannot be deleted throws, and those after it stay.
void removeSqliteFiles(const QString& path)
{
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                                path + QStringLiteral("-journal")}) {
        QFile f(file);
        if (f.exists() && !f.remove())
            throw db::Error(QStringLiteral("删除数据库"),
                            QStringLiteral("无法删除%1：%2")
                                .arg(QDir::toNativeSeparators(file), f.errorString()));
    }
}

// Inserts rows into a catalog table by column name; names come from the catalog only.
void insertRows(db::Database& target, const CatalogTable& table, const QStringList& columns,
                const QList<QVariantList>& rows)
{
    // The two lists run in parallel: names.at(n) is filled from position sourceIndex.at(n) of a
    // seed row. With seed columns ID (identity), MC and one unknown to the catalog, sourceIndex is
    // {1}, names is {MC}, and the statement ends in "(MC) values(?)".
    QList<int> sourceIndex;
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        const CatalogColumn* c = table.column(columns.at(i));
        // Row ids are numbered by the database itself.
        if (!c || c->LX == QLatin1String("identity"))
            continue;
        sourceIndex << i;
        names << c->MC;
    }
    // With no column left the statement would be malformed, so such a file loads nothing and
    // raises no error.
    if (names.isEmpty())
        return;
    const QString sql = QStringLiteral("insert into %1(%2) values(%3)")
                            .arg(table.TableName, names.join(QLatin1Char(',')),
                                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    for (const QVariantList& row : rows) {
        QVariantList values;
        // value() gives an invalid QVariant past the end of a row, so a row shorter than the
        // column list does not read out of range.
        for (int i : sourceIndex)
            values << row.value(i);
        target.exec(sql, values, QStringLiteral("导入") + table.TableName);
    }
}

}  // namespace

// Works in two passes: TB_ZB gives the tables, then TB_MX hangs the columns on them. The hash
// finds a table by its upper-case name, so the two sources may differ in case. A hash keeps no
// order, therefore `order` remembers the sequence by ID.
TableCatalog loadCatalogFromDirectory(db::Database& directory)
{
    TableCatalog catalog;
    QHash<QString, CatalogTable> tables;
    QStringList order;
    QSqlQuery zb = directory.exec(QStringLiteral("select * from TB_ZB order by ID"), {},
                                  QStringLiteral("读取表目录"));
    while (zb.next()) {
        CatalogTable t;
        t.ID = zb.value(QStringLiteral("ID")).toString();
        t.TableName = zb.value(QStringLiteral("TableName")).toString();
        t.IsType = zb.value(QStringLiteral("IsType")).toString();
        t.IsUse = zb.value(QStringLiteral("IsUse")).toString() == QLatin1String("T");
        t.IsExecute = zb.value(QStringLiteral("IsExecute")).toString() == QLatin1String("T");
        t.IsEnd = zb.value(QStringLiteral("IsEnd")).toString() == QLatin1String("T");
        t.UpDownFlag = zb.value(QStringLiteral("UpDownFlag")).toString();
        t.BillName = zb.value(QStringLiteral("BillName")).toString();
        t.DisplayName = zb.value(QStringLiteral("DisplayName")).toString();
        order << t.TableName.toUpper();
        tables.insert(t.TableName.toUpper(), t);
    }
    QSqlQuery mx = directory.exec(QStringLiteral("select * from TB_MX order by TableName,XH"), {},
                                  QStringLiteral("读取表目录"));
    while (mx.next()) {
        auto it = tables.find(mx.value(QStringLiteral("TableName")).toString().toUpper());
        // Columns whose table has no row in TB_ZB are dropped without a message.
        if (it == tables.end())
            continue;
        CatalogColumn c;
        c.XH = mx.value(QStringLiteral("XH")).toInt();
        c.MC = mx.value(QStringLiteral("MC")).toString();
        c.LX = mx.value(QStringLiteral("LX")).toString();
        c.KD = mx.value(QStringLiteral("KD")).toInt();
        c.XSW = mx.value(QStringLiteral("XSW")).toInt();
        // The default is the opposite of the flags above: an empty or null value still allows
        // nulls, and only "F" forbids them, whereas IsUse, IsExecute and IsEnd need an exact "T".
        c.AllowNull = mx.value(QStringLiteral("AllowNull")).toString() != QLatin1String("F");
        c.MR = mx.value(QStringLiteral("MR")).toString();
        c.caption = mx.value(QStringLiteral("BZ")).toString();
        it->columns << c;
    }
    // value() hands out a copy, so the tables may go into the catalog only now that their columns
    // are complete.
    for (const QString& name : order)
        catalog.add(tables.value(name));
    return catalog;
}

// Returns false from the middle of the loop without reaching the commit, so the caller must treat
// the target as unfinished. The order matters: indexes and size-matrix columns alter tables that
// have to exist first.
bool CreateTable(db::Database& target, const TableCatalog& catalog, int sizeMatrixColumns)
{
    const DdlStyle style = ddlStyleFor(target.kind());
    // One transaction keeps creation fast; each table is guarded by its own savepoint.
    if (target.kind() == db::DatabaseKind::PostgreSQL)
        target.tryExec(QStringLiteral("create extension if not exists citext"));
    db::Transaction transaction(target);
    for (const CatalogTable& table : catalog.tables()) {
        if (!table.IsUse)
            continue;
        // In a freshly made database there is nothing to drop, so a refusal here is expected and
        // ignored.
        target.tryExec(QStringLiteral("drop table ") + table.TableName);
        QString error;
        // The question is asked only after a failed statement, because && stops at the first false
        // operand. Answering Yes goes on with the next table and leaves this one missing, so
        // loading its seed rows in InputData can fail and ask again.
        if (!target.tryExec(GetSQL(table, style), {}, &error) &&
            !askToContinue(QStringLiteral("创建系统表%1失败！原因：%2继续吗？").arg(table.TableName, error)))
            return false;
    }
    // Index and option statements are helpers for speed: a failing one is skipped without a
    // question, unlike a failing table.
    for (const QString& sql : indexStatements(catalog) + pagingIndexStatements(target.kind()) +
                                  tableOptionStatements(target.kind()))
        target.tryExec(sql);
    CreateSearchIndexes(target);
    {
        // The tables are empty: the text index is made at once. Without it the filters read
        // the tables.
        db::Transaction guard(target);
        try {
            // The guard is committed only after a complete build. On an error it leaves the block
            // uncommitted, which undoes the text index alone and keeps the tables made before it
            // in the outer transaction.
            db::buildTextIndexes(target);
            guard.commit();
        } catch (const db::Error& e) {
            qWarning("text index not made: %s", qPrintable(e.text()));
        }
    }
    // Zero or a negative number adds no size-matrix columns.
    if (sizeMatrixColumns > 0)
        for (const QString& table : sizeMatrixTables())
            for (const QString& sql : sizeMatrixStatements(table, sizeMatrixColumns, style))
                target.tryExec(sql);
    // When called from buildAccountSet this is a nested transaction, so nothing is final until the
    // outer one commits.
    transaction.commit();
    return true;
}

// Can be run again on an existing account set: the statements go through tryExec, so a refusal
// does not end the work. `progress` may be empty, as it is when CreateTable calls, and has to be
// tested before each use.
void CreateSearchIndexes(db::Database& target, const Progress& progress)
{
    // Making an extension needs rights the account set's login may lack.
    if (target.kind() == db::DatabaseKind::PostgreSQL &&
        !target.tryExec(QStringLiteral("create extension if not exists pg_trgm")))
        return;
    const db::Dialect& dialect = target.dialect();
    const QString key = QStringLiteral("BM");
    if (target.kind() == db::DatabaseKind::PostgreSQL) {
        // An older program indexed the lowered texts, which the case-blind test no longer reads:
        // that index is made again over the texts.
        for (const QString& name :
             {QStringLiteral("INDEX_BM_SP_SEARCH"), QStringLiteral("INDEX_BM_WLDW_SEARCH")}) {
            // Index names are written unquoted, and PostgreSQL stores those in lower case; the
            // look-up must therefore use name.toLower(). A count above zero means that the stored
            // definition calls lower().
            const bool lowered =
                target
                    .scalar(QStringLiteral("select count(*) from pg_indexes where indexname=? and "
                                           "indexdef like '%lower(%'"),
                            {name.toLower()})
                    .toInt() > 0;
            if (lowered) {
                if (progress)
                    progress(QStringLiteral("正在建立商品和往来单位的查询索引……"), 0);
                // The name has to be free before the searchIndex statements below run, since an
                // index already there would otherwise stay in its old form.
                target.tryExec(QStringLiteral("drop index ") + name);
            }
        }
    }
    target.tryExec(dialect.searchIndex(
        QStringLiteral("INDEX_BM_SP_SEARCH"), QStringLiteral("BM_SP"), key,
        {key, "TM", "MC", "JP", "SX01", "SX02", "SX03", "SX04", "HWBH"}, {"LB", "QY_FLAG"}));
    target.tryExec(dialect.searchIndex(QStringLiteral("INDEX_BM_WLDW_SEARCH"),
                                       QStringLiteral("BM_WLDW"), key,
                                       {key, "MC", "DZ", "DH", "SJ", "CZ", "JP", "SR"}, {"DWLX"}));
}

// Opens no transaction of its own, so each index that could be made stays even when a later one
// fails.
void AddLaterIndexes(db::Database& target, const Progress& progress)
{
    // An index already there refuses to be made again; that refusal is the normal case.
    for (const QString& sql : laterIndexStatements() + pagingIndexStatements(target.kind()) +
                                  tableOptionStatements(target.kind()))
        target.tryExec(sql);
    CreateSearchIndexes(target, progress);
    try {
        db::buildTextIndexes(target, [&progress](qint64 done, qint64 total) {
            // The product is computed in qint64 and narrowed to int only as a percentage: 150 of
            // 600 gives 25. A total of 0 reports 100 and avoids a division by zero.
            if (progress)
                progress(QStringLiteral("正在建立商品和往来单位的查询索引……"),
                         total > 0 ? int(done * 100 / total) : 100);
            return true;
        });
    } catch (const db::Error& e) {
        // The filters read the tables until the next login builds it.
        ui::warn(QStringLiteral("建立查询索引失败！原因：%1。查询仍可使用，但速度较慢。").arg(e.text()));
    }
}

// Runs after CreateTable, since both the seed rows and the catalog copy need the tables. As there,
// false means that the commit was not reached.
bool InputData(db::Database& target, const TableCatalog& catalog, const QString& shareDataFolder,
               bool demo)
{
    // The later contains() is case-sensitive, so the names in DemoOnlyTables must be spelled as
    // the catalog spells them.
    const QString demoOnly = QString::fromLatin1(DemoOnlyTables);
    const QDir share(shareDataFolder);
    const QSet<QString> listed = readSeedList(shareDataFolder);
    db::Transaction transaction(target);
    for (const CatalogTable& table : catalog.tables()) {
        if (!table.IsUse)
            continue;
        const QString& name = table.TableName;
        // These two tables are filled from the catalog in memory at the end; seed rows for them
        // would come on top of that copy.
        if (name == QLatin1String("GG_TB_ZB") || name == QLatin1String("GG_TB_MX"))
            continue;
        if (!demo && demoOnly.contains(name))
            continue;
        // Read outside the try block below on purpose of effect: a missing or unusable listed file
        // ends the creation with an error, while rows the database refuses lead to a question.
        const SeedRows seed = seedRows(share.filePath(name + QStringLiteral(".dat")), table,
                                       listed.contains(name.toUpper()));
        if (seed.columns.isEmpty())
            continue;
        try {
            db::Transaction guard(target);  // a savepoint: a failed table leaves no rows behind
            insertRows(target, table, seed.columns, seed.rows);
            guard.commit();
        } catch (const db::Error& e) {
            // The guard is already destroyed when this handler runs, so the rows of the failed
            // table are gone before the user is asked. Yes keeps the table empty and goes on.
            if (!askToContinue(
                    QStringLiteral("导入%1失败！原因：%2。继续吗？").arg(name, e.text())))
                return false;
        }
    }

    // The account set's own copy of the whole catalog, also of the tables not in use.
    const QString zb = QStringLiteral(
        "insert into GG_TB_ZB(ID,TableName,IsType,IsExecute,IsEnd,UpDownFlag,BillName,DisplayName)"
        " values(?,?,?,?,?,?,?,?)");
    const QString mx = QStringLiteral(
        "insert into GG_TB_MX(TableName,XH,MC,LX,KD,XSW,AllowNull,MR,BZ) values(?,?,?,?,?,?,?,?,?)");
    // exec throws instead of asking: an account set without its full catalog copy is not accepted.
    for (const CatalogTable& t : catalog.tables())
        target.exec(zb, {t.ID, t.TableName, t.IsType, flagText(t.IsExecute), flagText(t.IsEnd),
                         t.UpDownFlag, t.BillName, t.DisplayName},
                    QStringLiteral("复制表目录"));
    // Column captions return to BZ, the field loadCatalogFromDirectory took them from.
    for (const CatalogTable& t : catalog.tables())
        for (const CatalogColumn& c : t.columns)
            target.exec(mx, {t.TableName, c.XH, c.MC, c.LX, c.KD, c.XSW, flagText(c.AllowNull), c.MR,
                             c.caption},
                        QStringLiteral("复制表目录"));
    transaction.commit();
    return true;
}

// The || stops at the first refusal, so no seed file is read when CreateTable was broken off. The
// transactions inside both calls nest in this one.
bool buildAccountSet(db::Database& target, const AccountSetContent& content)
{
    db::Transaction transaction(target);
    if (!CreateTable(target, content.catalog, content.sizeMatrixColumns) ||
        !InputData(target, content.catalog, content.shareDataFolder, content.demo))
        return false;
    transaction.commit();
    return true;
}

// Finds other users by trying something SQLite permits only to a sole connection. The test has a
// side effect: when it succeeds, the file is left out of WAL mode with its log written back.
bool sqliteFileInUse(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    db::Database probe(connectionName("probe"));
    try {
        probe.open(db::ConnectionSettings::sqliteFile(path));
    } catch (const db::Error& e) {
        // A file that is no database (or a broken one) is nobody's account set.
        return e.databaseText().contains(QStringLiteral("locked"), Qt::CaseInsensitive);
    }
    probe.exec(QStringLiteral("pragma busy_timeout=0"));
    // Leaving WAL mode needs the file to itself: it is refused while any other connection is open.
    return !probe.tryExec(QStringLiteral("pragma journal_mode=delete"));
}

// Goes through four stages: clear old leftovers, build in a side file, check that `path` is free,
// rename. Each way out after the build has begun, other than success, removes the side file, and
// the old account set keeps its name until the rename.
bool createSQLiteAccountSet(const QString& path, const AccountSetContent& content)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw db::Error(QStringLiteral("创建数据库"),
                        QStringLiteral("无法建立文件夹%1").arg(QDir::toNativeSeparators(folder)));
    // Lies in the same folder as `path`, because rename cannot move a file to another file system.
    // For "data/a.db" it is "data/a.db.new".
    const QString building = path + QStringLiteral(".new");
    removeSqliteFiles(building);
    bool built = false;
    try {
        db::Database file(connectionName("sqlite"));
        file.open(db::ConnectionSettings::sqliteFile(building, true));
        built = buildAccountSet(file, content);
        // One self-contained file, its log written back, before it takes the account set's name.
        if (built)
            file.exec(QStringLiteral("pragma journal_mode=delete"), {},
                      QStringLiteral("创建数据库"));
        // The connection must let go of the file before it is renamed or deleted below.
        file.close();
    } catch (const db::Error&) {
        removeSqliteFiles(building);
        throw;
    }
    if (!built) {
        removeSqliteFiles(building);
        return false;
    }
    // Someone may have opened the old file while the new one was built.
    if (sqliteFileInUse(path)) {
        // The finished build is given up rather than kept, so a later attempt starts from the
        // beginning.
        removeSqliteFiles(building);
        throw db::Error(QStringLiteral("创建数据库"),
                        databaseInUseText(QDir::toNativeSeparators(path)));
    }
    // A log left beside the old file must not be applied to the new one.
    for (const QString& log : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                               path + QStringLiteral("-journal")})
        QFile::remove(log);
    // On POSIX systems rename replaces an existing target in one step, so `path` names either the
    // old file or the complete new one. The return value is the only sign of failure.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) !=
        0) {
        removeSqliteFiles(building);
        throw db::Error(QStringLiteral("创建数据库"),
                        QStringLiteral("无法写入%1").arg(QDir::toNativeSeparators(path)));
    }
    return true;
}

// The result depends on the name alone, so the next creation finds and drops what an interrupted
// one left. "Shop1" gives "shop1__new".
QString buildingDatabaseName(const QString& name)
{
    const QString suffix = QStringLiteral("__new");
    const QString lower = name.toLower();
    // PostgreSQL identifiers hold 63 bytes. A name of 58 characters plus the 5 of the suffix just
    // fits; one of 59 goes to the hash form, which is 3 + 32 + 5 = 40 characters long.
    if (lower.size() + suffix.size() <= 63)
        return lower + suffix;
    // MD5 serves only to shorten the name. The prefix is needed because a hex text may start with
    // a digit, which isSafeDatabaseName refuses.
    return QStringLiteral("sk_") +
           QString::fromLatin1(
               QCryptographicHash::hash(lower.toUtf8(), QCryptographicHash::Md5).toHex()) +
           suffix;
}

int otherPostgresSessions(db::Database& server, const QString& name)
{
    return server
        .scalar(QStringLiteral("select count(*) from pg_stat_activity where lower(datname)=lower(?)"
                               " and pid<>pg_backend_pid() and backend_type='client backend'"),
                {name}, QStringLiteral("查找数据库连接"))
        .toInt();
}

// Follows the same stages as the SQLite version, with databases in place of files. `server` stays
// connected to another database throughout, since PostgreSQL neither drops nor renames the one a
// session is connected to.
bool createPostgresAccountSet(db::Database& server, const QString& name, bool replace,
                              const AccountSetContent& content)
{
    // A database name cannot be bound as a parameter and is put into the statements as text, so it
    // is checked before the first of them.
    if (!isSafeDatabaseName(name))
        throw db::Error(
            QStringLiteral("创建数据库"),
            QStringLiteral("数据库名[%1]只能由字母、数字和下划线组成，且不能以数字开头").arg(name));
    const QString building = buildingDatabaseName(name);
    const auto dropBuilding = [&] {
        // tryExec keeps a failed clean-up from taking the place of the error being reported.
        server.tryExec(QStringLiteral("drop database if exists %1 with (force)").arg(building));
    };
    // The leftover of an interrupted creation.
    server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(building), {},
                QStringLiteral("删除数据库"));
    createPostgresDatabase(server, building, false);
    bool built = false;
    try {
        db::Database target(connectionName("postgres"));
        // Same server and login as `server`; only the database differs. The building name is
        // already in lower case, as the server stores it.
        db::ConnectionSettings settings = server.settings();
        settings.database = building;
        target.open(settings);
        built = buildAccountSet(target, content);
        // PostgreSQL refuses to rename a database that still has sessions, so this one has to end
        // first.
        target.close();
    } catch (const db::Error&) {
        dropBuilding();
        throw;
    }
    if (!built) {
        dropBuilding();
        return false;
    }
    if (replace) {
        // Must come before the drop: "with (force)" would end the sessions of other users instead
        // of failing because of them.
        if (otherPostgresSessions(server, name) > 0) {
            dropBuilding();
            throw db::Error(QStringLiteral("创建数据库"), databaseInUseText(name));
        }
        server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(name), {},
                    QStringLiteral("删除数据库"));
    }
    server.exec(QStringLiteral("alter database %1 rename to %2").arg(building, name.toLower()), {},
                QStringLiteral("创建数据库"));
    return true;
}

QString databaseInUseText(const QString& name)
{
    return QStringLiteral("数据库%1正在被其他程序使用，不能重新创建！请先退出使用它的程序。")
        .arg(name);
}

bool isSafeDatabaseName(const QString& name)
{
    // One leading character and up to 62 more make 63 at most. "Shop_1" passes; "1Shop", "my-shop"
    // and an empty name do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

// Both sides are lowered, so "Shop1" finds the database the server stored as shop1.
bool postgresDatabaseExists(db::Database& server, const QString& name)
{
    return server.scalar(QStringLiteral("select count(*) from pg_database where lower(datname)=lower(?)"),
                         {name}, QStringLiteral("查找数据库"))
               .toInt() > 0;
}

// PostgreSQL does not run "create database" inside a transaction, so the caller must have none
// open on `server`. With `replace` the old database is dropped by force, without a look at who is
// connected.
void createPostgresDatabase(db::Database& server, const QString& name, bool replace)
{
    if (!isSafeDatabaseName(name))
        throw db::Error(QStringLiteral("创建数据库"),
                        QStringLiteral("数据库名[%1]只能由字母、数字和下划线组成，且不能以数字开头").arg(name));
    // Unquoted, the server folds the name to lower case; connections must ask for it in lower case.
    if (replace)
        server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(name), {},
                    QStringLiteral("删除数据库"));
    QString error;
    // template0 is required for a locale or encoding that differs from the server's standard
    // template. Any failure leads to the plain statement below, and it is the error of that one
    // that reaches the caller.
    if (!server.tryExec(QStringLiteral("create database %1 encoding 'UTF8' template template0 "
                                       "locale_provider icu icu_locale 'zh' locale 'C.UTF-8'")
                            .arg(name),
                        {}, &error)) {
        // A server without ICU still gets a working database; names then sort by code point.
        server.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name),
                    {}, QStringLiteral("创建数据库"));
    }
}

}  // namespace accountsets
