/*
 * Checks the shell's command tables as plain data, creating no window. One test walks the whole
 * command table for consistent parents, names, window classes and start page codes, one looks up
 * chosen items and follows the toolbar buttons to theirs, and one pins the items marked as having
 * no item test. Lookups are compared by pointer, so both finders must return the same table entry.
 */
#include "shell/MenuCommands.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using shell::CommandMode;

TEST(MenuCommands, EveryItemSitsInAKnownMenuUnderAUniqueName)
{
    // Grows while the commands are walked, so a parent must be a top menu or a submenu listed
    // earlier in the table.
    QSet<QString> menus;
    for (const shell::TopMenu& top : shell::topMenus())
        menus.insert(top.name);
    QSet<QString> names;
    QSet<int> codes;
    for (const shell::MenuCommand& command : shell::menuCommands()) {
        EXPECT_TRUE(menus.contains(command.parent)) << command.name.toStdString();
        // A separator still needs a known parent, but its name may repeat.
        if (command.mode == CommandMode::Separator)
            continue;
        EXPECT_FALSE(names.contains(command.name)) << command.name.toStdString();
        names.insert(command.name);
        if (command.mode == CommandMode::Submenu)
            menus.insert(command.name);  // its items come after it
        // Compared both ways below: a window mode without a TForm class fails, and so does a TForm
        // class on any other mode.
        const bool opensWindow = command.mode == CommandMode::Mdi ||
                                 command.mode == CommandMode::Modal ||
                                 command.mode == CommandMode::ModalOwned;
        EXPECT_EQ(opensWindow, command.windowClass.startsWith("TForm"))
            << command.name.toStdString();
        // Codes are unique over the whole table, though one command may hold several, as JS_SKD
        // does with 4101 and 2203.
        for (int code : command.startPageCodes) {
            EXPECT_FALSE(codes.contains(code)) << code;
            codes.insert(code);
        }
    }
}

TEST(MenuCommands, ToolbarShortcutsAndStartPageCodesReachTheirItems)
{
    struct Case {
        const char* item;
        const char* toolbar;
        const char* shortcut;
        int code;
    };
    const Case cases[] = {
        {"CG_RKD", "TB_RKD", "Ctrl+Alt+R", 1102},
        {"XS_XSD", "TB_XSD", "Ctrl+Alt+C", 2102},
        {"XS_THD", "", "Ctrl+Alt+T", 2201},
        {"KC_DBD", "TB_DB", "Ctrl+Alt+D", 3101},
        {"XT_LockScreen", "", "Ctrl+Alt+L", 0},
        {"KC_KCCX", "TB_KCCX", "", 9902},
        {"ZW_KMYEB", "TB_KMYEB", "", 6804},
        {"ZL_SPZL", "TB_SPZL", "", 9302},
        {"FZ_HY", "TB_HY", "", 7201},
        {"XT_JK", "TB_JK", "", 8203},
        {"JS_SKD", "", "", 4101},
        {"FZ_SendSMS", "", "", 9999},
    };
    for (const Case& c : cases) {
        const shell::MenuCommand* command = shell::findMenuCommand(c.item);
        ASSERT_NE(command, nullptr) << c.item;
        EXPECT_EQ(command->toolbar, QString(c.toolbar)) << c.item;
        EXPECT_EQ(command->shortcut, QString(c.shortcut)) << c.item;
        // A code of 0 in the table above skips this lookup.
        if (c.code) {
            EXPECT_EQ(shell::findCommandByStartPageCode(c.code), command) << c.code;
        }
    }
    EXPECT_EQ(shell::findCommandByStartPageCode(2203), shell::findMenuCommand("JS_SKD"));
    EXPECT_EQ(shell::findCommandByStartPageCode(1234), nullptr);

    // Every toolbar button but the exit runs an item that names it back.
    for (const shell::ToolbarButton& button : shell::toolbarButtons()) {
        if (button.name == "TB_Exit") {
            EXPECT_TRUE(button.command.isEmpty());
            continue;
        }
        const shell::MenuCommand* command = shell::findMenuCommand(button.command);
        ASSERT_NE(command, nullptr) << button.name.toStdString();
        EXPECT_EQ(command->toolbar, button.name);
    }
    // The loop would not notice a missing button, so the count is pinned too.
    EXPECT_EQ(shell::toolbarButtons().size(), 14);
}

TEST(MenuCommands, CommandsWithoutItemTest)
{
    QStringList untested;
    for (const shell::MenuCommand& command : shell::menuCommands())
        if (!command.itemTest)
            untested << command.name;
    // Compared in table order.
    EXPECT_EQ(untested, (QStringList{"XT_PrinterSetup", "XT_Protect", "FZ_JSQ", "Help_Help",
                                     "Help_OperationGuide", "Help_Rjyl", "Help_About"}));
}

}  // namespace
