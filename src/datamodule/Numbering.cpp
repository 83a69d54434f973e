#include "datamodule/Numbering.h"

#include "datamodule/Rights.h"
#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"

#include <QStringList>

#include <algorithm>

namespace dm {

namespace {

const QString readPurpose = QStringLiteral("读取单据流水号");
const QString writePurpose = QStringLiteral("保存单据流水号");

// Types name a table in the SQL text, so only plain codes are let through.
void checkType(const QString& type)
{
    const auto letter = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    const bool plain = !type.isEmpty() && letter(type.front()) &&
                       std::all_of(type.begin(), type.end(),
                                   [&](QChar c) { return letter(c) || (c >= u'0' && c <= u'9'); });
    if (!plain)
        throw db::Error(QStringLiteral("取单据编号"),
                        QStringLiteral("单据类型[%1]不正确！").arg(type));
}

QString headTable(const QString& type)
{
    return type + QStringLiteral("_ZB");
}

QString dayText(const Session& session)
{
    return FormatDateText(session.WorkDate);
}

QString serialText(int serial)
{
    return QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
}

[[noreturn]] void refuseExhausted(const QString& type)
{
    throw db::Refusal(QStringLiteral("今天的[%1]单据编号已用完（最多%2张），不能再新增单据！")
                          .arg(type)
                          .arg(LastDocSerial));
}

bool documentExists(db::Database& database, const QString& type, const QString& number)
{
    return database
        .scalar(QStringLiteral("select 1 from %1 where ID=?").arg(headTable(type)), {number},
                QStringLiteral("检查单据编号"))
        .isValid();
}

// The highest serial stored in <type>_ZB under `prefix` (the prefix and four characters), 0 when
// there is none. Another operator and station can make the same prefix ("01" at "23" and "012"
// at "3"), so the operator's own counter alone does not tell which numbers are free.
int lastStoredSerial(db::Database& database, const QString& type, const QString& prefix)
{
    const QString last =
        database
            .scalar(QStringLiteral("select max(ID) from %1 where ID>=? and ID<=? and length(ID)=?")
                        .arg(headTable(type)),
                    {prefix + QStringLiteral("0000"), prefix + QStringLiteral("9999"),
                     int(prefix.size()) + 4},
                    QStringLiteral("检查单据编号"))
            .toString();
    bool isNumber = false;
    const int serial = last.right(4).toInt(&isNumber);
    return isNumber ? serial : 0;
}

}  // namespace

QString DocNoPrefix(const Session& session)
{
    return dayText(session).right(6) + session.OperatorCode + session.StationCode;
}

void GetNewDocNo(db::Database& database, const Session& session, const QString& type,
                 QString& number)
{
    checkType(type);
    const QString day = dayText(session);
    const QVariant stored =
        database.scalar(QStringLiteral("select LSH from GG_LSH where YGBM=? and DJLX=? and RQ=?"),
                        {session.OperatorCode, type, day}, readPurpose);
    const int serial = stored.toInt();
    const QString prefix = DocNoPrefix(session);
    // A number already stored under the same prefix is passed over.
    const int next = std::max(std::max(serial, 0), lastStoredSerial(database, type, prefix)) + 1;
    if (next > LastDocSerial)
        refuseExhausted(type);
    number = prefix + serialText(next);
    if (serial >= 1 || (serial == 0 && !stored.isNull()))
        return;  // today's row is there
    // The operator keeps one row per type (the table's key), so starting today's row replaces
    // an older day's. One statement, so that two terminals starting the day together cannot
    // both insert; a row of today that a terminal saved meanwhile is left alone.
    database.execute(QStringLiteral("insert into GG_LSH(YGBM,DJLX,RQ,LSH) values(?,?,?,0) "
                                    "on conflict(YGBM,DJLX) do update set RQ=excluded.RQ,LSH=0 "
                                    "where GG_LSH.RQ is null or GG_LSH.RQ<>excluded.RQ "
                                    "or coalesce(GG_LSH.LSH,0)<1"),
                     {session.OperatorCode, type, day}, writePurpose);
}

void GetNewDocNo(TFormDM& module, const QString& type, QString& number)
{
    GetNewDocNo(module.MainConnection, module.session(), type, number);
}

void SaveDocNo(db::Database& database, const Session& session, const QString& type,
               const QString& number)
{
    checkType(type);
    bool isNumber = false;
    const int serial = number.right(4).toInt(&isNumber);
    if (!isNumber || serial < 1)
        return;
    // Never back: another terminal may have saved a higher serial since this one was taken,
    // and lowering the counter would hand that number out again.
    database.execute(QStringLiteral("update GG_LSH set LSH=? where YGBM=? and DJLX=? and RQ=? "
                                    "and (LSH is null or LSH<?)"),
                     {serial, session.OperatorCode, type, dayText(session), serial}, writePurpose);
}

void SaveDocNo(TFormDM& module, const QString& type, const QString& number)
{
    SaveDocNo(module.MainConnection, module.session(), type, number);
}

void GetAdjacentDocNo(db::Database& database, const Session& session, const QString& type,
                      const QString& current, const QString& direction, QString& number)
{
    if (current.isEmpty()) {
        number.clear();
        return;
    }
    checkType(type);
    const bool prior = direction.compare(QLatin1String("prior"), Qt::CaseInsensitive) == 0;

    QString condition;
    QVariantList params{current};
    if (!session.isAdministrator() &&
        !RightsListGrants(session.OtherRights, QStringLiteral("SEE_ALL_DJ"))) {
        condition += QStringLiteral(" and ZDR=?");
        params << session.OperatorName;
    }
    static const QStringList perWarehouse =
        QStringLiteral("BJD,RKD,THD,XDD,XSD,XTD,BHD,SFD,BSD,BYD,CLD,ASS,PDD,ORD,OCD,YHD")
            .split(QLatin1Char(','));
    QString warehouseField;
    if (perWarehouse.contains(type))
        warehouseField = QStringLiteral("CKBM");
    else if (type == QLatin1String("DBD"))
        warehouseField = QStringLiteral("DCCKBM");
    if (!warehouseField.isEmpty() && !session.isAdministrator()) {
        const SqlCondition warehouses =
            WarehouseCondition(session.WarehouseRights, warehouseField, QStringLiteral("and"));
        condition += warehouses.text;
        params << warehouses.params;
    }

    const QString sql = QStringLiteral("select ID from %1 where ID%2?%3 order by ID%4")
                            .arg(headTable(type), prior ? QStringLiteral("<") : QStringLiteral(">"),
                                 condition, prior ? QStringLiteral(" desc") : QString()) +
                        database.dialect().limit(1);
    const QVariant stored = database.scalar(sql, params, QStringLiteral("查找相邻单据"));
    if (stored.isValid()) {
        number = stored.toString();
        return;
    }

    const QString prefix = DocNoPrefix(session);
    if (!current.startsWith(prefix)) {
        if (prior) {
            ShowMessageBox(QStringLiteral("不好意思，前面已经没有单据了！"), QStringLiteral("提示"),
                           ui::Ok);
            number = current;
        } else {
            number = prefix + serialText(1);
        }
        return;
    }
    bool isNumber = false;
    int serial = current.right(4).toInt(&isNumber);
    if (!isNumber)
        serial = 1;
    else if (prior)
        serial = serial <= 1 ? LastDocSerial : serial - 1;
    else
        serial = serial >= LastDocSerial ? 1 : serial + 1;
    number = prefix + serialText(serial);
}

void GetAdjacentDocNo(TFormDM& module, const QString& type, const QString& current,
                      const QString& direction, QString& number)
{
    GetAdjacentDocNo(module.MainConnection, module.session(), type, current, direction, number);
}

// Taking "the largest number + 1" outside the save lets two terminals of one account set give
// the same number to two documents. Advancing the counter in one statement inside the saving
// transaction locks the counter row until commit, so the next terminal waits and then reads
// the advanced serial.
QString ReserveDocNo(db::Database& database, const Session& session, const QString& type)
{
    checkType(type);
    const QString day = dayText(session);
    const QString prefix = DocNoPrefix(session);
    database.execute(
        QStringLiteral("insert into GG_LSH(YGBM,DJLX,RQ,LSH) values(?,?,?,1) "
                       "on conflict(YGBM,DJLX) do update set "
                       "LSH=case when GG_LSH.RQ=excluded.RQ then coalesce(GG_LSH.LSH,0)+1 "
                       "else 1 end,RQ=excluded.RQ"),
        {session.OperatorCode, type, day}, writePurpose);
    const int counted =
        database
            .scalar(QStringLiteral("select LSH from GG_LSH where YGBM=? and DJLX=?"),
                    {session.OperatorCode, type}, readPurpose)
            .toInt();
    int serial = std::max(counted, lastStoredSerial(database, type, prefix) + 1);
    // Numbers whose tail is not a serial do not count in the highest one.
    while (serial <= LastDocSerial && documentExists(database, type, prefix + serialText(serial)))
        ++serial;
    if (serial > LastDocSerial)
        refuseExhausted(type);
    if (serial != counted)
        database.execute(QStringLiteral("update GG_LSH set LSH=? where YGBM=? and DJLX=?"),
                         {serial, session.OperatorCode, type}, writePurpose);
    return prefix + serialText(serial);
}

QString SaveUnderNewDocNo(db::Database& database, const Session& session, const QString& type,
                          const DocumentWriter& write)
{
    for (;;) {
        // Reserved outside the savepoint: the counter keeps the number the retry passes over.
        const QString number = ReserveDocNo(database, session, type);
        db::Transaction savepoint(database);
        try {
            write(number);
            savepoint.commit();
            return number;
        } catch (const db::Error&) {
            savepoint.rollback();
            // Only a number that another terminal stored meanwhile is retried, with the next
            // free one; each retry takes a higher serial, so the day's serials end the loop.
            if (!documentExists(database, type, number))
                throw;
        }
    }
}

}  // namespace dm
