/*
 * A small HTTP server driven by Qt signals, so it answers only while the event loop of its thread
 * runs. Each accepted socket collects bytes in its own buffer until a whole request is there; the
 * request is then recorded, passed to the handler and answered, and the connection is closed.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>

#include <memory>

namespace testsupport {

LocalHttpServer::LocalHttpServer(Handler handler) : m_handler(std::move(handler))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    m_server.listen(QHostAddress::LocalHost);
}

QString LocalHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

QString LocalHttpServer::url(const QString& target) const
{
    return QStringLiteral("http://%1%2").arg(host(), target);
}

void LocalHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Held by the lambda, so the buffer lives as long as the socket's connection to it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            read(socket, *buffer);
        });
    }
}

void LocalHttpServer::read(QTcpSocket* socket, QByteArray& buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // The head has not fully arrived; the next readyRead tries again with the longer buffer.
    if (headEnd < 0)
        return;
    HttpRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's CR LF CR LF: a head of 60 bytes with a body of 10 needs 74.
    // Without a Content-Length the body counts as empty.
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.clear();
    requests.append(request);

    const HttpResponse response = m_handler(request);
    // The request is already recorded; the socket stays open, so the client is left waiting.
    if (response.silent)
        return;
    QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + " Reply\r\n";
    for (const http::Header& header : response.headers)
        text += header.first + ": " + header.second + "\r\n";
    text += "Content-Length: " + QByteArray::number(response.body.size()) +
            "\r\nConnection: close\r\n\r\n" + response.body;
    socket->write(text);
    // Closes after the pending bytes are written, so the reply is not cut off.
    socket->disconnectFromHost();
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // The probe stops listening when it goes out of scope, which leaves the port free.
    return probe.serverPort();
}

}  // namespace testsupport
