#include "platform/files/TCovExcel.h"

#include "platform/files/ZipArchive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace files {

namespace {

const char* numberFormat(ColumnKind kind)
{
    switch (kind) {
        case ColumnKind::Integer:
            return "0_ ";
        case ColumnKind::Number:
            return "0.00";
        case ColumnKind::Date:
            return "yyyy-mm-dd";
        case ColumnKind::DateTime:
            return "yyyy-mm-dd hh:mm:ss";
        case ColumnKind::Time:
            return "hh:mm:ss";
        case ColumnKind::Text:
            break;
    }
    return "@";
}

// Width of a text in character cells: CJK and other wide characters take two.
int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

lxw_datetime toExcel(const QDate& date, const QTime& time)
{
    lxw_datetime value{};
    if (date.isValid()) {
        value.year = date.year();
        value.month = date.month();
        value.day = date.day();
    }
    value.hour = time.hour();
    value.min = time.minute();
    value.sec = time.second() + time.msec() / 1000.0;
    return value;
}

struct When {
    QDate date;  // invalid for a time of day alone
    QTime time;
    bool valid = false;
};

// A text as a cell holds it. Spreadsheets read "_xHHHH_" as the character HHHH, so characters
// XML cannot hold (control characters, CR, U+FFFE, U+FFFF) are written that way, and a "_"
// that starts such a run is written "_x005F_" to stay itself.
QString cellText(const QString& text)
{
    auto escaped = [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() >= 0xfffe;
    };
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (escaped(c)) {
            out += QStringLiteral("_x") +
                   QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper() + u'_';
        } else if (c == u'_' && i + 5 < text.size() && text[i + 1] == u'x' && hex(text[i + 2]) &&
                   hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5])) {
            out += QStringLiteral("_x005F_");
        } else {
            out += c;
        }
    }
    return out;
}

// The date and time a value holds.
When whenOf(const QVariant& value)
{
    switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime when = value.toDateTime();
            return {when.date(), when.time(), when.isValid()};
        }
        case QMetaType::QDate:
            return {value.toDate(), QTime(0, 0), value.toDate().isValid()};
        case QMetaType::QTime:
            return {QDate(), value.toTime(), value.toTime().isValid()};
        default:
            break;
    }
    const QString text = value.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime parsed = QDateTime::fromString(text, QLatin1String(format));
        if (parsed.isValid())
            return {parsed.date(), parsed.time(), true};
    }
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return {QDate(), time, time.isValid()};
}

class Workbook {
public:
    explicit Workbook(const QString& fileName) : m_fileName(QFile::encodeName(fileName))
    {
        lxw_workbook_options options{};
        options.use_zip64 = LXW_TRUE;
        m_book = workbook_new_opt(m_fileName.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_book; }
    // Writes the file; the workbook is gone afterwards.
    lxw_error close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        return error;
    }

private:
    QByteArray m_fileName;
    lxw_workbook* m_book = nullptr;
};

// The workbook library does not notice a short write (a full disk, here or in its temporary
// folder): the workbook is whole only when the archive reads and its sheet and strings end in
// their closing tags. Then the file is put on the disk before it replaces the old one.
bool isWholeWorkbook(const QString& fileName)
{
    ZipArchive archive;
    try {
        archive.open(fileName);
    } catch (const ImportError&) {
        return false;
    }
    const std::optional<QByteArray> sheet =
        archive.tail(QStringLiteral("xl/worksheets/sheet1.xml"), 64);
    if (!sheet || !sheet->trimmed().endsWith("</worksheet>"))
        return false;
    if (archive.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        const std::optional<QByteArray> strings =
            archive.tail(QStringLiteral("xl/sharedStrings.xml"), 64);
        if (!strings || !strings->trimmed().endsWith("</sst>"))
            return false;
    }
    QFile file(fileName);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

// A name beside the target for the new workbook, reserved until it replaces the target.
class NewFileBeside {
public:
    explicit NewFileBeside(const QString& target)
        : m_target(target)
        , m_file(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                 QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"))
    {
        m_reserved = m_file.open();
        m_file.close();
    }

    bool reserved() const { return m_reserved; }
    QString fileName() const { return m_file.fileName(); }

    // Puts the new file in the target's place in one step, with the old file's permissions
    // (or the usual ones for a new file).
    bool replaceTarget()
    {
        const QFileInfo old(m_target);
        m_file.setPermissions(old.exists() ? old.permissions()
                                           : QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup | QFile::ReadOther);
        if (::rename(QFile::encodeName(fileName()).constData(),
                     QFile::encodeName(m_target).constData()) != 0)
            return false;
        m_file.setAutoRemove(false);
        return true;
    }

private:
    QString m_target;
    QTemporaryFile m_file;  // removed with the object unless it replaced the target
    bool m_reserved = false;
};

}  // namespace

void TCovExcel::exportRows(const ExportRows& rows) const
{
    const QString cannotWrite = QStringLiteral("不能写入文件") + m_fileName;
    // Row 1 holds the title and row 2 the captions.
    if (qint64(rows.rowCount()) + 2 > kSheetRowLimit) {
        throw ExportError(QStringLiteral("记录太多，不能导出：Excel工作表最多%1行，"
                                         "除去标题和栏名最多可导出%2条记录，现有%3条记录。")
                              .arg(kSheetRowLimit)
                              .arg(kSheetRowLimit - 2)
                              .arg(rows.rowCount()));
    }
    // A link is followed: the file it names is the one replaced, the link stays.
    const QFileInfo chosen(m_fileName);
    const QFileInfo target(chosen.isSymLink() ? chosen.symLinkTarget() : m_fileName);
    // A file marked read-only stays as it is, though its folder would let it be replaced.
    if (target.exists() &&
        (!target.isWritable() || !target.permissions().testFlag(QFileDevice::WriteOwner)))
        throw ExportError(cannotWrite);
    // Written beside the target, which it replaces only once complete: a failed export
    // leaves the old file as it was.
    NewFileBeside newFile(target.absoluteFilePath());
    if (!newFile.reserved())
        throw ExportError(cannotWrite);
    Workbook book(newFile.fileName());
    if (!book.get())
        throw ExportError(cannotWrite);
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), nullptr);
    const int columnCount = int(m_columns.size());

    lxw_format* titleFormat = workbook_add_format(book.get());
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    format_set_align(titleFormat, LXW_ALIGN_VERTICAL_CENTER);
    const QByteArray titleFont = m_titleFontName.toUtf8();
    if (!titleFont.isEmpty())
        format_set_font_name(titleFormat, titleFont.constData());
    if (m_titleFontSize > 0)
        format_set_font_size(titleFormat, m_titleFontSize);
    const QByteArray title = cellText(m_title).toUtf8();
    if (columnCount > 1) {
        worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(columnCount - 1), title.constData(),
                              titleFormat);
    } else {
        worksheet_write_string(sheet, 0, 0, title.constData(), titleFormat);
    }
    if (m_titleFontSize > 0)
        worksheet_set_row(sheet, 0, m_titleFontSize * 1.6, nullptr);

    lxw_format* captionFormat = workbook_add_format(book.get());
    format_set_border(captionFormat, LXW_BORDER_THIN);
    std::vector<lxw_format*> cellFormats;
    std::vector<int> widths;
    for (int c = 0; c < columnCount; ++c) {
        const ExportColumn& column = m_columns[std::size_t(c)];
        const QByteArray caption = cellText(column.caption).toUtf8();
        worksheet_write_string(sheet, 1, lxw_col_t(c), caption.constData(), captionFormat);
        lxw_format* format = workbook_add_format(book.get());
        format_set_border(format, LXW_BORDER_THIN);
        format_set_num_format(format, numberFormat(column.kind));
        cellFormats.push_back(format);
        widths.push_back(displayWidth(column.caption));
    }

    const int rowCount = rows.rowCount();
    for (int r = 0; r < rowCount; ++r) {
        const lxw_row_t excelRow = lxw_row_t(r + 2);
        for (int c = 0; c < columnCount; ++c) {
            const lxw_col_t excelColumn = lxw_col_t(c);
            lxw_format* format = cellFormats[std::size_t(c)];
            const QVariant value = rows.value(r, c);
            int width = 0;
            bool written = false;
            QString text;  // of a value written as text
            if (!value.isNull()) {
                const ColumnKind kind = m_columns[std::size_t(c)].kind;
                switch (kind) {
                    case ColumnKind::Integer:
                    case ColumnKind::Number: {
                        bool isNumber = false;
                        const double number = value.toDouble(&isNumber);
                        // A workbook holding an infinite number or NaN is refused as broken.
                        if (isNumber && std::isfinite(number)) {
                            worksheet_write_number(sheet, excelRow, excelColumn, number, format);
                            width = int(QString::number(number, 'f', 2).size());
                            written = true;
                        }
                        break;
                    }
                    case ColumnKind::Date:
                    case ColumnKind::DateTime:
                    case ColumnKind::Time: {
                        const When when = whenOf(value);
                        // Excel's dates begin with 1900: an earlier one (as 1899-12-30, the zero
                        // date of older data) would show as "####", so it is written as text.
                        if (when.valid && when.date.isValid() && when.date < QDate(1900, 1, 1)) {
                            text = kind == ColumnKind::Date
                                       ? when.date.toString(QStringLiteral("yyyy-MM-dd"))
                                       : QDateTime(when.date, when.time)
                                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                        } else if (when.valid) {
                            lxw_datetime excel = toExcel(when.date, when.time);
                            worksheet_write_datetime(sheet, excelRow, excelColumn, &excel, format);
                            width = int(strlen(numberFormat(m_columns[std::size_t(c)].kind)));
                            written = true;
                        }
                        break;
                    }
                    case ColumnKind::Text:
                        break;
                }
                if (!written) {
                    if (text.isEmpty())
                        text = value.toString();
                    if (!text.isEmpty()) {
                        const QByteArray utf8 = cellText(text).toUtf8();
                        const lxw_error error = worksheet_write_string(
                            sheet, excelRow, excelColumn, utf8.constData(), format);
                        // The library leaves such a cell out and goes on.
                        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                            throw ExportError(
                                QStringLiteral("第%1条记录的[%2]超过%3个字符，"
                                               "Excel单元格放不下，不能导出。")
                                    .arg(r + 1)
                                    .arg(m_columns[std::size_t(c)].caption)
                                    .arg(kCellTextLimit));
                        }
                        if (error != LXW_NO_ERROR)
                            throw ExportError(cannotWrite);
                        width = displayWidth(text);
                        written = true;
                    }
                }
            }
            if (!written)
                worksheet_write_blank(sheet, excelRow, excelColumn, format);
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], width);
        }
    }

    for (int c = 0; c < columnCount; ++c) {
        const double width = std::min(widths[std::size_t(c)], 80) + 2;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    worksheet_activate(sheet);
    worksheet_set_selection(sheet, 0, 0, 0, 0);

    if (book.close() != LXW_NO_ERROR || !isWholeWorkbook(newFile.fileName()) ||
        !newFile.replaceTarget())
        throw ExportError(cannotWrite);
}

}  // namespace files
