/*
 * Checks which SQL text the console accepts from whom, and how it lays out the answers. A pure
 * grammar test feeds strings to the expression check without a database; the others run text
 * through a console on the fixture's module and compare its accumulated output. Tests that need an
 * operator call loginAs first, while the others keep the fixture's administrator. Each expected
 * message is queued before the run that raises it.
 */
#include "admin/SqlConsole.h"

#include "AdminFixture.h"

using admin::SqlConsole;

namespace {

const char* const NotAdministrator = "您不是[系统管理员]，不能执行此项操作！";

class Console : public admintest::AdminTest {};

TEST(ConsoleGrammar, OnlyPlainExpressionsPass)
{
    // Refused cases include a bare column name, an aggregate and a function name without its
    // parentheses. The doubled quote in 'it''s' stays inside the string, whereas 'open never ends.
    const struct {
        const char* text;
        bool plain;
    } cases[] = {
        {"1+2", true},
        {" (3 * 4) / 2 - 1 ", true},
        {"'书' || 'abc'", true},
        {"upper('abc')", true},
        {"round(2.567, 2)", true},
        {"length('it''s')", true},
        {"1 = 1", true},
        {"", false},
        {"(1+2", false},
        {"1+2)", false},
        {"'open", false},
        {"1;", false},
        {"1 -- comment", false},
        {"1 /* x */", false},
        {"BM", false},
        {"max(1)", false},
        {"pg_sleep(10)", false},
        {"upper", false},
        {"(select 1)", false},
        {"1 from GG_LOG", false},
        {"\"BM\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(admin::IsPlainExpression(QString::fromUtf8(c.text)), c.plain) << c.text;
    // Both texts would be well formed if shorter or shallower, so length and nesting depth alone
    // get them refused.
    EXPECT_FALSE(admin::IsPlainExpression(QString(501, u'1')));
    EXPECT_FALSE(admin::IsPlainExpression(QString(33, u'(') + u'1' + QString(33, u')')));
}

TEST_P(Console, AnOperatorEvaluatesExpressions)
{
    loginAs("clerk", "001");
    SqlConsole console(*module);
    console.run("1+2");
    EXPECT_EQ(console.output(), "1+2=3");
    console.run("upper('ab')");
    // Answers accumulate: the second is appended after a blank line and the first stays.
    EXPECT_EQ(console.output(), "1+2=3\n\nupper('ab')=AB");
}

// Sums of decimals read as a calculator shows them, not with the binary rest of a double.
TEST_P(Console, DecimalsShowAsTyped)
{
    SqlConsole administrator(*module);
    administrator.run("select 1.1*3 as \"N\"");
    EXPECT_EQ(administrator.output().toStdString(),
              "----\nN   \n----\n3.3 \n----\n本次查询耗时0秒,共1条记录");
    loginAs("clerk", "001");
    SqlConsole console(*module);
    for (const char* text : {"1.1*3", "0.1+0.2", "round(2.675, 2) * 3", "100.0/3"})
        console.run(text);
    // The binary double for 2.675 lies just below it and would round to 2.67, giving 8.01; decimal
    // rounding gives 2.68 and so 8.04.
    EXPECT_EQ(console.output().toStdString(),
              "1.1*3=3.3\n\n0.1+0.2=0.3\n\nround(2.675, 2) * 3=8.04\n\n100.0/3=33.3333333333333");
}

TEST_P(Console, AnOperatorIsRefusedStatementsAndTables)
{
    loginAs("clerk", "001");
    SqlConsole console(*module);
    for (const char* text :
         {"select 1", "  UPDATE BM_YG set MC='x'", "Delete from GG_LOG",
          "insert into GG_LOG values(1)", "alter table GG_LOG add X int", "drop table GG_LOG",
          "1 from GG_LOG", "1; delete from GG_LOG", "create table T(x int)", "BM"}) {
        prompter().expectMessage(NotAdministrator, ui::Ok, "提示：");
        console.run(text);
    }
    // A refusal adds nothing to the output, and the table named in the drop statement is still
    // there.
    EXPECT_TRUE(console.output().isEmpty());
    EXPECT_TRUE(fixture->accountSet().hasTable("GG_LOG"));
}

TEST_P(Console, TheAdministratorRunsStatementsAndQueries)
{
    exec("insert into BM_CK(BM,MC,QY_FLAG) values('01','总店','T')");
    exec("insert into BM_CK(BM,MC,QY_FLAG) values('02','二分店书库','T')");
    SqlConsole console(*module);
    prompter().expectMessage("操作成功(耗时0秒)！", ui::Ok, "提示：");
    console.run("delete from GG_LOG");
    prompter().expectMessage("无符合条件的数据！", ui::Ok, "提示：");
    console.run("select BM from BM_CK where BM='99'");
    EXPECT_TRUE(console.output().isEmpty());

    // Quoted aliases keep the titles in capitals even on an engine that folds unquoted names.
    console.run("select BM as \"BM\",MC as \"MC\" from BM_CK order by BM");
    // Chinese characters count as two columns. The widest name takes 10, plus a blank makes 11,
    // and BM takes 2 plus 1, hence 14 dashes.
    const QString first =
        "--------------\n"
        "BM MC         \n"
        "--------------\n"
        "01 总店       \n"
        "02 二分店书库 \n"
        "--------------\n"
        "本次查询耗时0秒,共2条记录";
    EXPECT_EQ(console.output(), first);
    console.run("select count(*) as \"N\" from BM_CK");
    EXPECT_EQ(console.output(), first + "\n\n--\nN \n--\n2 \n--\n本次查询耗时0秒,共1条记录");

    for (const char* text : {"select * from NO_SUCH_TABLE", "create table T(", "1+"}) {
        prompter().expectMessage("命令有误！", ui::Ok, "提示：");
        console.run(text);
    }
    console.run("   ");
}

// A title longer than every value still gets its blank, so the values stay under their titles.
TEST_P(Console, ValuesLineUpUnderLongerTitles)
{
    exec("insert into BM_CK(BM,MC,QY_FLAG) values('01','总店','T')");
    SqlConsole console(*module);
    console.run("select QY_FLAG as \"QY_FLAG\",BM as \"BM\",MC as \"MC\" from BM_CK");
    EXPECT_EQ(console.output(),
              "----------------\n"
              "QY_FLAG BM MC   \n"
              "----------------\n"
              "T       01 总店 \n"
              "----------------\n"
              "本次查询耗时0秒,共1条记录");
}

// Rows past the first 50000 are counted but not kept, so a huge result cannot use up memory.
TEST_P(Console, AHugeResultShowsItsFirstRowsAndCountsTheRest)
{
    {
        db::Transaction transaction(accountSet());
        // Joining 250 rows with themselves yields 62500, past the limit of 50000. Codes padded to
        // three digits sort as text in numeric order.
        for (int i = 0; i < 250; ++i)
            exec("insert into GG_LOG(BM,MC,CONTENT) values(?,'x','y')",
                 {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))});
        transaction.commit();
    }
    SqlConsole console(*module);
    console.run("select a.BM as \"A\",b.BM as \"B\" from GG_LOG a, GG_LOG b order by a.BM,b.BM");
    const QStringList lines = console.output().split('\n');
    // The five extra lines are three rules, the title and the summary.
    ASSERT_EQ(lines.size(), 50000 + 5);
    EXPECT_EQ(lines.at(3), "000 000 ");
    // Rows start at index 3, so the last one kept, number 49999 from zero, is at 50002; 49999 =
    // 199 * 250 + 249.
    EXPECT_EQ(lines.at(50002), "199 249 ");
    // The seconds vary with the machine, so only the text around them is compared.
    EXPECT_TRUE(lines.last().startsWith("本次查询耗时")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith("秒,共62500条记录,只显示了前50000条"))
        << lines.last().toStdString();
}

ADMIN_ON_BOTH_ENGINES(Console);

}  // namespace
