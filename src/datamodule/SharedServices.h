#pragma once

#include "platform/prompts/Prompter.h"
#include "platform/system/Files.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace dm {

// A modal message box through the installed prompter; answers the button pressed. Without a
// default button the box's first button is the default.
ui::Button ShowMessageBox(const QString& text, const QString& caption, int buttons = ui::Ok,
                          ui::Icon icon = ui::Icon::Information,
                          ui::Button defaultButton = ui::NoButton);
// The same with the text `text` + "原因：" + `reason`.
ui::Button ShowFailureBox(const QString& text, const QString& reason, int buttons = ui::Ok,
                          const QString& caption = QStringLiteral("提示："),
                          ui::Icon icon = ui::Icon::Warning);

// " where " + the trimmed condition without a leading "and" (any letter case; the blank after
// it stays). An empty condition leaves `clause` untouched.
void MakeWhereClause(const QString& condition, QString& clause);

// "yyyyMMdd".
QString FormatDateText(const QDate& date);

// sys::padToGbkWidth with alignment "L" (left) or any other (right): pads or cuts to `width`
// GBK bytes, never inside a character.
QString PadText(const QString& text, int width, const QString& alignment);

// The reversible scramble of remembered login passwords: each GBK byte of `text` combined by
// exclusive or with its 1-based position (modulo 256), appended to `result`. Mode 0 scrambles
// and gives the bytes one character each (U+0000..U+00FF), since they are seldom GBK text;
// mode 1 takes such a text (or one stored by older versions as GBK) back to the original.
// Any other mode does nothing. It hides, it does not protect.
void ScrambleText(const QString& text, int mode, QString& result);

// Copies `source` to `target` when the target does not exist yet: true when it copied, false
// when the target was already there. Throws sys::Error when the copy fails.
bool CopyFileIfAbsent(const QString& source, const QString& target);

// A file's time in local time, cut to the two-second steps of old file dates;
// sys::zeroDateTime() when the file does not exist.
QDateTime GetFileDateTime(const QString& path, sys::FileTime kind);

// Writes the resource ":/<type>/<name>" embedded in the program to `filePath`, replacing the
// file. False on any error (missing resource, folder not writable); never throws.
bool ExtractResourceToFile(const QString& type, const QString& name, const QString& filePath);

}  // namespace dm
