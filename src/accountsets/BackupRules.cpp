/*
 * Backs up the connected account set, keeps a log of the backups in GG_LOG_BF and restores from a
 * backup file. Backup settles name and folder before anything is written, then writes the file,
 * copies it if wanted and adds the log row. Restore checks the chosen file, has automaticBackup
 * save the current data and only then replaces them. The ticks of the log are stored in the table
 * itself, where DeleteTicked reads them back. Backup and Restore tell their failures and answer
 * empty or false, while automaticBackup throws to its caller.
 */
#include "accountsets/BackupRules.h"

#include "accountsets/Flags.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace accountsets {

namespace {

const QString section = QStringLiteral("Backup");
constexpr int maxFileNameBytes = 255;  // NAME_MAX of the file systems in use
constexpr int maxLoggedPath = 255;     // width of GG_LOG_BF.BF_FILE

// A failure of the backup keeps the original's comma.
void backupFailed(const QString& reason)
{
    ui::warn(QStringLiteral("数据备份失败，原因：") + reason);
}

// Gives a folder to which a file name can be appended directly: "D:\bak" becomes "D:/bak/". An
// empty text would become "/", the root, so callers put in the default folder first.
QString withSeparator(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

BackupRules::BackupRules(dm::TFormDM& dm) : m_dm(dm) {}

// A backup through a server's shared folder is offered for PostgreSQL only; for SQLite both
// loadChoices and Backup fall back to a local one.
bool BackupRules::remoteAllowed() const
{
    return m_dm.MainConnection.kind() == db::DatabaseKind::PostgreSQL;
}

BackupChoices BackupRules::loadChoices() const
{
    BackupChoices choices;
    if (const ini::IniFile* ini = m_dm.DefaultIni()) {
        choices.local = ini->ReadBool(section, QStringLiteral("lx0"), true);
        choices.copyToLocal = ini->ReadBool(section, QStringLiteral("lx1"), false);
        choices.serverName = ini->ReadString(section, QStringLiteral("ServerName"), {});
        choices.backupName = ini->ReadString(section, QStringLiteral("BackupName"), {});
        choices.backupPath = ini->ReadString(section, QStringLiteral("BackupPath"), {});
    }
    // Overrides a stored lx0 of false, which may stem from an earlier PostgreSQL account set.
    if (!remoteAllowed())
        choices.local = true;
    return choices;
}

void BackupRules::saveChoices(const BackupChoices& choices)
{
    // Without an ini file the choices are dropped silently, just as loadChoices then returns the
    // defaults.
    ini::IniFile* ini = m_dm.DefaultIni();
    if (!ini)
        return;
    ini->WriteBool(section, QStringLiteral("lx0"), choices.local);
    ini->WriteBool(section, QStringLiteral("lx1"), choices.copyToLocal);
    ini->WriteString(section, QStringLiteral("ServerName"), choices.serverName);
    ini->WriteString(section, QStringLiteral("BackupName"), choices.backupName);
    ini->WriteString(section, QStringLiteral("BackupPath"), choices.backupPath);
}

QString BackupRules::defaultFolder() const
{
    // No separator is added, so ProgramFolder has to end with one: "/opt/app/" gives
    // "/opt/app/backup".
    return m_dm.session().ProgramFolder + QStringLiteral("backup");
}

QString BackupRules::defaultFileName() const
{
    // The date is the session's work date, not today's: account set "Main" with work date 5 March
    // 2024 gives "Main(20240305).bak".
    const dm::Session& s = m_dm.session();
    return s.AccountSetName + QStringLiteral("(") +
           s.WorkDate.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(").bak");
}

QString BackupRules::Backup(const BackupChoices& choices, const QString& typedName,
                            const Progress& progress)
{
    const QString fileName = typedName.trimmed();
    if (fileName.isEmpty()) {
        ui::warn(QStringLiteral("[备份文件名称]还没有填写呢！"));
        return {};
    }
    // The name is a file of the chosen folder, never a path of its own.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
        ui::warn(QStringLiteral("[备份文件名称]不能包含文件夹！"));
        return {};
    }
    // The file is written as "<name>.part" first; a name the file system cannot hold would only
    // fail half-way.
    if (QFile::encodeName(fileName + QStringLiteral(".part")).size() > maxFileNameBytes) {
        // The limit counts bytes, not characters. ".part" takes 5 of the 255, and with UTF-8 names
        // a Chinese character usually takes 3, so the remaining 250 bytes hold 83 of them.
        ui::warn(QStringLiteral("[备份文件名称]太长，请改短一些！"));
        return {};
    }
    QString folder;
    // The database kind is tested again because the choices come from the caller and need not have
    // passed through loadChoices.
    const bool local = choices.local || !remoteAllowed();
    if (local) {
        folder =
            withSeparator(choices.backupPath.trimmed().isEmpty() ? defaultFolder()
                                                                 : choices.backupPath.trimmed());
    } else {
        if (choices.serverName.trimmed().isEmpty()) {
            ui::warn(QStringLiteral("[PostgreSQL服务器名称]还没有填写呢！"));
            return {};
        }
        if (choices.backupName.trimmed().isEmpty()) {
            ui::warn(QStringLiteral("[Backup 目录共享名称]还没有填写呢！"));
            return {};
        }
        // Forms a network path: server "srv" and share "bak" give "//srv/bak/".
        folder = QStringLiteral("//") + choices.serverName.trimmed() + QLatin1Char('/') +
                 choices.backupName.trimmed() + QLatin1Char('/');
    }
    // The folder must already exist, the default one included; unlike automaticBackup, nothing is
    // created here. A share that cannot be reached fails this test too.
    if (!QFileInfo(folder).isDir()) {
        ui::warn(QStringLiteral("备份文件存放位置[") + QDir::toNativeSeparators(folder) +
                 QStringLiteral("]不存在。"));
        return {};
    }
    // This limit counts characters of the full path, while the earlier one counts bytes of the
    // name alone, so a name can pass one and fail the other.
    const QString target = folder + fileName;
    // The log keeps the whole path.
    if (QDir::toNativeSeparators(target).size() > maxLoggedPath) {
        ui::warn(
            QStringLiteral("备份文件的完整路径不能超过%1个字符，请换一个存放位置或改短文件名！")
                .arg(maxLoggedPath));
        return {};
    }
    const dm::Session& s = m_dm.session();
    try {
        // The copy and the log row follow only once the backup is written. If one of them fails,
        // the user is told of a failure and the answer is empty, although the file at the target
        // already exists.
        writeBackup(m_dm.MainConnection, target, progress);
        if (!local && choices.copyToLocal) {
            const QString copy = withSeparator(defaultFolder()) + fileName;
            // canonicalFilePath resolves links and is empty for a missing file. A copy that does
            // not exist yet thus differs from the target, while a share that leads to the local
            // backup folder compares equal and is not copied onto itself.
            if (QFileInfo(copy).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
                QDir().mkpath(defaultFolder());
                // The copy grows under a ".part" name and takes its final name last, so a broken
                // copy never stands there as a finished backup.
                const QString part = copy + QStringLiteral(".part");
                // QFile::copy and QFile::rename do not overwrite. A leftover part file has to go
                // first, and the old copy is removed only after the new one is complete.
                QFile::remove(part);
                if (!QFile::copy(target, part) || (QFile::exists(copy) && !QFile::remove(copy)) ||
                    !QFile::rename(part, copy)) {
                    QFile::remove(part);
                    throw db::Error(
                        QStringLiteral("复制备份文件"),
                        QStringLiteral("无法写入%1").arg(QDir::toNativeSeparators(copy)));
                }
            }
        }
        // Machine and operator are cut to 30 and 20 characters; the path was checked above and
        // goes in whole. The row starts unticked.
        m_dm.MainConnection.exec(
            QStringLiteral("insert into GG_LOG_BF(BF_TIME,BF_FILE,JQH,CZY,XZ) values(?,?,?,?,'F')"),
            {db::dateTimeText(sys::Clock::current().now()), QDir::toNativeSeparators(target),
             s.MachineName.left(30), s.OperatorCode.left(20)},
            QStringLiteral("写入备份日志"));
    } catch (const db::Error& e) {
        backupFailed(e.text());
        return {};
    }
    ui::inform(QStringLiteral("数据备份成功！"));
    return target;
}

RestoreRules::RestoreRules(dm::TFormDM& dm) : m_dm(dm) {}

QList<BackupLogRow> RestoreRules::readLog(bool clearTicks)
{
    // Cleared before the query, so the rows returned are already unticked. This clears the ticks
    // of the whole table, not just those of one window.
    if (clearTicks)
        tickAll(false);
    QList<BackupLogRow> rows;
    // RowID settles the order of backups with the same time.
    QSqlQuery query = m_dm.MainConnection.exec(
        QStringLiteral(
            "select RowID,BF_TIME,BF_FILE,JQH,CZY,XZ from GG_LOG_BF order by BF_TIME,RowID"),
        {}, QStringLiteral("读取备份日志"));
    while (query.next()) {
        BackupLogRow row;
        row.rowId = query.value(0).toLongLong();
        row.time = db::toDateTime(query.value(1));
        row.file = query.value(2).toString();
        row.machine = query.value(3).toString();
        row.operatorCode = query.value(4).toString();
        row.ticked = isTrueFlag(query.value(5));
        rows << row;
    }
    return rows;
}

// The tick goes straight to the table because DeleteTicked works from the stored flags, not from a
// list in memory.
void RestoreRules::tick(qint64 rowId, bool ticked)
{
    m_dm.MainConnection.exec(QStringLiteral("update GG_LOG_BF set XZ=? where RowID=?"),
                             {ticked ? QStringLiteral("T") : QStringLiteral("F"), rowId},
                             QStringLiteral("写入备份日志"));
}

void RestoreRules::tickAll(bool ticked)
{
    m_dm.MainConnection.exec(QStringLiteral("update GG_LOG_BF set XZ=?"),
                             {ticked ? QStringLiteral("T") : QStringLiteral("F")},
                             QStringLiteral("写入备份日志"));
}

QString BackupRules::automaticBackup(const QString& action, const QString& occasion,
                                     const QString& keep, const Progress& progress)
{
    const QString folder = withSeparator(defaultFolder());
    if (!QDir().mkpath(folder))
        throw db::Error(action,
                        QStringLiteral("无法建立文件夹%1").arg(QDir::toNativeSeparators(folder)));
    // Account set "Main" with the occasion "恢复前" on 5 March 2024 at 14:07:09 gives
    // "Main(恢复前20240305140709).bak". The time comes from the clock, not from the work date.
    const QString automatic =
        folder + m_dm.session().AccountSetName + QLatin1Char('(') + occasion +
        sys::Clock::current().now().toString(QStringLiteral("yyyyMMddhhmmss")) +
        QStringLiteral(").bak");
    // The names are exact to the second, so a clash needs a `keep` file with that very name;
    // writing would then destroy the file about to be restored. An empty `keep` skips the test.
    if (!keep.isEmpty() &&
        QFileInfo(automatic).canonicalFilePath() == QFileInfo(keep).canonicalFilePath())
        throw db::Error(action, QStringLiteral("不能用") + occasion +
                                    QStringLiteral("的自动备份文件覆盖它自己"));
    try {
        writeBackup(m_dm.MainConnection, automatic, progress);
    } catch (const db::Error& e) {
        // Rethrown under the caller's action, with the occasion in front, so the message shows
        // that the automatic backup failed and not the action itself.
        throw db::Error(action, occasion + QStringLiteral("的自动备份没有成功：") + e.text());
    }
    return automatic;
}

bool RestoreRules::Restore(const QString& typedFile, const Progress& progress)
{
    // Emptied first, so that a restore refused early does not leave the path of a previous run.
    m_automaticBackup.clear();
    QString file = typedFile.trimmed();
    if (file.isEmpty()) {
        ui::warn(QStringLiteral("请选择备件文件！"));
        return false;
    }
    // Only the working path is changed; the message below shows the file as it was typed.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo::exists(file)) {
        ui::warn(QStringLiteral("备件文件[") + typedFile.trimmed() + QStringLiteral("]不存在！"));
        return false;
    }
    const dm::Session& s = m_dm.session();
    if (!ui::askYesNo(QStringLiteral("执行恢复后，当前数据库[") + s.DatabaseName +
                      QStringLiteral("]的数据将被删除！\r\r您确信要恢复吗?")))
        return false;
    try {
        checkBackupFile(m_dm.MainConnection.kind(), file);
        // Not a long backup for a restore that is refused afterwards.
        refuseRestoreWhileInUse(m_dm.MainConnection);
        // The current data are kept first, so that nothing is lost whatever happens next.
        m_automaticBackup = BackupRules(m_dm).automaticBackup(
            QStringLiteral("数据恢复"), QStringLiteral("恢复前"), file, progress);
        restoreBackup(m_dm.MainConnection, file, progress);
    } catch (const db::Error& e) {
        // m_automaticBackup is not emptied here: if the restore itself failed, it still names the
        // file with the data saved just before.
        ui::warn(QStringLiteral("数据恢复失败！原因：") + e.text());
        return false;
    }
    ui::inform(QStringLiteral("数据恢复成功！"));
    return true;
}

void RestoreRules::DeleteTicked()
{
    if (!ui::askYesNo(QStringLiteral("您确信要删除吗?"), QStringLiteral("提示：")))
        return;
    // Called with false because true would clear the very ticks that are to be worked through.
    const QList<BackupLogRow> rows = readLog(false);
    QStringList kept;
    try {
        // Runs from the newest backup to the oldest, the reverse of the order readLog gives.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            if (!row->ticked)
                continue;
            // The log row goes first and whatever becomes of the file; a file that has to stay is
            // listed for the user at the end.
            m_dm.MainConnection.exec(QStringLiteral("delete from GG_LOG_BF where RowID=?"),
                                     {row->rowId}, QStringLiteral("删除备份日志"));
            QString path = row->file;
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QFileInfo info(path);
            // exists() follows links and is false for one whose target is gone, so links are asked
            // for separately. A file that is simply no longer there is passed over without a
            // message.
            if (!info.exists() && !info.isSymLink())
                continue;
            // The path is text from the table, so only a regular file ending in "bak", in any
            // letter case, is deleted. Folders, links and files with other endings are kept and
            // reported, as is a file that cannot be removed.
            if (!info.isFile() || info.isSymLink() ||
                info.suffix().compare(QStringLiteral("bak"), Qt::CaseInsensitive) != 0 ||
                !QFile::remove(path))
                kept << row->file;
        }
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("删除"), e.text());
        return;
    }
    if (!kept.isEmpty())
        ui::warn(QStringLiteral("以下文件不是备份文件或无法删除，已保留：\r") +
                 kept.join(QStringLiteral("\r")));
}

}  // namespace accountsets
