#include "platform/files/ZipArchive.h"

#include <QFile>

#include <zlib.h>

namespace files {

namespace {

quint16 u16(const QByteArray& data, qsizetype at)
{
    return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8);
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    return quint32(u16(data, at)) | quint32(u16(data, at + 2)) << 16;
}

}  // namespace

bool ZipArchive::open(const QString& fileName)
{
    m_entries.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_data = file.readAll();

    // The end-of-central-directory record is in the last 64 KiB + 22 bytes.
    const qsizetype size = m_data.size();
    qsizetype end = -1;
    for (qsizetype at = size - 22; at >= 0 && at >= size - 65557; --at) {
        if (u32(m_data, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const quint16 count = u16(m_data, end + 10);
    qsizetype at = u32(m_data, end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + 46 > size || u32(m_data, at) != 0x02014b50)
            return false;
        Entry entry;
        entry.method = u16(m_data, at + 10);
        entry.compressedSize = u32(m_data, at + 20);
        entry.size = u32(m_data, at + 24);
        const quint16 nameLength = u16(m_data, at + 28);
        const quint16 extraLength = u16(m_data, at + 30);
        const quint16 commentLength = u16(m_data, at + 32);
        entry.localHeader = u32(m_data, at + 42);
        if (at + 46 + nameLength > size)
            return false;
        m_entries.insert(QString::fromUtf8(m_data.mid(at + 46, nameLength)), entry);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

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
    if (entry.method == 0)
        return QByteArray(packed, entry.compressedSize).right(count);
    if (entry.method != 8)
        return std::nullopt;

    // Unpacked piece by piece, keeping only the end.
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    stream.avail_in = entry.compressedSize;
    QByteArray kept;
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        kept.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        kept = kept.right(count);
    }
    const bool complete = result == Z_STREAM_END && stream.total_out == entry.size;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return kept;
}

QByteArray ZipArchive::read(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return {};
    const Entry& entry = *it;
    const char* packed = packedData(entry);
    if (!packed)
        return {};
    if (entry.method == 0)
        return QByteArray(packed, entry.compressedSize);
    if (entry.method != 8)
        return {};

    QByteArray unpacked(qsizetype(entry.size), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    stream.avail_in = entry.compressedSize;
    stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    stream.avail_out = entry.size;
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out != entry.size)
        return {};
    return unpacked;
}

}  // namespace files
