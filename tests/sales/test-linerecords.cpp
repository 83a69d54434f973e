/*
 * Tests copying sale lines out of a dataset into plain values and back. The fixture builds three
 * rows in memory and logs field changes; the tests read the rows, edit the values and write them
 * back. They hold the write to touching just the fields that differ, to matching the number of
 * rows to the number of values, and to releasing the grid even when a row is refused.
 */
#include "sales/SalesLineRecords.h"

#include "platform/data/Dataset.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

namespace {

using data::FieldKind;

// A line dataset in memory with some of the columns of XSD_MX.
class LineRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"SPBM", "SPMC", "SSSP", "ZP", "DZ", "JF"})
            lines.addField(QString::fromLatin1(name), FieldKind::Text, 30);
        for (const char* name : {"SL", "PRICE", "ZK", "DJ", "JE", "HJ", "ZKJE"})
            lines.addField(QString::fromLatin1(name), FieldKind::Float, 0, 4);
        lines.createDataset();
        lines.setOnNewRecord([](data::Dataset&) {});
        lines.appendRecord({"A", "甲", {}, "F", "T", "T", 2.0, 10.0, 90.0, 9.0, 18.0, 20.0, 2.0});
        lines.appendRecord({"B", "乙", {}, "F", "F", "F", 1.0, 5.0, 100.0, 5.0, 5.0, 5.0, 0.0});
        lines.appendRecord({"C", "丙", {}, "F", "F", "F", 1.0, 5.0, 100.0, 5.0, 5.0, 5.0, 0.0});
        // Row 1 is made current so that a test can tell whether a write puts the cursor back.
        lines.moveTo(1);
        // Set after the rows are filled, so the log holds what a test causes and nothing from the
        // setup. Three fields are watched; a write to ZP or ZKJE leaves no entry.
        for (data::Field* field : {&lines.field("SL"), &lines.field("JE"), &lines.field("SPBM")})
            field->setOnChange([this](data::Field& changed) { changes << changed.name(); });
    }
    data::Dataset lines;
    QStringList changes;
};

TEST_F(LineRecords, ReadAndWriteBackOnlyWhatChanged)
{
    sales::SalesLines values = sales::readSalesLines(lines);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].SPBM, "A");
    EXPECT_TRUE(values[0].DZ);
    EXPECT_TRUE(values[0].JF);
    EXPECT_FALSE(values[0].ZP);
    EXPECT_EQ(values[0].ZK, 90.0);
    EXPECT_EQ(values[0].ZKJE, 2.0);
    EXPECT_TRUE(values[1].SX[0].isEmpty());  // a column the dataset lacks

    values[0].SL = 3;
    values[0].JE = 27;
    values.erase(values.begin() + 2);
    // Copied after the edits above, so the gift carries goods A. Written over row C it changes
    // SPBM, SL (1 to 0) and JE (5 to -20), the last three entries expected in the log.
    sales::SalesLine gift = values[0];
    gift.ZP = true;
    gift.JF = false;
    gift.SL = 0;
    gift.JE = -20;
    gift.ZKJE.reset();
    values.push_back(gift);
    sales::writeSalesLines(values, lines);

    // Line 1 is untouched; the third row becomes the gift line.
    EXPECT_EQ(changes, (QStringList{"SL", "JE", "SPBM", "SL", "JE"}));
    ASSERT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(lines.currentRow(), 1);
    const sales::SalesLines back = sales::readSalesLines(lines);
    EXPECT_EQ(back[0].SL, 3.0);
    EXPECT_EQ(back[2].SPBM, "A");
    EXPECT_TRUE(back[2].ZP);
    EXPECT_FALSE(back[2].JF);
    EXPECT_EQ(back[2].JE, -20.0);
    // The reset amount must come back as no value, which differs from 0.
    EXPECT_FALSE(back[2].ZKJE.has_value());

    sales::writeSalesLines({}, lines);
    EXPECT_EQ(lines.recordCount(), 0);
}

// A row the dataset refuses (an approved document's lines take no new row) ends the write
// with the refusal; the grid follows the rows again afterwards.
TEST_F(LineRecords, ARefusedRowLeavesTheGridFollowingTheRows)
{
    sales::SalesLines values = sales::readSalesLines(lines);
    // Four values for three rows force an insert, which the handler below refuses.
    values.push_back(values[0]);
    lines.setBeforeInsert([](data::Dataset&) { throw db::Refusal(QStringLiteral("已审核")); });
    EXPECT_THROW(sales::writeSalesLines(values, lines), db::Refusal);
    EXPECT_FALSE(lines.controlsDisabled());
}

}  // namespace
