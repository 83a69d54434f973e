// Activating an account set and cancelling the activation, on both engines.
#include "accountsets/BackupFixture.h"

#include "accountsets/ActivationRules.h"
#include "accountsets/TFormZT_QY.h"
#include "support/ActingPrompter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using accountsets::ActivationRules;

namespace {

// Prepares an operator and the ZTQY right on top of the backup fixture, so each test can set the
// activation state and go straight to toggling it.
class Activation : public backuptest::BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        module->session().OperatorLoginName = QStringLiteral("admin");
        database().exec(
            QStringLiteral("insert into GG_QX(BM,ZJF,MC) values('01','ZTQY','帐套启用')"));
    }
    // Writes the activation flag, year, first month and current month straight to the table, past
    // the rules under test. There is no where clause, so it sets the state in each row of GG_XTBL.
    void setState(const QString& flag, int year, int first, int current)
    {
        database().exec(QStringLiteral("update GG_XTBL set QYBJ=?,QYND=?,QYYF=?,DQYF=?"),
                        {flag, year, first, current});
    }
};

TEST_P(Activation, ActivatingRestartsTheCurrentMonthAtTheStartMonth)
{
    setState(QStringLiteral("F"), 2025, 1, 1);
    // The prompts are scripted before the call, in the order in which toggle shows them: the
    // question, then the result.
    prompter.expectMessage(QStringLiteral("您确信要[帐套启用]吗?"), ui::Yes,
                           QStringLiteral("提示："));
    prompter.expectMessage(QStringLiteral("帐套启用成功！"));
    ActivationRules rules(*module);
    // Year and month are passed as text, as typed in the window; toggle does the conversion and
    // the range check itself.
    ASSERT_TRUE(rules.toggle(nullptr, QStringLiteral("2026"), QStringLiteral("4")));
    const auto state = rules.read();
    EXPECT_TRUE(state.activated);
    EXPECT_EQ(state.year, 2026);
    EXPECT_EQ(state.firstMonth, 4);
    // The current month was 1 and must follow the new start month 4, not keep its old value.
    EXPECT_EQ(state.currentMonth, 4);
    // The session holds its own copy of the period, which has to change along with the database.
    const auto& session = module->session().AccountingPeriod;
    EXPECT_TRUE(session.activated);
    EXPECT_EQ(session.currentMonth, 4);
}

TEST_P(Activation, CancellingSetsTheCurrentMonthBackToTheStartMonth)
{
    setState(QStringLiteral("T"), 2026, 3, 7);
    prompter.expectMessage(QStringLiteral("您确信要[帐套取消启用]吗?"), ui::Yes);
    prompter.expectMessage(QStringLiteral("帐套取消启用成功！"));
    ActivationRules rules(*module);
    // The same call as for activating: the stored flag T decides that it cancels. The current
    // month goes from 7 back to 3.
    ASSERT_TRUE(rules.toggle(nullptr, QStringLiteral("2026"), QStringLiteral("3")));
    const auto state = rules.read();
    EXPECT_FALSE(state.activated);
    EXPECT_EQ(state.currentMonth, 3);
}

TEST_P(Activation, RefusalsWriteNothing)
{
    setState(QStringLiteral("F"), 2025, 2, 5);
    ActivationRules rules(*module);
    // Three refusals in a row: the answer No, a month outside 1 to 12, and a year that is no
    // integer. None of them may touch the state set above.
    prompter.expectMessage(QStringLiteral("您确信要[帐套启用]吗?"), ui::No);
    EXPECT_FALSE(rules.toggle(nullptr, QStringLiteral("2026"), QStringLiteral("4")));
    prompter.expectMessage(QStringLiteral("[启用月份]的值[13]超出允许范围[1 - 12]！"));
    EXPECT_FALSE(rules.toggle(nullptr, QStringLiteral("2026"), QStringLiteral("13")));
    prompter.expectMessage(QStringLiteral("[启用年度]的值[20a6]不是合法的整数！"));
    EXPECT_FALSE(rules.toggle(nullptr, QStringLiteral("20a6"), QStringLiteral("4")));

    // An operator without the right is told so by the rights check.
    dm::Session& s = module->session();
    s.OperatorLoginName = QStringLiteral("clerk");
    s.OtherRights = QStringLiteral("ZTQXQY");
    // Unlike the earlier calls, this one passes a window, and it ends in the rights refusal before
    // any question is asked.
    QObject window;
    prompter.expectMessageContaining(QStringLiteral("对不起，您没有[帐套启用]！"));
    EXPECT_FALSE(rules.toggle(&window, QStringLiteral("2026"), QStringLiteral("4")));

    const auto state = rules.read();
    EXPECT_FALSE(state.activated);
    // Still the year and current month from setState, although the calls passed other values.
    EXPECT_EQ(state.year, 2025);
    EXPECT_EQ(state.currentMonth, 5);
}

TEST_P(Activation, AStateChangedByAnotherProgramSinceItWasShownIsNotFlippedBack)
{
    // The change can come before the click or while the question is open, so a check made only
    // before asking would miss the second case.
    for (const bool duringTheQuestion : {false, true}) {
        SCOPED_TRACE(duringTheQuestion ? "during the question" : "before the click");
        setState(QStringLiteral("F"), 2025, 1, 1);
        ActivationRules rules(*module);
        // This read is the state the user sees; toggle has to notice that the stored one no longer
        // matches it.
        ASSERT_FALSE(rules.read().activated);  // the window shows 帐套启用
        // Another program activates from March and its year-end moves on to 2026.
        const auto otherProgram = [&] { setState(QStringLiteral("T"), 2026, 3, 5); };
        // Runs the given action when this question appears; an empty function means that nothing
        // happens then.
        test::ActingPrompter acting(
            QStringLiteral("您确信要[帐套启用]吗?"),
            duringTheQuestion ? std::function<void()>(otherProgram) : std::function<void()>());
        if (!duringTheQuestion)
            otherProgram();
        // The question comes in both cases, so even a change made before the click is reported
        // only after the answer.
        acting.expectMessage(QStringLiteral("您确信要[帐套启用]吗?"), ui::Yes);
        acting.expectMessage(
            QStringLiteral("帐套启用失败！原因：帐套的启用状态已被其他用户改变，"
                           "请退出后重新打开[帐套启用]！"));
        EXPECT_FALSE(rules.toggle(nullptr, QStringLiteral("2025"), QStringLiteral("1")));
        const auto state = rules.read();
        EXPECT_TRUE(state.activated);
        // The other program's values stand: a blind toggle would have cancelled its activation and
        // moved month 5 back.
        EXPECT_EQ(state.year, 2026);
        EXPECT_EQ(state.firstMonth, 3);
        EXPECT_EQ(state.currentMonth, 5);
        EXPECT_TRUE(acting.remaining().isEmpty());
    }
}

TEST_P(Activation, TheWindowShowsThePageOfTheStateAndLocksTheBoxesOnceActivated)
{
    setState(QStringLiteral("F"), 2026, 1, 1);
    // Built after setState, because the window picks its page from the state it finds.
    accountsets::TFormZT_QY window(*module, nullptr);
    auto* pages = window.findChild<QStackedWidget*>();
    EXPECT_EQ(pages->currentIndex(), 0);
    // The boxes ending in _1 belong to the page before activation, those ending in _2 to the page
    // after it.
    window.findChild<QLineEdit*>(QStringLiteral("Edit_QYYF_1"))->setText(QStringLiteral("4"));
    prompter.expectMessage(QStringLiteral("您确信要[帐套启用]吗?"), ui::Yes);
    prompter.expectMessage(QStringLiteral("帐套启用成功！"));
    // click() runs the connected slot before it returns, so the prompts must already be scripted
    // and the new page can be checked at once.
    window.findChild<QPushButton*>(QStringLiteral("btActivate"))->click();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("Edit_QYND_2"))->isReadOnly());
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("Edit_QYYF_2"))->isReadOnly());
    // The typed month 4 arrives as the current month on the second page, so the page was filled
    // from the new state.
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Edit_DQYF_2"))->text(),
              QStringLiteral("4"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Activation, ::testing::ValuesIn(testsupport::availableKinds()),
                         backuptest::kindName);

}  // namespace
