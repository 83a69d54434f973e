#pragma once

#include "accountsets/ChangeZTRules.h"
#include "platform/security/SecretStore.h"

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;

namespace dm {
class TFormDM;
}

namespace accountsets {

// "帐套切换(断网重连)": connects to another account set, or to the same one again, and logs in
// there. The dialog ends with the result code of ChangeZTRules.
class TFormChangeZT : public QDialog {
    Q_OBJECT

public:
    explicit TFormChangeZT(QWidget* owner);
    TFormChangeZT(dm::TFormDM& dm, QWidget* owner);
    ~TFormChangeZT() override;

    void ShowZT();
    void btLoginClick();
    void btAccountClick();
    void Timer1Timer(bool direct = false);
    // Closing ends the dialog with the result code, not with Rejected.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();

    dm::TFormDM& m_dm;
    security::SecretStore m_secrets;
    ChangeZTRules m_rules;
    QComboBox* m_list = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_progress = nullptr;
    QTimer* m_timer = nullptr;
    int m_ticks = 0;
};

}  // namespace accountsets
