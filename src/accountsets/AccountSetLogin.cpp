/*
 * Opens the database of a chosen account set and then decides who may log in to it.
 * connectAccountSet has to come first: it opens MainConnection from a directory row, and the
 * password checks then read GG_XTBL and BM_YG of the account set behind the connection they are
 * given. checkTypedLogin wraps checkOperatorPassword for login boxes, turning refusals into
 * messages and counting wrong passwords in a counter the caller owns. Both fill an
 * OperatorAccount, and copying it into the session with applyOperator is a separate step left to
 * the caller.
 */
#include "accountsets/AccountSetLogin.h"

#include "accountsets/ServerAddress.h"
#include "accountsets/ServerAddressConfig.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"

#include <QFileInfo>

#include <QSqlQuery>
#include <algorithm>

namespace accountsets {

namespace {

const QString chooseHint = QStringLiteral(
    "请在当前窗口中点击[帐套]按钮，在弹出的[帐套管理]窗口中选中当前帐套，然后点击[浏览]按钮选择。");

bool connectSQLite(dm::TFormDM& dm, const AccountSetRow& row)
{
    dm::Session& s = dm.session();
    // Set before the checks, so the session names the chosen row even when this answers false. It
    // is the text of the row, not the resolved path.
    s.DatabaseName = row.DBName1;
    if (row.DBName1.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("当前所选帐套没有配置数据库文件！\r\r") + chooseHint);
        return false;
    }
    // SQLite by default creates a file that is missing when it is opened, so the path is tested
    // first; otherwise a mistyped name could end in a new, empty database.
    const QString path = AccountSetDirectory::sqliteFilePath(row, s.ProgramFolder);
    if (!QFileInfo::exists(path)) {
        ui::warn(QStringLiteral("当前所选帐套配置的数据库文件[") + path +
                 QStringLiteral("]不存在！\r\r") + chooseHint);
        return false;
    }
    dm.MainConnection.open(db::ConnectionSettings::sqliteFile(path));
    return true;
}

bool connectPostgres(dm::TFormDM& dm, const AccountSetRow& row)
{
    dm::Session& s = dm.session();
    s.DatabaseName = row.DBName2;
    // A port that is no port must not silently become the default one, another server's.
    if (const QString bad = AccountSetDirectory::badPortText(row.ServerName); !bad.isEmpty()) {
        ui::warn(bad);
        return false;
    }
    // The row is const, so the lookup gets a copy, and host and port are both read from that copy
    // afterwards. A lookup result other than 0 ends the connection attempt here without a further
    // message.
    QString server = row.ServerName;
    // A socket folder is not a host name: it is neither looked up nor changed in letter case.
    if (!server.trimmed().startsWith(QLatin1Char('/')) &&
        ResolveServerAddress(server, loadServerAddressSettings(dm.DefaultIni())) != 0)
        return false;
    db::ConnectionSettings settings;
    settings.kind = db::DatabaseKind::PostgreSQL;
    settings.host = AccountSetDirectory::serverHost(server);
    settings.port = AccountSetDirectory::serverPort(server);
    // Account-set databases are created with unquoted names, which the server folds to lower case.
    settings.database = row.DBName2.toLower();
    settings.user = row.UserID;
    // Without a login name no password is passed on, whatever UserPass holds. The second argument
    // of serverPassword stays at its default, so "md5" in small letters within the login name
    // selects the digest too.
    settings.password = row.UserID.isEmpty() ? QString() : AccountSetDirectory::serverPassword(row);
    settings.connectTimeoutSeconds = connectionTimeout(row);
    dm.MainConnection.open(settings);
    return true;
}

}  // namespace

int connectionTimeout(const AccountSetRow& row)
{
    // In libpq a connect timeout of zero or below means waiting without limit, so such values are
    // replaced instead of being passed on.
    return row.TimeOut < 1 ? 15 : row.TimeOut;
}

QString ConnectProgressText(int secondsPassed, int timeoutSeconds)
{
    // This test also guards the division below against a timeout of zero.
    if (timeoutSeconds <= 0 || secondsPassed >= timeoutSeconds)
        return QStringLiteral("100%");
    // Integer division rounds down: with a timeout of 15, one second gives 100 / 15 = 6 and
    // fourteen give 1400 / 15 = 93. Negative seconds count as 0.
    return QString::number(std::max(0, secondsPassed) * 100 / timeoutSeconds) + u'%';
}

bool connectAccountSet(dm::TFormDM& dm, const AccountSetRow& row)
{
    // Any DBType other than 0 goes to PostgreSQL, the same split as AccountSetRow::kind().
    return row.DBType == 0 ? connectSQLite(dm, row) : connectPostgres(dm, row);
}

void applyOperator(dm::Session& s, const QString& loginName, const QString& password,
                   const OperatorAccount& account)
{
    // The login name is kept beside the code because an employee may have typed either one. Each
    // field of the account is copied, empty ones included, so no right of an operator who was
    // logged in before stays behind.
    s.OperatorLoginName = loginName;
    s.LoginPassword = password;
    s.OperatorCode = account.code;
    s.OperatorName = account.name;
    s.MenuRights = account.menuRights;
    s.DocumentRights = account.documentRights;
    s.WarehouseRights = account.warehouseRights;
    s.OtherRights = account.otherRights;
    s.DefaultWarehouse = account.defaultWarehouse;
}

bool checkOperatorPassword(db::Database& db, const QString& name, const QString& password,
                           bool acceptEmployeeCode, OperatorAccount& account)
{
    // Decided by the name alone, before BM_YG is read: "Admin" or "ADMIN" is the administrator
    // too, and an employee with that login name is not looked up.
    const bool administrator = name.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
    // Without its one parameter row an account set is unfinished: nobody may log in, and the
    // administrator's first password would be stored nowhere.
    const int parameterRows = db.scalar(QStringLiteral("select count(*) from GG_XTBL"), {},
                                        QStringLiteral("读取系统参数"))
                                  .toInt();
    // Several rows are refused as well, because the administrator's password is read and written
    // below without naming a row.
    if (parameterRows != 1)
        throw db::Refusal(
            parameterRows == 0
                ? QStringLiteral("当前帐套没有系统参数(GG_XTBL)，帐套可能没有建立完成，不能登录！"
                                 "\r\r请在[帐套管理]中重新建立该帐套。")
                : QStringLiteral("当前帐套的系统参数(GG_XTBL)有%1行，应只有一行，不能登录！")
                      .arg(parameterRows));

    // The account starts out as the administrator's and is overwritten for an employee further
    // down. It is therefore changed even when the check fails or throws, and a caller may use it
    // only after the answer true.
    account = {QStringLiteral("000"), QStringLiteral("管理员"), {}, {}, {}, {}, {}};
    QString stored;
    if (!administrator) {
        QSqlQuery q = acceptEmployeeCode
                          ? db.exec(QStringLiteral("select * from BM_YG where DLMC=? or BM=?"),
                                    {name, name}, QStringLiteral("读取员工"))
                          : db.exec(QStringLiteral("select * from BM_YG where DLMC=?"), {name},
                                    QStringLiteral("读取员工"));
        if (!q.next())
            throw db::Refusal(QStringLiteral("[登录名称]不存在,请重新填写!"));
        // Read ahead of the other fields because the refusal below names the employee.
        account.name = q.value(QStringLiteral("MC")).toString();
        // Only the exact text "T" counts as in use; a null flag reads as an empty text and is
        // refused.
        if (q.value(QStringLiteral("QY_FLAG")).toString() != QLatin1String("T"))
            throw db::Refusal(QStringLiteral("员工[") + account.name +
                              QStringLiteral("]已停止使用!"));
        // Taken from the row, not from the typed name, which may be the login name; the password
        // update below finds the employee by this code.
        account.code = q.value(QStringLiteral("BM")).toString();
        account.menuRights = q.value(QStringLiteral("QX_CD")).toString();
        account.documentRights = q.value(QStringLiteral("QX_DJ")).toString();
        account.warehouseRights = q.value(QStringLiteral("QX_CK")).toString();
        account.otherRights = q.value(QStringLiteral("QX_QT")).toString();
        account.defaultWarehouse = q.value(QStringLiteral("MRCK")).toString();
        stored = q.value(QStringLiteral("MM")).toString();
    } else {
        // A null password reads as an empty text, so null and '' both count as not set yet, as
        // they do in the update below.
        stored = db.scalar(QStringLiteral("select AdminPassword from GG_XTBL"), {},
                           QStringLiteral("读取管理员密码"))
                     .toString();
    }

    if (administrator && stored.isEmpty() && !password.isEmpty()) {
        // The first administrator login of a new account set sets the password; a program that
        // set it meanwhile makes the update touch no row, which refuses this login.
        const QString hash = security::hashPassword(password);
        db::Transaction transaction(db);
        db.execExpectingOne(QStringLiteral("update GG_XTBL set AdminPassword=? where "
                                           "AdminPassword is null or AdminPassword=''"),
                            {hash}, QStringLiteral("保存管理员密码"));
        transaction.commit();
    } else if (stored.isEmpty() ? !password.isEmpty() || administrator
                                : !security::verifyPassword(password, stored)) {
        // Reached when the password does not match the stored one, when a password was typed for
        // an employee who has none, and when the administrator has none and typed none. An
        // employee without a stored password matches only an empty one.
        return false;
    } else if (security::needsRehash(stored)) {
        // A password of an older account set (plain text or PBKDF2) gets today's hash; a
        // password changed meanwhile is left as it is.
        const QString hash = security::hashPassword(password);
        // The old value in the where clause does the guarding. Unlike the first administrator
        // login, no row count is checked, so the login succeeds even when nothing is updated.
        if (administrator)
            db.execute(QStringLiteral("update GG_XTBL set AdminPassword=? where AdminPassword=?"),
                       {hash, stored}, QStringLiteral("更新管理员密码"));
        else
            db.execute(QStringLiteral("update BM_YG set MM=? where BM=? and MM=?"),
                       {hash, account.code, stored}, QStringLiteral("更新员工密码"));
    }
    return true;
}

TypedLogin checkTypedLogin(db::Database& db, const QString& loginName, const QString& password,
                           bool acceptEmployeeCode, int endingWrongPasswords, int& wrongPasswords,
                           OperatorAccount& account)
{
    // Only the name is trimmed; spaces in the password are part of it.
    const QString name = loginName.trimmed();
    if (name.isEmpty()) {
        ui::warn(QStringLiteral("[登录名称]还没有填写呢!"), QStringLiteral("提示"));
        return TypedLogin::Refused;
    }
    try {
        if (checkOperatorPassword(db, name, password, acceptEmployeeCode, account))
            return TypedLogin::Accepted;
    } catch (const db::Refusal& refusal) {
        // Returns before the counter is touched: an unknown name or a disabled employee does not
        // use up a try.
        ui::warn(refusal.text(), QStringLiteral("提示"));
        return TypedLogin::Refused;
    }
    // The counter lives with the caller and so lasts from one call to the next. With
    // endingWrongPasswords 3 and a counter starting at 0, the first two wrong passwords are told
    // and the third answers TriesUsedUp. A successful login does not reset it.
    if (++wrongPasswords >= endingWrongPasswords)
        return TypedLogin::TriesUsedUp;
    ui::warn(QStringLiteral("[登录密码]不正确,请重新填写!"), QStringLiteral("提示"));
    return TypedLogin::Refused;
}

}  // namespace accountsets
