/*
 * Reads members of a zip archive held whole in memory. open loads the file and indexes its central
 * directory, and has to succeed before any lookup; read and tail then find a member by name, let
 * packedData locate its bytes, and unpack stored or deflated data with zlib. Both check the result
 * against the directory's size and CRC, but on failure read throws an ImportError while tail
 * answers nullopt.
 */
#include "platform/files/ZipArchive.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace files {

namespace {

// Little-endian; the caller makes sure both bytes exist. The quint8 casts keep bytes from 0x80 up
// from being sign-extended.
quint16 u16(const QByteArray& data, qsizetype at)
{
    return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8);
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    return quint32(u16(data, at)) | quint32(u16(data, at + 2)) << 16;
}

uLong crcOf(const QByteArray& bytes)
{
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                 uInt(bytes.size()));
}

}  // namespace

// Does not return, so code after a call may rely on the condition that was tested.
void ZipArchive::fail(const QString& why) const
{
    throw ImportError(QStringLiteral("不是有效的Excel文件：%1（%2）").arg(m_fileName, why));
}

void ZipArchive::open(const QString& fileName)
{
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("文件不存在或不能读取"));
    if (file.size() > MaxArchiveSize)
        fail(QStringLiteral("文件太大"));
    m_entries.clear();
    // The extra byte lets the next check notice a file that stood at the limit and has grown
    // since.
    m_data = file.read(std::min(file.size(), MaxArchiveSize) + 1);
    if (m_data.size() > MaxArchiveSize)
        fail(QStringLiteral("文件太大"));

    // The end-of-central-directory record is in the last 64 KiB + 22 bytes.
    const qsizetype size = m_data.size();
    qsizetype end = -1;
    // The record has 22 fixed bytes and a comment of up to 65,535, together 65,557. A file under
    // 22 bytes skips the loop and is refused.
    for (qsizetype at = size - 22; at >= 0 && at >= size - 65557; --at) {
        if (u32(m_data, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end < 0)
        fail(QStringLiteral("不是压缩文件"));
    const quint16 count = u16(m_data, end + 10);
    qsizetype at = u32(m_data, end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + 46 > size || u32(m_data, at) != 0x02014b50)
            fail(QStringLiteral("目录损坏"));
        Entry entry;
        entry.flags = u16(m_data, at + 8);
        entry.method = u16(m_data, at + 10);
        entry.crc = u32(m_data, at + 16);
        entry.compressedSize = u32(m_data, at + 20);
        entry.size = u32(m_data, at + 24);
        const quint16 nameLength = u16(m_data, at + 28);
        const quint16 extraLength = u16(m_data, at + 30);
        const quint16 commentLength = u16(m_data, at + 32);
        entry.localHeader = u32(m_data, at + 42);
        if (at + 46 + nameLength > size)
            fail(QStringLiteral("目录损坏"));
        m_entries.insert(QString::fromUtf8(m_data.mid(at + 46, nameLength)), entry);
        // Name, extra field and comment follow the 46 fixed bytes: xl/workbook.xml without the
        // other two moves on by 46 + 15 = 61. The next pass checks the new position.
        at += 46 + nameLength + extraLength + commentLength;
    }
}

// Points into m_data, so the result holds until the archive is opened again; null when header or
// data do not fit. The local header has its own name and extra lengths, which may differ from the
// directory's, so the start is worked out from those.
const char* ZipArchive::packedData(const Entry& entry) const
{
    const qsizetype header = entry.localHeader;
    if (header + 30 > m_data.size() || u32(m_data, header) != 0x04034b50)
        return nullptr;
    const qsizetype start = header + 30 + u16(m_data, header + 26) + u16(m_data, header + 28);
    if (start + qsizetype(entry.compressedSize) > m_data.size())
        return nullptr;
    return m_data.constData() + start;
}

std::optional<QByteArray> ZipArchive::tail(const QString& name, int count) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return std::nullopt;
    const Entry& entry = *it;
    const char* packed = packedData(entry);
    if (!packed)
        return std::nullopt;
    if (entry.method == 0) {
        const QByteArray stored(packed, entry.compressedSize);
        if (entry.size != entry.compressedSize || crcOf(stored) != entry.crc)
            return std::nullopt;
        return stored.right(count);
    }
    if (entry.method != 8)
        return std::nullopt;

    // Unpacked piece by piece, keeping only the end.
    z_stream stream{};
    // Negative window bits mean raw deflate, as zip members have no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    stream.avail_in = entry.compressedSize;
    QByteArray kept;
    char buffer[65536];
    uLong crc = crc32(0L, Z_NULL, 0);
    int result = Z_OK;
    // Stops once the output passes the declared size. Memory stays near count plus one 64 KiB
    // buffer, while the CRC runs over all bytes produced.
    while (result == Z_OK && stream.total_out <= entry.size) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        const auto produced = uInt(sizeof buffer - stream.avail_out);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), produced);
        kept.append(buffer, qsizetype(produced));
        kept = kept.right(count);
    }
    const bool complete =
        result == Z_STREAM_END && stream.total_out == entry.size && crc == entry.crc;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return kept;
}

// An unknown name gives empty bytes rather than an error, which XlsxSheet::parse uses for optional
// parts.
QByteArray ZipArchive::read(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return {};
    const Entry& entry = *it;
    if (entry.flags & 1)
        fail(QStringLiteral("%1已加密").arg(name));
    if (entry.size > MaxMemberSize)
        fail(QStringLiteral("%1太大").arg(name));
    const char* packed = packedData(entry);
    if (!packed)
        fail(QStringLiteral("%1不完整").arg(name));
    QByteArray unpacked;
    if (entry.method == 0) {
        if (entry.size != entry.compressedSize)
            fail(QStringLiteral("%1损坏").arg(name));
        unpacked = QByteArray(packed, entry.compressedSize);
    } else if (entry.method == 8) {
        unpacked = inflateMember(name, entry, packed);
    } else {
        fail(QStringLiteral("%1的压缩方式不认识").arg(name));
    }
    if (crcOf(unpacked) != entry.crc)
        fail(QStringLiteral("%1校验不符").arg(name));
    return unpacked;
}

QByteArray ZipArchive::inflateMember(const QString& name, const Entry& entry,
                                     const char* packed) const
{
    // Judged by the declared size before unpacking; up to 1 MiB passes whatever the ratio, since
    // small members can pack very tightly.
    if (qint64(entry.size) > std::max<qint64>(qint64(entry.compressedSize) * MaxRatio, 1 << 20))
        fail(QStringLiteral("%1的压缩比不合常理").arg(name));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        fail(QStringLiteral("%1不能解压").arg(name));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    stream.avail_in = entry.compressedSize;
    // Grows with what comes out, never past the declared size (plus a byte to see an overrun).
    const qsizetype limit = qsizetype(entry.size) + 1;
    QByteArray unpacked;
    qsizetype produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        // A declared size of 100,000 makes the limit 100,001, and the buffer grows from 65,536 to
        // 100,001 bytes. If that fills up as well, there is more data than declared and the member
        // is refused.
        if (produced == unpacked.size()) {
            if (unpacked.size() >= limit)
                break;
            unpacked.resize(std::min(limit, std::max<qsizetype>(unpacked.size() * 2, 64 << 10)));
        }
        stream.next_out = reinterpret_cast<Bytef*>(unpacked.data() + produced);
        stream.avail_out = uInt(unpacked.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = unpacked.size() - qsizetype(stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_out > 0)
            break;  // the packed data ended before the stream did
        // Here the output space had run out, which is no failure: the next pass grows the buffer
        // and goes on.
        if (result == Z_BUF_ERROR)
            result = Z_OK;
    }
    // Has to come before the check below, because fail throws and zlib's state would leak.
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != qsizetype(entry.size))
        fail(QStringLiteral("%1损坏").arg(name));
    unpacked.truncate(produced);
    return unpacked;
}

}  // namespace files
