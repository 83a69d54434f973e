#include "platform/http/Client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace http {

Client::Client() : m_network(std::make_unique<QNetworkAccessManager>()) {}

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
        result.error = QStringLiteral("Invalid address \"%1\"").arg(url.toString());
        return result;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    for (const Header& header : headers)
        request.setRawHeader(header.first, header.second);

    std::unique_ptr<QNetworkReply> reply(body ? m_network->post(request, *body)
                                              : m_network->get(request));
    bool timedOut = false;
    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
            loop.quit();
        });
        timer.start(m_timeout);
        // User input stays queued meanwhile, so a click cannot start a second action mid-request.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (timedOut) {
        result.error = QStringLiteral("No reply from %1 within %2 ms")
                           .arg(url.host())
                           .arg(m_timeout.count());
        return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
        result.errorBody = QString::fromUtf8(bytes);
    } else {
        result.text = QString::fromUtf8(bytes);
    }
    return result;
}

}  // namespace http
