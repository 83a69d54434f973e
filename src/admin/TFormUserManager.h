#pragma once

#include "admin/LoginManager.h"

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QTabWidget;

namespace admin {

// "SQLServer数据库登录用户维护": makes database logins of the account set and changes their
// passwords, on the connection the account-set manager opened as the server's administrator.
class TFormUserManager : public QDialog {
    Q_OBJECT

public:
    // On the data module's MainConnection.
    TFormUserManager(QWidget* owner, const QVariantMap& arguments);
    TFormUserManager(QWidget* owner, db::Database& connection);

    QTabWidget* pages() const { return m_pages; }
    QLineEdit* newName() const { return m_newName; }
    QLineEdit* newPassword() const { return m_newPassword; }
    QLineEdit* newRepeat() const { return m_newRepeat; }
    QLineEdit* changeName() const { return m_changeName; }
    QLineEdit* oldPassword() const { return m_oldPassword; }
    QLineEdit* changePassword() const { return m_changePassword; }
    QLineEdit* changeRepeat() const { return m_changeRepeat; }

    bool BitBtn11Click();
    bool BitBtn21Click();

private:
    void build(db::Database& connection);

    std::unique_ptr<LoginManager> m_logins;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_newName = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_newRepeat = nullptr;
    QLineEdit* m_changeName = nullptr;
    QLineEdit* m_oldPassword = nullptr;
    QLineEdit* m_changePassword = nullptr;
    QLineEdit* m_changeRepeat = nullptr;
};

}  // namespace admin
