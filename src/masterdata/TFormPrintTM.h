#pragma once

#include "masterdata/LabelList.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QToolBar;

namespace dm {
class WindowKeys;
}

namespace ui {
class DataGrid;
}

namespace masterdata {

// The label window "商品条码打印": the extraction conditions, the operator's label list and its
// toolbar. The rules live in LabelList.
class TFormPrintTM : public QWidget {
    Q_OBJECT

public:
    explicit TFormPrintTM(dm::TFormDM& module, QWidget* parent = nullptr);
    ~TFormPrintTM() override;

    // The EAN-13 check digit of a 12-digit text, empty for any other.
    static QString GetYZM(const QString& text) { return LabelList::checkDigit(text); }

    LabelList& rules() { return m_rules; }
    ui::DataGrid* grid() const { return m_grid; }
    QComboBox* warehouseBox() const { return m_warehouse; }
    QComboBox* categoryBox() const { return m_category; }
    QCheckBox* limitBox() const { return m_limit; }
    QToolBar* navigator() const { return m_navigator; }

    // A hot key of the window code "SPTM": 402 the goods picker on the code column, 403 the
    // current line's goods picture, 404 the goods search over the list, 801 deletes the line.
    void hotKey(int action);

protected:
    // Typed lines are not dropped unasked.
    void closeEvent(QCloseEvent* event) override;

private:
    void guarded(const std::function<void()>& work);
    void showPicture();
    void takeConditions();
    void extractFromReceipt();

    dm::TFormDM& m_module;
    LabelList m_rules;
    data::Dataset m_warehouses;
    data::Dataset m_categories;
    ui::DataGrid* m_grid = nullptr;
    QComboBox* m_warehouse = nullptr;
    QComboBox* m_category = nullptr;
    QCheckBox* m_limit = nullptr;
    QToolBar* m_navigator = nullptr;
    dm::WindowKeys* m_keys = nullptr;
};

}  // namespace masterdata
