#pragma once

#include "accountsets/DataClearing.h"
#include "accountsets/TableTickList.h"

#include <QDialog>

class QCheckBox;
class QProgressBar;
class QTableWidget;

namespace accountsets {

// "帐套数据清理": empties the ticked tables of the connected account set.
class TFormZT_Clear : public QDialog {
    Q_OBJECT
public:
    TFormZT_Clear(dm::TFormDM& dm, QWidget* owner);

    DataClearing& rules() { return m_rules; }
    QTableWidget* grid() const;
    // The group box of an IsType value ("1" 基础数据 ...).
    QCheckBox* groupBox(const QString& type) const;

    void tbStartClick();
    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DataClearing m_rules;
    TableTickList* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace accountsets
