#pragma once

#include "accountsets/AccountSetDirectory.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dm {
class TFormDM;
}
namespace security {
class SecretStore;
}

namespace accountsets {

// The work of the account-set switch apart from its widgets: the list, the connection and the
// operator check. Messages go through the Prompter.
class ChangeZTRules {
public:
    // What the opener reads after the dialog closed.
    enum Result { NothingTried = 0, LoginTried = 1, Switched = 2 };
    enum class Outcome { Switched, Refused, ProgramEnd };

    // Opens the directory data/zt.db on the data module's ZTConnection when it is closed.
    ChangeZTRules(dm::TFormDM& dm, security::SecretStore* secrets);
    ~ChangeZTRules();

    // Refills the list (directory order by creation date); answers the position of the default
    // row or -1. Clears the connected state.
    int ShowZT();
    const QStringList& accountSetNames() const { return m_names; }
    // The text of the chosen entry; another text clears the connected state.
    void choose(const QString& text);

    // Connects MainConnection to the chosen account set; tells why when it cannot.
    bool ConnectDB();
    bool connected() const { return m_connected; }

    // 登录: connects when needed and checks the login name (never the employee code) and the
    // password. The fourth wrong password in the life of the dialog ends the program.
    Outcome Login(const QString& loginName, const QString& password);
    int result() const { return m_result; }
    int wrongPasswords() const { return m_wrongPasswords; }
    int timeoutSeconds() const { return m_timeout; }

    // The connection progress label: the whole percentage of ticks over the timeout, and "%".
    static QString progressText(int ticks, int timeoutSeconds);

private:
    dm::TFormDM& m_dm;
    std::unique_ptr<AccountSetDirectory> m_directory;
    QStringList m_names;
    QString m_chosen;
    bool m_connected = false;
    int m_result = NothingTried;
    int m_wrongPasswords = 0;
    int m_timeout = 15;
};

}  // namespace accountsets
