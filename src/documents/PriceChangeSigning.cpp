/*
 * Confirms who signs a price change on a sales slip, then stores the signer's name and the changed
 * lines together. CheckPriceChangeSigner tests code, password and right in that order and stops at
 * the first refusal, naming the field to focus. WritePriceChange takes the confirmed name but does
 * not repeat those tests, so the check has to come first.
 */
#include "documents/PriceChangeSigning.h"

#include "datamodule/Rights.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"

#include <QSqlQuery>

namespace documents {

namespace {

const QString priceChangeRight = QStringLiteral("SJTZ");

PriceChangeSigner refused(const QString& text, const QString& focus)
{
    ui::warn(text);
    PriceChangeSigner signer;
    signer.focusField = focus;
    return signer;
}

}  // namespace

PriceChangeSigner CheckPriceChangeSigner(db::Database& database, const QString& signerCode,
                                         const QString& typedPassword)
{
    if (signerCode.trimmed().isEmpty())
        return refused(QStringLiteral("请先填写[签单人]！"), QStringLiteral("QDR"));
    QSqlQuery employee = database.exec(QStringLiteral("select MC,MM,QX_QT from BM_YG where BM=?"),
                                       {signerCode}, QStringLiteral("读取签单人"));
    const bool found = employee.next();
    const QString stored = found ? employee.value(1).toString() : QString();
    // An unknown code ends in the same message as a wrong password. Past this test the employee
    // row is certain to exist, so its other columns can be read.
    const bool passwordMatches = found && (stored.isEmpty()
                                               ? typedPassword.isEmpty()
                                               : security::verifyPassword(typedPassword, stored));
    if (!passwordMatches)
        return refused(QStringLiteral("密码错,请重新填写！"), QStringLiteral("MM"));
    if (!dm::RightsListGrants(employee.value(2).toString(), priceChangeRight)) {
        const QString name = database
                                 .scalar(QStringLiteral("select MC from GG_QX where ZJF=?"),
                                         {priceChangeRight}, QStringLiteral("读取权限名称"))
                                 .toString();
        return refused(
            QStringLiteral("对不起，您没有[%1]！\r\r请在[系统维护->权限设置->其它]中设置！").arg(name),
            QStringLiteral("QDR"));
    }
    PriceChangeSigner signer;
    signer.accepted = true;
    signer.name = employee.value(0).toString();
    return signer;
}

bool WritePriceChange(db::Database& database, const QString& number, const QString& signerName,
                      data::Dataset& lines)
{
    try {
        // The head update doubles as the state check: a count other than 1 means no unapproved
        // slip has this number, and the refusal comes before any line is sent.
        db::Transaction transaction(database, db::Transaction::Mode::Immediate);
        // An approved slip keeps the prices it was posted with.
        if (database.execute(QStringLiteral("update XSD_ZB set QDR=? where ID=? and SH='F'"),
                             {signerName, number}, QStringLiteral("保存签单人")) != 1)
            throw db::Refusal(QStringLiteral("该单已审核通过或已删除，不能再调整价格！"));
        lines.applyUpdates();
        transaction.commit();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("保存"), error.text());
        return false;
    }
    // The pending changes are given up only after the database commit; done earlier, a failed
    // commit would leave nothing to send again.
    lines.commitUpdates();
    return true;
}

}  // namespace documents
