/*
 * Keeps the lines of one sales slip in a batch dataset while their figures are edited, and writes
 * them once a signer is accepted. open() loads the lines and hooks the handlers that lead from an
 * edited figure through lineChanged to the line's recalculation and then to the sums. confirm()
 * checks the signer first and passes the edited lines on only after that.
 */
#include "documentwindows/SignedPriceChange.h"

#include "datamodule/DatasetBinding.h"
#include "datamodule/LineArithmetic.h"
#include "datamodule/TFormDM.h"
#include "documents/PriceChangeSigning.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "sales/SalesEntry.h"
#include "sales/SalesLineRecords.h"

namespace documentwindows {

SignedPriceChange::SignedPriceChange(dm::TFormDM& module, const QString& number)
    : m_module(module)
    , m_number(number)
    , m_lines(module.MainConnection)
    , m_signers(module.MainConnection)
{
    m_lines.setSql(QStringLiteral("select ID,XH,SPBM,SPMC,SX01,SX02,SX03,JLDW,SL,PRICE,ZK,DJ,JE,"
                                  "HJ,ZP from XSD_MX where ID=? order by XH"),
                   {number});
    m_lines.setUpdateTable(QStringLiteral("XSD_MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
    m_lines.setUpdateMode(data::Dataset::UpdateMode::Batch);
    // Each hook throws a refusal with an empty text before the dataset acts, so the set of lines
    // stays as it was loaded.
    const auto refuse = [](data::Dataset&) { throw db::Refusal(QString()); };
    m_lines.setBeforeInsert(refuse);
    m_lines.setBeforeDelete(refuse);
    m_signers.setSql(QStringLiteral("select BM,MC from BM_YG where QY_FLAG='T' order by BM"));
}

void SignedPriceChange::open()
{
    m_lines.open();
    for (const char* name : {"SL", "PRICE", "ZK", "DJ", "JE"}) {
        data::Field& field = m_lines.field(QString::fromLatin1(name));
        field.setOnChange([this](data::Field& changed) { lineChanged(changed); });
        // The display label is read when text is entered, not here, so a title given to the field
        // after open() is the one used.
        field.setOnSetText([](data::Field& target, const QString& text) {
            dm::FieldEntry entry(target);
            dm::SetDecimalField(entry, text, target.displayLabel());
        });
    }
    m_signers.open();
    Calculate();
}

void SignedPriceChange::lineChanged(data::Field& field)
{
    if (!m_recalcEnabled)
        return;
    dm::DatasetLine line(m_lines);
    // RecalcLine clears the switch while it writes, so its own writes end here.
    dm::RecalcLine(field.name(), line, m_recalcEnabled, false,
                   dm::LineDecimals::fromSession(m_module.session()));
    // The sums follow the recalculation; taken before it, they would still hold the line's old
    // amount.
    Calculate();
}

void SignedPriceChange::Calculate()
{
    const sales::LineSums sums = sales::sumLines(sales::readSalesLines(m_lines));
    m_totalQuantity = sums.SL.toDouble();
    m_totalAmount = sums.JE.toDouble();
}

SignedPriceChange::Outcome SignedPriceChange::confirm(const QString& signerCode,
                                                      const QString& password)
{
    db::Database& database = m_module.MainConnection;
    const documents::PriceChangeSigner signer =
        documents::CheckPriceChangeSigner(database, signerCode, password);
    // "MM" leads to the password box and any other field to the signer box. Nothing has been
    // written at this point.
    if (!signer.accepted)
        return {false, signer.focusField == QLatin1String("MM") ? QStringLiteral("password")
                                                                 : QStringLiteral("signer")};
    // The signer's name is passed on, not his code. The focus stays empty even if the writing
    // fails, so the caller has no field to move to.
    return {documents::WritePriceChange(database, m_number, signer.name, m_lines), QString()};
}

}  // namespace documentwindows
