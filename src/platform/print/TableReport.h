#pragma once

#include "platform/print/ReportData.h"
#include "platform/print/ReportDefinition.h"

#include <QString>

#include <memory>
#include <vector>

namespace print {

// One printed column of the table printer.
struct TableColumn {
    QString field;                                  // line field of the data
    QString caption;                                // its title
    HorizontalAlign align = HorizontalAlign::Left;  // numbers right
    int decimals = -1;  // numbers: the decimals shown; -1 as the value comes
    // As a text object shows its values (ReportObject): dates "yyyy-mm-dd" unless given.
    QString dateFormat = QString::fromLatin1(ReportObject::kDefaultDateFormat);
    QString numberFormat{};
};

// A dataset printed as a plain table: the title on the first page, the page header and the
// column titles on every page, the lines framed, and the page footer at the bottom.
struct TablePrint {
    QString title;
    QString pageHeader;
    QString pageFooter;  // without the page number, which is added
    HorizontalAlign titleAlign = HorizontalAlign::Center;
    HorizontalAlign headerAlign = HorizontalAlign::Left;
    bool landscape = false;
    double paperWidth = 210, paperHeight = 297;  // millimetres, portrait
    std::vector<TableColumn> columns;
};

// Alignment codes of the table printer: 0 left, 1 centre, anything else right.
HorizontalAlign alignmentOfCode(int code);

// The page footer text: the given text + "    第[PAGE#]页", or "第[PAGE#]页" alone.
QString tableFooterText(const QString& footer);

// The report that prints the table. Column widths share the printable width in proportion to
// the widest text of each column (its title or any line's value); `style` (the shipped table
// definition, when there is one) gives the margins, the font and the title's size.
// The texts of title, header, footer and column titles are data (brackets in them print as
// they are); the returned data object supplies them around `lines`, which it must outlive.
struct TableReport {
    ReportDefinition definition;
    std::unique_ptr<ReportData> data;
};
TableReport buildTableReport(const TablePrint& table, const ReportData& lines,
                             const ReportDefinition* style = nullptr);

}  // namespace print
