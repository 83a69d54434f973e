#pragma once

#include "accountsets/YearEndCarryForward.h"

#include <QDialog>

class QLineEdit;

namespace accountsets {

// "帐套年终结转": the four steps of the year-end, numbered in the order they are to be taken.
class TFormZT_JZ : public QDialog {
    Q_OBJECT
public:
    TFormZT_JZ(dm::TFormDM& dm, QWidget* owner);

    QLineEdit* yearEdit() const { return m_year; }
    YearEndCarryForward& rules() { return m_rules; }

    void BackupClick();
    void CarryForwardClick();
    void ClearClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runStep(bool (YearEndCarryForward::*step)(const QString&, const Progress&));

    YearEndCarryForward m_rules;
    QLineEdit* m_year = nullptr;
};

}  // namespace accountsets
