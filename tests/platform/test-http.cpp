/*
 * Runs the HTTP client and the SOAP layer on top of it against small servers on this machine. A
 * test gives LocalHttpServer a function that answers each request, makes the call, then checks
 * both the reply and the requests the server recorded. Failures are expected as a Reply with an
 * error and an empty text, not as exceptions. The last test feeds documents straight to readResult
 * and needs no server.
 */
#include "platform/http/Client.h"
#include "platform/http/SoapService.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QXmlStreamReader>

using namespace std::chrono_literals;

using testsupport::closedPort;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

TEST(HttpClient, GetFollowsRedirectsAndReadsUtf8)
{
    // The Location is relative, so the client has to resolve it against the first URL and keep its
    // query.
    LocalHttpServer server([&](const HttpRequest& request) -> HttpResponse {
        if (request.target == "/old")
            return {302, {}, {{"Location", "/new?x=1"}}};
        // The handler names no charset, so the text comes out right only if the client takes the
        // bytes as UTF-8.
        return {200, QStringLiteral("地址 10.0.0.7").toUtf8()};
    });
    http::Client client;
    client.setUserAgent(QStringLiteral("Probe/1.0"));

    const http::Reply reply = client.get(QUrl(server.url(QStringLiteral("/old"))));

    EXPECT_TRUE(reply.ok()) << reply.error.toStdString();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.text, QStringLiteral("地址 10.0.0.7"));
    // Two requests show that the client went on to the new address by itself. The ASSERT also
    // guards the index below.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[1].target, "/new?x=1");
    // The user agent has to be sent again with the redirected request.
    for (const HttpRequest& request : server.requests)
        EXPECT_EQ(request.headers.value("user-agent"), "Probe/1.0");
}

TEST(HttpClient, PostSendsBodyAndHeaders)
{
    // Echoing the body lets the reply's text prove that the posted bytes arrived unchanged.
    LocalHttpServer server([](const HttpRequest& request) -> HttpResponse {
        return {200, request.body};
    });
    http::Client client;

    const http::Reply reply = client.post(QUrl(server.url(QStringLiteral("/echo"))),
                                          QStringLiteral("内容=1").toUtf8(),
                                          {{"Content-Type", "text/plain; charset=utf-8"}});

    EXPECT_EQ(reply.text, QStringLiteral("内容=1"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].headers.value("content-type"), "text/plain; charset=utf-8");
}

// Every failure gives an empty text and a reason, and none waits much beyond the timeout.
TEST(HttpClient, FailuresGiveEmptyTextWithinTheTimeout)
{
    LocalHttpServer silent(
        [](const HttpRequest&) -> HttpResponse { return HttpResponse::silence(); });
    // The 404 carries a body, so the check for an empty text shows that an error page is not
    // handed on as a result.
    LocalHttpServer missing([](const HttpRequest&) -> HttpResponse {
        return {404, "no such page"};
    });
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"nothing listening", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort())},
        {"never answers", silent.url(QStringLiteral("/x"))},
        {"error status", missing.url(QStringLiteral("/x"))},
        {"no host", QStringLiteral("http:///x")},
        {"not http", QStringLiteral("ftp://127.0.0.1/x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http::Client client;
        // The limit checked below is five times this, which leaves room for a slow machine but
        // still catches a call that ignores the timeout.
        client.setTimeout(300ms);
        QElapsedTimer clock;
        clock.start();

        const http::Reply reply = client.get(QUrl(c.url));

        EXPECT_FALSE(reply.ok());
        EXPECT_FALSE(reply.error.isEmpty());
        EXPECT_TRUE(reply.text.isEmpty());
        EXPECT_LT(clock.elapsed(), 1500);
    }
}

TEST(SoapService, CallPostsEscapedEnvelopeAndReadsResult)
{
    // Holds the five characters that XML has predefined entities for, plus Chinese text, so a
    // missing escape would break the envelope or change the value.
    const QString awkward = QStringLiteral("a<b>&\"c'd 书店");
    LocalHttpServer server([](const HttpRequest&) -> HttpResponse {
        return {200,
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<soap:Body><ReadIPResponse xmlns=\"urn:shop/\">"
                "<ReadIPResult>10.0.0.7 &amp; 书</ReadIPResult>"
                "</ReadIPResponse></soap:Body></soap:Envelope>",
                {{"Content-Type", "text/xml; charset=utf-8"}}};
    });
    http::Client client;
    const http::SoapService service(client, QUrl(server.url(QStringLiteral("/svc.asmx"))),
                                    QStringLiteral("urn:shop/"));

    const http::Reply reply = service.call(QStringLiteral("ReadIP"),
                                           {{QStringLiteral("account"), awkward}});

    EXPECT_TRUE(reply.ok()) << reply.error.toStdString();
    EXPECT_EQ(reply.text, QStringLiteral("10.0.0.7 & 书"));
    ASSERT_EQ(server.requests.size(), 1);
    const HttpRequest& sent = server.requests[0];
    // The namespace and the operation are joined as they stand, inside double quotes, so the
    // namespace must bring its own separator at the end.
    EXPECT_EQ(sent.headers.value("soapaction"), "\"urn:shop/ReadIP\"");
    EXPECT_EQ(sent.headers.value("content-type"), "text/xml; charset=utf-8");

    // The parameter comes back intact from a real XML reader, inside the operation's namespace.
    QXmlStreamReader reader(sent.body);
    QString operationNamespace;
    QString account;
    // readNextStartElement steps down into the element just opened and returns false at a closing
    // tag. The loop therefore passes Envelope, Body, ReadIP and account, and ends where ReadIP
    // closes. Other elements are skipped whole, because their closing tag would otherwise end the
    // loop early.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"ReadIP")
            operationNamespace = reader.namespaceUri().toString();
        if (reader.name() == u"account")
            account = reader.readElementText();
        else if (reader.name() != u"Envelope" && reader.name() != u"Body" &&
                 reader.name() != u"ReadIP")
            reader.skipCurrentElement();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(operationNamespace, QStringLiteral("urn:shop/"));
    EXPECT_EQ(account, awkward);
}

TEST(SoapService, FaultGivesItsTextAsError)
{
    // The status alone already means failure, but the error has to be the fault's own text, so the
    // body must be read even with status 500.
    LocalHttpServer server([](const HttpRequest&) -> HttpResponse {
        return {500,
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                "<faultstring>账号不存在</faultstring></soap:Fault></soap:Body></soap:Envelope>"};
    });
    http::Client client;
    const http::SoapService service(client, QUrl(server.url(QStringLiteral("/svc.asmx"))),
                                    QStringLiteral("urn:shop/"));

    const http::Reply reply = service.call(QStringLiteral("ReadIP"), {});

    EXPECT_TRUE(reply.text.isEmpty());
    EXPECT_EQ(reply.error, QStringLiteral("账号不存在"));
}

TEST(SoapService, ReadResult)
{
    // The prefix is s here and soap in the tests above: elements have to be found whatever prefix
    // the server chose.
    const QString head = QStringLiteral(
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>");
    const QString tail = QStringLiteral("</s:Body></s:Envelope>");
    // ok is checked apart from the text because an empty result is a success with an empty text.
    // In the broken case the 1 read before the XML error must not come back as a result.
    const struct {
        const char* name;
        QString document;
        bool ok;
        QString text;
    } cases[] = {
        {"result",
         head + "<OpResponse xmlns=\"urn:x\"><OpResult>ok|1</OpResult></OpResponse>" + tail, true,
         QStringLiteral("ok|1")},
        {"empty result", head + "<OpResponse><OpResult/></OpResponse>" + tail, true, {}},
        {"other operation", head + "<XResponse><XResult>1</XResult></XResponse>" + tail, false, {}},
        {"fault", head + "<s:Fault><faultstring>bad</faultstring></s:Fault>" + tail, false, {}},
        {"not xml", QStringLiteral("<html><body>proxy error"), false, {}},
        {"broken result", head + "<OpResponse><OpResult>1<b></OpResult>", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const http::Reply reply = http::SoapService::readResult(c.document, QStringLiteral("Op"));
        EXPECT_EQ(reply.ok(), c.ok) << reply.error.toStdString();
        EXPECT_EQ(reply.text, c.text);
    }
}
