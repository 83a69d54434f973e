#include "WindowFixture.h"

#include "datamodule/DocumentDrillDown.h"
#include "documentwindows/DocumentWindows.h"
#include "documentwindows/TFormXS_THD.h"
#include "documentwindows/TFormXS_XSD.h"
#include "platform/data/Dataset.h"
#include "platform/devices/PortPaths.h"
#include "platform/system/Gbk.h"
#include "shell/MenuCommands.h"
#include "shell/TFormMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

using documentwindows::TFormXS_THD;
using documentwindows::TFormXS_XSD;

namespace {

// The other ways to the slip a window holds: the drill-down from a list, a retyped number,
// a second key that also writes, the print with its own variables and a broken format.
class DocumentPaths : public windowtest::SalesWindowTest {
protected:
    void SetUp() override
    {
        SalesWindowTest::SetUp();
        if (fixture)
            module->session().ProgramFolder = fixture->home() + QLatin1Char('/');
    }
    std::unique_ptr<TFormXS_XSD> openWindow() { return openWindowOf<TFormXS_XSD>(); }

    // A new slip under the next number with one line per barcode, saved; answers its number.
    QString savedSlip(TFormXS_XSD& window, const QStringList& barcodes)
    {
        window.toolbarAction(QStringLiteral("新增[&A]"))->trigger();
        for (const QString& barcode : barcodes)
            typeEnter(window.barcodeBox(), barcode);
        prompter().expectMessage(QStringLiteral("保存成功！"));
        window.toolbarAction(QStringLiteral("保存[&S]"))->trigger();
        ui->verify();
        return window.Edit_ID()->text();
    }
    QString storedFlag(const QString& number)
    {
        return value("select SH from XSD_ZB where ID=?", {number}).toString();
    }
    QString formatFile(const QString& name = QStringLiteral("XSD.frf")) const
    {
        return module->session().ProgramFolder + QStringLiteral("PrintFormatDJ/全局打印格式/") +
               name;
    }
    void writeFormat(const QByteArray& content, const QString& name = QStringLiteral("XSD.frf"))
    {
        QDir().mkpath(QFileInfo(formatFile(name)).path());
        QFile file(formatFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    void setCompany()
    {
        dm::Session& s = module->session();
        s.CompanyName = QStringLiteral("书香文化有限公司");
        s.CompanyShortName = QStringLiteral("书香文化");
        s.CompanyAddress = QStringLiteral("江北路1号");
        s.CompanyPhone = QStringLiteral("0571-1234567");
    }
};

static const char G1[] = "6901234567892";  // 20.00
static const char G2[] = "6901234567908";  // 36.00

bool havePdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString pdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

TEST_P(DocumentPaths, ThePrintHandsTheSlipsPageSubtotalRowsAndCardToTheReport)
{
    if (!havePdfText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    setCompany();
    exec(
        "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
        "AllCopies) values (21, 'XSD', '销售出库单', '－后台', '', 'F', 3, 1)");
    writeFormat(R"(<?xml version="1.0" encoding="UTF-8"?>
<storekeep-report version="1" name="slip">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10" font="宋体" size="10"/>
  <band kind="masterData" height="6">
    <text x="0" y="0" width="60" height="6">[SPBM] [JE:2] running [CurrentXJ:2]</text>
  </band>
  <band kind="pageFooter" height="7">
    <text x="0" y="0" width="190" height="6">subtotal [CurrentXJ:2] rows [AllRows] card [HYKH]</text>
  </band>
</storekeep-report>
)");
    exec("insert into HY_CARD(CARD,KHBM,STATE) values('K-1001','30001','在用')");
    auto window = openWindow();
    const QString number = savedSlip(*window, {G1, G2, G1, G2, G1});
    const QString pdf = QDir(fixture->home()).filePath(QStringLiteral("slip.pdf"));
    window->setPrintTarget({print::ReportDestination::Pdf, pdf, nullptr});

    // The card typed through the card dialog is the one printed.
    window->salesDocument().setMemberCardNo(QStringLiteral("K-8801"));
    prompter().expectMessage(QStringLiteral("打印完成！"));
    window->toolbarAction(QStringLiteral("打印[&P]"))->trigger();
    ui->verify();
    QString text = pdfText(pdf);
    // Lines 1-3 (20 + 36 + 20) on page 1, lines 4-5 (36 + 20) on page 2.
    for (const char* expected :
         {"G1 20.00 running 20.00", "G2 36.00 running 56.00", "G1 20.00 running 76.00",
          "G2 36.00 running 36.00", "G1 20.00 running 56.00", "subtotal 76.00 rows 3 card K-8801",
          "subtotal 56.00 rows 3 card K-8801"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                                << text.toStdString();
    EXPECT_EQ(value("select DY from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("T"));

    // Without a card entered the customer's own card is printed.
    window->salesDocument().setMemberCardNo(QString());
    prompter().expectMessage(QStringLiteral("打印完成！"));
    window->toolbarAction(QStringLiteral("打印[&P]"))->trigger();
    ui->verify();
    text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("subtotal 56.00 rows 3 card K-1001")))
        << text.toStdString();
}

// The receipt printer as a pipe: every copy the print opens the port for lands in it, one
// after the other, and is read back when the print is over.
class ReceiptPort {
public:
    ReceiptPort()
    {
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
        devices::PortPaths::current().setDevicePath(
            QStringLiteral("LPT1"), QStringLiteral("/proc/self/fd/%1").arg(m_fds[1]));
    }
    ~ReceiptPort()
    {
        devices::PortPaths::current().clearDevicePaths();
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    ReceiptPort(const ReceiptPort&) = delete;
    ReceiptPort& operator=(const ReceiptPort&) = delete;

    bool ready() const { return m_fds[1] >= 0; }
    // What was printed since the last call, decoded as GBK.
    QString printed()
    {
        QByteArray bytes;
        ::fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_fds[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        return sys::fromGbk(bytes);
    }

private:
    int m_fds[2] = {-1, -1};
};

// A slip or return printed through a receipt template gets the window's own values (the card
// entered, rows per page, the page subtotal) as a report format does, once per copy.
TEST_P(DocumentPaths, AReceiptTemplateGetsTheSlipsOwnValuesOncePerCopy)
{
    setCompany();
    ReceiptPort port;
    ASSERT_TRUE(port.ready());
    exec(
        "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
        "AllCopies) values (21, 'XSD', '销售出库单', '－后台', '', 'F', 2, 2)");
    const QByteArray body =
        "[Data]\nCount=1\nD0=[spbm] [je,8] page [currentxj,8] [CurrentXJ]\n"
        "[Footer]\nCount=1\nF0=rows [allrows] last page [currentxj] 谢谢惠顾\n";
    writeFormat("[Public]\nXPPort=LPT1\n[Title]\nCount=1\nT0=slip [id] card [hykh]\n" + body,
                QStringLiteral("XSD.jcf"));
    // The return has no pages of its own: its card only.
    writeFormat("[Public]\nXPPort=LPT1\n[Title]\nCount=1\nT0=return [id] card [hykh]\n"
                "[Data]\nCount=1\nD0=[spbm] [je,8]\n",
                QStringLiteral("XTD.jcf"));
    exec("insert into HY_CARD(CARD,KHBM,STATE) values('K-1001','30001','在用')");

    auto slip = openWindow();
    const QString number = savedSlip(*slip, {G1, G2, G1});
    const auto print = [&](auto& window) {
        prompter().expectMessage(QStringLiteral("打印完成！"));
        window.toolbarAction(QStringLiteral("打印[&P]"))->trigger();
        ui->verify();
        return port.printed();
    };
    const struct {
        const char* name;
        QString card;    // entered on the slip; empty: none
        QString shown;   // the card printed
    } cards[] = {
        {"the card entered", QStringLiteral("K-8801"), QStringLiteral("K-8801")},
        {"the customer's own card", QString(), QStringLiteral("K-1001")},
    };
    for (const auto& c : cards) {
        SCOPED_TRACE(c.name);
        slip->salesDocument().setMemberCardNo(c.card);
        const QString text = print(*slip);
        // Rows 1-2 (20 + 36) on the first page, row 3 (20) on the second.
        const QString one = QStringLiteral("slip ") + number + QStringLiteral(" card ") + c.shown +
                            QStringLiteral("\r\n"
                                           "G1    20.00 page    20.00 20.00\r\n"
                                           "G2    36.00 page    56.00 56.00\r\n"
                                           "G1    20.00 page    20.00 20.00\r\n"
                                           "rows 2 last page 20.00 谢谢惠顾\r\n");
        EXPECT_EQ(text.count(one), 2) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("\x1c&")), 2) << "one receipt per copy";
    }
    EXPECT_EQ(value("select DY from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("T"));

    // The return's format names no copies: one receipt, with the card entered on it.
    auto back = openWindowOf<TFormXS_THD>();
    back->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    typeEnter(back->barcodeBox(), QString::fromLatin1(G2));
    prompter().expectMessage(QStringLiteral("保存成功！"));
    back->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    back->salesDocument().setMemberCardNo(QStringLiteral("K-8802"));
    const QString text = print(*back);
    EXPECT_EQ(text.count(QStringLiteral("\x1c&")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("return ") + back->Edit_ID()->text() +
                              QStringLiteral(" card K-8802\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("G2    36.00\r\n"))) << text.toStdString();
}

// The copies are read from a settings table or file: a wild count is refused, not printed.
TEST_P(DocumentPaths, ACopyCountOutOfRangeIsRefusedBeforeAnythingPrints)
{
    setCompany();
    ReceiptPort port;
    ASSERT_TRUE(port.ready());
    exec(
        "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
        "AllCopies) values (21, 'XSD', '销售出库单', '－后台', '', 'F', 2, 2000000000)");
    writeFormat("[Public]\nXPPort=LPT1\n[Title]\nCount=1\nT0=slip [id]\n",
                QStringLiteral("XSD.jcf"));
    auto slip = openWindow();
    const QString number = savedSlip(*slip, {G1});
    prompter().expectMessage(QStringLiteral("打印份数[2000000000]不能超过100份！"));
    slip->toolbarAction(QStringLiteral("打印[&P]"))->trigger();
    ui->verify();
    EXPECT_TRUE(port.printed().isEmpty());
    EXPECT_EQ(value("select DY from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("F"));
}

TEST_P(DocumentPaths, AMissingOrBrokenFormatIsToldAndNothingCountsAsPrinted)
{
    setCompany();
    auto window = openWindow();
    const QString number = savedSlip(*window, {G1});
    window->setPrintTarget({print::ReportDestination::Pdf,
                            QDir(fixture->home()).filePath(QStringLiteral("none.pdf")), nullptr});
    const struct {
        const char* name;
        QByteArray content;  // empty: no file at all
        QString told;        // contained in the message
    } cases[] = {
        {"missing", {}, QStringLiteral("没有找到单据[XSD]的打印格式！")},
        {"not ours", "FRF2.4 binary layout", formatFile()},
        {"cut short",
         "<?xml version=\"1.0\"?><storekeep-report version=\"1\"><band kind=", formatFile()},
        {"empty", QByteArray(" ", 1), formatFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(formatFile());
        if (!c.content.isEmpty())
            writeFormat(c.content);
        prompter().expectMessageContaining(c.told);
        window->toolbarAction(QStringLiteral("打印[&P]"))->trigger();
        ui->verify();
        EXPECT_EQ(value("select DY from XSD_ZB where ID=?", {number}).toString(),
                  QStringLiteral("F"));
        EXPECT_TRUE(window->document().isOpen());
    }
}

TEST_P(DocumentPaths, ARetypedNumberOpensOnlyWhatItNames)
{
    auto window = openWindow();
    const QString stored = savedSlip(*window, {G1, G2});
    // A return under a number no slip has.
    exec("insert into XTD_ZB(ID,RQ,SH,ZDR,DWBM,CKBM) values('TH0001',?,'F','管理员','30001','01')",
         {QDateTime::currentDateTime()});
    const struct {
        const char* name;
        QString typed;
        QString box;  // shown afterwards
        int lines;    // of the document shown, -1 when none is open
        bool created;
    } cases[] = {
        {"the stored slip", stored, stored, 2, false},
        // Blanks around a pasted number are dropped; the number keeps all its characters.
        {"padded with blanks", QStringLiteral("  ") + stored + QStringLiteral(" "), stored, 2,
         false},
        {"unknown", QStringLiteral("XS9999"), QStringLiteral("XS9999"), 1, true},
        {"a return's number", QStringLiteral("TH0001"), QStringLiteral("TH0001"), 1, true},
        {"blanks only", QStringLiteral("    "), QString(), -1, false},
        // The box takes 16 characters; the rest of the typing is refused.
        {"overlong", QStringLiteral("XS12345678901234567"), QStringLiteral("XS12345678901234"), 1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->Edit_ID()->setFocus();
        window->Edit_ID()->selectAll();
        QTest::keyClick(window->Edit_ID(), Qt::Key_Backspace);
        QTest::keyClicks(window->Edit_ID(), c.typed);
        QTest::keyClick(window->Edit_ID(), Qt::Key_Return);
        ui->verify();
        EXPECT_EQ(window->Edit_ID()->text(), c.box);
        if (c.lines < 0) {
            EXPECT_FALSE(window->document().isOpen());
            continue;
        }
        ASSERT_TRUE(window->document().isOpen());
        EXPECT_EQ(window->document().docNo(), c.box);
        EXPECT_EQ(window->document().isNewDoc(), c.created);
        EXPECT_EQ(window->document().lines().recordCount(), c.lines);
    }
    // Nothing typed was stored, and the return kept its own rows.
    EXPECT_EQ(value("select count(*) from XSD_ZB").toInt(), 1);
    EXPECT_EQ(value("select count(*) from XTD_ZB where ID='TH0001'").toInt(), 1);
    EXPECT_EQ(value("select count(*) from XTD_MX").toInt(), 0);
}

// Every way to another number leaves a slip with unsaved lines only once the clerk agreed: a
// number typed over it, a new slip, the previous slip's key. "No" keeps the slip, its number and
// its lines; a new slip without goods, or a saved one without changes, is left without a word.
TEST_P(DocumentPaths, AnotherNumberLeavesUnsavedLinesOnlyWhenAgreed)
{
    auto window = openWindow();
    const QString stored = savedSlip(*window, {G1});
    const struct {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"a number typed",
         [&] {
             window->Edit_ID()->setFocus();
             QTest::keyClick(window->Edit_ID(), Qt::Key_End);
             QTest::keyClick(window->Edit_ID(), Qt::Key_Backspace);
         }},
        {"a new slip", [&] { window->toolbarAction(QStringLiteral("新增[&A]"))->trigger(); }},
        {"the previous slip", [&] { press(*window, Qt::Key_PageUp, Qt::ControlModifier); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
        ui->verify();
        const QString number = window->Edit_ID()->text();
        ASSERT_NE(number, stored);
        typeEnter(window->barcodeBox(), QString::fromLatin1(G2));
        ASSERT_EQ(window->document().lines().recordCount(), 1);

        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
        way.leave();
        ui->verify();
        EXPECT_EQ(window->Edit_ID()->text(), number);
        ASSERT_TRUE(window->document().isOpen());
        EXPECT_EQ(window->document().docNo(), number);
        EXPECT_EQ(window->document().lines().recordCount(), 1);
        // The slip kept is saved as it stood.
        prompter().expectMessage(QStringLiteral("保存成功！"));
        window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
        ui->verify();
        EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {number}).toInt(), 1);

        // Unsaved again, then left with leave.
        typeEnter(window->barcodeBox(), QString::fromLatin1(G1));
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
        way.leave();
        ui->verify();
        EXPECT_NE(window->document().isOpen() ? window->document().docNo() : QString(), number);
        EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {number}).toInt(), 1);
    }
    // Nothing to lose: a new slip without goods, then a saved slip without changes.
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    ui->verify();
    ASSERT_TRUE(window->document().isNewDoc());
    window->openNumber(stored);
    press(*window, Qt::Key_PageDown, Qt::ControlModifier);
    ui->verify();
    EXPECT_NE(window->Edit_ID()->text(), stored);
}

// The remark stays open on an approved slip: one typed there is not dropped without the
// question either, while an approved slip without changes is left without one.
TEST_P(DocumentPaths, ARemarkTypedOnAnApprovedSlipIsNotLeftWithoutTheQuestion)
{
    auto window = openWindow();
    const QString number = savedSlip(*window, {G1});
    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    window->btOK()->click();
    ui->verify();
    EXPECT_FALSE(window->document().hasUnsavedChanges());
    QWidget* remark = window->findChild<QWidget*>(QStringLiteral("BZ"));
    ASSERT_NE(remark, nullptr);

    typeEnter(remark, QStringLiteral("call 13800001111"));
    prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    ui->verify();
    ASSERT_EQ(window->document().docNo(), number);
    prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
    EXPECT_FALSE(window->close());
    ui->verify();
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    EXPECT_EQ(value("select BZ from XSD_ZB where ID=?", {number}).toString(),
              QStringLiteral("call 13800001111"));

    // Saved, and opened again from its number: nothing to ask.
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    ui->verify();
    window->openNumber(number);
    ASSERT_TRUE(window->document().isApproved());
    EXPECT_TRUE(window->close());
    ui->verify();
}

TEST_P(DocumentPaths, SecondKeysThatAlsoWriteNeverPostTwice)
{
    auto window = openWindow();
    const QString number = savedSlip(*window, {G1, G1});
    // Save then approve, then the approve key again and the button while approved.
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    press(*window, Qt::Key_H, Qt::ControlModifier);
    window->btOK()->click();
    window->btOKClick();
    ui->verify();
    EXPECT_EQ(storedFlag(number), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(stock("G1"), 8);
    EXPECT_DOUBLE_EQ(value("select YINSYE from BM_WLDW where BM='30001'").toDouble(),
                     value("select WJS from XSD_ZB where ID=?", {number}).toDouble());

    // Un-approve twice: the stock comes back once.
    prompter().expectMessage(QStringLiteral("取消审核成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    press(*window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    window->btNotOKClick();
    ui->verify();
    EXPECT_DOUBLE_EQ(stock("G1"), 10);
    EXPECT_DOUBLE_EQ(value("select YINSYE from BM_WLDW where BM='30001'").toDouble(), 0);

    // Delete while a scanned line is not saved yet: asked, then every row goes.
    typeEnter(window->barcodeBox(), QString::fromLatin1(G2));
    ASSERT_TRUE(window->document().hasUnsavedChanges());
    prompter().expectMessage(QStringLiteral("您确信要删除该单吗?"), ui::Yes);
    prompter().expectMessage(QStringLiteral("删除成功！"));
    window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
    ui->verify();
    EXPECT_EQ(value("select count(*) from XSD_ZB where ID=?", {number}).toInt(), 0);
    EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {number}).toInt(), 0);
    EXPECT_DOUBLE_EQ(stock("G1"), 10);
    // The delete key again on the emptied window does nothing.
    window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
    ui->verify();
}

// The main window with the document windows its menu opens, for the length of one test.
struct MenuMainWindow {
    struct Registration {
        Registration()
        {
            documentwindows::registerDocumentWindows(
                [](const QString& className, masterdata::WindowFactory factory) {
                    shell::MdiWindows::registerWindow(className, std::move(factory));
                },
                nullptr);
        }
        ~Registration()
        {
            shell::MdiWindows::unregisterWindow(QStringLiteral("TFormXS_XSD"));
            shell::MdiWindows::unregisterWindow(QStringLiteral("TFormXS_THD"));
        }
    };
    explicit MenuMainWindow(dm::TFormDM& module) : main(module)
    {
        main.resize(1500, 900);
        main.show();
    }
    Registration registration;
    shell::TFormMain main;
};

TEST_P(DocumentPaths, TheDrillDownMovesTheOpenWindowToAnotherSlip)
{
    {
        MenuMainWindow menu(*module);
        shell::TFormMain& main = menu.main;
        // Two slips made in the window the menu opens.
        QMdiSubWindow* sub = main.openMdiWindow(QStringLiteral("TFormXS_XSD"));
        ASSERT_NE(sub, nullptr);
        auto* window = qobject_cast<TFormXS_XSD*>(sub->widget());
        ASSERT_NE(window, nullptr);
        const QString first = savedSlip(*window, {G1});
        const QString second = savedSlip(*window, {G2, G2});
        ASSERT_NE(first, second);

        // From a list row: the same window, now on the first slip.
        dm::OpenDocumentByType(*module, QStringLiteral("XSD_ZB"), first);
        ASSERT_EQ(main.instanceOf(QStringLiteral("TFormXS_XSD")), sub);
        EXPECT_EQ(window->Edit_ID()->text(), first);
        EXPECT_EQ(window->document().lines().recordCount(), 1);

        // A line scanned and not saved: the drill-down asks before it leaves the slip.
        typeEnter(window->barcodeBox(), QString::fromLatin1(G2));
        ASSERT_EQ(window->document().lines().recordCount(), 2);
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
        dm::OpenDocumentByType(*module, QStringLiteral("销售出库单"), second);
        ui->verify();
        EXPECT_EQ(window->Edit_ID()->text(), first);
        EXPECT_EQ(window->document().lines().recordCount(), 2);
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
        dm::OpenDocumentByType(*module, QStringLiteral("XSD_ZB,销售出库单"), second);
        ui->verify();
        EXPECT_EQ(window->Edit_ID()->text(), second);
        EXPECT_EQ(window->document().lines().recordCount(), 2);
        EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {first}).toInt(), 1);

        // The keys of the window go on from there: previous slip.
        press(*window, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(window->Edit_ID()->text(), first);

        // An empty number or a key no entry holds does nothing.
        dm::OpenDocumentByType(*module, QStringLiteral("XSD_ZB"), QString());
        dm::OpenDocumentByType(*module, QStringLiteral("NOSUCH_ZB"), second);
        EXPECT_EQ(window->Edit_ID()->text(), first);

        // An operator whose stored menu rights lack the window is refused; nothing moves.
        dm::Session& s = module->session();
        s.OperatorLoginName = QStringLiteral("zhang");
        s.OperatorCode = QStringLiteral("001");
        s.MenuRights = QStringLiteral("'XS_XSD'");  // the stored list counts, not the session's
        exec("update BM_YG set QX_CD=? where BM='001'", {QStringLiteral("'XS_THD'")});
        prompter().expectMessage(QStringLiteral(
            "对不起，您没有[销售出库单]操作权限！\r\r请在[系统维护->权限设置->菜单]中设置！"));
        dm::OpenDocumentByType(*module, QStringLiteral("XSD_ZB"), second);
        ui->verify();
        EXPECT_EQ(window->Edit_ID()->text(), first);
        EXPECT_EQ(main.instanceOf(QStringLiteral("TFormXS_THD")), nullptr);
        s.OperatorLoginName = QStringLiteral("admin");
        sub->close();
    }
}

// The exit button closes the window the menu opened, frame and tab with it, and only once the
// operator agreed to leave an unsaved slip.
TEST_P(DocumentPaths, TheExitButtonClosesTheMenuWindowAndItsTab)
{
    {
        MenuMainWindow menu(*module);
        shell::TFormMain& main = menu.main;
        const int tabs = main.Pc()->count();
        for (const char* className : {"TFormXS_XSD", "TFormXS_THD"}) {
            SCOPED_TRACE(className);
            QMdiSubWindow* sub = main.openMdiWindow(QString::fromLatin1(className));
            ASSERT_NE(sub, nullptr);
            auto* window = qobject_cast<documentwindows::DocumentWindow*>(sub->widget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(main.Pc()->count(), tabs + 1);
            window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
            prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
            window->toolbarAction(QStringLiteral("退出[&E]"))->trigger();
            ui->verify();
            EXPECT_EQ(main.instanceOf(QString::fromLatin1(className)), sub);
            EXPECT_TRUE(sub->isVisible());
            EXPECT_TRUE(window->isVisible());

            prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
            window->toolbarAction(QStringLiteral("退出[&E]"))->trigger();
            ui->verify();
            EXPECT_EQ(main.instanceOf(QString::fromLatin1(className)), nullptr);
            EXPECT_EQ(main.Pc()->count(), tabs);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
        }
    }
}

WINDOWS_ON_BOTH_ENGINES(DocumentPaths);

}  // namespace
