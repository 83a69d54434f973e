#pragma once

#include "documents/SalesDocuments.h"
#include "documentwindows/DocumentWindow.h"
#include "documentwindows/SalesController.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QToolButton;

namespace ui {
class FieldChoice;
class FieldEdit;
}  // namespace ui

namespace documentwindows {

// What the sales slip and the sales return share: the head with customer, warehouse, employee
// and sale type, the barcode box, the price options, the line grid and the settlement panel.
// The two windows differ in their settlement fields, toolbar and a few hot keys.
class SalesWindow : public DocumentWindow {
    Q_OBJECT

public:
    SalesController& rules() const { return *m_rules; }
    documents::SalesDocument& salesDocument() const { return m_sales; }
    QLineEdit* barcodeBox() const { return m_barcode; }
    ui::FieldEdit* customerBox() const { return m_customer; }
    QCheckBox* lastPriceBox() const { return m_lastPrice; }
    QCheckBox* addUpBox() const { return m_addUp; }
    // The three balance texts: advance, receivable, payable.
    QLabel* balanceLabel(int index) const { return m_balances.at(std::size_t(index)); }

    // The customer picker button.
    void btTSClick();
    // The barcode box's Enter.
    void Edit_TXMKeyPress();
    // The ellipsis of the goods-code column and hot key 402: the goods picker.
    void pickGoods();

protected:
    SalesWindow(dm::TFormDM& module, std::unique_ptr<documents::SalesDocument> document,
                QWidget* parent);
    // The rules over the document, made by the concrete window.
    void setRules(std::unique_ptr<SalesController> rules) { m_rules = std::move(rules); }

    // Builds the head, grid columns and the parts of the foot both windows have; the concrete
    // window adds its settlement fields to footLayout() and then calls finishSetUp.
    void buildSalesPanels();
    ui::FieldEdit* addFootEdit(int row, int column, const QString& caption,
                               const QString& fieldName, bool stateDriven, int focusKey = 0);
    // The reduction TJE, read-only without the right JETJ.
    void addReductionBox(int row, int column);
    ui::FieldChoice* settlementBox() const { return m_settlement; }

    bool windowHotKey(int action) override;
    void documentOpened(bool created) override;
    void documentShown() override;
    void writeOptions() override;
    void takeDocumentDate(const QDateTime& date) override;
    // Picker mode of the goods column: the goods-with-stock picker needs the warehouse.
    virtual bool pickerNeedsWarehouse() const { return true; }
    // Lines copied from a reference document of the given head table.
    void copyReference(const QString& caption, const QString& headTable);

private:
    // A drop-down over a head field that follows the state, with its caption.
    ui::FieldChoice* addChoiceBox(QGridLayout& layout, int row, int column,
                                  const QString& caption, const QString& fieldName, int focusKey);
    void fillChoices();
    void optionClicked();

    documents::SalesDocument& m_sales;
    std::unique_ptr<SalesController> m_rules;
    ui::FieldEdit* m_customer = nullptr;
    QToolButton* m_customerPicker = nullptr;
    ui::FieldChoice* m_warehouse = nullptr;
    ui::FieldChoice* m_employee = nullptr;
    ui::FieldChoice* m_settlement = nullptr;
    QComboBox* m_saleType = nullptr;
    QLineEdit* m_barcode = nullptr;
    QCheckBox* m_lastPrice = nullptr;
    QCheckBox* m_addUp = nullptr;
    std::array<QLabel*, 3> m_balances{};
};

}  // namespace documentwindows
