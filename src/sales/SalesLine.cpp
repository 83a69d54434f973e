/*
 * Gives the sales rules access to prices and line fields by column name, ignoring case, and copies
 * goods onto lines. SalesLineFields lets the data module's arithmetic read and write a SalesLine
 * in place, through one table of member pointers that number and setNumber share.
 */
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
    // Overwrites the line's gift flag too, so code that makes a gift line sets ZP after this call.
    ZP = goods.ZP_FLAG;
    DZ = goods.DZ_FLAG;
}

namespace {

// The fields of the line arithmetic.
double* arithmeticSlot(SalesLine& line, const QString& field)
{
    struct Entry {
        const char* name;
        double SalesLine::*member;
    };
    // A field missing here reads as 0 and drops what is written to it, without an error.
    static constexpr Entry entries[] = {{"SL", &SalesLine::SL}, {"PRICE", &SalesLine::PRICE},
                                        {"ZK", &SalesLine::ZK}, {"DJ", &SalesLine::DJ},
                                        {"JE", &SalesLine::JE}, {"HJ", &SalesLine::HJ}};
    for (const Entry& entry : entries)
        if (is(field, entry.name))
            return &(line.*entry.member);
    return nullptr;
}

}  // namespace

double SalesLineFields::number(const QString& field) const
{
    const double* value = arithmeticSlot(m_line, field);
    return value ? *value : 0.0;
}

bool SalesLineFields::flag(const QString& field) const
{
    // ZP is the one flag answered here; another name gives false whatever the line holds.
    return is(field, "ZP") && m_line.ZP;
}

void SalesLineFields::setNumber(const QString& field, double value)
{
    if (double* target = arithmeticSlot(m_line, field))
        *target = value;
}

}  // namespace sales
