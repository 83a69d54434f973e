/*
 * Searches eight seeded goods rows and compares the BM codes found with the rows a typed text
 * should match. The fixture fills BM_SP, found() runs one search and flattens its result to codes,
 * and the test drives it from a table of texts. Expected lists are compared in order, so {"G5",
 * "G6"} also needs G5 first.
 */
#include "datamodule/QueryHelpers.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"

namespace {

class ContainsMatch : public dmtest::QueryHelpersTest {
protected:
    void SetUp() override
    {
        QueryHelpersTest::SetUp();
        // Near twins show a misread character: G3 and G4 differ by the backslash, G5 and G6 by
        // what stands at the underscore.
        insertRows(QStringLiteral("BM_SP"), {"BM", "MC", "TM"},
                   {{"G1", "O'Brien 笔记", "6901"},
                    {"G2", "x' or '1'='1", "6902"},
                    {"G3", "a\\b 文集", "6903"},
                    {"G4", "ab 文集", "6904"},
                    {"G5", "折扣5_0", "6905"},
                    {"G6", "折扣520", "6906"},
                    {"G7", "满100减", "6907"},
                    {"G8", "1000本", "6908"}});
    }
    QStringList found(const QString& item, const QString& text)
    {
        data::Dataset list(database());
        dm::SearchGoods(session(), item, text, list, 0);
        QStringList codes;
        for (int row = 0; row < list.recordCount(); ++row)
            codes << list.valueAt(row, list.field("BM").index()).toString();
        return codes;
    }
};

// A typed text finds what it literally holds, letter case ignored, on both engines; only "%"
// and "_" keep their wildcard meaning.
TEST_P(ContainsMatch, TypedTextsFindWhatTheyLiterallyHold)
{
    struct Case {
        const char* text;
        QStringList codes;
    };
    // "100%" also finds G8, since the wildcard matches whatever follows 100 in "1000本".
    const Case cases[] = {
        {"O'Brien", {"G1"}}, {"bRIEN", {"G1"}},     {"' or '1'='1", {"G2"}},
        {"%' --", {}},       {"a\\b", {"G3"}},      {"\\", {"G3"}},
        {"ab", {"G4"}},      {"5_0", {"G5", "G6"}}, {"100%", {"G7", "G8"}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(found(QStringLiteral("名称"), text), c.codes) << c.text;
        EXPECT_EQ(found(QStringLiteral("全部"), text), c.codes) << c.text;
    }
    // The barcodes 6901 to 6908 share the prefix 690, so a partial barcode finds the eight rows.
    EXPECT_EQ(found(QStringLiteral("条码"), QStringLiteral("690")).size(), 8);
}

INSTANTIATE_TEST_SUITE_P(Engines, ContainsMatch, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
