#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace http {

// Why a finished request failed, in the system's words (the reply's own text is Qt's English).
QString failureText(const QNetworkReply& reply);
// The texts of an address that is no web address and of a server that did not answer in time.
QString invalidAddressText(const QUrl& url);
QString noReplyText(const QUrl& url, std::chrono::milliseconds timeout);

using Header = std::pair<QByteArray, QByteArray>;

// What a request brought back. On any failure `text` is empty and `error` says why.
struct Reply {
    QString text;       // reply body, read as UTF-8
    QString error;      // empty when the request succeeded
    int status = 0;     // HTTP status of the last response, 0 when none arrived
    QString errorBody;  // body of an error response (a SOAP fault, a gateway's refusal)

    bool ok() const { return error.isEmpty(); }
};

// Blocking HTTP client: each call waits for its reply in a local event loop that leaves user
// input alone, and gives up after the timeout. Redirects are followed. Never throws.
// Use it from the thread that created it.
class Client {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The whole request, connection and redirects included, must end within this time.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Empty leaves Qt's own user agent.
    void setUserAgent(const QString& userAgent) { m_userAgent = userAgent; }
    QString userAgent() const { return m_userAgent; }

    Reply get(const QUrl& url, const QList<Header>& headers = {});
    Reply post(const QUrl& url, const QByteArray& body, const QList<Header>& headers = {});

private:
    Reply send(const QUrl& url, const QList<Header>& headers, const QByteArray* body);

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    QString m_userAgent;
};

}  // namespace http
