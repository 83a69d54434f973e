/*
 * Follows a receipt from its template to the bytes a printer port gets. expandTicketLine turns one
 * template line into GBK bytes, asking a TicketSource for the value of each bracketed name;
 * receiptBytes puts together the title, the data lines repeated for each sale line, and the
 * footer; printTicket sends the result to the port the template names. ReceiptTemplate loads and
 * saves the template as an ini file. The formatting tests spell out the expected bytes, while the
 * port tests compare what arrived with receiptBytes itself.
 */
#include "platform/devices/CashDrawer.h"
#include "platform/devices/PortPaths.h"
#include "platform/print/RawPrinter.h"
#include "platform/print/Receipt.h"
#include "support/PseudoTerminal.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <limits>
#include <vector>

namespace {

using print::ReceiptTemplate;
using print::TicketBrackets;
using print::TicketValue;

// A counter sale: head fields and lines, looked up the way the sales side maps placeholders.
class TestSale : public print::TicketSource {
public:
    struct Line {
        QString name;
        double quantity;
        double amount;
    };

    // bz holds text that looks like a placeholder and dz holds an ESC, a BEL and a line end, for
    // the cases where a value must print as plain text.
    QHash<QString, QString> head{{"dwmc", "张三书店"}, {"id", "XS0001"}, {"bz", "[dwmc]"},
                                  {"dz", "东路\x1bp\x07\r\n8号"}};
    double total = 104.6;
    std::vector<Line> lines{{"红楼梦", 2, 56.6}, {"新华字典", 1, 48}};
    // With -1 no line is chosen yet; value then knows the head fields and the total but no line
    // field.
    int current = -1;
    QStringList events;

    int lineCount() const override { return int(lines.size()); }
    void moveToLine(int index) override { current = index; }
    void beginLines() override { events << "begin"; }
    void endLines() override { events << QStringLiteral("end at %1").arg(current); }

    std::optional<TicketValue> value(const QString& name) const override
    {
        if (head.contains(name))
            return TicketValue::ofText(head.value(name));
        if (name == "zje")
            return TicketValue::ofNumber(total, 2);
        // Keeps -1 from being turned into a huge index below. There is no upper check: moveToLine
        // must be given an index under lineCount().
        if (current < 0)
            return std::nullopt;
        const Line& line = lines[std::size_t(current)];
        if (name == "spmc")
            return TicketValue::ofText(line.name);
        if (name == "sl")
            return TicketValue::ofNumber(line.quantity, 0);
        if (name == "je")
            return TicketValue::ofNumber(line.amount, 2);
        return std::nullopt;
    }
};

QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

const QByteArray kStart = hex("1c26");
const QByteArray kEnd = hex("1c2e");
const QByteArray kCrLf = "\r\n";

struct LineCase {
    const char* name;
    QString line;
    QByteArray expected;
    TicketBrackets brackets = {};
};

class ExpandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExpandLine, GivesGbkBytesPaddedInBytes)
{
    TestSale sale;
    // Without a chosen line, names such as spmc and je would be unknown and print themselves.
    sale.moveToLine(0);
    EXPECT_EQ(print::expandTicketLine(GetParam().line, sale, GetParam().brackets).toHex(' '),
              GetParam().expected.toHex(' '));
}

// Widths count GBK bytes, two for a Chinese character. 张三书店 takes 8, so a width of 10 adds two
// blanks; 红楼梦 cut at 3 keeps one character and a blank, as the third byte would be half of 楼.
// Numbers are padded on the left: 56.60 in 8 gets three blanks before it. The bounded width comes
// to 8 + 247 = 255 bytes. In dz the ESC, BEL, CR and LF each become one blank.
INSTANTIATE_TEST_SUITE_P(
    Receipt, ExpandLine,
    ::testing::Values(
        LineCase{"plain", "客户:[dwmc]", hex("bfcdbba7") + ":" + hex("d5c5c8fdcae9b5ea")},
        LineCase{"text_padded_right", "[dwmc,10]|", hex("d5c5c8fdcae9b5ea") + "  |"},
        // A cut inside a character blanks the character: no lone lead byte, nothing merges
        // with the "|" after it.
        LineCase{"text_cut_in_a_character", "[spmc, 3]|", hex("baec") + " |"},
        LineCase{"number_right_aligned", "[sl,4][je,8]", "   2   56.60"},
        LineCase{"number_wider_than_its_column_prints_whole", "[zje,4]|", "104.60|"},
        // A width no printer has does not fill the memory with blanks.
        LineCase{"width_past_any_printer_is_bounded", "[dwmc,100000000]|",
                 hex("d5c5c8fdcae9b5ea") + QByteArray(247, ' ') + "|"},
        LineCase{"unknown_name_prints_itself", "<[foo]><[ bar ,5]>", "<foo><bar  >"},
        LineCase{"missing_right_bracket_keeps_rest", "[id] [zje", "XS0001 [zje"},
        LineCase{"value_with_bracket_not_expanded", "[bz]", "[dwmc]"},
        // A value is printed, never obeyed: an ESC in an address would kick the drawer.
        LineCase{"control_codes_in_a_value_print_as_blanks", "[dz]|",
                 hex("b6abc2b7") + " p   8" + hex("bac5") + "|"},
        LineCase{"control_codes_of_the_template_are_kept", "\x1b!\x10[id]", "\x1b!\x10XS0001"},
        LineCase{"other_brackets", "<id>[id]<id,8>", "XS0001[id]XS0001  ", {'<', '>'}}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero leaves its column empty but as wide as before, so what follows still lines up; without a
// width nothing is printed.
TEST(Receipt, ZeroNumberPrintsBlanksOfItsWidth)
{
    TestSale sale;
    sale.lines = {{"红楼梦", 0, 0}};
    sale.moveToLine(0);
    EXPECT_EQ(print::expandTicketLine("|[sl,8]|", sale), "|        |");
    EXPECT_EQ(print::expandTicketLine("|[sl]|", sale), "||");
}

struct ReceiptCase {
    const char* name;
    ReceiptTemplate receipt;
    QByteArray expected;
};

ReceiptTemplate makeTemplate(int before, int after, bool cut, QStringList title = {},
                             QStringList data = {}, QStringList footer = {})
{
    ReceiptTemplate receipt;
    receipt.blankLinesBefore = before;
    receipt.blankLinesAfter = after;
    receipt.cutPaper = cut;
    receipt.title = title;
    receipt.data = data;
    receipt.footer = footer;
    return receipt;
}

class WholeReceipt : public ::testing::TestWithParam<ReceiptCase> {};

TEST_P(WholeReceipt, IsTheExactByteString)
{
    TestSale sale;
    EXPECT_EQ(print::receiptBytes(GetParam().receipt, sale).toHex(' '),
              GetParam().expected.toHex(' '));
}

// A count of n gives n + 1 line ends: 0 and 0 still print one each, 2 and 1 print three and two.
// The largest int would overflow on that + 1; the result is held at 100 line ends. In the sale
// both data lines are printed for the first book, then both for the second. 红楼梦 fills 6 of its 8
// bytes, so its two blanks and the two of the 3-wide quantity make four before the 2.
INSTANTIATE_TEST_SUITE_P(
    Receipt, WholeReceipt,
    ::testing::Values(
        ReceiptCase{"empty", makeTemplate(0, 0, false), kStart + kCrLf + kCrLf + kEnd},
        ReceiptCase{"blank_lines_and_cut", makeTemplate(2, 1, true),
                    kStart + kCrLf.repeated(3) + kCrLf.repeated(2) + hex("1b69") + kEnd},
        // A mistyped or crafted count feeds no roll of paper, nor wraps round to none.
        ReceiptCase{"blank_lines_past_any_receipt_are_bounded",
                    makeTemplate(std::numeric_limits<int>::max(), 100000000, false),
                    kStart + kCrLf.repeated(100) + kCrLf.repeated(100) + kEnd},
        ReceiptCase{
            "sale",
            makeTemplate(0, 0, true, {"[id]"}, {"[spmc,8][sl,3]", "[je,8]"}, {"合计[zje,9]"}),
            kStart + kCrLf + "XS0001" + kCrLf +                               //
                hex("baecc2a5c3ce") + "    2" + kCrLf + "   56.60" + kCrLf +  //
                hex("d0c2bbaad7d6b5e4") + "  1" + kCrLf + "   48.00" + kCrLf + hex("bacfbcc6") +
                "   104.60" + kCrLf + kCrLf + hex("1b69") + kEnd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Receipt, WalksTheLinesInsideBeginAndEndAndReturnsToTheFirst)
{
    TestSale sale;
    print::receiptBytes(makeTemplate(0, 0, false, {}, {"[spmc]"}), sale);
    // One begin and one end cover both sale lines. Had the source been left on the last line, the
    // second event would read "end at 1".
    EXPECT_EQ(sale.events, (QStringList{"begin", "end at 0"}));
}

TEST(Receipt, TemplateFileReadsBackAsSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("小票.jcf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[Public]\nXPPort=驱动\nXPPrinter=Kitchen\nKH_BT=3\n"
            "[Title]\nCount=3\nT0=[id]\nT2=  居中  \n[Data]\nCount=1\nD0=[spmc]\n");
    }
    ReceiptTemplate receipt = ReceiptTemplate::load(path);
    EXPECT_EQ(receipt.port, "驱动");
    EXPECT_EQ(receipt.printer, "Kitchen");
    EXPECT_EQ(receipt.blankLinesBefore, 3);
    EXPECT_EQ(receipt.blankLinesAfter, 0);
    EXPECT_FALSE(receipt.cutPaper);
    // A missing key is an empty line; an unquoted value loses its outer blanks, as in any ini.
    EXPECT_EQ(receipt.title, (QStringList{"[id]", "", "居中"}));
    EXPECT_EQ(receipt.footer, QStringList());

    // Outer blanks and quotes come back only if save protects them, since load trims a plain value
    // as seen above.
    receipt.title = QStringList{"  店名  ", "\"引号\"", "[id]"};
    receipt.data.clear();
    receipt.cutPaper = true;
    receipt.save(path);
    const ReceiptTemplate again = ReceiptTemplate::load(path);
    EXPECT_EQ(again.title, receipt.title);
    EXPECT_EQ(again.data, QStringList());
    EXPECT_TRUE(again.cutPaper);
    EXPECT_EQ(again.printer, "");  // the editor keeps no XPPrinter

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The next section follows Count=0 directly: the old D0 line must not stay in the file.
    EXPECT_TRUE(text.contains("[Data]\nCount=0\n[")) << text.constData();
    EXPECT_FALSE(text.contains("XPPrinter"));
}

TEST(Receipt, TemplateCountsPastTheirLinesAreRefusedByFileAndSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("坏.jcf");
    // Count may not go past the last line written in its section: T0 alone allows 1, so 2 is
    // refused. D0 and d2 allow 3, whatever the letter case and in spite of the missing D1. A count
    // below the written lines loads.
    const struct {
        const char* text;
        const char* told;  // empty: loads
    } cases[] = {
        {"[Data]\nCount=2147483647\nD0=[spmc]\n", "[Data]的行数Count=2147483647不对"},
        {"[Data]\nCount=1000000\nD0=[spmc]\n", "[Data]的行数Count=1000000不对"},
        {"[Title]\nCount=2\nT0=x\n", "[Title]的行数Count=2不对（该节写到第1行"},
        {"[Footer]\nCount=-1\nF0=x\n", "[Footer]的行数Count=-1不对"},
        {"[Footer]\nCount=many\nF0=x\n", "[Footer]的行数Count=many不对"},
        {"[Data]\nCount=3\nD0=a\nd2=c\n", ""},
        {"[Data]\nCount=0\nD0=a\n", ""},
    };
    for (const auto& each : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(each.text);
        file.close();
        try {
            const ReceiptTemplate receipt = ReceiptTemplate::load(path);
            // Reached when load did not throw, so a row that expects a message fails here; the
            // catch fails the rows that should have loaded.
            EXPECT_STREQ(each.told, "") << each.text;
        } catch (const print::ReceiptTemplateError& error) {
            EXPECT_TRUE(error.text().contains(path)) << error.what();
            EXPECT_NE(*each.told, '\0') << error.what();
            EXPECT_TRUE(error.text().contains(QString::fromUtf8(each.told))) << error.what();
        }
    }
    // The editor opens a template that does not exist yet; printing refuses it.
    const QString missing = dir.filePath("新.jcf");
    EXPECT_EQ(ReceiptTemplate::load(missing).port, "LPT1");
    EXPECT_THROW(ReceiptTemplate::loadToPrint(missing), print::ReceiptTemplateError);
}

class PrintTicket : public ::testing::Test {
protected:
    // PortPaths::current() outlives a test, and a path set in one would still redirect that port
    // name in the next.
    void TearDown() override { devices::PortPaths::current().clearDevicePaths(); }

    QTemporaryDir m_dir;
    test::ScriptedUi m_ui;
    TestSale m_sale;
};

TEST_F(PrintTicket, WritesTheBytesToThePortDevice)
{
    const QString device = m_dir.filePath("lp0");
    // An ordinary empty file takes the place of the device. It is accepted because its path is set
    // for LPT2 in PortPaths; a template that names such a file directly as its port is refused, as
    // the next test shows.
    QFile(device).open(QIODevice::WriteOnly);
    devices::PortPaths::current().setDevicePath("LPT2", device);
    ReceiptTemplate receipt = makeTemplate(0, 0, true, {"[id]"});
    receipt.port = "LPT2";

    EXPECT_TRUE(print::printTicket(receipt, m_sale));
    QFile written(device);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), print::receiptBytes(receipt, m_sale));
}

TEST_F(PrintTicket, PortNamingAPlainFileLeavesItAsItWas)
{
    // A template whose port is the path of some file, straight, through ".." or a link, and a
    // drawer port of such a name: the file is no printer and keeps what it held.
    const QString file = m_dir.filePath("LPT1.txt");
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    ASSERT_TRUE(QFile::link(file, m_dir.filePath("lp9")));
    QDir().mkpath(m_dir.filePath("sub"));
    ReceiptTemplate receipt = makeTemplate(0, 0, false, {"[id]"});
    // All three spellings lead to the same file, so the refusal has to rest on what the path
    // resolves to, not on how it is written.
    for (const QString& port : {file, m_dir.filePath("sub/../LPT1.txt"), m_dir.filePath("lp9")}) {
        SCOPED_TRACE(port.toStdString());
        receipt.port = port;
        m_ui.prompter().expectMessage("打印失败！原因：未能打开" + port + "端口(不是设备)！",
                                      ui::Ok, "提示");
        EXPECT_FALSE(print::printTicket(receipt, m_sale));
        m_ui.verify();
    }
    m_ui.prompter().expectMessage("弹出钱箱失败！原因：未能打开" + file + "端口(不是设备)！",
                                  ui::Ok, "提示");
    EXPECT_FALSE(devices::openCashDrawer({file, "9600", "01"}));
    m_ui.verify();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

TEST_F(PrintTicket, SerialPortIsARawLine)
{
    // A terminal left at its defaults turns LF into CR LF; the receipt must arrive unchanged.
    test::PseudoTerminal terminal(false);
    ASSERT_TRUE(terminal.isOpen());
    ReceiptTemplate receipt = makeTemplate(0, 0, true, {"[id]"}, {"[spmc,8][sl,3]"});
    // Two ways to reach the serial line: a port name mapped to the terminal in PortPaths, and the
    // path of a link named like a device.
    for (const QString& port : {QStringLiteral("COM4"), QStringLiteral("ttyUSB%1")}) {
        SCOPED_TRACE(port.toStdString());
        // COM4 has no %1 and stays as it is; the other name takes the last digits of the process
        // id, 41234 giving ttyUSB234.
        receipt.port = port.arg(getpid() % 1000);
        if (port.startsWith("COM"))
            devices::PortPaths::current().setDevicePath(port, terminal.slaveName());
        else
            receipt.port = terminal.linkAs(m_dir.path(), receipt.port);
        EXPECT_TRUE(print::printTicket(receipt, m_sale, {}, 19200));
        EXPECT_EQ(terminal.read().toHex(' '), print::receiptBytes(receipt, m_sale).toHex(' '));
    }
}

TEST_F(PrintTicket, MissingPortOrPrinterIsToldAndNotThrown)
{
    devices::PortPaths::current().setDevicePath("LPT1", m_dir.filePath("absent/lp0"));
    m_ui.prompter().expectMessage(
        "打印失败！原因：未能打开LPT1端口(" + m_dir.filePath("absent/lp0") + " 不存在)！", ui::Ok,
        "提示");
    ReceiptTemplate receipt = makeTemplate(0, 0, false, {"[id]"});
    bool printed = true;
    EXPECT_NO_THROW(printed = print::printTicket(receipt, m_sale));
    EXPECT_FALSE(printed);
    // A failed print must not leave a new file where the device was looked for.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("absent/lp0")));
    m_ui.verify();

    // The rest expects the message for a machine with no printer, which one with queues would not
    // give. The checks above have already run by now.
    if (!print::installedPrinters().isEmpty())
        GTEST_SKIP() << "this machine has print queues";
    m_ui.prompter().expectMessage("打印失败！原因：没有正确安装打印机驱动程序！", ui::Ok, "提示");
    receipt.port = "驱动";
    EXPECT_FALSE(print::printTicket(receipt, m_sale));
}

}  // namespace
