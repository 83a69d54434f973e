// Display formats of numbers and dates: the first byte picks the kind, the rest is the format.
#include "FuzzSupport.h"

#include "platform/data/DisplayFormat.h"

#include <QDateTime>

#include <limits>

// Formats a fixed set of extreme numbers or dates with a format text taken from the input. A first
// byte of 'd' selects dates and any other byte selects numbers, so the 'n' in the seeds is only a
// convention. The results are dropped: the values are there to drive the formatters, not to be
// compared.
std::vector<fuzz::Input> fuzz::seeds()
{
    return {{QStringLiteral("number"), "n0.00"},
            {QStringLiteral("grouped"), "n#,##0.00;-#,##0.00;\"零\""},
            {QStringLiteral("percent"), "n0.0%"},
            {QStringLiteral("date"), "dyyyy-mm-dd"},
            {QStringLiteral("datetime"), "dyyyy\"年\"m\"月\"d\"日\" hh:nn:ss ampm"},
            {QStringLiteral("long"), "ddddd mmmm zzz"}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The kind byte has to exist before data[0] is read; with size 0 the subtraction below would
    // wrap to a huge length.
    if (size == 0)
        return 0;
    const QString format = QString::fromUtf8(fuzz::bytesOf(data + 1, size - 1));
    if (data[0] == 'd') {
        // The last entry is a default-built, invalid date-time, so formats also meet a missing
        // date.
        for (const QDateTime& when :
             {QDateTime(QDate(2026, 3, 5), QTime(9, 30, 5, 7)), QDateTime(QDate(1, 1, 1), QTime(0, 0)),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QDateTime()})
            (void)data::formatDateTime(when, format);
    } else {
        for (const double value : {0.0, -0.0, 1.005, -1234567.891, 1e300, -1e-300, 2147483648.5,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity()})
            (void)data::formatNumber(value, format);
    }
    return 0;
}
