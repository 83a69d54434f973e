/*
 * Turns a list of columns and a caller's data source into a report definition with title, page
 * header, column header, row and page footer bands. Caller texts never enter the expressions
 * themselves: each is stored in TableData under a TABLE_ name and the band refers to that name in
 * brackets. Column weights are measured from the data first, because the caption and row bands
 * both take their positions from them. The finished definition and its TableData are returned
 * together, since the bracketed names resolve only through that object.
 */
#include "platform/print/TableReport.h"

#include "platform/print/ReportLayout.h"

#include <QHash>

#include <algorithm>

namespace print {

namespace {

// Lines from the caller, head values of our own for the fixed texts.
class TableData : public ReportData {
public:
    explicit TableData(const ReportData& lines) : m_lines(lines) {}

    void setText(const QString& name, const QString& text) { m_texts.insert(name, text); }

    // The fixed texts are looked up first, so a TABLE_ name hides a head value of the same name in
    // the caller's data. Every other name passes through to it.
    QVariant headValue(const QString& name) const override
    {
        const auto it = m_texts.constFind(name);
        return it != m_texts.constEnd() ? QVariant(*it) : m_lines.headValue(name);
    }
    int lineCount() const override { return m_lines.lineCount(); }
    QVariant lineValue(int line, const QString& name) const override
    {
        return m_lines.lineValue(line, name);
    }
    // Same order as headValue, so a TABLE_ name gives the same text by either route, whatever the
    // line.
    QVariant variable(const QString& name, int line) const override
    {
        if (m_texts.contains(name))
            return m_texts.value(name);
        return m_lines.variable(name, line);
    }

private:
    const ReportData& m_lines;
    QHash<QString, QString> m_texts;
};

// Estimates printed width in half-width units: code units from 0x1100 up count 2, the rest 1, so
// "第1页" gives 2 + 1 + 2 = 5. A character stored as a surrogate pair counts 4.
int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// Coordinates are relative to the band, and the fields not set here keep the defaults of
// ReportObject.
ReportObject textObject(double x, double width, double height, const QString& text,
                        HorizontalAlign align)
{
    ReportObject object;
    object.kind = ReportObject::Kind::Text;
    object.x = x;
    object.width = width;
    object.height = height;
    object.text = text;
    object.align = align;
    return object;
}

}  // namespace

// Codes outside 0 and 1, negative ones included, fall through to right.
HorizontalAlign alignmentOfCode(int code)
{
    return code == 0   ? HorizontalAlign::Left
           : code == 1 ? HorizontalAlign::Center
                       : HorizontalAlign::Right;
}

// The result is an expression text, so brackets in the argument would be evaluated too. That is
// why buildTableReport passes a placeholder and not the caller's footer.
QString tableFooterText(const QString& footer)
{
    const QString page = QStringLiteral("第[PAGE#]页");
    return footer.isEmpty() ? page : footer + QStringLiteral("    ") + page;
}

TableReport buildTableReport(const TablePrint& table, const ReportData& lines,
                             const ReportDefinition* style)
{
    ReportDefinition definition;
    double titleSize = 16;
    // Only margins, font and title size are taken from the style. Its bands are not copied, and
    // the paper comes from the table.
    if (style) {
        definition.marginLeft = style->marginLeft;
        definition.marginTop = style->marginTop;
        definition.marginRight = style->marginRight;
        definition.marginBottom = style->marginBottom;
        definition.fontFamily = style->fontFamily;
        definition.fontSize = style->fontSize;
        const ReportBand* title = style->band(BandKind::Title);
        // The first object of the title band decides the size; without one, or with a size of 0,
        // the title stays at 16.
        if (title && !title->objects.empty() && title->objects.front().fontSize > 0)
            titleSize = title->objects.front().fontSize;
    }
    definition.name = table.title;
    definition.pageWidth = table.paperWidth;
    definition.pageHeight = table.paperHeight;
    definition.landscape = table.landscape;
    // Asked only after margins, paper size and orientation are set. A printed width of 210 with
    // side margins of 10 leaves 190 for the columns.
    const double width = definition.printedWidth() - definition.marginLeft - definition.marginRight;
    // A font size of 10 gives lines of 6.2 mm; sizes of 8 and below stay at the 5 mm minimum.
    const double lineHeight = std::max(5.0, definition.fontSize * 0.62);

    auto data = std::make_unique<TableData>(lines);
    data->setText(QStringLiteral("TABLE_TITLE"), table.title);
    data->setText(QStringLiteral("TABLE_HEADER"), table.pageHeader);
    data->setText(QStringLiteral("TABLE_FOOTER"), table.pageFooter);

    // An empty title or page header gets no band at all, so it takes no height on the page.
    if (!table.title.isEmpty()) {
        ReportBand title;
        title.kind = BandKind::Title;
        title.height = titleSize * 0.6;
        ReportObject text =
            textObject(0, width, title.height, QStringLiteral("[TABLE_TITLE]"), table.titleAlign);
        text.fontSize = titleSize;
        text.bold = true;
        title.objects.push_back(text);
        definition.bands.push_back(std::move(title));
    }
    if (!table.pageHeader.isEmpty()) {
        ReportBand header;
        header.kind = BandKind::PageHeader;
        header.height = lineHeight;
        header.objects.push_back(
            textObject(0, width, lineHeight, QStringLiteral("[TABLE_HEADER]"), table.headerAlign));
        definition.bands.push_back(std::move(header));
    }

    // Widths in proportion to the widest text of each column, at least four characters.
    const int lineCount = lines.lineCount();
    // Each weight lies between 4 and 60, so a very long text cannot squeeze the other columns
    // away. Widest texts of 2, 16 and 100 give 4, 16 and 60; over a width of 180 the columns get
    // 9, 36 and 135 mm.
    std::vector<double> weights;
    for (const TableColumn& column : table.columns) {
        int widest = std::max(4, displayWidth(column.caption));
        // Reads every line once per column, so the cost grows with lines times columns. The plain
        // string of the value is measured, before decimals or formats apply.
        for (int line = 0; line < lineCount; ++line)
            widest = std::max(widest, displayWidth(lines.lineValue(line, column.field).toString()));
        weights.push_back(std::min(widest, 60));
    }
    double total = 0;
    for (const double weight : weights)
        total += weight;

    // Captions and rows are built in one loop from the same x and width, which keeps each title
    // exactly above its cells.
    ReportBand captions;
    captions.kind = BandKind::ColumnHeader;
    captions.height = lineHeight + 1;
    ReportBand rows;
    rows.kind = BandKind::MasterData;
    rows.height = lineHeight;
    double x = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const TableColumn& column = table.columns[i];
        // The total is 0 only when there are no columns, as every weight is at least 4.
        const double columnWidth = total > 0 ? width * weights[i] / total : 0;
        // The index makes the name unique, so two columns with equal captions or fields do not
        // overwrite each other's text.
        const QString captionName = QStringLiteral("TABLE_CAPTION_%1").arg(i);
        data->setText(captionName, column.caption);
        ReportObject caption =
            textObject(x, columnWidth, captions.height,
                       QLatin1Char('[') + captionName + QLatin1Char(']'), HorizontalAlign::Center);
        caption.bold = true;
        caption.frame = QStringLiteral("LTRB");
        captions.objects.push_back(caption);
        // The field becomes an expression with optional decimals: QTY with 2 decimals gives
        // "[QTY:2]", with -1 it gives "[QTY]".
        QString value = QLatin1Char('[') + column.field;
        if (column.decimals >= 0)
            value += QStringLiteral(":%1").arg(column.decimals);
        value += QLatin1Char(']');
        ReportObject cell = textObject(x, columnWidth, rows.height, value, column.align);
        // No T here: the edge above a cell is already drawn by the bottom of the caption or of the
        // line before.
        cell.frame = QStringLiteral("LRB");
        cell.dateFormat = column.dateFormat;
        cell.numberFormat = column.numberFormat;
        rows.objects.push_back(cell);
        x += columnWidth;
    }
    definition.bands.push_back(std::move(captions));
    definition.bands.push_back(std::move(rows));

    // Unlike title and header, the footer band is always added, because it carries the page number
    // even when the caller gives no text.
    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.height = lineHeight + 1;
    // The page number is an expression, the caller's text is data.
    const QString footerText = table.pageFooter.isEmpty()
                                   ? tableFooterText(QString())
                                   : tableFooterText(QStringLiteral("[TABLE_FOOTER]"));
    footer.objects.push_back(
        textObject(0, width, footer.height, footerText, HorizontalAlign::Center));
    definition.bands.push_back(std::move(footer));

    return TableReport{std::move(definition), std::move(data)};
}

}  // namespace print
