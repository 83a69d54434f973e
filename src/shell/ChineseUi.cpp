/*
 * Gives the application its Chinese texts, fonts, icons and skin colours. applyChineseUi sets up
 * the icon theme, the font substitutes, the default font and the style sheet in that order; the
 * translations are not part of it and need their own call to installChineseTranslations.
 */
#include "shell/ChineseUi.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shell {

QTranslator* installChineseTranslations(QApplication& application)
{
    // Parented to the application: it must live as long as the texts are translated.
    auto* translator = new QTranslator(&application);
    // Looks in Qt's translations folder for a name built from "qtbase", "_" and the locale, such
    // as qtbase_zh_CN. On failure nothing is installed and the caller gets null.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QApplication::installTranslator(translator);
    return translator;
}

QStringList chineseFontFamilies(const QString& windowsFamily)
{
    // Only the two names of this serif face ask for a serif substitute; any other family gets the
    // sans fonts.
    const bool serif = windowsFamily == QStringLiteral("宋体") ||
                       windowsFamily.compare(QStringLiteral("SimSun"), Qt::CaseInsensitive) == 0;
    QStringList wanted =
        serif ? QStringList{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")}
              : QStringList{QStringLiteral("Noto Sans CJK SC")};
    wanted << QStringLiteral("Droid Sans Fallback") << QStringLiteral("WenQuanYi Micro Hei");
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    // Walks the wanted list, not the installed one, so the result keeps the order of preference;
    // it is empty when none is installed.
    for (const QString& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive))
            families << family;
    return families;
}

void substituteChineseFonts()
{
    // Both the Chinese and the Latin name are entered, because Qt looks substitutes up by the
    // family name requested.
    for (const QString& family : {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                  QStringLiteral("黑体"), QStringLiteral("SimHei")}) {
        const QStringList families = chineseFontFamilies(family);
        if (!families.isEmpty())
            QFont::insertSubstitutions(family, families);
    }
}

QString skinStyleSheet(int softType)
{
    // Skin 1 is the blue one of the first brand, skin 2 the green one.
    const bool blue = softType == 1;
    const QString accent = blue ? QStringLiteral("#2b5797") : QStringLiteral("#2f7d5b");
    const QString light = blue ? QStringLiteral("#dce6f4") : QStringLiteral("#dcefe4");
    const QString hover = blue ? QStringLiteral("#b9cde9") : QStringLiteral("#b7dec8");
    // %1 is the accent for borders and the selected tab, %2 the light background, %3 the highlight
    // under the pointer or selection. A new rule must keep to these three numbers.
    return QStringLiteral(
               "QMenuBar { background: %2; }"
               "QMenuBar::item { padding: 3px 8px; background: transparent; }"
               "QMenuBar::item:selected { background: %3; }"
               "QMenu { background: #ffffff; border: 1px solid %1; }"
               "QMenu::item { padding: 3px 24px 3px 20px; }"
               "QMenu::item:selected { background: %3; color: #000000; }"
               "QMenu::item:disabled { color: #9a9a9a; }"
               "QMenu::separator { height: 1px; background: %2; margin: 2px 6px; }"
               "QToolBar { background: %2; border: none; spacing: 2px; }"
               "QToolButton:hover { background: %3; }"
               "QTabBar::tab { background: %2; border: 1px solid %1; padding: 3px 10px; "
               "margin-right: 1px; }"
               "QTabBar::tab:selected { background: %1; color: #ffffff; }"
               "QStatusBar { background: %2; }"
               "QStatusBar QLabel { padding: 0 4px; }"
               "#TopPanel { background: %2; border-bottom: 1px solid %1; }"
               // Typed passwords show as "*", as the shop knows them, not as the style's dots.
               "QLineEdit { lineedit-password-character: 42; }")
        .arg(accent, light, hover);
}

bool useProgramIconTheme()
{
    // The theme comes with the program's packages, so the buttons look the same on every
    // desktop; the system's icon folders are searched for it.
    QStringList paths = QIcon::themeSearchPaths();
    // Folders are appended, so paths Qt already searches keep precedence, and none is listed
    // twice.
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons))
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QLatin1String(ProgramIconTheme));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    // One common icon serves as the probe for whether icons can be found; applyChineseUi carries
    // on whatever the answer.
    return QIcon::hasThemeIcon(QStringLiteral("document-print"));
}

void applyChineseUi(QApplication& application, int softType)
{
    useProgramIconTheme();
    substituteChineseFonts();
    QFont font(QStringLiteral("宋体"));
    // Set in pixels, not points, so the text size does not follow the screen's dots per inch.
    font.setPixelSize(12);
    QApplication::setFont(font);
    application.setStyleSheet(skinStyleSheet(softType));
}

}  // namespace shell
