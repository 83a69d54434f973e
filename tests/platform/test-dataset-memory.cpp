/*
 * Exercises an in-memory Dataset together with its fields, and the functions that turn numbers and
 * dates into display text. Most tests start from the same five-row table and change it by
 * filtering, sorting, moving, editing or batching, then compare the codes of the visible rows with
 * an expected list. The calls follow a fixed order: fields are added first, createDataset opens
 * the table, and a field is written between edit, insert or append and the post that ends it.
 * Later tests cover event handlers that throw, the signals a grid relies on, and value conversion
 * and formatting, which use small tables of inputs and expected results.
 */
#include "platform/data/Dataset.h"
#include "platform/data/DisplayFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using data::Dataset;
using data::DatasetError;
using data::FieldKind;

namespace {

// Decimal-place rows as GG_TB_XS holds them, plus a few columns of other kinds.
class MemoryDataset : public ::testing::Test {
protected:
    // The rows are chosen for their gaps and ties. JE is null in 02, RQ in 03 and 05, FW and XSW
    // in 05, while 01 and 04 share XSW = 2. Expected lists throughout the tests depend on these
    // values, so changing a row means recalculating them.
    void SetUp() override
    {
        ds.addField(QStringLiteral("BM"), FieldKind::Text, 10);
        ds.addField(QStringLiteral("MC"), FieldKind::Text, 20);
        ds.addField(QStringLiteral("FW"), FieldKind::Text, 50);
        ds.addField(QStringLiteral("XSW"), FieldKind::Integer);
        ds.addField(QStringLiteral("JE"), FieldKind::Float, 0, 2);
        ds.addField(QStringLiteral("RQ"), FieldKind::DateTime);
        ds.createDataset();
        const QVariant none;
        ds.appendRecord({"01", "apple", ",SL,", 2, 10.5, QStringLiteral("2026-03-01 08:00:00")});
        ds.appendRecord(
            {"02", "Banana", ",DJ,PRICE,", 10, none, QStringLiteral("2026-03-02 08:00:00")});
        ds.appendRecord({"03", "cherry", ",BCJF,", 9, -3.0, none});
        ds.appendRecord(
            {"04", "Apple pie", ",ZK,SL_X,", 2, 7.25, QStringLiteral("2026-03-03 12:00:00")});
        ds.appendRecord({"05", "date", none, none, 0.0, none});
        // Appending moves the cursor, and several tests edit or insert at once without positioning
        // first, so they count on starting at row 01.
        ds.first();
    }

    // Codes of the visible rows in cursor order.
    QStringList codes()
    {
        QStringList result;
        // Reads by row index and column 0, which is BM, instead of walking with next(). The cursor
        // therefore stays put and a pending edit is not posted by the check itself.
        for (int row = 0; row < ds.recordCount(); ++row)
            result << ds.valueAt(row, 0).toString();
        return result;
    }

    // GoogleTest builds a new fixture object for each test, so filters, sorts and handlers left
    // set by one test do not reach the next.
    Dataset ds;
};

// Text comparison in filters ignores case, so 'BANANA' finds "Banana". A comparison with a null is
// neither true nor false, and negating it does not let the row in: "FW not like '%SL%'" leaves out
// 05, whose FW is null. The exception is "= null", which acts like "is null" and finds 05.
TEST_F(MemoryDataset, FilterTexts)
{
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"FW like '%,SL,%'", {"01"}},
        {"FW like '%,sl%'", {"01", "04"}},
        {"MC like 'APPLE%'", {"01", "04"}},
        {"MC like '_a%'", {"02", "05"}},
        {"MC like 'apple'", {"01"}},
        {"FW not like '%SL%'", {"02", "03"}},
        {"MC = 'BANANA'", {"02"}},
        {"BM <> '02'", {"01", "03", "04", "05"}},
        {"XSW >= 9", {"02", "03"}},  // numbers, not texts: "10" < "9" as text
        {"XSW < 10 and JE > 0", {"01", "04"}},
        {"XSW = 2 or MC = 'date'", {"01", "04", "05"}},
        {"(XSW = 2 or XSW = 10) and not (JE < 8)", {"01"}},
        {"JE is null", {"02"}},
        {"XSW = null", {"05"}},
        {"FW is not null and XSW in (9, 10)", {"02", "03"}},
        {"RQ >= '2026-03-02' and RQ < #2026-03-03 12:00:00#", {"02"}},
        {"JE = -3", {"03"}},
        {"[MC] = 'cherry'", {"03"}},
        {"", {"01", "02", "03", "04", "05"}},
    };
    // Filtering is switched on before the texts are set, so each new text has to rebuild the view
    // straight away.
    ds.setFiltered(true);
    for (const auto& c : cases) {
        ds.setFilterText(QString::fromLatin1(c.filter));
        EXPECT_EQ(codes(), c.expected) << c.filter;
        EXPECT_EQ(ds.recordCount(), c.expected.size()) << c.filter;
    }
    // This text matches 02 alone. Switching filtering off must bring back five rows although the
    // text is still set.
    ds.setFilterText(QStringLiteral("FW like '%,DJ,%'"));
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 5);
}

// A text is accepted whole or not at all: after each refusal both the stored text and the visible
// rows must be those of the last good filter.
TEST_F(MemoryDataset, BadFilterTextsAreRefusedAndTheOldFilterStays)
{
    ds.setFiltered(true);
    ds.setFilterText(QStringLiteral("XSW = 2"));
    // In order: an unknown field, a text that is no number for an Integer field, a missing
    // pattern, an unclosed parenthesis, a missing operator, an unclosed quote and a dangling
    // "and".
    for (const char* bad : {"NOPE = 1", "XSW = 'many'", "MC like", "(XSW = 2", "XSW 2",
                            "MC = 'open", "XSW = 2 and"}) {
        EXPECT_THROW(ds.setFilterText(QString::fromLatin1(bad)), DatasetError) << bad;
        EXPECT_EQ(ds.filterText(), QStringLiteral("XSW = 2"));
        EXPECT_EQ(codes(), (QStringList{"01", "04"})) << bad;
    }
}

TEST_F(MemoryDataset, DeepFiltersAreRefusedAndLongChainsFilter)
{
    // Builds the long inputs by repetition, so the nesting depth or chain length can be read
    // directly from the count.
    auto repeated = [](const QString& part, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += part;
        return out;
    };
    ds.setFiltered(true);
    // A hundred levels are allowed; past that the text is refused with a message, not a crash.
    ds.setFilterText(repeated("(", 100) + "XSW = 2" + repeated(")", 100));
    EXPECT_EQ(codes(), (QStringList{"01", "04"}));
    // An even number of negations cancels out, so the result equals plain "XSW = 2". Row 05 stays
    // hidden because negating an unknown result leaves it unknown.
    ds.setFilterText(repeated("not ", 100) + "XSW = 2");
    EXPECT_EQ(codes(), (QStringList{"01", "04"}));
    // The last text has just 60 repeats, but "not" and "(" each count as a level, which makes 120.
    // The first goes one past the limit, and the two huge ones would exhaust the stack if each
    // level were parsed by recursion without a bound.
    for (const QString& deep : {repeated("(", 101) + "XSW = 2" + repeated(")", 101),
                                repeated("(", 6000) + "XSW = 2" + repeated(")", 6000),
                                repeated("not ", 50000) + "XSW = 2",
                                repeated("not (", 60) + "XSW = 2" + repeated(")", 60)}) {
        try {
            ds.setFilterText(deep);
            // Shows 20 characters of the text, since the longest input has about 200,000.
            ADD_FAILURE() << deep.left(20).toStdString();
        } catch (const DatasetError& error) {
            // Checks the message as well as the type, because a syntax error would also arrive as
            // a DatasetError and could hide a missing depth check.
            EXPECT_TRUE(error.text().contains("嵌套超过100层")) << error.text().toStdString();
        }
        EXPECT_EQ(codes(), (QStringList{"01", "04"}));
    }
    // Flat chains of any length: three-valued as before, without a frame per term.
    ds.setFilterText(repeated("XSW > 0 and ", 200000) + "JE > 0");
    EXPECT_EQ(codes(), (QStringList{"01", "04"}));
    // For row 05 each "XSW = 99" is unknown, yet the final term is true, and unknown or true is
    // true. An evaluator that stopped at the first unknown would lose the row.
    ds.setFilterText(repeated("XSW = 99 or ", 200000) + "MC = 'date'");
    EXPECT_EQ(codes(), (QStringList{"05"}));
    // "and" binds tighter than "or". Row 04 passes through the repeated part (7.25 > 0), and 03
    // through the negated end, where both terms are false. Row 05 drops out: JE > 0 is false but
    // XSW = 10 is unknown, so the negation is unknown too.
    ds.setFilterText(repeated("BM <> '01' and JE > 0 or ", 20000) + "not (JE > 0 or XSW = 10)");
    EXPECT_EQ(codes(), (QStringList{"03", "04"}));
}

// Ties keep their previous order even when descending: "XSW DESC" still lists 01 before 04. Nulls
// come first ascending and last descending. Text sorts without regard to case, otherwise "Apple
// pie" and "Banana" would come before "apple". An empty sort returns to the order in which the
// rows were appended.
TEST_F(MemoryDataset, SortIsStableAndTypedWithNullsFirst)
{
    const struct {
        const char* sort;
        QStringList expected;
    } cases[] = {
        {"XSW", {"05", "01", "04", "03", "02"}},
        {"XSW DESC", {"02", "03", "01", "04", "05"}},
        {"MC", {"01", "04", "02", "03", "05"}},
        {"JE desc, BM", {"01", "04", "05", "03", "02"}},
        {"RQ, BM DESC", {"05", "03", "01", "02", "04"}},
        {"", {"01", "02", "03", "04", "05"}},
    };
    for (const auto& c : cases) {
        ds.setSort(QString::fromLatin1(c.sort));
        EXPECT_EQ(codes(), c.expected) << c.sort;
    }
    EXPECT_THROW(ds.setSort(QStringLiteral("NOPE")), DatasetError);
}

TEST_F(MemoryDataset, CursorAndBookmarksFollowTheFilteredSortedView)
{
    ASSERT_TRUE(ds.locate(QStringLiteral("BM"), {"04"}));
    const Dataset::Bookmark pie = ds.bookmark();
    ds.setSort(QStringLiteral("MC DESC"));
    EXPECT_EQ(ds.field("BM").asString(), QStringLiteral("04")) << "the cursor stays on its row";
    // By MC descending the order is 05, 03, 02, 04, 01, so row 04 has index 3. currentRow counts
    // from 0, while recNo, checked further down, counts from 1.
    EXPECT_EQ(ds.currentRow(), 3);

    ds.setFilterText(QStringLiteral("XSW = 2"));
    ds.setFiltered(true);
    EXPECT_EQ(codes(), (QStringList{"04", "01"}));
    ASSERT_TRUE(ds.locate(QStringLiteral("BM"), {"01"}));
    EXPECT_TRUE(ds.gotoBookmark(pie));
    EXPECT_EQ(ds.recNo(), 1);

    ds.first();
    // Takes a bookmark for another row without going there. The view is 04, 01 at this point, so
    // index 1 is apple.
    const Dataset::Bookmark apple = ds.bookmarkAt(1);
    ds.setFilterText(QStringLiteral("XSW = 10"));
    // A bookmark names a record, not a position. While the filter hides the record it cannot be
    // reached, but it stays valid and works again once the filter is off.
    EXPECT_FALSE(ds.gotoBookmark(apple)) << "filtered out";
    EXPECT_TRUE(ds.bookmarkValid(apple));
    ds.setFiltered(false);
    EXPECT_TRUE(ds.gotoBookmark(apple));
    EXPECT_EQ(ds.field("MC").asString(), QStringLiteral("apple"));

    // Walking the view the way every window loop does.
    QStringList walked;
    for (ds.first(); !ds.eof(); ds.next())
        walked << ds.field("BM").asString();
    EXPECT_EQ(walked, codes());
    // The walk ended on the last of five rows, index 4, so this lands on index 2. moveBy returns
    // the distance really covered: asking for -10 from there gives -2, and it is the attempt to go
    // past the first row that sets bof.
    EXPECT_EQ(ds.moveBy(-2), -2);
    EXPECT_FALSE(ds.bof());
    EXPECT_EQ(ds.moveBy(-10), -2);
    EXPECT_TRUE(ds.bof());
}

// Unlike filters, locate respects case unless told otherwise: "Apple" as a partial key skips
// "apple" in 01 and finds 04. Several key fields are separated by semicolons, key values are
// converted to the field's kind, so the text "10" finds the number 10, and a null key matches a
// null field.
TEST_F(MemoryDataset, LocateAndLookup)
{
    const struct {
        const char* fields;
        QVariantList values;
        Dataset::LocateOptions options;
        const char* found;  // nullptr: not found
    } cases[] = {
        {"MC", {"Banana"}, {}, "02"},
        {"MC", {"banana"}, {}, nullptr},
        {"MC", {"banana"}, Dataset::LocateOption::CaseInsensitive, "02"},
        {"MC", {"Apple"}, Dataset::LocateOption::PartialKey, "04"},
        {"MC",
         {"APPLE"},
         Dataset::LocateOption::PartialKey | Dataset::LocateOption::CaseInsensitive,
         "01"},
        {"XSW;MC", {2, "apple pie"}, Dataset::LocateOption::CaseInsensitive, "04"},
        {"XSW", {"10"}, {}, "02"},
        {"JE", {-3}, {}, "03"},
        {"XSW", {QVariant()}, {}, "05"},
    };
    for (const auto& c : cases) {
        // Starting from the last row shows that the search covers the whole view and not just the
        // rows after the cursor. It also gives a failed search a known row, 05, to stay on.
        ds.last();
        const bool found = ds.locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.found != nullptr) << c.fields;
        if (c.found)
            EXPECT_EQ(ds.field("BM").asString(), QString::fromLatin1(c.found)) << c.fields;
        else
            EXPECT_EQ(ds.field("BM").asString(), QStringLiteral("05")) << "cursor stays";
    }
    EXPECT_EQ(ds.lookup(QStringLiteral("BM"), {"03"}, QStringLiteral("MC")), QVariant("cherry"));
    // One result field gives the bare value, several give a list in the order they were named.
    EXPECT_EQ(ds.lookup(QStringLiteral("BM"), {"03"}, QStringLiteral("MC;XSW")),
              QVariant(QVariantList{"cherry", 9}));
    EXPECT_TRUE(ds.lookup(QStringLiteral("BM"), {"99"}, QStringLiteral("MC")).isNull());
    // Two key fields with a single value must throw instead of matching on BM alone.
    EXPECT_THROW(ds.locate(QStringLiteral("BM;MC"), {"01"}), DatasetError);
}

TEST(LargeDataset, KeyedLookupSeesEditsInsertsAndRemovals)
{
    // Above the size where lookups go through a key index, which must never go stale.
    Dataset goods;
    goods.addField(QStringLiteral("BM"), FieldKind::Text, 10);
    goods.addField(QStringLiteral("MC"), FieldKind::Text, 20);
    goods.createDataset();
    // Pads the number to four digits, so 250 becomes "G0250". Equal length makes text order the
    // same as number order, which the descending sort at the end relies on.
    for (int i = 0; i < 500; ++i)
        goods.appendRecord({QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("name %1").arg(i)});
    const QString bm = QStringLiteral("BM");
    const QString mc = QStringLiteral("MC");
    // The lower-case key finds "G0250": lookup ignores case here, whereas locate below has to ask
    // for it.
    EXPECT_EQ(goods.lookup(bm, {"g0250"}, mc).toString(), QStringLiteral("name 250"));

    ASSERT_TRUE(goods.locate(bm, {"G0250"}, Dataset::LocateOption::CaseInsensitive));
    goods.edit();
    goods.field(bm).setValue("X1");
    goods.post();
    // A changed key must affect both sides: the old value may no longer find the row, and the new
    // one has to.
    EXPECT_TRUE(goods.lookup(bm, {"G0250"}, mc).isNull());
    EXPECT_EQ(goods.lookup(bm, {"x1"}, mc).toString(), QStringLiteral("name 250"));

    // The lookups above leave the cursor alone, so this deletes the renamed row. The same key is
    // then given to a new record, which would go wrong if an entry for the deleted one were still
    // in use.
    goods.remove();
    EXPECT_TRUE(goods.lookup(bm, {"X1"}, mc).isNull());
    goods.appendRecord({"X1", "again"});
    EXPECT_EQ(goods.lookup(bm, {"X1"}, mc).toString(), QStringLiteral("again"));

    goods.setSort(QStringLiteral("BM DESC"));
    ASSERT_TRUE(goods.locate(bm, {"g0000"}, Dataset::LocateOption::CaseInsensitive));
    // "G0000" is the smallest key, so in descending order it is at the very end. The position has
    // to come from the sorted view, not from the order of insertion.
    EXPECT_EQ(goods.currentRow(), goods.recordCount() - 1);
}

TEST_F(MemoryDataset, ChangeEventsAndSetTextHooks)
{
    // A line recalculation in the style of the document windows: JE follows XSW, guarded
    // against its own writes.
    QStringList changes;
    // The handlers hold this flag and the list by reference, so no field of the dataset may be
    // changed after the test body returns.
    bool recalculating = false;
    ds.field("XSW").setOnChange([&](data::Field& f) {
        changes << f.name() + QLatin1Char('=') + f.asString();
        if (recalculating)
            return;
        recalculating = true;
        f.dataset().field("JE").setValue(f.asDouble() * 1.5);
        recalculating = false;
    });
    ds.field("JE").setOnChange(
        [&](data::Field& f) { changes << QStringLiteral("JE=") + f.asString(); });
    // The hook decides what is stored for typed text. It writes with setAsString because setText
    // is the call that triggers the hook.
    ds.field("MC").setOnSetText(
        [](data::Field& f, const QString& text) { f.setAsString(text.trimmed().toUpper()); });

    EXPECT_THROW(ds.field("XSW").setValue(4), DatasetError) << "browse state";
    ds.edit();
    ds.field("XSW").setValue(4);
    ds.field("XSW").setValue(4);  // the same value: no event
    ds.field("XSW").setText(QStringLiteral("6"));
    ds.field("MC").setText(QStringLiteral("  pear "));
    // The refused value must leave no trace: XSW remains 6 and no entry is added to the list of
    // changes.
    EXPECT_THROW(ds.field("XSW").setValue(QStringLiteral("six")), DatasetError);
    ds.post();
    // Each accepted XSW change is followed by the JE it causes: 4 * 1.5 = 6, then 6 * 1.5 = 9. The
    // entry for XSW comes first because its handler records the change before writing JE.
    EXPECT_EQ(changes, (QStringList{"XSW=4", "JE=6", "XSW=6", "JE=9"}));
    EXPECT_EQ(ds.field("MC").asString(), QStringLiteral("PEAR"));
    EXPECT_EQ(ds.field("XSW").asInt(), 6);
    EXPECT_DOUBLE_EQ(ds.field("JE").asDouble(), 9.0);
}

TEST_F(MemoryDataset, RowEventsRefuseByThrowingAndLeaveTheDatasetAsItWas)
{
    // A handler refuses by throwing. The exception has to reach the caller with its own type, and
    // each block below clears its handler with {} so that the next one is tested alone.
    const auto refuse = [](Dataset&) { throw db::Refusal(QStringLiteral("不行")); };

    ds.setBeforeInsert(refuse);
    EXPECT_THROW(ds.append(), db::Refusal);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    ds.setBeforeInsert({});

    // This handler runs when the new row already exists, so refusing here means the row has to be
    // taken out again, unlike a refusal before the insert.
    ds.setAfterInsert(refuse);
    EXPECT_THROW(ds.insert(), db::Refusal);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(codes(), (QStringList{"01", "02", "03", "04", "05"}));
    ds.setAfterInsert({});

    ds.setBeforeDelete(refuse);
    EXPECT_THROW(ds.remove(), db::Refusal);
    EXPECT_EQ(ds.recordCount(), 5);
    ds.setBeforeDelete({});

    ds.setBeforePost(refuse);
    ds.edit();
    ds.field("MC").setValue("changed");
    EXPECT_THROW(ds.post(), db::Refusal);
    // A refused post keeps the row in edit state, so the user can correct the entry or cancel it.
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_THROW(ds.next(), db::Refusal) << "moving posts the edit, which is refused again";
    EXPECT_EQ(ds.recNo(), 1);
    // Cancelling works although the refusing handler is still set, since it does not go through
    // post. It is the way out of an edit that cannot be posted.
    ds.cancel();
    EXPECT_EQ(ds.field("MC").asString(), QStringLiteral("apple"));
}

TEST_F(MemoryDataset, MovingPostsEditsAndDropsUntouchedNewRows)
{
    // Values set by this handler count as defaults, not as input. Otherwise every new row would
    // look touched and could not be dropped silently.
    ds.setOnNewRecord([](Dataset& d) { d.field("XSW").setValue(0); });
    ASSERT_TRUE(ds.locate(QStringLiteral("BM"), {"03"}));
    ds.insert();
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(ds.currentRow(), 2) << "inserted before the current row";
    EXPECT_EQ(ds.field("XSW").asInt(), 0);
    ds.next();  // only the defaults: the new row goes again
    EXPECT_EQ(ds.recordCount(), 5);
    // Dropping the new row puts the cursor back on 03, and next() then still takes its step, which
    // leads to 04.
    EXPECT_EQ(ds.field("BM").asString(), QStringLiteral("04"));

    ds.insert();
    // One written field is enough to make the row worth keeping, so first() posts it. It stays
    // where it was inserted, before 04, with no sort set.
    ds.field("BM").setValue("035");
    ds.first();
    EXPECT_EQ(codes(), (QStringList{"01", "02", "03", "035", "04", "05"}));

    ds.edit();
    ds.field("MC").setValue("APPLE");
    ds.last();
    ds.first();
    EXPECT_EQ(ds.field("MC").asString(), QStringLiteral("APPLE"));
}

TEST_F(MemoryDataset, BatchChangesCanBeCancelledWhole)
{
    ds.setUpdateMode(Dataset::UpdateMode::Batch);
    ds.edit();
    ds.field("MC").setValue("changed");
    ds.post();
    // In batch mode a post does not discard the original value. It has to be kept for
    // cancelUpdates to restore it.
    EXPECT_EQ(ds.field("MC").oldValue(), QVariant("apple"));
    ASSERT_TRUE(ds.locate(QStringLiteral("BM"), {"03"}));
    ds.remove();
    // A list shorter than the field list is accepted and fills the fields from the left.
    ds.appendRecord({"06", "new"});
    ds.insert();
    ds.field("BM").setValue("00");
    ds.remove();  // a row being inserted is simply dropped
    // Counts the edited 01, the deleted 03 and the appended 06. The row inserted and removed
    // before its post leaves nothing to undo, so it is not counted.
    EXPECT_EQ(ds.pendingCount(), 3);
    EXPECT_TRUE(ds.hasChanges());

    ds.cancelUpdates();
    EXPECT_EQ(ds.pendingCount(), 0);
    // The deleted 03 has to return to its old place between 02 and 04, not to the end.
    EXPECT_EQ(codes(), (QStringList{"01", "02", "03", "04", "05"}));
    ds.first();
    EXPECT_EQ(ds.field("MC").asString(), QStringLiteral("apple"));
}

// A walk over the rows that fails half-way leaves the grid following the rows again.
TEST_F(MemoryDataset, ControlsTurnedOffForAWalkComeBackWhenTheWalkFails)
{
    int resets = 0;
    QObject::connect(&ds, &Dataset::rowsReset, [&] { ++resets; });
    try {
        // Leaving the block through the exception destroys this object, which turns the controls
        // on again and sends the single reset before the checks below run. Without it the throw
        // would skip any explicit call to enableControls.
        const data::ControlsOff quiet(ds);
        ds.first();
        ds.edit();
        ds.field("XSW").setValue(3);
        ds.post();
        throw std::runtime_error("the next row is refused");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(resets, 1);
}

TEST_F(MemoryDataset, DisabledControlsEmitNothingUntilOneFinalReset)
{
    int resets = 0;
    int others = 0;
    QObject::connect(&ds, &Dataset::rowsReset, [&] { ++resets; });
    QObject::connect(&ds, &Dataset::rowChanged, [&] { ++others; });
    QObject::connect(&ds, &Dataset::rowInserted, [&] { ++others; });
    QObject::connect(&ds, &Dataset::rowRemoved, [&] { ++others; });
    QObject::connect(&ds, &Dataset::currentRowChanged, [&] { ++others; });
    QObject::connect(&ds, &Dataset::fieldChanged, [&] { ++others; });

    // Calls nest: two disables need two enables, so an inner routine can quiet the dataset without
    // waking it too early for its caller.
    ds.disableControls();
    ds.disableControls();
    // Moves, edits, an append, a deletion and a sort all happen while quiet, so a grid can catch
    // up only through a full reset, not through single row signals.
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.field("XSW").setValue(1);
        ds.post();
    }
    ds.appendRecord({"06"});
    ds.first();
    ds.remove();
    ds.setSort(QStringLiteral("BM DESC"));
    ds.enableControls();
    EXPECT_EQ(resets + others, 0) << "still disabled once";
    ds.enableControls();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(others, 0);
    ds.enableControls();  // unbalanced: nothing more
    EXPECT_EQ(resets, 1);

    // The surplus enable must not upset the count either: ordinary signals have to flow again
    // afterwards.
    ds.edit();
    ds.field("XSW").setValue(2);
    EXPECT_GT(others, 0);
}

TEST_F(MemoryDataset, SignalsTellAGridWhatChanged)
{
    QStringList log;
    // Makes a slot that logs a label with the row number. It stores the label as a pointer, which
    // is fine for the string literals passed here because they live as long as the program.
    const auto note = [&log](const char* what) {
        return [&log, what](int row) {
            log << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(row);
        };
    };
    QObject::connect(&ds, &Dataset::rowInserted, note("inserted"));
    QObject::connect(&ds, &Dataset::rowRemoved, note("removed"));
    QObject::connect(&ds, &Dataset::rowChanged, note("changed"));
    QObject::connect(&ds, &Dataset::currentRowChanged, note("current"));
    QObject::connect(&ds, &Dataset::fieldChanged,
                     [&log](data::Field* f) { log << QStringLiteral("field ") + f->name(); });

    ds.moveTo(2);
    ds.insert();  // same row number, another row: the grid must move its current row too
    ds.field("BM").setValue("025");
    ds.post();
    ds.remove();
    // The order matters to a grid that mirrors the rows: it must hear of an insertion or removal
    // before being told which row is current. The write and the post together account for "field
    // BM" and the two "changed 2" entries.
    EXPECT_EQ(log, (QStringList{"current 2", "inserted 2", "current 2", "field BM", "changed 2",
                                "changed 2", "removed 2", "current 2"}));
}

TEST_F(MemoryDataset, CopyStructureAndRecordsByName)
{
    ds.field("JE").setDisplayLabel(QStringLiteral("金额"));
    ds.field("JE").setDisplayFormat(QStringLiteral("0.00"));
    Dataset copy;
    // Takes over fields with their labels and scales but no records. The copy can be asked for its
    // record count without a createDataset call of its own.
    copy.copyStructureFrom(ds);
    EXPECT_EQ(copy.fieldNames(), ds.fieldNames());
    EXPECT_EQ(copy.field("JE").displayLabel(), QStringLiteral("金额"));
    EXPECT_EQ(copy.field("JE").scale(), 2);
    EXPECT_EQ(copy.recordCount(), 0);

    Dataset narrow;
    narrow.addField(QStringLiteral("mc"), FieldKind::Text, 20);
    narrow.addField(QStringLiteral("JE"), FieldKind::Text, 20);
    narrow.addField(QStringLiteral("EXTRA"), FieldKind::Integer);
    narrow.createDataset();
    ds.last();
    ds.prior();
    // Copies the current row of the source, here 04, matching fields by name without regard to
    // case. JE is converted from number to text, EXTRA has no source and stays null, and source
    // fields unknown to the target are left out.
    narrow.appendRecordFrom(ds);
    EXPECT_EQ(narrow.field("MC").asString(), QStringLiteral("Apple pie"));
    EXPECT_EQ(narrow.field("JE").asString(), QStringLiteral("7.25"));
    EXPECT_TRUE(narrow.field("EXTRA").isNull());
    EXPECT_EQ(ds.field("JE").displayText(), QStringLiteral("7.25"));
}

TEST(FieldValues, KindsConvertAndTextFlagsReadAsBooleans)
{
    Dataset ds;
    ds.addField(QStringLiteral("ZP"), FieldKind::Text, 1);
    ds.addField(QStringLiteral("N"), FieldKind::Integer);
    ds.addField(QStringLiteral("F"), FieldKind::Float, 0, 2);
    ds.addField(QStringLiteral("B"), FieldKind::Boolean);
    ds.addField(QStringLiteral("RQ"), FieldKind::DateTime);
    ds.createDataset();
    ds.append();
    ds.field("ZP").setAsBool(true);
    ds.field("N").setAsString(QStringLiteral(" 12 "));
    // Empty text clears a number field instead of being refused. The field is then null, yet reads
    // as 0.0 through asDouble.
    ds.field("F").setAsString(QString());
    ds.field("B").setValue(QStringLiteral("F"));
    ds.field("RQ").setAsString(QStringLiteral("2026-03-14 23:59:59"));
    ds.post();
    EXPECT_EQ(ds.field("ZP").asString(), QStringLiteral("T"));
    EXPECT_TRUE(ds.field("ZP").asBool());
    EXPECT_EQ(ds.field("N").value(), QVariant(qlonglong(12)));
    EXPECT_TRUE(ds.field("F").isNull());
    EXPECT_DOUBLE_EQ(ds.field("F").asDouble(), 0.0);
    EXPECT_FALSE(ds.field("B").asBool());
    EXPECT_EQ(ds.field("RQ").asDateTime(), QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59)));
    ds.field("RQ").setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(ds.field("RQ").displayText(), QStringLiteral("2026-03-14"));

    ds.edit();
    // Common text-to-number conversions accept "nan" and "inf" as valid doubles, so these have to
    // be refused separately. The loop below checks the same for values that arrive as doubles.
    for (const char* bad : {"x", "1..2", "nan", "inf", "-Infinity"})
        EXPECT_THROW(ds.field("F").setAsString(QString::fromLatin1(bad)), DatasetError) << bad;
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(ds.field("F").setValue(bad), DatasetError) << bad;
        EXPECT_THROW(ds.field("N").setValue(bad), DatasetError) << bad;
    }
    // Past the range of a 64-bit integer instead of a wrapped number.
    for (const char* bad : {"99999999999999999999", "-1e30", "nan"})
        EXPECT_THROW(ds.field("N").setAsString(QString::fromLatin1(bad)), DatasetError) << bad;
    // After all the refusals F is still null, read as 0, and N still holds 12.
    EXPECT_DOUBLE_EQ(ds.field("F").asDouble(), 0.0);
    EXPECT_EQ(ds.field("N").asInt(), 12);
    EXPECT_THROW(ds.field("RQ").setAsString(QStringLiteral("tomorrow")), DatasetError);
    EXPECT_THROW(ds.field("B").setAsString(QStringLiteral("maybe")), DatasetError);
    // A fraction given to an Integer field is rounded; cutting it off would give 2.
    ds.field("N").setValue(2.6);
    EXPECT_EQ(ds.field("N").asInt(), 3);
}

// Registers show dates as "yyyy/mm/dd": a date typed back in that form, or with "-" or "." and
// without leading zeros, is taken; days that do not exist and orders that could be misread are
// refused.
TEST(FieldValues, DatesAreTakenInTheFormsAClerkTypes)
{
    Dataset ds;
    ds.addField(QStringLiteral("RQ"), FieldKind::DateTime);
    ds.createDataset();
    // The row stays in its insert state for the whole test, so each case can write to the same
    // field without another edit.
    ds.append();
    const QDateTime none;
    // The year has to come first, which is why 28/12/2026 is refused. A missing time means
    // midnight, missing seconds mean zero, and surrounding blanks are ignored. 2027/2/29 fails
    // because 2027 is not a leap year.
    const struct {
        const char* typed;
        QDateTime expected;  // invalid: refused
    } cases[] = {
        {"2026/12/28", QDateTime(QDate(2026, 12, 28), QTime(0, 0))},
        {"2026/2/3", QDateTime(QDate(2026, 2, 3), QTime(0, 0))},
        {"2026-2-3", QDateTime(QDate(2026, 2, 3), QTime(0, 0))},
        {"2026.12.28", QDateTime(QDate(2026, 12, 28), QTime(0, 0))},
        {" 2026/12/31 23:59:59 ", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {"2026/1/1 8:05", QDateTime(QDate(2026, 1, 1), QTime(8, 5))},
        {"9999/12/31", QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {"1899/12/30", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"2026/02/30", none},
        {"2027/2/29", none},
        {"0000/00/00", none},
        {"2026/12/28 25:00", none},
        {"2026/12/28x", none},
        {"28/12/2026", none},
        {"2026/12", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        if (!c.expected.isValid()) {
            EXPECT_THROW(ds.field("RQ").setAsString(QString::fromLatin1(c.typed)), DatasetError);
            continue;
        }
        EXPECT_NO_THROW(ds.field("RQ").setAsString(QString::fromLatin1(c.typed)));
        EXPECT_EQ(ds.field("RQ").asDateTime(), c.expected);
    }
}

TEST(DisplayFormat, Numbers)
{
    // 1.005 is stored as a double slightly below that value, so rounding the binary number would
    // give 1.00. A value that rounds to zero loses its minus sign, and 999.995 is grouped after
    // rounding, giving 1,000.00. "%" is a plain character without multiplication by 100, so 0.456
    // rounds to "0%". Semicolons separate the formats for positive, negative and zero, and the
    // negative one supplies its own sign.
    const struct {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1.005, "0.00", "1.01"},  // rounded on the decimal text, not the binary value
        {2.675, "0.00", "2.68"},
        {-1.005, "0.00", "-1.01"},
        {-0.001, "0.00", "0.00"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {999.995, "#,##0.00", "1,000.00"},
        {2.5, "0.##", "2.5"},
        {2, "0.##", "2"},
        {0.5, "#.##", ".5"},
        {7, "000", "007"},
        {12.345, "0.000", "12.345"},
        {0.456, "0%", "0%"},
        {-5, "0.00;(0.00)", "(5.00)"},
        {0, "0.00;-0.00;零", "零"},
        {3.14159, "", "3.14159"},
    };
    // Some formats and results contain Chinese characters, so the literals are read as UTF-8, not
    // as Latin-1 like the plain ASCII ones in earlier tests.
    for (const auto& c : cases)
        EXPECT_EQ(data::formatNumber(c.value, QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected))
            << c.value << " " << c.format;
}

TEST(DisplayFormat, Dates)
{
    // Month, day, hour, minute and second are all different single digits, so a mixed-up part or a
    // missing leading zero shows in the result.
    const QDateTime at(QDate(2026, 3, 4), QTime(7, 5, 9));
    // "mm" means month except after hours, while "nn" means minutes. A single letter leaves out
    // the leading zero, letter case does not matter, and text in single quotes is copied as it
    // stands.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy-mm-dd", "2026-03-04"},
        {"YYYY-MM-DD", "2026-03-04"},
        {"yyyy-mm-dd hh:nn:ss", "2026-03-04 07:05:09"},
        {"hh:mm", "07:05"},  // mm after hours is minutes
        {"yy/m/d h:n", "26/3/4 7:5"},
        {"yyyy'年'm'月'd'日'", "2026年3月4日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::formatDateTime(at, QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected))
            << c.format;
}

}  // namespace
