#include "datamodule/ShortSpelling.h"
#include "masterdata/CharacterTable.h"
#include "masterdata/TFormZL_PY.h"

#include "RegisterFixture.h"

namespace {

class Characters : public mdtest::RegisterTest {
protected:
    // 丂 (GBK 81 40) lies outside the common set: only the table knows its letter.
    QString initials() { return dm::GetPinyinInitials(QStringLiteral("丂书"), &accountSet()); }
};

TEST_P(Characters, ACharacterAddedHereSpellsFromThenOn)
{
    masterdata::CharacterTable table(module->MainConnection);
    table.open();
    EXPECT_EQ(initials(), "S");  // an unknown character is left out

    ASSERT_TRUE(table.addRow());
    table.rows().field("HZ").setText("丂");
    table.rows().field("SZM").setText("K");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(table.save());
    EXPECT_EQ(initials(), "KS");

    // The saved row knows its row number: a change right after the save is written to it.
    table.rows().edit();
    table.rows().field("SZM").setText("Q");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(table.save());
    EXPECT_EQ(count("select count(*) from GG_HZ"), 1);
    EXPECT_EQ(initials(), "QS");

    ASSERT_TRUE(table.removeCurrent());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No);
    EXPECT_FALSE(table.mayClose());
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(table.save());
    EXPECT_EQ(initials(), "S");
}

TEST_P(Characters, TwoRowsForOneCharacterAreKeptAndAFailedSaveSaysWhy)
{
    masterdata::CharacterTable table(module->MainConnection);
    table.open();
    for (const char* letter : {"A", "B"}) {
        table.addRow();
        table.rows().field("HZ").setText("丂");
        table.rows().field("SZM").setText(letter);
    }
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(table.save());
    EXPECT_EQ(count("select count(*) from GG_HZ where HZ='丂'"), 2);

    table.addRow();
    table.rows().field("HZ").setText("丄");
    exec("drop table GG_HZ");
    prompter().expectMessageContaining("保存失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(table.save());
    EXPECT_TRUE(table.rows().hasChanges());
}

TEST_P(Characters, TheDialogAsksBeforeDroppingChanges)
{
    masterdata::TFormZL_PY dialog(*module);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "拼音首字");
    dialog.panel().trigger("+");
    dialog.panel().rules().rows().field("HZ").setText("丂");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No);
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes);
    dialog.panel().trigger("退出[&E]");
    EXPECT_FALSE(dialog.isVisible());
}

MASTERDATA_ON_BOTH_ENGINES(Characters);

}  // namespace
