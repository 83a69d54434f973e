/*
 * Renders a counter receipt and loads report definitions from the format files in the source tree,
 * so an edit to one of those files can fail a test here. CounterSale supplies the receipt's values
 * by name; what it answers depends on the line it was last moved to and on its big flag. The first
 * receipt test pins the exact layout with values that fit, the second checks that oversized
 * numbers stay whole and long texts are cut between characters.
 */
#include "platform/print/Receipt.h"
#include "platform/print/ReportDefinition.h"
#include "platform/print/TableReport.h"
#include "platform/system/Gbk.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>

namespace {

QString shipped(const char* name)
{
    return QStringLiteral(STOREKEEP_SOURCE_DIR "/data/formats/") + QLatin1String(name);
}

// A counter sale with values as long as they come.
class CounterSale : public print::TicketSource {
public:
    // These values are the same on both sale lines, and a test may replace single entries before
    // rendering. The second argument of ofNumber is the number of decimals: 1234.5 with 2 is
    // printed as 1234.50.
    QHash<QString, print::TicketValue> head{
        {"id", print::TicketValue::ofText("XS20260305-0007")},
        {"rq", print::TicketValue::ofText("2026-03-05 14:30:00")},
        {"czymc", print::TicketValue::ofText("收银员王小明同学")},
        {"jqh", print::TicketValue::ofText("POS-01")},
        {"hykh", print::TicketValue::ofText("88000123")},
        {"zje", print::TicketValue::ofNumber(1234.5, 2)},
        {"sk", print::TicketValue::ofNumber(1300, 2)},
        {"zl", print::TicketValue::ofNumber(65.5, 2)},
        {"jsfs", print::TicketValue::ofText("现金")},
        {"bcjf", print::TicketValue::ofNumber(12, 0)},
        {"ljjf", print::TicketValue::ofText("3456")},
    };
    int line = 0;
    bool big = false;  // quantities, prices and amounts wider than their columns

    int lineCount() const override { return 2; }
    void moveToLine(int index) override { line = index; }
    // The head is asked first, so a name found there hides a line value of the same name. An
    // unknown name gives nullopt rather than an empty text.
    std::optional<print::TicketValue> value(const QString& name) const override
    {
        if (head.contains(name))
            return head.value(name);
        // These do not depend on the line. spbm has no big value and falls through to the ordinary
        // ones below.
        if (big) {
            if (name == "spmc")
                return print::TicketValue::ofText("红楼梦（上下册）人民文学出版社精装");
            if (name == "sl")
                return print::TicketValue::ofNumber(12, 2);
            if (name == "dj")
                return print::TicketValue::ofNumber(12345.6, 2);
            if (name == "je")
                return print::TicketValue::ofNumber(123456.78, 2);
        }
        if (name == "spmc") {
            return print::TicketValue::ofText(line == 0 ? "现代汉语词典（第7版）商务印书馆精装本"
                                                        : "新华字典");
        }
        if (name == "spbm")
            return print::TicketValue::ofText(line == 0 ? "9787100124508" : "9787100077");
        if (name == "sl")
            return print::TicketValue::ofNumber(line + 1, 0);
        if (name == "dj")
            return print::TicketValue::ofNumber(line == 0 ? 109.9 : 24.5, 2);
        if (name == "je")
            return print::TicketValue::ofNumber(line == 0 ? 109.9 : 49, 2);
        return std::nullopt;
    }
};

TEST(ShippedFormats, CounterReceiptFitsA58mmPrinter)
{
    const print::ReceiptTemplate receipt = print::ReceiptTemplate::load(shipped("XSD_POS.jcf"));
    EXPECT_EQ(receipt.port, "LPT1");
    EXPECT_TRUE(receipt.cutPaper);
    CounterSale sale;
    const QByteArray bytes = print::receiptBytes(receipt, sale);
    ASSERT_TRUE(bytes.startsWith("\x1c&"));
    ASSERT_TRUE(bytes.endsWith("\x1bi\x1c."));
    // Drops the two leading and four closing bytes asserted just above.
    const QList<QByteArray> lines = bytes.mid(2, bytes.size() - 6).split('\n');
    // That makes 24 pieces: indexes 0 to 7 come before the items, and 8 to 11 hold two rows for
    // each of the two items. The checks below read fixed indexes, hence an ASSERT.
    ASSERT_EQ(lines.size(), 1 + 7 + 2 * 2 + 7 + 4 + 1);
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.isEmpty() || line.endsWith('\r'));
        // The width is counted in GBK bytes, where a Chinese character takes two. One byte is
        // taken off for the carriage return.
        EXPECT_LE(line.size() - 1, 32) << sys::fromGbk(line).toStdString();
    }
    auto text = [&](int index) { return sys::fromGbk(lines[index].chopped(1)); };
    EXPECT_EQ(text(1), "           欢迎光临");  // the quoted blanks stay
    EXPECT_EQ(text(7), "编码/品名     数量   单价   金额");
    // The row fills the 32 bytes exactly: 13 for the code, 5 up to the end of the quantity, then 7
    // and 7 for the two amounts with their leading blanks.
    EXPECT_EQ(text(9), "9787100124508    1 109.90 109.90");
    EXPECT_EQ(text(10), "新华字典                        ");
    EXPECT_EQ(text(11), "9787100077       2  24.50  49.00");
    EXPECT_EQ(text(13), "应收:   1234.50  实收:   1300.00");
}

// Every line of a receipt decodes as GBK without a lone lead byte or a replaced byte.
void expectWholeCharacters(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) {
        const QString text = sys::fromGbk(line);
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << line.toHex(' ').constData();
        // Encoding the text again must give the same bytes, which also catches a loss that leaves
        // no replacement character.
        EXPECT_EQ(sys::toGbk(text), line) << text.toStdString();
    }
}

TEST(ShippedFormats, CounterReceiptPrintsEveryNumberWholeAndEveryCharacterWhole)
{
    const print::ReceiptTemplate receipt = print::ReceiptTemplate::load(shipped("XSD_POS.jcf"));
    CounterSale sale;
    sale.head["zje"] = print::TicketValue::ofNumber(123456.78, 2);
    sale.head["sk"] = print::TicketValue::ofNumber(1234567.8, 2);
    sale.head["czymc"] = print::TicketValue::ofText("收银员王小明同学");
    sale.head["ljjf"] = print::TicketValue::ofText("红楼梦（上下册）人民文学出版社精装");
    sale.big = true;
    const QByteArray bytes = print::receiptBytes(receipt, sale);
    const QList<QByteArray> lines = bytes.mid(2, bytes.size() - 6).split('\n');
    expectWholeCharacters(lines);

    QStringList words;
    // Splitting at blanks and colons leaves a number as a word of its own only if no digit is cut
    // off and no other text is glued to it.
    for (const QByteArray& line : lines)
        words << sys::fromGbk(line).split(QRegularExpression("[\\s:]+"), Qt::SkipEmptyParts);
    for (const char* number : {"12.00", "12345.60", "123456.78", "1234567.80"})
        EXPECT_TRUE(words.contains(QString::fromLatin1(number))) << number;
    // The name is cut to its 32 bytes on a character boundary.
    EXPECT_EQ(sys::fromGbk(lines[8].chopped(1)), "红楼梦（上下册）人民文学出版社精");
}

TEST(ShippedFormats, ReportDefinitionsLoad)
{
    for (const char* file : {"XSD.frf", "XTD.frf"}) {
        const print::ReportDefinition slip = print::ReportDefinition::load(shipped(file));
        EXPECT_NE(slip.band(print::BandKind::MasterData), nullptr) << file;
        EXPECT_NE(slip.band(print::BandKind::PageFooter), nullptr) << file;
    }

    const print::ReportDefinition style =
        print::ReportDefinition::load(shipped("PrintDataset.frf"));
    print::ReportTable lines;
    print::TablePrint table;
    table.title = "表";
    table.columns = {{"BM", "编码"}};
    const print::TableReport report = print::buildTableReport(table, lines, &style);
    EXPECT_EQ(report.definition.fontSize, 9);
    EXPECT_EQ(report.definition.marginTop, 12);
    // The title's object keeps its own size of 16 beside the definition's general 9.
    EXPECT_EQ(report.definition.band(print::BandKind::Title)->objects.at(0).fontSize, 16);
}

}  // namespace
