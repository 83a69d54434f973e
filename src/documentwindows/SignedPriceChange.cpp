#include "documentwindows/SignedPriceChange.h"

#include "datamodule/DatasetBinding.h"
#include "datamodule/LineArithmetic.h"
#include "datamodule/Rights.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"
#include "sales/SalesEntry.h"
#include "sales/SalesLineRecords.h"

#include <QSqlQuery>

namespace documentwindows {

namespace {

const QString PriceRight = QStringLiteral("SJTZ");

}  // namespace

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
    if (signerCode.isEmpty()) {
        ui::warn(QStringLiteral("请先填写[签单人]！"));
        return {false, QStringLiteral("signer")};
    }
    db::Database& database = m_module.MainConnection;
    QSqlQuery signer = database.exec(QStringLiteral("select MM,QX_QT,MC from BM_YG where BM=?"),
                                     {signerCode}, QStringLiteral("读取签单人"));
    const bool found = signer.next();
    const QString stored = found ? signer.value(0).toString() : QString();
    // The login's rule: an empty stored password only lets an empty one in.
    const bool passwordMatches =
        found && (stored.isEmpty() ? password.isEmpty()
                                   : security::verifyPassword(password, stored));
    if (!passwordMatches) {
        ui::inform(QStringLiteral("密码错,请重新填写！"));
        return {false, QStringLiteral("password")};
    }
    if (!dm::RightsListGrants(signer.value(1).toString(), PriceRight)) {
        const QString rightName =
            database
                .scalar(QStringLiteral("select MC from GG_QX where ZJF=?"), {PriceRight},
                        QStringLiteral("读取权限名称"))
                .toString();
        ui::inform(QStringLiteral("对不起，您没有[") + rightName + QStringLiteral("]！\r\r") +
                   QStringLiteral("请在[系统维护->权限设置->其它]中设置！"));
        return {false, QString()};
    }
    const QString signerName = signer.value(2).toString();
    const bool written = ui::runGuarded(QStringLiteral("保存"), [&] {
        db::Transaction transaction(database);
        database.execExpectingOne(QStringLiteral("update XSD_ZB set QDR=? where ID=? and SH='F'"),
                                  {signerName, m_number}, QStringLiteral("保存签单人"));
        if (m_lines.isEditing())
            m_lines.post();
        m_lines.applyUpdates();
        transaction.commit();
        m_lines.commitUpdates();
    });
    return {written, QString()};
}

}  // namespace documentwindows
