#pragma once

#include "accountsets/DatabaseUpgrade.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace dm {
class TFormDM;
}

namespace accountsets {

// "升级数据库(帐套升级)": runs the upgrade script shown in the memo on the connected account set.
class TFormZT_UpdateDB : public QDialog {
    Q_OBJECT
public:
    // The account-set manager's form: the directory lines run too.
    TFormZT_UpdateDB(dm::TFormDM& dm, QWidget* owner);
    // The main window's form: directory lines are skipped; only the administrator may open a
    // script file or edit the script.
    static std::unique_ptr<TFormZT_UpdateDB> CreateForUpgrade(dm::TFormDM& dm, QWidget* owner);

    QPlainTextEdit* script() const { return m_memo; }
    QPushButton* openButton() const { return m_open; }
    QCheckBox* showScriptBox() const { return m_showScript; }

    void tbStartClick();
    void tbOpenClick();
    void CheckBox1Click();

private:
    TFormZT_UpdateDB(dm::TFormDM& dm, QWidget* owner, bool forUpgrade);

    dm::TFormDM& m_dm;
    DatabaseUpgrade m_upgrade;
    bool m_withDirectory;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_open = nullptr;
    QCheckBox* m_showScript = nullptr;
    int m_memoHeight = 0;
};

}  // namespace accountsets
