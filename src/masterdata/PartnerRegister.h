#pragma once

#include "datamodule/Rights.h"
#include "masterdata/PagedQuery.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The member level a new member starts with: the level with the largest discount (the lower
// code on a tie), or no level with "吊牌价" and 100 when none is defined.
struct MemberLevel {
    QString code;
    QString priceColumn = QStringLiteral("吊牌价");
    double discount = 100;
};

// The rules of the trading-partner register over one page of one partner type of BM_WLDW in
// batch mode: type choice by rights, filters, generated codes and defaults of new partners,
// short spellings, the save and the delete checks.
class PartnerRegister {
public:
    enum Type { Supplier = 1, Member = 2, Customer = 3 };

    explicit PartnerRegister(dm::TFormDM& module);

    data::Dataset& partners() { return m_partners; }
    PageState& pageState() { return m_page; }
    int type() const { return m_type; }
    static QString typeCaption(int type);
    // The caption of the type's detail tab: "<type caption>详细信息".
    static QString detailsCaption(int type)
    {
        return typeCaption(type) + QStringLiteral("详细信息");
    }

    // The employees in use, offered by name for the shop's contact LLR, which keeps the code.
    data::Dataset& employees() { return m_employees; }
    void openEmployees();

    // Suppliers need the right SEE_GHS and members HY_SEE (checked silently).
    bool mayShow(int type) const;
    // The first type the operator may see.
    int firstType() const;
    // The filter-field list: 全部, 编码, 名称, 地址, 电话, 手机, 传真, 简拼.
    static QStringList searchFields();
    void setFilter(const QString& fieldItem, const QString& text);

    // Shows page 1 of a type; pending changes are offered for saving first (members' changes only
    // to an operator with HY_BJ; they are dropped otherwise).
    bool selectType(int type);
    bool loadPage(int page);

    // For a window that opens its own pages in partners() (the partner picker): the type new
    // rows get, without loading; the entry rules, hooked once after the rows first opened; and
    // the question on pending changes before other rows are shown (false: a wanted save failed).
    void setType(int type) { m_type = type; }
    void hookOpenedRows();
    bool settlePending();

    bool addRow();
    bool removeCurrent();
    // Without `announce` a success shows nothing. A saved page of a paged list counts its rows
    // again.
    bool save(bool announce = true);
    // "简拼": the short spelling of every name of the page, written with the right and the
    // checks of the save.
    bool regenerateShortSpellings();
    bool mayClose() const;

    // The footer of the name column and the sums of the five balances of the page.
    QString footerText() const;
    double balanceSum(const QString& field) const;

    MemberLevel topMemberLevel() const;

    // Import mode: new rows only get the type and the in-use flag, however they are appended
    // (the Excel import appends to partners() itself).
    void setImportMode(bool on);

private:
    // After a load refused for a failed save: the filter of the rows shown.
    bool keepShownFilter();
    // The condition of the page's rows; `keys` gets how the rows of a typed text are read best.
    dm::SqlCondition pageCondition(KeysQuery& keys) const;
    QString nextPartnerCode(int type, const QString& candidate);
    // The checks and steps every write of the page goes through.
    SaveSteps saveSteps();
    QString removalProblem(const QString& code);
    void hookFields();

    dm::TFormDM& m_module;
    data::Dataset m_partners;
    GeneratedCodes m_generated;  // codes proposed for new rows
    RemovedCodes m_removed;      // codes of the rows deleted in the grid
    data::Dataset m_employees;
    PageState m_page;
    int m_type = Customer;
    QString m_filterField;
    QString m_filterText;
    std::pair<QString, QString> m_shownFilter;  // the filter of the rows shown
    bool m_importMode = false;
    bool m_hooked = false;
};

}  // namespace masterdata
