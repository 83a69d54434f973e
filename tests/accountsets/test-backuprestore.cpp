// Backup and restore of an account set on both engines: a restore gives back exactly the rows
// of the backup, the log of backups included; a bad file is refused before anything changes.
#include "accountsets/BackupFixture.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/TFormZT_Backup.h"
#include "accountsets/TFormZT_Restore.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <csignal>

using accountsets::BackupChoices;
using accountsets::BackupRules;
using accountsets::RestoreRules;
using backuptest::BackupFixture;

namespace {

// Only the start of the question, since the text goes on with the name of the database, which
// differs per engine and run.
const QString restoreQuestionStart = QStringLiteral("执行恢复后，当前数据库[");

// Returns an empty array when the file cannot be opened, so comparing with known non-empty content
// fails instead of passing by accident.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces any content the file had. A failed ASSERT leaves only this helper; the calling test is
// marked as failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Adds helpers for goods and for a successful backup to the fixture that supplies the account set,
// the prompter and the clock.
class BackupRestore : public BackupFixture {
protected:
    // Inserts numbered goods whose values follow from the number: 7 gives code 0007 and price
    // 8.75. Callers pass ranges that do not overlap, so no code is inserted twice.
    void addGoods(int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            database().exec(QStringLiteral("insert into BM_SP(BM,MC,LSJ) values(?,?,?)"),
                            {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("图书%1").arg(i), i * 1.25});
    }

    // Makes a backup that is expected to succeed, scripting its message first. Returns the path of
    // the file, or an empty string if the backup failed.
    QString backUp(const QString& name)
    {
        prompter.expectMessage(QStringLiteral("数据备份成功！"));
        BackupRules rules(*module);
        return rules.Backup(rules.loadChoices(), name);
    }
};

TEST_P(BackupRestore, RestoreGivesBackExactlyTheRowsOfTheBackupWithItsLog)
{
    addGoods(1, 50);
    // A null name must come back as null, not as an empty string.
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('N1',null)"));
    // The length is given because the data begin with a zero byte, at which a plain string would
    // end. The 12 bytes are 3 binary ones, 8 of text and the literal's closing zero.
    database().exec(QStringLiteral("insert into SP_PIC(SPBM,PIC) values(?,?)"),
                    {QStringLiteral("0001"), QByteArray("\x00\x01\xff picture", 12)});
    database().exec(
        QStringLiteral("insert into GG_CXSD(XH,QSSJ,JZSJ,ZK,QY_FLAG) values(1,?,?,95,'T')"),
        {QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("2026-12-31 20:00:00")});
    const QString first = backUp(QStringLiteral("first.bak"));
    ASSERT_FALSE(first.isEmpty());
    // Taken between the two backups, so it already contains the log row of the first one but not
    // that of the second.
    const QStringList before = snapshot();
    // One hour later, so the two backups do not share a time.
    clock.advance(3600);
    const QString second = backUp(QStringLiteral("second.bak"));
    ASSERT_TRUE(QFileInfo(second).isFile());
    // A backup holds the account set's data, so neither the group nor others may read the file.
    EXPECT_EQ(QFileInfo(second).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_LOG_BF")).toInt(), 2);

    // One change of each sort, an update, a delete, inserts and an emptied table, so a restore
    // that merely added rows would be caught.
    database().exec(QStringLiteral("update BM_SP set MC='改过' where BM='0002'"));
    database().exec(QStringLiteral("delete from BM_SP where BM='0003'"));
    addGoods(100, 5);
    database().exec(QStringLiteral("delete from SP_PIC"));

    prompter.expectMessageContaining(restoreQuestionStart, ui::Yes, QStringLiteral("提示"));
    prompter.expectMessage(QStringLiteral("数据恢复成功！"));
    RestoreRules rules(*module);
    ASSERT_TRUE(rules.Restore(second));
    // The log of the restored data: the rows that existed when the backup was made.
    EXPECT_EQ(snapshot(), before);
    const auto log = rules.readLog();
    // Two rows existed before the restore, but the second was logged after its copy had been made,
    // so the restored log holds only the first.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.front().file, QDir::toNativeSeparators(first));
    // The data replaced were kept in an automatic backup first.
    EXPECT_TRUE(QFileInfo(rules.automaticBackup()).isFile());
    EXPECT_TRUE(rules.automaticBackup().contains(QStringLiteral("恢复前")));
}

TEST_P(BackupRestore, ABadBackupFileIsRefusedAndTheDataStay)
{
    addGoods(1, 20);
    const QString good = backUp(QStringLiteral("good.bak"));
    const QByteArray bytes = readAll(good);
    const QString truncated = QDir(backupFolder()).filePath(QStringLiteral("truncated.bak"));
    // Half a file still starts like a genuine backup, so looking at the beginning alone would not
    // reveal it.
    writeFile(truncated, bytes.left(bytes.size() / 2));
    QByteArray flipped = bytes;
    // Inverts up to 4096 bytes from one third of the file onwards, leaving its beginning and
    // length intact. The second condition keeps the index inside a short file.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 4096 && i < bytes.size(); ++i)
        flipped[i] = char(~flipped[i]);
    const QString damaged = QDir(backupFolder()).filePath(QStringLiteral("damaged.bak"));
    writeFile(damaged, flipped);
    const QString text = QDir(backupFolder()).filePath(QStringLiteral("text.bak"));
    writeFile(text, "not a backup at all");
    const QString empty = QDir(backupFolder()).filePath(QStringLiteral("empty.bak"));
    writeFile(empty, {});
    // Rows added after the good backup make the current data differ from it, so a restore that
    // went through by mistake would show in the snapshot.
    addGoods(50, 3);
    const QStringList current = snapshot();

    for (const QString& file : {truncated, damaged, text, empty}) {
        SCOPED_TRACE(file.toStdString());
        // The question comes before the file is examined, so even an empty file is asked about
        // first.
        prompter.expectMessageContaining(restoreQuestionStart, ui::Yes);
        prompter.expectMessageContaining(QStringLiteral("数据恢复失败！原因："));
        // A new object per file, so automaticBackup cannot hold a path from an earlier round.
        RestoreRules rules(*module);
        EXPECT_FALSE(rules.Restore(file));
        EXPECT_TRUE(rules.automaticBackup().isEmpty()) << "refused before anything was done";
        EXPECT_EQ(snapshot(), current);
    }
}

TEST_P(BackupRestore, ABackupOfTheOtherEngineIsRefused)
{
    const QString foreign = QDir(backupFolder()).filePath(QStringLiteral("foreign.bak"));
    // The opening bytes of the other engine's format: a pg_dump archive for SQLite, a SQLite
    // header for PostgreSQL. The lengths are explicit because both contain a zero byte that has to
    // be written.
    writeFile(foreign, GetParam() == db::DatabaseKind::SQLite
                           ? QByteArray("PGDMP\x01\x0e\x00", 8)
                           : QByteArray("SQLite format 3\0", 16));
    prompter.expectMessageContaining(restoreQuestionStart, ui::Yes);
    prompter.expectMessageContaining(QStringLiteral("数据恢复失败！原因：备份文件"));
    EXPECT_FALSE(RestoreRules(*module).Restore(foreign));
}

TEST_P(BackupRestore, AnsweringNoOrAMissingFileChangesNothing)
{
    const QString file = backUp(QStringLiteral("b.bak"));
    addGoods(1, 2);
    // Scripted in the order of the three calls below. Blanks count as no file, a missing file is
    // reported without the question, and only the real one is asked about.
    prompter.expectMessage(QStringLiteral("请选择备件文件！"));
    prompter.expectMessage(QStringLiteral("备件文件[nowhere.bak]不存在！"));
    prompter.expectMessageContaining(restoreQuestionStart, ui::No);
    RestoreRules rules(*module);
    EXPECT_FALSE(rules.Restore(QStringLiteral("  ")));
    EXPECT_FALSE(rules.Restore(QStringLiteral("nowhere.bak")));
    EXPECT_FALSE(rules.Restore(file));
    // Both goods were added after the backup, so they would be gone if any of the three calls had
    // restored it.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 2);
}

TEST_P(BackupRestore, ARestoreRefusedForAnotherProgramTakesNoAutomaticBackup)
{
    addGoods(1, 2);
    const QString file = backUp(QStringLiteral("b.bak"));
    addGoods(10, 1);
    db::Database other(testsupport::nextConnectionName("other_program"));
    other.open(database().settings());
    // Reading through the second connection confirms that it is really at work on the database;
    // SQLite opens its file only when it is first needed.
    ASSERT_EQ(other.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 3);
    const db::ConnectionSettings& settings = database().settings();
    // The refusal names the database as the user knows it: the file path for SQLite, the name in
    // lower case for PostgreSQL.
    const QString name = GetParam() == db::DatabaseKind::SQLite
                             ? QDir::toNativeSeparators(settings.file)
                             : settings.database.toLower();
    prompter.expectMessageContaining(restoreQuestionStart, ui::Yes);
    prompter.expectMessage(QStringLiteral("数据恢复失败！原因：") +
                           accountsets::restoreInUseText(name));
    RestoreRules rules(*module);
    EXPECT_FALSE(rules.Restore(file));
    EXPECT_TRUE(rules.automaticBackup().isEmpty());
    // The folder listing confirms it independently of what the rules object reports: nothing was
    // added beside the original backup.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), QStringList{QStringLiteral("b.bak")});
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 3);
}

TEST_P(BackupRestore, AFailedBackupKeepsTheOlderFileOfThatName)
{
    const QString file = backUp(QStringLiteral("same.bak"));
    const QByteArray older = readAll(file);
    // The new copy cannot be written: its working name is taken by a folder.
    QDir().mkpath(file + QStringLiteral(".part/x"));
    // The folder in the way is not empty, so it cannot be cleared by a plain remove, and the
    // backup has to stop there.
    prompter.expectMessageContaining(QStringLiteral("数据备份失败，原因："));
    BackupRules rules(*module);
    EXPECT_TRUE(rules.Backup(rules.loadChoices(), QStringLiteral("same.bak")).isEmpty());
    // The copy is written under the .part name first, so a failure at that stage leaves the
    // finished file as it was.
    EXPECT_EQ(readAll(file), older);
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_LOG_BF")).toInt(), 1)
        << "a failed backup leaves no log row";
}

TEST_P(BackupRestore, AFileThatCannotBeWrittenIsToldAsSuch)
{
    const QString target = QDir(backupFolder()).filePath(QStringLiteral("blocked.bak"));
    QDir().mkpath(target + QStringLiteral(".part/x"));
    // The full text is compared: it must name the file the user asked for, not the working name
    // with .part.
    prompter.expectMessage(QStringLiteral("数据备份失败，原因：无法写入") +
                           QDir::toNativeSeparators(target));
    BackupRules rules(*module);
    EXPECT_TRUE(rules.Backup(rules.loadChoices(), QStringLiteral("blocked.bak")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The backup file outgrows what its disk takes (a file-size limit, as on a FAT32 stick):
// told as the backup file that cannot be written, not as a fault of the database.
TEST_P(BackupRestore, ABackupTooLargeForItsDiskIsToldWithTheBackupFile)
{
    // 40 pictures of 8000 bytes make 320,000 bytes, which puts the SQLite copy well above the
    // limit set below.
    if (GetParam() == db::DatabaseKind::SQLite)
        for (int i = 0; i < 40; ++i)
            database().exec(QStringLiteral("insert into SP_PIC(SPBM,PIC) values(?,?)"),
                            {QString::number(i), QByteArray(8000, char(i))});
    // Made before the limit is set, so a complete older file exists whose survival can be checked.
    const QString older = backUp(QStringLiteral("full.bak"));
    const QByteArray olderBytes = readAll(older);
    // Files this process writes end at 100,000 bytes, in the middle of a page.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when the limit is exceeded; ignored, it lets the
    // write fail with an error that can be reported.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Set up before the limit is lowered, so limit and signal handling are put back even when an
    // ASSERT leaves the test early. Otherwise later tests would inherit them.
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
    });
    rlimit small = previous;
    // Only the soft limit is lowered. A process may raise that again up to the hard limit, which
    // is what lets the guard restore it.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    prompter.expectMessage(QStringLiteral("数据备份失败，原因：无法写入") +
                           QDir::toNativeSeparators(older));
    BackupRules rules(*module);
    EXPECT_TRUE(rules.Backup(rules.loadChoices(), QStringLiteral("full.bak")).isEmpty());
    EXPECT_EQ(readAll(older), olderBytes);
    // The unfinished working file has to be removed too, not just kept from replacing the older
    // backup.
    EXPECT_FALSE(QFileInfo::exists(older + QStringLiteral(".part")));
}

TEST_P(BackupRestore, ABackupNeverReplacesTheDatabaseOrAFileThatIsNoBackup)
{
    addGoods(1, 3);
    const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
    const QString live = database().settings().file;
    const QString other = QDir(backupFolder()).filePath(QStringLiteral("notes.txt"));
    writeFile(other, "not a backup");
    // A folder and file name that together hit a protected file, with the phrase the refusal must
    // contain.
    struct Case {
        QString folder;
        QString name;
        const char* reason;
    };
    std::vector<Case> cases = {
        {backupFolder(), QStringLiteral("notes.txt"), "已存在且不是备份文件(*.bak)，不能覆盖"},
    };
    // In write-ahead-log mode SQLite keeps committed rows and an index in the -wal and -shm files
    // beside the database, so overwriting one of these does harm just as overwriting the database
    // file does.
    if (sqlite)
        for (const char* companion : {"", "-wal", "-shm"})
            cases.push_back({QFileInfo(live).absolutePath(),
                             QFileInfo(live).fileName() + QLatin1String(companion),
                             "是帐套的数据库文件，不能覆盖"});
    BackupRules rules(*module);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        BackupChoices choices = rules.loadChoices();
        choices.local = true;
        choices.backupPath = c.folder;
        prompter.expectMessageContaining(QStringLiteral("数据备份失败，原因："));
        EXPECT_TRUE(rules.Backup(choices, c.name).isEmpty());
        // The scripted message matches on its beginning alone, so the reason is looked for in the
        // text that was actually shown.
        EXPECT_TRUE(prompter.shownTexts().last().contains(QString::fromUtf8(c.reason)))
            << prompter.shownTexts().last().toStdString();
    }
    EXPECT_EQ(readAll(other), QByteArray("not a backup"));
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 3);
    if (sqlite) {
        // A new connection reads the files from disk, whereas the open one might still answer from
        // its cache. quick_check then goes through the structure of the database.
        db::Database fresh(testsupport::nextConnectionName("backup_fresh"));
        fresh.open(database().settings());
        EXPECT_EQ(fresh.scalar(QStringLiteral("pragma quick_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(fresh.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 3);
    }
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_LOG_BF")).toInt(), 0);
}

TEST_P(BackupRestore, BackingUpTwiceReplacesTheFileAndLogsTwice)
{
    const QString first = backUp(QStringLiteral("day.bak"));
    addGoods(1, 3);
    const QString second = backUp(QStringLiteral("day.bak"));
    EXPECT_EQ(first, second);
    // One file but two log rows: the log records each backup, even when both have the same path.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("select count(*) from GG_LOG_BF where BF_FILE=?"),
                          {QDir::toNativeSeparators(first)})
                  .toInt(),
              2);
    // The working name must be gone once the finished file is in place.
    EXPECT_FALSE(QFileInfo::exists(first + QStringLiteral(".part")));
}

TEST_P(BackupRestore, RefusalsBeforeTheBackup)
{
    BackupRules rules(*module);
    BackupChoices choices = rules.loadChoices();
    prompter.expectMessage(QStringLiteral("[备份文件名称]还没有填写呢！"));
    EXPECT_TRUE(rules.Backup(choices, QStringLiteral(" ")).isEmpty());
    prompter.expectMessage(QStringLiteral("[备份文件名称]不能包含文件夹！"));
    EXPECT_TRUE(rules.Backup(choices, QStringLiteral("../x.bak")).isEmpty());
    // Too long for a file name of the file system, or for the log's 255 characters: told as such
    // before anything is written, not as a failed database step afterwards.
    const QString folder = QDir(fixture->home()).filePath(QStringLiteral("backup"));
    // A folder name of 200 characters is still valid, yet it leaves little room for a file name
    // within a path of 255.
    const QString deep = folder + QLatin1Char('/') + QString(200, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    struct Case {
        QString path;
        QString name;
        QString message;
    };
    // The three limits, with their numbers: 304 characters are too many for a name; 90 Chinese
    // characters with .bak are only 94 characters but 274 bytes in UTF-8; and a name of 64 fits by
    // itself but makes the path longer than 255 together with the folder.
    const Case longNames[] = {
        {{},
         QString(300, u'x') + QStringLiteral(".bak"),
         QStringLiteral("[备份文件名称]太长，请改短一些！")},
        {{},
         QString(90, u'书') + QStringLiteral(".bak"),
         QStringLiteral("[备份文件名称]太长，请改短一些！")},
        {deep, QString(60, u'x') + QStringLiteral(".bak"),
         QStringLiteral("备份文件的完整路径不能超过255个字符，请换一个存放位置或改短文件名！")},
    };
    for (const Case& c : longNames) {
        SCOPED_TRACE(c.name.toStdString());
        choices.backupPath = c.path;
        prompter.expectMessage(c.message);
        EXPECT_TRUE(rules.Backup(choices, c.name).isEmpty());
    }
    // Neither folder may contain a file, so the refusals came before writing began.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(deep).entryList(QDir::Files).isEmpty());
    choices.backupPath = QDir(fixture->home()).filePath(QStringLiteral("missing"));
    prompter.expectMessage(QStringLiteral("备份文件存放位置[") +
                           QDir::toNativeSeparators(choices.backupPath) +
                           QStringLiteral("/]不存在。"));
    EXPECT_TRUE(rules.Backup(choices, QStringLiteral("x.bak")).isEmpty());
    // The choice of a folder on the server exists only for PostgreSQL. backupPath still names the
    // missing folder, yet the server name is asked for first, then the shared folder.
    if (GetParam() == db::DatabaseKind::PostgreSQL) {
        choices.local = false;
        prompter.expectMessage(QStringLiteral("[PostgreSQL服务器名称]还没有填写呢！"));
        EXPECT_TRUE(rules.Backup(choices, QStringLiteral("x.bak")).isEmpty());
        choices.serverName = QStringLiteral("db1");
        prompter.expectMessage(QStringLiteral("[Backup 目录共享名称]还没有填写呢！"));
        EXPECT_TRUE(rules.Backup(choices, QStringLiteral("x.bak")).isEmpty());
    }
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_LOG_BF")).toInt(), 0);
}

TEST_P(BackupRestore, DeletionRemovesOnlyTheTickedRegularBackupFiles)
{
    const QString kept = backUp(QStringLiteral("kept.bak"));
    const QString gone = backUp(QStringLiteral("gone.bak"));
    const QDir folder(backupFolder());
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    writeFile(notes, "keep me");
    const QString link = folder.filePath(QStringLiteral("link.bak"));
    // A link with the right ending that points to an ordinary file: going by the name alone would
    // accept it.
    ASSERT_TRUE(QFile::link(notes, link));
    const QString directory = folder.filePath(QStringLiteral("dir.bak"));
    folder.mkpath(directory);
    // The log rows are inserted directly, because a backup would not produce entries for such
    // paths. The last one names a file that does not exist.
    for (const QString& path :
         {notes, link, directory, folder.filePath(QStringLiteral("absent.bak"))})
        database().exec(QStringLiteral("insert into GG_LOG_BF(BF_TIME,BF_FILE,XZ) values(?,?,'F')"),
                        {QStringLiteral("2026-12-27 10:00:00"), QDir::toNativeSeparators(path)});

    RestoreRules rules(*module);
    // Ticks each row but the first backup's: the second backup, the text file, the link, the
    // folder and the absent file.
    for (const auto& row : rules.readLog())
        if (row.file != QDir::toNativeSeparators(kept))
            rules.tick(row.rowId, true);
    prompter.expectMessage(QStringLiteral("您确信要删除吗?"), ui::Yes);
    prompter.expectMessageContaining(QStringLiteral("以下文件不是备份文件或无法删除，已保留："));
    rules.DeleteTicked();
    const auto log = rules.readLog();
    // All ticked rows leave the log, including those whose files were kept on disk; only the
    // unticked one remains.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.front().file, QDir::toNativeSeparators(kept));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QFileInfo(notes).isFile());
    // Checked as a link, so both the link and the file it points to have to survive.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(directory).isDir());

    // Answering No deletes nothing.
    rules.tickAll(true);
    // Even with the remaining row ticked, the answer No keeps it.
    prompter.expectMessage(QStringLiteral("您确信要删除吗?"), ui::No);
    rules.DeleteTicked();
    EXPECT_EQ(rules.readLog().size(), 1);
}

TEST_P(BackupRestore, TheBackupWindowOffersTheRemoteOptionOnlyForPostgreSQL)
{
    // The window is built without being shown, which is enough to check the defaults of its
    // controls.
    accountsets::TFormZT_Backup window(*module, nullptr);
    const bool postgres = GetParam() == db::DatabaseKind::PostgreSQL;
    EXPECT_EQ(window.findChild<QRadioButton*>(QStringLiteral("RB2"))->isEnabled(), postgres);
    EXPECT_TRUE(window.findChild<QRadioButton*>(QStringLiteral("RB1"))->isChecked());
    EXPECT_FALSE(window.findChild<QCheckBox*>(QStringLiteral("CB1"))->isEnabled());
    // The suggested name joins the account set's name and the date as eight digits; the date is
    // the one set by the fixture's clock, so the text is fixed.
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Edit_File"))->text(),
              QStringLiteral("测试帐套(20261227).bak"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit_Path"))->setText(QStringLiteral("/tmp"));
    // Closing the window without a backup still stores the path typed in, so it is offered again
    // the next time.
    window.reject();
    EXPECT_EQ(module->DefaultIni()->ReadString(QStringLiteral("Backup"),
                                               QStringLiteral("BackupPath"), {}),
              QStringLiteral("/tmp"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupRestore, ::testing::ValuesIn(testsupport::availableKinds()),
                         backuptest::kindName);

// PostgreSQL: what pg_dump and pg_restore complain of is told in the system's words, never in
// the tool's; a failed restore leaves the current data and no half-built database.
class PostgresTools : public BackupFixture {
protected:
    // Puts an empty folder in front of PATH. A script placed there hides the real tool, and when
    // it is removed the real one is found again. PATH is saved before the first ASSERT, because
    // gtest runs TearDown even after a failed SetUp.
    void SetUp() override
    {
        BackupFixture::SetUp();
        m_path = qgetenv("PATH");
        // Looked up while PATH is still unchanged, so the script gets the path of the real program
        // and cannot end up calling itself.
        m_realRestore = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
        ASSERT_FALSE(m_realRestore.isEmpty());
        ASSERT_TRUE(m_tools.isValid());
        qputenv("PATH", QFile::encodeName(m_tools.path()) + ':' + m_path);
    }
    void TearDown() override
    {
        // PATH belongs to the whole process, so without this later tests would still search the
        // folder of fakes.
        qputenv("PATH", m_path);
        BackupFixture::TearDown();
    }
    // Where the fake of a tool is placed. An empty argument gives the folder itself.
    QString fake(const QString& program) const { return QDir(m_tools.path()).filePath(program); }
    // `program` fails with `complaint` until its fake is removed; pg_restore --list still reads
    // the file unless `alsoList`.
    void fail(const QString& program, const QString& complaint, bool alsoList = false)
    {
        QFile script(fake(program));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // With an empty %4 a call whose first argument is --list is handed over to the real
        // pg_restore; a filled one breaks the && chain. Any other call prints the complaint in the
        // tools' own form and exits with 1. The complaint stands between single quotes in the
        // script, so it must not contain one.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "[ \"$1\" = --list ] && [ -z '%4' ] && exec '%1' \"$@\"\n"
                                    "echo '%2: error: %3' >&2\nexit 1\n")
                         .arg(m_realRestore, program, complaint,
                              alsoList ? QStringLiteral("x") : QString())
                         .toUtf8());
        script.close();
        // Without the execute permission the script could not be started in place of the tool.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The original search path, used by TearDown and by the test that puts the real tools back
    // behind the fakes.
    QByteArray m_path;

private:
    QString m_realRestore;
    QTemporaryDir m_tools;
};

TEST_P(PostgresTools, ComplaintsAreToldInTheSystemsWords)
{
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('A','一')"));
    prompter.expectMessage(QStringLiteral("数据备份成功！"));
    BackupRules backup(*module);
    const QString good = backup.Backup(backup.loadChoices(), QStringLiteral("good.bak"));
    ASSERT_FALSE(good.isEmpty());
    // The backup has one row and the database now has two, so a count of 2 later shows that the
    // current data were not replaced.
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('B','二')"));
    const QString target = QDir(backupFolder()).filePath(QStringLiteral("new.bak"));
    const QString login = QStringLiteral(
        "connection to server at \"db1\" (10.0.0.1), port 5432 failed: FATAL:  password "
        "authentication failed for user \"shop\"");
    // The tool that fails, what it prints, and the reason the user must be told instead.
    struct Case {
        const char* program;
        QString complaint;
        QString reason;
    };
    // Some complaints have a text of their own; the denied permission gets the general database
    // error. Two different pg_restore complaints, a short file and bad compressed data, lead to
    // the same text about a damaged backup.
    const Case cases[] = {
        {"pg_dump", QStringLiteral("aborting because of server version mismatch"),
         QStringLiteral("本机PostgreSQL备份程序(pg_dump)的版本比数据库服务器旧，"
                        "请安装与服务器相同或更新的版本")},
        {"pg_dump", QStringLiteral("could not write to output file: No space left on device"),
         QStringLiteral("磁盘已满，无法写入") + QDir::toNativeSeparators(target)},
        {"pg_dump", login, QStringLiteral("数据库登录失败(用户名或密码不对)")},
        {"pg_dump", QStringLiteral("query failed: ERROR:  permission denied for table bm_sp"),
         QStringLiteral("数据库执行出错")},
        {"pg_restore", QStringLiteral("could not read from input file: end of file"),
         QStringLiteral("备份文件[%1]已损坏或不是本系统的备份文件")
             .arg(QDir::toNativeSeparators(good))},
        {"pg_restore", QStringLiteral("could not uncompress data: invalid distance too far back"),
         QStringLiteral("备份文件[%1]已损坏或不是本系统的备份文件")
             .arg(QDir::toNativeSeparators(good))},
        {"pg_restore",
         QStringLiteral("could not execute query: ERROR:  relation \"bm_sp\" already exists"),
         QStringLiteral("数据库中已有同名的数据表或索引")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complaint.toStdString());
        // Listing still works here, so the file passes as a backup and pg_restore fails only when
        // it is asked to restore.
        fail(QString::fromLatin1(c.program), c.complaint);
        if (QLatin1String(c.program) == QLatin1String("pg_dump")) {
            prompter.expectMessage(QStringLiteral("数据备份失败，原因：") + c.reason);
            EXPECT_TRUE(backup.Backup(backup.loadChoices(), QStringLiteral("new.bak")).isEmpty());
            EXPECT_FALSE(QFileInfo::exists(target));
        } else {
            prompter.expectMessageContaining(restoreQuestionStart, ui::Yes);
            prompter.expectMessage(QStringLiteral("数据恢复失败！原因：") + c.reason);
            EXPECT_FALSE(RestoreRules(*module).Restore(good));
            EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 2);
            // The restore is built in a database of its own. A separate connection to the server
            // checks that the failed attempt did not leave that one behind.
            db::Database admin(testsupport::nextConnectionName("tools_admin"));
            admin.open(*testsupport::postgresServer());
            EXPECT_FALSE(accountsets::postgresDatabaseExists(
                admin, accountsets::buildingDatabaseName(database().settings().database)));
        }
        // With the fake gone the next case finds the real program again; a restore case, for one,
        // needs a working pg_dump for the backup it takes first.
        QFile::remove(fake(QString::fromLatin1(c.program)));
    }
}

// Without the tools nothing is backed up or restored, and a good backup is not called damaged.
TEST_P(PostgresTools, AMissingOrOlderToolIsNamed)
{
    prompter.expectMessage(QStringLiteral("数据备份成功！"));
    BackupRules backup(*module);
    const QString good = backup.Backup(backup.loadChoices(), QStringLiteral("good.bak"));
    ASSERT_FALSE(good.isEmpty());
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('A','一')"));
    // PATH is now just the folder of fakes, which is still empty, so neither tool can be started.
    qputenv("PATH", QFile::encodeName(fake({})));
    prompter.expectMessage(QStringLiteral("数据备份失败，原因：无法启动pg_dump"));
    EXPECT_TRUE(backup.Backup(backup.loadChoices(), QStringLiteral("new.bak")).isEmpty());
    prompter.expectMessageContaining(restoreQuestionStart, ui::Yes);
    prompter.expectMessage(QStringLiteral("数据恢复失败！原因：无法启动pg_restore"));
    EXPECT_FALSE(RestoreRules(*module).Restore(good));
    // A pg_restore older than the pg_dump that wrote the file cannot read it either.
    qputenv("PATH", QFile::encodeName(fake({})) + ':' + m_path);
    // Here listing has to fail too, because an older pg_restore already stops at the header of the
    // file.
    fail(QStringLiteral("pg_restore"), QStringLiteral("unsupported version (1.16) in file header"),
         true);
    prompter.expectMessageContaining(restoreQuestionStart, ui::Yes);
    prompter.expectMessage(
        QStringLiteral("数据恢复失败！原因：备份文件[%1]是用更新版本的PostgreSQL程序备份的，"
                       "请安装更新版本的pg_restore")
            .arg(QDir::toNativeSeparators(good)));
    EXPECT_FALSE(RestoreRules(*module).Restore(good));
    // The good backup was made before this row was added, so the row shows that no restore took
    // place.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 1);
}

// Keeps only PostgreSQL from the available engines; the list is empty when no server can be used.
std::vector<db::DatabaseKind> postgresOnly()
{
    std::vector<db::DatabaseKind> kinds;
    for (db::DatabaseKind kind : testsupport::availableKinds())
        if (kind == db::DatabaseKind::PostgreSQL)
            kinds.push_back(kind);
    return kinds;
}

// Without this gtest reports a failure for a parameterized suite that ends up with no tests, as
// happens when the list above is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PostgresTools);
INSTANTIATE_TEST_SUITE_P(Engines, PostgresTools, ::testing::ValuesIn(postgresOnly()),
                         backuptest::kindName);

// SQLite: a backup holds the rows another connection committed and left in the write-ahead log.
TEST(SQLiteBackup, HoldsRowsStillInTheWriteAheadLog)
{
    testsupport::AccountSetFixture fixture;
    db::Database& writer = fixture.accountSet();
    // Switches off the automatic checkpoint, which could otherwise move the row from the log into
    // the database file and leave nothing to test.
    writer.exec(QStringLiteral("pragma wal_autocheckpoint=0"));
    db::Database reader(testsupport::nextConnectionName("wal_reader"));
    reader.open(writer.settings());
    writer.exec(QStringLiteral("insert into BM_SP(BM,MC) values('W1','日志里的行')"));
    // Confirms the starting point: the log does hold data when the backup is made.
    ASSERT_GT(QFileInfo(writer.settings().file + QStringLiteral("-wal")).size(), 0);
    const QString target = QDir(fixture.home()).filePath(QStringLiteral("wal.bak"));
    // Made through the other connection. Copying the database file alone would miss the row W1,
    // which is still in the log.
    accountsets::writeBackup(reader, target);
    db::Database check(testsupport::nextConnectionName("wal_check"));
    check.open(db::ConnectionSettings::sqliteFile(target));
    EXPECT_EQ(check.scalar(QStringLiteral("select MC from BM_SP where BM='W1'")).toString(),
              QStringLiteral("日志里的行"));
}

// Another program on the database stops the restore; the current data stay.
class RestoreInUse : public ::testing::TestWithParam<db::DatabaseKind> {};

TEST_P(RestoreInUse, IsRefusedWhileAnotherProgramUsesTheDatabase)
{
    testsupport::AccountSetFixture fixture(GetParam());
    // The fixture's own connection plays the other program, while live is the one that restores.
    db::Database& other = fixture.accountSet();
    db::Database live(testsupport::nextConnectionName("restore_live"));
    live.open(other.settings());
    live.exec(QStringLiteral("insert into BM_SP(BM,MC) values('A','一')"));
    const QString file = QDir(fixture.home()).filePath(QStringLiteral("p.bak"));
    accountsets::writeBackup(live, file);
    // Added after the backup: 2 rows mean that the current data stayed, 1 row that the backup was
    // restored.
    live.exec(QStringLiteral("insert into BM_SP(BM,MC) values('B','二')"));
    const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
    const QString name =
        sqlite ? QDir::toNativeSeparators(other.settings().file) : other.settings().database;
    try {
        accountsets::restoreBackup(live, file);
        FAIL() << "restored while in use";
    } catch (const db::Error& e) {
        // Compares the whole text, so a failure for some other reason does not pass as the refusal
        // that is meant.
        EXPECT_EQ(e.databaseText(), accountsets::restoreInUseText(name));
    }
    // Counted through both connections, so each must still be usable and see the same data.
    EXPECT_EQ(live.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 2);
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 2);
    // A refused PostgreSQL restore must not leave its half-built database on the server.
    if (!sqlite) {
        db::Database admin(testsupport::nextConnectionName("restore_admin"));
        admin.open(*testsupport::postgresServer());
        EXPECT_FALSE(accountsets::postgresDatabaseExists(
            admin, accountsets::buildingDatabaseName(other.settings().database)));
    }
    // Alone on the database, the same restore goes through (once the server has ended the
    // other program's session).
    other.close();
    if (!sqlite) {
        db::Database admin(testsupport::nextConnectionName("restore_admin"));
        admin.open(*testsupport::postgresServer());
        QElapsedTimer waited;
        waited.start();
        // PostgreSQL ends a session a little after the client has disconnected. The count still
        // includes the session of live, so the loop waits until 1 is left, asking every 20 ms and
        // giving up after 10 seconds.
        while (accountsets::otherPostgresSessions(admin, other.settings().database) > 1 &&
               waited.elapsed() < 10000)
            QThread::msleep(20);
    }
    accountsets::restoreBackup(live, file);
    // Read through the connection that did the restore, so it must work on the restored data
    // afterwards; the row B is gone.
    EXPECT_EQ(live.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RestoreInUse, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
