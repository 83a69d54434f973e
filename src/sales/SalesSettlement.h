#pragma once

#include "sales/Decimal.h"

#include <QString>

#include <optional>
#include <vector>

namespace sales {

// Settlement-method types of BM_JSFS.LX.
inline constexpr int CashMethod = 0;
inline constexpr int StoredValueMethod = 2;

// An active settlement method of BM_JSFS.
struct SettlementMethod {
    QString BM;
    QString MC;
    QString KM1BM;
    QString KM2BM;
    QString KM3BM;
    QString KMBM;
    QString KMQC;
    int LX = CashMethod;
};

// One settlement row of a document (XSD_JS): the method's values and the amount settled by it.
struct SettlementRow {
    SettlementMethod method;
    Decimal JSJE;
};

// The open-amount and settlement fields of a sales slip head and its settlement rows.
struct SlipSettlement {
    Decimal ZJE;
    Decimal TJE;
    Decimal YJS;
    Decimal XJS;
    Decimal EJS;
    std::optional<Decimal> WJS;
    Decimal SK;
    std::optional<Decimal> ZL;
    QString JSFSBM;
    QString JSFSMC;
    int JSFSLX = CashMethod;
    std::vector<SettlementRow> rows;
};

// The active settlement methods in code order, and the session's default one.
struct SettlementMethods {
    std::vector<SettlementMethod> methods;
    QString defaultMethod;  // DefaultSettlementMethod

    const SettlementMethod* find(const QString& code) const;
    // The first active method of a type.
    const SettlementMethod* firstOfType(int type) const;
};

// The settlement rules of a sales slip that is not approved.
class SalesSettlement {
public:
    SalesSettlement(SlipSettlement& slip, const SettlementMethods& methods)
        : m_slip(slip), m_methods(methods)
    {
    }

    // ZJE or TJE changed: YJS := ZJE - TJE; when that changed the received amount goes back
    // to 0 (and with it XJS, EJS and the change), else XJS, EJS 0 and WJS YJS.
    void totalsChanged(const Decimal& ZJE, const Decimal& TJE);
    // SK typed: refused with "使用当前结算方式时,[收款金额]不能大于[应收金额]！" when the method is
    // not cash and the amount exceeds YJS; otherwise stored with its consequences. True when
    // stored.
    bool receive(const Decimal& amount);
    // SK changed: the settlement row takes SK, XJS/EJS the part up to YJS, the rest is the
    // change ZL, which comes off the cash row.
    void receivedChanged();
    // A settlement method chosen: its one settlement row, then the received amount again (cut
    // to YJS for a method other than cash). False for an unknown code.
    bool chooseMethod(const QString& code);

private:
    void changeTaken();

    SlipSettlement& m_slip;
    const SettlementMethods& m_methods;
};

}  // namespace sales
