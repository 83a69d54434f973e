// The account-set options: the decimal places' messages, saving the four tables in one
// transaction and this computer's keys.
#include "accountsets/BackupFixture.h"

#include "accountsets/OptionsRules.h"
#include "accountsets/TFormZT_Option.h"

#include "platform/prompts/ScriptedDialogRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

using accountsets::OptionsRules;

namespace {

// Adds the rows the options work on: two decimal-place settings, an account role and a partner.
// Tests address them by position, so the numbering matters: decimalPlaces[0] is 数量 with 2 places,
// decimalPlaces[1] is 单价 with 3, and accountRoles[0] is 现金 with the code 1001.
class Options : public backuptest::BackupFixture {
protected:
    // The base class goes first, since the inserts need its database to be ready.
    void SetUp() override
    {
        BackupFixture::SetUp();
        database().exec(
            QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(1,'数量',2,',SL,')"));
        database().exec(
            QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(2,'单价',3,',DJ,')"));
        database().exec(QStringLiteral("insert into GG_KM(ID,KMMC,KMBM) values(1,'现金','1001')"));
        database().exec(QStringLiteral("insert into BM_WLDW(BM,MC) values('K01','常客')"));
    }
};

// setDecimalPlaces() does three things on a refusal: it tells the reason, returns false and leaves
// the number as it was.
TEST_P(Options, ADecimalPlaceOutsideTheRangeOrNotAnIntegerIsToldAndKeepsTheOldValue)
{
    OptionsRules rules(*module);
    rules.load();
    struct Case {
        const char* typed;
        const char* message;  // none: taken
        // Optional, because an empty text is accepted and means no number at all, which is not the
        // same as 0.
        std::optional<int> kept;
    };
    // Both edges are tried from both sides: 0 and 4 are taken, -1 and 5 refused. 1.5 is told as no
    // integer and is not rounded.
    const Case cases[] = {
        {"5", "[保留小数位位数]的值[5]超出允许范围[0 - 4]！", 2},
        {"-1", "[保留小数位位数]的值[-1]超出允许范围[0 - 4]！", 2},
        {"a", "[保留小数位位数]的值[a]不是合法的整数！", 2},
        {"1.5", "[保留小数位位数]的值[1.5]不是合法的整数！", 2},
        {"4", nullptr, 4},
        {"0", nullptr, 0},
        {"", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set back to 2 for each case, so a kept value cannot stem from the case before.
        rules.decimalPlaces[0].XSW = 2;
        if (c.message)
            prompter.expectMessage(QString::fromUtf8(c.message), ui::Ok, QStringLiteral("提示"));
        // The expected result follows from the message: a case without one must be accepted.
        EXPECT_EQ(rules.setDecimalPlaces(0, QString::fromUtf8(c.typed)), c.message == nullptr);
        EXPECT_EQ(rules.decimalPlaces[0].XSW, c.kept);
    }
}

// One save carries a change of each kind, and the results are then read from the database and the
// settings file, not from the rules object.
TEST_P(Options, SavingWritesTheTablesAndNumbersThePeriods)
{
    // The session is set before load(), which resolves K01 to the partner's name. save() later
    // writes K01 to DEFAULT_KH although the test never sets that parameter itself.
    module->session().DefaultCustomer = QStringLiteral("K01");
    module->session().AccountingPeriod.activated = true;
    OptionsRules rules(*module);
    rules.load();
    EXPECT_EQ(rules.customerName, QStringLiteral("常客"));
    // The 2 is what load() supplies while the settings file has no JD key; the refused saves in
    // later tests find the key absent.
    EXPECT_EQ(rules.publicValues.value(QStringLiteral("JD")), QStringLiteral("2"));
    rules.parameters[QStringLiteral("DWMC")] = QStringLiteral("新华书店总店");
    // The parameter is a bool here, while the column holds the letter T after saving.
    rules.parameters[QStringLiteral("ALLOW_FKC")] = true;
    rules.parameters[QStringLiteral("PageSize3")] = 50;
    ASSERT_TRUE(rules.setDecimalPlaces(1, QStringLiteral("4")));
    rules.accountRoles[0].KMBM = QStringLiteral("1002");
    // The periods get the discounts 90, 91 and 92. Once the first is removed, 91 and 92 must be
    // stored under XH 1 and 2: the number follows the position in the list at saving, not the
    // order of creation.
    for (int i = 0; i < 3; ++i) {
        auto period = rules.newPromotionPeriod();
        period.ZK = 90 + i;
        rules.promotionPeriods << period;
    }
    rules.promotionPeriods.removeFirst();
    rules.posValues[QStringLiteral("QX")] = true;
    prompter.expectMessage(QStringLiteral("保存成功！"));
    ASSERT_TRUE(rules.save());

    db::Database& db = database();
    EXPECT_EQ(db.scalar(QStringLiteral("select DWMC from GG_XTBL")).toString(),
              QStringLiteral("新华书店总店"));
    EXPECT_EQ(db.scalar(QStringLiteral("select ALLOW_FKC from GG_XTBL")).toString(),
              QStringLiteral("T"));
    EXPECT_EQ(db.scalar(QStringLiteral("select DEFAULT_KH from GG_XTBL")).toString(),
              QStringLiteral("K01"));
    EXPECT_EQ(db.scalar(QStringLiteral("select PageSize3 from GG_XTBL")).toInt(), 50);
    EXPECT_EQ(db.scalar(QStringLiteral("select XSW from GG_TB_XS where XH=2")).toInt(), 4);
    EXPECT_EQ(db.scalar(QStringLiteral("select KMBM from GG_KM where ID=1")).toString(),
              QStringLiteral("1002"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from GG_CXSD")).toInt(), 2);
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("select ZK from GG_CXSD where XH=1")).toDouble(), 91);
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("select ZK from GG_CXSD where XH=2")).toDouble(), 92);
    // The POS values belong to this computer and land in its settings file, not in a table.
    EXPECT_TRUE(module->DefaultIni()->ReadBool(QStringLiteral("POS"), QStringLiteral("QX"), false));
}

// The transaction covers the tables but not the settings file, so a failed save still leaves this
// computer's keys written.
TEST_P(Options, AFailureRollsTheTablesBackAndKeepsTheKeys)
{
    OptionsRules rules(*module);
    rules.load();
    rules.promotionPeriods << rules.newPromotionPeriod();
    // load() gave 2, so a 1 found in the file afterwards can only come from this save.
    rules.publicValues[QStringLiteral("JD")] = QStringLiteral("1");
    // A second parameter row makes the parameter update fail after the periods were written.
    database().exec(QStringLiteral("insert into GG_XTBL(SoftVersion) values('Ver15.1012')"));
    prompter.expectMessageContaining(QStringLiteral("保存失败！原因："));
    EXPECT_FALSE(rules.save());
    // The period had already been inserted inside the transaction, so a count of 0 shows that it
    // was rolled back.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_CXSD")).toInt(), 0);
    EXPECT_EQ(module->DefaultIni()->ReadString(QStringLiteral("Public"), QStringLiteral("JD"), {}),
              QStringLiteral("1"));
}

// A settings file that cannot be written is told by name, and the tables are saved all the same.
TEST_P(Options, ASettingsFileThatCannotBeWrittenIsToldAndTheTablesAreSaved)
{
    // The existing file has to go first, since no folder can be created under a name that a file
    // holds.
    const QString iniFile = module->DefaultIni()->fileName();
    QFile::remove(iniFile);
    // A folder where the settings file should be: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(iniFile + "/x"));
    OptionsRules rules(*module);
    rules.load();
    rules.parameters[QStringLiteral("DWMC")] = QStringLiteral("新华书店总店");
    rules.publicValues[QStringLiteral("JD")] = QStringLiteral("1");
    prompter.expectMessage(QStringLiteral("帐套选项已保存，本机设置保存失败！原因：设置文件%1无法写入")
                               .arg(QDir::toNativeSeparators(iniFile)));
    // false does not mean that nothing was written: here the tables are committed and only the
    // local keys are lost, so a caller has to go by the message.
    EXPECT_FALSE(rules.save());
    EXPECT_EQ(database().scalar(QStringLiteral("select DWMC from GG_XTBL")).toString(),
              QStringLiteral("新华书店总店"));
}

// Works in three stages: single values through setPromotionPeriod(), the order of the two times at
// save(), and the same checks through the window's grid.
TEST_P(Options, ABadPromotionPeriodIsToldAndNeverSaved)
{
    OptionsRules rules(*module);
    rules.load();
    rules.promotionPeriods << rules.newPromotionPeriod();
    using Field = OptionsRules::PeriodField;
    // Known values that each case starts from, so that a refused text can be shown to leave all
    // three fields alone.
    const QDateTime start(QDate(2026, 5, 1), QTime(8, 0));
    const QDateTime end(QDate(2026, 5, 7), QTime(22, 0));
    struct Case {
        Field field;
        const char* typed;
        const char* message;  // none: taken
        QDateTime start;
        QDateTime end;
        double discount;
    };
    // A date without a time is completed according to its field: 2026-05-02 as the start becomes
    // 00:00:00, 2026-05-06 as the end becomes 23:59:59, so the last day counts in full. A time
    // without seconds is taken as it stands, 18:30 giving 18:30:00. An empty end is refused,
    // unlike an empty number of decimal places.
    const Case cases[] = {
        {Field::Start, "2026-13-01 08:00:00",
         "[起始时间]的值[2026-13-01 08:00:00]不是合法的日期时间！", start, end, 90},
        {Field::End, "明天", "[截止时间]的值[明天]不是合法的日期时间！", start, end, 90},
        {Field::End, "", "[截止时间]的值[]不是合法的日期时间！", start, end, 90},
        {Field::Discount, "九折", "[折扣(%)]的值[九折]不是合法的数字！", start, end, 90},
        {Field::Discount, "-10", "[折扣(%)]的值[-10]超出允许范围[0 - 100]！", start, end, 90},
        {Field::Discount, "150", "[折扣(%)]的值[150]超出允许范围[0 - 100]！", start, end, 90},
        {Field::Start, "2026-05-02", nullptr, QDateTime(QDate(2026, 5, 2), QTime(0, 0)), end, 90},
        {Field::End, "2026-05-06", nullptr, start, QDateTime(QDate(2026, 5, 6), QTime(23, 59, 59)),
         90},
        {Field::End, "2026-05-06 18:30", nullptr, start,
         QDateTime(QDate(2026, 5, 6), QTime(18, 30)), 90},
        {Field::Discount, "85.5", nullptr, start, end, 85.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // All three fields are set back, because an accepted case changes the period for the next
        // one.
        rules.promotionPeriods[0].QSSJ = start;
        rules.promotionPeriods[0].JZSJ = end;
        rules.promotionPeriods[0].ZK = 90;
        if (c.message)
            prompter.expectMessage(QString::fromUtf8(c.message), ui::Ok, QStringLiteral("提示"));
        EXPECT_EQ(rules.setPromotionPeriod(0, c.field, QString::fromUtf8(c.typed)),
                  c.message == nullptr);
        EXPECT_EQ(rules.promotionPeriods[0].QSSJ, c.start);
        EXPECT_EQ(rules.promotionPeriods[0].JZSJ, c.end);
        EXPECT_DOUBLE_EQ(rules.promotionPeriods[0].ZK, c.discount);
    }

    // A period that ends before it starts would never apply: nothing is written, keys included.
    rules.promotionPeriods << rules.newPromotionPeriod();
    // Each time is valid on its own, so both calls succeed. Only save() compares the two, which
    // lets them be typed one after the other and be out of order in between.
    ASSERT_TRUE(rules.setPromotionPeriod(1, Field::Start, QStringLiteral("2026-06-10")));
    ASSERT_TRUE(rules.setPromotionPeriod(1, Field::End, QStringLiteral("2026-06-01")));
    rules.publicValues[QStringLiteral("JD")] = QStringLiteral("1");
    // Index 1 is told as period 2, counting from one. Index 0 is in order, as the last case left
    // it with the first start and end.
    prompter.expectMessage(QStringLiteral("第2个促销时段的[截止时间]早于[起始时间]，不能保存！"),
                           ui::Ok, QStringLiteral("提示"));
    EXPECT_FALSE(rules.save());
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_CXSD")).toInt(), 0);
    // This check comes before all writing, so the key is missing too. A failure inside the
    // transaction, by contrast, leaves the keys written.
    EXPECT_TRUE(module->DefaultIni()
                    ->ReadString(QStringLiteral("Public"), QStringLiteral("JD"), {})
                    .isEmpty());

    // In the window a refused cell shows its old value again, and what is saved is what was typed.
    accountsets::TFormZT_Option window(*module, nullptr);
    window.addPromotionPeriod();
    auto* periods = window.findChild<QTableWidget*>(QStringLiteral("Grid_CXSD"));
    // Columns 0, 1 and 2 are start, end and discount. The text is remembered because the test does
    // not know which start a new period is given.
    const QString shownStart = periods->item(0, 0)->text();
    prompter.expectMessage(QStringLiteral("[起始时间]的值[2026-02-30]不是合法的日期时间！"));
    // Setting an item's text raises the table's change signal, so it acts like typing. The message
    // has to be queued beforehand.
    periods->item(0, 0)->setText(QStringLiteral("2026-02-30"));
    EXPECT_EQ(periods->item(0, 0)->text(), shownStart);
    // An accepted value is shown again in its full form, here with the seconds added.
    periods->item(0, 0)->setText(QStringLiteral("2026-05-01 08:00"));
    EXPECT_EQ(periods->item(0, 0)->text(), QStringLiteral("2026-05-01 08:00:00"));
    // The date alone is accepted without a message; the stored end, 23:59:59, is checked after
    // saving.
    periods->item(0, 1)->setText(QStringLiteral("2026-05-07"));
    prompter.expectMessage(QStringLiteral("[折扣(%)]的值[x]不是合法的数字！"));
    periods->item(0, 2)->setText(QStringLiteral("x"));
    // 100 is the discount a new period starts with, since no other value has been accepted in this
    // cell so far.
    EXPECT_EQ(periods->item(0, 2)->text(), QStringLiteral("100"));
    periods->item(0, 2)->setText(QStringLiteral("88"));
    prompter.expectMessage(QStringLiteral("保存成功！"));
    window.btSaveClick();
    // Compared as QDateTime, so the result does not hang on the text form in which an engine
    // returns the time.
    EXPECT_EQ(db::toDateTime(database().scalar(QStringLiteral("select QSSJ from GG_CXSD"))),
              QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    EXPECT_EQ(db::toDateTime(database().scalar(QStringLiteral("select JZSJ from GG_CXSD"))),
              QDateTime(QDate(2026, 5, 7), QTime(23, 59, 59)));
    EXPECT_DOUBLE_EQ(database().scalar(QStringLiteral("select ZK from GG_CXSD")).toDouble(), 88);
}

// The window closed with a customer typed in its focused box: the box's leaving looks up no
// partner with rules already gone, and says nothing.
TEST_P(Options, TheWindowClosedWithAPartnerTypedLooksNothingUp)
{
    // Held by a pointer so that the test can destroy the window at a chosen moment, while the box
    // still has the focus.
    auto window = std::make_unique<accountsets::TFormZT_Option>(*module, nullptr);
    window->show();
    window->activateWindow();
    // Without an active window the box would not hold the focus whose loss is the point of this
    // test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* customer = window->findChild<QLineEdit*>(QStringLiteral("Edit_DEFAULT_KH"));
    ASSERT_NE(customer, nullptr);
    customer->setFocus();
    // No partner added by this fixture matches zzz, so a lookup would have a message to show, and
    // none is queued.
    QTest::keyClicks(customer, QStringLiteral("zzz"));
    // Destruction takes the focus from the box while the window is being torn down. A handler that
    // still used the rules at this point would touch a destroyed object.
    window.reset();
}

// The limit is taken from textWidth(), so the test follows the real width of each column and holds
// no numbers of its own.
TEST_P(Options, ATextLongerThanItsColumnIsToldByItsBoxAndNothingIsWritten)
{
    OptionsRules rules(*module);
    rules.load();
    struct Case {
        const char* column;
        const char* caption;
    };
    // Pairs each column with the caption the message must show, since the user knows the box and
    // not the column.
    const Case cases[] = {{"DWMC", "全称"},
                          {"DWJC", "简称"},
                          {"DH", "电话"},
                          {"DEFAULT_KH", "客户"},
                          {"Adv_Word", "广告词 内容"},
                          {"Adv_FontColor", "颜色"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString column = QLatin1String(c.column);
        const int width = rules.textWidth(column);
        // Guards the loop: without a real width the text built below would test nothing.
        ASSERT_GT(width, 0);
        // Drops the overlong text of the case before, which save() would otherwise still find and
        // report.
        rules.load();
        const QString stored =
            database().scalar(QStringLiteral("select %1 from GG_XTBL").arg(column)).toString();
        // As many 书 as the column is wide already fill it, so the text in front makes the whole
        // too long at whatever width.
        rules.parameters[column] = QStringLiteral("O'Brien \"书店\" ../") + QString(width, u'书');
        rules.publicValues[QStringLiteral("JD")] = QStringLiteral("1");
        prompter.expectMessage(
            QStringLiteral("[%1]不能超过%2个字符！").arg(QString::fromUtf8(c.caption)).arg(width),
            ui::Ok, QStringLiteral("提示"));
        EXPECT_FALSE(rules.save());
        // Read from the table again, as the rules object still holds the refused text.
        EXPECT_EQ(
            database().scalar(QStringLiteral("select %1 from GG_XTBL").arg(column)).toString(),
            stored);
        EXPECT_TRUE(module->DefaultIni()
                        ->ReadString(QStringLiteral("Public"), QStringLiteral("JD"), {})
                        .isEmpty());
    }
    // Exactly the width is kept whole.
    rules.load();
    // The limit counts characters, not bytes: a name of exactly this many 书 takes several bytes
    // for each in UTF-8 and must still fit.
    const QString name(rules.textWidth(QStringLiteral("DWMC")), u'书');
    rules.parameters[QStringLiteral("DWMC")] = name;
    prompter.expectMessage(QStringLiteral("保存成功！"));
    ASSERT_TRUE(rules.save());
    EXPECT_EQ(database().scalar(QStringLiteral("select DWMC from GG_XTBL")).toString(), name);
}

// Shows how a save treats what changed since load(): an item changed only by the other program is
// left alone, one changed differently by both refuses the whole save, and one changed alike by
// both passes.
TEST_P(Options, AnotherProgramsSaveBetweenOpeningAndSavingIsNeverUndone)
{
    module->session().AccountingPeriod.activated = true;
    // Another program's options save, on its own connection.
    db::Database other(QStringLiteral("other_program"));
    // Its own connection with the same settings, so these changes reach the tables without passing
    // through the module under test.
    other.open(database().settings());
    // Reading everything as text lets one list of cases hold numbers and strings alike.
    const auto value = [&](const char* sql) {
        return database().scalar(QString::fromUtf8(sql)).toString();
    };

    // Different items: both saves land.
    OptionsRules rules(*module);
    rules.load();
    // These changes fall between load() and save(). Writing back every loaded value would put the
    // old DWMC and the old 2 places in their stead.
    other.exec(QStringLiteral("update GG_XTBL set DWMC='新华书店总店'"));
    other.exec(QStringLiteral("update GG_TB_XS set XSW=3 where XH=1"));
    // The rules know nothing of this period. Since their own list is unchanged, the save must not
    // replace the table with it, and the count stays 1.
    other.exec(
        QStringLiteral("insert into GG_CXSD(XH,QSSJ,JZSJ,ZK,QY_FLAG) "
                       "values(1,'2026-05-01 00:00:00','2026-05-07 23:59:59',90,'T')"));
    rules.parameters[QStringLiteral("DWJC")] = QStringLiteral("新华");
    rules.accountRoles[0].KMBM = QStringLiteral("1002");
    prompter.expectMessage(QStringLiteral("保存成功！"));
    ASSERT_TRUE(rules.save());
    EXPECT_EQ(value("select DWMC from GG_XTBL"), QStringLiteral("新华书店总店"));
    EXPECT_EQ(value("select DWJC from GG_XTBL"), QStringLiteral("新华"));
    EXPECT_EQ(value("select XSW from GG_TB_XS where XH=1"), QStringLiteral("3"));
    EXPECT_EQ(value("select KMBM from GG_KM where ID=1"), QStringLiteral("1002"));
    EXPECT_EQ(value("select count(*) from GG_CXSD"), QStringLiteral("1"));

    // The same item: this save is refused, writes nothing and keeps its edits.
    struct Case {
        const char* name;
        const char* otherSave;
        const char* check;  // what the other program saved, still there afterwards
        const char* saved;
        // This side's edit, made to the same item that otherSave has just changed.
        std::function<void(OptionsRules&)> change;
    };
    // Each case gives one item two different values, such as DH 010-1 there and 010-2 here. For
    // the period it is the row count that is checked, because this side empties its list: a count
    // of 1 shows that the other program's row was not deleted.
    const Case cases[] = {
        {"parameter", "update GG_XTBL set DH='010-1'", "select DH from GG_XTBL", "010-1",
         [](OptionsRules& r) { r.parameters[QStringLiteral("DH")] = QStringLiteral("010-2"); }},
        {"number", "update GG_XTBL set PageSize2=60", "select PageSize2 from GG_XTBL", "60",
         [](OptionsRules& r) { r.parameters[QStringLiteral("PageSize2")] = 70; }},
        {"decimal place", "update GG_TB_XS set XSW=1 where XH=2",
         "select XSW from GG_TB_XS where XH=2", "1",
         [](OptionsRules& r) { r.decimalPlaces[1].XSW = 0; }},
        {"account role", "update GG_KM set KMBM='1003' where ID=1",
         "select KMBM from GG_KM where ID=1", "1003",
         [](OptionsRules& r) { r.accountRoles[0].KMBM = QStringLiteral("1004"); }},
        {"promotion period", "update GG_CXSD set ZK=85", "select count(*) from GG_CXSD", "1",
         [](OptionsRules& r) { r.promotionPeriods.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the current tables as the new starting point; otherwise the conflict of the case
        // before would still stand.
        rules.load();
        other.exec(QString::fromUtf8(c.otherSave));
        // Taken after the other program's save and before this one, so an equal snapshot later
        // means that this save wrote nothing.
        const QStringList saved = snapshot();
        c.change(rules);
        // Nobody else touched DZ, so it could be saved on its own. It must be held back together
        // with the conflicting item, yet stay in the rules so that the typing is not lost.
        rules.parameters[QStringLiteral("DZ")] = QStringLiteral("书店街1号");
        prompter.expectMessage(QStringLiteral(
            "保存失败！原因：帐套选项已被其他用户修改，请退出后重新打开[帐套选项]再修改！"));
        EXPECT_FALSE(rules.save());
        EXPECT_EQ(snapshot(), saved);
        EXPECT_EQ(value(c.check), QString::fromUtf8(c.saved));
        EXPECT_EQ(rules.parameters.value(QStringLiteral("DZ")).toString(),
                  QStringLiteral("书店街1号"));
    }

    // The same change made by both is no conflict.
    rules.load();
    // The stored value now differs from the one loaded but equals the one about to be saved, which
    // must not count as a conflict. DZ then proves that the save went through.
    other.exec(QStringLiteral("update GG_XTBL set DH='010-9'"));
    rules.parameters[QStringLiteral("DH")] = QStringLiteral("010-9");
    rules.parameters[QStringLiteral("DZ")] = QStringLiteral("书店街2号");
    prompter.expectMessage(QStringLiteral("保存成功！"));
    EXPECT_TRUE(rules.save());
    EXPECT_EQ(value("select DZ from GG_XTBL"), QStringLiteral("书店街2号"));
}

// Edits of different kinds, from a text box to a new period, must each count as unsaved. No keeps
// the window open, Yes closes it as rejected.
TEST_P(Options, ClosingWithChangesNotSavedAsksFirst)
{
    using Window = accountsets::TFormZT_Option;
    struct Case {
        const char* name;
        std::function<void(Window&)> edit;
    };
    const Case cases[] = {
        {"company name",
         [](Window& w) {
             w.findChild<QLineEdit*>(QStringLiteral("Edit_DWMC"))->setText(QStringLiteral("新华"));
         }},
        {"switch",
         [](Window& w) { w.findChild<QCheckBox*>(QStringLiteral("Check_ForcePage"))->toggle(); }},
        {"counter switch",
         [](Window& w) { w.findChild<QCheckBox*>(QStringLiteral("Check_POS_QX"))->toggle(); }},
        {"rows per page",
         [](Window& w) { w.findChild<QSpinBox*>(QStringLiteral("Spin_PageSize1"))->setValue(77); }},
        {"decimal place",
         [](Window& w) {
             // Column 1 holds the number of places. 4 differs from the stored 2 and lies within 0
             // to 4, so the edit counts as a change and brings no refusal.
             w.findChild<QTableWidget*>(QStringLiteral("Grid_XS"))
                 ->item(0, 1)
                 ->setText(QStringLiteral("4"));
         }},
        {"promotion period", [](Window& w) { w.addPromotionPeriod(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps an earlier edit from triggering the question.
        Window window(*module, nullptr);
        // Shown before the edit, because a window never shown is not visible anyway and the check
        // after Yes would prove nothing.
        window.show();
        c.edit(window);
        prompter.expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
        window.reject();
        EXPECT_TRUE(window.isVisible());
        prompter.expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
        // Answering No left the edit unsaved, so the second attempt must ask again.
        window.reject();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    // Nothing changed, or everything saved: it closes at once.
    Window untouched(*module, nullptr);
    untouched.show();
    untouched.reject();
    EXPECT_FALSE(untouched.isVisible());
    Window saved(*module, nullptr);
    saved.show();
    saved.findChild<QLineEdit*>(QStringLiteral("Edit_DWJC"))->setText(QStringLiteral("新华"));
    prompter.expectMessage(QStringLiteral("保存成功！"));
    // Saving makes the current values the ones to compare with. No question is queued for the
    // reject() that follows, so asking would fail the test.
    saved.btSaveClick();
    saved.reject();
    EXPECT_FALSE(saved.isVisible());
}

// K01 can be reached by its code or by its JP value CK. Both are typed in lower case here, so the
// lookup must not depend on case.
TEST_P(Options, ATypedDefaultPartnerIsLookedUpByCodeOrShortSpelling)
{
    database().exec(QStringLiteral("update BM_WLDW set JP='CK' where BM='K01'"));
    OptionsRules rules(*module);
    rules.load();
    // The flag picks the field: false fills DEFAULT_KH, true DEFAULT_GHS. What is kept is the code
    // as stored, K01, and not the k01 that was typed.
    rules.lookUpPartner(false, QStringLiteral("k01"));
    EXPECT_EQ(rules.parameters.value(QStringLiteral("DEFAULT_KH")).toString(),
              QStringLiteral("K01"));
    EXPECT_EQ(rules.customerName, QStringLiteral("常客"));
    rules.lookUpPartner(true, QStringLiteral("ck"));
    EXPECT_EQ(rules.parameters.value(QStringLiteral("DEFAULT_GHS")).toString(),
              QStringLiteral("K01"));
    // A text that matches nothing also clears the code and the name, so the K01 found earlier does
    // not linger behind an unknown entry.
    prompter.expectMessage(QStringLiteral("无符合条件的客户！"), ui::Ok, QStringLiteral("提示："));
    rules.lookUpPartner(false, QStringLiteral("zz"));
    EXPECT_TRUE(rules.parameters.value(QStringLiteral("DEFAULT_KH")).toString().isEmpty());
    EXPECT_TRUE(rules.customerName.isEmpty());
    // An empty text empties the field without a message.
    rules.lookUpPartner(true, QString());
    EXPECT_TRUE(rules.parameters.value(QStringLiteral("DEFAULT_GHS")).toString().isEmpty());
}

TEST_P(Options, TheWindowHidesTheRolesUntilActivatedAndRefusesABadDecimalPlace)
{
    accountsets::TFormZT_Option window(*module, nullptr);
    // Page 2 holds the account roles and stays hidden while the session is not activated.
    EXPECT_FALSE(window.pages()->isTabVisible(2));
    // 分 is how the window shows the JD value 2, the one written to the settings file below.
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("Combo_JD"))->currentText(),
              QStringLiteral("分"));
    auto* decimals = window.findChild<QTableWidget*>(QStringLiteral("Grid_XS"));
    prompter.expectMessage(QStringLiteral("[保留小数位位数]的值[5]超出允许范围[0 - 4]！"));
    // Editing the cell goes through the same range check as the rules. After the message the cell
    // must return to 2, so the save below is not held up by the refused 5.
    decimals->item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(decimals->item(0, 1)->text(), QStringLiteral("2"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit_DWJC"))->setText(QStringLiteral("新华"));
    window.addPromotionPeriod();
    prompter.expectMessage(QStringLiteral("保存成功！"));
    window.btSaveClick();
    EXPECT_EQ(database().scalar(QStringLiteral("select DWJC from GG_XTBL")).toString(),
              QStringLiteral("新华"));
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from GG_CXSD")).toInt(), 1);
    // JD was never edited in this window, yet saving writes the value it showed.
    EXPECT_EQ(module->DefaultIni()->ReadString(QStringLiteral("Public"), QStringLiteral("JD"), {}),
              QStringLiteral("2"));

    // The session is changed before the second window is built, which then has to show the page.
    module->session().AccountingPeriod.activated = true;
    accountsets::TFormZT_Option activated(*module, nullptr);
    EXPECT_TRUE(activated.pages()->isTabVisible(2));
}

// Pickers are answered by a script instead of a user. Each must hand its result to the right box,
// and the values must then reach the tables when the window is saved.
TEST_P(Options, ThePickerButtonsFillThePartnersTheAccountCodeAndTheLibraryFile)
{
    module->session().AccountingPeriod.activated = true;
    ui::ScriptedDialogRunner dialogs;
    // install() returns the runner that was in place. It is put back at the end because dialogs is
    // a local object and must not stay installed once the test is over.
    ui::DialogRunner* previous = ui::DialogRunner::install(&dialogs);
    accountsets::TFormZT_Option window(*module, nullptr);
    struct Case {
        const char* button;
        const char* kind;
        const char* edit;
        const char* code;
        const char* name;
    };
    // G01 is not among the rows this fixture adds; its code and name come from the picker's
    // answer.
    const Case cases[] = {{"bt_DEFAULT_GHS", "GHS", "Edit_DEFAULT_GHS", "G01", "新华发行"},
                          {"bt_DEFAULT_KH", "KH", "Edit_DEFAULT_KH", "K01", "常客"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* edit = window.findChild<QLineEdit*>(QLatin1String(c.edit));
        // For the second button this is whatever the window loaded, so the text is remembered and
        // not assumed to be empty.
        const QString before = edit->text();
        // A cancelled picker changes nothing.
        dialogs.expect(QStringLiteral("TFormChoiceWldw"), ui::Rejected);
        window.findChild<QPushButton*>(QLatin1String(c.button))->click();
        EXPECT_EQ(edit->text(), before);
        dialogs.expect(QStringLiteral("TFormChoiceWldw"), ui::Accepted,
                       {{QStringLiteral("code"), QString::fromUtf8(c.code)},
                        {QStringLiteral("name"), QString::fromUtf8(c.name)}});
        window.findChild<QPushButton*>(QLatin1String(c.button))->click();
        // Both buttons open the same dialog, and the kind argument is what sets them apart.
        EXPECT_EQ(dialogs.calls().back().arguments.value(QStringLiteral("kind")).toString(),
                  QLatin1String(c.kind));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.code));
        // The test looks through all labels for one showing the partner's name, so it does not
        // depend on which label that is.
        const auto labels = window.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
            return label->text() == QString::fromUtf8(c.name);
        }));
    }

    // The account code takes the last element of the chosen path.
    dialogs.expect(QStringLiteral("TFormChoiceKM"), ui::Accepted,
                   {{QStringLiteral("ID"), QStringLiteral("1001,100102")},
                    {QStringLiteral("QC"), QStringLiteral("现金-零钱")}});
    // The answer's ID is the path 1001,100102, from which only 100102 goes into row 0 of the grid.
    window.chooseAccount(0);
    EXPECT_EQ(dialogs.calls().back().arguments.value(QStringLiteral("accountClass")).toString(),
              QStringLiteral("1"));
    auto* roles = window.findChild<QTableWidget*>(QStringLiteral("Grid_KM"));
    EXPECT_EQ(roles->item(0, 1)->text(), QStringLiteral("100102"));

    // The file choice goes through the prompter, unlike the partner and account pickers, which use
    // the dialog runner.
    prompter.expectOpenFile(QStringLiteral("/data/codes.mdb"));
    window.findChild<QPushButton*>(QStringLiteral("bt_CodeBarStorage"))->click();
    EXPECT_EQ(prompter.shown().back().caption, QStringLiteral("选择条码库文件"));
    EXPECT_EQ(prompter.shown().back().initial, QStringLiteral("SQLite files (*.db)|*.db"));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Edit_CodeBarStorage"))->text(),
              QStringLiteral("/data/codes.mdb"));

    // What the pickers filled is what is saved.
    prompter.expectMessage(QStringLiteral("保存成功！"));
    window.btSaveClick();
    // Read from the database to show that filling a box from a picker also changes the value
    // behind it, not just the text on screen.
    EXPECT_EQ(database().scalar(QStringLiteral("select DEFAULT_GHS from GG_XTBL")).toString(),
              QStringLiteral("G01"));
    EXPECT_EQ(database().scalar(QStringLiteral("select KMBM from GG_KM where ID=1")).toString(),
              QStringLiteral("100102"));
    // All five scripted answers must have been used: two for each partner button and one for the
    // account.
    EXPECT_TRUE(dialogs.remaining().isEmpty());
    ui::DialogRunner::install(previous);
}

// Runs the tests once for each available engine and labels the runs with the fixture's own
// kindName.
INSTANTIATE_TEST_SUITE_P(Engines, Options, ::testing::ValuesIn(testsupport::availableKinds()),
                         backuptest::kindName);

}  // namespace
