/*
 * Translates between Qt key codes and the Windows virtual-key codes kept in GG_KEY_HOT, and finds
 * the action bound to a key press. OpenHotKeys has to fill the dataset for a window first;
 * VirtualKeyOf then supplies the code of a pressed key, and FindHotKey pairs it with ModifierValue
 * to find the row. QtKeyOf goes the other way. Both directions read the same two constant tables,
 * so an entry changed there can affect both.
 */
#include "datamodule/HotKeys.h"

#include "platform/data/Dataset.h"
#include "platform/db/LikePattern.h"

#include <QHash>

namespace dm {

namespace {

// Several Qt keys may share one code, such as Tab and Backtab on 0x09, so QtKeyOf has to choose
// between them. Letters, plain digits and function keys are absent because VirtualKeyOf computes
// them.
const QHash<int, int>& namedKeys()
{
    static const QHash<int, int> keys = {
        {Qt::Key_Backspace, 0x08},
        {Qt::Key_Tab, 0x09},
        {Qt::Key_Backtab, 0x09},
        {Qt::Key_Clear, 0x0C},
        {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},
        {Qt::Key_Shift, 0x10},
        {Qt::Key_Control, 0x11},
        {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},
        {Qt::Key_CapsLock, 0x14},
        {Qt::Key_Escape, 0x1B},
        {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, 0x23},
        {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28},
        {Qt::Key_Print, 0x2C},
        {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E},
        {Qt::Key_Help, 0x2F},
        {Qt::Key_Meta, 0x5B},
        {Qt::Key_Menu, 0x5D},
        {Qt::Key_NumLock, 0x90},
        {Qt::Key_ScrollLock, 0x91},
        // The symbol keys of a US layout, unshifted and shifted.
        {Qt::Key_Semicolon, 0xBA},
        {Qt::Key_Colon, 0xBA},
        {Qt::Key_Equal, 0xBB},
        {Qt::Key_Plus, 0xBB},
        {Qt::Key_Comma, 0xBC},
        {Qt::Key_Less, 0xBC},
        {Qt::Key_Minus, 0xBD},
        {Qt::Key_Underscore, 0xBD},
        {Qt::Key_Period, 0xBE},
        {Qt::Key_Greater, 0xBE},
        {Qt::Key_Slash, 0xBF},
        {Qt::Key_Question, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0},
        {Qt::Key_AsciiTilde, 0xC0},
        {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB},
        {Qt::Key_Backslash, 0xDC},
        {Qt::Key_Bar, 0xDC},
        {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_BraceRight, 0xDD},
        {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_QuoteDbl, 0xDE},
        // Shifted digits.
        {Qt::Key_Exclam, '1'},
        {Qt::Key_At, '2'},
        {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'},
        {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},
        {Qt::Key_Asterisk, '8'},
        {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'},
    };
    return keys;
}

// Keys whose code differs on the numeric pad: '+' is 0x6B here but 0xBB in namedKeys. Enter is
// 0x0D in both.
const QHash<int, int>& keypadKeys()
{
    static const QHash<int, int> keys = {
        {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
        {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F}, {Qt::Key_Enter, 0x0D},
    };
    return keys;
}

}  // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // This has to come first: keypad 5 and the main 5 have the same Qt key, and the modifier bit
    // alone separates 0x65 from 0x35. Keypad keys not matched here, such as Home, fall through to
    // the steps below.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 0x60 + (qtKey - Qt::Key_0);
        if (const auto found = keypadKeys().constFind(qtKey); found != keypadKeys().cend())
            return found.value();
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // Qt's codes of letters and digits are their ASCII capitals, as Windows'
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    return namedKeys().value(qtKey, 0);
}

int QtKeyOf(int virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    // The keypad origin is lost: 0x65 gives Key_5, which VirtualKeyOf turns back into 0x65 only
    // with the keypad modifier.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return Qt::Key_0 + (virtualKey - 0x60);
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return Qt::Key_F1 + (virtualKey - 0x70);
    // 0x0D is left to the reverse table, which answers Return; the keypad table would answer
    // Enter.
    if (const int key = keypadKeys().key(virtualKey, 0); key != 0 && virtualKey != 0x0D)
        return key;
    // The symbol keys of a US layout by their unshifted character.
    static const QHash<int, int> symbols = {
        {0xBA, Qt::Key_Semicolon},   {0xBB, Qt::Key_Equal},       {0xBC, Qt::Key_Comma},
        {0xBD, Qt::Key_Minus},       {0xBE, Qt::Key_Period},      {0xBF, Qt::Key_Slash},
        {0xC0, Qt::Key_QuoteLeft},   {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash},
        {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe}};
    // Asked before the reverse table, whose lowest-key rule would pick the shifted character:
    // Colon (0x3A) instead of Semicolon (0x3B) for 0xBA.
    if (const int key = symbols.value(virtualKey, 0))
        return key;
    // Otherwise the lowest Qt key of the table with the code (Return before Enter).
    static const QHash<int, int> keys = [] {
        QHash<int, int> reverse;
        // QHash iterates in no fixed order, so the comparison is what makes the choice repeatable.
        for (auto it = namedKeys().cbegin(); it != namedKeys().cend(); ++it)
            if (!reverse.contains(it.value()) || it.key() < reverse.value(it.value()))
                reverse.insert(it.value(), it.key());
        return reverse;
    }();
    return keys.value(virtualKey, 0);
}

int ModifierValue(Qt::KeyboardModifiers modifiers)
{
    // Other modifier bits, the keypad one included, add nothing, so Ctrl+Shift gives 6 on the
    // keypad too.
    int value = 0;
    if (modifiers & Qt::AltModifier)
        value += AltValue;
    if (modifiers & Qt::ControlModifier)
        value += CtrlValue;
    if (modifiers & Qt::ShiftModifier)
        value += ShiftValue;
    return value;
}

void OpenHotKeys(const QString& windowCode, data::Dataset& query)
{
    query.close();
    // A code in RANGE is found only with a comma after it, the last one included. It is escaped so
    // that a % or _ in it stands for itself.
    query.setSql(QStringLiteral("select XH,MOD_VALUE,KEY_VALUE from GG_KEY_HOT where KEY_VALUE "
                                "is not null and ") +
                     db::likeEscaped(QStringLiteral("RANGE")) +
                     QStringLiteral(" order by MOD_VALUE,KEY_VALUE"),
                 {u'%' + db::escapedForLike(windowCode) + QStringLiteral(",%")});
    query.open();
}

int FindHotKey(int virtualKey, Qt::KeyboardModifiers shiftState, const data::Dataset& query)
{
    // Zero is VirtualKeyOf's answer for a key without a code, so it is never looked up.
    if (!query.isOpen() || virtualKey == 0)
        return 0;
    return query
        .lookup(QStringLiteral("MOD_VALUE;KEY_VALUE"), {ModifierValue(shiftState), virtualKey},
                QStringLiteral("XH"))
        .toInt();
}

}  // namespace dm
