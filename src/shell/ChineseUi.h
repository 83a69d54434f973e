#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QTranslator;

namespace shell {

// Loads Qt's own zh_CN translations (qtbase: 是/否/确定/取消 of the standard buttons) into the
// application and answers the translator, owned by the application. Null when the translation
// file is not installed; the program then runs with English button texts.
QTranslator* installChineseTranslations(QApplication& application);

// Maps the Windows font names the windows ask for ("宋体", "黑体" and their Latin names) onto
// the installed Noto CJK families, so Chinese text is drawn with a real CJK font.
void substituteChineseFonts();
// The families "宋体" is drawn with, in order of preference.
QStringList chineseFontFamilies(const QString& windowsFamily);

// The icon theme of the program (installed with its packages) and the one call that makes it
// the program's own; false when the theme is not installed (the buttons then fall back to the
// style's pictures).
inline constexpr const char* ProgramIconTheme = "breeze";
bool useProgramIconTheme();

// The style sheet of the skin chosen by SoftType (1 or 2; anything else gets skin 2).
QString skinStyleSheet(int softType);

// The icon theme, the fonts, the application font "宋体" and the skin (the start-up loads the
// translations itself, before its first box).
void applyChineseUi(QApplication& application, int softType);

}  // namespace shell
