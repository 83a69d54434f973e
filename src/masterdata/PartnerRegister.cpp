/*
 * Holds the BM_WLDW rows of one partner type in a batch dataset, from loading a page to saving it.
 * Changing the type or page first settles pending edits, and a refusal puts back the filter of the
 * rows still shown. Edits reach the database through save, which hands saveRegister the checks,
 * the generated codes and the removed rows gathered since the last load. The field rules are
 * attached once, after the first open, because the fields exist only then. m_type decides the
 * rights asked for, the defaults of new rows and the removal rule, so it must be set before any of
 * these run.
 */
#include "masterdata/PartnerRegister.h"

#include "datamodule/CodeGeneration.h"
#include "datamodule/CodeRename.h"
#include "datamodule/DatasetBinding.h"
#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

#include <tuple>

namespace masterdata {

namespace {
// The balance columns, which hookFields shows with two decimals and locks for everyone but
// administrators.
const QStringList balanceFields{"YUSYE", "YUFYE", "YINSYE", "YINFYE", "WLYE"};
}

PartnerRegister::PartnerRegister(dm::TFormDM& module)
    : m_module(module), m_partners(module.MainConnection), m_employees(module.MainConnection)
{
    m_partners.setUpdateTable(QStringLiteral("BM_WLDW"), {QStringLiteral("BM")});
    // Batch mode keeps edits in the dataset until a save, which is what settlePending and
    // cancelUpdates build on.
    m_partners.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

QString PartnerRegister::typeCaption(int type)
{
    switch (type) {
        case Supplier:
            return QStringLiteral("供货商");
        case Member:
            return QStringLiteral("VIP会员");
        default:
            return QStringLiteral("普通客户");
    }
}

void PartnerRegister::openEmployees()
{
    // Lists enabled employees only, so a partner that names a disabled one finds no match here.
    m_employees.setSql(QStringLiteral("select BM,MC from BM_YG where QY_FLAG='T' order by BM"));
    m_employees.open();
}

bool PartnerRegister::mayShow(int type) const
{
    if (type == Supplier)
        return !m_module.LacksOtherRight(nullptr, QStringLiteral("SEE_GHS"));
    if (type == Member)
        return !m_module.LacksOtherRight(nullptr, QStringLiteral("HY_SEE"));
    return true;
}

int PartnerRegister::firstType() const
{
    for (int type : {Supplier, Member})
        if (mayShow(type))
            return type;
    // Customers need no right, so there is a type to start on whatever the user may see.
    return Customer;
}

QStringList PartnerRegister::searchFields()
{
    // The order is part of a contract: pageCondition uses the position of an item here as the
    // index into its column list.
    return {QStringLiteral("全部"), QStringLiteral("编码"), QStringLiteral("名称"),
            QStringLiteral("地址"), QStringLiteral("电话"), QStringLiteral("手机"),
            QStringLiteral("传真"), QStringLiteral("简拼")};
}

void PartnerRegister::setFilter(const QString& fieldItem, const QString& text)
{
    m_filterField = fieldItem;
    m_filterText = text;
}

bool PartnerRegister::settlePending()
{
    if (!m_partners.isOpen() || !m_partners.hasChanges())
        return true;
    // save refuses members without this right, so offering it could not succeed and would block
    // every change of page. The edits are dropped instead and the caller goes on.
    if (m_type == Member && m_module.LacksOtherRight(nullptr, QStringLiteral("HY_BJ"))) {
        m_partners.cancelUpdates();
        return true;
    }
    return offerSave(m_partners, [this] { return save(); });
}

bool PartnerRegister::keepShownFilter()
{
    // setFilter has already replaced the filter by the time a load is refused. Without this, the
    // next load or recount would use a filter that the rows on screen do not match.
    std::tie(m_filterField, m_filterText) = m_shownFilter;
    return false;
}

bool PartnerRegister::selectType(int type)
{
    if (!settlePending())
        return keepShownFilter();
    // Changed only after settling, since a save of the old rows must run under the rights and
    // removal rule of their own type.
    m_type = type;
    return loadPage(1);
}

dm::SqlCondition PartnerRegister::pageCondition(KeysQuery& keys) const
{
    db::Database& database = m_module.MainConnection;
    dm::SqlCondition condition = dm::PartnerKindCondition(database.kind(), m_type);
    if (!m_filterText.isEmpty()) {
        // Runs parallel to searchFields, with an empty entry for "全部" at 0. "手机" is item 5 and
        // gives SJ; "全部" (0) or an unknown item (-1) searches all seven columns from BM to JP.
        static const QStringList columns{{}, "BM", "MC", "DZ", "DH", "SJ", "CZ", "JP"};
        const qsizetype index = searchFields().indexOf(m_filterField);
        const QStringList searched = index > 0 ? QStringList{columns[index]} : columns.mid(1);
        const db::TextCondition match =
            db::containsAny(database, QStringLiteral("BM_WLDW"), {}, searched, m_filterText, false);
        dm::AndCondition(condition, dm::TextSqlCondition(match));
        // keys.sql stays empty, so openPage passes just this hint on to db::textPage.
        keys.rows = match.rows;
    }
    return condition;
}

bool PartnerRegister::loadPage(int page)
{
    if (!settlePending())
        return keepShownFilter();
    // Read before openPage, which creates the fields: zero means that the dataset has never been
    // opened.
    const bool first = m_partners.fieldCount() == 0;
    db::Database& database = m_module.MainConnection;
    KeysQuery keys;
    const dm::SqlCondition condition = pageCondition(keys);
    // Pages by the condition (the kind's rows in code order through their own index); counted
    // as the picker counts.
    CountQuery count;
    count.rows = [&database, condition](std::function<qint64()>* later) {
        return dm::CountConditionRows(database, QStringLiteral("BM_WLDW"), condition,
                                      QStringLiteral("统计记录数"), later);
    };
    m_page.page = qMax(1, page);
    openPage(m_partners, QStringLiteral("BM_WLDW"), QStringLiteral("BM"), condition.text,
             condition.params, m_page, count, keys);
    m_shownFilter = {m_filterField, m_filterText};
    // Both records describe rows that the load has just replaced; kept, they would be applied to
    // the new page's save. They are cleared after openPage, so a load that throws leaves them in
    // place.
    m_generated.clear();
    m_removed.clear();
    if (first)
        hookOpenedRows();
    return true;
}

void PartnerRegister::hookOpenedRows()
{
    // The picker calls this after each load, so the flag keeps the setup to a single run.
    if (m_hooked)
        return;
    m_hooked = true;
    hookFields();
}

void PartnerRegister::hookFields()
{
    hookCodeEntry(m_partners.field("BM"), m_module.MainConnection, QStringLiteral("BM_WLDW"), 15);
    // Each change of the name rebuilds JP, cut to the 10 characters set as its width below. A
    // short spelling typed by hand is therefore replaced when the name changes afterwards.
    m_partners.field("MC").setOnChange([this](data::Field& field) {
        m_partners.field("JP").setAsString(
            dm::GetPinyinInitials(field.asString(), &m_module.MainConnection).left(10));
    });
    const QList<std::pair<const char*, const char*>> labels{{"BM", "编码"},
                                                            {"MC", "名称"},
                                                            {"DZ", "地址"},
                                                            {"DH", "电话"},
                                                            {"SJ", "手机"},
                                                            {"CZ", "传真"},
                                                            {"EMAIL", "邮箱"},
                                                            {"YUSYE", "往来余额|预收账款"},
                                                            {"YUFYE", "往来余额|预付账款"},
                                                            {"YINSYE", "往来余额|应收账款"},
                                                            {"YINFYE", "往来余额|应付账款"},
                                                            {"WLYE", "往来余额|合计"},
                                                            {"XYTS", "信用天数"},
                                                            {"XYJE", "信用金额"},
                                                            {"DJRQ", "登记日期"},
                                                            {"JP", "简拼"},
                                                            {"QY_FLAG", "启用"}};
    // Everything is hidden first and the labelled columns are shown again, so a column added to
    // the table stays hidden until it is listed above.
    for (int i = 0; i < m_partners.fieldCount(); ++i)
        m_partners.fieldAt(i).setVisible(false);
    for (const auto& [name, label] : labels) {
        if (data::Field* field = m_partners.findField(QString::fromLatin1(name))) {
            field->setDisplayLabel(QString::fromUtf8(label));
            field->setVisible(true);
        }
    }
    const bool administrator = m_module.session().isAdministrator();
    for (const QString& name : balanceFields) {
        data::Field& field = m_partners.field(name);
        field.setReadOnly(!administrator);
        field.setScale(2);
        field.setDisplayFormat(QStringLiteral("0.00"));
    }
    // The text sizes the window enforces; the edits of the detail tabs take them as their lengths.
    const QList<std::pair<const char*, int>> sizes{
        {"MC", 50},      {"DZ", 100},   {"DH", 50},  {"SJ", 50},   {"CZ", 50},
        {"EMAIL", 50},   {"SR", 10},    {"SFZ", 20}, {"DWZY", 50}, {"XQAH", 50},
        {"NSBH", 50},    {"LXR", 20},   {"LLR", 4},  {"KHYH", 50}, {"YHZH", 30},
        {"WEBSITE", 50}, {"ZYYW", 100}, {"BZ", 100}, {"JP", 10}};
    for (const auto& [name, size] : sizes)
        m_partners.field(QString::fromLatin1(name)).setWidth(size);
    m_partners.field("XYJE").setScale(2);
    m_partners.field("XYJE").setDisplayFormat(QStringLiteral("0.00"));
    m_partners.field("DJRQ").setDisplayFormat(QStringLiteral("yyyy/mm/dd"));
    dm::HookBCDSetText(m_partners, dm::decimalEntryHook());
}

MemberLevel PartnerRegister::topMemberLevel() const
{
    MemberLevel level;
    dm::GetTopMemberLevel(m_module.MainConnection, level.code, level.priceColumn, level.discount);
    return level;
}

void PartnerRegister::setImportMode(bool on)
{
    m_importMode = on;
    if (!on) {
        m_partners.setOnNewRecord({});
        return;
    }
    // Reads m_type when a row is created, not when the mode is switched on. addRow returns
    // straight after append in this mode, so these two values are the only defaults an imported
    // row gets from here.
    m_partners.setOnNewRecord([this](data::Dataset& partners) {
        partners.field("DWLX").setValue(m_type);
        partners.field("QY_FLAG").setAsString(QStringLiteral("T"));
    });
}

bool PartnerRegister::addRow()
{
    // Posts the row being edited before the move to the last row, whose code is read next.
    if (m_partners.isEditing())
        m_partners.post();
    if (m_importMode) {
        m_partners.append();
        return true;
    }
    QString candidate;
    // Pages are loaded in BM order, so the last row offers the highest code of the loaded page as
    // a starting point, unless rows were added since. An empty list passes on an empty candidate.
    if (!m_partners.isEmpty()) {
        m_partners.last();
        candidate = m_partners.field("BM").asString();
    }
    const QString code = nextPartnerCode(m_type, candidate);
    // Code and level are both looked up before append, so a lookup that throws leaves no
    // half-filled row behind.
    const MemberLevel level = m_type == Member ? topMemberLevel() : MemberLevel{};
    m_partners.append();
    m_partners.field("BM").setAsString(code);
    // Must follow the setting of BM, so that the row is remembered together with its generated
    // code; saveSteps later passes this record on with nextCode.
    m_generated.remember(m_partners);
    // Members take code, price column and discount from the top level, customers the fixed 100 and
    // "零售价"; suppliers get neither.
    if (m_type == Member) {
        m_partners.field("HYJB").setAsString(level.code);
        m_partners.field("SYJG").setAsString(level.priceColumn);
        m_partners.field("SYZK").setValue(level.discount);
    } else if (m_type == Customer) {
        m_partners.field("SYZK").setValue(100.0);
        m_partners.field("SYJG").setAsString(QStringLiteral("零售价"));
    }
    m_partners.field("DWLX").setValue(m_type);
    m_partners.field("XYTS").setValue(360);
    // The date comes from the session's work date, not the clock. Qt turns the null QTime into
    // midnight when the date is valid.
    m_partners.field("DJRQ").setValue(QDateTime(m_module.session().WorkDate, QTime()));
    m_partners.field("QY_FLAG").setAsString(QStringLiteral("T"));
    return true;
}

bool PartnerRegister::removeCurrent()
{
    if (m_partners.isEmpty())
        return false;
    // A member row without a stored code was never saved, so it can be taken out without the
    // delete right; the right is asked for only when a stored member would go.
    if (m_type == Member && !dm::StoredCode(m_partners).isEmpty() &&
        m_module.LacksOtherRight(&m_partners, QStringLiteral("HY_Delete")))
        return false;
    return removeRow(m_partners, m_removed,
                     [this](const QString& code) { return removalProblem(code); });
}

QString PartnerRegister::removalProblem(const QString& code)
{
    // A member goes with the right alone.
    if (m_type == Member)
        return {};
    // Customers' own goods codes and the goods' last supplier name partners too.
    return codeInUseProblem(
        m_module.MainConnection,
        {QStringLiteral("DWBM"), QStringLiteral("KHBM"), QStringLiteral("GHSBM")}, code,
        QStringLiteral("往来单位"));
}

QString PartnerRegister::nextPartnerCode(int type, const QString& candidate)
{
    QString code = candidate;
    // GetNextCode works on `code` in place: it goes in as the candidate and comes back as the code
    // to use.
    dm::GetNextCode(m_module.MainConnection, code, QString::number(type), QStringLiteral("0001"),
                    QStringLiteral("dwlx"), QStringLiteral("BM_WLDW"));
    return code;
}

SaveSteps PartnerRegister::saveSteps()
{
    SaveSteps steps;
    // A text returned here is the problem to report; an empty string lets the row pass.
    steps.check = [](data::Dataset& rows) {
        return rows.field("BM").asString().isEmpty() ? QStringLiteral("当前行的[编码]还没有填呢！")
                                                     : QString();
    };
    steps.generated = &m_generated;
    steps.nextCode = [this](data::Dataset& rows, const QString& candidate) {
        // Uses the type stored in the row rather than m_type, so the code belongs to the row being
        // saved.
        return nextPartnerCode(rows.field("DWLX").asInt(), candidate);
    };
    steps.removed = &m_removed;
    // The same check as in removeCurrent, so that deleting a row and saving the deletion follow
    // one rule.
    steps.removalProblem = [this](const QString& code) { return removalProblem(code); };
    return steps;
}

bool PartnerRegister::save(bool announce)
{
    // Only members need a right to be saved; it is tested before any step runs, so a refusal
    // leaves the pending edits untouched.
    if (m_type == Member && m_module.LacksOtherRight(&m_partners, QStringLiteral("HY_BJ")))
        return false;
    SaveSteps steps = saveSteps();
    // Clearing the success text is all that sets a silent save apart; its checks and steps are the
    // same.
    if (!announce)
        steps.success.clear();
    if (!saveRegister(m_partners, steps))
        return false;
    if (m_page.pageSize > 0) {
        // Rows added or deleted change the count of the list.
        KeysQuery keys;
        // Built from the current filter, which matches the rows shown because a refused load
        // restores it. The key hints filled in alongside are not needed for counting.
        const dm::SqlCondition condition = pageCondition(keys);
        countAfterSave(m_page, m_module.MainConnection, QStringLiteral("BM_WLDW"), condition);
    }
    return true;
}

bool PartnerRegister::regenerateShortSpellings()
{
    if (!m_partners.isOpen() ||
        (m_type == Member && m_module.LacksOtherRight(&m_partners, QStringLiteral("HY_BJ"))))
        return false;
    // The limit of 10 matches the width of JP and the cut made when a name changes.
    return masterdata::regenerateShortSpellings(m_partners, saveSteps(), 10);
}

bool PartnerRegister::mayClose() const
{
    return masterdata::mayClose(m_partners);
}

QString PartnerRegister::footerText() const
{
    // Counts the loaded rows, so a paged list shows the size of the page here and not the total of
    // the condition.
    return QStringLiteral("合计(记录:%1)").arg(m_partners.recordCount());
}

double PartnerRegister::balanceSum(const QString& field) const
{
    const int index = m_partners.field(field).index();
    double sum = 0;
    // Adds up the loaded rows only: with 50 rows a page and 120 partners, the sum on page 1 covers
    // 50 of them. Rows are read by number, so the loop does not depend on the current row.
    for (int row = 0; row < m_partners.recordCount(); ++row)
        sum += m_partners.valueAt(row, index).toDouble();
    return sum;
}

}  // namespace masterdata
