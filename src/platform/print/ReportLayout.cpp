/*
 * Turns a report definition and its data into pages of positioned items with their texts already
 * worked out. A layout run walks the data lines once, keeps a vertical position in millimetres,
 * and places bands of fixed height, starting a new page when the next one does not fit. Three
 * lists of line indexes (page, group, document) grow along the way and are what SUM and COUNT add
 * up, so the moment a line joins them matters. Bracketed expressions are resolved as each band is
 * placed. A definition that mentions the total page count is laid out twice, first only to count
 * pages.
 */
#include "platform/print/ReportLayout.h"

#include "platform/data/DisplayFormat.h"

#include <QFileInfo>

#include <optional>

namespace print {

namespace {

// Where an expression is worked out.
struct Context {
    const ReportData& data;
    const QDateTime& now;
    // Zero-based; [LINE#] adds the 1.
    int line = -1;                            // the current line, -1 outside the lines
    const std::vector<int>* scope = nullptr;  // the lines SUM and COUNT add up
    int page = 0;
    int totalPages = 0;
};

// How a text object shows its values; outside an object the defaults.
struct Formats {
    QString date = QString::fromLatin1(ReportObject::kDefaultDateFormat);
    QString number;
};

// An explicit decimals count wins over the object's number format and also applies to text that
// reads as a number. A value that does not convert, such as "abc" under [NAME:2], falls through
// and prints by its type.
QString textOf(const QVariant& value, std::optional<int> decimals, const Formats& formats)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (decimals) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Rounded on the decimal digits as the grids show it: 5.025 is 5.03, not the 5.02 of
        // its binary value.
        if (ok)
            return data::formatNumber(
                number, *decimals > 0 ? QStringLiteral("0.") + QString(*decimals, u'0')
                                      : QStringLiteral("0"));
    }
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            if (!formats.number.isEmpty())
                return data::formatNumber(value.toDouble(), formats.number);
            if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                return value.toString();
            // At 15 digits: a sum of 0.1 and 0.2 prints 0.3, not 0.30000000000000004.
            return data::formatNumber(value.toDouble(), QString());
        case QMetaType::QDate:
            return data::formatDateTime(value.toDate().startOfDay(), formats.date);
        case QMetaType::QDateTime:
            return data::formatDateTime(value.toDateTime(), formats.date);
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        default:
            return value.toString();
    }
}

// Looks a name up from the most specific source: print variable, then field of the current line,
// then head field. Only an invalid QVariant passes the search on; a valid but null value ends it
// and prints as nothing.
QVariant fieldValue(const QString& name, const Context& context)
{
    const QVariant variable = context.data.variable(name, context.line);
    if (variable.isValid())
        return variable;
    if (context.line >= 0) {
        const QVariant value = context.data.lineValue(context.line, name);
        if (value.isValid())
            return value;
    }
    return context.data.headValue(name);
}

// Resolves the inside of one pair of brackets. Built-in names are matched without regard to case
// and before any lookup, so they hide fields of the same name; other names reach the data as
// written.
QVariant evaluateExpression(QString expression, const Context& context,
                            std::optional<int>& decimals)
{
    expression = expression.trimmed();
    // The last colon splits off the decimals: "SUM(QTY):2" becomes "SUM(QTY)" with 2. If what
    // follows is not a number from 0 to 10, the colon stays part of the name.
    if (const qsizetype colon = expression.lastIndexOf(QLatin1Char(':')); colon > 0) {
        bool ok = false;
        const int places = expression.mid(colon + 1).trimmed().toInt(&ok);
        if (ok && places >= 0 && places <= 10) {
            decimals = places;
            expression = expression.left(colon).trimmed();
        }
    }
    const QString upper = expression.toUpper();
    if (upper == QLatin1String("PAGE") || upper == QLatin1String("PAGE#"))
        return context.page;
    if (upper == QLatin1String("TOTALPAGES"))
        return context.totalPages;
    if (upper == QLatin1String("LINE#"))
        return context.line >= 0 ? QVariant(context.line + 1) : QVariant(QString());
    // Date and time are returned as text, so the object's date format does not touch them.
    if (upper == QLatin1String("DATE"))
        return context.now.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (upper == QLatin1String("TIME"))
        return context.now.time().toString(QStringLiteral("hh:mm:ss"));
    if (upper == QLatin1String("COUNT"))
        return context.scope ? qsizetype(context.scope->size()) : 0;
    if (upper.startsWith(QLatin1String("SUM(")) && upper.endsWith(QLatin1Char(')'))) {
        // Drops the 4 characters of "SUM(" and the closing bracket: "SUM(QTY)" has 8 characters,
        // so 3 are taken from position 4. Values that are not numbers add 0.
        const QString field = expression.mid(4, expression.size() - 5).trimmed();
        double total = 0;
        if (context.scope) {
            for (const int line : *context.scope)
                total += context.data.lineValue(line, field).toDouble();
        }
        return total;
    }
    return fieldValue(expression, context);
}

// Replaces each [...] and copies the text between them. Brackets do not nest: an expression ends
// at the first "]" after its "[". An opening bracket that is never closed is copied as it stands
// with the rest of the text.
QString evaluate(const QString& text, const Context& context, const Formats& formats = {})
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        out += QStringView(text).mid(from, open - from);
        std::optional<int> decimals;
        const QVariant value =
            evaluateExpression(text.mid(open + 1, close - open - 1), context, decimals);
        out += textOf(value, decimals, formats);
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

class Layout {
public:
    Layout(const ReportDefinition& definition, const ReportData& data, const LayoutOptions& options,
           int totalPages)
        : m_definition(definition), m_data(data), m_options(options), m_totalPages(totalPages)
    {
        // The first band of a kind is used and later ones are ignored. The slots point into the
        // definition, which has to outlive this object.
        for (const ReportBand& band : definition.bands) {
            auto& slot = m_bands[int(band.kind)];
            if (!slot)
                slot = &band;
        }
        // With a 297 mm page, a 10 mm bottom margin and a 12 mm footer, the footer runs from 275
        // to 287 and the other bands have to end at 275.
        m_bottom = definition.printedHeight() - definition.marginBottom;
        if (const ReportBand* footer = band(BandKind::PageFooter))
            m_contentBottom = m_bottom - footer->height;
        else
            m_contentBottom = m_bottom;
    }

    std::vector<LaidOutPage> run()
    {
        const ReportBand* data = band(BandKind::MasterData);
        const ReportBand* groupHeader = band(BandKind::GroupHeader);
        const ReportBand* groupFooter = band(BandKind::GroupFooter);
        // The header's expression takes precedence over the footer's. Text without brackets
        // evaluates to itself, which puts all lines in one group.
        const QString groupExpression = groupHeader && !groupHeader->group.isEmpty()
                                            ? groupHeader->group
                                            : (groupFooter ? groupFooter->group : QString());
        const bool grouped = !groupExpression.isEmpty();

        startPage();
        QString currentGroup;
        const int lines = m_data.lineCount();
        for (int line = 0; line < lines; ++line) {
            const QString group =
                grouped ? evaluate(groupExpression, context(line, nullptr)) : QString();
            const bool newGroup = grouped && (line == 0 || group != currentGroup);
            // The footer closes the previous group, so it takes its fields from that group's last
            // line and has to be placed before the list is cleared.
            if (newGroup && line > 0 && groupFooter)
                place(*groupFooter, line - 1, &m_groupLines);
            if (newGroup)
                m_groupLines.clear();
            currentGroup = group;

            if (m_options.rowsPerPage > 0 && m_rowsOnPage >= m_options.rowsPerPage)
                newPage();
            const double dataHeight = data ? data->height : 0;
            if (newGroup && groupHeader) {
                // Asks for room for the header and its first line together, so that a header is
                // not left alone at the foot of a page.
                ensureRoom(groupHeader->height + dataHeight);
                place(*groupHeader, line, &m_groupLines);
            }
            // Any page break has to happen before the line joins the lists: startPage() clears
            // m_pageLines, and the old page's footer would otherwise count a line printed on the
            // next page. The check inside place() then finds nothing left to do.
            ensureRoom(dataHeight);
            m_pageLines.push_back(line);
            m_groupLines.push_back(line);
            m_allLines.push_back(line);
            // The line is already in m_allLines here, so SUM in a data band is a running total:
            // lines of 10, 20 and 30 print 10, 30 and 60.
            if (data)
                place(*data, line, &m_allLines);
            ++m_rowsOnPage;
        }
        if (grouped && lines > 0 && groupFooter)
            place(*groupFooter, lines - 1, &m_groupLines);
        if (const ReportBand* summary = band(BandKind::Summary))
            place(*summary, -1, &m_allLines);
        endPage();
        // Moves the pages out, so a Layout serves for one run only.
        return std::move(m_pages);
    }

private:
    const ReportBand* band(BandKind kind) const { return m_bands[int(kind)]; }

    Context context(int line, const std::vector<int>* scope) const
    {
        // The page being filled is already in m_pages, so its size is the page number counted from
        // 1.
        return Context{m_data, m_options.now, line, scope, int(m_pages.size()), m_totalPages};
    }

    // The tolerance absorbs rounding in the added-up heights; without it a band that exactly fills
    // the page could be pushed to the next.
    bool fits(double height) const { return m_y + height <= m_contentBottom + 1e-6; }

    // A new page when the height does not fit below what is there; a band taller than an
    // empty page is placed anyway (cut at the bottom) rather than pushed on forever.
    void ensureRoom(double height)
    {
        if (!fits(height) && m_y > m_bodyTop + 1e-6)
            newPage();
    }

    void startPage()
    {
        m_pages.emplace_back();
        m_y = m_definition.marginTop;
        m_rowsOnPage = 0;
        m_pageLines.clear();
        // Bands placed here must not break: m_bodyTop still has its old value, and a header that
        // does not fit could call newPage() and come back here without end.
        if (const ReportBand* header = band(BandKind::PageHeader))
            place(*header, -1, &m_allLines, false);
        if (m_pages.size() == 1) {
            if (const ReportBand* title = band(BandKind::Title))
                place(*title, -1, &m_allLines, false);
        }
        if (const ReportBand* columns = band(BandKind::ColumnHeader))
            place(*columns, -1, &m_allLines, false);
        // Marks an empty body; ensureRoom() breaks only below this height.
        m_bodyTop = m_y;
    }

    void endPage()
    {
        if (const ReportBand* footer = band(BandKind::PageFooter)) {
            // Moves the position to the footer's fixed place, so nothing more can be placed until
            // startPage() resets it.
            m_y = m_bottom - footer->height;
            // Line fields in a page footer show the last line on that page; without lines only
            // variables and head fields are found.
            const int last = m_pageLines.empty() ? -1 : m_pageLines.back();
            placeAt(*footer, last, &m_pageLines);
        }
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    // Places a band at the current height, on a new page when it does not fit there.
    void place(const ReportBand& band, int line, const std::vector<int>* scope,
               bool mayBreak = true)
    {
        if (mayBreak)
            ensureRoom(band.height);
        placeAt(band, line, scope);
        m_y += band.height;
    }

    void placeAt(const ReportBand& band, int line, const std::vector<int>* scope)
    {
        const Context here = context(line, scope);
        LaidOutPage& page = m_pages.back();
        for (const ReportObject& object : band.objects) {
            PageItem item;
            item.object = object;
            item.rect = QRectF(m_definition.marginLeft + object.x, m_y + object.y, object.width,
                               object.height);
            if (object.kind == ReportObject::Kind::Text ||
                object.kind == ReportObject::Kind::Barcode) {
                // Order matters in the braces: date format first, then number format. Both are
                // strings, so a swap would still compile.
                item.text = evaluate(object.text, here, {object.dateFormat, object.numberFormat});
            } else if (object.kind == ReportObject::Kind::Picture &&
                       !object.pictureField.isEmpty()) {
                item.pictureBytes = fieldValue(object.pictureField, here).toByteArray();
            }
            page.items.push_back(std::move(item));
        }
    }

    const ReportDefinition& m_definition;
    const ReportData& m_data;
    const LayoutOptions& m_options;
    const int m_totalPages;
    const ReportBand* m_bands[8] = {};
    double m_bottom = 0;
    double m_contentBottom = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    int m_rowsOnPage = 0;
    std::vector<int> m_pageLines;
    std::vector<int> m_groupLines;
    std::vector<int> m_allLines;
    std::vector<LaidOutPage> m_pages;
};

// A plain search that also hits the word outside brackets; a false hit costs one extra pass and
// does not change the result.
bool mentionsTotalPages(const ReportDefinition& definition)
{
    for (const ReportBand& band : definition.bands) {
        for (const ReportObject& object : band.objects) {
            if (object.text.contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

}  // namespace

LaidOutDocument layoutReport(const ReportDefinition& definition, const ReportData& data,
                             const LayoutOptions& options)
{
    LaidOutDocument document;
    document.name = definition.name;
    document.folder =
        definition.fileName.isEmpty() ? QString() : QFileInfo(definition.fileName).absolutePath();
    document.width = definition.printedWidth();
    document.height = definition.printedHeight();
    document.landscape = definition.landscape;
    document.fontFamily = definition.fontFamily;
    document.fontSize = definition.fontSize;

    int totalPages = 0;
    // Printing 0 for the total in the counting pass does no harm, since page breaks depend on band
    // heights, groups and rows per page, not on the printed text.
    if (mentionsTotalPages(definition))
        totalPages = int(Layout(definition, data, options, 0).run().size());
    std::vector<LaidOutPage> pages = Layout(definition, data, options, totalPages).run();
    // Zero or negative counts give one copy. Copies follow each other as whole sets: 3 pages twice
    // come out as 1 2 3 1 2 3, and the total stays 3.
    const int copies = qMax(1, options.copies);
    document.pages.reserve(pages.size() * std::size_t(copies));
    for (int copy = 1; copy < copies; ++copy)
        document.pages.insert(document.pages.end(), pages.begin(), pages.end());
    // The last set is moved rather than copied, so it has to come after the loop that still reads
    // the pages.
    document.pages.insert(document.pages.end(), std::make_move_iterator(pages.begin()),
                          std::make_move_iterator(pages.end()));
    return document;
}

// Evaluates text outside any page: there is no current line, SUM and COUNT give 0, and so do the
// page numbers.
QString evaluateText(const QString& text, const ReportData& data)
{
    const QDateTime now = QDateTime::currentDateTime();
    return evaluate(text, Context{data, now});
}

}  // namespace print
