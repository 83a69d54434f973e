// Checksum files the update program downloads beside its package (<package>.sha256).
#include "FuzzSupport.h"

#include "app/autoupdate/Updater.h"

#include <QCryptographicHash>

#include <cstdlib>

namespace {

QByteArray sha256sumLine(const QByteArray& contents, const QByteArray& name)
{
    return QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex() + "  " + name +
           '\n';
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    // The seeds cover three shapes: a plain line, one in capitals with a "*" before the name and
    // CRLF at its end, and a digest with no name.
    return {{QStringLiteral("sha256sum"), sha256sumLine("package", "Storekeep.zip")},
            {QStringLiteral("upper-crlf"),
             sha256sumLine({}, "*Storekeep.exe").toUpper().replace('\n', "\r\n")},
            {QStringLiteral("bare"), QCryptographicHash::hash("x", QCryptographicHash::Sha256)
                                         .toHex()}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QByteArray digest = autoupdate::parseChecksum(text);
    // An empty digest means the text was refused, which is a valid outcome for arbitrary input.
    // Anything else must be 32 bytes whose 64 hex digits open the trimmed text in either case;
    // abort() makes a breach count as a crash.
    if (digest.isEmpty())
        return 0;
    // A digest is the file's first word, read as it stands.
    if (digest.size() != 32 || !text.trimmed().startsWith(QString::fromLatin1(digest.toHex()),
                                                          Qt::CaseInsensitive))
        std::abort();
    return 0;
}
