#include "accountsets/TFormZT_Setup.h"
#include "accountsets/ZTSetupFixture.h"
#include "platform/ui/QtDialogRunner.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using accountsets::TFormZT_Setup;
using accountsets::ZTSetupGridModel;

namespace {

template <class Widget>
Widget* child(QWidget& window, const char* name)
{
    auto* w = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void click(QWidget& window, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(window, button), Qt::LeftButton);
}

// Chinese arrives from the input method as committed text.
void typeChinese(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

QString visiblePageText(QTabWidget* pages)
{
    return pages->tabText(pages->currentIndex());
}

TEST(ZTSetupWindow, ANewRowBecomesADemoAccountSetThroughTheButton)
{
    ztsetup::Home home;
    TFormZT_Setup window(*home.module, nullptr);
    window.show();
    QApplication::setActiveWindow(&window);
    auto* grid = child<QTableView>(window, "DBGridEh1");
    auto* pages = child<QTabWidget>(window, "PageControl1");
    auto* publicButton = child<QPushButton>(window, "btPublic");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("帐套管理(配置)"));
    EXPECT_EQ(grid->model()->rowCount(), 0);

    // + adds a row and opens its name for typing; Enter writes it to the directory.
    click(window, "btAdd");
    ASSERT_EQ(window.currentRow(), 0);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    typeChinese(editor, QStringLiteral("门市部"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid commits its editor after the key
    EXPECT_TRUE(home.rules->directory().find(QStringLiteral("门市部")));
    EXPECT_EQ(visiblePageText(pages), QStringLiteral("请配置[门市部]数据库"));

    // Ticking PostgreSQL shows its page; ticking SQLite brings the file page back.
    ZTSetupGridModel& model = window.model();
    model.setData(model.index(0, ZTSetupGridModel::PostgreSQL), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(child<QLineEdit>(window, "Edit_DBName2")->isVisible());
    EXPECT_EQ(publicButton->text(), QStringLiteral("清除数据库日志"));
    model.setData(model.index(0, ZTSetupGridModel::SQLite), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(publicButton->text(), QStringLiteral("压缩修复数据库"));

    // The file name typed on the page; Enter moves on instead of pressing a button.
    auto* file = child<QLineEdit>(window, "Edit_DBName1");
    file->setFocus();
    file->selectAll();
    QTest::keyClicks(file, "shop");
    QTest::keyClick(file, Qt::Key_Return);
    EXPECT_FALSE(file->hasFocus());

    test::ScriptedUi ui;
    ui.prompter().expectMessage("创建演示数据库成功！", ui::Ok, QStringLiteral("提示："));
    click(window, "btDemo");
    ui.verify();

    const auto row = home.rules->directory().find(QStringLiteral("门市部"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->DBName1, QStringLiteral("shop"));
    EXPECT_EQ(row->DBType, 0);
    EXPECT_TRUE(QFileInfo::exists(home.file("data/shop.db")));
    EXPECT_EQ(home.count("BM_SP"), 2);
}

TEST(ZTSetupWindow, RowsKeepTheirDirectoryRules)
{
    ztsetup::Home home;
    for (const char* name : {"总店", "一分店", "二分店"}) {
        accountsets::AccountSetRow row = home.rules->newRow();
        row.MC = QString::fromUtf8(name);
        home.rules->directory().save(row);
    }
    TFormZT_Setup window(*home.module, nullptr);
    window.show();
    ZTSetupGridModel& model = window.model();
    ASSERT_EQ(model.count(), 3);

    // One default row at most; a name already used is refused and not written.
    model.setData(model.index(0, ZTSetupGridModel::Default), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(2, ZTSetupGridModel::Default), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model.data(model.index(0, ZTSetupGridModel::Default), Qt::CheckStateRole),
              Qt::Unchecked);
    EXPECT_EQ(home.rules->directory().find(QStringLiteral("总店"))->Default, 0);
    EXPECT_EQ(home.rules->directory().find(QStringLiteral("二分店"))->Default, 1);
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage("帐套[总店]已存在！");
        model.setData(model.index(1, ZTSetupGridModel::MC), QStringLiteral("总店"), Qt::EditRole);
    }
    EXPECT_TRUE(home.rules->directory().find(QStringLiteral("一分店")));

    // - removes the directory entry only; the others are numbered 1..n again.
    window.setCurrentRow(0);
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining("删除帐套[总店]吗?", ui::Yes);
    click(window, "btDelete");
    ui.verify();
    const auto rows = home.rules->directory().rowsByPosition();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).XH, 2);
    EXPECT_EQ(model.data(model.index(1, ZTSetupGridModel::XH), Qt::DisplayRole), 2);
    EXPECT_EQ(model.data(model.index(1, ZTSetupGridModel::RQ), Qt::DisplayRole),
              QDate::currentDate().toString("yyyy/MM/dd"));
}

// The creation date orders the account sets: it is taken as a clerk types it, and a text that
// is no date is told, not dropped unseen.
TEST(ZTSetupWindow, TheCreationDateIsTakenInTheFormsAClerkTypes)
{
    ztsetup::Home home;
    accountsets::AccountSetRow row = home.rules->newRow();
    row.MC = QStringLiteral("总店");
    home.rules->directory().save(row);
    TFormZT_Setup window(*home.module, nullptr);
    ZTSetupGridModel& model = window.model();
    const QModelIndex date = model.index(0, ZTSetupGridModel::RQ);
    const struct {
        const char* typed;
        QDate stored;
    } cases[] = {
        {"2025/03/01", QDate(2025, 3, 1)},
        {"2025-3-2", QDate(2025, 3, 2)},
        {"2025-03-03", QDate(2025, 3, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(model.setData(date, QString::fromLatin1(c.typed), Qt::EditRole));
        EXPECT_EQ(home.rules->directory().find(QStringLiteral("总店"))->RQ, c.stored);
    }
    test::ScriptedUi ui;
    ui.prompter().expectMessage("[建帐日期]的值[2025/02/30]不是合法的日期！");
    EXPECT_FALSE(model.setData(date, QStringLiteral("2025/02/30"), Qt::EditRole));
    ui.verify();
    EXPECT_EQ(home.rules->directory().find(QStringLiteral("总店"))->RQ, QDate(2025, 3, 3));
}

// The window closed with a file name typed in its focused box: the box's leaving writes nothing
// through rules already gone, and the directory keeps the row as it was.
TEST(ZTSetupWindow, ClosedWithAFileTypedItWritesNothing)
{
    ztsetup::Home home;
    accountsets::AccountSetRow row = home.rules->newRow();
    row.MC = QStringLiteral("书店");
    home.rules->directory().save(row);
    const QString file = home.rules->directory().find(QStringLiteral("书店"))->DBName1;
    auto window = std::make_unique<TFormZT_Setup>(*home.module, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->setCurrentRow(0);
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edit_DBName1"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, "x");
    window.reset();
    EXPECT_EQ(home.rules->directory().find(QStringLiteral("书店"))->DBName1, file);
}

// A secrets file that cannot be written: a typed server password is refused with the reason and
// the directory keeps the row; rows without a password are still written, and the window closes.
TEST(ZTSetupWindow, ASecretsFileThatCannotBeWrittenIsToldAndTheWindowStillCloses)
{
    ztsetup::Home home;
    accountsets::AccountSetRow shop = home.row(db::DatabaseKind::SQLite, QStringLiteral("书店"));
    home.rules->directory().save(shop);
    accountsets::AccountSetRow server = home.rules->newRow();
    server.MC = QStringLiteral("总店");
    server.DBType = 1;
    server.UserPass = QStringLiteral("old");
    home.rules->directory().save(server);
    // A folder where the secrets file should be: it can be neither read nor written.
    const QString secrets = home.file("secrets.json");
    ASSERT_TRUE(QFile::remove(secrets));
    ASSERT_TRUE(QDir().mkpath(secrets + "/x"));

    auto window = std::make_unique<TFormZT_Setup>(*home.module, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ZTSetupGridModel& model = window->model();
    {
        test::ScriptedUi ui;
        model.setData(model.index(0, ZTSetupGridModel::Detail), QStringLiteral("门市"),
                      Qt::EditRole);
        ui.verify();
    }
    EXPECT_EQ(home.rules->directory().find(QStringLiteral("书店"))->Detail,
              QStringLiteral("门市"));

    window->setCurrentRow(1);
    auto* password = child<QLineEdit>(*window, "Edit_UserPass");
    auto* timeout = child<QSpinBox>(*window, "Edit_TimeOut");
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("保存帐套失败！原因：密码文件%1无法写入")
                                    .arg(QDir::toNativeSeparators(secrets)));
    password->setFocus();
    QTest::keyClicks(password, "new");
    timeout->setFocus();
    ui.verify();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    window.reset();
    EXPECT_TRUE(home.rules->directory().find(QStringLiteral("总店")));
}

TEST(ZTSetupWindow, ButtonsWhoseWindowsAreMissingSaySo)
{
    ztsetup::Home home;
    accountsets::AccountSetRow row = home.rules->newRow();
    row.MC = QStringLiteral("书店");
    home.rules->directory().save(row);
    TFormZT_Setup window(*home.module, nullptr);
    window.show();

    test::ScriptedUi ui;
    ui.prompter().expectMessage("创建正式数据库成功！");
    click(window, "btCreate");

    // The program's runner knows this window and the upgrade window; 升级数据库 opens the latter
    // on the row's database.
    ui::QtDialogRunner runner;
    ui::DialogRunner* previous = ui::DialogRunner::install(&runner);
    accountsets::registerAccountSetWindows();
    EXPECT_TRUE(runner.isRegistered(QStringLiteral("TFormZT_Setup")));
    EXPECT_TRUE(runner.isRegistered(QStringLiteral("TFormZT_UpdateDB")));
    ui::DialogRunner::install(previous);
    ui.dialogs().expect(QStringLiteral("TFormZT_UpdateDB"), ui::Rejected);
    click(window, "btUpdate");
    ui.verify();
    EXPECT_TRUE(window.rules().directory().find(QStringLiteral("书店")));

    // Esc closes the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(ZTSetupWindow, ABrokenDirectoryIsToldAndTheGridStaysEmpty)
{
    ztsetup::Home home;
    home.module->ZTConnection.close();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(home.file(QStringLiteral("data/zt.db") + suffix));
    QFile junk(home.file("data/zt.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining("读取帐套配置信息失败！原因：");
    TFormZT_Setup window(*home.module, nullptr);
    ui.verify();
    EXPECT_EQ(window.model().count(), 0);
    EXPECT_EQ(window.currentRow(), -1);
}

}  // namespace
