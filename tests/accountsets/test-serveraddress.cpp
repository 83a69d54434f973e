/*
 * Checks how ResolveServerAddress turns a typed server name into one to connect to, against a fake
 * service on the local machine. The name is trimmed and lower-cased; one containing a configured
 * domain word is then looked up over SOAP, and one ending in .org or .top over HTTP, with any port
 * suffix carried over. The tests compare the return value (0 to go on, 1 to refuse), the rewritten
 * name, the requests the fake recorded and the message box scripted beforehand. The last tests
 * cover the splitting of replies at the bar and the limits on the configured timeout.
 */
#include "accountsets/ServerAddress.h"
#include "accountsets/ServerAddressConfig.h"
#include "platform/ini/IniFile.h"

#include "support/LocalHttpServer.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QHash>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

using namespace std::chrono_literals;

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// The Hostmate service on 127.0.0.1: answers GetAccountName, ReadIP and the HTTP lookup with
// the canned texts and records what it was asked.
class FakeHostmate {
public:
    // Silent still records the request but sends nothing back, so the client has only its own
    // timeout to end the wait.
    enum class Mode { Answer, Silent };

    // settingsFor uses this one address for both the SOAP and the HTTP service; answer tells the
    // two apart by request method.
    QString host() const { return m_server.host(); }

    Mode mode = Mode::Answer;
    // An operation with no entry is answered with an empty result, not with a fault.
    QHash<QString, QString> soapReplies;  // operation -> result text
    QStringList faults;                   // operations answered with a SOAP fault
    QByteArray httpReply;
    // Applies to the HTTP lookup only; SOAP replies use 200, or 500 for a fault.
    int httpStatus = 200;

    // Filled in order of arrival, before the reply is chosen, so operations that end in a fault or
    // in silence are listed too.
    QStringList soapCalls;     // "Operation(account)"
    QList<QUrl> httpRequests;  // path and query of each GET
    // Appended together with httpRequests, so the same index in both lists belongs to the same
    // request.
    QList<QByteArray> userAgents;

private:
    // Handles each request in three steps: record it, build the reply, then send or withhold it. A
    // POST counts as SOAP and everything else as the HTTP lookup.
    HttpResponse answer(const HttpRequest& request)
    {
        int status = 200;
        QByteArray reply;
        if (request.method == "POST") {
            const QString operation = soapOperation(request.headers.value("soapaction"));
            soapCalls.append(operation + u'(' + soapAccount(request.body) + u')');
            if (faults.contains(operation)) {
                // SOAP 1.1 over HTTP sends a fault with status 500, so the client meets both the
                // error status and a fault body.
                status = 500;
                reply = envelope("<soap:Fault><faultcode>soap:Server</faultcode>"
                                 "<faultstring>Server was unable to process request.</faultstring>"
                                 "</soap:Fault>");
            } else {
                // For ReadIP this builds a ReadIPResponse element holding a ReadIPResult. The
                // canned text is escaped so that a & or < in it cannot break the XML, and the
                // namespace equals the namespaceUri given in settingsFor.
                reply = envelope("<" + operation.toUtf8() + "Response xmlns=\"urn:hostmate/\"><" +
                                 operation.toUtf8() + "Result>" +
                                 soapReplies.value(operation).toHtmlEscaped().toUtf8() + "</" +
                                 operation.toUtf8() + "Result></" + operation.toUtf8() +
                                 "Response>");
            }
        } else {
            // The target is a path with a query and no host, which QUrl takes as a relative URL;
            // path() and QUrlQuery work on it all the same.
            httpRequests.append(QUrl(QString::fromUtf8(request.target)));
            userAgents.append(request.headers.value("user-agent"));
            status = httpStatus;
            reply = httpReply;
        }
        // Checked last, so silence does not keep the request out of the records.
        if (mode == Mode::Silent)
            return HttpResponse::silence();
        return {status, reply, {{"Content-Type", "text/xml; charset=utf-8"}}};
    }

    // SOAPAction values usually arrive in quotes, so "urn:hostmate/ReadIP" with its quotes becomes
    // ReadIP. An action outside the namespace becomes "?", which then shows up in soapCalls and
    // fails the comparison there.
    static QString soapOperation(const QByteArray& action)
    {
        QByteArray unquoted = action;
        unquoted.replace('"', "");
        return unquoted.startsWith("urn:hostmate/")
                   ? QString::fromUtf8(unquoted.mid(int(qstrlen("urn:hostmate/"))))
                   : QStringLiteral("?");
    }

    // Returns the text of the first element whose local name is account, whatever its prefix.
    // Malformed XML puts the reader in an error state, which also counts as atEnd, so the loop
    // stops and "?" is returned.
    static QString soapAccount(const QByteArray& body)
    {
        QXmlStreamReader reader(body);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"account")
                return reader.readElementText();
        }
        return QStringLiteral("?");
    }

    // The content is inserted unescaped and must already be well-formed XML. The soap prefix used
    // by the fault is declared here.
    static QByteArray envelope(const QByteArray& content)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
               content + "</soap:Body></soap:Envelope>";
    }

    // Declared last so that it is destroyed first: its handler writes to the members above. The
    // handler also captures this, so a FakeHostmate must stay where it was built.
    LocalHttpServer m_server{[this](const HttpRequest& request) { return answer(request); }};
};

ServerAddressSettings settingsFor(const FakeHostmate& service)
{
    ServerAddressSettings settings;
    settings.ServiceHost = service.host();
    settings.lookupHost = service.host();
    settings.namespaceUri = QStringLiteral("urn:hostmate/");
    // The blank entry, as a list read from settings may hold, must match nothing.
    settings.domainWords = {QStringLiteral("hostmate"), QStringLiteral("hmdns"), QString(),
                            QStringLiteral("HMIP")};
    settings.timeout = 2s;
    return settings;
}

// A host on 127.0.0.1 with nothing listening.
QString closedHost()
{
    return QStringLiteral("127.0.0.1:%1").arg(testsupport::closedPort());
}

const QString caption = QStringLiteral("提示：");

}  // namespace

TEST(ServerAddress, NamesWithoutLookupAreOnlyTrimmedAndLowerCased)
{
    // Only the outer white space goes: the space before the comma in the first case stays. A blank
    // name becomes empty and still returns 0.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("  PC-Shop01 ,1433 "), QStringLiteral("pc-shop01 ,1433")},
        {QStringLiteral("\t192.168.1.5,1433\r\n"), QStringLiteral("192.168.1.5,1433")},
        {QStringLiteral(" Shop.Example.COM,1433"), QStringLiteral("shop.example.com,1433")},
        {QStringLiteral("   "), QString()},
    };
    FakeHostmate service;
    test::ScriptedUi scripted;  // no box may be shown
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString name = c.name;
        EXPECT_EQ(ResolveServerAddress(name, settingsFor(service)), 0);
        EXPECT_EQ(name, c.expected);
    }
    // Unchanged names alone would not prove that no lookup took place; the empty records do.
    EXPECT_TRUE(service.soapCalls.isEmpty());
    EXPECT_TRUE(service.httpRequests.isEmpty());
}

TEST(ServerAddress, SoapAccountResolvesAndKeepsPortSuffix)
{
    FakeHostmate service;
    service.soapReplies = {{QStringLiteral("GetAccountName"), QStringLiteral("ok|一号店")},
                           {QStringLiteral("ReadIP"), QStringLiteral("58.60.1.7")}};
    test::ScriptedUi scripted;  // no box may be shown
    // The account is sent trimmed, in lower case and without ",1433"; the port is put back behind
    // the address that ReadIP returns.
    QString name = QStringLiteral("  Shop1.HostMate.com,1433 ");

    EXPECT_EQ(ResolveServerAddress(name, settingsFor(service)), 0);

    EXPECT_EQ(name, QStringLiteral("58.60.1.7,1433"));
    // The order is part of the check: the account must be accepted before its address is asked
    // for.
    EXPECT_EQ(service.soapCalls, QStringList({QStringLiteral("GetAccountName(shop1.hostmate.com)"),
                                              QStringLiteral("ReadIP(shop1.hostmate.com)")}));
}

TEST(ServerAddress, SoapErrorReplyShowsItsTextAndSkipsReadIP)
{
    FakeHostmate service;
    // What follows the bar, with "!" added, becomes the message. ReadIP has a good reply waiting,
    // so a wrong call to it would show in both the name and the recorded calls.
    service.soapReplies = {{QStringLiteral("GetAccountName"), QStringLiteral("error|账号已过期")},
                           {QStringLiteral("ReadIP"), QStringLiteral("58.60.1.7")}};
    test::ScriptedUi scripted;
    scripted.prompter().expectMessage(QStringLiteral("账号已过期!"), ui::Ok, caption);
    QString name = QStringLiteral("Shop1.hmdns.com,1433");

    EXPECT_EQ(ResolveServerAddress(name, settingsFor(service)), 1);

    // A refusal leaves the address alone, but the trimming and lower-casing remain.
    EXPECT_EQ(name, QStringLiteral("shop1.hmdns.com,1433"));
    EXPECT_EQ(service.soapCalls, QStringList(QStringLiteral("GetAccountName(shop1.hmdns.com)")));
}

// Whatever goes wrong on the SOAP path, the user is told once and the caller must not connect;
// no failure waits much longer than the timeout.
TEST(ServerAddress, SoapFailuresAreReportedWithinTheTimeout)
{
    const struct {
        const char* name;
        FakeHostmate::Mode mode;
        QStringList faults;
        // An empty string differs from none here: the last case really sets an empty ServiceHost,
        // while nullopt keeps the fake's address.
        std::optional<QString> host;  // none: the fake service's own
    } cases[] = {
        {"nothing listening", FakeHostmate::Mode::Answer, {}, closedHost()},
        {"never answers", FakeHostmate::Mode::Silent, {}, std::nullopt},
        {"account fault", FakeHostmate::Mode::Answer, {QStringLiteral("GetAccountName")},
         std::nullopt},
        {"address fault", FakeHostmate::Mode::Answer, {QStringLiteral("ReadIP")}, std::nullopt},
        {"no service host", FakeHostmate::Mode::Answer, {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostmate service;
        service.mode = c.mode;
        service.faults = c.faults;
        // Both replies would succeed, so any failure comes from the one thing the case changes. In
        // "address fault" the account is accepted first and only ReadIP fails.
        service.soapReplies = {{QStringLiteral("GetAccountName"), QStringLiteral("ok|a")},
                               {QStringLiteral("ReadIP"), QStringLiteral("58.60.1.7")}};
        ServerAddressSettings settings = settingsFor(service);
        // Short enough that even two timed-out calls, 600 ms in all, stay under the 1500 ms limit
        // below. Waiting out the 2 s from settingsFor would break that limit.
        settings.timeout = 300ms;
        if (c.host)
            settings.ServiceHost = *c.host;
        test::ScriptedUi scripted;
        scripted.prompter().expectMessage(QStringLiteral("读取服务器IP失败！"), ui::Ok, caption);
        // The configured word is "HMIP" in capitals, so this name also shows that words match
        // regardless of case.
        QString name = QStringLiteral("shop1.hmip.com,1433");
        QElapsedTimer clock;
        clock.start();

        EXPECT_EQ(ResolveServerAddress(name, settings), 1);

        EXPECT_LT(clock.elapsed(), 1500);
        EXPECT_EQ(name, QStringLiteral("shop1.hmip.com,1433"));
    }
}

// The HTTP path never shows anything: an empty or failed reply only refuses the connection.
TEST(ServerAddress, HttpLookup)
{
    // Two cases fail in different ways: an empty body with status 200, and a usable address sent
    // with status 500, which must be ignored. A name typed without a port gets none added.
    const struct {
        const char* name;
        QString serverName;
        QByteArray reply;
        int status;
        int result;
        QString expected;
        QString account;  // userId the service must receive
    } cases[] = {
        {"org resolved", QStringLiteral(" Branch2.Example.ORG,8000"), "10.1.2.3", 200, 0,
         QStringLiteral("10.1.2.3,8000"), QStringLiteral("branch2.example.org")},
        {"top resolved", QStringLiteral("shop.top"), "10.1.2.4", 200, 0,
         QStringLiteral("10.1.2.4"), QStringLiteral("shop.top")},
        {"org empty reply", QStringLiteral("branch2.example.org,8000"), "", 200, 1,
         QStringLiteral("branch2.example.org,8000"), QStringLiteral("branch2.example.org")},
        {"org error status", QStringLiteral("branch2.example.org"), "10.1.2.3", 500, 1,
         QStringLiteral("branch2.example.org"), QStringLiteral("branch2.example.org")},
        // The account goes out encoded: it cannot add or cut query items.
        {"awkward account", QStringLiteral("a&action=x#b 店.top"), "10.1.2.5", 200, 0,
         QStringLiteral("10.1.2.5"), QStringLiteral("a&action=x#b 店.top")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostmate service;
        service.httpReply = c.reply;
        service.httpStatus = c.status;
        test::ScriptedUi scripted;  // a failure says so, a success shows nothing
        // A failed HTTP lookup brings up the same text as a failed SOAP lookup.
        if (c.result != 0)
            scripted.prompter().expectMessage(QStringLiteral("读取服务器IP失败！"), ui::Ok, caption);
        QString name = c.serverName;

        EXPECT_EQ(ResolveServerAddress(name, settingsFor(service)), c.result);

        EXPECT_EQ(name, c.expected);
        // Exactly one request also rules out a retry after a failure. As an ASSERT it stops the
        // test before the first entry is read from an empty list.
        ASSERT_EQ(service.httpRequests.size(), 1);
        const QUrl& request = service.httpRequests[0];
        EXPECT_EQ(request.path(), QStringLiteral("/Ashx/HostmateService.ashx"));
        const QUrlQuery query(request);
        // Items are compared decoded and in order. Sent raw, the awkward account would arrive as
        // userId "a": its & would start a second action item and its # would cut off the rest.
        const QList<std::pair<QString, QString>> expectedItems{
            {QStringLiteral("method"), QStringLiteral("GetString")},
            {QStringLiteral("action"), QStringLiteral("GetServerInternetIP")},
            {QStringLiteral("userId"), c.account}};
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded), expectedItems);
        EXPECT_TRUE(service.userAgents[0].contains("MSIE 9.0"));
    }
}

TEST(ServerAddress, HttpLookupUnreachableFailsWithAMessageWithinTheTimeout)
{
    // Only lookupHost and the timeout are set and the rest keep their defaults, so the .org name
    // alone leads to the HTTP lookup.
    ServerAddressSettings settings;
    settings.lookupHost = closedHost();
    settings.timeout = 300ms;
    test::ScriptedUi scripted;
    scripted.prompter().expectMessage(QStringLiteral("读取服务器IP失败！"), ui::Ok, caption);
    QString name = QStringLiteral("branch2.example.org");
    QElapsedTimer clock;
    clock.start();

    EXPECT_EQ(ResolveServerAddress(name, settings), 1);

    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(name, QStringLiteral("branch2.example.org"));
}

// Without a lookup service (the default) ".org" and ".top" names are host names like any other.
TEST(ServerAddress, WithoutALookupServiceNamesAreUsedAsTyped)
{
    // The last name also contains "hostmate", one of the words in settingsFor, yet with default
    // settings it must not cause a SOAP lookup either.
    for (const QString& typed : {QStringLiteral(" DB.Shop.ORG,5432"), QStringLiteral("db.shop.top"),
                                QStringLiteral("shop.hostmate.com.org")}) {
        SCOPED_TRACE(typed.toStdString());
        test::ScriptedUi scripted;  // no box may be shown
        QString name = typed;
        EXPECT_EQ(ResolveServerAddress(name, ServerAddressSettings{}), 0);
        EXPECT_EQ(name, typed.trimmed().toLower());
    }
}

// A name that matches several rules goes through each in turn; the last path that ran decides.
TEST(ServerAddress, LastPathThatRanDecides)
{
    // The name used below contains "hostmate" and ends in .org before its port, so both rules
    // apply. SOAP and HTTP return different addresses, which makes the path that supplied the
    // result visible in the name.
    const struct {
        const char* name;
        QString accountReply;
        int result;
        QString expected;
        qsizetype httpRequests;
        QString message;  // the one box expected, if any
    } cases[] = {
        // Resolved by SOAP to an address that no longer names ".org": the HTTP path is skipped.
        {"soap resolves", QStringLiteral("ok|a"), 0, QStringLiteral("58.60.1.7,1433"), 0, {}},
        // Refused by SOAP, with its message, then resolved over HTTP: the name can be used.
        {"soap refuses", QStringLiteral("error|停用"), 0, QStringLiteral("10.9.9.9,1433"), 1,
         QStringLiteral("停用!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostmate service;
        service.soapReplies = {{QStringLiteral("GetAccountName"), c.accountReply},
                               {QStringLiteral("ReadIP"), QStringLiteral("58.60.1.7")}};
        service.httpReply = "10.9.9.9";
        test::ScriptedUi scripted;
        if (!c.message.isEmpty())
            scripted.prompter().expectMessage(c.message, ui::Ok, caption);
        QString name = QStringLiteral("shop.hostmate.com.org,1433");

        EXPECT_EQ(ResolveServerAddress(name, settingsFor(service)), c.result);

        EXPECT_EQ(name, c.expected);
        // Tells a skipped HTTP lookup from one that ran and had its answer dropped.
        EXPECT_EQ(service.httpRequests.size(), c.httpRequests);
    }
}

TEST(ServerAddress, TextAroundTheFirstBar)
{
    // The same shape as the GetAccountName replies: a status, a bar, then a text. Only the first
    // bar splits, so later ones stay in the second part. Without a bar the whole text counts as
    // before and nothing as after.
    const struct {
        QString text;
        QString before;
        QString after;
    } cases[] = {
        {QStringLiteral("error|账号不存在|2"), QStringLiteral("error"), QStringLiteral("账号不存在|2")},
        {QStringLiteral("|x"), QString(), QStringLiteral("x")},
        {QStringLiteral("error"), QStringLiteral("error"), QString()},
        {QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextBeforeBar(c.text), c.before);
        EXPECT_EQ(TextAfterBar(c.text), c.after);
    }
}

TEST(ServerAddress, TheSettingsFilesTimeoutIsBounded)
{
    // Zero, negative and non-numeric values fall back to 10 s, while values above 600 are cut to
    // 600 s. The largest 32-bit value is among them because turning it into milliseconds would
    // overflow an int.
    const struct {
        const char* typed;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {"3", 3s}, {"0", 10s}, {"-5", 10s}, {"600", 600s}, {"2147483647", 600s}, {"x", 10s},
    };
    QTemporaryDir home;
    ini::IniFile ini(home.filePath(QStringLiteral("Default.ini")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each pass overwrites the same key through the same object, so the loader has to pick up
        // the current value, not that of an earlier case.
        ini.WriteString(QStringLiteral("Hostmate"), QStringLiteral("TimeoutSeconds"),
                        QString::fromLatin1(c.typed));
        EXPECT_EQ(accountsets::loadServerAddressSettings(&ini).timeout, c.timeout);
    }
}
