/*
 * Holds up to three price comparisons and turns them into SQL text with bound values; an index
 * into fields() picks the column and the slot number picks the operator.
 */
#include "masterdata/PriceConditions.h"

namespace masterdata {

QStringList PriceConditions::captions()
{
    return {QStringLiteral("定  价"),   QStringLiteral("进货价"),   QStringLiteral("批发价"),
            QStringLiteral("零售价"),   QStringLiteral("会员价"),   QStringLiteral("进货折扣"),
            QStringLiteral("批发折扣"), QStringLiteral("零售折扣"), QStringLiteral("会员折扣")};
}

// Runs parallel to captions(): a combo index chosen there is used here unchanged, so both lists
// must keep the same order.
QStringList PriceConditions::fields()
{
    return {QStringLiteral("PRICE"), QStringLiteral("JHJ"),   QStringLiteral("PFJ"),
            QStringLiteral("LSJ"),   QStringLiteral("HYJ"),   QStringLiteral("ZK_JH"),
            QStringLiteral("ZK_PF"), QStringLiteral("ZK_LS"), QStringLiteral("ZK_HY")};
}

void PriceConditions::set(int condition, int field, const QString& value)
{
    if (condition < 0 || condition >= int(m_conditions.size()))
        return;
    m_conditions[std::size_t(condition)] = {field, value.trimmed()};
}

void PriceConditions::append(QString& sql, QVariantList& params) const
{
    // Indexed by the slot in m_conditions, so set(1, 3, "50") adds " and LSJ>?" and binds 50.0.
    static const char* const operators[] = {"=", ">", "<"};
    const QStringList names = fields();
    for (std::size_t i = 0; i < m_conditions.size(); ++i) {
        const Condition& condition = m_conditions[i];
        bool number = false;
        const double value = condition.value.toDouble(&number);
        if (!number || condition.field < 0 || condition.field >= names.size())
            continue;
        sql += QStringLiteral(" and ") + names.at(condition.field) + QLatin1String(operators[i]) +
               QLatin1Char('?');
        params << value;
    }
}

}  // namespace masterdata
