/*
 * Checks the helpers that build dataset fields from kind codes, the process-wide date formats, and
 * the summary text a slip's head gets from its document type. The AddField test works on an
 * in-memory dataset: it adds the fields, then creates the dataset and a row to see how values are
 * shown. The summary test needs a database, because the caption is looked up in GG_PZ and the head
 * is an opened query.
 */
#include "datamodule/FormHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/data/DisplayFormat.h"

#include "ModuleFixture.h"

namespace {

TEST(AddField, KindCodesMakeTheirFieldsAndOthersNothing)
{
    data::Dataset lines;
    const struct {
        const char* name;
        int kind;
        int size;
        data::FieldKind made;
        const char* format;
    } cases[] = {
        {"MC", dm::TextFieldKind, 30, data::FieldKind::Text, ""},
        {"XH", dm::IntegerFieldKind, 0, data::FieldKind::Integer, ""},
        {"JE", dm::DecimalFieldKind, 0, data::FieldKind::Float, ""},
        {"RQ", dm::DateFieldKind, 0, data::FieldKind::DateTime, "yyyy-mm-dd"},
        {"SJ", dm::DateTimeFieldKind, 0, data::FieldKind::DateTime, "yyyy-mm-dd hh:nn:ss"},
        {"DT", dm::DateTimeFieldKind, 10, data::FieldKind::DateTime, "yyyy-mm-dd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::Field* field = dm::AddField(lines, QString::fromLatin1(c.name), QStringLiteral("栏"),
                                          c.kind != dm::IntegerFieldKind, 12, c.size, c.kind);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->kind(), c.made);
        EXPECT_EQ(field->displayFormat(), QString::fromLatin1(c.format));
        EXPECT_EQ(field->displayLabel(), QStringLiteral("栏"));
        EXPECT_EQ(field->displayWidth(), 12);
        EXPECT_EQ(field->isVisible(), c.kind != dm::IntegerFieldKind);
    }
    EXPECT_EQ(lines.field("MC").width(), 30);
    // The size passed for JE was 0, so the scale of 4 comes from AddField itself.
    EXPECT_EQ(lines.field("JE").scale(), 4);
    // These codes stand for no field kind. The call returns null and must leave the dataset
    // untouched, which the count of 6 confirms, so callers have to check the result before using
    // it.
    for (int other : {0, 2, 7, 10, 12})
        EXPECT_EQ(dm::AddField(lines, QStringLiteral("X%1").arg(other), {}, true, 0, 0, other),
                  nullptr);
    EXPECT_EQ(lines.fieldCount(), 6);
    // Without caption or width the field keeps its own.
    data::Field* bare = dm::AddField(lines, QStringLiteral("BZ"), {}, true, 0, 50, 1);
    EXPECT_EQ(bare->displayLabel(), QStringLiteral("BZ"));
    EXPECT_EQ(bare->displayWidth(), 0);

    lines.createDataset();
    lines.append();
    // Both fields receive the same moment, so the different texts below come from the display
    // format and not from the value.
    lines.field("DT").setValue(QDateTime(QDate(2026, 4, 12), QTime(9, 5, 0)));
    lines.field("SJ").setValue(QDateTime(QDate(2026, 4, 12), QTime(9, 5, 0)));
    EXPECT_EQ(lines.field("DT").displayText(), QStringLiteral("2026-04-12"));
    EXPECT_EQ(lines.field("SJ").displayText(), QStringLiteral("2026-04-12 09:05:00"));
}

TEST(ProcessFormats, DatesAndTimesFollowTheStartUpFormats)
{
    // In these patterns minutes are written nn, because mm already stands for the month: 07:08:09
    // must not show the month in its middle.
    const data::DateTimeFormats& formats = data::processFormats();
    EXPECT_EQ(formats.dateSeparator, u'-');
    EXPECT_EQ(formats.shortDate, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(formats.longDate, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    EXPECT_EQ(formats.longTime, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(data::shortDateText(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
    EXPECT_EQ(data::longDateTimeText(QDateTime(QDate(2026, 1, 5), QTime(7, 8, 9))),
              QStringLiteral("2026-01-05 07:08:09"));
}

class SummaryTest : public dmtest::ModuleFixture {};

TEST_P(SummaryTest, TheHeadTakesThePrintFormatsCaptionWithoutTheWordForSlip)
{
    const db::Dialect& d = dialect();
    exec(QStringLiteral("create table GG_PZ(ShortName %1, FullName %2)")
             .arg(d.textType(20), d.textType(50)));
    exec(QStringLiteral("create table XSD_ZB(ID %1, ZY %2)").arg(d.textType(20), d.textType(100)));
    // Both captions end in 单, the word for slip, which the summary drops: 销售退货单 becomes 销售退货, and
    // a name given as last argument follows in brackets.
    exec(QStringLiteral("insert into GG_PZ values('XSD','销售单'),('XSTHD','销售退货单')"));
    exec(QStringLiteral("insert into XSD_ZB values('1',null)"));
    data::Dataset head(database());
    head.setSql(QStringLiteral("select * from XSD_ZB"));
    head.open();

    dm::SetSummaryFromDocType(database(), QStringLiteral("XSD"), head);
    // The helper starts the edit and leaves it open, so posting or cancelling is up to the caller.
    EXPECT_TRUE(head.isEditing());
    EXPECT_EQ(head.field("ZY").asString(), QStringLiteral("销售"));
    dm::SetSummaryFromDocType(database(), QStringLiteral("XSTHD"), head, QStringLiteral("张三"));
    EXPECT_EQ(head.field("ZY").asString(), QStringLiteral("销售退货[张三]"));
    // Leaves the edit state first; otherwise the checks below could not tell whether the helper
    // had started a new edit.
    head.cancel();

    // No print-format row: nothing happens; a quote in the name changes no statement.
    for (const char* name : {"CGD", "X'D"}) {
        dm::SetSummaryFromDocType(database(), QString::fromLatin1(name), head, QStringLiteral("x"));
        EXPECT_FALSE(head.isEditing()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SummaryTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::kindName);

}  // namespace
