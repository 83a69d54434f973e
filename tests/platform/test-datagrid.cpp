/*
 * Tests the data grid together with the dataset behind it, using real widgets, mouse clicks and
 * key presses. The fixture fills a small goods dataset and shows it in a grid. Tests then act on
 * one side and check the other: dataset changes must show up in cells, footers, colours and the
 * current row, while clicks and edits must reach the dataset's sort, cursor and fields. An edit
 * stays in the dataset's buffer until it is posted, which moving to another row also does.
 * Expected values are worked out from the four goods rows, so changing those rows changes many of
 * the checks.
 */
#include "platform/data/Dataset.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DatasetModel.h"
#include "platform/ui/grid/GridHeader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using data::Dataset;
using data::FieldKind;
using ui::DataGrid;
using ui::GridColumn;

namespace {

// Four goods lines and a warehouse list for the lookup column.
class DataGridTest : public ::testing::Test {
protected:
    // Both datasets are filled before a test starts, but the warehouse list stays unconnected
    // until a test sets it as a lookup.
    void SetUp() override
    {
        lines.addField(QStringLiteral("BM"), FieldKind::Text, 10).setDisplayLabel("编码");
        lines.addField(QStringLiteral("MC"), FieldKind::Text, 20).setDisplayLabel("名称");
        lines.addField(QStringLiteral("SL"), FieldKind::Float, 0, 2).setDisplayFormat("0.00");
        lines.addField(QStringLiteral("FLAG"), FieldKind::Text, 1);
        lines.addField(QStringLiteral("CKBM"), FieldKind::Text, 4);
        // Hidden, so the grid leaves it out and has five columns for six fields.
        lines.addField(QStringLiteral("ID"), FieldKind::Integer).setVisible(false);
        lines.createDataset();
        lines.appendRecord({"01", "苹果", 1.5, "T", "A", 1});
        lines.appendRecord({"02", "香蕉", 2.25, "F", "B", 2});
        lines.appendRecord({"03", "樱桃", 10.0, "T", "A", 3});
        // The nulls in SL and CKBM are deliberate: they test empty display, sorting and sums.
        lines.appendRecord({"04", "大枣", QVariant(), "F", QVariant(), 4});
        // Tests rely on the cursor starting at row 0.
        lines.first();

        warehouses.addField(QStringLiteral("BM"), FieldKind::Text, 4);
        warehouses.addField(QStringLiteral("MC"), FieldKind::Text, 20);
        warehouses.createDataset();
        warehouses.appendRecord({"A", "总仓"});
        warehouses.appendRecord({"B", "门店"});

        grid.resize(640, 300);
        grid.setDataset(&lines);
        // The tests send mouse and key events, which need a visible widget.
        grid.show();
    }

    // The column is looked up by field name, so the field must be one the grid shows;
    // columnOfField gives -1 for a hidden one.
    QModelIndex cell(int row, const char* field)
    {
        return grid.gridModel().index(row, grid.columnOfField(QString::fromUtf8(field)));
    }
    QString shown(int row, const char* field) { return cell(row, field).data().toString(); }
    // Clicks 4 pixels inside the title's left and top edges. The position is relative to the
    // viewport, so it allows for horizontal scrolling.
    void clickTitle(int column)
    {
        QHeaderView& header = *grid.horizontalHeader();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + 4, 4));
    }

    Dataset lines;
    Dataset warehouses;
    // Declared last and so destroyed first, while the datasets it points to still exist.
    DataGrid grid;
};

TEST_F(DataGridTest, ColumnsComeFromTheVisibleFields)
{
    ASSERT_EQ(grid.columnCount(), 5);  // ID is hidden
    EXPECT_EQ(grid.columnOfField("id"), -1);
    EXPECT_EQ(grid.gridModel().headerData(0, Qt::Horizontal).toString(), "编码");
    // The display format "0.00" pads 10.0 to "10.00", while the null in the fourth row shows as
    // empty text and not as a zero.
    EXPECT_EQ(shown(1, "SL"), "2.25");
    EXPECT_EQ(shown(2, "SL"), "10.00");
    EXPECT_EQ(shown(3, "SL"), "");
    EXPECT_TRUE(cell(0, "SL").data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(cell(0, "MC").data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
}

TEST_F(DataGridTest, AColumnIsNeverNarrowerThanItsTitle)
{
    GridColumn narrow;
    narrow.fieldName = QStringLiteral("MC");
    narrow.title = QStringLiteral("提成率|默认仓库(门店)");
    // Far too small for the title on purpose, so the grid has to widen it; the 200 of the other
    // column is enough and must stay as given.
    narrow.width = 20;
    GridColumn wide;
    wide.fieldName = QStringLiteral("BM");
    wide.title = QStringLiteral("编码");
    wide.width = 200;
    grid.setColumns({narrow, wide});
    const QFontMetrics metrics = grid.horizontalHeader()->fontMetrics();
    // Compares with the part after the bar alone, as that is the text standing in the column's own
    // title cell.
    EXPECT_GT(grid.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("默认仓库(门店)")));
    EXPECT_EQ(grid.columnWidth(1), 200);
}

TEST_F(DataGridTest, TwoLevelTitlesShareTheirBand)
{
    // The bar splits a title into a band above and the column's own title below. Neighbours with
    // the same band text share one band.
    grid.setColumnTitle(1, "商品|名称");
    grid.setColumnTitle(2, "商品|数量");
    // A fresh grid with no two-level titles supplies the height of a single level to compare with.
    const int oneLevelHeight = DataGrid().horizontalHeader()->sizeHint().height();

    ui::GridHeader& header = grid.header();
    EXPECT_EQ(grid.gridModel().headerData(2, Qt::Horizontal).toString(), "数量");
    EXPECT_EQ(header.bandTitle(2), "商品");
    // The pair holds the first and last column of the band. A column without a band reports itself
    // twice, as column 0 does below.
    EXPECT_EQ(header.bandOf(1), std::make_pair(1, 2));
    EXPECT_EQ(header.bandOf(2), std::make_pair(1, 2));
    EXPECT_EQ(header.bandOf(0), std::make_pair(0, 0));
    EXPECT_EQ(header.bandTitle(0), "");
    // Two levels need about twice the height; the 2 pixels leave room for shared borders.
    EXPECT_GE(header.sizeHint().height(), 2 * oneLevelHeight - 2);

    // A band is only as wide as its visible neighbours; a hidden column splits nothing off.
    grid.setColumnTitle(4, "商品|仓库");
    // Column 4 has the same band text, but the visible column 3 stands between, so it forms a band
    // of its own. Once column 3 is hidden the two merge into 1 to 4.
    EXPECT_EQ(header.bandOf(4), std::make_pair(4, 4));
    grid.setColumnVisible(3, false);
    EXPECT_EQ(header.bandOf(1), std::make_pair(1, 4));
    // Grabbing the grid runs the painting code with the merged band.
    EXPECT_FALSE(grid.grab().isNull());
}

TEST_F(DataGridTest, FooterSumsFollowTheRows)
{
    const int sl = grid.columnOfField("SL");
    const int mc = grid.columnOfField("MC");
    // A footer value needs more than its setting: a text needs a footer row, and a sum needs both
    // that row and active sums. The checks below switch these on one at a time.
    grid.setColumnFooter(sl, ui::FooterValue::Sum);
    grid.setColumnFooter(mc, ui::FooterValue::Text, "合计");
    EXPECT_EQ(grid.footerText(sl), "") << "no footer row yet";

    grid.setFooterRowCount(1);
    EXPECT_EQ(grid.footerText(sl), "") << "sums are not active yet";
    EXPECT_EQ(grid.footerText(mc), "合计");
    grid.setSumsActive(true);
    // 1.5 + 2.25 + 10.0 = 13.75; the null in the fourth row adds nothing.
    EXPECT_EQ(grid.footerText(sl), "13.75");
    EXPECT_EQ(grid.footerText(grid.columnOfField("BM")), "");

    lines.moveTo(1);
    lines.edit();
    // Replaces 2.25 with 3.25, which raises the sum from 13.75 to 14.75 before the row is posted.
    lines.field("SL").setValue(3.25);
    EXPECT_EQ(grid.footerText(sl), "14.75") << "the edit buffer counts";
    lines.post();
    lines.appendRecord({"05", "梨", 0.5, "F", "B", 5});
    // The appended row adds 0.5 to 14.75.
    EXPECT_EQ(grid.footerText(sl), "15.25");
    lines.setFilterText("CKBM = 'A'");
    lines.setFiltered(true);
    // The filter leaves rows 01 and 03, so 1.5 + 10.0 = 11.50. Rows filtered out do not count.
    EXPECT_EQ(grid.footerText(sl), "11.50");
    EXPECT_FALSE(grid.grab().isNull());
}

// The field stays a text holding "T" or "F"; the column merely shows it as a check box, which is
// why its display text is empty.
TEST_F(DataGridTest, CheckBoxColumnTogglesTheTextFlag)
{
    const int flag = grid.columnOfField("FLAG");
    grid.setColumnCheckBox(flag, true);
    EXPECT_EQ(cell(0, "FLAG").data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(1, "FLAG").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(shown(0, "FLAG"), "");

    grid.setFocus();
    grid.setCurrentIndex(cell(0, "FLAG"));
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(lines.currentRow(), 0);
    // The toggled value is read through the field, that is from the current row. valueAt further
    // down reads a row by its number, after the cursor has moved on.
    EXPECT_EQ(lines.field("FLAG").asString(), "F");

    grid.setCurrentIndex(cell(1, "FLAG"));  // leaving the row posts it
    EXPECT_EQ(lines.valueAt(0, lines.field("FLAG").index()).toString(), "F");
    QTest::keyClick(&grid, Qt::Key_Space);
    lines.post();
    EXPECT_EQ(lines.valueAt(1, lines.field("FLAG").index()).toString(), "T");

    grid.setColumnReadOnly(flag, true);
    QTest::keyClick(&grid, Qt::Key_Space);
    // Space on a read-only column must not even begin an edit, apart from leaving the value as it
    // was.
    EXPECT_FALSE(lines.isEditing());
    EXPECT_EQ(lines.field("FLAG").asString(), "T");
}

// The first click on a title sorts ascending, the second turns the order round, and a click on
// another title starts over there and clears the old marker.
TEST_F(DataGridTest, TitleClickSortsThroughTheDataset)
{
    const int mc = grid.columnOfField("MC");
    const int sl = grid.columnOfField("SL");
    clickTitle(sl);
    EXPECT_EQ(lines.sort(), "SL");
    EXPECT_EQ(grid.column(sl).sortMarker, ui::SortMarker::Ascending);
    EXPECT_EQ(shown(0, "BM"), "04") << "nulls first";
    // Ascending order by SL is null, 1.5, 2.25, 10.0, so row 03 comes last. Compared as text, 10.0
    // would not be last.
    EXPECT_EQ(shown(3, "BM"), "03");

    clickTitle(sl);
    EXPECT_EQ(lines.sort(), "SL DESC");
    EXPECT_EQ(grid.column(sl).sortMarker, ui::SortMarker::Descending);
    EXPECT_EQ(shown(0, "BM"), "03");

    clickTitle(mc);
    EXPECT_EQ(lines.sort(), "MC");
    EXPECT_EQ(grid.column(sl).sortMarker, ui::SortMarker::None);

    int clicked = -1;
    QObject::connect(&grid, &DataGrid::titleClicked, [&](int column) { clicked = column; });
    // With sorting switched off, the click is still reported through the signal, but the dataset
    // keeps the sort it had.
    grid.setSortOnTitleClick(false);
    clickTitle(sl);
    EXPECT_EQ(clicked, sl);
    EXPECT_EQ(lines.sort(), "MC");
}

// Dataset cursor and current cell are two views of one position, so a move on either side has to
// arrive at the other.
TEST_F(DataGridTest, CurrentRowFollowsTheCursorBothWays)
{
    EXPECT_EQ(grid.currentIndex().row(), 0);
    lines.moveTo(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(cell(3, "MC"));
    EXPECT_EQ(lines.currentRow(), 3);
    EXPECT_EQ(lines.field("BM").asString(), "04");

    // After a re-sort the grid stays on the dataset's row, wherever it went.
    lines.setSort("BM DESC");
    EXPECT_EQ(lines.field("BM").asString(), "04");
    EXPECT_EQ(grid.currentIndex().row(), lines.currentRow());
    lines.last();
    // The cursor's row went to the top with the descending sort, so moving to the last row is a
    // real move that the grid has to follow.
    EXPECT_EQ(grid.currentIndex().row(), 3);
}

TEST_F(DataGridTest, EditsGoThroughTheFieldsAndRespectReadOnly)
{
    QString typed;
    // The field's own handler receives the typed text and decides what is stored. It doubles the
    // number, so "4" becomes 8, and a model that wrote the value directly would leave 4.
    lines.field("SL").setOnSetText([&typed](data::Field& field, const QString& text) {
        typed = text;
        field.setAsDouble(text.toDouble() * 2);
    });
    ui::DatasetModel& model = grid.gridModel();
    EXPECT_TRUE(model.setData(cell(2, "SL"), "4"));
    EXPECT_EQ(typed, "4");
    // Editing a cell in another row moves the dataset's cursor there first, because fields act on
    // the current row.
    EXPECT_EQ(lines.currentRow(), 2);
    EXPECT_DOUBLE_EQ(lines.field("SL").asDouble(), 8);
    lines.post();

    // Three independent places can forbid editing, and any one of them must be enough. The loop
    // clears all three before setting the one under test.
    const struct {
        const char* name;
        std::function<void()> makeReadOnly;
    } cases[] = {
        {"column", [&] { grid.setColumnReadOnly(grid.columnOfField("MC"), true); }},
        {"field", [&] { lines.field("MC").setReadOnly(true); }},
        {"dataset", [&] { lines.setReadOnly(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid.setColumnReadOnly(grid.columnOfField("MC"), false);
        lines.field("MC").setReadOnly(false);
        lines.setReadOnly(false);
        EXPECT_TRUE(model.flags(cell(0, "MC")) & Qt::ItemIsEditable);
        c.makeReadOnly();
        EXPECT_FALSE(model.flags(cell(0, "MC")) & Qt::ItemIsEditable);
        EXPECT_FALSE(model.setData(cell(0, "MC"), "x"));
        // Field index 1 is MC. It is read straight from the row, to show that the refused write
        // left no trace.
        EXPECT_EQ(lines.valueAt(0, 1).toString(), "苹果");
    }
}

TEST_F(DataGridTest, LookupAndPickListColumnsEditThroughDropDowns)
{
    const int ck = grid.columnOfField("CKBM");
    const int mc = grid.columnOfField("MC");
    // The cell stores the code from BM and shows the name from MC of the matching warehouse; an
    // empty code shows nothing.
    grid.setColumnLookup(ck, &warehouses, "BM", "MC");
    grid.setColumnPickList(mc, {"苹果", "鸭梨"});
    EXPECT_EQ(shown(0, "CKBM"), "总仓");
    EXPECT_EQ(shown(1, "CKBM"), "门店");
    EXPECT_EQ(shown(3, "CKBM"), "");

    QAbstractItemDelegate* delegate = grid.itemDelegate();
    QStyleOptionViewItem option;
    // The test goes through the delegate by hand: create the editor, fill it, choose, write back.
    // The unique_ptr deletes the editor before the grid, its parent, is destroyed.
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(grid.viewport(), option, cell(1, "CKBM")));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    delegate->setEditorData(combo, cell(1, "CKBM"));
    EXPECT_EQ(combo->currentText(), "门店");
    // Entry 0 is 总仓, whose code is "A". Writing back must store that code and not the name shown.
    combo->setCurrentIndex(0);
    delegate->setModelData(combo, &grid.gridModel(), cell(1, "CKBM"));
    EXPECT_EQ(lines.field("CKBM").asString(), "A");
    EXPECT_EQ(shown(1, "CKBM"), "总仓");

    std::unique_ptr<QWidget> pick(delegate->createEditor(grid.viewport(), option, cell(1, "MC")));
    auto* items = qobject_cast<QComboBox*>(pick.get());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->count(), 2);
    // The pick list merely offers values, so its box also accepts typed text, such as the 香蕉
    // already stored, which is not in the list.
    EXPECT_TRUE(items->isEditable());
}

// A lookup keyed by a number shows a name: it sits on the left like any text.
TEST_F(DataGridTest, ALookupByNumberShowsItsNameLeftAligned)
{
    Dataset kinds;
    kinds.addField(QStringLiteral("LX"), FieldKind::Integer);
    kinds.addField(QStringLiteral("MC"), FieldKind::Text, 20);
    kinds.createDataset();
    kinds.appendRecord({1, "存款"});
    Dataset methods;
    methods.addField(QStringLiteral("LX"), FieldKind::Integer);
    methods.createDataset();
    methods.appendRecord({1});
    DataGrid local;
    local.setDataset(&methods);
    const QModelIndex number = local.gridModel().index(0, 0);
    // Taken before the lookup is set, to show that the alignment changes because of it.
    EXPECT_TRUE(number.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    local.setColumnLookup(0, &kinds, "LX", "MC");
    const QModelIndex name = local.gridModel().index(0, 0);
    EXPECT_EQ(name.data().toString(), QStringLiteral("存款"));
    EXPECT_TRUE(name.data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
}

TEST_F(DataGridTest, FrozenColumnsStayWhileTheOthersScroll)
{
    grid.setFrozenColumns(2);
    QTableView* frozen = grid.frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    // The frozen view is exactly as wide as its visible columns together.
    EXPECT_EQ(frozen->width(), grid.columnWidth(0) + grid.columnWidth(1));
    // Sharing the selection model is what makes the current row follow in both views without
    // copying.
    EXPECT_EQ(frozen->selectionModel(), grid.selectionModel());
    lines.moveTo(3);
    EXPECT_EQ(frozen->currentIndex().row(), 3);
    // Clicks on the frozen columns reach whoever listens to the grid.
    grid.show();
    // The spies listen to the grid although the mouse acts on the frozen view, so a count shows
    // that the signal was passed on.
    QSignalSpy clicked(&grid, &QAbstractItemView::clicked);
    QSignalSpy doubleClicked(&grid, &QAbstractItemView::doubleClicked);
    const QModelIndex cell = grid.model()->index(1, 0);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(cell).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toModelIndex(), cell);
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(cell).center());
    EXPECT_EQ(doubleClicked.count(), 1);

    // Hiding column 0 does not pull column 2 into the frozen part; the view shrinks to the width
    // of column 1.
    grid.setColumnVisible(0, false);
    EXPECT_TRUE(frozen->isColumnHidden(0));
    EXPECT_EQ(frozen->width(), grid.columnWidth(1));
    EXPECT_FALSE(grid.grab().isNull());

    // Freezing all columns or more would leave none to scroll, so such counts are treated like 0:
    // no frozen view at all.
    for (int count : {grid.columnCount(), grid.columnCount() + 1, 0}) {
        grid.setFrozenColumns(count);
        EXPECT_EQ(grid.frozenView(), nullptr) << count;
        EXPECT_EQ(grid.frozenColumns(), 0) << count;
    }
}

}  // namespace

TEST_F(DataGridTest, RowTextColourFollowsTheRowsValues)
{
    const int flag = lines.field(QStringLiteral("FLAG")).index();
    // The callback is asked by row number and returns an invalid QColor for a row that keeps its
    // normal colour.
    grid.gridModel().setRowTextColour([flag](const Dataset& rows, int row) {
        return rows.valueAt(row, flag).toString() == QLatin1String("F") ? QColor(Qt::gray)
                                                                        : QColor();
    });
    const auto colour = [&](int row, const char* field) {
        return cell(row, field).data(Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_FALSE(colour(0, "MC").isValid());
    EXPECT_EQ(colour(1, "MC"), QColor(Qt::gray));
    EXPECT_EQ(colour(1, "SL"), QColor(Qt::gray));

    // A changed value recolours the row; sorting moves the colour with its row.
    lines.first();
    lines.edit();
    lines.field(QStringLiteral("FLAG")).setValue(QStringLiteral("F"));
    lines.post();
    EXPECT_EQ(colour(0, "MC"), QColor(Qt::gray));
    // Descending order puts 04, an "F" row, at the top and 03, a "T" row, second, so the grey must
    // be at row 0 and missing at row 1.
    lines.setSort(QStringLiteral("BM desc"));
    EXPECT_EQ(shown(0, "BM"), QStringLiteral("04"));
    EXPECT_EQ(colour(0, "BM"), QColor(Qt::gray));
    EXPECT_FALSE(colour(1, "BM").isValid());
}

TEST_F(DataGridTest, EllipsisButtonEndsTheEditAndTellsTheColumn)
{
    const int mc = grid.columnOfField("MC");
    // Sets the flag on this one column; the last checks show that BM keeps a plain editor.
    grid.gridModel().changeColumn(mc, [](GridColumn& c) { c.ellipsisButton = true; });
    QList<int> clicked;
    QObject::connect(&grid, &DataGrid::ellipsisClicked, [&](int column) { clicked << column; });

    grid.setCurrentIndex(cell(1, "MC"));
    grid.edit(cell(1, "MC"));
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));
    auto* button = editor->findChild<QAction*>(QStringLiteral("ellipsis"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    // The editor is closed through queued events and deleted later. processEvents alone does not
    // deliver those deferred deletions here, so they are sent explicitly; otherwise the search
    // below could still find the old editor.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Comparing the whole list shows that the signal came exactly once and named the right column.
    EXPECT_EQ(clicked, QList<int>{mc});
    EXPECT_EQ(lines.valueAt(1, 1).toString(), "香蕉");  // the typed text was not kept
    EXPECT_EQ(grid.viewport()->findChild<QLineEdit*>(), nullptr);

    // Columns without the button get a plain editor.
    grid.edit(cell(0, "BM"));
    auto* plain = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->findChild<QAction*>(QStringLiteral("ellipsis")), nullptr);
}
