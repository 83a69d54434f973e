#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace print {

// A report definition that cannot be used; the text names the file and what is wrong.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

enum class BandKind {
    Title,         // once, at the top of the first page
    PageHeader,    // at the top of every page
    ColumnHeader,  // above the lines on every page
    MasterData,    // once per line
    GroupHeader,   // before the lines of each group (see ReportBand::group)
    GroupFooter,   // after them
    Summary,       // once, after the last line
    PageFooter,    // at the bottom of every page
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Center, Bottom };

// One object on a band. Positions and sizes are millimetres from the band's top left.
struct ReportObject {
    static constexpr const char* kDefaultDateFormat = "yyyy-mm-dd";

    enum class Kind { Text, Line, Box, Picture, Barcode };
    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0;  // a line runs from (x, y) to (x + w, y + h)

    // Text and barcode: the content with [...] expressions.
    QString text;
    QString fontFamily;   // empty: the page's font
    double fontSize = 0;  // points; 0: the page's size
    bool bold = false;
    bool italic = false;
    HorizontalAlign align = HorizontalAlign::Left;
    VerticalAlign valign = VerticalAlign::Center;
    bool wrap = false;
    QString frame;  // sides framed: any of "LTRB"
    // How values of the text's expressions print (see data::formatDateTime and
    // data::formatNumber): dates and date-times by the date format, numbers by the number
    // format when there is one (else in their shortest form; [NAME:2] overrides it).
    QString dateFormat = QString::fromLatin1(kDefaultDateFormat);
    QString numberFormat{};
    // Lines, frames and boxes.
    double lineWidth = 0.2;  // millimetres
    QString fillColor;       // boxes: "#rrggbb", empty for none
    // Pictures: a file name in the definition's folder (no path) or a field holding image bytes.
    QString pictureFile;
    QString pictureField;
    // Barcodes: "code128", "ean13", "code39", "qr"; the digits printed under the bars or not.
    QString symbology = QStringLiteral("code128");
    bool showText = true;
};

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    double height = 0;  // millimetres
    // Group header and footer: the expression whose value starts a new group when it changes.
    QString group;
    std::vector<ReportObject> objects;
};

// Our own report definition, kept as XML in the files named ".frf" and ".rmf":
//
//   <storekeep-report version="1" name="...">
//     <page width="210" height="297" left="10" top="10" right="10" bottom="10"
//           orientation="portrait" font="宋体" size="10"/>
//     <band kind="title|pageHeader|columnHeader|masterData|groupHeader|groupFooter|summary|
//                 pageFooter" height="12" group="[LB]">
//       <text x="0" y="0" width="190" height="8" size="16" bold="1" align="center"
//             valign="center" frame="LTRB" wrap="0" dateFormat="yyyy-mm-dd"
//             numberFormat="#,##0.00">[TITLE]</text>
//       <line x="0" y="8" width="190" height="0" lineWidth="0.3"/>
//       <box x="0" y="0" width="190" height="8" fill="#eeeeee"/>
//       <picture x="0" y="0" width="20" height="20" file="logo.png" field="PIC"/>
//       <barcode x="0" y="0" width="40" height="12" symbology="code128" showText="1">[TM]</barcode>
//     </band>
//   </storekeep-report>
//
// Text expressions: [NAME] is a print variable, a line field or a head field; [NAME:2] shows a
// number with 2 decimals; [SUM(NAME)] and [COUNT] add up the lines of the group (group footer),
// the page (page footer) or the whole document (elsewhere); [PAGE], [PAGE#] and [TOTALPAGES]
// are page numbers, [LINE#] the line's number, [DATE] and [TIME] the moment of printing.
struct ReportDefinition {
    QString fileName;  // where it was read from, for messages and pictures
    QString name;
    double pageWidth = 210, pageHeight = 297;  // millimetres, before the orientation
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    bool landscape = false;
    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 10;
    std::vector<ReportBand> bands;

    // The page as printed (width and height swapped in landscape).
    double printedWidth() const { return landscape ? pageHeight : pageWidth; }
    double printedHeight() const { return landscape ? pageWidth : pageHeight; }
    const ReportBand* band(BandKind kind) const;

    // Far past any definition: a few dozen attributes per element, a few hundred KiB.
    static constexpr int MaxAttributes = 256;
    static constexpr qint64 MaxFileSize = qint64(16) << 20;

    // Reads a definition. Throws ReportError naming the file when it is missing, not ours
    // (an old FastReport or ReportMachine file, say), broken, past MaxFileSize or has an
    // element with more than MaxAttributes attributes.
    static ReportDefinition load(const QString& fileName);
    // The same from bytes; `fileName` only names it in messages.
    static ReportDefinition parse(const QByteArray& xml, const QString& fileName);
    QByteArray toXml() const;
};

}  // namespace print
