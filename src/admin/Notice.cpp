#include "admin/Notice.h"

#include "platform/db/Database.h"
#include "platform/db/Error.h"

namespace admin {

QString ReadNotice(db::Database& database)
{
    return database
        .scalar(QStringLiteral("select MSG from GG_XTBL"), {}, QStringLiteral("读取公告信息"))
        .toString();
}

void WriteNotice(db::Database& database, const QString& text, const QString& asRead)
{
    const QString purpose = QStringLiteral("保存公告信息");
    db::Transaction transaction(database);
    // Only over the notice as it was read (or as already written), so that a notice another
    // program saved meanwhile is not overwritten unseen.
    const int rows = database.execute(
        QStringLiteral("update GG_XTBL set MSG=? where coalesce(MSG,'') in (?,?)"),
        {text.isEmpty() ? QVariant() : QVariant(text), asRead, text}, purpose);
    if (rows == 0 &&
        database.scalar(QStringLiteral("select count(*) from GG_XTBL"), {}, purpose).toInt() > 0)
        throw db::Refusal(
            QStringLiteral("公告信息已被其他用户修改，请退出后重新打开[公告信息]再修改！"));
    if (rows != 1)
        throw db::Error(purpose, QStringLiteral("应修改一行，实际修改了%1行").arg(rows));
    transaction.commit();
}

}  // namespace admin
