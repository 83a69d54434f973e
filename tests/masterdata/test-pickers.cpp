/*
 * Tests the dialogs' rules for picking goods, stock, partners, plain codes and employees, again
 * without windows. A picker is given its options, filter and page size, then loads rows when a
 * category or type is selected, and hands back codes through choose(), which saves pending edits
 * first. The larger tests compare a picker's rows and totals with a plain SQL query over the same
 * table, so any faster way of reading or counting must give the same answer. They repeat the
 * comparison after writes, within a transaction and after its rollback.
 */
#include "datamodule/ShortSpelling.h"
#include "masterdata/CodePicker.h"
#include "masterdata/EmployeePicker.h"
#include "masterdata/GoodsPicker.h"
#include "masterdata/GoodsSearch.h"
#include "masterdata/GoodsSelection.h"
#include "masterdata/PartnerPicker.h"
#include "masterdata/StockPicker.h"
#include "platform/db/TextSearch.h"

#include "RegisterFixture.h"

#include <QSqlQuery>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace masterdata;

namespace {

// Ticking again after an unticking puts a code at the end: A, B, A off, A on gives B, A. addAll
// skips codes already held, so B keeps its place while C and D are appended, and removeAll ignores
// the unknown X.
TEST(GoodsSelectionTest, KeepsTheOrderOfTickingAcrossUnticks)
{
    GoodsSelection selection;
    selection.toggle("A");
    selection.toggle("B");
    selection.toggle("A");
    selection.toggle("A");
    EXPECT_EQ(selection.codes(), QStringList({"B", "A"}));
    selection.addAll({"C", "B", "D"});
    EXPECT_EQ(selection.codes(), QStringList({"B", "A", "C", "D"}));
    selection.removeAll({"A", "D", "X"});
    EXPECT_EQ(selection.codes(), QStringList({"B", "C"}));
    EXPECT_TRUE(selection.contains("C"));
    EXPECT_FALSE(selection.contains("A"));
}

// The tests build their own pickers, since options and session switches differ between them. The
// fixture adds only two categories and helpers that write rows directly with SQL, past the
// pickers' rules.
class Pickers : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        // A two-level tree: 01 is a top category with '*' in FL, and 0102 names 01 as its parent
        // there. New goods are accepted only in a category without children, so both levels are
        // needed.
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0102','小说','01',1,'T')");
    }
    // JP is worked out here because a direct insert does not pass through the picker, and filters
    // by 简拼 read that column.
    void addGoods(const QString& code, const QString& name, const QString& category,
                  const QString& inUse = "T", const QString& supplier = {})
    {
        exec("insert into BM_SP(BM,MC,LB,JP,QY_FLAG,GHSBM) values(?,?,?,?,?,?)",
             {code, name, category, dm::GetPinyinInitials(name), inUse, supplier});
    }
    void addStock(const QString& warehouse, const QString& goods, double quantity)
    {
        exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) values(?,?,?)", {warehouse, goods, quantity});
    }
    // Reads each row by its number without moving the current row, which choose() may hand back.
    static QStringList codes(const data::Dataset& rows)
    {
        QStringList result;
        for (int row = 0; row < rows.recordCount(); ++row)
            result << rows.valueAt(row, rows.field("BM").index()).toString();
        return result;
    }
    void clerk(const QString& rights)
    {
        // The session is changed in place, so pickers made earlier also meet the new operator in
        // their later calls.
        auto& s = module->session();
        s.OperatorLoginName = QStringLiteral("clerk");
        s.OperatorCode = QStringLiteral("001");
        s.OtherRights = rights;
    }
};

// choose() returns the ticked codes in the order of ticking, and the current row only when nothing
// is ticked.
TEST_P(Pickers, GoodsPickerHandsBackTicksInOrderOrTheCurrentRow)
{
    addGoods("01020001", "A", "0102");
    addGoods("01020002", "B", "0102");
    addGoods("01020003", "C", "0102");
    GoodsPicker picker(*module, {});
    ASSERT_TRUE(picker.selectCategory("%", "商品类别"));
    data::Dataset& rows = picker.goods();
    ASSERT_EQ(rows.recordCount(), 3);
    rows.moveTo(2);
    EXPECT_EQ(picker.choose(), QStringList({"01020003"}));  // nothing ticked: the current row
    // Row 0 is ticked, then row 1, then row 0 is unticked and ticked again. That leaves 01020002
    // ahead of 01020001, although the list shows them the other way round.
    rows.moveTo(0);
    picker.toggleCurrent();
    rows.moveTo(1);
    picker.toggleCurrent();
    rows.moveTo(0);
    picker.toggleCurrent();
    picker.toggleCurrent();
    EXPECT_EQ(rows.field("XZ").asString(), "T");
    rows.moveTo(2);
    EXPECT_EQ(picker.choose(), QStringList({"01020002", "01020001"}));  // not the current row

    // The second option "0" asks for a single choice; the first, a supplier, is left empty.
    GoodsPicker single(*module, {"", "0"});
    ASSERT_TRUE(single.selectCategory("%", "商品类别"));
    single.goods().moveTo(1);
    single.toggleCurrent();  // no ticks in a single choice
    EXPECT_EQ(single.choose(), QStringList({"01020002"}));
}

// Ticks belong to the picker's selection, not to the rows loaded, so they outlive a change of
// page. Five goods at two a page make three pages, the last with one row.
TEST_P(Pickers, TicksSurvivePagingAndTickingAPage)
{
    for (int i = 1; i <= 5; ++i)
        addGoods(QString("0102000%1").arg(i), QString("书%1").arg(i), "0102");
    GoodsPicker picker(*module, {});
    // The page size has to be set before selectCategory, which loads the first page with it.
    picker.pageState().pageSize = 2;
    ASSERT_TRUE(picker.selectCategory("0102", "0102.小说"));
    picker.goods().moveTo(1);
    picker.toggleCurrent();  // 01020002 on page 1
    ASSERT_TRUE(picker.loadPage(2));
    EXPECT_EQ(codes(picker.goods()), QStringList({"01020003", "01020004"}));
    EXPECT_EQ(pagerText(picker.pageState()), "第2页 共3页 记录总数：5");
    // Ticking the whole page appends its rows in list order after the tick made on page 1.
    picker.tickPage();
    EXPECT_EQ(picker.selection().codes(), QStringList({"01020002", "01020003", "01020004"}));
    // The reload fetches fresh rows, and their XZ is filled from the selection: the first row is
    // F, the second T.
    ASSERT_TRUE(picker.loadPage(1));
    EXPECT_EQ(picker.goods().field("XZ").asString(), "F");
    picker.goods().moveTo(1);
    EXPECT_EQ(picker.goods().field("XZ").asString(), "T");
    ASSERT_TRUE(picker.loadPage(3));
    EXPECT_EQ(codes(picker.goods()), QStringList({"01020005"}));
    EXPECT_EQ(pagerText(picker.pageState()), "第3页 共3页 记录总数：5");
}

// Goods not in use and goods without a category are left out of every list here. The supplier
// option narrows the list only while the session's LimitGoodsBySupplier is on.
TEST_P(Pickers, GoodsPickerListsEnabledGoodsOfTheCategoryAndSupplier)
{
    addGoods("01020001", "在用", "0102", "T", "S01");
    addGoods("01020002", "停用", "0102", "F", "S01");
    addGoods("01020003", "别家", "0102", "T", "S02");
    addGoods("9001", "无类别", "");
    GoodsPicker all(*module, {"S01"});
    ASSERT_TRUE(all.selectCategory("%", "商品类别"));
    EXPECT_EQ(codes(all.goods()), QStringList({"01020001", "01020003"}));  // switch off

    module->session().LimitGoodsBySupplier = true;
    GoodsPicker limited(*module, {"S01"});
    // Selecting the parent 01 also lists the goods of its child 0102.
    ASSERT_TRUE(limited.selectCategory("01", "01.图书"));
    EXPECT_EQ(codes(limited.goods()), QStringList({"01020001"}));
    // With the switch still on, an empty supplier sets no limit.
    GoodsPicker anySupplier(*module, {""});
    ASSERT_TRUE(anySupplier.selectCategory("01", "01.图书"));
    EXPECT_EQ(codes(anySupplier.goods()), QStringList({"01020001", "01020003"}));

    // The marker in place of a supplier opens the picker with an empty list, even though goods in
    // use exist.
    GoodsPicker entry(*module, {GoodsPicker::AddNewCodeMarker, "0"});
    ASSERT_TRUE(entry.selectCategory("%", "商品类别"));
    EXPECT_TRUE(entry.goods().isEmpty());
}

// A text common enough to be read through the text index: the count of the goods in use is the
// text's count less the goods left out, whichever category, supplier, write or transaction.
TEST_P(Pickers, GoodsPickerCountsACommonTextAsThePlainTestDoes)
{
    // The picker's own connection, so that its transaction is the picker's.
    db::Database& database = module->MainConnection;
    // The periods of the rules below overlap, so that goods can be left out for more than one
    // reason at once. An item with both no category and 'F' must be taken off the count once, not
    // twice.
    testsupport::insertRows(database, QStringLiteral("BM_SP"),
                            {"BM", "MC", "JP", "LB", "QY_FLAG", "GHSBM"}, 4500, [](int i) {
                                const QString name = QStringLiteral("红楼梦第%1册").arg(i);
                                // An empty and a null LB both mean no category. QY_FLAG comes as
                                // 'T', 't', 'F' and null, of which the first two count as in use.
                                return QVariantList{
                                    QStringLiteral("0102%1").arg(i, 5, 10, QChar(u'0')),
                                    name,
                                    dm::GetPinyinInitials(name),
                                    i % 41 == 0   ? QVariant(QString())
                                    : i % 43 == 0 ? QVariant()
                                                  : QVariant(QStringLiteral("0102")),
                                    i % 11 == 0   ? QVariant(QStringLiteral("F"))
                                    : i % 13 == 0 ? QVariant(QStringLiteral("t"))
                                    : i % 17 == 0 ? QVariant()
                                                  : QVariant(QStringLiteral("T")),
                                    i % 3 == 0 ? QStringLiteral("S01") : QString()};
                            });
    // The reference count: a plain LIKE with the same conditions the picker applies. Its text is
    // put between percent signs unescaped, so the texts given to it must hold no wildcard.
    const auto plainCount = [&database](const QString& column, const QString& text,
                                        const QString& supplier) {
        QString sql = QStringLiteral(
                          "select count(*) from BM_SP where LB<>'' and QY_FLAG in "
                          "('T','t') and %1 like ?")
                          .arg(column);
        QVariantList params{QLatin1Char('%') + text + QLatin1Char('%')};
        if (!supplier.isEmpty()) {
            sql += QStringLiteral(" and GHSBM=?");
            params << supplier;
        }
        return database.scalar(sql, params).toInt();
    };
    // Covers a text of two characters, a longer one, and initials held in another column.
    const struct {
        const char* item;
        const char* column;
        const char* text;
    } filters[] = {{"名称", "MC", "红楼"}, {"名称", "MC", "红楼梦"}, {"简拼", "JP", "HL"}};
    // Run once for each stage of checkThroughWrites; `when` names the stage in a failure message.
    // New pickers are made each time, so no count is carried over from the stage before.
    const auto expectPlainCounts = [&](const char* when) {
        for (const bool bySupplier : {false, true})
            for (const auto& f : filters) {
                // The switch and the supplier option go together: the picker applies the supplier
                // only when both are given.
                module->session().LimitGoodsBySupplier = bySupplier;
                GoodsPicker picker(*module, {bySupplier ? "S01" : ""});
                // Far more than 50 goods match in every case, so the first page is full and its
                // length cannot stand in for the total.
                picker.pageState().pageSize = 50;
                picker.setFilter(QString::fromUtf8(f.item), QString::fromUtf8(f.text));
                ASSERT_TRUE(picker.selectCategory("%", "商品类别"));
                EXPECT_EQ(picker.pageState().total,
                          plainCount(QLatin1String(f.column), QString::fromUtf8(f.text),
                                     bySupplier ? QStringLiteral("S01") : QString()))
                    << when << " " << f.text << " by supplier " << bySupplier;
                EXPECT_EQ(picker.goods().recordCount(), 50) << when << " " << f.text;
            }
        // Put back, so that the switch does not stay on after the last round of the loop.
        module->session().LimitGoodsBySupplier = false;
    };
    // The first list of writes is kept, the second runs in the transaction that is rolled back.
    // Between them they change each thing the count rests on: the flag, the category, the name,
    // and the existence of a row. The inserted item has no supplier, so it counts only where the
    // supplier is not limited.
    testsupport::checkThroughWrites(
        database, expectPlainCounts,
        {"update BM_SP set QY_FLAG='F' where BM like '01020001%'",
         "update BM_SP set LB='' where BM like '01020002%'",
         "update BM_SP set MC='西游记' where BM like '01020003%'",
         "delete from BM_SP where BM like '01020004%'",
         "insert into BM_SP(BM,MC,JP,LB,QY_FLAG) values('0102X','红楼梦','HLM','0102','T')"},
        {"update BM_SP set QY_FLAG='T' where BM like '0102000%'",
         "update BM_SP set MC='水浒传' where BM like '0102001%'"});
}

// Partners of kinds most partners are of and of few (also none and one past the others), some
// not in use: the register's and the picker's first page and count of a common text are the
// plain test's, as made, after writes (kinds changed too), within a transaction, after a
// rollback.
TEST_P(Pickers, PartnerListsCountACommonTextAsThePlainTestDoes)
{
    db::Database& database = module->MainConnection;
    // Of every 40 rows 28 are of kind 2, four each of kinds 1 and 3, two of kind 4 and two of
    // none. Kind 2 is therefore the common case and the others the few.
    testsupport::insertRows(
        database, QStringLiteral("BM_WLDW"), {"BM", "MC", "JP", "DWLX", "QY_FLAG"}, 6000,
        [](int i) {
            // Every ninth partner is a bookshop, so the searched text is common but not held by
            // all.
            const QString name = i % 9 == 0 ? QStringLiteral("新华书店%1店").arg(i)
                                            : QStringLiteral("会员卡%1号").arg(i);
            return QVariantList{QStringLiteral("W%1").arg(i, 5, 10, QChar(u'0')), name,
                                dm::GetPinyinInitials(name),
                                i % 20 == 0   ? QVariant()
                                : i % 20 == 1 ? QVariant(4)
                                : i % 4 == 0  ? QVariant(i % 8 == 0 ? 1 : 3)
                                              : QVariant(2),
                                i % 11 == 0   ? QVariant(QStringLiteral("F"))
                                : i % 13 == 0 ? QVariant(QStringLiteral("t"))
                                : i % 17 == 0 ? QVariant()
                                              : QVariant(QStringLiteral("T"))};
        });
    // The columns that a filter by 全部 looks through; a partner matches when at least one of them
    // holds the text.
    const QStringList all{"BM", "MC", "DZ", "DH", "SJ", "CZ", "JP"};
    const struct {
        const char* item;
        QStringList columns;
        const char* text;
    } filters[] = {{"名称", {"MC"}, "会员"},
                   {"名称", {"MC"}, "会员卡"},
                   {"简拼", {"JP"}, "HYK"},
                   {"全部", all, "HY"}};
    // The plain test's count and first page.
    const auto plain = [&database](int kind, const QStringList& columns, const QString& text,
                                   bool inUse) {
        QStringList terms;
        // The parameters follow the placeholders: the kind first, then the text once for each
        // column. With 全部 that makes eight values.
        QVariantList params{kind};
        for (const QString& column : columns) {
            terms << column + QStringLiteral(" like ?");
            params << QLatin1Char('%') + text + QLatin1Char('%');
        }
        // Only the picker leaves out partners not in use, so the register's reference query goes
        // without the flag.
        const QString where =
            QStringLiteral(" from BM_WLDW where DWLX=? and (%1)%2")
                .arg(terms.join(QStringLiteral(" or ")),
                     inUse ? QStringLiteral(" and QY_FLAG in ('T','t')") : QString());
        QStringList first;
        QSqlQuery rows = database.exec(
            QStringLiteral("select BM") + where + QStringLiteral(" order by BM"), params);
        // Only the first 50 codes in key order are taken, which is the first page at the page size
        // used below.
        while (rows.next() && first.size() < 50)
            first << rows.value(0).toString();
        return std::pair(database.scalar(QStringLiteral("select count(*)") + where, params).toInt(),
                         first);
    };
    const auto expectPlainCounts = [&](const char* when) {
        for (const int kind : {1, 2, 3})
            for (const auto& f : filters) {
                const QString item = QString::fromUtf8(f.item);
                const QString text = QString::fromUtf8(f.text);
                // The register, and the picker (partners in use); each count left for later
                // or taken at once.
                const auto expectPlain = [&](auto& list, bool inUse, bool later) {
                    list.pageState().pageSize = 50;
                    list.pageState().countLater = later;
                    list.setFilter(item, text);
                    ASSERT_TRUE(list.selectType(kind));
                    // Completes a count left for later. It is called in both modes, so where the
                    // total was taken at once it must leave it as it is.
                    masterdata::finishCount(list.pageState());
                    // The total and the codes are compared as one pair, so a right count over the
                    // wrong rows fails too.
                    EXPECT_EQ(std::pair(list.pageState().total, codes(list.partners())),
                              plain(kind, f.columns, text, inUse))
                        << when << " in use " << inUse << " " << f.text << " kind " << kind;
                };
                // The register defers its count for kind 2 and the picker for the other kinds.
                // Each kind is thus counted both ways, once by each list.
                PartnerRegister partners(*module);
                expectPlain(partners, false, kind == 2);
                PartnerPicker picker(*module);
                expectPlain(picker, true, kind != 2);
            }
    };
    // Partners move between kinds, lose their kind, go out of use, are renamed, deleted and added.
    // The transaction also gives some of them kind 5, which none had before.
    testsupport::checkThroughWrites(
        database, expectPlainCounts,
        {"update BM_WLDW set DWLX=1 where BM like 'W001%'",
         "update BM_WLDW set DWLX=null where BM like 'W002%'",
         "update BM_WLDW set QY_FLAG='F' where BM like 'W003%'",
         "update BM_WLDW set MC='新华书店',JP='XHSD' where BM like 'W004%'",
         "delete from BM_WLDW where BM like 'W005%'",
         "insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('W0','会员卡','HYK',2,'T')"},
        {"update BM_WLDW set DWLX=2 where BM like 'W000%'",
         "update BM_WLDW set DWLX=5,QY_FLAG=null where BM like 'W006%'",
         "update BM_WLDW set MC='会员卡' where BM like 'W002%'"});
}

// The pickers' pages of a typed text are those of the plain key order, however the text's rows
// are read (rare and common pairs, rare and common longer texts, rows past the first keys): rows,
// order, total and pages, as made, after writes, within a transaction and after its rollback;
// the stock picker's with their stock, as stock rows come, go and change.
TEST_P(Pickers, PickerPagesOfATextAreThoseOfThePlainKeyOrder)
{
    db::Database& database = module->MainConnection;
    // Common names with a rare word among them; codes 1400 to 1499 hold another word alone. The
    // goods' common name is held by more rows than the text index gives a page's rows from.
    const struct {
        const char* table;
        int rows;
        const char* kindColumn;
        QVariant kind;
        const char* letter;
        const char* common;
        const char* rare;
        int rareEvery;
        const char* last;
    } lists[] = {{"BM_SP", 4500, "LB", "0102", "A", "红楼梦第%1册", "珍本", 97, "限量版%1"},
                 {"BM_WLDW", 1500, "DWLX", 3, "W", "新华书店%1店", "银卡", 89, "金卡会员%1"}};
    // Goods and partners are filled by one rule. Number 5 among the goods becomes 红楼梦第5册珍本, as 5 %
    // 97 is 5, while number 1400 becomes 限量版1400 and shares no word with the common names.
    for (const auto& l : lists)
        testsupport::insertRows(
            database, QString::fromUtf8(l.table), {"BM", "MC", "JP", l.kindColumn, "QY_FLAG"},
            l.rows, [&l](int i) {
                const QString name =
                    i >= 1400 && i < 1500
                        ? QString::fromUtf8(l.last).arg(i)
                        : QString::fromUtf8(l.common).arg(i) +
                              (i % l.rareEvery == 5 ? QString::fromUtf8(l.rare) : QString());
                const QString letter = QString::fromUtf8(l.letter);
                // Codes alternate in letter case, A00001, a00002, A00003, so the key order has to
                // run across both cases. Every seventh row is not in use.
                return QVariantList{(i % 2 ? letter : letter.toLower()) +
                                        QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')),
                                    name, dm::GetPinyinInitials(name), l.kind,
                                    i % 7 == 0 ? QStringLiteral("F") : QStringLiteral("T")};
            });
    // Two goods in three have a stock row in warehouse 01, some of them none to sell, some
    // written in the other letter case; a few have stock only in another warehouse.
    testsupport::insertRows(database, "KC_KCDTB", {"CKBM", "SPBM", "KCSL"}, 3000, [](int j) {
        // Passes over the multiples of three: j of 2 and 3 gives items 4 and 5, j of 4 and 5 gives
        // 7 and 8.
        const int i = j / 2 * 3 + j % 2 + 1;
        // The goods have an upper-case letter on odd numbers, and the stock row follows that
        // except on multiples of 13. Item 13 is A00013 but its stock is under a00013, so a join
        // that minds case would lose it.
        const QString code = QStringLiteral("a%1").arg(i, 5, 10, QChar(u'0'));
        return QVariantList{i % 29 == 1 ? QStringLiteral("02") : QStringLiteral("01"),
                            i % 2 == (i % 13 == 0 ? 0 : 1) ? code.toUpper() : code,
                            i % 11 == 0 ? 0 : (i % 17 == 0 ? -2 : 5 + i % 4)};
    });
    // The stock picker's rows carry their stock.
    const QString stock = QStringLiteral(
        "(select sum(K.KCSL) from KC_KCDTB K where K.CKBM='01' and K.SPBM=BM_SP.BM and K.KCSL>0)");
    // The reference page: rows in key order cut by limit and offset, with the total counted apart
    // by the same condition. For stock each code carries its quantity, as in a00004=5, so a wrong
    // quantity shows up as a wrong row.
    const auto plainPage = [&database, &stock](const QString& table, const QString& condition,
                                               const QString& text, int page) {
        const QString where = QStringLiteral(" where %1 and MC like ?").arg(condition);
        const QVariantList params{QLatin1Char('%') + text + QLatin1Char('%')};
        QStringList codes;
        // The condition itself tells whether stock is wanted: it names the stock table only for
        // the stock picker.
        const bool stocked = condition.contains(QLatin1String("KC_KCDTB"));
        QSqlQuery q =
            database.exec(QStringLiteral("select BM,%1 from %2%3 order by BM")
                                  .arg(stocked ? stock : QStringLiteral("0"), table, where) +
                              database.dialect().limit(50, 50 * (page - 1)),
                          params);
        while (q.next())
            codes << q.value(0).toString() +
                         (stocked ? QLatin1Char('=') + QString::number(q.value(1).toDouble())
                                  : QString());
        const int total =
            database.scalar(QStringLiteral("select count(*) from %1%2").arg(table, where), params)
                .toInt();
        // Rounds up to whole pages: 51 rows make 2 pages, and no rows make 0.
        return std::tuple(codes, total, (total + 49) / 50);
    };
    // The page a picker of the table shows for the name text.
    const auto pickerPage = [this](const QString& picked, const QString& text, int page) {
        std::tuple<QStringList, int, int> shown;
        // Copies the result out while the picker, which is local to its branch, still exists.
        const auto take = [&shown](const data::Dataset& rows, const PageState& state) {
            shown = std::tuple(codes(rows), state.total, state.pages);
        };
        if (picked == QLatin1String("stock")) {
            // Selecting the category loads the first page and loadPage then moves to the wanted
            // one, as a user would go. For page 1 this loads the same page twice.
            StockPicker picker(*module, {"01"});
            picker.pageState().pageSize = 50;
            picker.setFilter(QStringLiteral("名称"), text);
            picker.selectCategory("%");
            picker.loadPage(page);
            take(picker.goods(), picker.pageState());
            const data::Dataset& rows = picker.goods();
            // Appends the quantity in the same form as the reference page, so that the two lists
            // can be compared as strings.
            for (int row = 0; row < rows.recordCount(); ++row)
                std::get<0>(shown)[row] +=
                    QLatin1Char('=') +
                    QString::number(rows.valueAt(row, rows.field("SL").index()).toDouble());
        } else if (picked == QLatin1String("goods")) {
            GoodsPicker picker(*module, {});
            picker.pageState().pageSize = 50;
            picker.setFilter(QStringLiteral("名称"), text);
            picker.selectCategory("%", "商品类别");
            EXPECT_TRUE(picker.loadPage(page));
            take(picker.goods(), picker.pageState());
        } else {
            PartnerPicker picker(*module);
            picker.pageState().pageSize = 50;
            picker.setFilter(QStringLiteral("名称"), text);
            // Type 3 matches the DWLX=3 that every generated partner has.
            EXPECT_TRUE(picker.selectType(3));
            EXPECT_TRUE(picker.loadPage(page));
            take(picker.partners(), picker.pageState());
        }
        return shown;
    };
    // `listed` states in SQL what the named picker keeps on its list, and must be changed together
    // with that picker's rules. The six texts mix common and rare ones of two, three and four
    // characters. A text such as 第14 is short but rare: it is found in number 14 and in 140 to
    // 149, as 1400 to 1499 have other names.
    const struct {
        const char* picker;
        const char* table;
        const char* listed;
        const char* texts[6];
    } searches[] = {
        {"goods",
         "BM_SP",
         "LB<>'' and QY_FLAG='T'",
         {"红楼", "珍本", "红楼梦", "限量版", "第14", "册珍本"}},
        {"stock",
         "BM_SP",
         "LB<>'' and QY_FLAG='T' and exists(select 1 from KC_KCDTB K where K.CKBM='01' and "
         "K.SPBM=BM_SP.BM and K.KCSL>0)",
         {"红楼", "珍本", "红楼梦", "限量版", "第14", "册珍本"}},
        {"partner",
         "BM_WLDW",
         "DWLX=3 and QY_FLAG='T'",
         {"书店", "银卡", "新华书店", "金卡会员", "店14", "店银卡"}},
    };
    const auto expectPlainPages = [&](const char* when) {
        for (const int page : {1, 2})
            for (const auto& search : searches)
                for (const char* text : search.texts) {
                    // Worked out first, because its number of pages decides whether this page is
                    // asked for at all.
                    const auto plain =
                        plainPage(QString::fromUtf8(search.table), QString::fromUtf8(search.listed),
                                  QString::fromUtf8(text), page);
                    // Page 1 is compared even when nothing matches, so the empty result is covered
                    // too.
                    if (page > std::max(1, std::get<2>(plain)))
                        continue;  // a page past the last opens none
                    EXPECT_EQ(
                        pickerPage(QString::fromUtf8(search.picker), QString::fromUtf8(text), page),
                        plain)
                        << when << ": " << search.picker << " " << text << " page " << page;
                }
    };
    // How rows are read on PostgreSQL depends on the table statistics, so the pages are compared
    // both before and after these are gathered.
    if (GetParam() == db::DatabaseKind::PostgreSQL) {
        // Keeps the server from analysing the table in the background, which would end the state
        // without statistics at a moment the test does not control.
        exec("alter table BM_SP set (autovacuum_enabled=false)");
        // The stock rows as the server's own statistics would soon know them: without any, the
        // planner takes them for one row and loops over the goods for each.
        exec("analyze KC_KCDTB");
        expectPlainPages("before the pairs are analysed");
        // With the statistics of the pairs, a longer text with a rare pair is known to be rare
        // (as is any text in a table this small).
        exec("analyze BM_SP");
        exec("analyze BM_WLDW");
        // Forgets what was noted about the text indexes before the analysis, so the next search
        // looks at them afresh.
        db::forgetTextIndexes(database);
        // Confirms that 册珍本 is now rated as having few rows; otherwise the comparisons that follow
        // could pass without using that way of reading.
        EXPECT_EQ(db::containsAny(database, QStringLiteral("BM_SP"), {}, {"MC"},
                                  QStringLiteral("册珍本"), false)
                      .rows,
                  db::TextRows::Few);
    }
    // The writes also disturb the order: renamed codes move behind the a codes, while v1 and A0
    // sort ahead of the generated ones and so shift rows from one page to the next. Stock rows are
    // added, emptied, made negative and deleted, which changes the stock picker's list without any
    // change to the goods.
    testsupport::checkThroughWrites(
        database, expectPlainPages,
        {"update BM_SP set MC='限量版' where BM in ('A00011','a00020')",
         "update BM_SP set BM='b'||BM where BM like 'A014%'",
         "delete from BM_SP where BM like 'a0145%'",
         "update BM_WLDW set QY_FLAG='F' where BM like 'W0141%'",
         "insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('v1','金卡会员','3','T')",
         "insert into KC_KCDTB(CKBM,SPBM,KCSL) select '01',BM,2 from BM_SP where BM like 'a001%' "
         "and not exists(select 1 from KC_KCDTB K where K.SPBM=BM_SP.BM)",
         "update KC_KCDTB set KCSL=0 where SPBM like 'a000%'",
         "delete from KC_KCDTB where SPBM like 'A142%'"},
        {"update BM_SP set MC='珍本限量版' where BM like 'a000%'",
         "delete from BM_WLDW where BM like 'w0000%'",
         "insert into BM_SP(BM,MC,LB,QY_FLAG) values('A0','红楼梦限量版','0102','T')",
         "insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01','a0',1)",
         "update KC_KCDTB set KCSL=-1 where SPBM like 'a003%'",
         "insert into KC_KCDTB(CKBM,SPBM,KCSL) select '01',BM,4 from BM_SP where BM like 'a144%' "
         "and not exists(select 1 from KC_KCDTB K where K.SPBM=BM_SP.BM)"});
}

// Percent sign, underscore and quote are plain characters in a filter. 100% must not find 1000克,
// a_b must not find axb, and a text that reads like an SQL condition finds nothing.
TEST_P(Pickers, FilterTextsMatchOnlyWhatTheyLiterallySay)
{
    addGoods("01020001", "100%纯棉", "0102");
    addGoods("01020002", "1000克", "0102");
    addGoods("01020003", "O'Brien", "0102");
    addGoods("01020004", "a_b", "0102");
    addGoods("01020005", "axb", "0102");
    GoodsPicker picker(*module, {});
    const struct {
        const char* item;
        const char* text;
        QStringList found;
    } cases[] = {
        {"全部", "100%", {"01020001"}}, {"名称", "O'Brien", {"01020003"}},
        {"名称", "a_b", {"01020004"}},  {"全部", "' or '1'='1", {}},
        {"名称", "%", {"01020001"}},    {"编码", "0003", {"01020003"}},
    };
    for (const auto& c : cases) {
        picker.setFilter(QString::fromUtf8(c.item), QString::fromUtf8(c.text));
        ASSERT_TRUE(picker.selectCategory("%", "商品类别"));
        EXPECT_EQ(codes(picker.goods()), c.found) << c.text;
    }
    // The partner picker keeps the same rule: 50% finds the shop with the sign in its name and not
    // 500店.
    PartnerPicker partners(*module);
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30001','50%折扣店',3,'T')");
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30002','500店',3,'T')");
    partners.setFilter("名称", "50%");
    ASSERT_TRUE(partners.selectType(3));
    EXPECT_EQ(codes(partners.partners()), QStringList({"30001"}));
}

// Follows one new item through the refusals in turn: no category chosen, a category that has
// children, no right to save, and a required field left empty.
TEST_P(Pickers, GoodsPickerSaveRulesAndNewCodes)
{
    addGoods("01020007", "书七", "0102");
    GoodsPicker picker(*module, {});
    ASSERT_TRUE(picker.selectCategory("%", "商品类别"));
    prompter().expectMessage("请先在左侧窗口中选择具体的[商品类别]！", ui::Ok, "提示：");
    EXPECT_FALSE(picker.addRow());
    ASSERT_TRUE(picker.selectCategory("01", "01.图书"));
    prompter().expectMessage("请先在左侧窗口中选择[01.图书]的最下一级类别！", ui::Ok, "提示：");
    EXPECT_FALSE(picker.addRow());
    ASSERT_TRUE(picker.selectCategory("0102", "0102.小说"));
    ASSERT_TRUE(picker.addRow());
    // The proposed code is the category's highest plus one: 01020007 gives 01020008.
    EXPECT_EQ(picker.goods().field("BM").asString(), "01020008");
    EXPECT_EQ(picker.goods().field("QY_FLAG").asString(), "T");
    picker.goods().field("MC").setText("新书");

    // The right is tested on saving, not on adding: the row was added as administrator and stays
    // unsaved in the picker while the operator changes.
    clerk({});
    prompter().expectMessageContaining("对不起，您没有", ui::Ok, "提示：");
    EXPECT_FALSE(picker.save());
    // A choice while the new row is unsaved saves it first: refused without the right.
    prompter().expectMessageContaining("对不起，您没有", ui::Ok, "提示：");
    // A refused save makes choose() return an empty list, so the caller never receives the code of
    // an item that is not stored.
    EXPECT_TRUE(picker.choose().isEmpty());
    clerk("'SPTZ'");
    picker.goods().field("LB").clear();
    prompter().expectMessage("当前行的[类别]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(picker.save());
    // The refused row is put back into edit mode before its category is filled in again.
    picker.goods().edit();
    picker.goods().field("LB").setAsString("0102");
    EXPECT_EQ(picker.choose(), QStringList({"01020008"}));  // saved silently first
    EXPECT_EQ(count("select count(*) from BM_SP where BM='01020008'"), 1);

    // A category without goods starts its numbering at 0001, put behind the category's own code.
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0103','散文','01',1,'T')");
    GoodsPicker empty(*module, {});
    ASSERT_TRUE(empty.selectCategory("0103", "0103.散文"));
    ASSERT_TRUE(empty.addRow());
    EXPECT_EQ(empty.goods().field("BM").asString(), "01030001");
}

// A stored code can be changed only while no listed column refers to it. The check runs as the
// code is set, not on saving, and a refusal puts the old code back.
TEST_P(Pickers, ASavedCodeInUseKeepsItsCodeInThePickers)
{
    addGoods("01020001", "有库存", "0102");
    addGoods("01020002", "无单据", "0102");
    addStock("01", "01020001", 3);
    // These rows name the columns to look in: SPBM of the stock table for goods, DWBM of RKD_ZB
    // for partners.
    exec("insert into GG_TB_MX(TableName,XH,MC) values('KC_KCDTB',1,'SPBM')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('RKD_ZB',1,'DWBM')");
    GoodsPicker picker(*module, {});
    ASSERT_TRUE(picker.selectCategory("0102", "0102.小说"));
    prompter().expectMessageContaining("不能修改编码", ui::Ok, "提示：");
    picker.goods().edit();
    picker.goods().field("BM").setText("01029999");
    EXPECT_EQ(picker.goods().field("BM").asString(), "01020001");
    // The second item has no stock row, so its code may change without a message.
    picker.goods().moveTo(1);
    picker.goods().edit();
    picker.goods().field("BM").setText("01029999");  // nothing uses it
    EXPECT_EQ(picker.goods().field("BM").asString(), "01029999");

    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','新华',1,'T')");
    exec("insert into RKD_ZB(ID,DWBM) values('RK0001','10001')");
    PartnerPicker partners(*module);
    ASSERT_TRUE(partners.selectType(1));
    prompter().expectMessageContaining("不能修改编码", ui::Ok, "提示：");
    partners.partners().edit();
    partners.partners().field("BM").setText("10009");
    EXPECT_EQ(partners.partners().field("BM").asString(), "10001");
}

// A reload would replace the rows, so it first offers to save them. When that save fails, loadPage
// returns false and the stored row, the new row and its edits all stay.
TEST_P(Pickers, AFailedSaveBeforeAReloadKeepsTheEdits)
{
    addGoods("01020001", "书一", "0102");
    GoodsPicker picker(*module, {});
    ASSERT_TRUE(picker.selectCategory("0102", "0102.小说"));
    ASSERT_TRUE(picker.addRow());
    picker.goods().field("BM").clear();
    // The question comes first, and the refusal follows from the Yes given to it.
    prompter()
        .expectMessage("数据没有保存，现在保存吗？", ui::Yes, "提示")
        .expectMessage("当前行的[商品编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(picker.loadPage(1));
    EXPECT_EQ(picker.goods().recordCount(), 2);  // the new row is still there
    EXPECT_TRUE(picker.goods().hasChanges());
}

// Normally only goods with positive stock in the chosen warehouse are listed, which here leaves
// one item of four. For an XDD document, or when negative stock is allowed, all four appear.
TEST_P(Pickers, StockPickerListsStockOfTheWarehouse)
{
    addGoods("01020001", "有货", "0102");
    addGoods("01020002", "负数", "0102");
    addGoods("01020003", "别库", "0102");
    addGoods("01020004", "零", "0102");
    addStock("01", "01020001", 4);
    addStock("01", "01020002", -3);  // one row a warehouse and goods: the sum is the row
    addStock("02", "01020003", 7);
    addStock("01", "01020004", 0);

    // The options are, in order, the warehouse, the price column, the document and, in the last
    // picker below, "0" for a single choice.
    StockPicker plain(*module, {"01", "LSJ", "XSD"});
    plain.selectCategory("%");
    EXPECT_EQ(codes(plain.goods()), QStringList({"01020001"}));
    EXPECT_EQ(plain.goods().field("SL").asDouble(), 4);
    EXPECT_EQ(plain.hiddenFields(), "[PFJ][HYJ]");  // the administrator sees quantities

    StockPicker order(*module, {"01", " ", "XDD"});
    order.selectCategory("%");
    EXPECT_EQ(codes(order.goods()).size(), 4);
    // The third item has stock only in warehouse 02, so its quantity here is null and not 0.
    order.goods().moveTo(2);
    EXPECT_TRUE(order.goods().field("SL").isNull());

    module->session().AllowNegativeStock = true;
    StockPicker negative(*module, {"01"});
    negative.selectCategory("%");
    EXPECT_EQ(codes(negative.goods()).size(), 4);
    negative.goods().moveTo(1);
    EXPECT_EQ(negative.goods().field("SL").asDouble(), -3);
    negative.goods().moveTo(2);
    EXPECT_TRUE(negative.goods().field("SL").isNull());  // stock only in another warehouse

    clerk({});
    // Without rights the clerk asks for CBJJ but gets LSJ as the price column, and the quantity is
    // hidden along with the other prices.
    StockPicker hidden(*module, {"01", "CBJJ", "XSD", "0"});
    EXPECT_EQ(hidden.priceColumn(), "LSJ");
    EXPECT_EQ(hidden.hiddenFields(), "[SL][PFJ][HYJ]");
    EXPECT_TRUE(hidden.singleSelection());
}

// Seven items at three a page make pages of 3, 3 and 1. The total must stay 7 on the short last
// page, where the rows loaded say least about it.
TEST_P(Pickers, StockPickerPagesKeepTheirTotal)
{
    for (int i = 1; i <= 7; ++i) {
        const QString code = QString("0102000%1").arg(i);
        addGoods(code, code, "0102");
        addStock("01", code, i);
    }
    StockPicker picker(*module, {"01"});
    picker.pageState().pageSize = 3;
    picker.selectCategory("0102");
    EXPECT_EQ(pagerText(picker.pageState()), "第1页 共3页 记录总数：7");
    picker.loadPage(2);
    EXPECT_EQ(codes(picker.goods()), QStringList({"01020004", "01020005", "01020006"}));
    EXPECT_EQ(pagerText(picker.pageState()), "第2页 共3页 记录总数：7");
    picker.loadPage(3);
    EXPECT_EQ(codes(picker.goods()), QStringList({"01020007"}));
    EXPECT_EQ(picker.pageState().total, 7);
}

// The count of a full page is the number of rows the same picker lists without paging, whatever
// keeps a goods item or a stock row off the list: another warehouse, no positive stock, a goods
// item not in use or without a category, a stock row without its goods; a stock row whose goods
// or warehouse code differs only in letter case (codes compare without case, so a rename by case
// alone is let through while the code is in use) is listed and counted. A full-width letter
// differing only in case matches on PostgreSQL, which folds case beyond ASCII, not on SQLite.
TEST_P(Pickers, StockPickerCountsWhatItLists)
{
    addGoods("01020001", "有货", "0102");
    addGoods("01020002", "负数", "0102");
    addGoods("01020003", "别库", "0102");
    addGoods("01020004", "零", "0102");
    addGoods("01020005", "停用", "0102", "F");
    addGoods("01020006", "小写启用", "0102", "t");
    addGoods("01000001", "大类", "01");
    addGoods("09000001", "无类别", "");
    addGoods("AB020007", "大写", "0102");
    addGoods("CD020008", "大写停用", "0102", "F");
    addGoods("Ｅ020009", "全角", "0102");
    addStock("01", "01020001", 4);
    addStock("01", "01020002", -3);
    addStock("02", "01020003", 7);
    addStock("01", "01020004", 0);
    addStock("01", "01020005", 5);
    addStock("01", "01020006", 1);
    addStock("01", "01000001", 2);
    addStock("01", "09000001", 3);
    addStock("01", "01029999", 9);  // no such goods
    addStock("01", "ab020007", 6);
    addStock("01", "cd020008", 3);
    addStock("a1", "01020001", 2);
    addStock("03", "ｅ020009", 4);
    // Only the two cases with a full-width letter differ between the engines, so one flag serves
    // for both.
    const bool postgres = GetParam() == db::DatabaseKind::PostgreSQL;
    struct Case {
        QStringList options;
        const char* category;
        const char* name;  // filtered by 名称 when given
        bool negativeAllowed;
        int total;
    };
    // Warehouse 01 has nine stock rows, of which four are listed: 01020001, 01020006, 01000001 and
    // AB020007. Category 0102 drops 01000001 and leaves three. An XDD document or negative stock
    // lists all eight goods that are in use and have a category, whatever their stock.
    const Case cases[] = {
        {{"01"}, "%", nullptr, false, 4},
        {{"01"}, "0102", nullptr, false, 3},
        {{"01"}, "%", "有货", false, 1},
        {{"01"}, "%", "大写", false, 1},
        {{"01"}, "%", "别库", false, 0},
        {{"02"}, "%", nullptr, false, 1},
        {{"A1"}, "%", nullptr, false, 1},
        {{"03"}, "%", nullptr, false, postgres ? 1 : 0},
        {{"03"}, "0102", "全角", false, postgres ? 1 : 0},
        {{""}, "%", nullptr, false, 0},
        {{"01", "LSJ", "XDD"}, "%", nullptr, false, 8},
        {{"01", "LSJ", "XDD"}, "0102", nullptr, false, 7},
        {{"01"}, "%", nullptr, true, 8},
    };
    // The workers the count asks for on PostgreSQL are given back after it.
    const auto workers = [this] {
        return module->MainConnection
            .scalar("select current_setting('max_parallel_workers_per_gather')")
            .toString();
    };
    // Set to a value other than the server's usual default of 2, so that a count which resets the
    // setting instead of restoring it is noticed. The setting belongs to the connection, so it is
    // read back on the same one.
    if (postgres)
        module->MainConnection.exec("set max_parallel_workers_per_gather = 1");
    for (const Case& c : cases) {
        // Set before the pickers are made and loaded, and set anew for each case, so nothing is
        // left over from the case before.
        module->session().AllowNegativeStock = c.negativeAllowed;
        const std::string name = (c.options.join(',') + " " + c.category + " " +
                                  (c.name ? c.name : "") + (c.negativeAllowed ? " negative" : ""))
                                     .toStdString();
        StockPicker listed(*module, c.options);
        // A page size of 0 turns paging off, so the number of rows is itself the reference for the
        // total.
        listed.pageState().pageSize = 0;
        StockPicker paged(*module, c.options);
        paged.pageState().pageSize = 1;  // every page full: the total is counted
        for (StockPicker* picker : {&listed, &paged}) {
            // A null name means that the case is not filtered; an empty text is never passed
            // instead.
            if (c.name)
                picker->setFilter(QStringLiteral("名称"), QString::fromUtf8(c.name));
            picker->selectCategory(c.category);
        }
        EXPECT_EQ(listed.goods().recordCount(), c.total) << name;
        EXPECT_EQ(paged.pageState().total, c.total) << name;
        if (postgres) {
            EXPECT_EQ(workers(), "1") << name;
        }
    }
}

// The wanted tab is opened if the operator may see it, otherwise the first one allowed. 'HY_SEE'
// turns a request for suppliers into members, and without rights every request ends at customers.
TEST_P(Pickers, PartnerPickerTabsByRightsAndFirstCodes)
{
    PartnerPicker admin(*module);
    EXPECT_EQ(admin.initialType("GHS"), 1);
    EXPECT_EQ(admin.initialType("KH"), 2);
    EXPECT_EQ(admin.initialType(""), 0);
    clerk("'HY_SEE'");
    PartnerPicker members(*module);
    EXPECT_EQ(members.initialType("GHS"), 2);
    clerk({});
    PartnerPicker customers(*module);
    EXPECT_EQ(customers.initialType("GHS"), 3);
    EXPECT_EQ(customers.initialType("KH"), 3);

    // Only the login name is put back, while the rights stay empty: the administrator is known by
    // that name and needs no entry in OtherRights.
    module->session().OperatorLoginName = QStringLiteral("admin");
    PartnerPicker picker(*module);
    ASSERT_TRUE(picker.selectType(1));
    ASSERT_TRUE(picker.addRow());
    EXPECT_EQ(picker.partners().field("BM").asString(), "10001");
    picker.partners().field("MC").setText("新华书店");
    QString code;
    QString name;
    // choose() stores the pending row before handing back its code and name, so the partner exists
    // by the time the caller uses them.
    ASSERT_TRUE(picker.choose(code, name));  // saved first
    EXPECT_EQ(code, "10001");
    EXPECT_EQ(name, "新华书店");
    EXPECT_EQ(count("select count(*) from BM_WLDW where BM='10001' and DWLX=1"), 1);

    ASSERT_TRUE(picker.selectType(3));
    ASSERT_TRUE(picker.addRow());
    EXPECT_EQ(picker.partners().field("BM").asString(), "30001");
    // A customer takes fixed defaults, while a member, below, takes those of a level.
    EXPECT_EQ(picker.partners().field("SYJG").asString(), "零售价");
    EXPECT_EQ(picker.partners().field("SYZK").asDouble(), 100);
    picker.partners().field("BM").clear();
    prompter().expectMessage("当前行的[编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(picker.choose(code, name));

    exec("insert into BM_HYJB(BM,MC,JG,ZK) values('1','银卡','会员价',95)");
    exec("insert into BM_HYJB(BM,MC,JG,ZK) values('2','金卡','批发价',98)");
    // The row with the cleared code could not be saved, so it is dropped before the type is
    // changed.
    picker.partners().cancelUpdates();
    ASSERT_TRUE(picker.selectType(2));
    ASSERT_TRUE(picker.addRow());
    // Level 2 is taken because its ZK of 98 is above the 95 of level 1.
    EXPECT_EQ(picker.partners().field("HYJB").asString(), "2");
    EXPECT_EQ(picker.partners().field("SYZK").asDouble(), 98);
}

// One picker serves any simple code table, named in its constructor. Unlike the others it shows
// entries that are not in use, and setFilter takes effect at once without a separate load.
TEST_P(Pickers, CodePickerFiltersAddsAndSaves)
{
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','个','g','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('02','盒','h','F')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('09','个装','gz','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('10','100%','bfb','T')");
    CodePicker picker(accountSet(), "BM_JLDW");
    picker.open();
    EXPECT_EQ(picker.rows().recordCount(), 4);  // disabled entries too
    picker.setFilter("全部", "个");
    EXPECT_EQ(codes(picker.rows()), QStringList({"01", "09"}));
    picker.setFilter("编码", "0");
    EXPECT_EQ(codes(picker.rows()), QStringList({"01", "02", "09"}));  // from the start only
    picker.setFilter("名称", "%");
    EXPECT_EQ(codes(picker.rows()), QStringList({"10"}));
    // The filter is cleared before adding, so the new row joins the full list.
    picker.setFilter("全部", {});
    ASSERT_TRUE(picker.addRow());
    // The next code follows the highest, 10, and the gap from 03 to 08 is not filled.
    EXPECT_EQ(picker.rows().field("BM").asString(), "11");
    prompter().expectMessage("当前行的[名称]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(picker.save());
    picker.rows().edit();
    picker.rows().field("MC").setText("箱");
    EXPECT_EQ(picker.rows().field("JP").asString(), "X");
    QString code;
    QString name;
    ASSERT_TRUE(picker.choose(code, name));
    EXPECT_EQ(code, "11");
    EXPECT_EQ(text("select MC from BM_JLDW where BM='11'"), "箱");

    // An empty table starts with 01, so the two-digit width does not depend on existing codes.
    CodePicker fresh(accountSet(), "BM_SX02");
    fresh.open();
    ASSERT_TRUE(fresh.addRow());
    EXPECT_EQ(fresh.rows().field("BM").asString(), "01");
}

// The code proposed by addRow is not reserved, so it can be taken before the save. The picker then
// moves its own row to the next free code and tells the user, and both entries survive.
TEST_P(Pickers, CodePickerGivesAProposedCodeSavedElsewhereFirstAgain)
{
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','个','g','T')");
    // Uses the module's own connection, so the insert further down comes from a different one.
    CodePicker picker(module->MainConnection, "BM_JLDW");
    picker.open();
    ASSERT_TRUE(picker.addRow());
    picker.rows().field("MC").setText("箱");
    EXPECT_EQ(picker.rows().field("BM").asString(), "02");
    // Another program saves the same code first, on its own connection.
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('02','盒','h','T')");

    prompter().expectMessage("编码已被其他用户使用，新编码：[02]改为[03]");
    QString code;
    QString name;
    ASSERT_TRUE(picker.choose(code, name));
    EXPECT_EQ(code, "03");
    EXPECT_EQ(text("select MC from BM_JLDW where BM='02'"), "盒");
    EXPECT_EQ(text("select MC from BM_JLDW where BM='03'"), "箱");
}

// Staff are listed by their own warehouse: 01 itself, a code that starts with it such as 0101, or
// none at all, whether empty or null. Employee 003 belongs to 02 and 006 is not in use, so both
// are left out.
TEST_P(Pickers, EmployeePickerListsTheWarehousesStaff)
{
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('001','张三','zs','01','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('002','李四','ls','0101','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('003','王五','ww','02','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('004','赵六','zl','','T')");
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('005','钱七','qq','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('006','停用','ty','01','F')");
    EmployeePicker picker(accountSet());
    picker.open("01");
    EXPECT_EQ(codes(picker.rows()), QStringList({"001", "002", "004", "005"}));
    // The text may stand anywhere in the login name: s is found in zs and ls.
    picker.setFilter("登录名称", "s");
    EXPECT_EQ(codes(picker.rows()), QStringList({"001", "002"}));
}

// The search starts behind the last line found and stops at the end, where it asks before it
// begins again.
TEST_P(Pickers, GoodsSearchFindsLinesOneAfterAnother)
{
    addGoods("01020001", "书一", "0102");
    addGoods("01020002", "书二", "0102");
    data::Dataset lines;
    lines.addField("SPBM", data::FieldKind::Text, 30);
    lines.createDataset();
    for (const char* code : {"01020002", "01020001", "01020002", "01020002", "01020001"})
        lines.appendRecord({QString::fromLatin1(code)});
    GoodsSearch search(*module, lines, 0);
    // A successful look-up also resets the search, so the button offers to start from the
    // beginning; after the first hit it offers the next one.
    ASSERT_TRUE(search.lookUp("01020001", true));
    EXPECT_EQ(search.buttonCaption(), "从开始处搜索[&S]");
    ASSERT_TRUE(search.search());
    EXPECT_EQ(lines.recNo(), 2);
    EXPECT_EQ(search.buttonCaption(), "搜索下一处[&N]");
    ASSERT_TRUE(search.search());
    EXPECT_EQ(lines.recNo(), 5);
    prompter().expectMessage("已到结尾，没有搜索到该商品。是否从开始处搜索？", ui::Yes, "提示");
    ASSERT_TRUE(search.search());
    EXPECT_EQ(lines.recNo(), 2);

    // A failed look-up leaves no item chosen, not even the one found earlier, so the search that
    // follows asks for an item and does not move.
    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    EXPECT_FALSE(search.lookUp("nothing", true));
    prompter().expectMessage("请先选择商品！", ui::Ok, "提示：");
    EXPECT_FALSE(search.search());
}

// Runs the tests above for both engines; some read the engine through GetParam() where the two
// behave differently.
MASTERDATA_ON_BOTH_ENGINES(Pickers);

}  // namespace
