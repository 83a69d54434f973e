/*
 * Tests how the next free code of a register table is proposed. The mode names the column that
 * limits the rows to a group, and without a mode the whole table counts. The highest code found,
 * or the grid's last row if that is greater, is counted up as text with its width kept. The code
 * parameter carries the grid's row in and the proposal out, where an empty text means that no code
 * can be offered. Both fixtures work on the same rows and differ only in how the engine is given.
 */
#include "datamodule/CodeGeneration.h"

#include "QueryHelpersFixture.h"

#include <stdexcept>
#include <tuple>

namespace {

using dmtest::QueryHelpersTest;

// Rows of a few registers to propose codes in.
class NextCodeFixture : public dmtest::AccountSetModuleTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the inserts below need the database that the base class sets
        // up.
        AccountSetModuleTest::SetUp();
        // Categories: "01" with children up to "0109", "02" without children, "03" whose next
        // child code "0303" is taken by a row filed elsewhere.
        std::vector<QVariantList> categories{
            {"01", "*"}, {"02", "*"}, {"03", "*"}, {"0303", "*"}, {"0302", "03"}};
        // Pads the number to two digits, giving 0101 to 0109, so the next child must carry over to
        // 0110.
        for (int i = 1; i <= 9; ++i)
            categories.push_back({QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0')), "01"});
        insertRows(QStringLiteral("BM_SPLB"), {"BM", "FL"}, categories);
        // The highest code is in the middle, so neither the first nor the last row inserted gives
        // the right proposal.
        insertRows(QStringLiteral("BM_CK"), {"BM"}, {{"0007"}, {"0099"}, {"0010"}});
        insertRows(QStringLiteral("BM_WLDW"), {"BM", "DWLX"},
                   {{"1001", 1}, {"1002", 1}, {"2009", 2}, {"K1", 0}});
        // 010017 is filed under the child category 0101, yet the proposal for 01 must count it and
        // give 010018.
        insertRows(QStringLiteral("BM_SP"), {"BM", "LB"},
                   {{"010005", "01"}, {"010017", "0101"}, {"020001", "02"}, {"0_0003", "0_"}});
        insertRows(QStringLiteral("BM_BM"), {"BM"}, {{"99"}});
        insertRows(QStringLiteral("BM_YG"), {"BM"}, {{"A01"}});
    }
};

// mode and value together choose the group, for example "fl" with "01" for the children of
// category 01.
struct NextCodeCase {
    const char* name;
    const char* table;
    const char* mode;
    const char* value;
    const char* incoming;  // the grid's last row
    const char* expected;
};

class NextCodeTest : public NextCodeFixture,
                     public ::testing::WithParamInterface<db::DatabaseKind> {
protected:
    db::DatabaseKind engine() const override { return GetParam(); }
};

// Takes pairs of engine and case, so that the whole table of cases runs on each available engine.
class NextCodeCases
    : public NextCodeFixture,
      public ::testing::WithParamInterface<std::tuple<db::DatabaseKind, NextCodeCase>> {
protected:
    db::DatabaseKind engine() const override { return std::get<0>(GetParam()); }
};

TEST_P(NextCodeCases, ProposesTheNextFreeCode)
{
    const NextCodeCase& c = std::get<1>(GetParam());
    QString code = QString::fromUtf8(c.incoming);
    dm::GetNextCode(database(), code, QString::fromUtf8(c.value), QStringLiteral("01"),
                    QString::fromUtf8(c.mode), QString::fromUtf8(c.table));
    EXPECT_EQ(code, QString::fromUtf8(c.expected));
}

// For the top level of BM_SPLB the codes are 01, 02, 03 and 0303, and the highest gives 0304. A
// grid row with more digits counts as greater: 00500 beats 0099 and gives 00501, while 0050 is
// below 0099 and is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextCodeCases,
    ::testing::Combine(
        ::testing::ValuesIn(testsupport::availableKinds()),
        ::testing::Values(
            NextCodeCase{"WholeTableKeepsItsWidth", "BM_CK", "", "", "", "0100"},
            NextCodeCase{"GrowsByADigit", "BM_BM", "", "", "", "100"},
            NextCodeCase{"ChildAfterTheLastChild", "BM_SPLB", "fl", "01", "", "0110"},
            NextCodeCase{"FirstChildOfAParent", "BM_SPLB", "fl", "02", "", "0201"},
            NextCodeCase{"FirstTopLevelCode", "BM_CPLB", "fl", "*", "", "01"},
            NextCodeCase{"TopLevelAfterTheLast", "BM_SPLB", "fl", "*", "", "0304"},
            NextCodeCase{"TakenCodeGivesNone", "BM_SPLB", "fl", "03", "", ""},
            NextCodeCase{"GridRowAboveTheTable", "BM_SPLB", "fl", "01", "0120", "0121"},
            NextCodeCase{"LongerGridRowWins", "BM_CK", "", "", "00500", "00501"},
            NextCodeCase{"SmallerGridRowIsIgnored", "BM_CK", "", "", "0050", "0100"},
            NextCodeCase{"NumericGroupColumn", "BM_WLDW", "dwlx", "1", "", "1003"},
            NextCodeCase{"OtherPartnerKind", "BM_WLDW", "dwlx", "2", "", "2010"},
            NextCodeCase{"GoodsOfACategoryAndItsChildren", "BM_SP", "lb", "01", "", "010018"},
            // "_" of the code is no wildcard: the goods of "01" and "02" are not in "0_".
            NextCodeCase{"WildcardInACategoryCode", "BM_SP", "lb", "0_", "", "0_0004"},
            NextCodeCase{"NotANumberGivesNone", "BM_YG", "", "", "", ""})),
    [](const auto& info) {
        // Joins case and engine, as the case name alone would occur once per engine and test names
        // must be unique.
        return std::string(std::get<1>(info.param).name) + "_" +
               testsupport::kindName(std::get<0>(info.param));
    });

TEST_P(NextCodeTest, ModesAndTablesAreChecked)
{
    QString code;
    // The mode is accepted in capitals as well; an unknown mode or a table text with more than a
    // name throws.
    dm::GetNextCode(database(), code, QStringLiteral("01"), QStringLiteral("01"),
                    QStringLiteral("FL"), QStringLiteral("BM_SPLB"));
    EXPECT_EQ(code, QStringLiteral("0110"));
    EXPECT_THROW(dm::GetNextCode(database(), code, {}, QStringLiteral("01"), QStringLiteral("xx"),
                                 QStringLiteral("BM_SPLB")),
                 std::invalid_argument);
    EXPECT_THROW(dm::GetNextCode(database(), code, {}, QStringLiteral("01"), {},
                                 QStringLiteral("BM_SPLB where 1=1")),
                 std::invalid_argument);
}

TEST_P(NextCodeTest, TypedGroupValuesAreBoundNotComposed)
{
    QString code;
    // Put into the SQL as text, this value would make the condition true for every row and lead to
    // a code from another group. Bound, it matches no parent, so the result is the value itself
    // with "01" added.
    dm::GetNextCode(database(), code, QStringLiteral("0' or '1'='1"), QStringLiteral("01"),
                    QStringLiteral("fl"), QStringLiteral("BM_SPLB"));
    // No category has that parent: the first child code under it, not a code of another group.
    EXPECT_EQ(code, QStringLiteral("0' or '1'='101"));
}

INSTANTIATE_TEST_SUITE_P(Engines, NextCodeTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

TEST(IncrementCodeTextTest, CountsUpKeepingTheWidth)
{
    // Text with a letter or a sign, and empty text, gives an empty result. The 30-digit number is
    // beyond any 64-bit integer, so the counting has to work on the digits themselves. 99 has no
    // room for the carry and grows to 100.
    const std::pair<const char*, const char*> cases[] = {
        {"0009", "0010"}, {"0099", "0100"},
        {"99", "100"},    {"0", "1"},
        {"", ""},         {"12A", ""},
        {"-1", ""},       {"123456789012345678901234567899", "123456789012345678901234567900"}};
    for (const auto& [digits, expected] : cases)
        EXPECT_EQ(dm::IncrementCodeText(QString::fromUtf8(digits)), QString::fromUtf8(expected))
            << digits;
}

}  // namespace
