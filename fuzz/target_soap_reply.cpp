// Replies of the server-address lookup service: the result of each operation the lookup calls,
// or the fault the reply carries, is read out of the document.
#include "FuzzSupport.h"

#include "platform/http/SoapService.h"

#include <cstdlib>

namespace {

const QString lookupNamespace = QStringLiteral("http://tempuri.org/");

// A reply as the service lays it out: <OperationResponse><OperationResult>text</...></...>.
QByteArray reply(const QString& operation, const QString& text)
{
    return http::SoapService::envelope(lookupNamespace, operation + QStringLiteral("Response"),
                                       {{operation + QStringLiteral("Result"), text}});
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    return {{QStringLiteral("address.xml"),
             reply(QStringLiteral("ReadIP"), QStringLiteral("203.0.113.7"))},
            {QStringLiteral("account.xml"),
             reply(QStringLiteral("GetAccountName"), QStringLiteral("ok|书香文化 & <总店>"))},
            {QStringLiteral("refused.xml"),
             reply(QStringLiteral("GetAccountName"), QStringLiteral("error|帐号不存在"))},
            {QStringLiteral("fault.xml"),
             http::SoapService::envelope(lookupNamespace, QStringLiteral("soap:Fault"),
                                         {{QStringLiteral("faultcode"), "soap:Server"},
                                          {QStringLiteral("faultstring"), "服务器忙"}})},
            {QStringLiteral("request.xml"),
             http::SoapService::envelope(lookupNamespace, QStringLiteral("ReadIP"),
                                         {{QStringLiteral("account"), "shop.example.com"}})}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString document = QString::fromUtf8(fuzz::bytesOf(data, size));
    for (const QString& operation : {QStringLiteral("GetAccountName"), QStringLiteral("ReadIP")}) {
        const http::Reply result = http::SoapService::readResult(document, operation);
        // A result is only ever read from an element of its name.
        if (result.ok() && !document.contains(operation + QStringLiteral("Result")))
            std::abort();
        if (!result.ok() && !result.text.isEmpty())
            std::abort();
    }
    return 0;
}
