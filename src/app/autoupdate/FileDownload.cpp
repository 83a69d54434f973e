/*
 * Downloads a URL into a device and hashes the same bytes with SHA-256 on the way. The call blocks
 * its caller in a local event loop until the reply finishes, the line stays silent too long, a
 * write fails or the progress callback cancels; the flags set by the handlers then decide the
 * result.
 */
#include "app/autoupdate/FileDownload.h"

#include "platform/http/Client.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace autoupdate {

DownloadResult downloadTo(const QUrl& url, QIODevice& output, std::chrono::milliseconds idleTimeout,
                          const Progress& progress)
{
    DownloadResult result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.error = http::invalidAddressText(url);
        return result;
    }

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    bool timedOut = false;
    bool writeFailed = false;

    auto stop = [&] {
        reply->abort();
        loop.quit();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Each arrival restarts the timer, so the limit is on silence and not on the total time:
        // with 30 s, a ten-minute download passes if no gap reaches 30 s.
        idle.start(idleTimeout);
        const QByteArray bytes = reply->readAll();
        hash.addData(bytes);
        if (output.write(bytes) != bytes.size()) {
            writeFailed = true;
            stop();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) {
                         // Returning false from the callback cancels; an empty callback is
                         // skipped.
                         if (progress && !progress(received, total)) {
                             result.cancelled = true;
                             stop();
                         }
                     });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
    });
    // A reply that has already finished would not send the signal that ends the loop.
    if (!reply->isFinished()) {
        idle.start(idleTimeout);
        loop.exec();
    }
    if (!result.cancelled && !timedOut && !writeFailed) {
        // Picks up bytes still buffered when the loop ended, so that file and hash are complete.
        const QByteArray rest = reply->readAll();
        hash.addData(rest);
        writeFailed = output.write(rest) != rest.size();
    }

    if (result.cancelled)
        return result;
    // The order matters: stop() aborts the reply, which gives it an error of its own, so the real
    // cause is tested first. The hash is set only on success; after a failure the output may hold
    // part of the data.
    if (writeFailed)
        result.error = QStringLiteral("写入文件失败：%1").arg(output.errorString());
    else if (timedOut)
        result.error = http::noReplyText(url, idleTimeout);
    else if (reply->error() != QNetworkReply::NoError)
        result.error = http::failureText(*reply);
    else
        result.sha256 = hash.result();
    return result;
}

}  // namespace autoupdate
