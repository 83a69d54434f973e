/*
 * Calls operations of a SOAP service by building an XML envelope, posting it through the borrowed
 * Client and picking the answer out of the returned XML. call ties the steps together: envelope
 * writes the request, and find searches the response for the result element or a fault. A fault is
 * looked for in error replies too, since its text replaces the transport's message.
 */
#include "platform/http/SoapService.h"

#include <QXmlStreamReader>

#include <utility>

namespace http {

namespace {

const QString envelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

QString escaped(const QString& text)
{
    QString result = text.toHtmlEscaped();  // & < > "
    // Replaced last, because toHtmlEscaped would escape the ampersand of an entity put in before
    // it.
    result.replace(u'\'', QStringLiteral("&apos;"));
    return result;
}

// The text of the fault's <faultstring>, read from just inside <Fault>.
QString faultText(QXmlStreamReader& reader)
{
    QString text;
    // Visits only the direct children of the fault, so a faultstring nested inside another child
    // is not taken.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"faultstring")
            text = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            reader.skipCurrentElement();
    }
    // Must not be empty: Reply::ok() takes an empty error for success.
    return text.isEmpty() ? QStringLiteral("SOAP fault") : text;
}

struct Found {
    enum Kind { Result, Fault, Missing, Unreadable } kind;
    QString text;  // the result, the fault's text or the parser's complaint
};

// The first <resultName> element or SOAP fault of a response document.
Found find(const QString& document, const QString& resultName)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"Fault" && reader.namespaceUri() == envelopeNamespace)
            return {Found::Fault, faultText(reader)};
        // Compares the local name only, so the result is found under any prefix or namespace.
        if (reader.name() == resultName) {
            QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            // On a parse error the loop ends, since atEnd() is then true, and the document is
            // reported as unreadable.
            if (!reader.hasError())
                return {Found::Result, text};
        }
    }
    if (reader.hasError())
        return {Found::Unreadable, reader.errorString()};
    return {Found::Missing, {}};
}

}  // namespace

SoapService::SoapService(Client& client, QUrl address, QString namespaceUri)
    : m_client(client), m_address(std::move(address)), m_namespaceUri(std::move(namespaceUri))
{
}

QByteArray SoapService::envelope(const QString& namespaceUri, const QString& operation,
                                 const QList<SoapParameter>& parameters)
{
    QString body;
    for (const SoapParameter& parameter : parameters) {
        body += QStringLiteral("<%1>%2</%1>").arg(parameter.name, escaped(parameter.value));
    }
    // One arg call fills all places in a single pass, so a parameter value such as "50%1" arrives
    // as written.
    const QString document =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<soap:Envelope xmlns:soap=\"%1\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
            "<soap:Body><%2 xmlns=\"%3\">%4</%2></soap:Body></soap:Envelope>")
            .arg(envelopeNamespace, operation, escaped(namespaceUri), body);
    return document.toUtf8();
}

Reply SoapService::readResult(const QString& document, const QString& operation)
{
    const QString resultName = operation + QStringLiteral("Result");
    const Found found = find(document, resultName);
    Reply result;
    switch (found.kind) {
    // An empty result element is a success too, with both text and error empty.
    case Found::Result:
        result.text = found.text;
        break;
    case Found::Fault:
        result.error = found.text;
        break;
    case Found::Missing:
        result.error = QStringLiteral("The SOAP reply holds no %1").arg(resultName);
        break;
    case Found::Unreadable:
        result.error = QStringLiteral("Unreadable SOAP reply: %1").arg(found.text);
        break;
    }
    return result;
}

Reply SoapService::call(const QString& operation, const QList<SoapParameter>& parameters) const
{
    // Namespace and operation are joined without a separator: "urn:demo/" and "Add" give
    // "urn:demo/Add", sent with the quotes around it.
    const QByteArray action = '"' + (m_namespaceUri + operation).toUtf8() + '"';
    Reply reply = m_client.post(m_address, envelope(m_namespaceUri, operation, parameters),
                                {{"Content-Type", "text/xml; charset=utf-8"},
                                 {"SOAPAction", action}});
    if (!reply.ok()) {
        // A fault comes with an error status; its own text says more than the transport's.
        const Found found = find(reply.errorBody, operation + QStringLiteral("Result"));
        if (found.kind == Found::Fault)
            reply.error = found.text;
        return reply;
    }
    // Only text and error are copied, so the HTTP status of the transport's reply is kept; the
    // parsed Reply has none.
    const Reply parsed = readResult(reply.text, operation);
    reply.text = parsed.text;
    reply.error = parsed.error;
    return reply;
}

}  // namespace http
