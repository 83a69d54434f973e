/*
 * Checks the Chinese button texts, the font substitution and the style sheets, all of which act on
 * the whole application. What a test installs on qApp it takes off again at its end, except for
 * the font substitutions, which stay.
 */
#include "shell/ChineseUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

TEST(ChineseUi, StandardButtonsSpeakChinese)
{
    QTranslator* translator = shell::installChineseTranslations(*qApp);
    ASSERT_NE(translator, nullptr);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    EXPECT_TRUE(box.button(QMessageBox::Ok)->text().startsWith(QStringLiteral("确定")));
    // The translator comes off the application before it is deleted, so later tests see
    // untranslated buttons.
    QApplication::removeTranslator(translator);
    delete translator;
}

TEST(ChineseUi, WindowsFontNamesFallOnCjkFonts)
{
    shell::substituteChineseFonts();
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("宋体"))).family(),
              QStringLiteral("Noto Serif CJK SC"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("黑体"))).family(),
              QStringLiteral("Noto Sans CJK SC"));
    EXPECT_NE(shell::skinStyleSheet(1), shell::skinStyleSheet(2));
    // A skin number without a sheet of its own, here 7, gets the sheet of skin 2.
    EXPECT_EQ(shell::skinStyleSheet(7), shell::skinStyleSheet(2));
}

TEST(ChineseUi, PasswordsShowAsStars)
{
    // The star comes from the style sheet, so the sheet must be set before displayText is read.
    qApp->setStyleSheet(shell::skinStyleSheet(2));
    QLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText(QStringLiteral("ab1"));
    EXPECT_EQ(password.displayText(), QStringLiteral("***"));
    qApp->setStyleSheet(QString());
}

}  // namespace
