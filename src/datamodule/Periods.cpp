/*
 * Turns a preset's text into a pair of dates counted from a given day, both ends included. The
 * list and the comparisons carry the same literals and match exactly, so a preset renamed in one
 * place alone no longer yields a range. An invalid day is turned away first, since each
 * calculation starts from it.
 */
#include "datamodule/Periods.h"

namespace dm {

QStringList PeriodPresetTexts()
{
    return {QStringLiteral("时段选择"), QStringLiteral("今天"), QStringLiteral("昨天"),
            QStringLiteral("前天"),     QStringLiteral("本周"), QStringLiteral("上周"),
            QStringLiteral("本月"),     QStringLiteral("上月"), QStringLiteral("上旬"),
            QStringLiteral("中旬"),     QStringLiteral("下旬"), QStringLiteral("近七天"),
            QStringLiteral("近一个月"), QStringLiteral("今年"), QStringLiteral("去年")};
}

std::optional<DateRange> ApplyPeriod(const QString& preset, const QDate& w)
{
    if (!w.isValid())
        return std::nullopt;
    // On a Wednesday dayOfWeek() is 3, so 1 - 3 steps back two days; on a Monday it steps back
    // none.
    const QDate monday = w.addDays(1 - w.dayOfWeek());  // Qt counts Monday 1 .. Sunday 7
    const QDate firstOfMonth(w.year(), w.month(), 1);
    const auto is = [&](const char16_t* text) { return preset == QStringView(text); };

    if (is(u"今天"))
        return DateRange{w, w};
    if (is(u"昨天"))
        return DateRange{w.addDays(-1), w.addDays(-1)};
    if (is(u"前天"))
        return DateRange{w.addDays(-2), w.addDays(-2)};
    if (is(u"本周"))
        return DateRange{monday, w};
    if (is(u"上周"))
        return DateRange{monday.addDays(-7), monday.addDays(-1)};
    if (is(u"本月"))
        return DateRange{firstOfMonth, w};
    // Counting from the first avoids clipped days: for 31 March 2024 this gives 1 to 29 February.
    if (is(u"上月"))
        return DateRange{firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
    if (is(u"上旬"))
        return DateRange{firstOfMonth, firstOfMonth.addDays(9)};
    if (is(u"中旬"))
        return DateRange{firstOfMonth.addDays(10), firstOfMonth.addDays(19)};
    // Ends the day before the next month starts, whatever the month's length.
    if (is(u"下旬"))
        return DateRange{firstOfMonth.addDays(20), firstOfMonth.addMonths(1).addDays(-1)};
    if (is(u"近七天"))
        return DateRange{w.addDays(-7), w};
    if (is(u"近一个月"))
        return DateRange{w.addDays(-30), w};
    if (is(u"今年"))
        return DateRange{QDate(w.year(), 1, 1), w};
    if (is(u"去年"))
        return DateRange{QDate(w.year() - 1, 1, 1), QDate(w.year() - 1, 12, 31)};
    return std::nullopt;
}

}  // namespace dm
