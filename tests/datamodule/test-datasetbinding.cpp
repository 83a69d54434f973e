/*
 * Exercises the helpers that tie business rules to dataset fields: line recalculation on edits,
 * the check of typed decimals, and filling a goods row from a barcode library. The datasets are
 * built in memory field by field, then created and given a row before values are set. LineDataset
 * routes edits through change handlers into RecalcLine, while the other tests call their helper
 * directly and read the fields afterwards.
 */
#include "datamodule/DatasetBinding.h"

#include "platform/data/Dataset.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const dm::LineDecimals decimals{3, 1, 0};

// A sales line table as the document windows bind it: every edit of a price field recalculates
// the line through the fields' change handlers.
class LineDataset : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"SL", "PRICE", "ZK", "DJ", "JE", "HJ"})
            lines.addField(QString::fromLatin1(name), data::FieldKind::Float, 0, 4);
        lines.addField(QStringLiteral("ZP"), data::FieldKind::Text, 1);
        lines.createDataset();
        // HJ and ZP get no handler: HJ is a result here, and a change of ZP takes effect with the
        // next edit of a handled field.
        for (const char* name : {"SL", "PRICE", "ZK", "DJ", "JE"}) {
            lines.field(QString::fromLatin1(name)).setOnChange([this](data::Field& field) {
                dm::RecalcLine(field.name(), lines, guard, false, decimals);
            });
        }
        lines.append();
        guard = false;  // filling the new line recalculates nothing
        lines.field(QStringLiteral("SL")).setValue(3);
        lines.field(QStringLiteral("ZK")).setValue(85);
        lines.field(QStringLiteral("ZP")).setValue(QStringLiteral("F"));
        guard = true;
    }
    double value(const char* name) { return lines.field(QString::fromLatin1(name)).asDouble(); }

    data::Dataset lines;
    // While true, an edit recalculates the line; while false, the handlers change nothing. It must
    // be true again after an edit, or later edits would leave the line stale.
    bool guard = true;
};

TEST_F(LineDataset, EditsRecalculateTheBoundLine)
{
    // 12.5 at 85 percent is 10.625; times quantity 3 that is 31.875, which JE rounds to 32. HJ
    // ignores the discount: 3 × 12.5 = 37.5.
    lines.field(QStringLiteral("PRICE")).setValue(12.5);
    EXPECT_EQ(value("DJ"), 10.625);
    EXPECT_EQ(value("JE"), 32.0);
    EXPECT_EQ(value("HJ"), 37.5);
    EXPECT_TRUE(guard);

    // An edited amount is worked backwards: 30 / 3 gives the price 10, and 10 / 12.5 gives the
    // discount 80. PRICE and therefore HJ stay.
    lines.field(QStringLiteral("JE")).setValue(30);
    EXPECT_EQ(value("DJ"), 10.0);
    EXPECT_EQ(value("ZK"), 80.0);
    EXPECT_EQ(value("HJ"), 37.5);

    // With ZP at T the line costs nothing, yet HJ still shows the full value, 4 × 12.5 = 50.
    lines.field(QStringLiteral("ZP")).setValue(QStringLiteral("T"));
    lines.field(QStringLiteral("SL")).setValue(4);
    EXPECT_EQ(value("JE"), 0.0);
    EXPECT_EQ(value("HJ"), 50.0);
}

TEST(HookBCDSetText, TypedDecimalsAreCheckedOnFieldsTaggedBelowTwo)
{
    data::Dataset dataset;
    data::Field& price = dataset.addField(QStringLiteral("PRICE"), data::FieldKind::Float, 0, 2);
    price.setDisplayLabel(QStringLiteral("定价"));
    data::Field& own = dataset.addField(QStringLiteral("LSJ"), data::FieldKind::Float, 0, 2);
    // The tag has to be set before HookBCDSetText runs, as that call decides which fields get the
    // hook.
    own.setTag(2);
    dataset.addField(QStringLiteral("SL"), data::FieldKind::Integer);
    dataset.createDataset();
    dm::HookBCDSetText(dataset, dm::decimalEntryHook());
    EXPECT_TRUE(price.hasSetTextHook());
    EXPECT_FALSE(own.hasSetTextHook());
    EXPECT_FALSE(dataset.field(QStringLiteral("SL")).hasSetTextHook());

    dataset.append();
    test::ScriptedUi ui;
    price.setText(QStringLiteral("12.5"));
    EXPECT_EQ(price.asDouble(), 12.5);
    ui.prompter().expectMessage(QStringLiteral("对于[定价]的值[12.345],其小数部分超出允许范围！"),
                                ui::Ok, QStringLiteral("提示"));
    // Three decimals exceed the field's scale of 2, so the message appears and the earlier 12.5
    // stays. An empty text is no error and clears the field to null.
    price.setText(QStringLiteral("12.345"));
    EXPECT_EQ(price.asDouble(), 12.5);
    price.setText(QString());
    EXPECT_TRUE(price.isNull());
}

TEST(CheckBarcode, FillsTheCurrentRowOfAGoodsDataset)
{
    testsupport::ScratchDatabase scratch(db::DatabaseKind::SQLite);
    scratch.database().exec(QStringLiteral("create table BM_SP(BM text, MC text, TM text)"));
    QTemporaryDir folder;
    const QString libraryPath = folder.filePath(QStringLiteral("DB_Codebar.db"));
    {
        // The block closes this connection before CheckBarcode gets the same file by its path.
        db::Database library(QStringLiteral("test-codebar-dataset"));
        library.open(db::ConnectionSettings::sqliteFile(libraryPath, true));
        library.exec(QStringLiteral("create table CodeBar(TM text, MC text, PRICE real)"));
        library.exec(QStringLiteral("insert into CodeBar values('9787506330527','活着',20.0)"));
    }

    data::Dataset goods;
    for (const char* name : {"BM", "TM", "MC"})
        goods.addField(QString::fromLatin1(name), data::FieldKind::Text, 50);
    goods.addField(QStringLiteral("PRICE"), data::FieldKind::Float, 0, 2);
    goods.createDataset();
    goods.append();
    goods.field(QStringLiteral("BM")).setValue(QStringLiteral("0003"));

    test::ScriptedUi ui;
    // BM_SP is empty, so the barcode belongs to no existing goods and the name and price must come
    // from the library file.
    EXPECT_TRUE(dm::CheckBarcode(scratch.database(), goods, QStringLiteral("BM_SP"),
                                 QStringLiteral("9787506330527"), libraryPath));
    EXPECT_EQ(goods.field(QStringLiteral("MC")).asString(), QStringLiteral("活着"));
    EXPECT_EQ(goods.field(QStringLiteral("PRICE")).asDouble(), 20.0);
    EXPECT_EQ(goods.field(QStringLiteral("TM")).asString(), QStringLiteral("9787506330527"));
}

}  // namespace
