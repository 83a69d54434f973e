/*
 * Checks how a key press becomes an action number. Qt keys are translated to Windows virtual key
 * codes and modifiers to a sum, the two forms in which GG_KEY_HOT stores a hot key. OpenHotKeys
 * first loads the rows of one window into a dataset, and FindHotKey then searches that dataset for
 * the code and modifiers, giving 0 when nothing matches. The table tests run once per available
 * engine.
 */
#include "datamodule/HotKeys.h"
#include "platform/data/Dataset.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

namespace {

// Letters and digits have their ASCII codes, and keypad digits start at 0x60, so keypad 9 is 0x69.
// The result names the key and not the character: Shift+1 arrives as an exclamation mark but must
// give the code of 1. The keypad modifier tells the two plus keys apart, 0x6B and 0xBB. Keys
// without a translation give 0.
TEST(HotKeyCodes, QtKeysGiveTheWindowsVirtualKeyCodes)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    } cases[] = {
        {Qt::Key_F5, {}, 0x74},
        {Qt::Key_F1, {}, 0x70},
        {Qt::Key_F12, Qt::ControlModifier, 0x7B},
        {Qt::Key_A, {}, 0x41},
        {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
        {Qt::Key_0, {}, 0x30},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x31},  // Shift+1
        {Qt::Key_0, Qt::KeypadModifier, 0x60},
        {Qt::Key_9, Qt::KeypadModifier, 0x69},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},  // Shift+= on the main keys
        {Qt::Key_Minus, {}, 0xBD},
        {Qt::Key_Return, {}, 0x0D},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Escape, {}, 0x1B},
        {Qt::Key_Delete, {}, 0x2E},
        {Qt::Key_Insert, {}, 0x2D},
        {Qt::Key_PageDown, {}, 0x22},
        {Qt::Key_Down, {}, 0x28},
        {Qt::Key_Space, {}, 0x20},
        {Qt::Key_Slash, {}, 0xBF},
        {Qt::Key_unknown, {}, 0},
        {Qt::Key_VolumeUp, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm::VirtualKeyOf(c.key, c.modifiers), c.virtualKey) << std::hex << c.key;
}

TEST(HotKeyCodes, ModifierValueSumsAltCtrlShift)
{
    // Alt counts 1, Ctrl 2 and Shift 4, so Ctrl+Shift is 2 + 4 = 6. Keypad and Meta add nothing.
    const struct {
        Qt::KeyboardModifiers modifiers;
        int value;
    } cases[] = {
        {{}, 0},
        {Qt::AltModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::ShiftModifier, 4},
        {Qt::ControlModifier | Qt::ShiftModifier, 6},
        {Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, 7},
        {Qt::KeypadModifier | Qt::MetaModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm::ModifierValue(c.modifiers), c.value) << c.modifiers.toInt();
}

class HotKeyTable : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        const struct {
            int action;
            // The codes of the windows the key works in, each followed by a comma.
            const char* range;
            QVariant modifiers;
            // A QVariant, so that one row can store a null key.
            QVariant key;
        } rows[] = {
            {5, "XSD,CGD,", 2, 0x74},     // Ctrl+F5
            {7, "XSD,", 6, 'S'},          // Ctrl+Shift+S
            {8, "XSD,", 0, 0x77},         // F8
            {9, "CGD,", 2, 0x75},         // Ctrl+F6, another window only
            {11, "XSD,", 0, QVariant()},  // defined without a key
            {12, "FormZLxSP,", 0, 0x78},  // "_" of a window code is no wildcard
        };
        for (const auto& row : rows)
            fixture->accountSet().exec(
                QStringLiteral("insert into GG_KEY_HOT(XH,ITEM,MOD_VALUE,KEY_VALUE,RANGE) "
                               "values(?,?,?,?,?)"),
                {row.action, QStringLiteral("命令"), row.modifiers, row.key,
                 QString::fromUtf8(row.range)});
    }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
};

TEST_P(HotKeyTable, FindsTheActionOfTheWindowsKeys)
{
    data::Dataset keys(fixture->accountSet());
    dm::OpenHotKeys(QStringLiteral("XSD"), keys);
    // Four rows name XSD, but action 11 has no key and is left out.
    EXPECT_EQ(keys.recordCount(), 3);

    // The modifiers must match exactly: Ctrl+S doesn't find the Ctrl+Shift+S action, and F5 alone
    // doesn't find Ctrl+F5. The keypad flag counts as no modifier, so F8 is found with it.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int action;
    } cases[] = {
        {0x74, Qt::ControlModifier, 5},
        {'S', Qt::ControlModifier | Qt::ShiftModifier, 7},
        {'S', Qt::ControlModifier, 0},
        {0x77, {}, 8},
        {0x77, Qt::KeypadModifier, 8},
        {0x77, Qt::AltModifier, 0},
        {0x74, {}, 0},
        {0x75, Qt::ControlModifier, 0},  // belongs to CGD
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm::FindHotKey(c.key, c.modifiers, keys), c.action) << c.key;

    // The same dataset is opened again for another window, and the rows of the last one must be
    // gone.
    dm::OpenHotKeys(QStringLiteral("FormZL_SP"), keys);
    EXPECT_EQ(keys.recordCount(), 0);

    // Action 5 names both windows and is found here too; F8 belongs to XSD only.
    dm::OpenHotKeys(QStringLiteral("CGD"), keys);
    EXPECT_EQ(dm::FindHotKey(0x75, Qt::ControlModifier, keys), 9);
    EXPECT_EQ(dm::FindHotKey(0x74, Qt::ControlModifier, keys), 5);
    EXPECT_EQ(dm::FindHotKey(0x77, {}, keys), 0);

    // A closed dataset is no error and finds nothing.
    keys.close();
    EXPECT_EQ(dm::FindHotKey(0x74, Qt::ControlModifier, keys), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, HotKeyTable, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
