#pragma once

#include "documentwindows/SalesController.h"
#include "platform/data/Dataset.h"
#include "sales/SalesCustomer.h"
#include "sales/SalesData.h"
#include "sales/SalesSettlement.h"
#include "sales/SalesSlipLines.h"

#include <memory>
#include <optional>

namespace dm {
class TFormDM;
}
namespace documents {
class SalesDocument;
}

namespace documentwindows {

// The sales rules behind the sales slip and sales return windows, bound to the document's
// head, lines and settlement rows: the rules work on plain line values, which this class copies
// from the line dataset before each rule and back after it, and it writes the totals and the
// settlement fields to the head. It also hooks the field events of the datasets (typed
// customer, goods code, quantities, prices, received amount, settlement method).
class SalesWindowRules : public SalesController {
public:
    enum class Kind { Sale, Return };

    SalesWindowRules(dm::TFormDM& module, documents::SalesDocument& document, Kind kind);
    ~SalesWindowRules() override;

    QList<Choice> warehouses() override;
    QList<Choice> employees() override;
    QList<Choice> settlementMethods() override;

    void opened(bool created) override;
    void setCustomer(const QString& code) override;
    void setMemberCard(const QString& cardNumber) override;
    std::array<QString, 3> balanceTexts() override;

    void fillPickedGoods(const QStringList& codes) override;
    void barcodeEntered(const QString& text, bool priceEditable) override;
    QString warehouse() override;
    QString priceColumn() const override;

    void setUseLastPrice(bool on) override;
    void setAddUpSameGoods(bool on) override;
    QString saleType() const override { return m_saleType; }
    void setSaleType(const QString& saleType) override;
    void setWholeDiscount(const QString& text) override;
    void copyFromReference(const QString& headTable, const QString& number) override;
    void recalculate() override;

private:
    static QList<Choice> choicesOf(data::Dataset& list);
    void hookFields();
    bool editable() const;

    // The customer choice of a typed entry or of a call by the window.
    void chooseCustomer(const QString& text, bool typed);
    bool overdueCheckPasses(const sales::CustomerRow& customer);
    // `reprice`: the lines the document holds take the customer's prices.
    void applyCustomer(const sales::CustomerRow& customer, bool reprice = true);
    // The goods lookup: mode 1 an exact code, 2 the goods cell, 3 the barcode box.
    void fillGoods(const QString& text, int mode);
    std::optional<sales::GoodsRow> lookUpGoods(const QString& text, int mode);

    // Copies between the line dataset and the rules' lines.
    void readLines();
    void writeLines();
    void applyTotals(const sales::SlipTotals& totals);
    void lineEdited(const QString& field);
    void lineRemoving();
    void linesRemoved();

    // The open-amount fields and settlement rows of the head.
    sales::SlipSettlement readSettlement();
    void writeSettlement(const sales::SlipSettlement& settlement);
    void totalsChanged();
    void receivedTyped(data::Field& field, const QString& text);
    void paidNowChanged();
    void methodChosen();

    dm::TFormDM& m_module;
    documents::SalesDocument& m_document;
    Kind m_kind;
    data::Dataset m_warehouses;
    data::Dataset m_employees;
    sales::SettlementMethods m_methodList;
    sales::DatabaseSalesData m_data;
    std::unique_ptr<sales::SalesSlipLines> m_slip;
    QString m_saleType;
    bool m_addUp = false;
    bool m_hooked = false;
    bool m_writing = false;
    int m_removedLine = -1;  // the line being deleted, as the rules knew it
};

}  // namespace documentwindows
