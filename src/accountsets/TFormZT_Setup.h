#pragma once

#include "accountsets/ZTSetupGridModel.h"
#include "accountsets/ZTSetupRules.h"
#include "platform/security/SecretStore.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace dm {
class TFormDM;
}
namespace ui {
class QtDialogRunner;
}

namespace accountsets {

// The account-set manager "帐套管理(配置)": the directory grid, the database page of the
// current row and the creation, compaction and log buttons. Opened modally by the login and the
// account-set switch; leaves MainConnection on whatever it last created or connected.
class TFormZT_Setup : public QDialog {
    Q_OBJECT
public:
    // Works on the process's data module.
    explicit TFormZT_Setup(QWidget* owner);
    TFormZT_Setup(dm::TFormDM& dm, QWidget* owner);
    ~TFormZT_Setup() override;

    ZTSetupRules& rules() { return *m_rules; }
    ZTSetupGridModel& model() { return *m_model; }
    // The grid line the pages and buttons work on, -1 when the directory is empty.
    int currentRow() const;
    void setCurrentRow(int row);

    // Shows the database page of the current row's type and names it after the row.
    void ShowDatabase();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void addRow();
    void deleteRow();
    void currentChanged(int previous);
    void fillPages();
    // Copies the page edits into the current row and writes it.
    void applyPages();
    // The current row, written to the directory first; empty when there is none or it cannot
    // be written (the user has been told why).
    std::optional<AccountSetRow> postedRow();

    void btCreateClick();
    void btPublicClick();
    void btUpdateClick();
    void btUserManagerClick();
    void spBrowseClick();

    dm::TFormDM& m_dm;
    security::SecretStore m_secrets;
    std::unique_ptr<ZTSetupRules> m_rules;
    ZTSetupGridModel* m_model = nullptr;
    int m_current = -1;
    bool m_filling = false;

    QTableView* m_grid = nullptr;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QSpinBox* m_timeout = nullptr;
    QPlainTextEdit* m_information = nullptr;
    QLabel* m_folderLabel = nullptr;
    QPushButton* m_public = nullptr;
};

// Registers the account-set windows other areas open by class name ("TFormZT_Setup").
void registerAccountSetWindows(ui::QtDialogRunner& runner);
// The same with the installed runner, when it is the program's Qt runner (a start-up hook).
void registerAccountSetWindows();

}  // namespace accountsets
