/*
 * Keeps the money fields of a slip head and its settlement rows in step. A new total, a typed
 * amount or a chosen method changes the SlipSettlement in place. Where the received amount is
 * affected, receivedChanged splits it into the settled part and either an open rest or change, and
 * the change then comes off the cash row.
 */
#include "sales/SalesSettlement.h"

#include "platform/prompts/Prompter.h"

namespace sales {

const SettlementMethod* SettlementMethods::find(const QString& code) const
{
    for (const SettlementMethod& method : methods)
        if (method.BM.compare(code, Qt::CaseInsensitive) == 0)
            return &method;
    return nullptr;
}

const SettlementMethod* SettlementMethods::firstOfType(int type) const
{
    for (const SettlementMethod& method : methods)
        if (method.LX == type)
            return &method;
    return nullptr;
}

void SalesSettlement::totalsChanged(const Decimal& ZJE, const Decimal& TJE)
{
    m_slip.ZJE = ZJE;
    m_slip.TJE = TJE;
    const Decimal due = ZJE - TJE;
    // An unchanged difference keeps the received amount: 100 - 10 and 110 - 20 both leave 90 due.
    if (due == m_slip.YJS)
        return;
    m_slip.YJS = due;
    if (!m_slip.SK.isZero()) {
        m_slip.SK = Decimal();
        receivedChanged();
        return;
    }
    m_slip.XJS = Decimal();
    m_slip.EJS = Decimal();
    m_slip.WJS = m_slip.YJS;
}

bool SalesSettlement::receive(const Decimal& amount)
{
    if (m_slip.JSFSLX != CashMethod && amount > m_slip.YJS) {
        ui::warn(QStringLiteral("使用当前结算方式时,[收款金额]不能大于[应收金额]！"));
        return false;
    }
    m_slip.SK = amount;
    receivedChanged();
    return true;
}

void SalesSettlement::receivedChanged()
{
    for (SettlementRow& row : m_slip.rows)
        row.JSJE = Decimal();
    if (!m_slip.rows.empty())
        m_slip.rows.front().JSJE = m_slip.SK;
    // Afterwards either WJS or ZL holds a value, not both; an exact payment gives WJS 0 and no ZL.
    if (m_slip.YJS >= m_slip.SK) {
        m_slip.XJS = m_slip.SK;
        m_slip.EJS = m_slip.SK;
        m_slip.WJS = m_slip.YJS - m_slip.SK;
        m_slip.ZL.reset();
        return;
    }
    // With YJS 80 and SK 100, 80 is settled, ZL is 20 and WJS is empty; changeTaken then brings
    // the cash row from 100 to 80.
    m_slip.XJS = m_slip.YJS;
    m_slip.EJS = m_slip.YJS;
    m_slip.ZL = m_slip.SK - m_slip.YJS;
    m_slip.WJS.reset();
    changeTaken();
}

void SalesSettlement::changeTaken()
{
    if (!m_slip.ZL || m_slip.ZL->isZero())
        return;
    // The change is given in cash: it comes off the cash row.
    const SettlementMethod* cash = nullptr;
    if (m_slip.JSFSLX == CashMethod)
        cash = m_methods.find(m_slip.JSFSBM);
    // The slip's own method comes first, then the default if it is cash, then the first cash
    // method in the list.
    if (!cash) {
        cash = m_methods.find(m_methods.defaultMethod);
        if (cash && cash->LX != CashMethod)
            cash = nullptr;
    }
    if (!cash)
        cash = m_methods.firstOfType(CashMethod);
    if (!cash)
        return;
    for (SettlementRow& row : m_slip.rows) {
        if (row.method.BM.compare(cash->BM, Qt::CaseInsensitive) == 0) {
            row.JSJE -= *m_slip.ZL;
            return;
        }
    }
}

bool SalesSettlement::chooseMethod(const QString& code)
{
    const SettlementMethod* method = m_methods.find(code);
    if (!method)
        return false;
    // Taken from the method found, not from `code`, whose upper and lower case may differ.
    m_slip.JSFSBM = method->BM;
    m_slip.JSFSMC = method->MC;
    m_slip.JSFSLX = method->LX;
    m_slip.rows.clear();
    m_slip.rows.push_back({*method, Decimal()});
    // Only cash gives change: any other method takes at most the amount due.
    if (method->LX != CashMethod && m_slip.SK > m_slip.YJS)
        m_slip.SK = m_slip.YJS;
    receivedChanged();
    return true;
}

}  // namespace sales
