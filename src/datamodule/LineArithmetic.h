#pragma once

#include <QString>

namespace dm {

struct Session;

// The decimal places a document line is rounded to; list prices (PRICE), list-price totals (HJ)
// and purchase amounts always use 2.
struct LineDecimals {
    int price = 2;     // DJ
    int discount = 2;  // ZK
    int amount = 2;    // JE of sales lines

    static LineDecimals fromSession(const Session& session);
};

// Access to the fields of one document line by column name: SL, PRICE, ZK, DJ, JE, HJ, ZP (gift
// flag, sales lines only), SL_DH, YDSL and WDSL (order lines). A bound line may fire its field
// change events on every write, which is what the re-entry guard of RecalcLine is for.
class LineFields {
public:
    virtual ~LineFields() = default;
    // The field's value; 0 (false) when it is null or the line has no such field.
    virtual double number(const QString& field) const = 0;
    virtual bool flag(const QString& field) const = 0;
    virtual void setNumber(const QString& field, double value) = 0;
};

// A line held in memory, with every field of the line tables that the arithmetic uses.
struct LineRecord : LineFields {
    double SL = 0;
    double PRICE = 0;
    double ZK = 100;
    double DJ = 0;
    double JE = 0;
    double HJ = 0;
    bool ZP = false;
    double SL_DH = 0;
    double YDSL = 0;
    double WDSL = 0;

    double number(const QString& field) const override;
    bool flag(const QString& field) const override;
    void setNumber(const QString& field, double value) override;

private:
    double* slot(const QString& field);
};

// A discount of the whole document (or a partner's own, or a bundle component's) applied to the
// line: when the discount is not 0, DJ = discount x PRICE / 100 at the price decimals (0 keeps DJ);
// then JE and HJ follow. Purchase lines (purchase = true) round JE to 2 and price gift lines
// normally; on sales lines a gift line (ZP) gets JE = 0.
void CalcLineFromDiscount(LineFields& line, bool purchase, double discount,
                          const LineDecimals& decimals);

// After DJ was filled in: ZK = DJ / PRICE x 100 when PRICE is not 0; then JE and HJ follow.
void CalcLineFromPrice(LineFields& line, bool purchase, const LineDecimals& decimals);

// The field-change handler of line grids: brings the other fields in line with the one the user
// changed (PRICE, ZK, DJ, JE, SL_DH, or any other such as SL, which only recomputes JE and HJ).
// Does nothing while guard is false; clears it while writing and sets it again afterwards, so
// that the change events of the writes do not recurse. After a JE change neither JE nor HJ is
// recomputed. Out-of-range results become 0 with the message of RoundMoney.
void RecalcLine(const QString& changedField, LineFields& line, bool& guard, bool purchase,
                const LineDecimals& decimals);

}  // namespace dm
