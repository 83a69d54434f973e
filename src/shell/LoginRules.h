#pragma once

#include "accountsets/AccountSetDirectory.h"
#include "accountsets/AccountSetLogin.h"
#include "accountsets/DatabaseBackup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace dm {
class TFormDM;
}
namespace security {
class SecretStore;
}

namespace shell {

// A remembered login of the directory's GG_DL.
struct RememberedLogin {
    QString BM;
    QString MC;
    QString DLMC;
    bool remembered = false;  // JZMM
};

using accountsets::ConnectProgressText;

// The work of the login dialog apart from its widgets: the account-set list, the connection,
// the operator check, the remembered logins, the station code and the settings load.
class LoginRules {
public:
    enum class Outcome {
        Accepted,         // logged in; the dialog closes with OK
        Refused,          // told to the user; the dialog stays open
        ThirdWrongPassword,  // the dialog closes with Cancel at once, silently
        ProgramEnd,       // the version refusal: the data module is closed, the program ends
    };

    // Opens the directory data/zt.db of the home folder on the data module's ZTConnection.
    // Throws db::Error when it cannot be opened.
    LoginRules(dm::TFormDM& dm, security::SecretStore& secrets);
    ~LoginRules();

    // Edition text, application title and the dialog's caption for a caption suffix.
    QString caption(const QString& suffix) const;

    // Refills the account-set list (directory order by creation date); answers the position of
    // the default row or -1. Clears the connected state. Errors are told
    // ("读取帐套配置信息失败！原因：") and give an empty list.
    int ShowZT();
    const QStringList& accountSetNames() const { return m_names; }
    // Choosing another entry clears the connected state.
    void choose(int index);
    int chosen() const { return m_chosen; }

    // Connects MainConnection to the chosen account set; tells why when it cannot. A text index
    // built at the first login reports to `progress`.
    bool ConnectDB(const accountsets::Progress& progress = {});
    // Seconds the connection to the chosen account set may take (its TimeOut, 15 when unset).
    int connectTimeoutSeconds() const;
    bool connected() const { return m_connected; }

    // The login: checks the operator and, when accepted, fills the session, remembers the
    // login, sets the station code and loads the settings. An account set without its one
    // GG_XTBL row is refused. A password of an older account set (plain text, PBKDF2) is
    // hashed anew once it was verified. Any error is told ("登录失败！原因：") and refuses the
    // login; the next try connects again.
    Outcome Login(const QString& loginName, const QString& password, bool rememberPassword);
    int wrongPasswords() const { return m_wrongPasswords; }

    QList<RememberedLogin> rememberedLogins();
    // The password remembered for the operator in the chosen account set, empty when none is
    // kept (the same code in another account set has its own).
    QString rememberedPassword(const QString& operatorCode) const;
    // Deletes every remembered login.
    void clearRememberedLogins();
    // The last login name ([Public] LoginName, "admin" by default).
    QString lastLoginName() const;

    accountsets::AccountSetDirectory& directory() { return *m_directory; }

private:
    Outcome checkOperator(const QString& loginName, const QString& password, bool rememberPassword);
    void remember(const QString& loginName, const QString& password, bool rememberPassword);

    dm::TFormDM& m_dm;
    security::SecretStore& m_secrets;
    std::unique_ptr<accountsets::AccountSetDirectory> m_directory;
    QStringList m_names;
    int m_chosen = -1;
    bool m_listRead = false;  // the account sets were listed (ShowZT)
    bool m_connected = false;
    int m_wrongPasswords = 0;
};

}  // namespace shell
