/*
 * Replaces a registered account name by the address a lookup service gives for it.
 * ResolveServerAddress picks the path by the ending found in the name: SOAP for ".com", HTTP for
 * ".org" and ".top". Both paths cut off the port suffix, ask for the bare account and put the
 * suffix back on the answer. The name is changed in place only on success, and a result of 0 lets
 * the caller go on with it.
 */
#include "accountsets/ServerAddress.h"

#include "platform/http/Client.h"
#include "platform/http/SoapService.h"
#include "platform/prompts/Prompter.h"

#include <QUrl>

namespace {

const QString caption = QStringLiteral("提示：");

// Splits "name,port" at the first ","; the suffix keeps the comma and goes back on unchanged.
void splitPortSuffix(const QString& serverName, QString& account, QString& portSuffix)
{
    // "abc.org,5433" gives "abc.org" and ",5433"; without a comma the suffix is empty.
    const qsizetype comma = serverName.indexOf(u',');
    account = comma < 0 ? serverName : serverName.left(comma);
    portSuffix = comma < 0 ? QString() : serverName.mid(comma);
}

bool underServiceDomains(const QString& serverName, const QStringList& domainWords)
{
    for (const QString& word : domainWords) {
        // An empty word would match every name.
        if (!word.isEmpty() && serverName.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

int ResolveServerAddress(QString& serverName, const ServerAddressSettings& settings)
{
    // Lower case first, because the ending tests below are case-sensitive.
    serverName = serverName.trimmed().toLower();
    int result = 0;
    // Each test looks at the name as the path before it left it; the last path that ran decides.
    if (serverName.contains(u".com"))
        result = ResolveByWebService(serverName, settings);
    // Without a lookup service a name is an ordinary host name and is used as typed.
    if (settings.lookupHost.trimmed().isEmpty())
        return result;
    // Tells whether an HTTP lookup ran, since a nonzero result may also come from the SOAP path,
    // which has shown its own message.
    bool httpRan = false;
    if (serverName.contains(u".org")) {
        result = ResolveByHttp(serverName, settings);
        httpRan = true;
    }
    // A failed ".org" lookup leaves the name as it was, so a name holding both endings is asked
    // for again here and this result replaces the first.
    if (serverName.contains(u".top")) {
        result = ResolveByHttp(serverName, settings);
        httpRan = true;
    }
    // ResolveByHttp is silent, so its failure is reported here, once even when both lookups ran.
    if (httpRan && result != 0)
        ui::warn(QStringLiteral("读取服务器IP失败！"), caption);
    return result;
}

int ResolveByWebService(QString& serverName, const ServerAddressSettings& settings)
{
    // A ".com" name outside the service's domains is an ordinary host name: success, with the name
    // untouched.
    if (!underServiceDomains(serverName, settings.domainWords))
        return 0;

    QString account;
    QString portSuffix;
    splitPortSuffix(serverName, account, portSuffix);

    http::Client client;
    client.setTimeout(settings.timeout);
    const http::SoapService service(
        client,
        QUrl(QStringLiteral("http://") + settings.ServiceHost +
             QStringLiteral("/WebService/HostmateWebService.asmx")),
        settings.namespaceUri);
    const QList<http::SoapParameter> parameters{{QStringLiteral("account"), account}};

    const http::Reply check = service.call(QStringLiteral("GetAccountName"), parameters);
    // A refusal arrives as a successful reply of the form "error|reason"; for "error|Unknown
    // account" the user sees "Unknown account!".
    if (check.ok() && TextBeforeBar(check.text) == u"error") {
        ui::warn(TextAfterBar(check.text) + u'!', caption);
        return 1;
    }
    // The address is asked for only after the account check went through; a failure of either call
    // ends in the common warning below.
    if (check.ok()) {
        const http::Reply address = service.call(QStringLiteral("ReadIP"), parameters);
        if (address.ok()) {
            serverName = address.text + portSuffix;
            return 0;
        }
    }
    ui::warn(QStringLiteral("读取服务器IP失败！"), caption);
    return 1;
}

int ResolveByHttp(QString& serverName, const ServerAddressSettings& settings)
{
    QString account;
    QString portSuffix;
    splitPortSuffix(serverName, account, portSuffix);

    // Encoded so that a name holding "&", "#" or "=" cannot change the request.
    const QString reply = HostmateGetString(
        QStringLiteral("GetServerInternetIP"),
        QStringLiteral("&userId=") + QString::fromLatin1(QUrl::toPercentEncoding(account)),
        settings);
    // An empty reply stands for any failure; the name keeps its old value then.
    if (reply.isEmpty())
        return 1;
    serverName = reply + portSuffix;
    return 0;
}

QString HostmateGetString(const QString& action, const QString& parameters,
                          const ServerAddressSettings& settings)
{
    // Without a host there is no URL to build, so the answer is empty and no request goes out.
    if (settings.lookupHost.isEmpty())
        return {};
    const QString url =
        HostmateRequestUrl(QStringLiteral("GetString"), action, parameters, settings);
    return HttpGetText(url, settings.timeout);
}

QString HostmateRequestUrl(const QString& method, const QString& action, const QString& parameters,
                           const ServerAddressSettings& settings)
{
    // One arg() call with all four values replaces the marks in a single pass. Chained calls would
    // take the "%2" in an encoded value such as "%2C" for a mark. Nothing separates %3 from %4, so
    // the parameters must bring their own leading "&".
    return QStringLiteral("http://%1/Ashx/HostmateService.ashx?method=%2&action=%3%4")
        .arg(settings.lookupHost, method, action, parameters);
}

QString HttpGetText(const QString& url, std::chrono::milliseconds timeout)
{
    http::Client client;
    client.setTimeout(timeout);
    client.setUserAgent(QStringLiteral(
        "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Win64; x64; Trident/5.0)"));
    // Strict mode makes a malformed URL invalid instead of having Qt correct it.
    return client.get(QUrl(url, QUrl::StrictMode)).text;
}

QString TextBeforeBar(const QString& text)
{
    return text.section(u'|', 0, 0);
}

QString TextAfterBar(const QString& text)
{
    // Only the first bar splits: "a|b|c" gives "b|c".
    const qsizetype bar = text.indexOf(u'|');
    return bar < 0 ? QString() : text.mid(bar + 1);
}
