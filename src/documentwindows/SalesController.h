#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace documentwindows {

// What the sales slip and the sales return windows ask of the sales rules beyond the document
// model: the customer, the goods entry, the pricing options and the lists their boxes offer.
// Every call tells its own refusals in message boxes.
class SalesController {
public:
    virtual ~SalesController() = default;

    // The lists of the head's drop-downs, as (code, name) pairs.
    struct Choice {
        QString code;
        QString name;
    };
    virtual QList<Choice> warehouses() = 0;
    virtual QList<Choice> employees() = 0;
    virtual QList<Choice> settlementMethods() = 0;

    // A document was opened: a new one gets the default customer and one empty line, a stored
    // one its price column and totals without touching its stored fields.
    virtual void opened(bool created) = 0;
    // Sets the customer as the window does it (picker, card dialog, option boxes).
    virtual void setCustomer(const QString& code) = 0;
    // Card number entered through the card dialog; empty otherwise.
    virtual void setMemberCard(const QString& cardNumber) = 0;
    // The customer's advance, receivable and payable balances; zero ones are empty.
    virtual std::array<QString, 3> balanceTexts() = 0;

    // The goods of one or more picker choices, each filling a line.
    virtual void fillPickedGoods(const QStringList& codes) = 0;
    // The barcode box's Enter: "+n" sets the quantity, a decimal the price, a short code the
    // settlement method, anything else looks goods up.
    virtual void barcodeEntered(const QString& text, bool priceEditable) = 0;
    // The warehouse of the head, empty when none.
    virtual QString warehouse() = 0;
    // The goods price column that prices new lines (PFJ, LSJ, HYJ or PRICE).
    virtual QString priceColumn() const = 0;

    // Options of the window that reprice the lines.
    virtual void setUseLastPrice(bool on) = 0;
    virtual void setAddUpSameGoods(bool on) = 0;
    virtual QString saleType() const = 0;
    virtual void setSaleType(const QString& saleType) = 0;
    // Whole-document discount typed through hot key 409.
    virtual void setWholeDiscount(const QString& text) = 0;
    // Copies the lines of an approved reference document: head table XDD_ZB or XSD_ZB.
    virtual void copyFromReference(const QString& headTable, const QString& number) = 0;
    // Totals recomputed without promotion refill (after another window changed the lines).
    virtual void recalculate() = 0;
};

}  // namespace documentwindows
