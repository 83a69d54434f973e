/*
 * Starts the program in throwaway home folders and checks when it runs, when it refuses and what
 * it tells the user. Most tests go through startProgram(), which answers null when the program
 * must not run and otherwise an object that holds the home folder's lock for its role until it is
 * destroyed. Scripted boxes are queued before the start that shows them. Further tests cover the
 * damaged directory file, the demo account set and the return deadline query.
 */
#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/system/InstanceLock.h"
#include "shell/HomeChecks.h"
#include "shell/StartUp.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

namespace {

// The first entry takes the place of the program's name, as in argv; the home folder follows its
// option.
QStringList argumentsFor(const QString& home)
{
    return {QStringLiteral("Storekeep"), QStringLiteral("--home"), home};
}

TEST(StartUp, ProgramNameFollowsSoftTypeAndOtherValuesEnd)
{
    QTemporaryDir home;
    ini::IniFile ini(QDir(home.path()).filePath("Default.ini"));
    EXPECT_EQ(shell::readProgramIdentity(ini)->softType, 2);  // absent: 2
    EXPECT_TRUE(shell::readProgramIdentity(ini)->programName.startsWith(QStringLiteral("澜汇")));
    // From here on the file holds a value: type 1 takes the second part of its name from
    // SoftName1, so 书店 becomes 岚澄书店.
    ini.WriteInteger("Public", "SoftType", 1);
    ini.WriteString("Public", "SoftName1", "书店");
    EXPECT_EQ(shell::readProgramIdentity(ini)->programName, QStringLiteral("岚澄书店"));
    for (int other : {0, 3, -1}) {
        ini.WriteInteger("Public", "SoftType", other);
        EXPECT_FALSE(shell::readProgramIdentity(ini).has_value()) << other;
    }

    test::ScriptedUi ui;  // ends silently: no box at all
    // The loop leaves SoftType at -1 in this home folder's Default.ini, and that value is what
    // ends the start.
    EXPECT_EQ(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
}

TEST(StartUp, ASecondCopyInTheSameHomeFolderIsRefused)
{
    QTemporaryDir home;
    test::ScriptedUi ui;
    // Kept in a variable because the lock lasts as long as the object; a temporary would be gone
    // before the second start.
    auto first = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(QFileInfo::exists(QDir(home.path()).filePath("data/zt.db")));

    ui.prompter().expectMessage(QStringLiteral("程序已经运行!"), ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
    ui.verify();

    // The counter program takes a lock of its own role.
    EXPECT_NE(shell::startProgram(argumentsFor(home.path()), shell::CounterRole), nullptr);
    // Gives the lock back, so the same role can start again in the same folder.
    first.reset();
    EXPECT_NE(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
}

TEST(StartUp, AnOpenHomeFolderIsMadeUserOnly)
{
    QTemporaryDir home;
    // QTemporaryDir makes its folder for the owner alone, so it has to be opened to group and
    // others first, or the check below would pass without any work done.
    QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    test::ScriptedUi ui;
    auto program = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
    ASSERT_NE(program, nullptr);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(home.path()) & others, 0);
    EXPECT_EQ(QFile::permissions(QDir(home.path()).filePath("data")) & others, 0);
}

// Root writes into any folder: while this lives, the thread works without the capabilities
// that let it, as an ordinary user does.
class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        if (geteuid() != 0)
            return;
        // Version 3 of the interface describes the capabilities in two 32-bit words, hence the
        // arrays of two, and pid 0 means the calling thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // The three capabilities have the numbers 1, 2 and 3, so they lie in the first word and
        // the mask clears 0xE. Only the effective set is reduced; the permitted set stays, and
        // that is what allows the destructor to raise them again.
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutFileOverride()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    // Stays false for an ordinary user and when either system call fails, so the destructor
    // restores only what was really taken away.
    bool m_dropped = false;
};

TEST(StartUp, AHomeFolderThatCannotBeWrittenIsNamed)
{
    QTemporaryDir home;
    {
        // A first start fills the folder while it can still be written. The program and its lock
        // are gone at the end of the statement, so the later refusal is not the one about a second
        // copy.
        test::ScriptedUi ui;
        ASSERT_NE(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
    }
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Locals are destroyed in reverse order: the capabilities come back first, then the folder
    // becomes writable, and only then does QTemporaryDir remove it, which needs that write
    // permission.
    struct Restore {
        QString path;
        ~Restore()
        {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{home.path()};
    WithoutFileOverride ordinaryUser;
    // Tries a real write rather than trusting the permissions, since the capabilities may not have
    // been dropped or the file system may ignore the mode.
    if (QTemporaryFile(QDir(home.path()).filePath("probe-XXXXXX")).open())
        GTEST_SKIP() << "this process writes into read-only folders";

    test::ScriptedUi ui;
    ui.prompter().expectMessage(
        QStringLiteral("程序目录%1不能写入！请检查这个文件夹的权限，或用 --home "
                       "指定另一个文件夹。")
            .arg(QDir::toNativeSeparators(home.path())),
        ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
    ui.verify();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this function only, which is why it answers void and why the caller
// wraps it in ASSERT_NO_FATAL_FAILURE.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(StartUp, ADamagedDirectoryIsSetAsideForTheShippedOneOnlyOnYes)
{
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray& sound)> damage;
    } cases[] = {
        {"garbage", [](const QByteArray&) { return QByteArray(8192, 'x'); }},
        {"cut short", [](const QByteArray& sound) { return sound.left(sound.size() / 3); }},
        {"pages overwritten",
         [](const QByteArray& sound) {
             QByteArray bytes = sound;
             // Changes the bytes at 4096, 4103, 4110 and so on. The first 4096 bytes, with
             // SQLite's 100-byte header, stay as they were, so looking at the header alone would
             // not find this damage.
             for (qsizetype i = 4096; i < bytes.size(); i += 7)
                 bytes[i] = char(0xA5);
             return bytes;
         }},
    };
    for (const auto& c : cases) {
        for (const ui::Button answer : {ui::No, ui::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == ui::Yes ? ", Yes" : ", No"));
            QTemporaryDir home;
            const QString directory = QDir(home.path()).filePath("data/zt.db");
            {
                // Makes a sound directory file to damage, with its own ScriptedUi that is gone
                // before the next one is set up.
                test::ScriptedUi ui;
                ASSERT_NE(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole),
                          nullptr);
            }
            const QByteArray damaged = c.damage(readAll(directory));
            ASSERT_NO_FATAL_FAILURE(writeAll(directory, damaged));
            ASSERT_FALSE(shell::isReadableDirectory(directory));

            const QString aside = QDir(home.path())
                                      .filePath("data/zt.damaged-" +
                                                QDate::currentDate().toString("yyyyMMdd") + ".db");
            test::ScriptedUi ui;
            ui.prompter().expectMessage(
                QStringLiteral(
                    "帐套目录文件%1已损坏，无法读取！\n\n要把它改名为%2保存起来，"
                    "改用系统自带的帐套目录吗？改用后请在登录窗口的[帐套]中重新配置帐套。")
                    .arg(QDir::toNativeSeparators(directory), QFileInfo(aside).fileName()),
                answer, QStringLiteral("提示"));
            // The program starts after either answer; No only means that the damaged file stays
            // where it is.
            EXPECT_NE(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole),
                      nullptr);
            ui.verify();
            if (answer == ui::No) {
                EXPECT_EQ(readAll(directory), damaged);
                EXPECT_FALSE(QFileInfo::exists(aside));
                continue;
            }
            // Never deleted: the damaged file keeps its bytes under the dated name.
            EXPECT_EQ(readAll(aside), damaged);
            EXPECT_TRUE(shell::isReadableDirectory(directory));
            // The next damage of the same day gets a name of its own.
            EXPECT_EQ(shell::setAsideName(directory, QDate::currentDate()),
                      QDir(home.path())
                          .filePath("data/zt.damaged-" + QDate::currentDate().toString("yyyyMMdd") +
                                    "-2.db"));
        }
    }
}

// The refusal of a second copy is the program's first box: its button already speaks Chinese.
TEST(StartUp, TheSecondCopyBoxSpeaksChinese)
{
    QTemporaryDir home;
    std::unique_ptr<shell::StartedProgram> first;
    {
        // The scripted boxes last only for this block, so the second start shows a real
        // QMessageBox. The first program is declared outside and keeps its lock.
        test::ScriptedUi ui;
        first = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
        ASSERT_NE(first, nullptr);
    }
    QString text;
    QStringList buttons;
    QTimer answer;
    answer.setInterval(20);
    // runStorekeep() does not return while the box is open, so the timer, run by the box's own
    // event loop, looks for it every 20 ms, notes its text and buttons and closes it. Stopping the
    // timer keeps the buttons from being noted twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->accept();
        answer.stop();
    });
    answer.start();
    EXPECT_EQ(shell::runStorekeep(argumentsFor(home.path()), {}), 0);
    EXPECT_EQ(text, QStringLiteral("程序已经运行!"));
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons[0].startsWith(QStringLiteral("确定"))) << buttons[0].toStdString();
    // Translators left on the application object would change the button texts in later tests of
    // the same process. findChildren() answers a list of its own, so deleting while going through
    // it does no harm to the loop.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST(StartUp, DemoAccountSetIsMadeOnceThroughTheCreationCode)
{
    QTemporaryDir home;
    test::ScriptedUi ui;
    auto program = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(shell::createDemoAccountSetIfEmpty(home.path()));
    // The second call finds the account set made by the first and answers false.
    EXPECT_FALSE(shell::createDemoAccountSetIfEmpty(home.path()));

    db::Database demo("demo_check");
    demo.open(db::ConnectionSettings::sqliteFile(QDir(home.path()).filePath("data/demo.db")));
    EXPECT_GT(demo.scalar("select count(*) from GG_TB_ZB").toInt(), 100);
}

TEST(StartUp, ReturnDeadlineQueryUsesTheGivenDay)
{
    testsupport::AccountSetFixture fixture;
    fixture.accountSet().exec(
        "insert into KC_KCDTB(CKBM,SPBM,KCSL,THTS,THQZ) values('01','0001',5,30,'2026-12-25 00:00:00')");
    dm::TFormDM module(fixture.home());
    module.MainConnection.open(fixture.accountSet().settings());
    module.session().ReturnAlertDays = 5;
    // With the deadline on 25 December and 5 days of notice, the 21st is 4 days ahead and counts,
    // while the 10th is 15 days ahead and does not.
    EXPECT_TRUE(shell::returnDeadlineNear(module, QDate(2026, 12, 21)));
    EXPECT_FALSE(shell::returnDeadlineNear(module, QDate(2026, 12, 26)));  // already past
    EXPECT_FALSE(shell::returnDeadlineNear(module, QDate(2026, 12, 10)));  // more than 5 days ahead
}

}  // namespace
