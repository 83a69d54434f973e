/*
 * Reads a report layout from XML into a ReportDefinition and writes one back. load fetches the
 * bytes and hands them to parse, which checks size and attribute counts before the XML reader
 * starts, then walks the page, band and object elements. The Attributes helpers of one parse share
 * a single problem text: the first problem stays, stops the loops and is thrown as a ReportError
 * naming the file. toXml uses the same name tables as parse, so what it writes can be read again.
 */
#include "platform/print/ReportDefinition.h"

#include "platform/system/Files.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace print {

namespace {

// The root element toXml writes; parse refuses a file that starts with another one.
const char* const kRoot = "storekeep-report";

struct BandName {
    BandKind kind;
    const char* name;
};

// Used in both directions. A band kind without an entry could not be read, and toXml would write
// its band without a kind attribute.
const BandName kBandNames[] = {
    {BandKind::Title, "title"},
    {BandKind::PageHeader, "pageHeader"},
    {BandKind::ColumnHeader, "columnHeader"},
    {BandKind::MasterData, "masterData"},
    {BandKind::GroupHeader, "groupHeader"},
    {BandKind::GroupFooter, "groupFooter"},
    {BandKind::Summary, "summary"},
    {BandKind::PageFooter, "pageFooter"},
};

struct ObjectName {
    ReportObject::Kind kind;
    const char* name;
};

// toXml opens an object's element only on a match here, so a new kind needs an entry before it can
// be written.
const ObjectName kObjectNames[] = {
    {ReportObject::Kind::Text, "text"},       {ReportObject::Kind::Line, "line"},
    {ReportObject::Kind::Box, "box"},         {ReportObject::Kind::Picture, "picture"},
    {ReportObject::Kind::Barcode, "barcode"},
};

// Reads the attributes of one element, collecting the first problem.
class Attributes {
public:
    // Keeps references only: the attribute list must stay in a variable of the caller while this
    // object is used. The line number is the one at the time of construction.
    Attributes(const QXmlStreamAttributes& attributes, QString& problem, qint64 line)
        : m_attributes(attributes), m_problem(problem), m_line(line)
    {
    }

    // A missing or empty attribute gives the default, and is a problem only when required. A value
    // outside -10000 to 10000 is reported yet still returned, which does no harm because parse
    // throws in the end.
    double number(const char* name, double defaultValue, bool required = false) const
    {
        const QStringView text = m_attributes.value(QLatin1String(name));
        if (text.isEmpty()) {
            if (required)
                fail(QStringLiteral("缺少属性%1").arg(QLatin1String(name)));
            return defaultValue;
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        ok = ok && std::isfinite(value);
        if (!ok || value < -10000 || value > 10000)
            fail(QStringLiteral("属性%1的值“%2”不是数字").arg(QLatin1String(name), text));
        return ok ? value : defaultValue;
    }

    bool flag(const char* name, bool defaultValue) const
    {
        const QStringView text = m_attributes.value(QLatin1String(name));
        if (text.isEmpty())
            return defaultValue;
        // Any other text, "yes" included, means false and is not reported.
        return text == QLatin1String("1") ||
               text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }

    QString text(const char* name, const QString& defaultValue = QString()) const
    {
        // Unlike number and flag, an attribute that is present but empty gives the empty text, not
        // the default.
        return m_attributes.hasAttribute(QLatin1String(name))
                   ? m_attributes.value(QLatin1String(name)).toString()
                   : defaultValue;
    }

    void fail(const QString& problem) const
    {
        // Only the first problem is kept, as later ones may merely follow from it. The method can
        // be const because it writes through a reference.
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("第%1行：%2").arg(m_line).arg(problem);
    }

private:
    const QXmlStreamAttributes& m_attributes;
    QString& m_problem;
    qint64 m_line;
};

HorizontalAlign parseAlign(const QString& text, const Attributes& attributes)
{
    if (text.isEmpty() || text == QLatin1String("left"))
        return HorizontalAlign::Left;
    if (text == QLatin1String("center"))
        return HorizontalAlign::Center;
    if (text == QLatin1String("right"))
        return HorizontalAlign::Right;
    // The value returned after a problem is a filler that lets the caller go on; parse never hands
    // it out.
    attributes.fail(QStringLiteral("未知的对齐方式%1").arg(text));
    return HorizontalAlign::Left;
}

VerticalAlign parseVerticalAlign(const QString& text, const Attributes& attributes)
{
    // Here the default is the centre, while the horizontal default is left.
    if (text.isEmpty() || text == QLatin1String("center"))
        return VerticalAlign::Center;
    if (text == QLatin1String("top"))
        return VerticalAlign::Top;
    if (text == QLatin1String("bottom"))
        return VerticalAlign::Bottom;
    attributes.fail(QStringLiteral("未知的对齐方式%1").arg(text));
    return VerticalAlign::Center;
}

ReportObject parseObject(ReportObject::Kind kind, QXmlStreamReader& reader, QString& problem)
{
    // Expects the reader on the object's start tag and leaves it on the end tag, so the caller's
    // next readNextStartElement finds the following object. Every attribute is read whatever the
    // kind is; those absent take their defaults.
    const QXmlStreamAttributes xml = reader.attributes();
    const Attributes attributes(xml, problem, reader.lineNumber());
    ReportObject object;
    object.kind = kind;
    object.x = attributes.number("x", 0);
    object.y = attributes.number("y", 0);
    // A line may leave out either measure: with a height of 0 it runs horizontally. The other
    // kinds must state both.
    object.width = attributes.number("width", 0, kind != ReportObject::Kind::Line);
    object.height = attributes.number("height", 0, kind != ReportObject::Kind::Line);
    object.fontFamily = attributes.text("font");
    object.fontSize = attributes.number("size", 0);
    object.bold = attributes.flag("bold", false);
    object.italic = attributes.flag("italic", false);
    object.align = parseAlign(attributes.text("align"), attributes);
    object.valign = parseVerticalAlign(attributes.text("valign"), attributes);
    object.wrap = attributes.flag("wrap", false);
    object.frame = attributes.text("frame").toUpper();
    object.lineWidth = attributes.number("lineWidth", 0.2);
    object.fillColor = attributes.text("fill");
    object.pictureFile = attributes.text("file");
    // A definition names pictures beside itself only, never a path elsewhere.
    if (!object.pictureFile.isEmpty() && !sys::isPlainFileName(object.pictureFile))
        attributes.fail(
            QStringLiteral("图片文件%1必须是打印格式所在文件夹中的文件名").arg(object.pictureFile));
    object.pictureField = attributes.text("field");
    object.symbology = attributes.text("symbology", QStringLiteral("code128")).toLower();
    object.showText = attributes.flag("showText", true);
    object.dateFormat =
        attributes.text("dateFormat", QString::fromLatin1(ReportObject::kDefaultDateFormat));
    object.numberFormat = attributes.text("numberFormat");
    // Comes last because it moves the reader past the start tag. Text inside nested elements is
    // skipped, not treated as an error.
    object.text = reader.readElementText(QXmlStreamReader::SkipChildElements);
    return object;
}

// The most attributes an element has, found without parsing: the XML reader compares attribute
// names pairwise, so an element with very many of them would take seconds.
qsizetype mostAttributes(const QByteArray& xml)
{
    // Counts the equals signs outside quotes between "<" and ">". For <text x="1" y="a=b"> that
    // makes 2, as the sign inside the quotes does not count.
    qsizetype most = 0;
    const qsizetype n = xml.size();
    const char* data = xml.constData();
    qsizetype at = 0;
    while (at < n) {
        const char* open = static_cast<const char*>(memchr(data + at, '<', size_t(n - at)));
        if (!open)
            break;
        at = open - data + 1;
        if (at < n && (data[at] == '!' || data[at] == '?')) {
            // Comments, CDATA, declarations and processing instructions hold no attributes.
            const char* end = data[at] == '?' ? "?>"
                              : (n - at >= 3 && memcmp(data + at, "!--", 3) == 0) ? "-->"
                              : (n - at >= 8 && memcmp(data + at, "![CDATA[", 8) == 0) ? "]]>"
                                                                                     : ">";
            const qsizetype close = xml.indexOf(end, at);
            // Without an end mark the rest belongs to this construct, so the count so far stands.
            if (close < 0)
                break;
            at = close + qsizetype(strlen(end));
            continue;
        }
        qsizetype count = 0;
        char quote = 0;
        for (; at < n; ++at) {
            const char c = data[at];
            // Inside quotes only the same quote character matters; a ">" or the other quote is
            // part of the value.
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++count;
            } else if (c == '>') {
                break;
            }
        }
        // Also reached when the data ends within a tag, so an unfinished element is counted as
        // well.
        most = std::max(most, count);
    }
    return most;
}

QString formatNumber(double value)
{
    // Twelve significant digits hide binary rounding and drop trailing zeros: 210 gives "210" and
    // 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 12);
}

}  // namespace

const ReportBand* ReportDefinition::band(BandKind kind) const
{
    // Gives the first band of the kind, in file order; further ones, as with several groups, must
    // be found by walking bands. The pointer leads into bands and holds only while that list is
    // unchanged.
    for (const ReportBand& band : bands) {
        if (band.kind == kind)
            return &band;
    }
    return nullptr;
}

ReportDefinition ReportDefinition::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("打印格式文件%1不存在或不能读取！").arg(fileName));
    if (file.size() > MaxFileSize)
        throw ReportError(QStringLiteral("打印格式文件%1不能使用：文件太大").arg(fileName));
    // Asks for one byte more than the size seen, at most MaxFileSize + 1. Memory use stays bounded
    // if the file grows meanwhile, and a file grown past the limit from exactly that size is
    // refused by parse.
    return parse(file.read(std::min(file.size(), MaxFileSize) + 1), fileName);
}

ReportDefinition ReportDefinition::parse(const QByteArray& xml, const QString& fileName)
{
    // Only builds the exception, so that the throw stays visible at each place of use.
    auto error = [&](const QString& problem) {
        return ReportError(QStringLiteral("打印格式文件%1不能使用：%2").arg(fileName, problem));
    };
    if (xml.size() > MaxFileSize)
        throw error(QStringLiteral("文件太大"));
    // Must run before the reader is given the data, since the slow comparing of names happens
    // inside the reader.
    if (mostAttributes(xml) > MaxAttributes)
        throw error(QStringLiteral("元素的属性超过%1个").arg(MaxAttributes));
    QXmlStreamReader reader(xml);
    // Data that is not XML at all ends up here too, because the reader then finds no start
    // element.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String(kRoot))
        throw error(QStringLiteral("不是本系统的打印格式"));

    ReportDefinition definition;
    definition.fileName = fileName;
    QString problem;
    {
        const QXmlStreamAttributes xmlAttributes = reader.attributes();
        const Attributes attributes(xmlAttributes, problem, reader.lineNumber());
        // A missing version counts as 1; version 2 is refused, since its meaning may differ from
        // what is read here.
        if (attributes.number("version", 1) > 1)
            attributes.fail(QStringLiteral("版本太新"));
        definition.name = attributes.text("name");
    }
    // readNextStartElement returns false both at the root's end tag and on broken XML, so the
    // loop's end alone does not mean success; hasError is asked afterwards.
    while (problem.isEmpty() && reader.readNextStartElement()) {
        const QXmlStreamAttributes xmlAttributes = reader.attributes();
        const Attributes attributes(xmlAttributes, problem, reader.lineNumber());
        if (reader.name() == QLatin1String("page")) {
            definition.pageWidth = attributes.number("width", 210);
            definition.pageHeight = attributes.number("height", 297);
            definition.marginLeft = attributes.number("left", 10);
            definition.marginTop = attributes.number("top", 10);
            definition.marginRight = attributes.number("right", 10);
            definition.marginBottom = attributes.number("bottom", 10);
            // Any other orientation, or none, means portrait.
            definition.landscape = attributes.text("orientation") == QLatin1String("landscape");
            definition.fontFamily = attributes.text("font", definition.fontFamily);
            definition.fontSize = attributes.number("size", definition.fontSize);
            // number lets zero and negative values through, as they are valid for positions, so
            // the paper size needs its own test.
            if (definition.pageWidth <= 0 || definition.pageHeight <= 0)
                attributes.fail(QStringLiteral("纸张大小不对"));
            // Moves on to the end tag of page. Without this the next readNextStartElement would
            // meet that end tag, return false and end the loop before the bands.
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("band")) {
            ReportBand band;
            const QString kind = attributes.text("kind");
            bool known = false;
            for (const BandName& name : kBandNames) {
                if (kind == QLatin1String(name.name)) {
                    band.kind = name.kind;
                    known = true;
                }
            }
            if (!known)
                attributes.fail(QStringLiteral("未知的区域%1").arg(kind));
            band.height = attributes.number("height", 0, true);
            band.group = attributes.text("group");
            // Runs until the band's end tag is used up, which leaves the outer loop ready for the
            // band's next sibling.
            while (problem.isEmpty() && reader.readNextStartElement()) {
                bool isObject = false;
                for (const ObjectName& name : kObjectNames) {
                    if (reader.name() == QLatin1String(name.name)) {
                        band.objects.push_back(parseObject(name.kind, reader, problem));
                        isObject = true;
                        break;
                    }
                }
                if (!isObject) {
                    // The temporary attribute list lives until the end of this statement, so the
                    // reference to it still holds when fail runs.
                    Attributes(reader.attributes(), problem, reader.lineNumber())
                        .fail(QStringLiteral("未知的对象%1").arg(reader.name()));
                }
            }
            // Also happens after a problem; the half-read band is discarded with the definition
            // when parse throws.
            definition.bands.push_back(std::move(band));
        } else {
            // The element is not skipped, because the problem just recorded ends the loop.
            attributes.fail(QStringLiteral("未知的元素%1").arg(reader.name()));
        }
    }
    // A problem found by the checks above takes precedence; otherwise a syntax error, such as a
    // file cut off in the middle, is reported here with its line.
    if (problem.isEmpty() && reader.hasError()) {
        problem = QStringLiteral("第%1行：%2").arg(reader.lineNumber()).arg(reader.errorString());
    }
    if (!problem.isEmpty())
        throw error(problem);
    return definition;
}

QByteArray ReportDefinition::toXml() const
{
    // Page settings are written in full, while many object attributes are left out when they equal
    // what parse assumes for a missing one.
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(QLatin1String(kRoot));
    // Must not exceed the version parse accepts, or the program could not read its own files.
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeStartElement(QStringLiteral("page"));
    writer.writeAttribute(QStringLiteral("width"), formatNumber(pageWidth));
    writer.writeAttribute(QStringLiteral("height"), formatNumber(pageHeight));
    writer.writeAttribute(QStringLiteral("left"), formatNumber(marginLeft));
    writer.writeAttribute(QStringLiteral("top"), formatNumber(marginTop));
    writer.writeAttribute(QStringLiteral("right"), formatNumber(marginRight));
    writer.writeAttribute(QStringLiteral("bottom"), formatNumber(marginBottom));
    writer.writeAttribute(QStringLiteral("orientation"),
                          landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    writer.writeAttribute(QStringLiteral("font"), fontFamily);
    writer.writeAttribute(QStringLiteral("size"), formatNumber(fontSize));
    writer.writeEndElement();
    for (const ReportBand& band : bands) {
        writer.writeStartElement(QStringLiteral("band"));
        for (const BandName& name : kBandNames) {
            if (name.kind == band.kind)
                writer.writeAttribute(QStringLiteral("kind"), QLatin1String(name.name));
        }
        writer.writeAttribute(QStringLiteral("height"), formatNumber(band.height));
        if (!band.group.isEmpty())
            writer.writeAttribute(QStringLiteral("group"), band.group);
        for (const ReportObject& object : band.objects) {
            for (const ObjectName& name : kObjectNames) {
                // The start tag has to come before the attributes below, which the writer adds to
                // the element opened last.
                if (name.kind == object.kind)
                    writer.writeStartElement(QLatin1String(name.name));
            }
            writer.writeAttribute(QStringLiteral("x"), formatNumber(object.x));
            writer.writeAttribute(QStringLiteral("y"), formatNumber(object.y));
            writer.writeAttribute(QStringLiteral("width"), formatNumber(object.width));
            writer.writeAttribute(QStringLiteral("height"), formatNumber(object.height));
            // Each kind gets only the attributes listed for it. parseObject reads them all for any
            // kind, so a fill on a text object is not written back, and a kind that begins to use
            // another attribute needs it added here.
            switch (object.kind) {
                case ReportObject::Kind::Text: {
                    if (!object.fontFamily.isEmpty())
                        writer.writeAttribute(QStringLiteral("font"), object.fontFamily);
                    // 0 stands for "no size given", which is also what parse sets when the
                    // attribute is missing.
                    if (object.fontSize > 0)
                        writer.writeAttribute(QStringLiteral("size"),
                                              formatNumber(object.fontSize));
                    if (object.bold)
                        writer.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                    if (object.italic)
                        writer.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                    // Indexed by the enum values, so the order of these names must follow the
                    // order in which the two enums are declared.
                    static const char* const aligns[] = {"left", "center", "right"};
                    static const char* const valigns[] = {"top", "center", "bottom"};
                    writer.writeAttribute(QStringLiteral("align"),
                                          QLatin1String(aligns[int(object.align)]));
                    writer.writeAttribute(QStringLiteral("valign"),
                                          QLatin1String(valigns[int(object.valign)]));
                    // An empty format differs from the default and is written as an empty
                    // attribute, which text() reads back as empty.
                    if (object.dateFormat != QLatin1String(ReportObject::kDefaultDateFormat))
                        writer.writeAttribute(QStringLiteral("dateFormat"), object.dateFormat);
                    if (!object.numberFormat.isEmpty())
                        writer.writeAttribute(QStringLiteral("numberFormat"), object.numberFormat);
                    if (object.wrap)
                        writer.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
                    if (!object.frame.isEmpty())
                        writer.writeAttribute(QStringLiteral("frame"), object.frame);
                    break;
                }
                case ReportObject::Kind::Box:
                    if (!object.fillColor.isEmpty())
                        writer.writeAttribute(QStringLiteral("fill"), object.fillColor);
                    break;
                case ReportObject::Kind::Picture:
                    if (!object.pictureFile.isEmpty())
                        writer.writeAttribute(QStringLiteral("file"), object.pictureFile);
                    if (!object.pictureField.isEmpty())
                        writer.writeAttribute(QStringLiteral("field"), object.pictureField);
                    break;
                case ReportObject::Kind::Barcode:
                    writer.writeAttribute(QStringLiteral("symbology"), object.symbology);
                    // Written in both cases: a missing showText reads as true, so false needs its
                    // "0".
                    writer.writeAttribute(QStringLiteral("showText"), object.showText
                                                                          ? QStringLiteral("1")
                                                                          : QStringLiteral("0"));
                    break;
                case ReportObject::Kind::Line:
                    break;
            }
            // Still before the text, since an attribute can no longer be added once content has
            // been written.
            writer.writeAttribute(QStringLiteral("lineWidth"), formatNumber(object.lineWidth));
            // For the other kinds parse may have kept text found inside the element; it is not
            // written.
            if (object.kind == ReportObject::Kind::Text ||
                object.kind == ReportObject::Kind::Barcode)
                writer.writeCharacters(object.text);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return out;
}

}  // namespace print
