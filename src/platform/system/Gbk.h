#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

// Text of old Chinese Windows files and devices (GBK, the ANSI code page 936).

// Decodes GBK bytes; bytes that are not GBK become U+FFFD.
QString fromGbk(const QByteArray& bytes);
// Encodes text as GBK; characters GBK cannot hold become "?".
QByteArray toGbk(const QString& text);
// The text of a file that may come from Windows: UTF-8 (with or without its mark), UTF-16 with
// its mark, else GBK.
QString textOfFile(const QByteArray& bytes);

// Pads or cuts `text` to `width` columns of its GBK bytes, as receipts count them: a Chinese
// character takes two. Left-aligned keeps the beginning and pads on the right; right-aligned
// keeps the end and pads on the left. A cut never splits a character: a double-byte character
// that would be cut in half becomes a blank, so the result is always `width` bytes wide.
// Width 0 (or less) returns the text unchanged.
QString padToGbkWidth(const QString& text, int width, bool leftAligned);

// The width of `text` in GBK bytes.
int gbkWidth(const QString& text);

}  // namespace sys
