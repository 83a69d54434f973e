/*
 * Declares a rules object that works on one document of kind Sale or Return and is reached through
 * the SalesController interface. It keeps its own datasets for the warehouse, employee and
 * settlement method lists, together with the sale type and the two price options.
 */
#pragma once

#include "documentwindows/SalesController.h"
#include "platform/data/Dataset.h"

namespace dm {
class TFormDM;
}
namespace documents {
class SalesDocument;
}

namespace documentwindows {

// The sales rules behind the sales slip and sales return windows, over the document's head and
// lines: the lists of the head's boxes, the customer, the goods entry and the window options.
class SalesEntry : public SalesController {
public:
    // Handed over at construction, so that one class can serve both windows.
    enum class Kind { Sale, Return };

    SalesEntry(dm::TFormDM& module, documents::SalesDocument& document, Kind kind);
    ~SalesEntry() override;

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
    // Static, so it works on the list handed in alone and cannot touch the document or the
    // options.
    static QList<Choice> choicesOf(data::Dataset& list);
    void fillGoods(const QString& text, int mode);

    // Module and document are held by reference: both must outlive this object.
    dm::TFormDM& m_module;
    documents::SalesDocument& m_document;
    Kind m_kind;
    data::Dataset m_warehouses;
    data::Dataset m_employees;
    data::Dataset m_methods;
    // saleType() returns this copy as it stands, without reading the document's head.
    QString m_saleType;
    bool m_useLastPrice = false;
    bool m_addUp = false;
};

}  // namespace documentwindows
