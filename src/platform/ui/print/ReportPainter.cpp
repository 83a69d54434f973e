/*
 * Draws laid-out pages, whose positions are in millimetres, onto a PDF, a printer or an image.
 * Each of the three outputs sets up its device and a rectangle standing for the whole sheet, then
 * calls paintPage for the page, which lets a short-lived PagePainter draw the items. The ratio of
 * sheet width to page width is the one scale for positions, pens and fonts, so the same layout
 * comes out at every resolution. Paper size and resolution have to be set before a QPainter begins
 * on the device, because the first page and the font sizes depend on them.
 */
#include "platform/ui/print/ReportPainter.h"

#include "platform/system/Files.h"

#include <QSaveFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include <zint.h>

#include <memory>

namespace print {

namespace {

// The fonts that print a Windows font name of the definitions, in order. The first choices
// keep one glyph per character: the Noto CJK fonts share glyphs between characters and radicals
// (户 and 戶, 页 and ⻚), and a PDF's text layer then gives back the radical.
QStringList printFamilies(const QString& family)
{
    // Built once, on first use. The lookup trims and lowercases the name it is given, so " SimSun"
    // finds "simsun"; a key added here with capital letters would never match.
    static const QHash<QString, QStringList> families = [] {
        const QString noto = QStringLiteral("Noto Serif CJK SC");
        const QString notoSans = QStringLiteral("Noto Sans CJK SC");
        const QString ming = QStringLiteral("AR PL UMing CN");
        const QStringList song{ming, noto, notoSans};
        const QStringList kai{QStringLiteral("AR PL UKai CN"), ming, noto, notoSans};
        const QStringList hei{QStringLiteral("WenQuanYi Zen Hei"), notoSans, noto};
        QHash<QString, QStringList> map;
        for (const char* name : {"宋体", "新宋体", "simsun", "nsimsun", "仿宋", "仿宋_gb2312",
                                 "fangsong", "华文新魏", "华文中宋"})
            map.insert(QString::fromUtf8(name), song);
        for (const char* name : {"楷体", "楷体_gb2312", "kaiti"})
            map.insert(QString::fromUtf8(name), kai);
        for (const char* name : {"黑体", "微软雅黑", "simhei", "microsoft yahei"})
            map.insert(QString::fromUtf8(name), hei);
        return map;
    }();
    const QStringList known = families.value(family.trimmed().toLower());
    if (!known.isEmpty())
        return known;
    // Another family keeps a Chinese fallback for the characters it lacks.
    return {family, QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
}

// Draws the items of a page in their list order, so a later item covers an earlier one. It keeps
// references to the painter and the document and must not outlive either.
class PagePainter {
public:
    // One scale serves both axes and comes from the width alone: a 210 mm page on a sheet 840
    // pixels wide gives 4 pixels per millimetre. The document's width is the divisor, so it must
    // not be zero, and the sheet needs the page's proportions for the content to fit its height.
    PagePainter(QPainter& painter, const LaidOutDocument& document, const QRectF& sheet)
        : m_painter(painter)
        , m_document(document)
        , m_sheet(sheet)
        , m_scale(sheet.width() / document.width)
        , m_dpi(painter.device() ? painter.device()->logicalDpiY() : 96)
    {
    }

    void paint(const LaidOutPage& page)
    {
        for (const PageItem& item : page.items) {
            switch (item.object.kind) {
                case ReportObject::Kind::Text:
                    paintText(item);
                    break;
                case ReportObject::Kind::Line:
                    paintLine(item);
                    break;
                case ReportObject::Kind::Box:
                    paintBox(item);
                    break;
                case ReportObject::Kind::Picture:
                    paintPicture(item);
                    break;
                case ReportObject::Kind::Barcode:
                    paintBarcode(item);
                    break;
            }
        }
    }

private:
    QPointF toDevice(const QPointF& mm) const { return m_sheet.topLeft() + mm * m_scale; }
    QRectF toDevice(const QRectF& mm) const
    {
        return QRectF(toDevice(mm.topLeft()), mm.size() * m_scale);
    }

    // Widths under 0.05 mm are raised to it, because Qt takes a pen of width 0 as a one-pixel line
    // whatever the scale. Flat caps end a stroke exactly at its end points.
    QPen pen(double widthMm) const
    {
        QPen pen(Qt::black);
        pen.setWidthF(qMax(widthMm, 0.05) * m_scale);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    // A font of `points` at this device, whatever its resolution.
    QFont font(const QString& family, double points, bool bold, bool italic) const
    {
        QFont font;
        font.setFamilies(printFamilies(family.isEmpty() ? m_document.fontFamily : family));
        const double size = points > 0 ? points : m_document.fontSize;
        // Points become millimetres, then device pixels, then the point size that Qt turns back
        // into those pixels at the device's own dpi. At 4 pixels per millimetre and 96 dpi, 12
        // points are 4.23 mm or 16.9 pixels, so the font is set to 12.7 points. When the sheet is
        // drawn at true size the factors cancel and the size stays as given.
        font.setPointSizeF(qMax(1.0, size * 25.4 / 72.0 * m_scale * 72.0 / m_dpi));
        font.setBold(bold);
        font.setItalic(italic);
        // Without shaping: OpenType substitutions in Latin runs of the CJK fonts give glyphs that
        // PDF readers cannot map back to their digits.
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
        return font;
    }

    void paintText(const PageItem& item)
    {
        const ReportObject& object = item.object;
        const QRectF box = toDevice(item.rect);
        // Drawn before the return for empty text, so a cell without text keeps its border.
        paintFrame(box, object.frame, object.lineWidth);
        if (item.text.isEmpty())
            return;
        // Set afresh for each text, because fitted() measures with the painter's current font and
        // may leave a smaller one on it.
        m_painter.setFont(font(object.fontFamily, object.fontSize, object.bold, object.italic));
        m_painter.setPen(Qt::black);
        int flags = 0;
        switch (object.align) {
            case HorizontalAlign::Left:
                flags |= Qt::AlignLeft;
                break;
            case HorizontalAlign::Center:
                flags |= Qt::AlignHCenter;
                break;
            case HorizontalAlign::Right:
                flags |= Qt::AlignRight;
                break;
        }
        switch (object.valign) {
            case VerticalAlign::Top:
                flags |= Qt::AlignTop;
                break;
            case VerticalAlign::Center:
                flags |= Qt::AlignVCenter;
                break;
            case VerticalAlign::Bottom:
                flags |= Qt::AlignBottom;
                break;
        }
        flags |= object.wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
        // Text keeps 0.6 mm clear of the left and right edges; the height of the box is used in
        // full.
        const double inset = 0.6 * m_scale;
        const QRectF inner = box.adjusted(inset, 0, -inset, 0);
        // fitted() runs while the arguments are evaluated, so a font it shrinks is already on the
        // painter when the text is drawn. Wrapped text skips it and keeps its full size.
        m_painter.drawText(inner, flags,
                           object.wrap ? item.text : fitted(item.text, inner.width()));
    }

    // A line wider than its box: a text with digits in it gets a smaller font, so that no number
    // loses its first digits; other text, or one that would get too small, ends in "…".
    QString fitted(const QString& text, double width)
    {
        // Measured for the painter's device, since text widths depend on its resolution.
        const double needed =
            QFontMetricsF(m_painter.font(), m_painter.device()).horizontalAdvance(text);
        if (needed <= width || needed <= 0)
            return text;
        static const QRegularExpression digit(QStringLiteral("\\d"));
        static const QRegularExpression number(QStringLiteral("^[-+\\s\\d.,%￥¥]*$"));
        const double ratio = width / needed;
        // With 80 pixels for a text that needs 100 the ratio is 0.8, and a 10 point font becomes
        // 7.84 points. Below 0.6 a text mixing digits with words is elided, but one made up only
        // of digits, signs, separators and currency marks still shrinks, because a shortened
        // amount would read as another amount.
        if (text.contains(digit) && (ratio >= 0.6 || number.match(text).hasMatch())) {
            QFont smaller = m_painter.font();
            // The extra 2 percent is slack, as glyph widths do not shrink exactly in proportion to
            // the point size.
            smaller.setPointSizeF(smaller.pointSizeF() * ratio * 0.98);
            m_painter.setFont(smaller);
            return text;
        }
        return QFontMetricsF(m_painter.font(), m_painter.device())
            .elidedText(text, Qt::ElideRight, width);
    }

    // The sides are capital letters in any order, so "LB" draws the left and bottom edges. A line
    // width of 0 still gives a thin line here through the minimum in pen(), whereas paintBox takes
    // 0 as no outline.
    void paintFrame(const QRectF& box, const QString& sides, double widthMm)
    {
        if (sides.isEmpty())
            return;
        m_painter.setPen(pen(widthMm));
        if (sides.contains(QLatin1Char('L')))
            m_painter.drawLine(box.topLeft(), box.bottomLeft());
        if (sides.contains(QLatin1Char('T')))
            m_painter.drawLine(box.topLeft(), box.topRight());
        if (sides.contains(QLatin1Char('R')))
            m_painter.drawLine(box.topRight(), box.bottomRight());
        if (sides.contains(QLatin1Char('B')))
            m_painter.drawLine(box.bottomLeft(), box.bottomRight());
    }

    // The line is the diagonal of its rectangle, from top left to bottom right; a rectangle of no
    // height gives a horizontal line and one of no width a vertical line.
    void paintLine(const PageItem& item)
    {
        m_painter.setPen(pen(item.object.lineWidth));
        m_painter.drawLine(toDevice(item.rect.topLeft()), toDevice(item.rect.bottomRight()));
    }

    void paintBox(const PageItem& item)
    {
        const QRectF box = toDevice(item.rect);
        // The fill goes first so that it does not cover the inner half of the outline, and the
        // outline is drawn without a brush so that it does not paint over the fill.
        if (!item.object.fillColor.isEmpty())
            m_painter.fillRect(box, QColor(item.object.fillColor));
        if (item.object.lineWidth > 0) {
            m_painter.setPen(pen(item.object.lineWidth));
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(box);
        }
    }

    void paintPicture(const PageItem& item)
    {
        QImage image;
        // Bytes from the data win over the file named in the definition, and the file is not tried
        // when the bytes do not decode. A picture that cannot be loaded leaves its place empty
        // without an error.
        if (!item.pictureBytes.isEmpty()) {
            image.loadFromData(item.pictureBytes);
        } else if (!item.object.pictureFile.isEmpty()) {
            // Only a file of the definition's own folder, its links resolved.
            const QString path = sys::pathInsideFolder(m_document.folder, item.object.pictureFile);
            if (!path.isEmpty())
                image.load(path);
        }
        if (image.isNull())
            return;
        const QRectF box = toDevice(item.rect);
        // The picture keeps its proportions and is centred: 200 by 100 pixels in a box of 50 by 50
        // becomes 50 by 25, with 12.5 free above and below.
        QSizeF size = image.size();
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2,
                            box.center().y() - size.height() / 2, size.width(), size.height());
        m_painter.drawImage(target, image);
    }

    void paintBarcode(const PageItem& item)
    {
        if (item.text.isEmpty())
            return;
        const QString symbology = item.object.symbology;
        // The deleter frees the symbol, with the vector zint hangs on it, on each way out of the
        // method. The vector must therefore not be used after symbol goes out of scope.
        std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(),
                                                                    ZBarcode_Delete);
        if (!symbol)
            return;
        // A symbology other than the three named here, an empty one included, prints as Code 128.
        symbol->symbology = symbology == QLatin1String("ean13")    ? BARCODE_EANX
                            : symbology == QLatin1String("code39") ? BARCODE_CODE39
                            : symbology == QLatin1String("qr")     ? BARCODE_QRCODE
                                                                   : BARCODE_CODE128;
        // Tells zint that the bytes are UTF-8, which is what toUtf8() below hands it.
        symbol->input_mode = UNICODE_MODE;
        symbol->show_hrt = item.object.showText ? 1 : 0;
        const QByteArray data = item.text.toUtf8();
        const int result = ZBarcode_Encode_and_Buffer_Vector(
            symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
            int(data.size()), 0);
        const QRectF box = toDevice(item.rect);
        // Results below ZINT_ERROR are warnings and still come with a drawable symbol. The text
        // printed instead uses the document's own font and size, which font() falls back to for an
        // empty family and a size of 0.
        if (result >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0) {
            // A text zint cannot encode prints as the text itself.
            m_painter.setFont(font(QString(), 0, false, false));
            m_painter.setPen(Qt::black);
            m_painter.drawText(box, Qt::AlignCenter, item.text);
            return;
        }
        const zint_vector& vector = *symbol->vector;
        // The smaller ratio keeps the symbol inside the box without distorting its bars: a vector
        // of 200 by 100 in a box of 400 by 300 is scaled by 2, not 3, and centred with 50 free
        // above and below.
        const double scale = qMin(box.width() / vector.width, box.height() / vector.height);
        const QPointF origin(box.center().x() - vector.width * scale / 2,
                             box.center().y() - vector.height * scale / 2);
        m_painter.setPen(Qt::NoPen);
        for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
            m_painter.fillRect(QRectF(origin.x() + r->x * scale, origin.y() + r->y * scale,
                                      r->width * scale, r->height * scale),
                               r->colour == 8 ? Qt::white : Qt::black);
        }
        for (const zint_vector_string* s = vector.strings; s; s = s->next) {
            QFont digits(QStringLiteral("DejaVu Sans"));
            // zint gives the font size in the vector's units, so scaling it yields device pixels
            // directly and no dpi conversion is needed. Qt accepts no pixel size below 1.
            digits.setPixelSize(qMax(1, int(s->fsize * scale)));
            m_painter.setFont(digits);
            m_painter.setPen(Qt::black);
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
            // A string without a width of its own gets the width of the whole box. Its x is the
            // left edge, the right edge or the middle of the text, depending on halign.
            const double width = s->width > 0 ? s->width * scale : box.width();
            const QPointF base(origin.x() + s->x * scale, origin.y() + s->y * scale);
            const int align = s->halign == 1   ? Qt::AlignLeft
                              : s->halign == 2 ? Qt::AlignRight
                                               : Qt::AlignHCenter;
            const double left = s->halign == 1   ? base.x()
                                : s->halign == 2 ? base.x() - width
                                                 : base.x() - width / 2;
            // The y of the string is its baseline. For a 10 pixel font the rectangle runs from 13
            // pixels above it to 1.3 below, and aligning to the bottom puts the digits close to
            // that line.
            const double height = s->fsize * scale * 1.3;
            m_painter.drawText(QRectF(left, base.y() - height, width, height * 1.1),
                               align | Qt::AlignBottom, text);
        }
    }

    QPainter& m_painter;
    const LaidOutDocument& m_document;
    const QRectF m_sheet;
    const double m_scale;  // device pixels per millimetre
    const double m_dpi;
};

// QPageSize wants the upright size and takes the turn from the orientation. A landscape page of
// 297 by 210 mm is therefore passed as 210 by 297 plus Landscape; passing it as it lies would turn
// it twice. The zero margins let the sheet start at the paper's edge.
QPageLayout pageLayoutOf(const LaidOutDocument& document)
{
    const QSizeF portrait = document.landscape ? QSizeF(document.height, document.width)
                                               : QSizeF(document.width, document.height);
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void paintPage(QPainter& painter, const LaidOutDocument& document, const LaidOutPage& page,
               const QRectF& sheet)
{
    // Fonts, pens, brushes and the hints below change while a page is drawn; the caller gets the
    // painter back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PagePainter(painter, document, sheet).paint(page);
    painter.restore();
}

void printToPdf(const LaidOutDocument& document, const QString& fileName)
{
    const QString cannotWrite = QStringLiteral("不能写入文件") + fileName;
    // Written beside the old file, which it replaces only once whole.
    QSaveFile file(fileName);
    // In such a folder the old file is written over in place, so there a failure part way can cost
    // its contents.
    file.setDirectWriteFallback(true);  // a folder that takes no new file
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(cannotWrite);
    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setTitle(document.name);
    writer.setCreator(QStringLiteral("Storekeep"));
    // Set before the painter begins, because begin() opens the first page with the layout in
    // force.
    writer.setPageLayout(pageLayoutOf(document));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(cannotWrite);
    const QRectF sheet(0, 0, writer.width(), writer.height());
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        // The first page is already open, so a new one is started only between pages and none is
        // left blank at the end.
        if (i > 0)
            writer.newPage();
        paintPage(painter, document, document.pages[i], sheet);
    }
    // end() writes the rest of the PDF into the file, so it has to come before commit(). If it
    // fails, commit() is skipped and QSaveFile drops its temporary file.
    if (!painter.end() || !file.commit())
        throw ReportError(cannotWrite);
}

void applyPageLayout(const LaidOutDocument& document, QPrinter& printer)
{
    // Full page puts the origin at the paper's edge instead of the printable area, which is what
    // the positions in the layout are measured from.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(document));
}

bool printToPrinter(const LaidOutDocument& document, QPrinter& printer)
{
    applyPageLayout(document, printer);
    // A job name chosen by the caller is kept.
    if (printer.docName().isEmpty())
        printer.setDocName(document.name);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Only the size of the sheet is used, in pixels at the printer's resolution; each page is
    // drawn from 0, 0.
    const QRectF sheet = printer.pageLayout().fullRectPixels(printer.resolution());
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        if (i > 0 && !printer.newPage())
            return false;
        paintPage(painter, document, document.pages[i],
                  QRectF(0, 0, sheet.width(), sheet.height()));
    }
    return painter.end();
}

QImage renderPage(const LaidOutDocument& document, int pageIndex, double dotsPerInch)
{
    const double pixelsPerMm = dotsPerInch / 25.4;
    // An A4 page at 96 dpi is 3.78 pixels per millimetre and gives 793 by 1122 pixels, fractions
    // dropped. At least one pixel each way is kept, because an image of no size cannot be painted
    // on.
    QImage image(qMax(1, int(document.width * pixelsPerMm)),
                 qMax(1, int(document.height * pixelsPerMm)), QImage::Format_RGB32);
    // Set before painting, since PagePainter reads the image's dpi to work out its font sizes.
    image.setDotsPerMeterX(int(pixelsPerMm * 1000));
    image.setDotsPerMeterY(int(pixelsPerMm * 1000));
    image.fill(Qt::white);
    // An index outside the document gives a blank white sheet of the right size.
    if (pageIndex < 0 || std::size_t(pageIndex) >= document.pages.size())
        return image;
    QPainter painter(&image);
    paintPage(painter, document, document.pages[std::size_t(pageIndex)],
              QRectF(0, 0, image.width(), image.height()));
    return image;
}

}  // namespace print
