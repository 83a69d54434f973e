/*
 * Checks how the cash drawer is opened over each kind of port and how failures are reported. The
 * port name selects the channel and the command setting the bytes, or a program to run when no
 * port is set. Pseudo-terminals take the place of parallel and serial devices, a fake library that
 * of the USB port library, and a named pipe that of a printer that stops reading. Port paths and
 * environment variables are shared by the whole process, so the fixture resets them after each
 * test.
 */
#include "platform/devices/CashDrawer.h"
#include "platform/devices/DeviceError.h"
#include "platform/devices/PortFile.h"
#include "platform/devices/PortPaths.h"
#include "platform/devices/SerialLine.h"
#include "platform/print/RawPrinter.h"
#include "support/PseudoTerminal.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

using devices::DrawerSettings;
using devices::PortPaths;

struct KickCase {
    const char* command;
    // Lower-case hex with a blank between bytes, the form toHex(' ') gives.
    const char* bytes;
};

class DrawerKick : public ::testing::TestWithParam<KickCase> {};

TEST_P(DrawerKick, BytesFollowTheModelCode)
{
    EXPECT_EQ(devices::drawerKickBytes(GetParam().command).toHex(' '), GetParam().bytes);
}

// The leading number decides: 1 equals 01, and the text after 02 is ignored. An empty setting,
// letters and a number beyond the known models, such as 12, all give the bytes of model 04.
INSTANTIATE_TEST_SUITE_P(
    Devices, DrawerKick,
    ::testing::Values(KickCase{"01", "1b 70 07"}, KickCase{"1", "1b 70 07"},
                      KickCase{"02 drawer", "1b 70 00 11 08"}, KickCase{"3", "1b 70 00 05 ff"},
                      KickCase{"04", "1b 70 00 32 c8"}, KickCase{"05", "1b 70 00 3c ff"},
                      KickCase{"06", "1b 70 00 3c f0"}, KickCase{"07", "1b 70 00 64 96"},
                      KickCase{"", "1b 70 00 32 c8"}, KickCase{"ab", "1b 70 00 32 c8"},
                      KickCase{"12", "1b 70 00 32 c8"}));

using test::PseudoTerminal;

class CashDrawer : public ::testing::Test {
protected:
    // FailuresAreToldAndNeverThrown also calls this between its cases, so it has to work more than
    // once per test.
    void TearDown() override
    {
        PortPaths::current().clearDevicePaths();
        PortPaths::current().setLibraryFolders({});
        unsetenv("FAKE_PORTAPI_LOG");
        unsetenv("FAKE_PORTAPI_OFFLINE");
    }

    // folder is one of the builds of the fake library, full or nosend. The fake looks up the log
    // variable on every call, so setting it here, before the drawer is opened, is early enough.
    void useFakePortApi(const char* folder)
    {
        PortPaths::current().setLibraryFolders({QStringLiteral(FAKE_DEVICE_FOLDER "/") + folder});
        setenv("FAKE_PORTAPI_LOG", QFile::encodeName(logPath()).constData(), 1);
    }

    QString logPath() const { return m_dir.filePath("portapi.log"); }
    // An absent file reads as empty, which means that the library recorded no call.
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    test::ScriptedUi m_ui;
};

TEST_F(CashDrawer, KicksOverAPortOrASerialLine)
{
    struct Case {
        const char* port;
        const char* command;
        const char* mappedName;  // the only port name led to the pseudo-terminal
        const char* bytes;
    };
    const Case cases[] = {
        {"LPT1", "01", "LPT1", "1b 70 07"},
        {"COM3", "02", "COM3", "1b 70 00 11 08"},  // serial port 3 is the last character
        {"COM3", "", "COM3", "1b 70 00 32 c8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.isOpen());
        // Drops the previous case's mapping, so the bytes arrive only if the port resolves to
        // exactly this case's name.
        PortPaths::current().clearDevicePaths();
        PortPaths::current().setDevicePath(c.mappedName, terminal.slaveName());

        EXPECT_TRUE(devices::openCashDrawer(DrawerSettings{c.port, "9600", c.command}));
        EXPECT_EQ(terminal.read().toHex(' '), c.bytes);
    }
}

TEST(PortKind, DeviceNamesFirstThenChannelNamesInAnyLetterCase)
{
    using devices::PortKind;
    // Device names have to be tested before channel names: /dev/ttyUSB0 is serial and /dev/usb/lp1
    // a file, though both contain usb in some letter case. LPT, USB and COM match in either case,
    // and what remains, the empty name included, is a command.
    const struct {
        const char* port;
        PortKind kind;
    } cases[] = {
        {"LPT1", PortKind::File},
        {"lpt2", PortKind::File},
        {"/dev/usb/lp1", PortKind::File},
        {"/dev/lp0", PortKind::File},
        {"USB001", PortKind::Usb},
        {"usb001", PortKind::Usb},
        {"驱动", PortKind::Driver},
        {"COM3", PortKind::Serial},
        {"com3", PortKind::Serial},
        {"/dev/ttyS0", PortKind::Serial},
        {"/dev/ttyUSB0", PortKind::Serial},
        {"/dev/ttyACM1", PortKind::Serial},
        {"/tmp/x/ttyUSB3", PortKind::Serial},
        {"", PortKind::Command},
        {"kick-drawer", PortKind::Command},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devices::portKind(QString::fromUtf8(c.port)), c.kind) << c.port;
}

TEST_F(CashDrawer, DeviceNamedInTheSettingIsReached)
{
    // A drawer on a USB serial adapter and one on a USB printer, named by their device names:
    // links of those names lead to pseudo-terminals.
    const struct {
        const char* device;
        const char* bytes;
    } cases[] = {{"ttyUSB%1", "1b 70 07"}, {"usb/lp%1", "1b 70 07"}, {"TTYACM%1", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.isOpen());
        // The number comes from the process id: process 12345 gives ttyUSB345. The folder in front
        // does not matter, as the kind follows from the end of the path.
        const QString link =
            terminal.linkAs(m_dir.path(), QString::fromLatin1(c.device).arg(getpid() % 1000));
        ASSERT_FALSE(link.isEmpty());
        if (!c.bytes) {
            // Device names keep their letter case: this one is no serial device but a command.
            EXPECT_EQ(devices::portKind(link), devices::PortKind::Command);
            continue;
        }
        EXPECT_TRUE(devices::openCashDrawer(DrawerSettings{link, "19200", "01"}));
        EXPECT_EQ(terminal.read().toHex(' '), c.bytes);
    }
}

TEST_F(CashDrawer, UsbGoesThroughThePortLibrary)
{
    useFakePortApi("full");
    EXPECT_TRUE(devices::openCashDrawer(DrawerSettings{"USB001", "9600", "07"}));
    // Comparing the whole log fixes the order too: the port is looked up, the connection is
    // tested, and only then are the five bytes of model 07 sent.
    EXPECT_EQ(log(), "GetUSBPort - 0:\nIsConnect USB001 0:\nSendData USB001 5: 1B 70 00 64 96\n");
}

TEST_F(CashDrawer, FailuresAreToldAndNeverThrown)
{
    struct Case {
        const char* name;
        const char* port;
        const char* fakeFolder;  // null: no port library anywhere
        bool offline;
        QString message;
    };
    // A mapped port is reported together with the path it leads to. /dev/ttyUSB97 is its own path,
    // so its brackets hold only the reason.
    const Case cases[] = {
        {"no LPT device", "LPT1", nullptr, false,
         "弹出钱箱失败！原因：未能打开LPT1端口(" + m_dir.filePath("none/lp0") + " 不存在)！"},
        {"no serial device", "COM2", nullptr, false,
         "弹出钱箱失败！原因：未能打开COM2端口(" + m_dir.filePath("none/ttyS1") + " 不存在)！"},
        {"no such device path", "/dev/ttyUSB97", nullptr, false,
         "弹出钱箱失败！原因：未能打开/dev/ttyUSB97端口(不存在)！"},
        {"no port library", "USB001", nullptr, false, "打开端口读写接口(PortApi.dll)失败！"},
        {"printer offline", "USB001", "full", true, "打印机联机失败！"},
        {"library without SendData", "USB001", "nosend", false,
         "弹出钱箱失败！原因：端口读写接口(PortApi.dll)没有函数SendData！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder none is never created, so these devices are missing whatever hardware the
        // machine has. The library folder set below holds no library either, unless the case
        // selects a fake.
        PortPaths::current().setDevicePath("LPT1", m_dir.filePath("none/lp0"));
        PortPaths::current().setDevicePath("COM2", m_dir.filePath("none/ttyS1"));
        PortPaths::current().setLibraryFolders({m_dir.path()});
        if (c.fakeFolder)
            useFakePortApi(c.fakeFolder);
        if (c.offline)
            setenv("FAKE_PORTAPI_OFFLINE", "1", 1);
        m_ui.prompter().expectMessage(c.message, ui::Ok, "提示");
        // Starts as true so that an exception, which would leave it untouched, also fails the
        // check for false.
        bool kicked = true;
        EXPECT_NO_THROW(kicked = devices::openCashDrawer(DrawerSettings{c.port, "9600", "01"}));
        EXPECT_FALSE(kicked);
        // Verified within the loop, so a missing message is reported under the name of its own
        // case.
        m_ui.verify();
        // The framework calls this only after the last case. Without it the offline flag would
        // reach the nosend case, which would then report the printer as offline instead of the
        // missing SendData.
        TearDown();
    }
}

TEST_F(CashDrawer, SerialPortHeldByAnotherIsToldAsBusy)
{
    // Another program (the pole display, a second counter window) has the line open.
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isOpen());
    // Keeps the line open until the end of the test, so the drawer's own attempt to open it meets
    // a port in use.
    devices::SerialLine holder;
    ASSERT_TRUE(holder.open(terminal.slaveName(), 9600));
    PortPaths::current().setDevicePath("COM2", terminal.slaveName());
    m_ui.prompter().expectMessage(
        "弹出钱箱失败！原因：未能打开COM2端口(" + terminal.slaveName() + " 正被占用)！", ui::Ok,
        "提示");
    EXPECT_FALSE(devices::openCashDrawer(DrawerSettings{"COM2", "9600", "01"}));
}

TEST_F(CashDrawer, DriverPortWithoutAnyQueueIsTold)
{
    // The message can be provoked only where no print queue is installed, which the test cannot
    // arrange itself.
    if (!print::installedPrinters().isEmpty())
        GTEST_SKIP() << "this machine has print queues";
    m_ui.prompter().expectMessage("弹出钱箱失败！原因：没有正确安装打印机驱动程序！", ui::Ok,
                                  "提示");
    EXPECT_FALSE(devices::openCashDrawer(DrawerSettings{"驱动", "9600", "01"}));
}

TEST_F(CashDrawer, NoDrawerSetSaysWhereToSetIt)
{
    // Neither a port nor a command: the counter sale asks for the drawer after every sale.
    m_ui.prompter().expectMessage(
        "弹出钱箱失败！原因：请先在[系统维护->帐套选项->设备]中设置钱箱的弹出方式及控制符！",
        ui::Ok, "提示");
    // The command is a blank, not an empty string: white space alone counts as nothing set.
    EXPECT_FALSE(devices::openCashDrawer(DrawerSettings{"", "9600", " "}));
}

TEST_F(CashDrawer, AnyOtherPortRunsTheCommand)
{
    const QString marker = m_dir.filePath("opened");
    EXPECT_TRUE(devices::openCashDrawer(DrawerSettings{"", "9600", "touch " + marker}));
    // The call may return before the command has done its work, so the marker is polled every 20
    // ms for up to five seconds.
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));
}

// A named pipe as the port, as a print spooler reading one would be.
class PortPipe : public CashDrawer {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
        // The mapping is removed again by the TearDown() inherited from CashDrawer.
        PortPaths::current().setDevicePath("LPT1", m_fifo);
    }

    // What writing `bytes` to LPT1 told, empty when it went through.
    static QString told(const QByteArray& bytes, int stallMilliseconds)
    {
        // Only DeviceError becomes text; any other exception passes through and fails the test.
        try {
            devices::writeToPort("LPT1", bytes, stallMilliseconds);
        } catch (const devices::DeviceError& error) {
            return error.text();
        }
        return QString();
    }

    // O_NONBLOCK lets the open return although nobody has the pipe open for writing; a blocking
    // open would wait for a writer. O_CLOEXEC keeps the reading end out of child processes, where
    // it would hold the pipe open. The caller checks for -1 and closes the descriptor.
    int openReader() const
    {
        return ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    // Can be built from m_dir because base class members are constructed before those of the
    // derived class.
    const QString m_fifo = m_dir.filePath("lp0");
};

TEST_F(PortPipe, PortThatTakesNothingIsToldInsteadOfHoldingTheWindow)
{
    // No reader at all: the drawer is told at once.
    m_ui.prompter().expectMessage("弹出钱箱失败！原因：未能打开LPT1端口(" + m_fifo + " 不存在)！",
                                  ui::Ok, "提示");
    // The pipe itself exists, but a missing reader is reported in the same words as a missing
    // device.
    EXPECT_FALSE(devices::openCashDrawer(DrawerSettings{"LPT1", "9600", "01"}));
    m_ui.verify();

    // A reader that takes nothing: what the pipe holds goes through, a receipt longer than that
    // gives up after the wait.
    const int reader = openReader();
    ASSERT_GE(reader, 0);
    // Three bytes fit into the pipe's buffer, so the write succeeds although nobody reads them.
    EXPECT_EQ(told("\x1bp\x07", 300), QString());
    QElapsedTimer waited;
    waited.start();
    // 1 << 20 is 1,048,576 bytes, far more than the 65,536 a Linux pipe holds by default. The
    // write fills the buffer, makes no further progress and gives up after 300 ms.
    EXPECT_EQ(told(QByteArray(1 << 20, 'x'), 300),
              "未能打开LPT1端口(" + m_fifo + " 没有响应)！");
    // Generous compared with the 300 ms, so a slow machine passes while an endless wait would not.
    EXPECT_LT(waited.elapsed(), 5000);
    ::close(reader);
}

TEST_F(PortPipe, ReaderGoneHalfWayIsToldAndTheProgramGoesOn)
{
    // The spooler goes away while the receipt is still being written: that used to end the
    // program with SIGPIPE.
    const int reader = openReader();
    ASSERT_GE(reader, 0);
    // The 200 ms give the writer time to fill the pipe and start waiting before the last reader
    // closes.
    std::thread leaves([reader] {
        QThread::msleep(200);
        ::close(reader);
    });
    // The limit of 5000 ms is well above the reader's 200 ms, so the write ends because the pipe
    // breaks and not because the wait runs out.
    const QString text = told(QByteArray(1 << 20, 'x'), 5000);
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread terminates the program. For that reason no ASSERT, which could return early, may
    // stand between its start and this line.
    leaves.join();
    EXPECT_EQ(text, "未能打开LPT1端口(" + m_fifo + " 已断开)！");
}

}  // namespace
