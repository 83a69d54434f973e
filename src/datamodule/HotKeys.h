#pragma once

#include <QString>
#include <Qt>

namespace data {
class Dataset;
}

namespace dm {

// Modifier values of GG_KEY_HOT.MOD_VALUE.
inline constexpr int AltValue = 1;
inline constexpr int CtrlValue = 2;
inline constexpr int ShiftValue = 4;

// The Windows virtual-key code GG_KEY_HOT stores for a Qt key (Qt::Key_F5 gives 0x74, letters
// their capital, keypad keys the numeric-pad codes when `modifiers` has the keypad bit);
// 0 for keys Windows has no code for. Shifted symbols give the code of their key on a US
// layout ('!' is the key of '1').
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = {});
// The Qt key of a Windows virtual-key code (the unshifted key of a symbol, digits for the
// numeric pad); 0 for codes without one.
int QtKeyOf(int virtualKey);
// Alt 1 + Ctrl 2 + Shift 4 of the modifiers.
int ModifierValue(Qt::KeyboardModifiers modifiers);

// (Re)opens `query` on the hot keys defined for a window code: XH, MOD_VALUE and KEY_VALUE of
// the GG_KEY_HOT rows whose RANGE lists the code. Database errors propagate.
void OpenHotKeys(const QString& windowCode, data::Dataset& query);
// The action code (XH) of the hot key with this virtual-key code and modifiers; 0 when none
// or when the query is not open.
int FindHotKey(int virtualKey, Qt::KeyboardModifiers shiftState, const data::Dataset& query);

}  // namespace dm
