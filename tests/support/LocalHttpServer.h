#pragma once

#include "platform/http/Client.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <utility>

class QTcpSocket;

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                      // path and query as sent
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

struct HttpResponse {
    HttpResponse(int status, QByteArray body, QList<http::Header> headers = {})
        : status(status), body(std::move(body)), headers(std::move(headers))
    {
    }
    // Accepts the request and never answers.
    static HttpResponse silence()
    {
        HttpResponse response(0, {});
        response.silent = true;
        return response;
    }

    int status;
    QByteArray body;
    QList<http::Header> headers;
    bool silent = false;
};

// An HTTP server on 127.0.0.1 answering each request with what the handler says, one request
// per connection, and keeping every request it was sent.
class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LocalHttpServer(Handler handler);

    // "127.0.0.1:port".
    QString host() const;
    // "http://127.0.0.1:port" followed by the target.
    QString url(const QString& target) const;

    QList<HttpRequest> requests;

private:
    void accept();
    void read(QTcpSocket* socket, QByteArray& buffer);

    QTcpServer m_server;
    Handler m_handler;
};

// A port on 127.0.0.1 with nothing listening.
quint16 closedPort();

}  // namespace testsupport
