/*
 * Turns the XML parts of an .xlsx workbook into a stream of cells that carry their value and
 * style. Both public readers end in parse, which finds the sheet in the workbook part, follows its
 * relationship id to the sheet part, and loads shared strings and styles before walking the sheet,
 * because cells refer to those by index. Finished cells go to a visitor: read stores them in an
 * XlsxSheet, readCells hands them to its caller. A sheet that is missing, malformed or out of
 * bounds ends in an ImportError.
 */
#include "platform/files/XlsxReader.h"

#include "platform/files/ZipArchive.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace files {

namespace {

// Gives the format text for an id the workbook does not define itself. An id that matches nothing
// becomes General, which isDateFormat answers false for, so its numbers stay plain numbers.
QString builtInFormat(int id)
{
    static const QHash<int, QString> formats{
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {14, "yyyy-mm-dd"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "yyyy-mm-dd h:mm"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mm:ss.0"},
        {49, "@"},
    };
    if (const auto found = formats.constFind(id); found != formats.constEnd())
        return *found;
    // The other built-in dates and times (the ones of Chinese Excel among them).
    if ((id >= 15 && id <= 19) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
        return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    if (id >= 32 && id <= 35)
        return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    return QStringLiteral("General");
}

// A number format that shows a date or a time: one with y, m, d, h or s outside quoted text,
// escaped characters and [colour] or [$-804] parts.
bool isDateFormat(QStringView format)
{
    // The scan stops at the first date letter outside the skipped parts. In [Red]0.00 the d lies
    // inside brackets, so the answer is false; in [h]:mm:ss the first m after the bracket gives
    // true.
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const char16_t c = format[i].unicode();
        if (quoted) {
            quoted = c != u'"';
        } else if (bracketed) {
            bracketed = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracketed = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is shown as it is
        } else if (c == u';') {
            return false;  // only the first section decides
        } else {
            switch (c) {
                case u'y': case u'Y': case u'm': case u'M': case u'd': case u'D':
                case u'h': case u'H': case u's': case u'S':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

// The moment a date serial stands for, as Excel counts (and Delphi after it): day 0 is
// 1899-12-30, or 1904-01-01 in the 1904 date system; seconds are rounded.
QDateTime momentOf(double serial, bool date1904)
{
    constexpr double lastDay = 2958465;  // 9999-12-31
    // Tested before the cast to qint64, which is undefined for NaN, infinity and numbers too large
    // for it. The caller gets an invalid QDateTime.
    if (!std::isfinite(serial) || serial < 0 || serial > lastDay)
        return {};
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400);
    // Rounding can fill up the day: a fraction of 0.999999 is 86399.91 seconds and rounds to
    // 86400. QTime::addSecs would wrap that to 00:00 of the same day, so the day is carried here.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Serial 45292.5 with the 1899 base gives day 45292 and 43200 seconds: 2024-01-01 12:00.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    return QDateTime(base.addDays(days), QTime(0, 0).addSecs(int(seconds)));
}

struct Font {
    QString name;
    double size = 0;
};

struct Style {
    QString numberFormat = QStringLiteral("General");
    Font font;
    bool bordered = false;
};

// Builds the list that a cell's s attribute indexes, one entry for each xf of cellXfs in file
// order. Formats, fonts and borders are looked up when an xf is met, so they have to stand earlier
// in the part, as the styles schema orders them.
std::vector<Style> readStyles(const QByteArray& xml)
{
    QHash<int, QString> customFormats;
    std::vector<Font> fonts;
    std::vector<bool> borders;
    std::vector<Style> styles;
    QXmlStreamReader reader(xml);
    QString section;
    int borderSides = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            // Added at the end tag because the sides are child elements. A border without sides
            // must be added too, or later borderId values would shift.
            if (reader.isEndElement() && reader.name() == QLatin1String("border"))
                borders.push_back(borderSides == 4);
            continue;
        }
        const auto name = reader.name();
        const auto attributes = reader.attributes();
        if (name == QLatin1String("numFmt")) {
            customFormats.insert(attributes.value("numFmtId").toInt(),
                                 attributes.value("formatCode").toString());
        } else if (name == QLatin1String("fonts") || name == QLatin1String("borders") ||
                   name == QLatin1String("cellXfs") || name == QLatin1String("cellStyleXfs")) {
            // Tells apart elements that share a name: the xf entries of cellStyleXfs stay out of
            // the result, and a font in the differential formats after cellXfs does not join the
            // font list.
            section = name.toString();
        } else if (section == QLatin1String("fonts") && name == QLatin1String("font")) {
            fonts.emplace_back();
        } else if (section == QLatin1String("fonts") && !fonts.empty() &&
                   name == QLatin1String("sz")) {
            fonts.back().size = attributes.value("val").toDouble();
        } else if (section == QLatin1String("fonts") && !fonts.empty() &&
                   name == QLatin1String("name")) {
            fonts.back().name = attributes.value("val").toString();
        } else if (section == QLatin1String("borders") && name == QLatin1String("border")) {
            borderSides = 0;
        } else if (section == QLatin1String("borders") &&
                   (name == QLatin1String("left") || name == QLatin1String("right") ||
                    name == QLatin1String("top") || name == QLatin1String("bottom"))) {
            if (!attributes.value("style").isEmpty())
                ++borderSides;
        } else if (section == QLatin1String("cellXfs") && name == QLatin1String("xf")) {
            Style style;
            const int formatId = attributes.value("numFmtId").toInt();
            // A format defined in the workbook wins over the built-in one with the same id.
            style.numberFormat = customFormats.value(formatId, builtInFormat(formatId));
            // A negative id becomes a huge unsigned number, so one comparison covers both ends. A
            // missing attribute reads as 0 and takes the first font.
            const auto fontId = std::size_t(attributes.value("fontId").toInt());
            if (fontId < fonts.size())
                style.font = fonts[fontId];
            const auto borderId = std::size_t(attributes.value("borderId").toInt());
            style.bordered = borderId < borders.size() && borders[borderId];
            styles.push_back(style);
        }
    }
    return styles;
}

// Characters XML cannot hold are written "_xHHHH_" (and a literal "_x" of that form "_x005F_x").
QString unescaped(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Matches do not overlap, which keeps an escaped escape intact: in _x005F_x000D_ the first
    // seven characters become an underscore, the remaining x000D_ no longer matches, and the
    // result is _x000D_.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype done = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(done, match.capturedStart() - done);
        out += QChar(char16_t(match.capturedView(1).toUInt(nullptr, 16)));
        done = match.capturedEnd();
    }
    out += QStringView(text).mid(done);
    return out;
}

// The text of a string item (<si> or <is>): its runs only; the phonetic guide (<rPh>) that
// spreadsheets add to East Asian text is not part of the value.
QString readStringItem(QXmlStreamReader& reader)
{
    QString text;
    // The reader must stand on the item's start tag and is left on its end tag. The name is copied
    // because the view from reader.name() does not outlive the next readNext.
    const QString end = reader.name().toString();
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == end)
            break;
        if (!reader.isStartElement())
            continue;
        // Rich text splits a value over several runs, so their t elements are joined: Ab and c
        // give Abc. A phonetic guide has t elements of its own and is skipped as a whole.
        if (reader.name() == QLatin1String("t"))
            text += reader.readElementText(QXmlStreamReader::SkipChildElements);
        else if (reader.name() == QLatin1String("rPh") || reader.name() == QLatin1String("phoneticPr"))
            reader.skipCurrentElement();
    }
    return unescaped(text);
}

// Text cells refer to this list by position, so an item without text still adds an empty string.
QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings.append(readStringItem(reader));
    }
    // Broken XML gives an empty list rather than a partial one, and parse then refuses the first
    // cell that refers to a string. An absent part ends here too, which suits workbooks without
    // shared text.
    if (reader.hasError())
        return {};
    return strings;
}

// A decimal count from 1 to `max` with nothing else: 1-based; 0 when it is not one.
int boundedNumber(QStringView text, int max)
{
    // Seven digits are enough for MaxRows, 1,048,576, and keep value far below the int limit.
    // Refusing a leading zero also covers 0 itself.
    if (text.isEmpty() || text.size() > 7 || text.front() == u'0')
        return 0;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= max ? value : 0;
}

// "B12" -> row 11, column 1; false for anything a spreadsheet cannot hold.
bool parseReference(QStringView reference, int& row, int& column)
{
    // Letters count in base 26 with A as 1: AB7 gives 1 * 26 + 2 = 28, so column 27 and row 6. XFD
    // comes to 24 * 676 + 6 * 26 + 4 = 16384, the last column allowed.
    qsizetype letters = 0;
    int number = 0;
    for (; letters < reference.size() && letters < 4; ++letters) {
        const char16_t c = reference[letters].unicode();
        if (c >= 'a' && c <= 'z')
            number = number * 26 + (c - 'a' + 1);
        else if (c >= 'A' && c <= 'Z')
            number = number * 26 + (c - 'A' + 1);
        else
            break;
    }
    if (letters == 0 || number > XlsxSheet::MaxColumns)
        return false;
    const int line = boundedNumber(reference.mid(letters), XlsxSheet::MaxRows);
    if (line == 0)
        return false;
    row = line - 1;
    column = number - 1;
    return true;
}

}  // namespace

// The empty name asks parse for the first sheet. The counts are the highest index seen plus one,
// and cells with a style but no value count as well. A reference written twice keeps the later
// cell.
XlsxSheet XlsxSheet::read(const QString& fileName)
{
    XlsxSheet sheet;
    parse(fileName, QString(), [&sheet](int row, int column, const XlsxCell& cell) {
        sheet.m_cells.insert(key(row, column), cell);
        sheet.m_rowCount = std::max(sheet.m_rowCount, row + 1);
        sheet.m_columnCount = std::max(sheet.m_columnCount, column + 1);
    }, &sheet);
    return sheet;
}

// Without a layout, merged areas and widths are not stored, though column ranges are still
// checked.
QString XlsxSheet::readCells(const QString& fileName, const QString& sheetName,
                             const XlsxCellVisitor& visit)
{
    return parse(fileName, sheetName, visit, nullptr);
}

QString XlsxSheet::parse(const QString& fileName, const QString& sheetName,
                         const XlsxCellVisitor& visit, XlsxSheet* layout)
{
    ZipArchive zip;
    zip.open(fileName);
    const QString unreadable = QStringLiteral("不是可以读取的Excel文件：") + fileName;
    auto refuse = [&](const QString& why) {
        return ImportError(QStringLiteral("%1（%2）").arg(unreadable, why));
    };

    // The sheet asked for (the first one by default), the part that holds it and the date
    // system of the workbook.
    QString sheetId;
    QString foundName;
    bool date1904 = false;
    {
        QXmlStreamReader reader(zip.read(QStringLiteral("xl/workbook.xml")));
        // The loop ends at the wanted sheet, so date1904 depends on workbookPr standing before the
        // sheet list, as it does in the workbook schema.
        while (!reader.atEnd() && sheetId.isEmpty()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attributes = reader.attributes();
            if (reader.name() == QLatin1String("workbookPr")) {
                const QStringView flag = attributes.value("date1904");
                date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (reader.name() == QLatin1String("sheet")) {
                const QString name = attributes.value("name").toString();
                if (!sheetName.isEmpty() && name.compare(sheetName, Qt::CaseInsensitive) != 0)
                    continue;
                foundName = name;
                // Matched by local name, so the relationship id is found whatever its namespace
                // prefix; the separate sheetId attribute does not match.
                for (const QXmlStreamAttribute& attribute : attributes) {
                    if (attribute.name() == QLatin1String("id"))
                        sheetId = attribute.value().toString();
                }
            }
        }
    }
    // With no workbook part at all the file is not a workbook, and the unreadable error further
    // down is thrown instead.
    if (!sheetName.isEmpty() && foundName.isEmpty() && zip.contains("xl/workbook.xml"))
        throw ImportError::noSheet(fileName, sheetName);
    if (layout)
        layout->m_name = foundName;
    QString sheetPart;
    {
        QXmlStreamReader reader(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!reader.atEnd() && sheetPart.isEmpty()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.attributes().value("Id") == sheetId) {
                sheetPart = reader.attributes().value("Target").toString();
            }
        }
    }
    // A leading slash counts from the archive root, anything else from the xl folder:
    // /xl/worksheets/sheet1.xml and worksheets/sheet1.xml both become xl/worksheets/sheet1.xml,
    // the form of the names in the zip.
    if (sheetPart.startsWith(QLatin1Char('/')))
        sheetPart = sheetPart.mid(1);
    else if (!sheetPart.isEmpty())
        sheetPart = QStringLiteral("xl/") + sheetPart;
    const QByteArray sheetXml = sheetPart.isEmpty() ? QByteArray() : zip.read(sheetPart);
    if (sheetXml.isEmpty())
        throw ImportError(unreadable);

    const QStringList strings = readSharedStrings(zip.read(QStringLiteral("xl/sharedStrings.xml")));
    const std::vector<Style> styles = readStyles(zip.read(QStringLiteral("xl/styles.xml")));

    QXmlStreamReader reader(sheetXml);
    int row = -1;
    int column = -1;
    // nextRow is the 1-based number of the current row, 0 before the first; nextColumn is the
    // 0-based column after the last cell.
    int nextRow = 0;     // a <row> without r follows the one before
    int nextColumn = 0;  // a <c> without r follows the one before
    qint64 widthsSet = 0;
    qint64 cells = 0;
    QString type;
    XlsxCell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const auto attributes = reader.attributes();
            if (name == QLatin1String("row")) {
                const QStringView number = attributes.value("r");
                const int line = number.isEmpty() ? nextRow + 1 : boundedNumber(number, MaxRows);
                if (line == 0)
                    throw refuse(QStringLiteral("行号%1不对").arg(number));
                nextRow = line;
                nextColumn = 0;
            } else if (name == QLatin1String("c")) {
                const QStringView reference = attributes.value("r");
                if (reference.isEmpty()) {
                    if (nextRow == 0 || nextColumn >= MaxColumns)
                        throw refuse(QStringLiteral("单元格没有引用"));
                    row = nextRow - 1;
                    column = nextColumn;
                } else if (!parseReference(reference, row, column)) {
                    throw refuse(QStringLiteral("单元格引用%1不对").arg(reference));
                }
                nextColumn = column + 1;
                // Reset so that nothing carries over from the cell before; a cell without a value
                // is then delivered as Empty with its style.
                type = attributes.value("t").toString();
                cell = XlsxCell();
                // No s attribute means index 0, the first format; a negative or too large index
                // falls back to General.
                const auto styleIndex = std::size_t(attributes.value("s").toInt());
                if (styleIndex < styles.size()) {
                    const Style& style = styles[styleIndex];
                    cell.numberFormat = style.numberFormat;
                    cell.fontName = style.font.name;
                    cell.fontSize = style.font.size;
                    cell.bordered = style.bordered;
                } else {
                    cell.numberFormat = QStringLiteral("General");
                }
            } else if (name == QLatin1String("v")) {
                const QString value = reader.readElementText();
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    if (!ok || index < 0 || index >= strings.size())
                        throw refuse(QStringLiteral("单元格%1的文字不存在").arg(value));
                    cell.type = XlsxCell::Type::Text;
                    cell.text = strings.at(index);
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    // A failed formula ("#N/A") reads as its error text, never as the number 0.
                    cell.type = XlsxCell::Type::Text;
                    cell.text = unescaped(value);
                } else if (type == QLatin1String("b")) {
                    cell.type = XlsxCell::Type::Boolean;
                    cell.number = value.toDouble();
                    cell.text = value;
                } else {
                    // Cells without a t attribute come here. The date test needs the number format
                    // set at the start tag: 0.5 under h:mm becomes 12:00 on the base day.
                    cell.type = XlsxCell::Type::Number;
                    cell.number = value.toDouble();
                    cell.text = value;
                    if (isDateFormat(cell.numberFormat))
                        cell.moment = momentOf(cell.number, date1904);
                }
            } else if (name == QLatin1String("is")) {
                // readStringItem stops at the end tag of the is element, so the cell's own end tag
                // still reaches this loop.
                cell.type = XlsxCell::Type::Text;
                cell.text = readStringItem(reader);
            } else if (name == QLatin1String("mergeCell")) {
                if (layout)
                    layout->m_merged << attributes.value("ref").toString();
            } else if (name == QLatin1String("col")) {
                // These count from 1 while m_widths counts from 0: min 2 and max 4 set keys 1 to
                // 3.
                const int first = boundedNumber(attributes.value("min"), MaxColumns);
                const int last = boundedNumber(attributes.value("max"), MaxColumns);
                if (first == 0 || last < first)
                    throw refuse(QStringLiteral("列宽的列%1到%2不对")
                                     .arg(attributes.value("min"), attributes.value("max")));
                // Columns are set once each in a real sheet; overlapping ranges are bounded.
                widthsSet += last - first + 1;
                if (widthsSet > 4 * MaxColumns)
                    throw refuse(QStringLiteral("列宽设置太多"));
                const double width = attributes.value("width").toDouble();
                for (int c = first; layout && c <= last; ++c)
                    layout->m_widths.insert(c - 1, width);
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("c")) {
            // Counted before the visit, so the visitor gets at most MaxCells cells, empty ones
            // included.
            if (++cells > MaxCells)
                throw refuse(QStringLiteral("单元格超过%1个").arg(MaxCells));
            visit(row, column, cell);
        }
    }
    // Malformed XML shows up after the loop, when earlier cells have already gone to visit. A
    // caller of readCells must drop what it collected if this throws.
    if (reader.hasError())
        throw refuse(QStringLiteral("第%1行：%2").arg(reader.lineNumber()).arg(reader.errorString()));
    return foundName;
}

}  // namespace files
