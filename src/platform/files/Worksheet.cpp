/*
 * Loads one named sheet of an Excel file into a cell map keyed by row and column, with the highest
 * used indices giving the sheet's size. The file's first bytes choose the path: xlsx cells arrive
 * through a callback in this process, while xls cells are read by a forked child that writes typed
 * records into a pipe for the parent to decode. Both paths store what they find through put, and
 * columnNames later turns row 0 into headings. On the xls path the order of records matters: sheet
 * name, dimensions, cells, then an end mark that has to arrive before the result is accepted.
 * Refusals are thrown as ImportError.
 */
#include "platform/files/Worksheet.h"

#include "platform/files/XlsxReader.h"
#include "platform/system/Sanitized.h"

#include <QFile>

#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef STOREKEEP_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace files {

namespace {

// Throws in every case, so callers need no return after it. The two-argument arg fills both places
// in one pass, so a file name that itself contains "%2" is not filled with the reason.
[[noreturn]] void refuse(const QString& fileName, const QString& why)
{
    throw ImportError(QStringLiteral("不是有效的Excel文件：%1（%2）").arg(fileName, why));
}

// A moment at exactly midnight becomes a plain QDate: 2024-05-01 00:00 is stored as the date
// alone, 2024-05-01 13:30 stays a QDateTime. columnNames relies on the difference to print a
// heading with or without a time.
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
    // The content decides the format, not the extension, so an xlsx renamed to .xls still reads.
    // An empty file matches neither signature and is refused.
    const QByteArray start = file.read(8);
    // Both readers take the file name rather than this handle, so it is closed before they start.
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

// Indices count from 0 and the size is the highest index plus one: a single cell at row 4, column
// 2 makes the sheet 5 rows by 3 columns. Empty cells are not passed in, so blank rows after the
// last value do not count.
void Worksheet::put(int row, int column, const QVariant& value)
{
    m_values.insert(key(row, column), value);
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
}

// The callback fills the cells while readCells is still running; the name it returns is set only
// afterwards.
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
                // A number that the reader recognised as a date carries a valid moment, which wins
                // over the raw number; otherwise the double is stored.
                put(row, column, cell.moment.isValid() ? momentValue(cell.moment)
                                                       : QVariant(cell.number));
                break;
        }
    });
}

// The .xls path: FreeXL runs in a child process of its own, which hands the cells back through a
// pipe, so that a fault inside FreeXL on a crafted file (it has read past its buffers) ends that
// process only and the file is refused.
namespace {

// What the child writes: one letter and its payload per record, in this process's byte order.
enum Record : char {
    // The underlying type is char, so putting a Record writes a single byte, which the parent
    // reads back with take<char>. Fields are written one by one without padding: an integer cell
    // takes 1 + 4 + 2 + 1 + 4 = 12 bytes.
    SheetRecord = 'N',      // u32 length, UTF-8 name
    DimensionRecord = 'D',  // u32 rows, u16 columns
    CellRecord = 'C',       // u32 row, u16 column, u8 FreeXL type, i32 | f64 | u32 length + UTF-8
    FailureRecord = 'E',    // i32 code
    EndRecord = 'Z',
};

// Codes of our own next to FreeXL's negative ones.
constexpr int PasswordProtected = -1000;
constexpr int TooManySheets = -1001;
constexpr int NoSuchSheet = -1002;
constexpr int TooLarge = -1003;

// Even at 4 UTF-8 bytes per character a full cell needs 131,068 bytes, far below this limit of
// 1,048,576. The child cuts its texts here, so the parent can take a longer length as a broken
// stream.
constexpr quint32 MaxTextBytes = 1 << 20;  // a cell holds at most 32,767 characters
constexpr int ChildSeconds = 120;

class ChildOutput {
public:
    explicit ChildOutput(int fd) : m_fd(fd) {}
    // Sends what is still buffered, so the object has to be destroyed before the process leaves
    // through _exit.
    ~ChildOutput() { flush(); }
    template <class T>
    void put(T value)
    {
        putBytes(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // A null text is sent as length 0; putBytes then copies nothing and does not touch the
    // pointer.
    void putText(const char* text)
    {
        const auto length = quint32(text ? std::min(std::strlen(text), size_t(MaxTextBytes)) : 0);
        put(length);
        putBytes(text, length);
    }
    // The buffer is flushed the moment it fills, so there is room for at least one byte at each
    // pass and the loop cannot stall. A text longer than the buffer goes out in several pieces.
    void putBytes(const char* bytes, size_t count)
    {
        while (count > 0) {
            const size_t room = std::min(count, sizeof m_buffer - m_used);
            std::memcpy(m_buffer + m_used, bytes, room);
            m_used += room;
            bytes += room;
            count -= room;
            if (m_used == sizeof m_buffer)
                flush();
        }
    }
    void flush()
    {
        size_t done = 0;
        while (done < m_used) {
            // A pipe may accept only part of the bytes, so the rest is offered again. Any failure
            // but an interruption ends the child with status 3, which the parent's finish reports
            // as not clean.
            const ssize_t written = ::write(m_fd, m_buffer + done, m_used - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                ::_exit(3);
            done += size_t(written);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[1 << 16];
    size_t m_used = 0;
};

// Folds only A to Z, byte by byte: "Sheet1" equals "SHEET1", while the bytes of other UTF-8
// letters must match exactly.
bool sameLatinCaseless(const char* a, const QByteArray& b)
{
    const size_t length = std::strlen(a);
    if (length != size_t(b.size()))
        return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[qsizetype(i)]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The child: only FreeXL and plain writes, nothing of Qt.
[[noreturn]] void readXlsInChild(const QByteArray& path, const QByteArray& sheetName, int fd)
{
#ifdef STOREKEEP_SANITIZED
    // A fault found here is the child's: the fuzzer's death handler, inherited from the parent,
    // would report it as the parent's crash.
    __sanitizer_set_death_callback(nullptr);
#endif
    {
        // Lives in a block of its own so that its destructor flushes the last records before
        // _exit, which runs no destructors.
        ChildOutput out(fd);
        // Only reports the code and does not end the child: control still reaches the close and
        // the end record, so a refused file also finishes with status 0 and the parent tells it by
        // the failure record.
        const auto fail = [&out](int code) {
            out.put(FailureRecord);
            out.put(qint32(code));
        };
        const void* handle = nullptr;
        int result = freexl_open(path.constData(), &handle);
        unsigned int info = 0;
        unsigned int sheets = 0;
        if (result != FREEXL_OK) {
            fail(result);
        } else if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
                   info == FREEXL_BIFF_OBFUSCATED) {
            fail(PasswordProtected);
        } else if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK ||
                   sheets > unsigned(Worksheet::MaxXlsSheets)) {
            fail(TooManySheets);
        } else {
            int index = -1;
            for (unsigned int i = 0; i < sheets && index < 0; ++i) {
                const char* name = nullptr;
                if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) ==
                        FREEXL_OK &&
                    name && sameLatinCaseless(name, sheetName)) {
                    index = int(i);
                    // Sends the name as the file spells it, which may differ in case from the one
                    // asked for. The search stops at this first match.
                    out.put(SheetRecord);
                    out.putText(name);
                }
            }
            unsigned int rows = 0;
            unsigned short columns = 0;
            if (index < 0) {
                fail(NoSuchSheet);
            } else if ((result = freexl_select_active_worksheet(
                            handle, static_cast<unsigned short>(index))) != FREEXL_OK ||
                       (result = freexl_worksheet_dimensions(handle, &rows, &columns)) !=
                           FREEXL_OK) {
                fail(result);
            } else {
                // Sent ahead of the cells because the parent checks each cell against these
                // dimensions, and ahead of TooLarge because that message quotes them.
                out.put(DimensionRecord);
                out.put(quint32(rows));
                out.put(quint16(columns));
                if (rows > unsigned(Worksheet::MaxXlsRows) || columns > Worksheet::MaxXlsColumns)
                    fail(TooLarge);
                // Dimensions over the limits skip the loop altogether. The result is tested here
                // too, since the break after a failed cell leaves only the column loop.
                for (unsigned int row = 0; result == FREEXL_OK && row < rows &&
                                           columns <= Worksheet::MaxXlsColumns &&
                                           rows <= unsigned(Worksheet::MaxXlsRows);
                     ++row) {
                    for (unsigned short column = 0; column < columns; ++column) {
                        FreeXL_CellValue cell;
                        result = freexl_get_cell_value(handle, row, column, &cell);
                        if (result != FREEXL_OK) {
                            fail(result);
                            break;
                        }
                        // Empty cells are not sent, so a large but sparse sheet costs little in
                        // the pipe.
                        if (cell.type == FREEXL_CELL_NULL)
                            continue;
                        out.put(CellRecord);
                        out.put(quint32(row));
                        out.put(quint16(column));
                        out.put(quint8(cell.type));
                        // FreeXL hands out dates and times as text, so everything but integers and
                        // doubles goes out as text, and the type byte tells the parent how to
                        // parse it.
                        if (cell.type == FREEXL_CELL_INT)
                            out.put(qint32(cell.value.int_value));
                        else if (cell.type == FREEXL_CELL_DOUBLE)
                            out.put(cell.value.double_value);
                        else
                            out.putText(cell.value.text_value);
                    }
                }
            }
        }
        // Closing comes before the end record: should FreeXL fault while closing, no end mark
        // arrives and the file is refused.
        freexl_close(handle);
        out.put(EndRecord);
    }
    ::_exit(0);
}

// Reads the child's records as they come, each checked against what is left.
class RecordReader {
public:
    void append(const char* bytes, qsizetype count) { m_data.append(bytes, count); }
    // Drops what was read so far.
    void compact()
    {
        m_data.remove(0, m_at);
        m_at = 0;
    }
    bool has(qsizetype count) const { return m_data.size() - m_at >= count; }
    // The caller must have checked has() for the size first. The bytes are copied because a record
    // may start at any address, aligned or not.
    template <class T>
    T take()
    {
        T value;
        std::memcpy(&value, m_data.constData() + m_at, sizeof value);
        m_at += qsizetype(sizeof value);
        return value;
    }
    // A text whose length is read first; none while its bytes have not all come.
    std::optional<QByteArray> takeText(bool& broken)
    {
        if (!has(4))
            return std::nullopt;
        quint32 length = 0;
        // The length is only peeked at, so nothing is consumed until the whole text is there. An
        // empty text is a value of its own, not a missing one; a length over the limit sets
        // broken, as waiting for more bytes would not help.
        std::memcpy(&length, m_data.constData() + m_at, 4);
        if (length > MaxTextBytes) {
            broken = true;
            return std::nullopt;
        }
        if (!has(4 + qsizetype(length)))
            return std::nullopt;
        m_at += 4;
        QByteArray text = m_data.mid(m_at, length);
        m_at += length;
        return text;
    }
    qsizetype position() const { return m_at; }
    void rewind(qsizetype position) { m_at = position; }

private:
    QByteArray m_data;
    qsizetype m_at = 0;
};

// NoSuchSheet and TooLarge are not listed, since readXls handles them itself with the sheet name
// or dimensions in the message.
QString xlsReason(int code)
{
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("文件不存在或不能读取");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足");
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return QStringLiteral("文字的编码不认识");
        case PasswordProtected:
            return QStringLiteral("文件有密码保护");
        case TooManySheets:
            return QStringLiteral("工作表超过%1个").arg(Worksheet::MaxXlsSheets);
        default:
            return QStringLiteral("文件损坏（%1）").arg(code);
    }
}

}  // namespace

void Worksheet::readXls(const QString& fileName, const QString& sheetName)
{
    // Both byte arrays are made before the fork, so the child only has to read them.
    const QByteArray path = QFile::encodeName(fileName);
    const QByteArray wanted = sheetName.toUtf8();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        refuse(fileName, QStringLiteral("不能启动读取"));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        refuse(fileName, QStringLiteral("不能启动读取"));
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        readXlsInChild(path, wanted, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    // With the parent's own copy of the write end closed, read returns 0 as soon as the child is
    // gone. Left open, it would keep the parent waiting until the deadline.
    const int fd = pipeEnds[0];
    // Whatever ends the reading, the child is gone afterwards.
    const auto finish = [child, fd](bool kill) {
        ::close(fd);
        // The kill comes before the wait, which would otherwise block for as long as a stuck child
        // runs. The wait then collects the child so that no zombie stays, and only an exit with
        // status 0 counts as clean.
        if (kill)
            ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // One deadline covers the whole reading, so a child that sends a few bytes now and then cannot
    // stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ChildSeconds);
    RecordReader records;
    std::optional<int> failure;
    bool ended = false;
    bool broken = false;
    quint32 rows = 0;
    quint16 columns = 0;
    char chunk[1 << 16];
    while (!ended && !broken) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&wait, 1, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            finish(true);
            refuse(fileName, QStringLiteral("读取超过%1秒").arg(ChildSeconds));
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // the child ended (or broke) before its end record
        records.append(chunk, got);
        while (!ended && !broken && records.has(1)) {
            // Remembered so that a record cut off by the end of a chunk can be read again from its
            // letter. If only 9 bytes of a 12-byte integer cell have come, the reader goes back
            // here, keeps the 9 and retries after the next chunk.
            const qsizetype start = records.position();
            const char kind = records.take<char>();
            bool complete = true;
            switch (kind) {
                case SheetRecord:
                    if (const auto name = records.takeText(broken))
                        m_name = QString::fromUtf8(*name);
                    else
                        complete = false;
                    break;
                case DimensionRecord:
                    complete = records.has(6);
                    if (complete) {
                        rows = records.take<quint32>();
                        columns = records.take<quint16>();
                    }
                    break;
                case FailureRecord:
                    complete = records.has(4);
                    if (complete)
                        failure = records.take<qint32>();
                    break;
                case EndRecord:
                    ended = true;
                    break;
                case CellRecord: {
                    complete = records.has(7);
                    if (!complete)
                        break;
                    const quint32 row = records.take<quint32>();
                    const quint16 column = records.take<quint16>();
                    const quint8 type = records.take<quint8>();
                    // Rows and columns start at 0, so a cell that comes before the dimensions is
                    // refused as well. The fixed limits hold even if the declared dimensions
                    // exceed them.
                    if (row >= rows || column >= columns || row >= quint32(MaxXlsRows) ||
                        column >= MaxXlsColumns) {
                        broken = true;
                        break;
                    }
                    const int r = int(row);
                    const int c = int(column);
                    // Integers are stored as doubles, so both file formats yield one numeric type.
                    if (type == FREEXL_CELL_INT) {
                        complete = records.has(4);
                        if (complete)
                            put(r, c, double(records.take<qint32>()));
                        break;
                    }
                    if (type == FREEXL_CELL_DOUBLE) {
                        complete = records.has(8);
                        if (complete)
                            put(r, c, records.take<double>());
                        break;
                    }
                    const std::optional<QByteArray> text = records.takeText(broken);
                    complete = text.has_value();
                    if (!complete)
                        break;
                    const QString value = QString::fromUtf8(*text);
                    // A time alone is stored as a QDateTime on 1899-12-30, day zero of Excel's
                    // calendar.
                    if (type == FREEXL_CELL_DATE)
                        put(r, c, QDate::fromString(value, QStringLiteral("yyyy-MM-dd")));
                    else if (type == FREEXL_CELL_DATETIME)
                        put(r, c, QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                    else if (type == FREEXL_CELL_TIME)
                        put(r, c, QDateTime(QDate(1899, 12, 30),
                                            QTime::fromString(value, QStringLiteral("hh:mm:ss"))));
                    else
                        put(r, c, value);
                    break;
                }
                default:
                    broken = true;
                    break;
            }
            if (!complete && !broken) {
                records.rewind(start);
                break;
            }
        }
        records.compact();
    }
    // A child that sent its end record is left to exit by itself; in every other case it is
    // killed.
    const bool clean = finish(!ended);
    // Reported failures are looked at first, because they give a more exact reason than the
    // general refusal at the end.
    if (failure == NoSuchSheet)
        throw ImportError::noSheet(fileName, sheetName);
    if (failure == TooLarge) {
        refuse(fileName, QStringLiteral("工作表%1声明%2行%3列，超出Excel的范围")
                             .arg(m_name).arg(rows).arg(columns));
    }
    if (failure)
        refuse(fileName, xlsReason(*failure));
    if (!ended || !clean || broken)
        refuse(fileName, QStringLiteral("文件损坏"));
}

// Gives one name per column, taken from row 0. A heading without text gets its 1-based position,
// so index 2 becomes "F3"; equal headings are returned as they are.
QStringList Worksheet::columnNames() const
{
    QStringList names;
    for (int column = 0; column < m_columnCount; ++column) {
        const QVariant header = value(0, column);
        QString name;
        // Fifteen significant digits drop the noise of binary fractions: 2024.0 becomes "2024",
        // and 0.1 + 0.2 becomes "0.3".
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
