#pragma once

#include "platform/http/Client.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace http {

struct SoapParameter {
    QString name;
    QString value;
};

// A document-style SOAP 1.1 service whose operations take text parameters and answer one text,
// as ASP.NET web services do: the request is <Operation xmlns="namespace"> with one element per
// parameter, the answer the text of <OperationResult>.
class SoapService {
public:
    // The client is borrowed and must outlive the service; its timeout applies to each call.
    SoapService(Client& client, QUrl address, QString namespaceUri);

    // Posts the call with SOAPAction "<namespace><operation>". On success `text` holds the
    // result; a transport failure, a SOAP fault or a reply without the result gives `error`.
    Reply call(const QString& operation, const QList<SoapParameter>& parameters) const;

    // The request document; texts are XML-escaped, names are taken as they are.
    static QByteArray envelope(const QString& namespaceUri, const QString& operation,
                               const QList<SoapParameter>& parameters);
    // Reads the result of `operation` out of a response document, or the fault it carries.
    static Reply readResult(const QString& document, const QString& operation);

private:
    Client& m_client;
    QUrl m_address;
    QString m_namespaceUri;
};

}  // namespace http
