/*
 * Drives the grid layout and grid helper functions against a grid that only records what it is
 * told. A RecordedColumns takes its columns from an open dataset, the function under test changes
 * it through the GridColumns interface, and the test then reads the recorded columns and the
 * dataset's fields. The database tests run once per available engine and put their settings into
 * GG_TB_GS, GG_TB_LS and GG_TB_XS before the layout is applied. The helper tests at the end use an
 * in-memory price list instead. Several tests reuse one dataset over many rounds, so changes to
 * its fields carry over while each new grid starts fresh.
 */
#include "datamodule/GridLayout.h"
#include "datamodule/TFormDM.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Columns as a grid designer would leave them, recorded instead of drawn.
class RecordedColumns : public dm::GridColumns {
public:
    // The defaults are what a test finds in a column that was left alone: a width of 64 in an
    // expectation means that no saved width was applied.
    struct Column {
        // Not owned. It points at the dataset's own field, so the dataset has to outlive the grid
        // and keep its fields.
        data::Field* field = nullptr;
        QString title;
        int width = 64;
        bool visible = true;
        bool readOnly = false;
        bool titleRight = false;
        quint32 colour = 0;
        dm::ColumnSortMarker marker = dm::ColumnSortMarker::None;
        dm::ColumnFooter footer = dm::ColumnFooter::None;
        QString footerText;
        QString footerFont;
    };

    // Makes one column per field in field order, so a column index is also a field index. The
    // fields must exist by now; those added later get no column. Visibility isn't taken from the
    // field: a column starts shown even when an earlier round hid its field.
    explicit RecordedColumns(data::Dataset& dataset) : m_dataset(dataset)
    {
        for (int i = 0; i < dataset.fieldCount(); ++i) {
            Column column;
            column.field = &dataset.fieldAt(i);
            // Copied once. A later change of the field's label doesn't reach the title unless the
            // code under test sets the title too.
            column.title = column.field->displayLabel();
            columns.push_back(column);
        }
    }

    data::Dataset* dataset() const override { return &m_dataset; }
    int columnCount() const override { return int(columns.size()); }
    // The index isn't checked here or in at(), so callers stay within 0 to columnCount() - 1.
    data::Field* columnField(int c) const override { return columns[std::size_t(c)].field; }
    // A count and not a flag, so that nested updates balance; it is back at 0 when each begin had
    // its end.
    void beginUpdate() override { ++updating; }
    void endUpdate() override { --updating; }
    void setFrozenColumns(int count) override { frozen = count; }
    void setTitle(int c, const QString& title) override { at(c).title = title; }
    void setTitleRightAligned(int c) override { at(c).titleRight = true; }
    void setWidth(int c, int width) override { at(c).width = width; }
    bool isVisible(int c) const override { return columns[std::size_t(c)].visible; }
    void setVisible(int c, bool visible) override { at(c).visible = visible; }
    void setReadOnly(int c, bool readOnly) override { at(c).readOnly = readOnly; }
    quint32 titleColor(int c) const override { return columns[std::size_t(c)].colour; }
    void setTitleColor(int c, quint32 colour) override { at(c).colour = colour; }
    dm::ColumnSortMarker sortMarker(int c) const override
    {
        return columns[std::size_t(c)].marker;
    }
    void setSortMarker(int c, dm::ColumnSortMarker marker) override { at(c).marker = marker; }
    void setFooter(int c, dm::ColumnFooter footer, const QString& text) override
    {
        at(c).footer = footer;
        at(c).footerText = text;
    }
    void setFooterFont(int c, const QString& family, int size) override
    {
        // Family and size are joined into one text to compare: 宋体 at size 9 is recorded as "宋体9".
        at(c).footerFont = family + QString::number(size);
    }
    void showFooterRow() override { footerShown = true; }

    Column& at(int c) { return columns[std::size_t(c)]; }
    // Finds a column by the exact field name, case included. An unknown name throws, so a misspelt
    // field ends the test instead of changing some other column.
    Column& of(const QString& field)
    {
        for (Column& column : columns) {
            if (column.field && column.field->name() == field)
                return column;
        }
        throw std::runtime_error("no column");
    }
    // The names come in column order. Expected lists compared without sorting have to follow it:
    // JHJ is column 4 and JE column 5 of the goods lines, hence JHJ before JE.
    QStringList hidden() const
    {
        QStringList names;
        for (const Column& column : columns) {
            if (!column.visible)
                names << column.field->name();
        }
        return names;
    }

    std::vector<Column> columns;
    int frozen = 0;
    int updating = 0;
    bool footerShown = false;

private:
    // A reference, so that dataset() can hand out a changeable dataset from a const grid.
    data::Dataset& m_dataset;
};

// An account set from the real catalog with a goods-line table, the data module on it and
// operator 007 logged in.
class GridLayoutTest : public dmtest::QueryHelpersTest {
protected:
    // The base class goes first because the session and database used below come from it.
    void SetUp() override
    {
        QueryHelpersTest::SetUp();
        dm::Session& s = session();
        s.OperatorLoginName = QStringLiteral("liming");
        // Saved rows are looked up by this code, so the tests save theirs under "007" and use
        // "008" for rows that must not apply.
        s.OperatorCode = QStringLiteral("007");
        // The first caption belongs to SX01, the one attribute column in the table.
        s.GoodsAttributeCaptions = {QStringLiteral("作者"), QStringLiteral("出版社"),
                                    QStringLiteral("版次"), QStringLiteral("开本")};
        // Column types come from the dialect, so that one statement creates the table on each
        // engine.
        const db::Dialect& d = database().dialect();
        exec(QStringLiteral("create table T_LINES(BM %1, MC %1, SX01 %1, SL %2, JHJ %2, JE %2, "
                            "LSJ %2, RQ %3)")
                 .arg(d.textType(20), d.numericType(18, 4), d.dateTimeType()));
        // The first row in BM order; its SL of 2 is the value whose display text is checked as
        // "2.000" later.
        exec(QStringLiteral("insert into T_LINES values('01','书',null,2,5,10,8,null)"));
        exec(QStringLiteral("insert into T_LINES values('02','笔',null,1,1.5,3,2,null)"));
        exec(QStringLiteral("insert into T_LINES values('03','纸',null,4,0.5,2,1,null)"));
        lines = std::make_unique<data::Dataset>(database());
        // The table's column order gives the positions that the saved rows refer to: BM 0, MC 1,
        // SX01 2, SL 3, JHJ 4, JE 5, LSJ 6, RQ 7.
        lines->setSql(QStringLiteral("select * from T_LINES order by BM"));
        lines->open();
        // RecordedColumns::of() compares names with their case, and these are the spellings the
        // tests ask for.
        lines->adoptFieldSpellings({"BM", "MC", "SX01", "SL", "JHJ", "JE", "LSJ", "RQ"});
    }
    void TearDown() override
    {
        // The dataset was opened on the base fixture's database, so it goes before the base class
        // tears down.
        lines.reset();
        QueryHelpersTest::TearDown();
    }

    // Stores one column's layout for an operator and a grid. The position is the column index
    // counted from 0, and show is "T" or "F".
    void saveColumn(const QString& operatorCode, const QString& grid, int position,
                    const QString& caption, int width, const char* show)
    {
        exec(QStringLiteral("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayName_Old,"
                            "DisplayName_New,DisplayWidth,AllowDisplay) values(?,?,?,?,?,?,?)"),
             {operatorCode, grid, position, QString(), caption, width, show});
    }

    std::unique_ptr<data::Dataset> lines;
};

TEST_P(GridLayoutTest, SavedWidthsCaptionsAndVisibilityOfTheOperatorApply)
{
    saveColumn("007", "XSD", 1, QStringLiteral("品名"), 150, "T");
    saveColumn("007", "XSD", 3, QString(), 40, "F");
    saveColumn("007", "XSD", 5, QString(), 90, "T");
    // This row and the next aim at position 0, which is BM. BM keeping its title and its width of
    // 64 below proves that both the operator and the grid name are matched.
    saveColumn("008", "XSD", 0, QStringLiteral("别人的"), 10, "F");
    saveColumn("007", "CGD", 0, QStringLiteral("别的表"), 10, "F");
    RecordedColumns grid(*lines);
    grid.of("JE").visible = false;  // hidden in the design, shown by the saved row

    dm::ApplyGridLayout(grid, "XSD");

    EXPECT_EQ(grid.of("MC").title, QStringLiteral("品名"));
    EXPECT_EQ(grid.of("MC").width, 150);
    EXPECT_EQ(grid.of("BM").title, "BM");
    EXPECT_EQ(grid.of("BM").width, 64);
    EXPECT_FALSE(grid.of("SL").visible);
    // Hiding a column hides the field behind it as well, not just the grid's column.
    EXPECT_FALSE(lines->field("SL").isVisible());
    EXPECT_TRUE(grid.of("JE").visible);
    EXPECT_EQ(grid.of("JE").width, 90);
    EXPECT_EQ(grid.hidden(), QStringList{"SL"});
    EXPECT_EQ(grid.updating, 0);

    // Without a grid name nothing saved applies.
    RecordedColumns unnamed(*lines);
    dm::ApplyGridLayout(unnamed, QString());
    EXPECT_EQ(unnamed.of("MC").title, "MC");
    // The first call hid the SL field of this same dataset, yet the new grid's column stays shown.
    EXPECT_TRUE(unnamed.of("SL").visible);
}

// Rows of an older program or put in by hand: a width beyond what a column can have is brought
// within 0 to 2000, a row without a width keeps the column's, "t" shows like "T".
TEST_P(GridLayoutTest, SavedWidthsAreBoundedAndARowWithoutOneKeepsTheColumns)
{
    const struct {
        int position;
        const char* field;
        // A QVariant, so that one case can bind a null integer for a row without a width.
        QVariant width;
        const char* show;
        int applied;
        bool visible;
    } cases[] = {
        {0, "BM", 10000, "T", 2000, true},
        {1, "MC", -5, "T", 0, true},
        {3, "SL", QVariant(QMetaType::fromType<int>()), "T", 64, true},
        {5, "JE", 120, "t", 120, true},
        {6, "LSJ", 90, "F", 90, false},
    };
    RecordedColumns grid(*lines);
    // Written directly because saveColumn takes a plain int and can't store a missing width. All
    // rows go in first, and a single layout call then has to handle them together.
    for (const auto& c : cases)
        exec(QStringLiteral("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayWidth,AllowDisplay) "
                            "values('007','XSD',?,?,?)"),
             {c.position, c.width, c.show});
    dm::ApplyGridLayout(grid, "XSD");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(grid.of(c.field).width, c.applied);
        EXPECT_EQ(grid.of(c.field).visible, c.visible);
    }
}

// An attribute column takes the account set's caption; without one it keeps the design's title.
TEST_P(GridLayoutTest, AttributeColumnsTakeTheAccountSetsCaptionOrKeepTheirOwn)
{
    // The round with the empty caption comes second, when the first has already put a caption on
    // the shared field.
    for (const QString& caption : {QStringLiteral("作者"), QString()}) {
        session().GoodsAttributeCaptions[0] = caption;
        RecordedColumns grid(*lines);
        // Set by hand after construction, so that a label left on the field by the round before
        // can't pass for the design's title.
        grid.of("SX01").title = QStringLiteral("属性一");
        // No grid name is given: captions come from the session and don't depend on saved rows.
        dm::ApplyGridLayout(grid, QString());
        EXPECT_EQ(grid.of("SX01").title, caption.isEmpty() ? QStringLiteral("属性一") : caption);
    }
}

TEST_P(GridLayoutTest, CostColumnsHiddenWithoutTheCostRightWhateverWasSaved)
{
    // Without this row the test would only show that costs are hidden by default; with it, the
    // missing right has to win over a saved "T".
    saveColumn("007", "XSD", 4, QString(), 80, "T");  // JHJ shown by the operator
    const struct {
        bool costHidden;
        // Further cost columns, each name in brackets. They are hidden along with JHJ only when
        // costs are hidden: "[JE]" changes nothing in the second case but hides JE in the fourth.
        const char* extra;
        QStringList hidden;
    } cases[] = {
        {false, "", {}},
        {false, "[JE]", {}},
        {true, "", {"JHJ"}},
        {true, "[JE]", {"JHJ", "JE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extra) + (c.costHidden ? " hidden" : " shown"));
        session().CostHidden = c.costHidden;
        RecordedColumns grid(*lines);
        dm::ApplyGridLayout(grid, "XSD", QString::fromUtf8(c.extra));
        EXPECT_EQ(grid.hidden(), c.hidden);
        // The field follows the right too, so other users of the dataset see the same as the grid.
        EXPECT_EQ(lines->field("JHJ").isVisible(), !c.costHidden);
    }

    // An operator without saved rows sees the design, minus the costs.
    session().CostHidden = true;
    RecordedColumns design(*lines);
    design.of("LSJ").visible = false;
    // Nothing is saved under this name here, so LSJ stays hidden as designed and JHJ joins it.
    dm::ApplyGridLayout(design, "CGD");
    EXPECT_EQ(design.hidden(), (QStringList{"JHJ", "LSJ"}));
}

// A saved count freezes that many columns, none when it is 0 or not below the column count; the
// design's frozen columns stay only without a saved count.
TEST_P(GridLayoutTest, FrozenColumnsOnlyBelowTheColumnCount)
{
    const struct {
        int saved;  // -1: no row
        int frozen;
    } cases[] = {{-1, 3}, {0, 0}, {2, 2}, {7, 7}, {8, 0}, {9, 0}};  // the grid has 8 columns
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // The table is emptied each round, so that the case's own row is the only count to be
        // found.
        exec(QStringLiteral("delete from GG_TB_LS"));
        if (c.saved >= 0)
            exec(QStringLiteral("insert into GG_TB_LS(CZYBM,BBName,LS) values(?,?,?)"),
                 {"007", "XSD", c.saved});
        RecordedColumns grid(*lines);
        // Neither 0 nor any of the saved counts, so an expected 0 proves that the layout cleared
        // the frozen columns and an expected 3 that it left them alone.
        grid.frozen = 3;  // as designed
        dm::ApplyGridLayout(grid, "XSD");
        EXPECT_EQ(grid.frozen, c.frozen);
    }
}

TEST_P(GridLayoutTest, NumberAndDateFormatsAndAttributeCaptions)
{
    // FW lists field names between commas and XSW gives their decimals: SL gets three, shown as
    // "0.000", and JHJ from the next row four, "0.0000".
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(1,'数量',3,',SL,KCSL,')"));
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(2,'单价',4,',DJ,JHJ,')"));
    RecordedColumns grid(*lines);
    dm::ApplyGridLayout(grid, "XSD");

    EXPECT_EQ(lines->field("SL").displayFormat(), "0.000");
    EXPECT_EQ(lines->field("SL").scale(), 3);
    EXPECT_EQ(lines->field("JHJ").displayFormat(), "0.0000");
    // JE is named in neither row and falls back to two decimals.
    EXPECT_EQ(lines->field("JE").displayFormat(), "0.00");
    EXPECT_EQ(lines->field("RQ").displayFormat(), "yyyy-mm-dd");
    // Text fields get no format, and below no right-aligned title either.
    EXPECT_EQ(lines->field("BM").displayFormat(), "");
    EXPECT_TRUE(grid.of("SL").titleRight);
    EXPECT_FALSE(grid.of("BM").titleRight);
    EXPECT_EQ(grid.of("SX01").title, QStringLiteral("作者"));
    // The caption goes to the field as well as to the column title, so grids built later on this
    // dataset start with it.
    EXPECT_EQ(lines->field("SX01").displayLabel(), QStringLiteral("作者"));
    EXPECT_EQ(lines->field("SL").displayText(), "2.000");

    // An in-memory copy keeps its own scale; only its display follows the account set.
    data::Dataset copy;
    copy.copyStructureFrom(*lines);
    // Differs from the three decimals the account set gives SL, so an overwritten scale would
    // show.
    copy.field("SL").setScale(1);
    RecordedColumns copyGrid(copy);
    dm::ApplyGridLayout(copyGrid, "XSD");
    EXPECT_EQ(copy.field("SL").displayFormat(), "0.000");
    EXPECT_EQ(copy.field("SL").scale(), 1);

    // Outside grids: display and edit formats, and the scale.
    data::Dataset other(database());
    other.setSql(QStringLiteral("select SL, JE, SX01 from T_LINES"));
    other.open();
    other.adoptFieldSpellings({"SL", "JE", "SX01"});
    // Works on the dataset alone, without a grid or a grid name, and sets the attribute captions
    // too.
    dm::ApplyNumericFormats(other);
    EXPECT_EQ(other.field("SL").editFormat(), "0.000");
    EXPECT_EQ(other.field("SL").scale(), 3);
    EXPECT_EQ(other.field("JE").displayFormat(), "0.00");
    EXPECT_EQ(other.field("JE").editFormat(), "0.00");
    EXPECT_EQ(other.field("SX01").displayLabel(), QStringLiteral("作者"));
}

// Decimals are held within 0 to 4: 99 becomes 4 and gives "0.0000", -3 becomes 0 and gives "0"
// without a decimal point. The field's scale gets the same bounded number as the format.
TEST_P(GridLayoutTest, DamagedDecimalPlacesStayWithinTheFourANumberKeeps)
{
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(1,'数量',99,',SL,')"));
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(2,'金额',-3,',JE,')"));
    RecordedColumns grid(*lines);
    dm::ApplyGridLayout(grid, "XSD");
    EXPECT_EQ(lines->field("SL").displayFormat(), "0.0000");
    EXPECT_EQ(lines->field("SL").scale(), 4);
    EXPECT_EQ(lines->field("JE").displayFormat(), "0");
    EXPECT_EQ(lines->field("JE").scale(), 0);

    // The function for use outside grids has to apply the same bound; it is checked on a fresh
    // dataset that no layout call has touched.
    data::Dataset other(database());
    other.setSql(QStringLiteral("select SL from T_LINES"));
    other.open();
    dm::ApplyNumericFormats(other);
    EXPECT_EQ(other.field("SL").editFormat(), "0.0000");
    EXPECT_EQ(other.field("SL").scale(), 4);
}

// Each test runs once per available engine, and the engine's name ends the test name.
INSTANTIATE_TEST_SUITE_P(Engines, GridLayoutTest,
                         ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// The helpers that need no database beyond the session.
class GridHelpersTest : public ::testing::Test {
protected:
    // The module works in the temporary folder. Members are built in the order of their
    // declaration and destroyed in reverse, so home has to stay declared before module.
    GridHelpersTest() : module(home.path())
    {
        for (const char* name :
             {"BM", "JHJ", "ZK_JH", "PFJ", "ZK_PF", "LSJ", "ZK_LS", "HYJ", "ZK_HY", "SL", "JE"})
            prices.addField(
                QString::fromUtf8(name),
                QByteArray(name) == "BM" ? data::FieldKind::Text : data::FieldKind::Float, 10, 2);
        // Needed between the field definitions and the first record.
        prices.createDataset();
        // Values follow the field order above, ending with SL and JE. SL falls from 2.5 to 1 while
        // BM rises, so an ascending sort by SL exactly reverses the rows.
        prices.appendRecord({"01", 1, 0, 2, 0, 3, 0, 4, 0, 2.5, 10});
        prices.appendRecord({"02", 1, 0, 2, 0, 3, 0, 4, 0, 1.25, 5});
        prices.appendRecord({"03", 1, 0, 2, 0, 3, 0, 4, 0, 1, 0.5});
    }
    // The field-side counterpart of RecordedColumns::hidden(), used to compare the two ways of
    // hiding prices.
    QStringList hiddenFields() const
    {
        QStringList names;
        for (int i = 0; i < prices.fieldCount(); ++i) {
            if (!prices.fieldAt(i).isVisible())
                names << prices.fieldAt(i).name();
        }
        return names;
    }

    QTemporaryDir home;
    dm::TFormDM module;
    data::Dataset prices;
};

TEST_F(GridHelpersTest, PriceFieldsShownByTheListAndCostsOnlyEverHidden)
{
    // A price and its ZK_ field are shown or hidden together. An empty list hides no sale price;
    // otherwise those not listed go, so "LSJ" leaves LSJ and ZK_LS and hides the PFJ and HYJ
    // pairs. JHJ depends on the cost right alone: listing it doesn't show it when costs are
    // hidden.
    const struct {
        bool costHidden;
        const char* list;
        QStringList hidden;
    } cases[] = {
        {false, "", {}},
        {true, "", {"JHJ", "ZK_JH"}},
        {false, "LSJ", {"PFJ", "ZK_PF", "HYJ", "ZK_HY"}},
        {false, "PFJ,HYJ", {"ZK_LS", "LSJ"}},
        {false, "JHJ", {"PFJ", "ZK_PF", "LSJ", "ZK_LS", "HYJ", "ZK_HY"}},
        {true, "JHJ,LSJ", {"JHJ", "ZK_JH", "PFJ", "ZK_PF", "HYJ", "ZK_HY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + (c.costHidden ? " hidden" : " shown"));
        // Field visibility survives a round, so it is reset before each case.
        for (int i = 0; i < prices.fieldCount(); ++i)
            prices.fieldAt(i).setVisible(true);
        module.session().CostHidden = c.costHidden;
        dm::ShowPriceFields(prices, QString::fromUtf8(c.list));
        QStringList expected = c.hidden;
        QStringList actual = hiddenFields();
        // Only the set of names counts here. The cases don't keep field order; one lists ZK_LS
        // before LSJ.
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);

        RecordedColumns grid(prices);
        for (auto& column : grid.columns)
            column.visible = true;
        // The grid version has to hide exactly what the dataset version hid for the same list.
        dm::ShowPriceColumns(grid, QString::fromUtf8(c.list));
        actual = grid.hidden();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }

    // A hidden sale price listed again comes back; JHJ never does by itself.
    module.session().CostHidden = false;
    // Both are hidden by hand while costs are allowed, so whatever is visible afterwards was
    // brought back by the call.
    prices.field("JHJ").setVisible(false);
    prices.field("LSJ").setVisible(false);
    dm::ShowPriceFields(prices, "LSJ");
    EXPECT_TRUE(prices.field("LSJ").isVisible());
    EXPECT_FALSE(prices.field("JHJ").isVisible());
}

TEST_F(GridHelpersTest, ReadOnlyColumnsByNameAndByBlueTitle)
{
    RecordedColumns grid(prices);
    // Besides the read-only mark, the named columns get the given title colour, by which
    // SetBlueColumnsReadOnly finds them again below.
    dm::SetColumnsReadOnly(grid, "SL,JE", true, dm::BlueTitleColor);
    EXPECT_TRUE(grid.of("SL").readOnly);
    EXPECT_TRUE(grid.of("JE").readOnly);
    EXPECT_FALSE(grid.of("LSJ").readOnly);
    EXPECT_EQ(grid.of("SL").colour, dm::BlueTitleColor);

    grid.of("PFJ").colour = dm::BlueTitleColor;
    // Coloured but not blue: the match is on the one colour, not on having a colour at all.
    grid.of("LSJ").colour = 0xffff0000u;
    // Unlocks SL and JE by their title colour. The next call locks them again together with PFJ,
    // whose title was only coloured by hand.
    dm::SetBlueColumnsReadOnly(grid, false);
    EXPECT_FALSE(grid.of("SL").readOnly);
    EXPECT_FALSE(grid.of("JE").readOnly);
    dm::SetBlueColumnsReadOnly(grid, true);
    EXPECT_TRUE(grid.of("PFJ").readOnly);
    EXPECT_TRUE(grid.of("SL").readOnly);
    EXPECT_FALSE(grid.of("LSJ").readOnly);
    EXPECT_FALSE(grid.of("BM").readOnly);
}

TEST_F(GridHelpersTest, FooterSumsAndCountText)
{
    RecordedColumns grid(prices);
    // BM is both the text column and in the sum list; the text wins. The record count in it is the
    // dataset's three rows.
    dm::SetupGridFooter(grid, "BM", "SL,JE,BM");
    EXPECT_TRUE(grid.footerShown);
    EXPECT_EQ(grid.of("BM").footer, dm::ColumnFooter::Text);
    EXPECT_EQ(grid.of("BM").footerText, QStringLiteral("合计(记录:3)"));
    EXPECT_EQ(grid.of("SL").footer, dm::ColumnFooter::Sum);
    EXPECT_EQ(grid.of("JE").footer, dm::ColumnFooter::Sum);
    EXPECT_EQ(grid.of("LSJ").footer, dm::ColumnFooter::None);
    // The font goes to columns without a footer too.
    for (const auto& column : grid.columns)
        EXPECT_EQ(column.footerFont, QStringLiteral("宋体9"));
}

TEST_F(GridHelpersTest, TitleClickTogglesTheSort)
{
    RecordedColumns grid(prices);
    const int sl = 9;
    // The index is a fixed number, so stop here if the order of the fields has changed.
    ASSERT_EQ(grid.columnField(sl)->name(), "SL");
    const QStringList orders[] = {{"03", "02", "01"}, {"01", "02", "03"}, {"03", "02", "01"}};
    const char* sorts[] = {"SL", "SL DESC", "SL"};
    const dm::ColumnSortMarker markers[] = {dm::ColumnSortMarker::Ascending,
                                            dm::ColumnSortMarker::Descending,
                                            dm::ColumnSortMarker::Ascending};
    // The rounds build on each other: each click starts from the sort and marker the last one
    // left, and the third is back at ascending. By SL, 1 < 1.25 < 2.5 gives 03, 02, 01.
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        dm::SortQueryByColumn(prices, grid, sl);
        EXPECT_EQ(prices.sort(), sorts[click]);
        EXPECT_EQ(grid.at(sl).marker, markers[click]);
        QStringList codes;
        for (int row = 0; row < prices.recordCount(); ++row)
            codes << prices.valueAt(row, 0).toString();
        EXPECT_EQ(codes, orders[click]);
    }
    // It has a field, hence a column, but was never opened. A click on it sets no marker.
    data::Dataset closed;
    closed.addField("SL", data::FieldKind::Float);
    RecordedColumns closedGrid(closed);
    dm::SortQueryByColumn(closed, closedGrid, 0);
    EXPECT_EQ(closedGrid.at(0).marker, dm::ColumnSortMarker::None);
}

}  // namespace
