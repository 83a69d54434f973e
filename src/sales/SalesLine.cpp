#include "sales/SalesLine.h"

namespace sales {

namespace {

bool is(const QString& field, const char* name)
{
    return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

double GoodsRow::price(const QString& column) const
{
    if (is(column, PriceColumnPFJ))
        return PFJ;
    if (is(column, PriceColumnLSJ))
        return LSJ;
    if (is(column, PriceColumnHYJ))
        return HYJ;
    if (is(column, PriceColumnPRICE))
        return PRICE;
    return 0;
}

void SalesLine::takeGoods(const GoodsRow& goods)
{
    SPBM = goods.BM;
    SPTM = goods.TM;
    SPMC = goods.MC;
    SX = goods.SX;
    JLDW = goods.JLDW;
    JFGZ = goods.JFGZ;
    HWBH = goods.HWBH;
    ZPCX = goods.ZPCX;
    PRICE = goods.PRICE;
    KB = goods.KB_FLAG;
    JF = goods.JF_FLAG;
    ZP = goods.ZP_FLAG;
    DZ = goods.DZ_FLAG;
}

double SalesLineFields::number(const QString& field) const
{
    if (is(field, "SL"))
        return m_line.SL;
    if (is(field, "PRICE"))
        return m_line.PRICE;
    if (is(field, "ZK"))
        return m_line.ZK;
    if (is(field, "DJ"))
        return m_line.DJ;
    if (is(field, "JE"))
        return m_line.JE;
    if (is(field, "HJ"))
        return m_line.HJ;
    return 0;
}

bool SalesLineFields::flag(const QString& field) const
{
    return is(field, "ZP") && m_line.ZP;
}

void SalesLineFields::setNumber(const QString& field, double value)
{
    if (is(field, "SL"))
        m_line.SL = value;
    else if (is(field, "PRICE"))
        m_line.PRICE = value;
    else if (is(field, "ZK"))
        m_line.ZK = value;
    else if (is(field, "DJ"))
        m_line.DJ = value;
    else if (is(field, "JE"))
        m_line.JE = value;
    else if (is(field, "HJ"))
        m_line.HJ = value;
}

}  // namespace sales
