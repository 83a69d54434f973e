/*
 * Exercises the operating system layer against real files, processes and environment variables:
 * the program's home folder, file copies and times, the single-instance lock, host addresses,
 * program starts and GBK text. File tests work in temporary folders, and environment changes are
 * undone by a scope object. The lock test starts this same executable a second time, filtered to
 * one test that acts as the other holder. Where a child's progress cannot be awaited directly, the
 * tests poll with a time limit.
 */
#include "platform/system/Error.h"
#include "platform/system/Files.h"
#include "platform/system/Gbk.h"
#include "platform/system/HomeFolder.h"
#include "platform/system/Host.h"
#include "platform/system/InstanceLock.h"
#include "platform/system/Process.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<QString> value) : m_name(name)
    {
        // An unset variable and an empty one both read as empty text. Asking first keeps them
        // apart, so a variable that was unset is removed again instead of being left set to
        // nothing.
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        set(value);
    }
    ~ScopedEnvironment() { set(m_old); }

private:
    // No value removes the variable, while an empty string sets it to empty; the home folder cases
    // use both.
    void set(const std::optional<QString>& value)
    {
        if (value)
            qputenv(m_name, value->toUtf8());
        else
            qunsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    std::optional<QString> m_old;
};

// Creates missing parent folders and replaces any earlier content. A failed ASSERT leaves only
// this helper, so the calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as empty, the same as one without content. The process test
// relies on this while it waits for its files to appear.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(HomeFolder, ResolvesArgumentThenEnvironmentThenUserDataFolder)
{
    QTemporaryDir temp;
    const QString option = temp.filePath("option");
    const QString variable = temp.filePath("variable");
    const QString data = temp.filePath("xdg");
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<QString> environment;
        QString expected;
    };
    // The argument beats the variable, and the variable beats the user data folder. A --home with
    // nothing after it is ignored, and an empty variable counts as not set.
    const Case cases[] = {
        {"--home DIR wins", {"storekeep", "--home", option}, variable, option},
        {"--home=DIR wins", {"storekeep", "--home=" + option}, variable, option},
        {"--home without a folder", {"storekeep", "--home"}, variable, variable},
        {"STOREKEEP_HOME next", {"storekeep"}, variable, variable},
        {"empty STOREKEEP_HOME", {"storekeep"}, QString(), data + "/storekeep"},
        {"user data folder last", {"storekeep"}, std::nullopt, data + "/storekeep"},
    };
    // Stays in force for the whole loop, so the last fallback does not depend on the account
    // running the test.
    const ScopedEnvironment xdg("XDG_DATA_HOME", data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built and undone on every turn, so one case's variable cannot leak into the next.
        const ScopedEnvironment home("STOREKEEP_HOME", c.environment);
        EXPECT_EQ(sys::HomeFolder::resolvePath(c.arguments), c.expected);
    }
    // A relative folder is made absolute against the current working directory.
    const QString relative = sys::HomeFolder::resolvePath({"storekeep", "--home", "rel/dir"});
    EXPECT_EQ(relative, QDir::current().absoluteFilePath("rel/dir"));
}

TEST(HomeFolder, CreatesItsFoldersPrivateToTheUser)
{
    QTemporaryDir temp;
    QDir().mkpath(temp.filePath("home/DATA"));
    const sys::HomeFolder existing(temp.filePath("home"));
    existing.create();
    // The old upper-case folder is the data folder; no second one appears.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("home/data")));
    // The name "data" is found as DATA here, because filePath() matches existing entries without
    // regard to letter case.
    for (const QString& name : sys::HomeFolder::subfolders())
        EXPECT_TRUE(QFileInfo(existing.filePath(name)).isDir()) << name.toStdString();

    const sys::HomeFolder fresh(temp.filePath("new/home"));
    fresh.create();
    // Qt reports the owner's rights and the current user's rights as separate bits. The mask
    // 0x7077 leaves out the current user's, which would otherwise spoil the comparison, and keeps
    // owner, group and others.
    EXPECT_EQ(QFile::permissions(fresh.path()) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A plain file standing where the folder should be cannot be turned into one, so create() has
    // to throw.
    writeFile(temp.filePath("blocked"), "a file, not a folder");
    EXPECT_THROW(sys::HomeFolder(temp.filePath("blocked")).create(), sys::Error);
}

TEST(HomeFolder, AFolderHoldingAccountSetsOrSecretsBecomesUserOnly)
{
    // These bits amount to mode 0755: everyone may list and enter, only the owner may write.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // A database in the data folder or the secrets file closes the home folder; settings alone do
    // not. The upper-case DATA path resolves to the existing data folder, so it is the same place.
    const struct {
        const char* file;  // what the folder holds, besides its subfolders
        bool userOnly;
    } cases[] = {
        {nullptr, false},
        {"Default.ini", false},
        {"data/zt.db", true},
        {"DATA/shop.db", true},
        {"secrets.json", true},
    };
    for (const auto& c : cases) {
        QTemporaryDir temp;
        const sys::HomeFolder home(temp.filePath("home"));
        home.create();
        if (c.file)
            writeFile(home.filePath(c.file), "x");
        // create() has already made the folders private, so they are opened up again first;
        // otherwise the closed cases would pass without restrictToUser() doing anything.
        for (const QString& folder : {home.path(), home.filePath("data")})
            QFile::setPermissions(folder, open);
        // True is also returned when there was nothing to close.
        EXPECT_TRUE(home.restrictToUser());
        for (const QString& folder : {home.path(), home.filePath("data")})
            EXPECT_EQ((QFile::permissions(folder) & others) == 0, c.userOnly)
                << (c.file ? c.file : "empty") << " " << folder.toStdString();
    }
}

TEST(HomeFolder, ReadsSettingsPathsAsWindowsDid)
{
    QTemporaryDir temp;
    const sys::HomeFolder home(temp.filePath("home"));
    home.create();
    // Written by exact path rather than through filePath(), so the letter case on disk is known
    // before the lookups are tried.
    writeFile(home.path() + "/data/zt.db", "");
    writeFile(home.path() + QStringLiteral("/PrintFormatDJ/自定义打印格式/XSD.frf"), "");
    struct Case {
        const char* name;
        QString settingsPath;
        QString expected;
    };
    // Backslashes become slashes and each part takes the spelling found on disk: DATA\ZT.DB gives
    // data/zt.db. A part that does not exist keeps its own spelling, and so does what follows it:
    // Nope\DATA\x stays Nope/DATA/x although home has a data folder.
    const Case cases[] = {
        {"backslashes and other letter case", "DATA\\ZT.DB", home.path() + "/data/zt.db"},
        {"nested chinese folder", QStringLiteral("printformatdj\\自定义打印格式\\xsd.frf"),
         home.path() + QStringLiteral("/PrintFormatDJ/自定义打印格式/XSD.frf")},
        {"missing file keeps its name", "Data\\New.db", home.path() + "/data/New.db"},
        {"below a missing folder", "Nope\\DATA\\x", home.path() + "/Nope/DATA/x"},
        {"absolute path stays", "/var/tmp/a.db", "/var/tmp/a.db"},
        {"empty is the folder", "", home.path()},
        {"dot segments", ".\\data\\..\\sound", home.path() + "/Sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(home.filePath(c.settingsPath), c.expected);
    }
}

TEST(HomeFolder, FillsFromTheInstalledFolderWithoutOverwriting)
{
    QTemporaryDir temp;
    const QString installed = temp.filePath("installed");
    writeFile(installed + "/Default.ini", "[Public]\nSoftType=2\n");
    writeFile(installed + "/data/zt.db", "fresh directory");
    writeFile(installed + "/ShareDATA/BM_SP.dat", "seed");
    // The installed file lacks the owner's write right and is readable by others, so copying its
    // permissions along would show up below.
    QFile::setPermissions(installed + "/data/zt.db", QFile::ReadOwner | QFile::ReadOther);

    const sys::HomeFolder home(temp.filePath("home"));
    home.create();
    writeFile(home.path() + "/Default.ini", "[Public]\nSoftType=1\n");

    // Three files are installed and Default.ini is already in the home folder, so two are copied.
    // The returned count covers only files really written.
    EXPECT_EQ(home.fillFrom(installed), 2);
    EXPECT_EQ(readFile(home.path() + "/Default.ini"), QByteArray("[Public]\nSoftType=1\n"));
    EXPECT_EQ(readFile(home.path() + "/data/zt.db"), QByteArray("fresh directory"));
    // The copy gets read and write for the owner alone, whatever the source had; a directory
    // database that stayed read-only could not take new account sets.
    EXPECT_EQ(QFile::permissions(home.path() + "/data/zt.db") & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner);
    writeFile(home.path() + "/data/zt.db", "account sets added since");
    // Existing files are left alone even when their content differs from the installed one, so a
    // repeated fill copies nothing.
    EXPECT_EQ(home.fillFrom(installed), 0);
    EXPECT_EQ(readFile(home.path() + "/data/zt.db"), QByteArray("account sets added since"));
}

TEST(Files, CopyFileIfAbsent)
{
    QTemporaryDir temp;
    writeFile(temp.filePath("a"), "A");
    writeFile(temp.filePath("b"), "B");
    // The result tells whether a copy was made: true for a new target, false for an existing one,
    // whose content stays. A missing source is an error and throws.
    EXPECT_TRUE(sys::copyFileIfAbsent(temp.filePath("a"), temp.filePath("c")));
    EXPECT_EQ(readFile(temp.filePath("c")), "A");
    EXPECT_FALSE(sys::copyFileIfAbsent(temp.filePath("a"), temp.filePath("b")));
    EXPECT_EQ(readFile(temp.filePath("b")), "B");
    EXPECT_THROW(sys::copyFileIfAbsent(temp.filePath("missing"), temp.filePath("d")),
                 sys::Error);
}

TEST(Files, FileTimesHaveTwoSecondResolution)
{
    QTemporaryDir temp;
    // A missing file gives this fixed date instead of an error, so callers need no separate
    // existence check to get a value.
    EXPECT_EQ(sys::fileTime(temp.filePath("absent"), sys::FileTime::Created),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    const QString path = temp.filePath("AutoUpdate");
    writeFile(path, "x");
    QFile file(path);
    // Qt can set a file's time only through an open file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    struct Case {
        QTime set;
        QTime expected;
    };
    // Times are cut down to the even second below, not rounded: 23:59:59.999 becomes 23:59:58,
    // which also keeps it from slipping into the next day.
    const Case cases[] = {{QTime(23, 59, 59, 999), QTime(23, 59, 58)},
                          {QTime(10, 0, 2, 500), QTime(10, 0, 2)},
                          {QTime(0, 0, 1), QTime(0, 0, 0)}};
    for (const Case& c : cases) {
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2005, 7, 31), c.set),
                                     QFileDevice::FileModificationTime));
        EXPECT_EQ(sys::fileTime(path, sys::FileTime::LastWritten),
                  QDateTime(QDate(2005, 7, 31), c.expected));
    }
    const QDateTime created = sys::fileTime(path, sys::FileTime::Created);
    // Setting the modification time back to July 2005 must not show up in the Created time, so the
    // two kinds are read from different sources.
    EXPECT_GT(created, QDateTime(QDate(2005, 8, 1), QTime(0, 0)));
    EXPECT_EQ(created.time().second() % 2, 0);
    EXPECT_EQ(created.time().msec(), 0);
}

// Run as a child process by the lock test: holds the lock until it is killed.
TEST(InstanceLockHolder, HoldsTheLockUntilKilled)
{
    // The variable is both the switch and the message: it carries the folder and the lock name
    // joined by a bar. In an ordinary run it is absent and the test skips itself.
    const QString request = qEnvironmentVariable("STOREKEEP_TEST_LOCK_HOLDER");
    if (request.isEmpty())
        GTEST_SKIP() << "only run as the child of InstanceLock.RefusedWhileHeldTakenOverAfter";
    // The first field is the folder and everything after the first bar is the name, so the folder
    // must not contain a bar.
    sys::InstanceLock lock(request.section(u'|', 0, 0), request.section(u'|', 1));
    std::puts(lock.tryLock() ? "holding" : "refused");
    // Output into a pipe is held in a buffer; without the flush the parent would not see the word
    // while this process sleeps.
    std::fflush(stdout);
    // Keeps the lock object alive until the parent kills the process, and ends a forgotten child
    // after a minute.
    QThread::sleep(60);
}

TEST(InstanceLock, RefusedWhileHeldTakenOverAfter)
{
    QTemporaryDir home;
    const QString name = QStringLiteral("澜汇书店-后台");
    QProcess holder;
    // A process environment replaces the inherited one as a whole, so it starts as a copy with one
    // entry added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("STOREKEEP_TEST_LOCK_HOLDER", home.path() + u'|' + name);
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=InstanceLockHolder.HoldsTheLockUntilKilled"});
    ASSERT_TRUE(holder.waitForStarted());
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // The test framework prints its own lines first and the word may arrive in pieces, so output
    // is collected until either word appears or 20 seconds pass. A refusal also ends the wait and
    // then fails the assertion below.
    while (!output.contains("holding") && !output.contains("refused") && timer.elapsed() < 20000) {
        holder.waitForReadyRead(200);
        output += holder.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("holding")) << output.toStdString();

    sys::InstanceLock second(home.path(), name);
    EXPECT_FALSE(second.tryLock());
    // A program left running for hours still holds its lock.
    {
        // fileName() is known without holding the lock and names the same file the child has
        // locked.
        QFile lockFile(second.fileName());
        ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
        // Two hours back makes the lock file look old. Age alone must not let a second program in
        // while the holder still runs.
        ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                                         QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(second.tryLock());
    // Another role of the same program is another lock.
    sys::InstanceLock tillfront(home.path(), QStringLiteral("澜汇书店-前台"));
    EXPECT_TRUE(tillfront.tryLock());

    // Killed: no chance to remove its lock file, which is left behind stale.
    holder.kill();
    // The child must be gone before the lock is tried again, since a takeover is allowed only once
    // its holder has ended.
    holder.waitForFinished();
    EXPECT_TRUE(QFile::exists(second.fileName()));
    // The leftover file does not block a new start: the dead holder's lock is taken over without
    // any cleaning up by hand.
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(second.isLocked());
}

TEST(InstanceLock, SecondHolderInOneProcessWaitsForUnlock)
{
    QTemporaryDir home;
    sys::InstanceLock first(home.path(), "a/b-后台");
    sys::InstanceLock second(home.path(), "a/b-后台");
    // The name contains a slash, yet the lock file must lie directly in the home folder and not in
    // a subfolder called "a".
    EXPECT_EQ(QFileInfo(first.fileName()).absolutePath(), QDir(home.path()).absolutePath());
    EXPECT_TRUE(first.tryLock());
    // Asking again on the object that already holds the lock succeeds, while another object in the
    // same process is refused until unlock().
    EXPECT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
}

TEST(Host, AddressesAreIpv4WithLoopbackLast)
{
    EXPECT_FALSE(sys::hostName().isEmpty());
    // Once a loopback address has been seen, any other kind after it fails. An empty list passes,
    // so the test also works on a machine without a network.
    bool seenLoopback = false;
    for (const QString& text : sys::hostAddresses()) {
        const QHostAddress address(text);
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << text.toStdString();
        if (address.isLoopback())
            seenLoopback = true;
        else
            EXPECT_FALSE(seenLoopback) << text.toStdString() << " after a loopback address";
    }
}

TEST(Process, StartsDetachedProgramsAndCommandLines)
{
    QTemporaryDir temp;
    EXPECT_TRUE(sys::startDetached("/bin/sh", {"-c", "echo started > one"}, temp.path()));
    // The double quotes keep the script together as one argument, and the single quotes are left
    // for the shell, so "a b" reaches printf whole. Both programs write relative names, which land
    // in the working folder passed along.
    EXPECT_TRUE(sys::startCommandLine("sh -c \"printf '%s' 'a b' > two\"", temp.path()));
    EXPECT_FALSE(sys::startDetached(temp.filePath("no-such-program")));
    // A command line of blanks names no program and is reported as not started.
    EXPECT_FALSE(sys::startCommandLine("   "));
    QElapsedTimer timer;
    timer.start();
    // Detached programs cannot be waited for, so the files are polled every 20 ms for up to 10
    // seconds. Testing for content rather than existence matters, as the shell creates the file
    // before anything is written to it.
    while ((readFile(temp.filePath("one")).isEmpty() || readFile(temp.filePath("two")).isEmpty())
           && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(readFile(temp.filePath("one")), "started\n");
    EXPECT_EQ(readFile(temp.filePath("two")), "a b");
}

TEST(Gbk, RoundTripsChineseAndMarksWhatItCannotHold)
{
    const QString text = QStringLiteral("书店ABC");
    const QByteArray bytes = sys::toGbk(text);
    // Two Chinese characters of two bytes each and three letters make 7 bytes. The literal is
    // split because A, B and C are hex digits and would otherwise be read as part of the last
    // escape.
    EXPECT_EQ(bytes, QByteArray("\xca\xe9\xb5\xea" "ABC"));
    EXPECT_EQ(sys::fromGbk(bytes), text);
    // The emoji takes two UTF-16 units in a QString but must yield a single question mark.
    EXPECT_EQ(sys::toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
    // An invalid byte becomes one replacement character and the letter after it survives.
    EXPECT_EQ(sys::fromGbk(QByteArray("a\xff" "b")), QStringLiteral("a\uFFFDb"));
}

}  // namespace
