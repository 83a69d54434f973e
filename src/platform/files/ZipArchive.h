#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace files {

// Reads the members of a zip archive (stored or deflated), as .xlsx workbooks are. The whole
// archive is read into memory. Our own small reader: QuaZip's bundled minizip exports the same
// symbols as libxlsxwriter's and the two cannot live in one program.
class ZipArchive {
public:
    // False when the file is missing or not a zip archive.
    bool open(const QString& fileName);
    bool contains(const QString& name) const { return m_entries.contains(name); }
    // The unpacked member; empty when it is missing or broken.
    QByteArray read(const QString& name) const;
    // The last `count` bytes of the unpacked member, unpacked piece by piece so that a large
    // member never lies in memory whole; none when it is missing or broken.
    std::optional<QByteArray> tail(const QString& name, int count) const;

private:
    struct Entry {
        quint16 method = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localHeader = 0;
    };

    const char* packedData(const Entry& entry) const;

    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

}  // namespace files
