#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

// Text of old Chinese Windows files and devices (GBK, the ANSI code page 936).

// Decodes GBK bytes; bytes that are not GBK become U+FFFD.
QString fromGbk(const QByteArray& bytes);
// Encodes text as GBK; characters GBK cannot hold become "?".
QByteArray toGbk(const QString& text);

}  // namespace sys
