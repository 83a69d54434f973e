#pragma once

#include "platform/security/SecretStore.h"

#include <QDialog>

class QLineEdit;

namespace ini {
class IniFile;
}

namespace accountsets {

// "总店数据库服务器(SQLServer)配置": edits the head office's server settings of this computer.
class TFormZT_JK_Database : public QDialog {
    Q_OBJECT
public:
    TFormZT_JK_Database(ini::IniFile& defaultIni, const QString& secretsFile, QWidget* owner);

    QLineEdit* serverEdit() const { return m_server; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* databaseEdit() const { return m_database; }

    // 保存[&S]: writes the four boxes and stays open.
    void btSaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ini::IniFile& m_ini;
    security::SecretStore m_secrets;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_database = nullptr;
};

}  // namespace accountsets
