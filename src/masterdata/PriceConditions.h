#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

namespace masterdata {

// The three summary conditions 等于, 大于, 小于 of the price lists: a price or discount field
// and a value box each.
class PriceConditions {
public:
    // The combo items, 定  价 to 会员折扣, and the fields they stand for.
    static QStringList captions();
    static QStringList fields();

    // `condition` 0 (等于), 1 (大于) or 2 (小于); `field` an index of fields().
    void set(int condition, int field, const QString& value);
    // One "and <field><op>?" line for each condition whose value is a number (any other text is
    // ignored), the number bound as a parameter.
    void append(QString& sql, QVariantList& params) const;

private:
    struct Condition {
        int field = 0;
        QString value;
    };
    std::array<Condition, 3> m_conditions{};
};

}  // namespace masterdata
