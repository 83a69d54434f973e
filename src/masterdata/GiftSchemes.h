#pragma once

#include "masterdata/PriceConditions.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QDateTime>
#include <QString>

class QObject;

namespace db {
class Database;
class Dialect;
}  // namespace db

namespace dm {
class TFormDM;
}

namespace masterdata {

// The condition of the gift-promotion schemes in force at `moment` (an SQL expression): from the
// start of QSSJ to the end of JZSJ, that is up to midnight after it, and in use.
QString GiftSchemesInForceCondition(const db::Dialect& dialect, const QString& moment);
// Opens `query` on the schemes in force now (the database's time), or at `moment` when given.
void OpenGiftSchemesInForce(db::Database& database, data::Dataset& query,
                            const QDateTime& moment = {});

// "赠品促销方案[<code>]已不存在，…": a scheme chosen for goods that another program deleted or
// gave another code since.
QString GoneSchemeText(const QString& scheme);

// The rules of the scheme register "赠品促销方案": the schemes in use in batch mode, new schemes
// with their defaults, the gift goods and the save.
class GiftSchemeRegister {
public:
    // The two ticks of the promotion type: 单品 for LX '0', 组合 for LX '1'; ticking one sets LX.
    static constexpr const char* SingleItemTick = "LX_DP";
    static constexpr const char* CombinationTick = "LX_ZH";

    explicit GiftSchemeRegister(dm::TFormDM& module);

    data::Dataset& rows() { return m_rows; }
    void open();
    // A new scheme: the next code, type '0', both dates the work date, in use.
    bool addRow();
    // Deletes the current scheme unless goods or sales lines name it; the save asks again.
    bool removeCurrent();
    // The goods picker in single selection; the chosen goods becomes the gift with quantity 1.
    bool chooseGiftGoods(QObject* owner = nullptr);
    // "清空[&C]": after the question, empties the triggers, the free quantities and the gift.
    bool clearScheme();
    bool save();
    // "简拼[&J]": every listed scheme's JP from its name, written like a save.
    bool regenerateShortSpellings();
    bool mayClose() const;

private:
    static constexpr int ShortSpellingWidth = 50;

    SaveSteps saveSteps();
    QString removalProblem(const QString& code);
    void showType(data::Dataset& rows);
    void giftGoodsTyped(const QString& text);
    void takeGiftGoods(const data::Dataset& goods);
    void clearGiftGoods();

    dm::TFormDM& m_module;
    data::Dataset m_rows;
    GeneratedCodes m_generated;
    RemovedCodes m_removed;
    bool m_showingType = false;
};

// The rules of the assignment window "赠品促销管理": the goods of a category in, or not yet in,
// a scheme, moved in or out one by one or all at once.
class GiftSchemeAssignment {
public:
    enum Tab { SchemeGoods = 1, OtherGoods = 2 };

    explicit GiftSchemeAssignment(dm::TFormDM& module);

    data::Dataset& goods() { return m_goods; }
    // An empty scheme closes the list.
    void setScheme(const QString& code);
    void setCategory(const QString& code) { m_category = code; }
    void setTab(Tab tab) { m_tab = tab; }
    PriceConditions& conditions() { return m_conditions; }

    // "汇总[&H]": lists the goods; false (and nothing listed) without a scheme or a category.
    bool list();
    // Moves the current goods out of the scheme (tab 1) or into it (tab 2) after the question;
    // the statement runs at once and the row leaves the list. Goods are not put into a scheme
    // another program deleted or gave another code meanwhile (told, false).
    bool moveCurrent();
    // The same for every listed goods item, from the last to the first, after one question;
    // a refusal ends the walk.
    bool moveAll();

private:
    bool moveRow();

    dm::TFormDM& m_module;
    data::Dataset m_goods;
    QString m_scheme;
    QString m_category;
    Tab m_tab = SchemeGoods;
    PriceConditions m_conditions;
};

}  // namespace masterdata
