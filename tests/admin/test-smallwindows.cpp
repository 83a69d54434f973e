#include "ToolFixture.h"
#include "admin/Notice.h"
#include "admin/TFormAbout.h"
#include "admin/TFormInputQuery.h"
#include "admin/TFormMsg.h"
#include "admin/TFormRjyl.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

using tooltest::ToolTest;

class NoticeTest : public ToolTest {};

// Clearing and closing without saving leaves the notice; saving writes it.
TEST_P(NoticeTest, ChangesWaitForSave)
{
    makeModule();
    exec("update GG_XTBL set MSG='今日新书八折'");
    {
        admin::TFormMsg window(nullptr);
        EXPECT_EQ(window.windowTitle(), "公告信息");
        EXPECT_EQ(window.memo()->toPlainText(), "今日新书八折");
        window.tbClearClick();
        prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
        window.reject();
    }
    EXPECT_EQ(scalar("select MSG from GG_XTBL").toString(), "今日新书八折");
    admin::TFormMsg window(nullptr);
    window.memo()->setPlainText("周末闭店\n盘点");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(window.tbSaveClick());
    EXPECT_EQ(scalar("select MSG from GG_XTBL").toString(), "周末闭店\n盘点");
}

// Closing with an unsaved change asks, No (the default) keeping the window and its text; what
// was only read or is saved closes without a question.
TEST_P(NoticeTest, ClosingWithAnUnsavedChangeAsks)
{
    makeModule();
    exec("update GG_XTBL set MSG='今日新书八折'");
    admin::TFormMsg window(nullptr);
    window.show();
    window.memo()->setPlainText("周末闭店");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    window.reject();
    EXPECT_EQ(prompter().shown().back().defaultButton, ui::No);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.memo()->toPlainText(), "周末闭店");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(window.tbSaveClick());
    window.reject();
    EXPECT_FALSE(window.isVisible());
    admin::TFormMsg reread(nullptr);
    reread.show();
    reread.reject();
    EXPECT_FALSE(reread.isVisible());
}

// A failed save is told with its reason and writes nothing.
TEST_P(NoticeTest, FailedSaveIsTold)
{
    makeModule();
    exec("delete from GG_XTBL");
    admin::TFormMsg window(nullptr);
    window.memo()->setPlainText("x");
    prompter().expectMessageContaining("保存失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(window.tbSaveClick());
    EXPECT_EQ(scalar("select count(*) from GG_XTBL").toInt(), 0);
}

// A notice another program saved while the window was open is not overwritten unseen; one it
// left as read (also with Windows line ends) or set to the same text is saved over.
TEST_P(NoticeTest, NoticeSavedElsewhereMeanwhileIsKept)
{
    makeModule();
    const struct {
        const char* stored;
        const char* meanwhile;  // nullptr: nobody else wrote
        bool saved;
    } cases[] = {
        {"今日新书八折", "周末闭店", false},
        {"", "周末闭店", false},
        {"今日新书八折", nullptr, true},
        {"今日新书\r\n八折", nullptr, true},
        {"今日新书八折", "盘点", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + (c.meanwhile ? c.meanwhile : "-"));
        exec("update GG_XTBL set MSG=?", {QString::fromUtf8(c.stored)});
        admin::TFormMsg window(nullptr);
        if (c.meanwhile)
            exec("update GG_XTBL set MSG=?", {QString::fromUtf8(c.meanwhile)});
        window.memo()->setPlainText("盘点");
        if (c.saved)
            prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        else
            prompter().expectMessage(
                "保存失败！原因：公告信息已被其他用户修改，请退出后重新打开[公告信息]再修改！");
        EXPECT_EQ(window.tbSaveClick(), c.saved);
        EXPECT_EQ(scalar("select MSG from GG_XTBL").toString(),
                  c.saved ? "盘点" : QString::fromUtf8(c.meanwhile));
        if (!c.saved) {
            prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
            window.reject();
        }
    }
}

TOOLS_ON_BOTH_ENGINES(NoticeTest);

// Mode 1 hides the text, mode 2 has no way out but OK; the text typed is handed back.
TEST(InputQuery, Modes)
{
    admin::TFormInputQuery plain(
        nullptr, {{"caption", "会员卡"}, {"prompt", "卡号："}, {"text", "88"}, {"mode", 0}});
    EXPECT_EQ(plain.windowTitle(), "会员卡");
    EXPECT_EQ(plain.prompt()->text(), "卡号：");
    EXPECT_EQ(plain.edit()->echoMode(), QLineEdit::Normal);
    plain.show();
    QTest::keyClicks(plain.edit(), "01");
    EXPECT_EQ(plain.outputs().value("text").toString(), "8801");
    EXPECT_TRUE(plain.okButton()->isDefault());
    QTest::keyClick(&plain, Qt::Key_Escape);
    EXPECT_EQ(plain.result(), QDialog::Rejected);
    EXPECT_FALSE(plain.isVisible());

    admin::TFormInputQuery secret(nullptr, {{"mode", 1}});
    EXPECT_EQ(secret.edit()->echoMode(), QLineEdit::Password);

    admin::TFormInputQuery forced(nullptr, {{"mode", 2}});
    forced.show();
    EXPECT_FALSE(forced.cancelButton()->isVisibleTo(&forced));
    QTest::keyClick(&forced, Qt::Key_Escape);
    EXPECT_TRUE(forced.isVisible());  // Escape does not cancel
    forced.okButton()->click();
    EXPECT_EQ(forced.result(), QDialog::Accepted);
}

TEST(About, ShowsTitleVersionAndLines)
{
    admin::TFormAbout about(nullptr);
    EXPECT_EQ(about.windowTitle(), "关于本软件");
    QStringList lines;
    for (const QLabel* label : about.findChildren<QLabel*>("line"))
        lines << label->text();
    EXPECT_TRUE(lines.contains("Ver15.1012"));
    EXPECT_TRUE(lines.contains("    操作系统：Windows9x,Windows2000,WindowsXP,Win7,Win8等"));
    EXPECT_TRUE(lines.contains("      数据库：Access,SQLServer,Sybase,Oracle等"));
}

}  // namespace

namespace {

class TipsTest : public tooltest::ToolTest {};

// The answer follows the row; tips are added, changed and deleted straight in GG_RJYL.
TEST_P(TipsTest, BrowseAndKeepTips)
{
    dm::TFormDM& dm = makeModule();
    exec("insert into GG_RJYL (ID,QUESTION,ANSWER) values ('02','怎样盘点？','用盘点单。')");
    exec("insert into GG_RJYL (ID,QUESTION,ANSWER) values ('01','怎样开单？','按F2。')");
    admin::TFormRjyl window(dm);
    ASSERT_EQ(window.tips().recordCount(), 2);
    EXPECT_EQ(window.answer()->toPlainText(), "按F2。");
    window.navigate("下行");
    EXPECT_EQ(window.tips().recNo(), 2);
    EXPECT_EQ(window.answer()->toPlainText(), "用盘点单。");

    window.navigate("编辑");
    window.answer()->setPlainText("用盘点单，再审核。");
    window.navigate("保存");
    EXPECT_EQ(scalar("select ANSWER from GG_RJYL where ID='02'").toString(), "用盘点单，再审核。");

    window.navigate("插入");
    window.tips().field("ID").setAsString("03");
    window.tips().field("QUESTION").setAsString("怎样退货？");
    window.navigate("保存");
    EXPECT_EQ(scalar("select QUESTION from GG_RJYL where ID='03'").toString(), "怎样退货？");

    window.navigate("尾行");
    prompter().expectMessage("删除当前记录吗？", ui::No);
    window.navigate("删除");
    EXPECT_EQ(scalar("select count(*) from GG_RJYL").toInt(), 3);
    prompter().expectMessage("删除当前记录吗？", ui::Yes);
    window.navigate("删除");
    EXPECT_EQ(scalar("select count(*) from GG_RJYL").toInt(), 2);

    // A second tip under a used number is refused and told.
    window.navigate("插入");
    window.tips().field("ID").setAsString("01");
    prompter().expectMessageContaining("保存失败！原因：");
    window.navigate("保存");
    EXPECT_EQ(scalar("select count(*) from GG_RJYL").toInt(), 2);
}

// A tip typed but not saved is not dropped by closing the window without a question.
TEST_P(TipsTest, ClosingAsksBeforeDroppingATipNotSaved)
{
    dm::TFormDM& dm = makeModule();
    exec("insert into GG_RJYL (ID,QUESTION,ANSWER) values ('01','怎样开单？','按F2。')");
    const char* const question = "数据还没有保存，您确信要退出吗？";
    for (const char* step : {"插入", "编辑"}) {
        SCOPED_TRACE(step);
        admin::TFormRjyl window(dm);
        window.show();
        window.navigate(step);
        window.answer()->setPlainText("先选商品，再按F2。");
        prompter().expectMessage(question, ui::No, "提示");
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.tips().isEditing());
        prompter().expectMessage(question, ui::Yes, "提示");
        EXPECT_TRUE(window.close());
    }
    EXPECT_EQ(scalar("select count(*) from GG_RJYL").toInt(), 1);
    EXPECT_EQ(scalar("select ANSWER from GG_RJYL where ID='01'").toString(), "按F2。");

    admin::TFormRjyl window(dm);
    window.show();
    window.navigate("编辑");
    EXPECT_TRUE(window.close());  // nothing changed: no question
}

// The navigator's buttons take no focus: a question still being typed in its cell, or a
// changed answer, is saved by moving on and by 刷新, not dropped.
TEST_P(TipsTest, MovingOnOrReadingAgainKeepsWhatWasTyped)
{
    dm::TFormDM& dm = makeModule();
    exec("insert into GG_RJYL (ID,QUESTION,ANSWER) values ('01','怎样开单？','按F2。')");
    exec("insert into GG_RJYL (ID,QUESTION,ANSWER) values ('02','怎样盘点？','用盘点单。')");
    const struct {
        const char* button;
        bool inCell;  // else in the answer
        const char* column;
        const char* typed;
    } cases[] = {
        {"下行", true, "QUESTION", "怎样退货"},
        {"刷新", true, "QUESTION", "怎样调拨"},
        {"刷新", false, "ANSWER", "先选商品。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.inCell ? " cell" : " answer"));
        admin::TFormRjyl window(dm);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ui::DataGrid* grid = window.grid();
        if (c.inCell) {
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField("QUESTION")));
            QTest::keyClick(grid, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor && grid->isAncestorOf(editor));  // the cell's editor
            editor->setText(c.typed);
        } else {
            window.navigate("编辑");
            window.answer()->setPlainText(c.typed);
        }
        window.navigate(c.button);
        EXPECT_EQ(scalar(QStringLiteral("select %1 from GG_RJYL where ID='01'").arg(c.column))
                      .toString(),
                  c.typed);
        EXPECT_TRUE(window.close());
    }
}

TOOLS_ON_BOTH_ENGINES(TipsTest);

}  // namespace
