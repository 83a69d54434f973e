/*
 * Opens the guide window on a temporary Default.ini and follows its one stored choice from the box
 * to the file and into the next window. Both tests end the window with done(), after which the
 * choice must be in the file, or its failure told.
 */
#include "admin/TFormOperationGuide.h"

#include "platform/ini/IniFile.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

TEST(OperationGuide, AStepShowsOnlyItsPageAndTheBoxIsStored)
{
    QTemporaryDir home;
    ini::IniFile ini(home.filePath("Default.ini"));
    {
        admin::TFormOperationGuide guide(&ini);
        QTabWidget* pages = guide.pages();
        ASSERT_EQ(pages->count(), admin::TFormOperationGuide::StepCount);
        EXPECT_TRUE(guide.notAgain()->isChecked());  // default: not shown at start-up
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(pages->tabText(0), "【1.打开软件(开始)】操作说明");
        guide.showStep(8);
        for (int i = 0; i < pages->count(); ++i)
            EXPECT_EQ(pages->isTabVisible(i), i == 8) << i;
        EXPECT_EQ(pages->tabText(8), "【9.月末结转损益】操作说明");
        guide.notAgain()->setChecked(false);
        guide.done(0);
    }
    // The key takes the box as it stands, so unticked reads false. The default of true makes a
    // missing key fail here.
    EXPECT_FALSE(ini.ReadBool("Public", "ShowOperationGuide", true));
    admin::TFormOperationGuide again(&ini);
    EXPECT_FALSE(again.notAgain()->isChecked());
}

// A Default.ini that cannot be written keeps the choice from being stored, not the guide open.
TEST(OperationGuide, ClosesWhenItsChoiceCannotBeStored)
{
    QTemporaryDir home;
    QFile blocker(home.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder would be
    blocker.close();
    // The path runs through a plain file, so the write has to fail.
    ini::IniFile ini(home.filePath("blocked/Default.ini"));
    test::ScriptedUi ui;
    admin::TFormOperationGuide guide(&ini);
    // Shown first, or isVisible() would be false at the end anyway.
    guide.show();
    guide.notAgain()->setChecked(false);
    ui.prompter().expectMessageContaining("保存设置失败！原因：");
    guide.done(QDialog::Accepted);
    ui.verify();
    EXPECT_FALSE(guide.isVisible());
    EXPECT_EQ(guide.result(), QDialog::Accepted);
}

}  // namespace
