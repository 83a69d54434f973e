/*
 * Runs message boxes, inputs, file dialogs and windows against a script instead of a user, and
 * checks the shorthands that open them. A test queues what it expects and installs the prompter;
 * ui functions such as inform or askYesNo then reach it, and it compares the box with the front of
 * the script, logs it and gives the scripted answer. The installed prompter is global state, so
 * the former one is put back before a test's own goes away. Windows follow the same pattern
 * through a dialog runner. The conversion of file filters is tested by itself.
 */
#include "platform/prompts/FileFilter.h"
#include "platform/prompts/Prompter.h"
#include "platform/prompts/ScriptedDialogRunner.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using ui::ScriptedPrompter;

// Installs a prompter for one test.
class Installed {
public:
    // Declare it after the prompter it installs: locals are destroyed in reverse, so the former
    // prompter is back before this one is gone.
    explicit Installed(ui::Prompter* prompter) : m_previous(ui::Prompter::install(prompter)) {}
    ~Installed() { ui::Prompter::install(m_previous); }

private:
    ui::Prompter* m_previous;
};

TEST(ScriptedPrompter, AnswersTheScriptInOrderAndLogsEveryBox)
{
    ScriptedPrompter prompter;
    prompter.expectMessage(QStringLiteral("程序已经运行!"), ui::Ok, QStringLiteral("提示"))
        .expectMessageContaining(QStringLiteral("退出时备份"), ui::Cancel)
        .expectInput(QStringLiteral("密码"), QStringLiteral("secret"))
        .expectSaveFile(QStringLiteral("/tmp/x.xlsx"))
        .expectOpenFile(std::nullopt);
    const Installed installed(&prompter);

    ui::inform(QStringLiteral("程序已经运行!"), QStringLiteral("提示"));
    // The default here is No, so the Cancel that comes back must be the script's answer.
    EXPECT_EQ(ui::ask(QStringLiteral("退出时备份数据吗(是-备份；否-不备份；取消-不退出)?"),
                      QStringLiteral("提示"), ui::Yes | ui::No | ui::Cancel, ui::No),
              ui::Cancel);
    EXPECT_EQ(prompter.inputText(QStringLiteral("验证"), QStringLiteral("密码"), {}, true),
              QStringLiteral("secret"));
    EXPECT_EQ(prompter.saveFileName({QStringLiteral("导出"), {}, "Excel (*.xlsx)|*.xlsx", {}, {}}),
              QStringLiteral("/tmp/x.xlsx"));
    EXPECT_EQ(prompter.openFileName({}), std::nullopt);

    EXPECT_TRUE(prompter.remaining().isEmpty());
    EXPECT_TRUE(prompter.failures().isEmpty());
    ASSERT_EQ(prompter.shown().size(), 5u);
    const auto& box = prompter.shown()[1];
    EXPECT_EQ(box.icon, ui::Icon::Question);
    EXPECT_EQ(box.buttons, ui::Yes | ui::No | ui::Cancel);
    EXPECT_EQ(box.defaultButton, ui::No);
    EXPECT_EQ(box.button, ui::Cancel);
    EXPECT_TRUE(prompter.shown()[2].password);
    // Five boxes were logged, but the texts cover the two messages and leave out the input and the
    // file dialogs.
    EXPECT_EQ(prompter.shownTexts().size(), 2);
}

TEST(ScriptedPrompter, UnexpectedOrDifferentBoxesFailLoudly)
{
    struct Case {
        const char* name;
        std::optional<ScriptedPrompter::Expected> expected;
        const char* failure;
    };
    using Kind = ScriptedPrompter::Kind;
    using Match = ScriptedPrompter::Match;
    const auto box = [](Kind kind, const char* text, Match match = Match::Exact,
                        std::optional<QString> caption = std::nullopt, ui::Button button = ui::Ok) {
        ScriptedPrompter::Expected expected;
        expected.kind = kind;
        expected.text = QString::fromUtf8(text);
        expected.match = match;
        expected.caption = caption;
        expected.button = button;
        return std::optional(expected);
    };
    // Each row meets the same box below, a message "保存成功！" with just an Ok button. In the last row
    // the part "成功" does match; the failure comes from the scripted answer Yes, which that box
    // does not offer.
    const Case cases[] = {
        {"nothing expected", std::nullopt, "unexpected message \"保存成功！\""},
        {"other text", box(Kind::Message, "保存失败！"), "expected message \"保存失败！\""},
        {"text is only part", box(Kind::Message, "保存"), "expected message \"保存\""},
        {"other caption", box(Kind::Message, "保存成功！", Match::Exact, QString("提示")),
         "captioned \"提示\", got"},
        {"other kind", box(Kind::InputText, "保存成功！"), "expected input"},
        {"answer not on the box", box(Kind::Message, "成功", Match::Contains, {}, ui::Yes),
         "is not a button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        if (c.expected)
            prompter.expect(*c.expected);
        const Installed installed(&prompter);
        EXPECT_THROW(ui::inform(QStringLiteral("保存成功！")), std::logic_error);
        // The failure is kept as well as thrown, so it can still be read when the calling code
        // swallows the exception.
        ASSERT_EQ(prompter.failures().size(), 1);
        EXPECT_TRUE(prompter.failures()[0].contains(QString::fromUtf8(c.failure)))
            << prompter.failures()[0].toStdString();
        // The box is logged even though it failed.
        EXPECT_EQ(prompter.shownTexts(), QStringList{QStringLiteral("保存成功！")});
    }
}

TEST(ScriptedPrompter, CollectingModeAnswersDefaultsAndKeepsTheScript)
{
    ScriptedPrompter prompter;
    prompter.setThrowing(false);
    prompter.expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
    const Installed installed(&prompter);
    // None of these three boxes matches the waiting message, so each adds a failure and gets its
    // default: No gives false, a default of Yes gives true, the input gives no value. The script
    // entry is not used up.
    EXPECT_FALSE(ui::askYesNo(QStringLiteral("您确认要退出系统吗?")));
    EXPECT_TRUE(ui::askYesNo(QStringLiteral("其它"), QStringLiteral("提示"), true));
    EXPECT_EQ(prompter.inputText({}, QStringLiteral("数量"), {}, false), std::nullopt);
    EXPECT_EQ(prompter.failures().size(), 3);
    EXPECT_EQ(prompter.remaining(),
              QStringList{QStringLiteral("message \"数据还没有保存，您确信要退出吗？\"")});
    // The default is No here, so true shows that the entry kept through the mismatches gave the
    // answer.
    EXPECT_TRUE(ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？")));
    EXPECT_TRUE(prompter.remaining().isEmpty());
}

TEST(Prompts, ShorthandsUseTheSystemsCaptionsIconsAndDefaults)
{
    ScriptedPrompter prompter;
    // With no script each box is unexpected; not throwing lets all five be shown and logged.
    prompter.setThrowing(false);
    const Installed installed(&prompter);
    ui::inform(QStringLiteral("保存成功！"));
    ui::warn(QStringLiteral("该编码已存在!"));
    ui::askYesNo(QStringLiteral("删除吗？"));
    ui::askYesNo(QStringLiteral("继续吗？"), QStringLiteral("确认"), true);
    ui::showFailure(QStringLiteral("保存"), QStringLiteral("disk full"));
    struct Row {
        QString text;
        QString caption;
        ui::Icon icon;
        int buttons;
        ui::Button defaultButton;
    };
    // The default caption of inform, warn and showFailure ends with a full-width colon, that of
    // askYesNo does not. showFailure joins its arguments: 保存 and disk full give 保存失败！原因：disk full.
    const Row expected[] = {
        {"保存成功！", "提示：", ui::Icon::Information, ui::Ok, ui::Ok},
        {"该编码已存在!", "提示：", ui::Icon::Warning, ui::Ok, ui::Ok},
        {"删除吗？", "提示", ui::Icon::Question, ui::Yes | ui::No, ui::No},
        {"继续吗？", "确认", ui::Icon::Question, ui::Yes | ui::No, ui::Yes},
        {"保存失败！原因：disk full", "提示：", ui::Icon::Warning, ui::Ok, ui::Ok},
    };
    ASSERT_EQ(prompter.shown().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        const auto& shown = prompter.shown()[i];
        EXPECT_EQ(shown.text, expected[i].text);
        EXPECT_EQ(shown.caption, expected[i].caption);
        EXPECT_EQ(shown.icon, expected[i].icon);
        EXPECT_EQ(shown.buttons, expected[i].buttons);
        EXPECT_EQ(shown.defaultButton, expected[i].defaultButton);
    }
}

TEST(Prompts, InstallReturnsThePreviousPrompter)
{
    ScriptedPrompter first;
    ScriptedPrompter second;
    ui::Prompter* original = ui::Prompter::install(&first);
    EXPECT_EQ(ui::Prompter::install(&second), &first);
    EXPECT_EQ(&ui::Prompter::current(), &second);
    // This call both checks and cleans up: without it the global prompter would point at a local
    // of a finished test.
    EXPECT_EQ(ui::Prompter::install(original), &second);
}

TEST(FileFilter, TakesTheOriginalsFormAndQts)
{
    struct Case {
        QString filter;
        QStringList expected;
    };
    // Text with "|" is read as pairs of description and pattern, and the pattern decides what
    // stands in the brackets: (*.mdb) gives way to *.db, semicolons become blanks, *.* becomes *.
    // An empty description takes the pattern as its text. Text without "|" is split at ";;" and
    // kept.
    const Case cases[] = {
        {"Excel files (*.xls)|*.xls", {"Excel files (*.xls)"}},
        {"SQLite files (*.db)|*.db|All (*.*)|*.*", {"SQLite files (*.db)", "All (*)"}},
        {"表格文件|*.xls;*.xlsx", {"表格文件 (*.xls *.xlsx)"}},
        {"Old name (*.mdb)|*.db", {"Old name (*.db)"}},
        {"|*.dat", {"*.dat (*.dat)"}},
        {"Dangling description", {"Dangling description"}},
        {"Text (*.txt);;All (*)", {"Text (*.txt)", "All (*)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(ui::qtNameFilters(c.filter), c.expected);
    }
}

TEST(ScriptedDialogRunner, AnswersNamedWindowsWithResultsAndValues)
{
    test::ScriptedUi scripted;
    scripted.dialogs()
        .expect("TFormZT_Backup", ui::Accepted, {{"File", "/backup/a.bak"}})
        .expect("TFormSelect_SP", [](const QVariantMap& arguments) {
            const QString code = arguments.value("Filter").toString() + "-01";
            return ui::DialogResult{ui::Accepted, {{"BM", code}}};
        })
        .expect("TFormCard", ui::Rejected);

    const auto backup = ui::runDialog("TFormZT_Backup", nullptr);
    EXPECT_TRUE(backup.accepted());
    EXPECT_EQ(backup.values.value("File").toString(), "/backup/a.bak");
    const auto picked = ui::runDialog("TFormSelect_SP", nullptr, {{"Filter", "978"}});
    EXPECT_EQ(picked.values.value("BM").toString(), "978-01");
    EXPECT_FALSE(ui::runDialog("TFormCard", nullptr).accepted());

    ASSERT_EQ(scripted.dialogs().calls().size(), 3u);
    EXPECT_EQ(scripted.dialogs().calls()[1].arguments.value("Filter").toString(), "978");
}

TEST(ScriptedDialogRunner, UnexpectedWindowFails)
{
    ui::ScriptedDialogRunner runner;
    EXPECT_THROW(runner.run("TFormXS_XSD", nullptr), std::logic_error);
    runner.setThrowing(false);
    runner.expect("TFormA").expect("TFormB");
    // TFormB is in the script but not at its front. The runner does not look ahead: it answers
    // Rejected and leaves both entries waiting.
    EXPECT_EQ(runner.run("TFormB", nullptr).code, ui::Rejected);
    EXPECT_EQ(runner.failures(),
              (QStringList{"unexpected window TFormXS_XSD", "expected window TFormA, got TFormB"}));
    EXPECT_EQ(runner.remaining(), (QStringList{"TFormA", "TFormB"}));
}

TEST(ScriptedDialogRunner, NestedWindowsKeepTheirOwnResults)
{
    ui::ScriptedDialogRunner runner;
    // The outer entry has to leave the script before this function runs, or the inner window would
    // be compared with TFormOuter and fail.
    runner.expect("TFormOuter", [&runner](const QVariantMap&) {
        runner.run("TFormInner", nullptr);
        return ui::DialogResult{7, {}};
    });
    runner.expect("TFormInner", ui::Accepted);
    EXPECT_EQ(runner.run("TFormOuter", nullptr).code, 7);
    ASSERT_EQ(runner.calls().size(), 2u);
    // Calls are logged in the order the windows open, so the outer one is first although its
    // result arrives last.
    EXPECT_EQ(runner.calls()[0].result.code, 7);
    EXPECT_EQ(runner.calls()[1].result.code, ui::Accepted);
}

}  // namespace
