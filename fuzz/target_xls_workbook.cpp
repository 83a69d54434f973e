// Old Excel workbooks (.xls, BIFF in a compound file) as the Excel import reads them: the sheet
// named Sheet1 through FreeXL. The seeds are the spreadsheet-made workbooks kept with the
// regressions.
#include "FuzzSupport.h"

#include "platform/files/Worksheet.h"

#include <cstdlib>

std::vector<fuzz::Input> fuzz::seeds()
{
    return {};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const files::Worksheet sheet = files::Worksheet::read(
            fuzz::scratchFile(QStringLiteral("fuzz.xls"), fuzz::bytesOf(data, size)),
            QStringLiteral("Sheet1"));
        if (sheet.rowCount() < 0 || sheet.rowCount() > files::Worksheet::MaxXlsRows ||
            sheet.columnCount() < 0 || sheet.columnCount() > files::Worksheet::MaxXlsColumns)
            std::abort();
        (void)sheet.columnNames();
        (void)sheet.value(sheet.rowCount() - 1, sheet.columnCount() - 1);
    } catch (const files::ImportError&) {
    }
    return 0;
}
