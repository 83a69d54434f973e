/*
 * Checks that the letters kept for characters take effect in spelling once they are saved, and
 * that the dialog around them loses no typing. The first tests drive CharacterTable directly and
 * read the result back through GetPinyinInitials. The later ones drive TFormZL_PY, two of them
 * with real key and mouse events, for which the window must be active. Message boxes are announced
 * to the prompter before the call that raises them.
 */
#include "datamodule/ShortSpelling.h"
#include "masterdata/CharacterTable.h"
#include "masterdata/TFormZL_PY.h"

#include "RegisterFixture.h"

#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// The initials are looked up over the account set's own connection, so a letter counts only after
// the table has saved it.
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
    // The letters follow the order of the text: K for 丂, then S for 书.
    EXPECT_EQ(initials(), "KS");

    // The saved row knows its row number: a change right after the save is written to it.
    table.rows().edit();
    table.rows().field("SZM").setText("Q");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(table.save());
    // Still one row: the second save updated what the first had inserted.
    EXPECT_EQ(count("select count(*) from GG_HZ"), 1);
    EXPECT_EQ(initials(), "QS");

    // The removal is pending until the save. Closing therefore asks, and No makes mayClose return
    // false with the removal kept for the next save.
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
    // Nothing makes HZ unique: A and B are both stored for 丂, which gives the count of 2.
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
    // Without its table the pending row cannot be written. Only the start of the message is fixed,
    // as the reason follows it.
    exec("drop table GG_HZ");
    prompter().expectMessageContaining("保存失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(table.save());
    // After a failed save the row has to stay pending, or the typed character would be lost.
    EXPECT_TRUE(table.rows().hasChanges());
}

TEST_P(Characters, TheDialogAsksBeforeDroppingChanges)
{
    masterdata::TFormZL_PY dialog(*module);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "拼音首字");
    dialog.panel().trigger("+");
    // The new row is not even posted, yet it must count as unsaved.
    dialog.panel().rules().rows().field("HZ").setText("丂");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No);
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes);
    // Both ways out ask the same question: reject() above was answered No, the exit button here
    // gets Yes.
    dialog.panel().trigger("退出[&E]");
    EXPECT_FALSE(dialog.isVisible());
}

// The save button takes no focus: a letter still being typed in its cell is saved with the row.
TEST_P(Characters, SavingTakesTheLetterStillBeingTyped)
{
    masterdata::TFormZL_PY dialog(*module);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.panel().trigger("+");
    data::Dataset& rows = dialog.panel().rules().rows();
    rows.field("HZ").setText("丂");
    ui::DataGrid& grid = dialog.panel().grid();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(rows.currentRow(), grid.columnOfField("SZM")));
    // The key goes to the grid and opens the cell's editor; the row itself does not have the
    // letter yet.
    QTest::keyClicks(&grid, "K");
    ASSERT_TRUE(grid.isAncestorOf(QApplication::focusWidget()));  // the cell's editor
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    // A real click on the button is needed, as trigger() would not show what the mouse does to the
    // focus.
    for (QToolButton* button : dialog.findChildren<QToolButton*>())
        if (button->defaultAction() && button->defaultAction()->text() == "保存[&S]")
            QTest::mouseClick(button, Qt::LeftButton);
    ui->verify();
    EXPECT_EQ(text("select SZM from GG_HZ where HZ='丂'"), "K");
    EXPECT_EQ(initials(), "KS");
}

// The navigator's "+" leaves the keys with the grid: what is typed next goes into the new row,
// whatever had the focus before.
TEST_P(Characters, KeysTypedAfterThePlusButtonGoIntoTheNewRow)
{
    masterdata::TFormZL_PY dialog(*module);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QToolButton* plus = nullptr;
    for (QToolButton* button : dialog.findChildren<QToolButton*>())
        if (button->defaultAction() && button->defaultAction()->text() == "+")
            plus = button;
    ASSERT_NE(plus, nullptr);
    auto* elsewhere = new QLineEdit(&dialog);  // say, a filter box
    elsewhere->show();
    // The focus starts outside the grid, so that the click itself has to move it there.
    elsewhere->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), elsewhere);
    QTest::mouseClick(plus, Qt::LeftButton);
    ui::DataGrid& grid = dialog.panel().grid();
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    QTest::keyClicks(&grid, "Q");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(grid.isAncestorOf(editor));
    EXPECT_EQ(editor->text(), "Q");
    // Grid and dataset must agree on the current row, or the typing would land in another one.
    EXPECT_EQ(grid.currentIndex().row(), dialog.panel().rules().rows().currentRow());
    // Escape drops the editor's text and cancel() the new row, so the dialog ends without pending
    // changes.
    QTest::keyClick(editor, Qt::Key_Escape);
    dialog.panel().rules().rows().cancel();
}

MASTERDATA_ON_BOTH_ENGINES(Characters);

}  // namespace
