#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Looking up the current address of a database server registered with the Hostmate service
// under an account name that looks like a host name.

// Where the Hostmate service lives and which names it answers for; loaded from the settings.
struct ServerAddressSettings {
    // Host (and ":port") of the SOAP service; empty makes every SOAP lookup fail.
    QString ServiceHost;
    // Host (and ":port") of the HTTP lookup endpoint; empty makes every HTTP lookup fail.
    QString lookupHost;
    // Namespace of the SOAP interface; the SOAP action is this followed by the operation.
    QString namespaceUri = QStringLiteral("http://tempuri.org/");
    // Words of the service's own domains; a ".com" name is looked up only when it holds one.
    QStringList domainWords;
    // Limit for each request.
    std::chrono::milliseconds timeout{10000};
};

// Trims and lower-cases `serverName` in place, then replaces a Hostmate account name by the
// server's current address, keeping a ",port" suffix. Without a lookup host (the default) a
// ".org" or ".top" name is used as typed. 0: the name can be used; any other value: the lookup
// failed, the user was told why ("读取服务器IP失败！") and the caller must not connect.
int ResolveServerAddress(QString& serverName, const ServerAddressSettings& settings);

// SOAP path for ".com" names under the domain words: 0 when resolved or not ours, 1 when the
// service refused the account or could not be reached; both failures show a message.
int ResolveByWebService(QString& serverName, const ServerAddressSettings& settings);

// HTTP path for ".org" and ".top" names: 0 when resolved, 1 on an empty or failed reply.
// Shows nothing.
int ResolveByHttp(QString& serverName, const ServerAddressSettings& settings);

// Calls the HTTP method "GetString" of the lookup endpoint; `parameters` is appended to the
// query as it is ("&key=value", values already percent-encoded). Empty on any error.
QString HostmateGetString(const QString& action, const QString& parameters,
                          const ServerAddressSettings& settings);

// "http://<lookupHost>/Ashx/HostmateService.ashx?method=<method>&action=<action><parameters>".
QString HostmateRequestUrl(const QString& method, const QString& action, const QString& parameters,
                           const ServerAddressSettings& settings);

// GET with redirects followed and a browser's user agent; the body as text, empty on any error.
QString HttpGetText(const QString& url,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// The text before the first "|" (all of it when there is none) and the text after it (empty
// when there is none).
QString TextBeforeBar(const QString& text);
QString TextAfterBar(const QString& text);
