#include "admin/Notice.h"

#include "platform/db/Database.h"

namespace admin {

QString ReadNotice(db::Database& database)
{
    return database
        .scalar(QStringLiteral("select MSG from GG_XTBL"), {}, QStringLiteral("读取公告信息"))
        .toString();
}

void WriteNotice(db::Database& database, const QString& text)
{
    db::Transaction transaction(database);
    database.execExpectingOne(QStringLiteral("update GG_XTBL set MSG=?"),
                              {text.isEmpty() ? QVariant() : QVariant(text)},
                              QStringLiteral("保存公告信息"));
    transaction.commit();
}

}  // namespace admin
