#pragma once

#include "accountsets/BackupRules.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace dm {
class TFormDM;
}

namespace accountsets {

// "数据恢复": the backup log, the restore of a chosen backup and the deletion of old backups.
class TFormZT_Restore : public QDialog {
    Q_OBJECT

public:
    explicit TFormZT_Restore(QWidget* owner);
    TFormZT_Restore(dm::TFormDM& dm, QWidget* owner);
    ~TFormZT_Restore() override;

    void Choice(bool ticked);
    void spBrowseClick();
    void BitBtn1Click();
    void BitBtn5Click();
    // The log as shown.
    const QList<BackupLogRow>& logRows() const { return m_rows; }

private:
    void build();
    void showLog();
    void rowTicked(int row, bool ticked);

    dm::TFormDM& m_dm;
    RestoreRules m_rules;
    QList<BackupLogRow> m_rows;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_file = nullptr;
    bool m_filling = false;
};

}  // namespace accountsets
