#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace dm {

struct DateRange {
    QDate from;
    QDate to;
    bool operator==(const DateRange&) const = default;
};

// The date-range presets of the report windows, in combo order; the first, "时段选择", is the
// neutral item that changes nothing.
QStringList PeriodPresetTexts();

// The range of a preset relative to the work date; weeks run Monday to Sunday. Empty for
// "时段选择" and unknown texts, which leave the pickers as they are.
std::optional<DateRange> ApplyPeriod(const QString& preset, const QDate& workDate);

}  // namespace dm
