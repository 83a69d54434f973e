#pragma once

#include "platform/files/ImportError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace files {

// Reads the members of a zip archive (stored or deflated), as .xlsx workbooks are. The whole
// archive is read into memory. Our own small reader: QuaZip's bundled minizip exports the same
// symbols as libxlsxwriter's and the two cannot live in one program.
//
// Nothing the archive declares is trusted: a member is unpacked into a buffer that grows with
// what comes out, up to its declared size, and must match the declared size and CRC-32.
class ZipArchive {
public:
    // Far past any real workbook.
    static constexpr qint64 MaxArchiveSize = qint64(256) << 20;
    static constexpr qint64 MaxMemberSize = qint64(256) << 20;
    // Deflate gives at most about 1:1000; real workbooks stay far below this.
    static constexpr qint64 MaxRatio = 500;

    // Throws ImportError naming the file when it is missing or not a zip archive.
    void open(const QString& fileName);
    bool contains(const QString& name) const { return m_entries.contains(name); }
    // The unpacked member; empty when it is missing. Throws ImportError when it is broken.
    QByteArray read(const QString& name) const;
    // The last `count` bytes of the unpacked member, unpacked piece by piece so that a large
    // member never lies in memory whole; none when it is missing, broken or does not match its
    // declared size and CRC-32.
    std::optional<QByteArray> tail(const QString& name, int count) const;

private:
    struct Entry {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localHeader = 0;
    };

    [[noreturn]] void fail(const QString& why) const;
    // Where the member's packed bytes start; null when they lie outside the archive.
    const char* packedData(const Entry& entry) const;
    QByteArray inflateMember(const QString& name, const Entry& entry, const char* packed) const;

    QString m_fileName;
    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

}  // namespace files
