#include "platform/files/XlsxReader.h"

#include "platform/files/ZipArchive.h"

#include <QXmlStreamReader>

#include <vector>

namespace files {

namespace {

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
        {49, "@"},
    };
    return formats.value(id, QStringLiteral("General"));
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
            style.numberFormat = customFormats.value(formatId, builtInFormat(formatId));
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

QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings.append(QString());
        else if (reader.isStartElement() && reader.name() == QLatin1String("t") &&
                 !strings.isEmpty())
            strings.last() += reader.readElementText();
    }
    return strings;
}

// "B12" -> row 11, column 1.
bool parseReference(QStringView reference, int& row, int& column)
{
    column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    row = reference.mid(i).toInt(&ok) - 1;
    --column;
    return ok && row >= 0 && column >= 0;
}

}  // namespace

XlsxSheet XlsxSheet::read(const QString& fileName)
{
    const QString unreadable = QStringLiteral("不是可以读取的Excel文件：") + fileName;
    ZipArchive zip;
    if (!zip.open(fileName))
        throw ImportError(unreadable);

    // The first sheet of the workbook and the part that holds it.
    QString sheetId;
    XlsxSheet sheet;
    {
        QXmlStreamReader reader(zip.read(QStringLiteral("xl/workbook.xml")));
        while (!reader.atEnd() && sheetId.isEmpty()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("sheet")) {
                sheet.m_name = reader.attributes().value("name").toString();
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    if (attribute.name() == QLatin1String("id"))
                        sheetId = attribute.value().toString();
                }
            }
        }
    }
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
    QString type;
    XlsxCell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const auto attributes = reader.attributes();
            if (name == QLatin1String("c")) {
                if (!parseReference(attributes.value("r"), row, column))
                    row = column = -1;
                type = attributes.value("t").toString();
                cell = XlsxCell();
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
                    cell.type = XlsxCell::Type::Text;
                    cell.text = strings.value(value.toInt());
                } else if (type == QLatin1String("str")) {
                    cell.type = XlsxCell::Type::Text;
                    cell.text = value;
                } else if (type == QLatin1String("b")) {
                    cell.type = XlsxCell::Type::Boolean;
                    cell.number = value.toDouble();
                    cell.text = value;
                } else {
                    cell.type = XlsxCell::Type::Number;
                    cell.number = value.toDouble();
                    cell.text = value;
                }
            } else if (name == QLatin1String("t") && type == QLatin1String("inlineStr")) {
                cell.type = XlsxCell::Type::Text;
                cell.text += reader.readElementText();
            } else if (name == QLatin1String("mergeCell")) {
                sheet.m_merged << attributes.value("ref").toString();
            } else if (name == QLatin1String("col")) {
                const int first = attributes.value("min").toInt();
                const int last = attributes.value("max").toInt();
                for (int c = first; c <= last && c - first < 1000; ++c)
                    sheet.m_widths.insert(c - 1, attributes.value("width").toDouble());
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("c") && row >= 0) {
            sheet.m_cells.insert(key(row, column), cell);
            sheet.m_rowCount = std::max(sheet.m_rowCount, row + 1);
            sheet.m_columnCount = std::max(sheet.m_columnCount, column + 1);
        }
    }
    if (reader.hasError())
        throw ImportError(unreadable);
    return sheet;
}

}  // namespace files
