/*
 * Checks three helpers: the filling of a period combo, the turning of a period text and a work
 * date into two picker dates, and the sending of key presses. The date pickers start on days that
 * no preset case expects, so a picker left unwritten fails the comparison. The key test reads the
 * keys back from the events that reach a focused line edit, and therefore needs a window that
 * really becomes active.
 */
#include "datamodule/ui/WindowHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

TEST(WindowHelpers, PeriodComboListsThePresetsWithTheNeutralOneSelected)
{
    QComboBox combo;
    // An entry from before the call: the exact list comparison below fails if the helper appends
    // to it instead of replacing it.
    combo.addItem(QStringLiteral("旧的"));
    dm::FillPeriodCombo(combo);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{"时段选择", "今天", "昨天", "前天", "本周", "上周", "本月",
                                  "上月", "上旬", "中旬", "下旬", "近七天", "近一个月", "今年",
                                  "去年"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.maxVisibleItems(), 20);
}

TEST(WindowHelpers, PeriodPresetsSetTheDatePickers)
{
    // Each case crosses a calendar edge: the last ten days of February end on the 29th in the leap
    // year 2024, last month seen from January lies in the previous year, and the near seven days
    // count back from the 15th to the 8th.
    const struct {
        const char* preset;
        QDate work;
        QDate from;
        QDate to;
    } cases[] = {
        // A Sunday is the last day of its week.
        {"本周", QDate(2024, 3, 10), QDate(2024, 3, 4), QDate(2024, 3, 10)},
        {"下旬", QDate(2024, 2, 5), QDate(2024, 2, 21), QDate(2024, 2, 29)},
        {"上月", QDate(2024, 1, 15), QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {"近七天", QDate(2024, 1, 15), QDate(2024, 1, 8), QDate(2024, 1, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        QDateEdit from(QDate(2000, 1, 1));
        QDateEdit to(QDate(2000, 1, 2));
        dm::ApplyPeriod(QString::fromUtf8(c.preset), from, to, c.work);
        EXPECT_EQ(from.date(), c.from);
        EXPECT_EQ(to.date(), c.to);
    }
    // The neutral item and unknown texts leave the pickers alone.
    for (const char* preset : {"时段选择", "明天"}) {
        QDateEdit from(QDate(2000, 1, 1));
        QDateEdit to(QDate(2000, 1, 2));
        dm::ApplyPeriod(QString::fromUtf8(preset), from, to, QDate(2024, 1, 15));
        EXPECT_EQ(from.date(), QDate(2000, 1, 1)) << preset;
        EXPECT_EQ(to.date(), QDate(2000, 1, 2)) << preset;
    }
}

// Records the keys that reach a widget, in order.
class KeyRecorder : public QLineEdit {
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { record(QStringLiteral("+"), event); }
    void keyReleaseEvent(QKeyEvent* event) override { record(QStringLiteral("-"), event); }

private:
    void record(const QString& sign, const QKeyEvent* event)
    {
        // "^" marks a key that came with Ctrl held (modifier keys themselves are not marked).
        const bool modifierKey = event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift ||
                                 event->key() == Qt::Key_Alt;
        keys << sign + QKeySequence(event->key()).toString() +
                    (!modifierKey && (event->modifiers() & Qt::ControlModifier) ? QStringLiteral("^")
                                                                               : QString());
    }
};

TEST(WindowHelpers, SendKeysPressesInOrderThenReleasesInOrder)
{
    KeyRecorder edit;
    edit.show();
    edit.activateWindow();
    // Activation arrives later, through the event loop. Without it the edit has no focus and the
    // keys would not reach it, so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &edit);

    dm::SendKeys(0x11, 0x09);  // Ctrl+Tab
    // Control goes up before Tab, so Tab carries the "^" on its press but not on its release.
    EXPECT_EQ(edit.keys, (QStringList{"+Control", "+Tab^", "-Control", "-Tab"}));
    edit.keys.clear();
    dm::SendKeys(0x70, 0, 'A', 0xBD);  // F1, A and the minus key; 0 is no key
    EXPECT_EQ(edit.keys, (QStringList{"+F1", "+A", "+-", "-F1", "-A", "--"}));
}

}  // namespace
