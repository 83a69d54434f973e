#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QIODevice;

namespace autoupdate {

// Told the bytes received so far and the whole size (-1 when the server does not say);
// answers false to stop the download.
using Progress = std::function<bool(qint64 received, qint64 total)>;

struct DownloadResult {
    QString error;  // empty when the whole body arrived and was written
    bool cancelled = false;
    QByteArray sha256;  // of the bytes written, raw

    bool ok() const { return error.isEmpty() && !cancelled; }
};

// Fetches one file over HTTP and writes its body to `output` as it arrives, so that a
// large package is never held in memory and arrives byte for byte. Redirects are followed.
// Gives up when no byte arrives for `idleTimeout`. User input is served meanwhile, so a
// Cancel button can stop it. On failure `output` holds a part or an error page: discard it.
DownloadResult downloadTo(const QUrl& url, QIODevice& output, std::chrono::milliseconds idleTimeout,
                          const Progress& progress);

}  // namespace autoupdate
