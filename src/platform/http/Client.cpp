/*
 * Sends web requests and turns each outcome into a Reply that holds either the body or a message
 * for the user. get and post both lead to send, which checks the address, waits in a local event
 * loop until the reply finishes or a timer fires, and then sorts the result. The network manager,
 * timeout and user agent are kept between calls.
 */
#include "platform/http/Client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace http {

QString failureText(const QNetworkReply& reply)
{
    // After a followed redirect this is the host reached last, not the one first asked.
    const QString host = reply.url().host();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("服务器%1拒绝连接").arg(host);
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("找不到服务器%1").arg(host);
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("服务器%1中断了连接").arg(host);
        case QNetworkReply::TimeoutError:
            return QStringLiteral("%1 没有回应").arg(host);
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("与服务器%1建立安全连接失败").arg(host);
        case QNetworkReply::ContentNotFoundError:
            return QStringLiteral("服务器%1上没有这个文件(HTTP %2)").arg(host).arg(status);
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::AuthenticationRequiredError:
            return QStringLiteral("服务器%1拒绝访问(HTTP %2)").arg(host).arg(status);
        default:
            break;
    }
    // A status means the server did answer, so an unlisted error such as HTTP 500 is told by it;
    // otherwise only Qt's error number is left to show.
    if (status > 0)
        return QStringLiteral("服务器%1返回错误(HTTP %2)").arg(host).arg(status);
    return QStringLiteral("与服务器%1通信失败(网络错误%2)").arg(host).arg(int(reply.error()));
}

QString invalidAddressText(const QUrl& url)
{
    return QStringLiteral("地址无效：%1").arg(url.toString());
}

QString noReplyText(const QUrl& url, std::chrono::milliseconds timeout)
{
    return QStringLiteral("%1 在 %2 毫秒内没有回应").arg(url.host()).arg(timeout.count());
}

Client::Client() : m_network(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the unique_ptr needs the complete QNetworkAccessManager type to delete it.
Client::~Client() = default;

Reply Client::get(const QUrl& url, const QList<Header>& headers)
{
    return send(url, headers, nullptr);
}

Reply Client::post(const QUrl& url, const QByteArray& body, const QList<Header>& headers)
{
    return send(url, headers, &body);
}

Reply Client::send(const QUrl& url, const QList<Header>& headers, const QByteArray* body)
{
    Reply result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.error = invalidAddressText(url);
        return result;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    // Set after the user agent, so a User-Agent among the caller's headers replaces it.
    for (const Header& header : headers)
        request.setRawHeader(header.first, header.second);

    std::unique_ptr<QNetworkReply> reply(body ? m_network->post(request, *body)
                                              : m_network->get(request));
    bool timedOut = false;
    // A reply that has already finished may not signal again, and the loop would then wait for the
    // timer.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            // Set before abort, which ends the reply with a cancel error of its own; the flag
            // makes the code below report a timeout instead.
            timedOut = true;
            reply->abort();
            loop.quit();
        });
        timer.start(m_timeout);
        // User input stays queued meanwhile, so a click cannot start a second action mid-request.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (timedOut) {
        result.error = noReplyText(url, m_timeout);
        return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    // Qt also reports HTTP error statuses here, so their bodies go to errorBody and text stays
    // empty.
    if (reply->error() != QNetworkReply::NoError) {
        result.error = failureText(*reply);
        result.errorBody = QString::fromUtf8(bytes);
    } else {
        result.text = QString::fromUtf8(bytes);
    }
    return result;
}

}  // namespace http
