#pragma once

#include "documentwindows/SignedPriceChange.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace dm {
class TFormDM;
}
namespace ui {
class DataGrid;
}

namespace documentwindows {

// The dialog "店长签单优惠": a manager changes the prices of a saved sales slip and signs the
// change with his own password. Lines cannot be added or removed; "退出[&E]" keeps nothing.
class TFormXS_QDYH : public QDialog {
    Q_OBJECT

public:
    TFormXS_QDYH(dm::TFormDM& module, const QString& number, QWidget* parent = nullptr);

    SignedPriceChange& rules() { return m_rules; }
    ui::DataGrid& grid() const { return *m_grid; }
    QComboBox* signerBox() const { return m_signer; }
    QLineEdit* passwordBox() const { return m_password; }

    // "确认[&O]".
    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showTotals();

    dm::TFormDM& m_module;
    SignedPriceChange m_rules;
    ui::DataGrid* m_grid = nullptr;
    QComboBox* m_signer = nullptr;
    QLineEdit* m_signerName = nullptr;
    QLineEdit* m_password = nullptr;
};

}  // namespace documentwindows
