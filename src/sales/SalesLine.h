#pragma once

#include "datamodule/LineArithmetic.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace sales {

// The price columns of the goods a sales line can be priced from.
inline constexpr const char* PriceColumnPFJ = "PFJ";
inline constexpr const char* PriceColumnLSJ = "LSJ";
inline constexpr const char* PriceColumnHYJ = "HYJ";
inline constexpr const char* PriceColumnPRICE = "PRICE";

// One goods row of BM_SP as the sales rules read it, with its stock in the document's warehouse
// when it was looked up with one (`SL`).
struct GoodsRow {
    QString BM;
    QString TM;
    QString MC;
    std::array<QString, 4> SX;  // SX01 .. SX04
    QString JLDW;
    QString JFGZ;
    QString HWBH;
    QString ZPCX;
    QString LB;
    double PRICE = 0;
    double PFJ = 0;
    double LSJ = 0;
    double HYJ = 0;
    double ZK_HY = 0;
    double JHJ = 0;
    bool KB_FLAG = false;
    bool JF_FLAG = false;
    bool ZP_FLAG = false;
    bool DZ_FLAG = false;
    std::optional<double> SL;

    // The price in a price column ("PFJ", "LSJ", "HYJ" or "PRICE"); 0 for another name.
    double price(const QString& column) const;
};

// One line of a sales document (XSD_MX and the lines of the documents that follow it), as plain
// values the windows copy to and from their line datasets.
struct SalesLine {
    QString SPBM;
    QString SPTM;
    QString SPMC;
    std::array<QString, 4> SX;  // SX01 .. SX04
    QString JLDW;
    QString JFGZ;
    QString HWBH;
    QString ZPCX;
    QString SSSP;  // the goods a generated gift or bundle component line belongs to
    double SL = 0;
    double PRICE = 0;
    double ZK = 100;
    double DJ = 0;
    double JE = 0;
    double HJ = 0;
    bool ZP = false;
    bool DZ = false;
    bool JF = false;
    bool KB = false;
    std::optional<double> ZKJE;  // empty on gift lines
    double CBJJ = 0;
    double XSCB = 0;
    double XSML = 0;

    bool hasGoods() const { return !SPBM.isEmpty(); }
    // Copies code, barcode, name, attributes, unit, points rule, shelf, promotion and list price
    // of the goods and its flags; quantity, prices and cost are left as they are.
    void takeGoods(const GoodsRow& goods);
};

using SalesLines = std::vector<SalesLine>;

// The line arithmetic of the data module (RecalcLine, CalcLineFromPrice, CalcLineFromDiscount)
// on a SalesLine.
class SalesLineFields : public dm::LineFields {
public:
    explicit SalesLineFields(SalesLine& line) : m_line(line) {}
    double number(const QString& field) const override;
    bool flag(const QString& field) const override;
    void setNumber(const QString& field, double value) override;

private:
    SalesLine& m_line;
};

}  // namespace sales
