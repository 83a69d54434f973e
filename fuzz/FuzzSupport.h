#pragma once

// Shared by the fuzz targets, their replay program and the reader tests.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fuzz {

// One input with the name it is kept under in a corpus or shown under in a replay.
struct Input {
    QString name;
    QByteArray bytes;
};

// Defined by each target: the seed corpus our own writers make, and the regression inputs too
// big to keep as files.
std::vector<Input> seeds();
std::vector<Input> madeRegressions();

// A zip archive of these members, stored or deflated, as a writer of workbooks would lay it out.
QByteArray zipArchive(const std::vector<std::pair<QString, QByteArray>>& members,
                      bool deflate = false);
// A workbook whose first sheet is `sheetXml`, with the shared strings given (a whole
// <sst> document) or none.
QByteArray workbookWithSheet(const QByteArray& sheetXml, const QByteArray& sharedStrings = {});

// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// A file of that name in a folder of the process's own, for readers that take a file name;
// `bytes` are written to it.
QString scratchFile(const QString& name, const QByteArray& bytes);
// The shipped data and formats of the source tree.
QString sourceFile(const QString& relative);

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
