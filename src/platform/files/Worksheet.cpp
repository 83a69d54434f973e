#include "platform/files/Worksheet.h"

#include "platform/files/XlsxReader.h"

#include <QFile>

#include <freexl.h>

#include <memory>

namespace files {

namespace {

[[noreturn]] void refuse(const QString& fileName, const QString& why)
{
    throw ImportError(QStringLiteral("不是有效的Excel文件：%1（%2）").arg(fileName, why));
}

[[noreturn]] void noSheet(const QString& fileName, const QString& sheetName)
{
    throw ImportError(QStringLiteral("Excel文件%1中没有名为[%2]的工作表").arg(fileName, sheetName));
}

QString freexlReason(int code)
{
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("文件不存在或不能读取");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足");
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return QStringLiteral("文字的编码不认识");
        default:
            return QStringLiteral("文件损坏（%1）").arg(code);
    }
}

struct FreexlClose {
    void operator()(const void* handle) const { freexl_close(handle); }
};

QVariant momentValue(const QDateTime& moment)
{
    if (moment.time() == QTime(0, 0))
        return moment.date();
    return moment;
}

}  // namespace

Worksheet Worksheet::read(const QString& fileName, const QString& sheetName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        refuse(fileName, QStringLiteral("文件不存在或不能读取"));
    if (file.size() > MaxFileSize)
        refuse(fileName, QStringLiteral("文件太大"));
    const QByteArray start = file.read(8);
    file.close();
    Worksheet sheet;
    if (start.startsWith("PK\x03\x04"))
        sheet.readXlsx(fileName, sheetName);
    else if (start == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        sheet.readXls(fileName, sheetName);
    else
        refuse(fileName, QStringLiteral("既不是xls也不是xlsx文件"));
    return sheet;
}

void Worksheet::put(int row, int column, const QVariant& value)
{
    m_values.insert(key(row, column), value);
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
}

void Worksheet::readXlsx(const QString& fileName, const QString& sheetName)
{
    m_name = XlsxSheet::readCells(fileName, sheetName,
                                  [this](int row, int column, const XlsxCell& cell) {
        switch (cell.type) {
            case XlsxCell::Type::Empty:
                break;
            case XlsxCell::Type::Text:
                put(row, column, cell.text);
                break;
            case XlsxCell::Type::Boolean:
                put(row, column, cell.number != 0);
                break;
            case XlsxCell::Type::Number:
                put(row, column, cell.moment.isValid() ? momentValue(cell.moment)
                                                       : QVariant(cell.number));
                break;
        }
    });
}

void Worksheet::readXls(const QString& fileName, const QString& sheetName)
{
    const void* raw = nullptr;
    const int opened = freexl_open(QFile::encodeName(fileName).constData(), &raw);
    // FreeXL wants its handle closed even when opening failed.
    const std::unique_ptr<const void, FreexlClose> handle(raw);
    if (opened != FREEXL_OK)
        refuse(fileName, freexlReason(opened));
    unsigned int info = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        refuse(fileName, QStringLiteral("文件有密码保护"));
    unsigned int sheets = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        refuse(fileName, QStringLiteral("没有工作表"));
    if (sheets > unsigned(MaxXlsSheets))
        refuse(fileName, QStringLiteral("工作表超过%1个").arg(MaxXlsSheets));
    int index = -1;
    for (unsigned int i = 0; i < sheets && index < 0; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &name) != FREEXL_OK ||
            !name)
            continue;
        const QString text = QString::fromUtf8(name);
        if (text.compare(sheetName, Qt::CaseInsensitive) == 0) {
            index = int(i);
            m_name = text;
        }
    }
    if (index < 0)
        noSheet(fileName, sheetName);
    int result = freexl_select_active_worksheet(raw, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(raw, &rows, &columns);
    if (result != FREEXL_OK)
        refuse(fileName, freexlReason(result));
    if (rows > unsigned(MaxXlsRows) || columns > MaxXlsColumns)
        refuse(fileName, QStringLiteral("工作表%1声明%2行%3列，超出Excel的范围")
                             .arg(m_name).arg(rows).arg(columns));
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            result = freexl_get_cell_value(raw, row, column, &cell);
            if (result != FREEXL_OK)
                refuse(fileName, freexlReason(result));
            const int r = int(row);
            const int c = int(column);
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    put(r, c, double(cell.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    put(r, c, cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value)
                        put(r, c, QString::fromUtf8(cell.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                    put(r, c, QDate::fromString(QString::fromLatin1(cell.value.text_value),
                                                QStringLiteral("yyyy-MM-dd")));
                    break;
                case FREEXL_CELL_DATETIME:
                    put(r, c, QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                    QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                    break;
                case FREEXL_CELL_TIME:
                    put(r, c, QDateTime(QDate(1899, 12, 30),
                                        QTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                          QStringLiteral("hh:mm:ss"))));
                    break;
                default:
                    break;
            }
        }
    }
}

QStringList Worksheet::columnNames() const
{
    QStringList names;
    for (int column = 0; column < m_columnCount; ++column) {
        const QVariant header = value(0, column);
        QString name;
        if (header.typeId() == QMetaType::Double)
            name = QString::number(header.toDouble(), 'g', 15);
        else if (header.typeId() == QMetaType::QDate)
            name = header.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (header.typeId() == QMetaType::QDateTime)
            name = header.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else
            name = header.toString();
        names << (name.isEmpty() ? QStringLiteral("F%1").arg(column + 1) : name);
    }
    return names;
}

}  // namespace files
