/*
 * Checks how Chinese names become short spellings, one letter per character, and how those are
 * written to a goods table. The first tests need no database: they try single GBK codes and then
 * whole names. The fixture tests run on each available engine, because characters outside GB2312
 * get their letter from the table GG_HZ and regeneration writes through a Dataset. Regeneration
 * asks first, then writes all rows or none, and tells the outcome in a message, so each of those
 * tests scripts its messages before the call.
 */
#include "datamodule/ShortSpelling.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"

namespace {

using dmtest::QueryHelpersTest;

// One GBK code as its two bytes, with the letter it should give.
struct InitialCase {
    unsigned char lead, second;
    char expected;  // 0: none
};

// First-level characters are sorted by reading, so neighbouring codes on both sides of a letter's
// border are tried: B0C4 is still A, B0C5 already B. Exceptions lie inside a range, as B2CE gives
// S between codes giving C. Second-level characters are sorted by radical, so their letters follow
// no such ranges.
TEST(PinyinInitialTest, CodeRangesOfTheFirstAndSecondLevel)
{
    const InitialCase cases[] = {
        {0xB0, 0xA1, 'A'},  // 啊
        {0xB0, 0xC4, 'A'}, {0xB0, 0xC5, 'B'}, {0xB2, 0xC0, 'B'}, {0xB2, 0xC1, 'C'},
        {0xB2, 0xCE, 'S'},  // 参
        {0xB2, 0xCF, 'C'}, {0xB7, 0xA1, 'E'}, {0xB7, 0xA2, 'F'}, {0xB9, 0xFE, 'H'},
        {0xC5, 0xB6, 'O'}, {0xC5, 0xBE, 'P'}, {0xC8, 0xF6, 'S'}, {0xD7, 0xF9, 'Z'},
        {0xB1, 0x40, 'B'},  // a lead byte read by one letter takes every second byte
        {0xB0, 0xA0, 0},   {0xB0, 0xFF, 0},  // outside the split ranges
        {0xD8, 0xA1, 'C'},                   // 亍, the first second-level character
        {0xD8, 0xAD, 'S'},                   // 丨
        {0xF7, 0xA1, 'A'},                   // 鳌
        {0xF7, 0xA5, 'Y'},                   // 鳐
        {0xF7, 0xFE, 'Z'},                   // 齄
        {0xA1, 0xA1, 0},                     // a full-width blank, without a character table
    };
    for (const InitialCase& c : cases) {
        const QChar letter = dm::GetPinyinInitial(c.lead, c.second);
        // No letter is the null QChar, not a blank or a '0'.
        EXPECT_EQ(letter, c.expected ? QChar(QLatin1Char(c.expected)) : QChar())
            << std::hex << int(c.lead) << " " << int(c.second);
    }
}

TEST(PinyinInitialTest, EveryCommonCharacterHasTheLetterOfItsReading)
{
    // ASCII is copied as it stands, keeping its case, while a character without a letter is
    // dropped and leaves no gap.
    const std::pair<const char16_t*, const char*> names[] = {
        {u"新华书店", "XHSD"},
        {u"红楼梦", "HLM"},
        {u"鲁迅全集", "LXQJ"},
        {u"三国演义2024版ABc", "SGYY2024BABc"},
        {u"《围城》-钱锺书", "WC-QZS"},  // 锺 is second-level; the book-title marks have no letter
        {u"x", "x"},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(dm::GetPinyinInitials(QString::fromUtf16(name)), QString::fromUtf8(expected))
            << QString::fromUtf16(name).toStdString();
}

class ShortSpellingTest : public QueryHelpersTest {};

TEST_P(ShortSpellingTest, ExtensionCharactersComeFromTheCharacterTable)
{
    // 丂 (GBK 8140) is not in GB2312; 龘 (FD88) neither, and the table does not list it.
    exec(QStringLiteral("insert into GG_HZ(HZ,SZM) values(?,?)"),
         {QStringLiteral("丂"), QStringLiteral("K")});
    // "丂" gets its K from the row just inserted, "书" and "店" give S and D, and the unlisted "龘"
    // adds nothing.
    EXPECT_EQ(dm::GetPinyinInitials(QStringLiteral("丂书龘店"), &database()),
              QStringLiteral("KSD"));
    // With no database to ask, "丂" is dropped like an unlisted character.
    EXPECT_EQ(dm::GetPinyinInitials(QStringLiteral("丂书"), nullptr), QStringLiteral("S"));
}

TEST_P(ShortSpellingTest, RegenerationWritesEveryRowInOneGo)
{
    // The old spelling "X" must be overwritten as well as the empty ones filled.
    insertRows(QStringLiteral("BM_SP"), {"BM", "MC", "JP"},
               {{"01", "红楼梦", "X"}, {"02", "西游记", ""}, {"03", "Java编程", ""}});
    data::Dataset goods(database());
    goods.setSql(QStringLiteral("select BM,MC,JP from BM_SP order by BM"));
    goods.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    goods.setUpdateMode(data::Dataset::UpdateMode::Batch);
    goods.open();

    // Answering No must return false before any row is changed, hence no pending changes.
    ui.prompter().expectMessage(QStringLiteral("您确信要重新生成简拼吗？"), ui::No);
    EXPECT_FALSE(dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"), goods));
    EXPECT_EQ(goods.pendingCount(), 0);

    ui.prompter()
        .expectMessage(QStringLiteral("您确信要重新生成简拼吗？"), ui::Yes)
        .expectMessage(QStringLiteral("生成简拼成功！"));
    EXPECT_TRUE(dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"), goods));
    EXPECT_EQ(goods.pendingCount(), 0);
    QStringList stored;
    // Read back by a query of its own, so the check sees what the table holds and not the
    // dataset's rows.
    QSqlQuery rows = database().exec(QStringLiteral("select JP from BM_SP order by BM"));
    while (rows.next())
        stored << rows.value(0).toString();
    EXPECT_EQ(stored, (QStringList{"HLM", "XYJ", "JavaBC"}));
}

TEST_P(ShortSpellingTest, RegeneratedSpellingsAreCutToTheColumnWidth)
{
    // The name has 26 characters and so 26 letters, 6 more than the width set below.
    const QString longName = QStringLiteral("中华人民共和国国家标准信息交换用汉字编码字符集基本集");
    insertRows(QStringLiteral("BM_SP"), {"BM", "MC", "JP"}, {{"01", longName, ""}});
    data::Dataset goods(database());
    goods.setSql(QStringLiteral("select BM,MC,JP from BM_SP order by BM"));
    goods.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    goods.setUpdateMode(data::Dataset::UpdateMode::Batch);
    goods.open();
    goods.field("JP").setWidth(20);

    ui.prompter()
        .expectMessage(QStringLiteral("您确信要重新生成简拼吗？"), ui::Yes)
        .expectMessage(QStringLiteral("生成简拼成功！"));
    EXPECT_TRUE(dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"), goods));
    const QString stored = database().scalar(QStringLiteral("select JP from BM_SP")).toString();
    // The cut keeps the front of the spelling: the first 20 letters.
    EXPECT_EQ(stored, dm::GetPinyinInitials(longName, &database()).left(20));
    EXPECT_EQ(stored.size(), 20);
}

TEST_P(ShortSpellingTest, AFailedWriteIsToldAndWritesNothing)
{
    // JP is not given and stays null, so the last check can tell any spelling that was written.
    insertRows(QStringLiteral("BM_SP"), {"BM", "MC"}, {{"01", "红楼梦"}, {"02", "西游记"}});
    // The database refuses the change of one row, whichever comes first.
    if (GetParam() == db::DatabaseKind::SQLite) {
        // In SQLite, raise(abort) undoes only the refused statement and keeps the transaction
        // open. A spelling already written to the other row disappears only if the regeneration
        // rolls back.
        exec(
            QStringLiteral("create trigger refuse before update on BM_SP when new.BM='01' "
                           "begin select raise(abort,'refused'); end"));
    } else {
        // PostgreSQL wants the trigger's body as a function, created first. Its "return new" lets
        // the other row's update through; returning null would silently skip it.
        exec(
            QStringLiteral("create function refuse() returns trigger as $$ begin if new.BM='01' "
                           "then raise exception 'refused'; end if; return new; end $$ "
                           "language plpgsql"));
        exec(
            QStringLiteral("create trigger refuse before update on BM_SP for each row "
                           "execute function refuse()"));
    }
    data::Dataset goods(database());
    goods.setSql(QStringLiteral("select BM,MC,JP from BM_SP order by BM"));
    goods.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    goods.setUpdateMode(data::Dataset::UpdateMode::Batch);
    goods.open();

    ui.prompter()
        .expectMessage(QStringLiteral("您确信要重新生成简拼吗？"), ui::Yes)
        .expectMessageContaining(QStringLiteral("生成简拼失败！原因："));
    EXPECT_FALSE(dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"), goods));
    // Both rows stay pending, not just the refused one, so no change is lost from the dataset.
    EXPECT_EQ(goods.pendingCount(), 2);
    EXPECT_FALSE(
        database().scalar(QStringLiteral("select 1 from BM_SP where JP is not null")).isValid());
}

INSTANTIATE_TEST_SUITE_P(Engines, ShortSpellingTest,
                         ::testing::ValuesIn(testsupport::availableKinds()), dmtest::engineName);

}  // namespace
