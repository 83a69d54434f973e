/*
 * Builds zip archives and minimal workbooks in memory and handles the files that readers under
 * test need. A workbook is its sheet wrapped in the few parts that lead to it, handed on to the
 * archive writer. That writer appends each member to the output while collecting a directory
 * beside it, and adds the directory and the end record last. Numbers go through two small helpers
 * that put the low byte first, as the zip format demands.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

namespace fuzz {

namespace {

void put16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xff)).append(char(value >> 8));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, quint16(value & 0xffff));
    put16(out, quint16(value >> 16));
}

QByteArray deflated(const QByteArray& bytes)
{
    // Zeroed, so that zlib uses its own allocation functions.
    z_stream stream{};
    // The negative window size gives a bare deflate stream without zlib's header and checksum,
    // which is what a zip member of method 8 holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // Room for the worst case under the settings just made, so the single deflate() call with
    // Z_FINISH can complete.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

}  // namespace

QByteArray zipArchive(const std::vector<std::pair<QString, QByteArray>>& members, bool deflate)
{
    QByteArray out;
    QByteArray directory;
    for (const auto& [name, bytes] : members) {
        const QByteArray path = name.toUtf8();
        // Taken over the unpacked bytes even when the member is deflated, as zip requires.
        const auto crc = quint32(crc32(crc32(0L, Z_NULL, 0),
                                       reinterpret_cast<const Bytef*>(bytes.constData()),
                                       uInt(bytes.size())));
        const QByteArray packed = deflate ? deflated(bytes) : bytes;
        const quint16 method = deflate ? 8 : 0;
        // Noted before the local header is appended, because the directory entry must point at the
        // header's first byte.
        const auto offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);  // version needed
        put16(out, 0);  // flags
        put16(out, method);
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, quint32(bytes.size()));
        put16(out, quint16(path.size()));
        put16(out, 0);
        out += path;
        out += packed;

        put32(directory, 0x02014b50);
        put16(directory, 20);  // made by
        put16(directory, 20);  // needed
        put16(directory, 0);  // flags
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(packed.size()));
        put32(directory, quint32(bytes.size()));
        put16(directory, quint16(path.size()));
        put16(directory, 0);  // extra
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += path;
    }
    // For one stored member "a" of 3 bytes, this is 30 + 1 + 3 = 34. The directory adds 46 + 1 =
    // 47 and the end record 22, 103 bytes in all.
    const auto start = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(members.size()));
    put16(out, quint16(members.size()));
    put32(out, quint32(directory.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

QByteArray workbookWithSheet(const QByteArray& sheetXml, const QByteArray& sharedStrings)
{
    std::vector<std::pair<QString, QByteArray>> members{
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
         "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    // Without shared strings the part is left out altogether, not added empty.
    if (!sharedStrings.isEmpty())
        members.emplace_back("xl/sharedStrings.xml", sharedStrings);
    return zipArchive(members);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString scratchFile(const QString& name, const QByteArray& bytes)
{
    // Lives until the process ends, so returned paths stay usable; a repeated name overwrites the
    // earlier file.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QString sourceFile(const QString& relative)
{
    return QDir(QStringLiteral(STOREKEEP_SOURCE_DIR)).filePath(relative);
}

}  // namespace fuzz
