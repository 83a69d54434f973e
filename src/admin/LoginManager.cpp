/*
 * Makes PostgreSQL login roles for an account set, changes their passwords and keeps its objects
 * owned by one shared role. createLogin() and changePassword() first run checkedRequest() and then
 * talk to the server; a db::Error becomes a message and the answer false. Both pass the typed
 * password through serverPassword() and scramVerifier() before it goes into a statement. The owner
 * role must exist before anything is granted or handed to it, so createLogin() calls
 * ensureOwnerRole() first, while adoptLogins() stops early when the role is absent. Its name is
 * derived afresh from the connection's settings at each use, so nothing is cached here.
 */
#include "admin/LoginManager.h"

#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

#include <atomic>

namespace admin {

namespace {

const QString kPrompt = QStringLiteral("提示：");
constexpr int kMaxNameBytes = 63;  // PostgreSQL's longest name

// "name" with every " doubled.
QString identifier(const QString& name)
{
    // Role and database names cannot be bound as parameters in these statements, so they are
    // quoted into the text: a"b becomes "a""b". The copy is needed because replace() changes the
    // string it is called on. Quoted names also keep their letter case on the server.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// 'text' with every ' doubled.
QString literal(const QString& text)
{
    // Used for the password clause of "create role" and "alter role", which takes a literal and no
    // bound parameter.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The key comes first here, while Qt's hash() takes the message first; swapping them would give a
// verifier that no password matches.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray randomSalt()
{
    // 16 bytes are filled as 16 / 4 = 4 numbers of 32 bits. Another length has to stay a multiple
    // of 4, or the last bytes would remain zero.
    QByteArray salt(16, '\0');
    // system() draws from the operating system's random source, not from a seeded sequence that
    // could repeat.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / int(sizeof(quint32)));
    return salt;
}

// Tells the first empty field; false when one was empty.
bool filled(const std::initializer_list<std::pair<const char*, const QString*>>& fields)
{
    // The order of the list decides which field is named first. Blanks count as filled, since
    // nothing is trimmed.
    for (const auto& [name, value] : fields) {
        if (value->isEmpty()) {
            ui::inform(
                QStringLiteral("[") + QString::fromUtf8(name) + QStringLiteral("]还没有填写呢！"),
                kPrompt);
            return false;
        }
    }
    return true;
}

// The checks both actions start with: every field filled, a login name (the first field) the
// server keeps whole, the two new passwords the same, and an account set on PostgreSQL. Tells
// the first that fails.
bool checkedRequest(const std::initializer_list<std::pair<const char*, const QString*>>& fields,
                    const QString& password, const QString& repeat, const QString& mismatch,
                    const QString& failed, const db::Database& connection)
{
    if (!filled(fields))
        return false;
    // The client library sends names and passwords as C strings: a NUL would cut them short,
    // and the login made could never connect.
    for (const auto& [name, value] : fields) {
        if (value->contains(QChar(u'\0'))) {
            ui::inform(QStringLiteral("[%1]不能含有空字符(NUL)！").arg(QString::fromUtf8(name)),
                       kPrompt);
            return false;
        }
    }
    // The server cuts longer names short, so that the login made could not be found again.
    if (fields.begin()->second->toUtf8().size() > kMaxNameBytes) {
        // The limit counts UTF-8 bytes, not characters: 21 Chinese characters of three bytes each
        // make 63 and pass, 22 make 66 and are refused.
        ui::inform(QStringLiteral("[用户名]不能超过%1个字节！").arg(kMaxNameBytes), kPrompt);
        return false;
    }
    // The two are compared as typed, before any digest or normalisation.
    if (password != repeat) {
        ui::inform(mismatch, kPrompt);
        return false;
    }
    if (connection.kind() != db::DatabaseKind::PostgreSQL) {
        ui::inform(failed + QStringLiteral("只有PostgreSQL帐套才有数据库登录用户！"), kPrompt);
        return false;
    }
    return true;
}

}  // namespace

// Only a reference is kept, so the connection must outlive this object.
LoginManager::LoginManager(db::Database& connection) : m_connection(connection) {}

bool LoginManager::usesDigest(const QString& loginName)
{
    // "annaMD5" matches and "annamd5" does not.
    return loginName.contains(QStringLiteral("MD5"));
}

QString LoginManager::serverPassword(const QString& loginName, const QString& typed)
{
    // The login name alone decides the form, so creating a login, trying its old password and
    // setting a new one must all go through here. A password set in one form and tried in the
    // other would be refused.
    return usesDigest(loginName) ? security::md5Hex(typed) : typed;
}

QString LoginManager::scramVerifier(const QString& password, const QByteArray& salt, int iterations)
{
    // The server prepares passwords by SASLprep; its normalisation step is NFKC.
    const QByteArray prepared = password.normalized(QString::NormalizationForm_KC).toUtf8();
    // The 32 bytes asked for are the length of one SHA-256 result. The iteration count used here
    // must be the one written into the verifier, because the server hands it to clients for
    // repeating this step.
    const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                 prepared, salt, iterations, 32);
    const QByteArray clientKey = hmac(salted, QByteArrayLiteral("Client Key"));
    // The server keeps only the hash of the client key; at login it hashes the key recovered from
    // the client's proof and compares the two.
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = hmac(salted, QByteArrayLiteral("Server Key"));
    // PostgreSQL recognises a password of this form as already hashed and stores it unchanged. The
    // first arg() fills %1 with the iterations, the second call fills the three base64 parts
    // together.
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

QString LoginManager::ownerRole() const
{
    // For a database set as "Shop" this gives "shop_owner". The database name is lowered in the
    // same way wherever it is quoted below, because a quoted name is no longer folded to lower
    // case by the server.
    return m_connection.settings().database.toLower() + QStringLiteral("_owner");
}

bool LoginManager::roleExists(const QString& role)
{
    // The name is compared as a value, so it must be passed without identifier() quoting. Roles
    // belong to the whole server, so a role used by another database is found too.
    return m_connection
        .scalar(QStringLiteral("select 1 from pg_roles where rolname=?"), {role},
                QStringLiteral("读取登录用户"))
        .isValid();
}

void LoginManager::ensureOwnerRole()
{
    const QString owner = identifier(ownerRole());
    if (!roleExists(ownerRole()))
        m_connection.exec(QStringLiteral("create role %1 nologin").arg(owner), {},
                          QStringLiteral("建立帐套角色"));
    // The grants run even when the role was already there; repeating them does no harm and covers
    // tables added since. "On all tables" reaches only tables that exist now, and the default
    // privileges cover those the connected role creates later.
    const QString database = identifier(m_connection.settings().database.toLower());
    for (const QString& grant :
         {QStringLiteral("grant all on database %1 to %2").arg(database, owner),
          QStringLiteral("grant all on schema public to %1").arg(owner),
          QStringLiteral("grant all on all tables in schema public to %1").arg(owner),
          QStringLiteral("grant all on all sequences in schema public to %1").arg(owner),
          QStringLiteral("alter default privileges in schema public grant all on tables to %1")
              .arg(owner),
          QStringLiteral("alter default privileges in schema public grant all on sequences to %1")
              .arg(owner)})
        m_connection.exec(grant, {}, QStringLiteral("授予帐套权限"));
    handOverObjects();
}

void LoginManager::workAsOwnerRole(const QString& login)
{
    // The setting applies to sessions the login starts afterwards, and only in this database. The
    // login must also be a member of the owner role, or it could not switch to it.
    m_connection.exec(QStringLiteral("alter role %1 in database %2 set role to %3")
                          .arg(identifier(login),
                               identifier(m_connection.settings().database.toLower()),
                               identifier(ownerRole())),
                      {}, QStringLiteral("授予帐套权限"));
}

QStringList LoginManager::column(const QString& sql)
{
    QStringList values;
    QSqlQuery q = m_connection.exec(sql, {ownerRole()}, QStringLiteral("读取登录用户"));
    while (q.next())
        values << q.value(0).toString();
    return values;
}

void LoginManager::handOverObjects()
{
    // Tables (with their indexes and own sequences), views, lone sequences and functions of the
    // account set that are not the owner role's yet; those of extensions stay as they are.
    const QString notOfExtension =
        QStringLiteral(" and not exists (select 1 from pg_depend d where d.objid=o.oid and "
                       "d.classid='%1'::regclass and d.deptype='e')");
    // Sequences belonging to a column ('a' or 'i' dependencies) are left out, as the server
    // changes their owner along with the table and refuses to do it separately. The regclass text
    // arrives already quoted and schema-qualified where needed, so it goes into the statement
    // below without identifier().
    const QStringList relations = column(
        QStringLiteral("select o.oid::regclass::text from pg_class o where o.relnamespace="
                       "'public'::regnamespace and o.relkind in ('r','p','v','m','f','S') "
                       "and o.relowner<>(select oid from pg_roles where rolname=?) and not "
                       "exists (select 1 from pg_depend d where d.objid=o.oid and "
                       "d.classid='pg_class'::regclass and d.deptype in ('a','i'))") +
        notOfExtension.arg(QStringLiteral("pg_class")));
    // The regprocedure text includes the argument types, which tells overloaded functions apart.
    const QStringList routines = column(
        QStringLiteral("select o.oid::regprocedure::text from pg_proc o where o.pronamespace="
                       "'public'::regnamespace and o.proowner<>(select oid from pg_roles "
                       "where rolname=?)") +
        notOfExtension.arg(QStringLiteral("pg_proc")));
    const QString owner = identifier(ownerRole());
    // PostgreSQL accepts "alter table ... owner to" for views and sequences as well, so one
    // statement form serves the whole list.
    for (const QString& relation : relations)
        m_connection.exec(QStringLiteral("alter table %1 owner to %2").arg(relation, owner), {},
                          QStringLiteral("授予帐套权限"));
    for (const QString& routine : routines)
        m_connection.exec(QStringLiteral("alter routine %1 owner to %2").arg(routine, owner), {},
                          QStringLiteral("授予帐套权限"));
}

bool LoginManager::adoptLogins()
{
    // Nothing to adopt counts as success, here and when no owner role exists yet.
    if (m_connection.kind() != db::DatabaseKind::PostgreSQL)
        return true;
    try {
        if (!roleExists(ownerRole()))
            return true;
        // Logins made before their sessions worked as the owner role, or whose setting a
        // restore left behind with the database replaced.
        const QStringList logins = column(QStringLiteral(
            "select u.rolname from pg_auth_members m join pg_roles r on r.oid=m.roleid join "
            "pg_roles u on u.oid=m.member where r.rolname=? and u.rolcanlogin and not "
            "u.rolsuper and not exists (select 1 from pg_db_role_setting s join pg_database d "
            "on d.oid=s.setdatabase where s.setrole=u.oid and d.datname=current_database() and "
            "'role='||r.rolname=any(s.setconfig))"));
        // The role settings and the change of owners take effect together: an error leaves the
        // block before commit().
        db::Transaction transaction(m_connection);
        for (const QString& login : logins)
            workAsOwnerRole(login);
        handOverObjects();
        transaction.commit();
    } catch (const db::Error& error) {
        ui::inform(QStringLiteral("整理帐套登录用户权限失败！原因：") + error.text(), kPrompt);
        return false;
    }
    return true;
}

bool LoginManager::createLogin(const QString& loginName, const QString& password,
                               const QString& repeat)
{
    const QString failed = QStringLiteral("新建用户失败！原因：");
    if (!checkedRequest({{"用户名", &loginName}, {"密码", &password}, {"验证密码", &repeat}},
                        password, repeat, QStringLiteral("[密码]与[验证密码]不一致，请重新填写！"),
                        failed, m_connection))
        return false;
    try {
        // Every role name on the server counts, including roles that cannot log in, such as the
        // owner role itself.
        if (roleExists(loginName)) {
            ui::inform(
                failed + QStringLiteral("登录用户[") + loginName + QStringLiteral("]已存在！"),
                kPrompt);
            return false;
        }
        // PostgreSQL can roll back role statements, so a failing grant leaves no half-made login
        // behind. The order matters: the grant needs both roles, and the session setting relies on
        // the grant.
        db::Transaction transaction(m_connection);
        ensureOwnerRole();
        const QString verifier = scramVerifier(serverPassword(loginName, password), randomSalt());
        m_connection.exec(QStringLiteral("create role %1 login password %2")
                              .arg(identifier(loginName), literal(verifier)),
                          {}, QStringLiteral("新建登录用户"));
        m_connection.exec(
            QStringLiteral("grant %1 to %2").arg(identifier(ownerRole()), identifier(loginName)),
            {}, QStringLiteral("授予帐套权限"));
        workAsOwnerRole(loginName);
        transaction.commit();
    } catch (const db::Error& error) {
        ui::inform(failed + error.text(), kPrompt);
        return false;
    }
    ui::inform(QStringLiteral("新建用户成功！"), kPrompt);
    return true;
}

bool LoginManager::changePassword(const QString& loginName, const QString& oldPassword,
                                  const QString& newPassword, const QString& repeat)
{
    const QString failed = QStringLiteral("修改密码失败！原因：");
    if (!checkedRequest({{"用户名", &loginName},
                         {"原密码", &oldPassword},
                         {"新密码", &newPassword},
                         {"验证密码", &repeat}},
                        newPassword, repeat,
                        QStringLiteral("[新密码]与[验证密码]不一致，请重新填写！"), failed,
                        m_connection))
        return false;
    try {
        // Without this check any role on the server that the connection may alter could have its
        // password changed from here. The query looks for a login that is a direct member of the
        // owner role.
        const bool member =
            m_connection
                .scalar(QStringLiteral("select 1 from pg_auth_members m join pg_roles r on "
                                       "r.oid=m.roleid join pg_roles u on u.oid=m.member "
                                       "where r.rolname=? and u.rolname=? and u.rolcanlogin"),
                        {ownerRole(), loginName}, QStringLiteral("读取登录用户"))
                .isValid();
        if (!member) {
            ui::inform(failed + QStringLiteral("[") + loginName +
                           QStringLiteral("]不是本帐套的登录用户！"),
                       kPrompt);
            return false;
        }
        {
            // Each probe gets its own connection name, login_check_1, login_check_2 and so on,
            // also when two run at once.
            static std::atomic<int> serial{0};
            db::Database probe(QStringLiteral("login_check_%1").arg(++serial));
            // A copy of the settings with only user and password replaced, so the old password is
            // tried on the same server and database.
            db::ConnectionSettings settings = m_connection.settings();
            settings.user = loginName;
            settings.password = serverPassword(loginName, oldPassword);
            // Caught here and not by the outer handler, so that a refused password can be told
            // apart from other connection failures.
            try {
                probe.open(settings);
            } catch (const db::Error& error) {
                // Only a server text containing these words is reported as a wrong old password;
                // any other error is shown with its own text.
                const bool refused =
                    error.databaseText().contains(QLatin1String("password authentication"));
                ui::inform(failed + (refused ? QStringLiteral("[原密码]不正确！") : error.text()),
                           kPrompt);
                return false;
            }
        }
        // A fresh salt gives a different verifier even when the new password equals the old one.
        const QString verifier =
            scramVerifier(serverPassword(loginName, newPassword), randomSalt());
        // Runs on the account-set connection, not on the probe, which has gone out of scope by
        // now. It is a single statement and needs no transaction.
        m_connection.exec(QStringLiteral("alter role %1 password %2")
                              .arg(identifier(loginName), literal(verifier)),
                          {}, QStringLiteral("修改登录密码"));
    } catch (const db::Error& error) {
        ui::inform(failed + error.text(), kPrompt);
        return false;
    }
    ui::inform(QStringLiteral("修改密码成功！"), kPrompt);
    return true;
}

}  // namespace admin
