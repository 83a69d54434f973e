/*
 * Writes, checks and restores backups of an account set by each engine's own means: "vacuum into"
 * and the online backup API for SQLite, pg_dump and pg_restore for PostgreSQL. A backup grows in a
 * ".part" file beside its target and takes the final name only when complete. A restore checks the
 * file first, then either overwrites the open SQLite database in one transaction or fills a second
 * PostgreSQL database and swaps the names. Failures are thrown as db::Error, and progress is
 * reported as -1 where no percentage can be computed.
 */
#include "accountsets/DatabaseBackup.h"

#include "accountsets/AccountSetCreation.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>

namespace accountsets {

namespace {

const QString backupAction = QStringLiteral("数据备份");
const QString restoreAction = QStringLiteral("数据恢复");

// The tables every account set has; a file without them is no backup of one.
const QStringList expectedTables = {QStringLiteral("GG_XTBL"), QStringLiteral("GG_LOG_BF"),
                                    QStringLiteral("GG_TB_ZB")};

// Numbers the server connections of PostgreSQL restores, so that each gets a connection name of
// its own: restore_server_0, then restore_server_1.
QAtomicInt serial;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void report(const Progress& progress, const QString& step, int percent)
{
    if (progress)
        progress(step, percent);
}

db::Error cannotWrite(const QString& action, const QString& path)
{
    return db::Error(action, QStringLiteral("无法写入%1").arg(shown(path)));
}

db::Error diskFull(const QString& action, const QString& path)
{
    return db::Error(action, QStringLiteral("磁盘已满，无法写入%1").arg(shown(path)));
}

// Writes the file's data to the disk before it takes its final name.
void syncFile(const QString& path, const QString& action)
{
    QFile file(path);
    // Opened for reading as well because a plain write-only open would truncate the finished
    // backup.
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        throw cannotWrite(action, path);
}

void renameOver(const QString& from, const QString& to, const QString& action)
{
    // POSIX rename replaces an existing target in one step, so the name refers either to the older
    // backup or to the complete new one. It works only within one file system, which is why the
    // source has to lie in the target's folder.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(from);
        throw cannotWrite(action, to);
    }
}

// Answers fewer bytes for a short file and none for an unreadable one; the callers' startsWith
// test then fails in both cases.
QByteArray fileHead(const QString& path, int size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

// A PostgreSQL password for the tools, in a temporary file only the user can read.
class PasswordFile {
public:
    explicit PasswordFile(const QString& password)
    {
        if (password.isEmpty())
            return;
        m_file.setFileTemplate(QDir::temp().filePath(QStringLiteral("pgpass-XXXXXX")));
        if (!m_file.open())
            throw db::Error(QStringLiteral("连接数据库"), QStringLiteral("无法建立临时文件"));
        // The PostgreSQL client library ignores a password file that group or others can access.
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString escaped = password;
        // Backslashes are doubled before colons are escaped; the other way round, the backslash
        // added for a colon would be doubled too. The text a:b\c becomes a\:b\\c.
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char(':'), QStringLiteral("\\:"));
        m_file.write(QStringLiteral("*:*:*:*:%1\n").arg(escaped).toUtf8());
        // The tool opens the file by its name while this object still holds it open, so nothing
        // may remain in the write buffer.
        m_file.flush();
    }
    void apply(QProcessEnvironment& environment) const
    {
        // Without a password an inherited PGPASSFILE is taken out, so the tool does not pick up a
        // file set for something else.
        if (m_file.isOpen())
            environment.insert(QStringLiteral("PGPASSFILE"), m_file.fileName());
        else
            environment.remove(QStringLiteral("PGPASSFILE"));
    }

private:
    QTemporaryFile m_file;
};

// Empty host and user are left out so that the tool's own defaults apply. With --no-password a
// missing password makes the tool fail instead of waiting at a prompt.
QStringList connectionArguments(const db::ConnectionSettings& settings, const QString& database)
{
    QStringList arguments;
    if (!settings.host.isEmpty())
        arguments << QStringLiteral("--host=") + settings.host;
    arguments << QStringLiteral("--port=%1").arg(settings.port);
    if (!settings.user.isEmpty())
        arguments << QStringLiteral("--username=") + settings.user;
    arguments << QStringLiteral("--no-password") << QStringLiteral("--dbname=") + database;
    return arguments;
}

// The first line of a tool's complaint, without the tool's name.
QString toolText(const QByteArray& errors)
{
    // Takes the first line that is not blank and strips two prefixes in turn: "pg_restore: error:
    // input file is too short" becomes "error: input file is too short", then "input file is too
    // short". Answers an empty string when the tool wrote nothing.
    for (QString line : QString::fromLocal8Bit(errors).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0 && line.left(colon).startsWith(QStringLiteral("pg_")))
            line = line.mid(colon + 2);
        if (line.startsWith(QStringLiteral("error: ")))
            line = line.mid(7);
        return line;
    }
    return {};
}

QString damagedText(const QString& file)
{
    return QStringLiteral("备份文件[%1]已损坏或不是本系统的备份文件").arg(shown(file));
}

QString newerBackupText(const QString& file, const QString& program)
{
    return QStringLiteral("备份文件[%1]是用更新版本的PostgreSQL程序备份的，请安装更新版本的%2")
        .arg(shown(file), program);
}

// A tool's complaint told in the system's words; its own text is only logged. `file` is the
// backup file the tool writes or reads.
db::Error toolError(const QString& action, const QString& program, const QString& text,
                    const QString& file)
{
    qWarning().noquote() << program << "failed:" << text;
    const auto says = [&](const char* words) {
        return text.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // The order of the tests matters: "could not write to output file: No space left on device"
    // matches this one and the next, and the full disk is the more useful answer.
    if (says("No space left on device"))
        return diskFull(action, file);
    if (says("output file"))
        return cannotWrite(action, file);
    // Here the backup file is newer than the tool; "version mismatch" below means that the server
    // is.
    if (says("unsupported version"))
        return db::Error(action, newerBackupText(file, program));
    if (says("input file") || says("end of file") || says("magic string") || says("corrupt") ||
        says("uncompress") || says("compressed data"))
        return db::Error(action, damagedText(file));
    if (says("version mismatch"))
        return db::Error(action, QStringLiteral("本机PostgreSQL备份程序(%1)的版本比数据库服务器"
                                                "旧，请安装与服务器相同或更新的版本")
                                     .arg(program));
    // The tool gives only text, so the SQLSTATE for a wrong password, 28P01, is supplied here.
    if (says("password authentication failed"))
        return db::Error::fromEngine(action, text, QStringLiteral("28P01"), {});
    return db::Error::fromEngine(action, text, {}, {});
}

QString cannotStartText(const QString& program)
{
    return QStringLiteral("无法启动%1").arg(program);
}

// Runs a PostgreSQL tool with an argument list (no shell) and answers its output.
QByteArray runTool(const QString& program, const QStringList& arguments,
                   const db::ConnectionSettings& settings, const QString& action,
                   const Progress& progress, const QString& step, const QString& file)
{
    // Declared before the process and therefore destroyed after it: the temporary password file
    // has to exist for as long as the tool may read it.
    PasswordFile password(settings.password);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    password.apply(environment);
    // At least one second, because the client library takes zero as waiting without limit.
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"),
                       QString::number(qMax(1, settings.connectTimeoutSeconds)));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw db::Error(action, cannotStartText(program));
    QByteArray output;
    // Each wait lasts at most 200 ms, so the callback is called about five times a second while
    // the tool runs and the output is gathered along the way.
    while (!process.waitForFinished(200)) {
        output += process.readAllStandardOutput();
        report(progress, step, -1);
    }
    // Picks up what arrived between the last round and the tool's end.
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString text = toolText(process.readAllStandardError());
        // A tool that was killed may leave no message at all.
        if (text.isEmpty())
            throw db::Error(action, QStringLiteral("%1异常结束").arg(program));
        throw toolError(action, program, text, file);
    }
    return output;
}

int vacuumProgress(void* context)
{
    const auto* progress = static_cast<const Progress*>(context);
    (*progress)(QStringLiteral("正在备份数据..."), -1);
    // Zero lets the statement go on; any other value would make SQLite interrupt it.
    return 0;
}

void writeSQLiteBackup(db::Database& live, const QString& part, const QString& target,
                       const Progress& progress)
{
    sqlite3* handle = live.sqliteHandle();
    // SQLite calls the handler about every 100000 virtual machine instructions. The const_cast
    // only satisfies the void* parameter; vacuumProgress turns the pointer back into a const one.
    if (progress)
        sqlite3_progress_handler(handle, 100000, vacuumProgress, const_cast<Progress*>(&progress));
    // The handler holds a pointer to the caller's callback, so it has to be removed on every way
    // out, exceptions included; a later statement on this connection would otherwise use a
    // dangling pointer.
    const auto stopProgress =
        qScopeGuard([handle] { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
    try {
        // SQLite accepts only a missing or empty file as the destination, which is how writeBackup
        // prepares `part`.
        live.exec(QStringLiteral("vacuum into ?"), {part}, backupAction);
    } catch (const db::Error& e) {
        // What fails here is the writing of the backup file, not the database.
        if (e.databaseText().contains(QStringLiteral("database or disk is full")))
            throw diskFull(backupAction, target);
        if (e.databaseText().contains(QStringLiteral("disk I/O error")))
            throw cannotWrite(backupAction, target);
        throw;
    }
}

class SQLiteFile {
public:
    explicit SQLiteFile(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            fail(QStringLiteral("无法打开"));
    }
    ~SQLiteFile() { sqlite3_close_v2(m_handle); }
    SQLiteFile(const SQLiteFile&) = delete;
    SQLiteFile& operator=(const SQLiteFile&) = delete;

    sqlite3* handle() const { return m_handle; }

    // The first column of the first row as text; empty without a row.
    QString text(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(QStringLiteral("无法读取"));
        QString value;
        const int rc = sqlite3_step(statement);
        // The text belongs to the statement, so it is copied before the statement is finalized.
        // Finalizing also comes before the error check, so a failed step leaves no open statement
        // behind.
        if (rc == SQLITE_ROW)
            value =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(QStringLiteral("无法读取"));
        return value;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw db::Error(restoreAction, what + QStringLiteral("：") +
                                           QString::fromUtf8(m_handle ? sqlite3_errmsg(m_handle)
                                                                      : "out of memory"));
    }

    sqlite3* m_handle = nullptr;
};

void checkSQLiteFile(const QString& file)
{
    // The explicit length keeps the zero byte that ends the 16-byte SQLite header; without it the
    // comparison would stop at the text.
    if (!fileHead(file, 16).startsWith(QByteArray("SQLite format 3\0", 16)))
        throw db::Error(restoreAction, damagedText(file));
    try {
        SQLiteFile backup(file);
        if (backup.text("pragma quick_check") != QLatin1String("ok"))
            throw db::Error(restoreAction, damagedText(file));
        // The names are repeated from expectedTables because the result is compared with the size
        // of that list; both have to change together.
        const QString found = backup.text(
            "select count(*) from sqlite_master where type='table' and "
            "upper(name) in ('GG_XTBL','GG_LOG_BF','GG_TB_ZB')");
        if (found.toInt() != expectedTables.size())
            throw db::Error(restoreAction,
                            QStringLiteral("备份文件[%1]不是帐套的备份文件").arg(shown(file)));
    } catch (const db::Error& e) {
        // Messages made above start with this word and pass unchanged, while failures to open or
        // read become the "damaged" message. A new message thrown in the block needs the same
        // beginning to survive.
        if (e.databaseText().startsWith(QStringLiteral("备份文件")))
            throw;
        throw db::Error(restoreAction, damagedText(file));
    }
}

void checkPostgresFile(const QString& file)
{
    // Archives in pg_dump's custom format begin with these five bytes, so a plain SQL script is
    // refused here.
    if (!fileHead(file, 5).startsWith("PGDMP"))
        throw db::Error(restoreAction, damagedText(file));
    QByteArray list;
    try {
        // Listing the contents needs no server, hence the default settings. The absolute path also
        // keeps a file name that starts with a dash from being read as an option.
        list = runTool(QStringLiteral("pg_restore"),
                       {QStringLiteral("--list"), QFileInfo(file).absoluteFilePath()}, {},
                       restoreAction, {}, {}, file);
    } catch (const db::Error& e) {
        // A missing or older tool says nothing of the file.
        const QString program = QStringLiteral("pg_restore");
        // The two cases are recognised by comparing texts, so the thrower and this test have to
        // build them with the same helpers.
        if (e.databaseText() == cannotStartText(program) ||
            e.databaseText() == newerBackupText(file, program))
            throw;
        throw db::Error(restoreAction, damagedText(file));
    }
    const QString toc = QString::fromUtf8(list).toLower();
    // A table's line in the listing reads like "TABLE public gg_xtbl owner". The blanks around the
    // name keep a longer one such as gg_xtbl_old from matching, and lower case makes the
    // comparison independent of the tool's capitals.
    for (const QString& table : expectedTables)
        if (!toc.contains(QStringLiteral(" table public %1 ").arg(table.toLower())))
            throw db::Error(restoreAction,
                            QStringLiteral("备份文件[%1]不是帐套的备份文件").arg(shown(file)));
}

void restoreSQLite(db::Database& live, const QString& file, const Progress& progress)
{
    // This closes and reopens the connection, so it has to come before sqliteHandle(); a handle
    // fetched earlier would no longer be valid.
    refuseRestoreWhileInUse(live);
    SQLiteFile source(file);
    sqlite3* target = live.sqliteHandle();
    // The destination comes first, and SQLite leaves an error of this call in the destination's
    // handle.
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source.handle(), "main");
    if (!backup)
        throw db::Error(restoreAction, QString::fromUtf8(sqlite3_errmsg(target)));
    int rc = SQLITE_OK;
    int busyRounds = 0;
    // Every step writes into the one transaction of the target; it commits with the last page.
    while (true) {
        rc = sqlite3_backup_step(backup, 1024);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The rounds are counted over the whole copy and not reset by a good step: after 100
            // pauses of 100 ms, about ten seconds, the restore gives up.
            if (++busyRounds > 100)
                break;
            QThread::msleep(100);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        // With 5000 pages in all, the first step leaves 3976, which is reported as int(100.0 *
        // 1024 / 5000) = 20 percent.
        const int total = sqlite3_backup_pagecount(backup);
        if (total > 0)
            report(progress, QStringLiteral("正在恢复数据..."),
                   int(100.0 * (total - sqlite3_backup_remaining(backup)) / total));
    }
    // Finishing before the last page was copied rolls the target back, so the current data remain.
    // It also has to happen before `source` closes its handle.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw db::Error(restoreAction, rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                                           ? QStringLiteral("数据库正在被其他程序使用，请稍后再试")
                                           : QString::fromUtf8(sqlite3_errstr(rc)));
    report(progress, QStringLiteral("正在恢复数据..."), 100);
}

void restorePostgres(db::Database& live, const QString& file, const Progress& progress)
{
    const db::ConnectionSettings settings = live.settings();
    // PostgreSQL folds unquoted names to lower case, but a name passed to a tool or compared as
    // text is taken literally, so one spelling is used throughout.
    const QString name = settings.database.toLower();
    db::Database server(QStringLiteral("restore_server_%1").arg(serial.fetchAndAddRelaxed(1)));
    db::ConnectionSettings serverSettings = settings;
    // PostgreSQL can neither rename nor drop the database a session is connected to, so the work
    // is done from the "postgres" database.
    serverSettings.database = QStringLiteral("postgres");
    server.open(serverSettings);

    const QString building = buildingDatabaseName(name);
    // The last five characters give way to the five of "__old", so this name is as long as the
    // building name and meets the same length limit.
    const QString old = building.chopped(5) + QStringLiteral("__old");
    const auto dropBuilding = [&] {
        server.tryExec(QStringLiteral("drop database if exists %1 with (force)").arg(building));
    };
    report(progress, QStringLiteral("正在建立数据库..."), -1);
    // Clears what an interrupted restore may have left. Unlike the tryExec calls, a failure here
    // is thrown, since the database could not be created under that name.
    server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(building), {},
                QStringLiteral("删除数据库"));
    createPostgresDatabase(server, building, false);
    try {
        // The account set stays open and untouched while the second database is filled. The load
        // is one transaction that stops at the first error, and --no-owner spares the server from
        // needing the roles of the backup's origin.
        runTool(QStringLiteral("pg_restore"),
                connectionArguments(settings, building)
                    << QStringLiteral("--single-transaction") << QStringLiteral("--exit-on-error")
                    << QStringLiteral("--no-owner") << QFileInfo(file).absoluteFilePath(),
                settings, restoreAction, progress, QStringLiteral("正在恢复数据..."), file);
    } catch (const db::Error&) {
        dropBuilding();
        throw;
    }

    report(progress, QStringLiteral("正在替换数据库..."), -1);
    // A database with open sessions cannot be renamed, the program's own included. An exit added
    // below this line has to call reopen() first.
    live.close();
    const auto reopen = [&] { live.open(settings); };
    // The server ends the session of the connection just closed a moment later.
    QElapsedTimer waited;
    waited.start();
    // Asks every 50 ms for up to three seconds; a session that is still there afterwards counts as
    // another program's.
    while (otherPostgresSessions(server, name) > 0 && waited.elapsed() < 3000)
        QThread::msleep(50);
    if (otherPostgresSessions(server, name) > 0) {
        dropBuilding();
        reopen();
        throw db::Error(restoreAction, restoreInUseText(name));
    }
    // A leftover of an earlier restore; when it stays, the rename below fails and tells.
    server.tryExec(QStringLiteral("drop database if exists %1 with (force)").arg(old));
    // Both renames in one transaction: a program killed between them must not leave the
    // account set without a database under its name.
    QString error;
    // Keeps the two failures apart: a failed first rename is told as "in use", a failed second one
    // with the server's own text.
    bool inUse = false;
    bool swapped = false;
    // The transaction object ends with this block, before the drops below, because PostgreSQL
    // refuses "drop database" inside a transaction.
    try {
        db::Transaction swap(server);
        if (!server.tryExec(QStringLiteral("alter database %1 rename to %2").arg(name, old), {},
                            &error))
            inUse = true;  // someone connected since the check
        else if (server.tryExec(
                     QStringLiteral("alter database %1 rename to %2").arg(building, name), {},
                     &error)) {
            swap.commit();
            swapped = true;
        }
    } catch (const db::Error& e) {
        error = e.text();
    }
    if (!swapped) {
        // The current data stay as they were.
        dropBuilding();
        reopen();
        throw db::Error(restoreAction, inUse ? restoreInUseText(name) : error);
    }
    // The former data go only after the swap is committed. A failure here is tolerated: it leaves
    // a surplus database, which the next restore tries to drop before its renames.
    server.tryExec(QStringLiteral("drop database if exists %1 with (force)").arg(old));
    reopen();
    report(progress, QStringLiteral("正在恢复数据..."), 100);
}

// The file a path names, also when it does not exist yet: its folder with links resolved.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // canonicalFilePath() is empty for a missing file, so only the folder is resolved and the name
    // appended. If /a/link points to /b, a new /a/link/x.bak gives /b/x.bak; when the folder is
    // missing too, the plain absolute path is used.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// A backup replaces only an older backup: never the account set's own database file nor a file
// of another kind that happens to have the name.
void refuseToReplace(db::Database& live, const QString& target)
{
    const QString file = resolved(target);
    if (live.kind() == db::DatabaseKind::SQLite) {
        const QString database = resolved(live.settings().file);
        // SQLite keeps recent changes in these companion files, so overwriting one could damage
        // the database as much as overwriting the main file. For /d/set.db the name /d/set.db-wal
        // is refused too.
        for (const char* companion : {"", "-wal", "-shm", "-journal"})
            if (file == database + QLatin1String(companion))
                throw db::Error(backupAction,
                                QStringLiteral("备份文件[%1]是帐套的数据库文件，不能覆盖")
                                    .arg(shown(target)));
    }
    const QFileInfo existing(target);
    // exists() follows a link and is false when its destination is missing, so links are asked for
    // separately.
    if ((existing.exists() || existing.isSymLink()) &&
        (!existing.isFile() || existing.isSymLink() ||
         existing.suffix().compare(QStringLiteral("bak"), Qt::CaseInsensitive) != 0))
        throw db::Error(backupAction,
                        QStringLiteral("文件[%1]已存在且不是备份文件(*.bak)，不能覆盖")
                            .arg(shown(target)));
}

}  // namespace

void writeBackup(db::Database& live, const QString& target, const Progress& progress)
{
    refuseToReplace(live, target);
    // In the target's own folder, so that the final rename stays within one file system.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    // An empty file first: a folder that cannot be written is told as such, not as the
    // engine's failure to open a database.
    if (QFile empty(part); !empty.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw cannotWrite(backupAction, target);
    report(progress, QStringLiteral("正在备份数据..."), -1);
    try {
        if (live.kind() == db::DatabaseKind::SQLite) {
            writeSQLiteBackup(live, part, target, progress);
        } else {
            runTool(QStringLiteral("pg_dump"),
                    connectionArguments(live.settings(), live.settings().database.toLower())
                        << QStringLiteral("--format=custom") << QStringLiteral("--file=") + part,
                    live.settings(), backupAction, progress, QStringLiteral("正在备份数据..."),
                    target);
        }
        // A backup holds the whole account set, so only its owner may read it; this is done before
        // the file appears under its final name.
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        syncFile(part, backupAction);
    } catch (...) {
        // Catches everything, including what the progress callback may throw. An older backup
        // under the target name is still intact here.
        QFile::remove(part);
        throw;
    }
    renameOver(part, target, backupAction);
    report(progress, QStringLiteral("正在备份数据..."), 100);
}

void checkBackupFile(db::DatabaseKind kind, const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        throw db::Error(restoreAction, QStringLiteral("备份文件[%1]无法读取").arg(shown(file)));
    // The live database's kind decides, not the file's: a PostgreSQL archive offered to an SQLite
    // account set fails at the header test.
    if (kind == db::DatabaseKind::SQLite)
        checkSQLiteFile(file);
    else
        checkPostgresFile(file);
}

void restoreBackup(db::Database& live, const QString& file, const Progress& progress)
{
    // A refused file ends the restore before anything is touched and before the guard below
    // exists. Once past this point the guard runs on failure too, since the connection may have
    // been closed and reopened.
    checkBackupFile(live.kind(), file);
    // The tables read back may differ from those the connections knew.
    const auto forget = qScopeGuard([] { db::Database::schemaChanged(); });
    if (live.kind() == db::DatabaseKind::SQLite)
        restoreSQLite(live, file, progress);
    else
        restorePostgres(live, file, progress);
}

// On return the connection is open again, but for SQLite it is a new one: handles taken before the
// call are void.
void refuseRestoreWhileInUse(db::Database& live)
{
    const db::ConnectionSettings settings = live.settings();
    if (live.kind() == db::DatabaseKind::SQLite) {
        // Another program on the file would go on working on data replaced under it.
        live.close();
        const bool inUse = sqliteFileInUse(settings.file);
        // Reopened before the answer is looked at, so the caller has a working connection whether
        // or not the restore is refused.
        live.open(settings);
        if (inUse)
            throw db::Error(restoreAction, restoreInUseText(shown(settings.file)));
    } else if (otherPostgresSessions(live, settings.database.toLower()) > 0) {
        throw db::Error(restoreAction, restoreInUseText(settings.database.toLower()));
    }
}

QString restoreInUseText(const QString& name)
{
    return QStringLiteral("数据库%1正在被其他程序使用，不能恢复！请先退出使用它的程序。").arg(name);
}

}  // namespace accountsets
