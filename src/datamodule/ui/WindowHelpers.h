#pragma once

#include <QString>

class QComboBox;
class QDate;
class QDateEdit;

namespace dm {

// Fills a report window's period list with the presets, "时段选择" first and selected, all of
// them dropping down at once.
void FillPeriodCombo(QComboBox& combo);

// Sets the two date pickers to the range of a preset relative to `workDate`; "时段选择" and
// unknown texts leave them as they are.
void ApplyPeriod(const QString& preset, QDateEdit& from, QDateEdit& to, const QDate& workDate);
// The same relative to the session's WorkDate.
void ApplyPeriod(const QString& preset, QDateEdit& from, QDateEdit& to);

// Presses up to four keys (Windows virtual-key codes, 0 for none) in order and releases them in
// the same order, to the widget with the keyboard focus: Shift, Ctrl and Alt hold their modifier
// for the keys after them (SendKeys(0x11, 0x09) is Ctrl+Tab). Nothing happens without a focus.
void SendKeys(int key1, int key2 = 0, int key3 = 0, int key4 = 0);

}  // namespace dm
