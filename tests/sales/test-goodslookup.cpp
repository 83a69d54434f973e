/*
 * Tests GoodsLookup's three ways of finding goods: by typed text, by an exact text and by code,
 * each with its conditions on stock and use. SetUp makes a few goods that differ in where "4711"
 * stands, so one search shows which fields count and how. The last test adds thousands of rows and
 * compares typed() with a plain query written here, before and after writes, so the faster way of
 * searching can't drift from the simple rule. The comparison includes order, fields and stock.
 */
#include "SalesFixture.h"

#include "datamodule/ShortSpelling.h"
#include "platform/db/Database.h"
#include "sales/GoodsLookup.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

QStringList codes(const std::vector<sales::GoodsRow>& rows)
{
    QStringList list;
    for (const sales::GoodsRow& row : rows)
        list << row.BM;
    return list;
}

class GoodsLookupTest : public salestest::SalesDatabaseTest {
protected:
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        // Each row puts a text in a different place: 4711 is a code here, the end of B1's and
        // OFF's barcodes, the middle of B2's short spelling and the inside of B4's barcode.
        addGoods("4711", 10, 10, true, "6900000000017", "QT");
        addGoods("B1", 10, 10, true, "6912345674711", "HLM");
        addGoods("B2", 10, 10, true, "690000000002", "X4711Y");
        addGoods("B3", 10, 10, true, "9787111111115", "SG");
        exec("update BM_SP set SX04='7111111117' where BM='B3'");
        addGoods("B4", 10, 10, true, "47110", "JJ");  // 4711 inside, not at the end
        addGoods("OFF", 10, 10, true, "6900000004711", "OFF");
        exec("update BM_SP set QY_FLAG='F' where BM='OFF'");
        // The barcode holds a real percent sign, so a search for "%" has exactly one row to find
        // if the sign is taken literally.
        addGoods("E", 10, 10, true, "100%", "E");
        // OFF gets stock too, so when it is missing from a result only its QY_FLAG can be the
        // reason.
        for (const char* code : {"4711", "B1", "B2", "B3", "B4", "OFF", "E"})
            addStock(QString::fromLatin1(code), 5, 4);
    }
    // Each call makes a new lookup, so a test can change the session or the tables between two
    // calls.
    sales::GoodsLookup lookup(const QString& warehouse = QStringLiteral("01"))
    {
        return sales::GoodsLookup(*module, warehouse);
    }
};

TEST_P(GoodsLookupTest, ATypedTextFindsBarcodeEndingsTheCodeAndShortSpellings)
{
    // B4 is missing because a barcode has to end with the text, and OFF because it is out of use.
    // B2 comes in through its short spelling, where the text may stand anywhere.
    EXPECT_EQ(codes(lookup().typed("4711")), (QStringList{"4711", "B1", "B2"}));
    EXPECT_EQ(codes(lookup().typed("hl")), (QStringList{"B1"}));
    // Found by the end of SX04, 7111111117; B3's barcode ends in 5 and would not match.
    EXPECT_EQ(codes(lookup().typed("1111117")), (QStringList{"B3"}));
    // Taken literally: "%" and "_" match only themselves.
    EXPECT_EQ(codes(lookup().typed("%")), (QStringList{"E"}));
    EXPECT_TRUE(lookup().typed("_").empty());
    EXPECT_TRUE(lookup().typed("' or 1=1 --").empty());
    const sales::GoodsRow row = lookup().typed("4711").front();
    EXPECT_EQ(row.SL, 5.0);
    EXPECT_EQ(row.LSJ, 10.0);
}

TEST_P(GoodsLookupTest, AnExactTextFindsCodeBarcodeAndIsbnInBothForms)
{
    // Only the whole text counts here, so the barcode ending of B1 and the spelling of B2 no
    // longer match.
    EXPECT_EQ(codes(lookup().exact("4711")), (QStringList{"4711"}));
    EXPECT_EQ(codes(lookup().exact("6912345674711")), (QStringList{"B1"}));
    EXPECT_EQ(codes(lookup().exact("9787111111115")), (QStringList{"B3"}));
    EXPECT_EQ(codes(lookup().exact("7111111117")), (QStringList{"B3"}));
    EXPECT_EQ(codes(lookup().exact("978-7-111-11111-5")), (QStringList{"B3"}));
    // With SX04 empty the barcode is the only way left: the ISBN-10 loses its check digit 7, gets
    // 978 in front and a new check digit 5, which gives 9787111111115.
    exec("update BM_SP set SX04='' where BM='B3'");
    // An ISBN-10 finds the goods by the EAN-13 of its barcode.
    EXPECT_EQ(codes(lookup().exact("7-111-11111-7")), (QStringList{"B3"}));
    EXPECT_TRUE(lookup().exact("711").empty());
    EXPECT_EQ(codes(lookup().byCode("B2")), (QStringList{"B2"}));
    EXPECT_TRUE(lookup().byCode("OFF").empty());
}

TEST_P(GoodsLookupTest, OnlyGoodsInStockUnlessNegativeStockIsAllowed)
{
    exec("update KC_KCDTB set KCSL=0 where SPBM='B1'");
    EXPECT_TRUE(lookup().byCode("B1").empty());
    // Warehouse 02 has no stock row for 4711 at all, which counts the same as the zero stock of
    // B1.
    EXPECT_TRUE(lookup("02").byCode("4711").empty());
    module->session().AllowNegativeStock = true;
    EXPECT_EQ(codes(lookup().byCode("B1")), (QStringList{"B1"}));
    const std::vector<sales::GoodsRow> rows = lookup("02").byCode("4711");
    ASSERT_EQ(rows.size(), 1u);
    // A missing stock row leaves SL without a value rather than 0, so a caller can tell the two
    // apart.
    EXPECT_FALSE(rows.front().SL.has_value());
    EXPECT_TRUE(lookup().byCode("OFF").empty());
}

TEST_P(GoodsLookupTest, ALookupForAnyStockFindsGoodsWithoutStockButNeverGoodsOutOfUse)
{
    exec("update KC_KCDTB set KCSL=0 where SPBM='B1'");
    exec("delete from KC_KCDTB where SPBM='4711'");
    // Any lifts the stock condition for this lookup alone; the session's AllowNegativeStock is not
    // touched.
    const auto anyStock = [this] {
        return sales::GoodsLookup(*module, QStringLiteral("01"), sales::GoodsLookup::Stock::Any);
    };
    EXPECT_EQ(codes(anyStock().byCode("B1")), (QStringList{"B1"}));
    EXPECT_EQ(codes(anyStock().typed("4711")), (QStringList{"4711", "B1", "B2"}));
    EXPECT_EQ(codes(anyStock().typed("hl")), (QStringList{"B1"}));
    EXPECT_FALSE(anyStock().byCode("4711").front().SL.has_value());
    EXPECT_TRUE(anyStock().byCode("OFF").empty());
    // This is OFF's full barcode, so nothing but being out of use keeps it from being found.
    EXPECT_TRUE(anyStock().typed("6900000004711").empty());
    // The usual lookup still wants the stock.
    EXPECT_EQ(codes(lookup().typed("4711")), (QStringList{"B2"}));
}

// The fields of a goods row the lookups fill, with the stock ("-" for none).
QString described(const sales::GoodsRow& row)
{
    // The order of the fields and the way numbers are written must match what the plain query
    // builds below, since the two are compared as text. SX counts from 0, so SX[0] is SX01 and
    // SX[3] is SX04.
    return QStringList{row.BM,
                       row.TM,
                       row.MC,
                       row.SX[0],
                       row.SX[3],
                       row.HWBH,
                       row.LB,
                       QString::number(row.PRICE),
                       QString::number(row.LSJ),
                       QString::number(row.JHJ),
                       row.DZ_FLAG ? QStringLiteral("T") : QStringLiteral("F"),
                       row.SL ? QString::number(*row.SL) : QStringLiteral("-")}
        .join(u'|');
}

// Typed texts over a few thousand goods find what the plain tests of every column find, in the
// same order, with the same fields and stock, with and without the stock condition: as made,
// with rows waiting for the text index, after writes, within a transaction and after its
// rollback. More goods than the index reads rows for: a common text is found by the plain tests.
TEST_P(GoodsLookupTest, ATypedTextFindsThePlainTestsRowsThroughEveryWrite)
{
    db::Database& database = module->MainConnection;
    testsupport::insertRows(
        database, QStringLiteral("BM_SP"),
        {"BM", "TM", "MC", "JP", "SX01", "SX04", "HWBH", "LB", "PRICE", "LSJ", "JHJ", "DZ_FLAG",
         "QY_FLAG"},
        5000, [](int i) {
            // The remainders give each column its own rhythm of empty and filled values, so the
            // rows mix many combinations. For i = 300 the barcode is 69 and 300 * 37 padded to 11
            // digits, 6900000011100, which is one of the texts searched for. One goods item in
            // eleven is out of use, and DZ_FLAG uses a small "t" to check that both letter cases
            // count.
            const QString name = QStringLiteral("红楼梦第%1册").arg(i);
            return QVariantList{
                QStringLiteral("G%1").arg(i, 5, 10, QChar(u'0')),
                i % 7 == 0 ? QVariant()
                           : QVariant(QStringLiteral("69%1").arg(i * 37, 11, 10, QChar(u'0'))),
                name,
                i % 5 == 0 ? QStringLiteral("hl%1").arg(i) : dm::GetPinyinInitials(name),
                i % 2 == 0 ? QVariant(QStringLiteral("卷%1").arg(i % 9)) : QVariant(),
                i % 3 == 0 ? QVariant(QStringLiteral("7%1").arg(i * 13, 9, 10, QChar(u'0')))
                           : QVariant(),
                QStringLiteral("H%1").arg(i % 13),
                QStringLiteral("0%1").arg(i % 4),
                i % 10 + 0.5,
                i % 17 + 1.25,
                i % 6,
                i % 4 == 0 ? QStringLiteral("t") : QStringLiteral("F"),
                i % 11 == 0 ? QStringLiteral("F") : QStringLiteral("T")};
        });
    // Stock in the warehouse for most goods: above 0, none, below 0; another warehouse's aside.
    testsupport::insertRows(database, QStringLiteral("KC_KCDTB"), {"CKBM", "SPBM", "KCSL"}, 5000,
                            [](int i) {
                                // For i = 3 this gives 4.5 in warehouse 01, for i = 1 it gives 0
                                // and for i = 2 it gives -2. Where i % 6 is 5 the row belongs to
                                // warehouse 02, so warehouse 01 has none.
                                return QVariantList{
                                    i % 6 == 5 ? QStringLiteral("02") : QStringLiteral("01"),
                                    QStringLiteral("G%1").arg(i, 5, 10, QChar(u'0')),
                                    i % 6 == 1 ? 0.0 : (i % 6 == 2 ? -2.0 : i % 8 + 1.5)};
                            });
    const auto plain = [&database](const QString& text, bool stocked) {
        const db::Dialect& dialect = database.dialect();
        // Dropping the last character takes the closing wildcard off the pattern, so it matches
        // only values that end with the text.
        const QString ending = db::Dialect::literalContainsPattern(text).chopped(1);
        // Goods without a row in warehouse 01 give null here. That is shown as "-", and null > 0
        // is not true, so the stock condition drops them as well.
        const QString stock =
            QStringLiteral("(select KCSL from KC_KCDTB K where K.CKBM='01' and K.SPBM=S.BM)");
        // The four bound values follow the order of the tests in the statement: TM and SX04 by
        // their ending, BM as a whole, JP by any part. Changing one of the tests means changing
        // this list too.
        QSqlQuery q = database.exec(
            QStringLiteral("select BM,TM,MC,SX01,SX04,HWBH,LB,PRICE,LSJ,JHJ,DZ_FLAG in ('T','t'),"
                           "%4 from BM_SP S where (%1 or %2 or BM=? or %3) and QY_FLAG in "
                           "('T','t')%5 order by LB,BM")
                .arg(dialect.literalContainsMatch(QStringLiteral("TM")),
                     dialect.literalContainsMatch(QStringLiteral("SX04")),
                     dialect.literalContainsMatch(QStringLiteral("JP")), stock,
                     stocked ? QStringLiteral(" and ") + stock + QStringLiteral(">0") : QString()),
            {ending, ending, text, db::Dialect::literalContainsPattern(text)});
        QStringList found;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < 7; ++i)
                fields << q.value(i).toString();
            // PRICE, LSJ and JHJ go through double so that they are written just as described()
            // writes them, whatever type the engine returns.
            for (int i = 7; i < 10; ++i)
                fields << QString::number(q.value(i).toDouble());
            fields << (q.value(10).toBool() ? QStringLiteral("T") : QStringLiteral("F"))
                   << (q.isNull(11) ? QStringLiteral("-") : QString::number(q.value(11).toDouble()));
            found << fields.join(u'|');
        }
        return found;
    };
    const auto found = [this](const QString& text, sales::GoodsLookup::Stock stock) {
        QStringList rows;
        for (const sales::GoodsRow& row :
             sales::GoodsLookup(*module, QStringLiteral("01"), stock).typed(text))
            rows << described(row);
        return rows;
    };
    // The texts range from single characters that many rows match to full codes and barcodes, with
    // small letters, wildcard signs, Chinese text and some that find nothing. "7000000013" would
    // be the SX04 of i = 1, but only multiples of three have one.
    const QStringList texts{"7",  "17",  "117",   "4711",      "00037",  "6900000011100",
                            "HL", "hlm", "HLMD1", "12",        "G00012", "%",
                            "1_", "X",   "红楼",  "7000000013", "9",      "0000",
                            "hl4", "HLMD", "00"};
    // Whole lists are compared, so a wrong order fails just like a missing row. The caller's text
    // and the searched one are added to the message, as many rounds go through here.
    const auto expectPlainRows = [&](const char* when) {
        for (const QString& text : texts) {
            EXPECT_EQ(found(text, sales::GoodsLookup::Stock::Any), plain(text, false))
                << when << " " << qPrintable(text);
            EXPECT_EQ(found(text, sales::GoodsLookup::Stock::Checked), plain(text, true))
                << when << " " << qPrintable(text);
        }
    };
    // The writes move rows into and out of the results. The first gives G00100 to G00199 a barcode
    // ending in 4711, the delete takes out G00300 and its barcode, and N1 has no stock row, so
    // only the search for any stock may find it. The stock updates change what the checked search
    // finds while the goods stay as they are.
    testsupport::checkThroughWrites(
        database, expectPlainRows,
        {"update BM_SP set TM='6999994711', SX04=null where BM like 'G001%'",
         "update BM_SP set JP='XX', PRICE=99 where BM like 'G002%'",
         "delete from BM_SP where BM like 'G003%'",
         "insert into BM_SP(BM,TM,JP,LB,QY_FLAG) values('N1','12','HLM','01','T')",
         "update KC_KCDTB set KCSL=4 where SPBM like 'G0041%'"},
        {"update BM_SP set TM='4711' where BM like 'G004%'",
         "delete from BM_SP where BM like 'G005%'",
         "update KC_KCDTB set KCSL=0 where SPBM like 'G0001%'"});
}

SALES_ON_BOTH_ENGINES(GoodsLookupTest);

}  // namespace
