/*
 * Declares the backup dialog, which holds the data module by reference, so that module must
 * outlive the dialog. Its answers travel as one BackupChoices value returned by choices(), next to
 * a BackupRules member. The widget pointers start null, so they can be used only once they have
 * been assigned.
 */
#pragma once

#include "accountsets/BackupRules.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dm {
class TFormDM;
}

namespace accountsets {

// "数据备份": backs up the connected account set into a folder and logs it.
class TFormZT_Backup : public QDialog {
    Q_OBJECT

public:
    explicit TFormZT_Backup(QWidget* owner);
    TFormZT_Backup(dm::TFormDM& dm, QWidget* owner);
    ~TFormZT_Backup() override;

    void RB1Click();
    void Image1Click();
    void BitBtn1Click();

protected:
    void done(int result) override;

private:
    void build();
    BackupChoices choices() const;

    dm::TFormDM& m_dm;
    BackupRules m_rules;
    QRadioButton* m_local = nullptr;
    QRadioButton* m_remote = nullptr;
    QCheckBox* m_copy = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_share = nullptr;
    QLineEdit* m_path = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLabel* m_defaultLabel = nullptr;
};

}  // namespace accountsets
