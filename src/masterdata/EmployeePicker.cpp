/*
 * Loads the employees in use into a read-only list, optionally narrowed by warehouse, from which
 * one is taken. open() runs the query, setFilter() then narrows the loaded rows without a new one,
 * and choose() reads the current row.
 */
#include "masterdata/EmployeePicker.h"

#include "masterdata/CodePicker.h"
#include "platform/db/LikePattern.h"

namespace masterdata {

EmployeePicker::EmployeePicker(db::Database& database) : m_rows(database)
{
    m_rows.setReadOnly(true);
}

QStringList EmployeePicker::searchFields()
{
    return {QStringLiteral("全部"), QStringLiteral("编码"), QStringLiteral("名称"),
            QStringLiteral("登录名称")};
}

void EmployeePicker::open(const QString& warehouse)
{
    QString sql = QStringLiteral("select * from BM_YG where QY_FLAG=?");
    QVariantList params{QStringLiteral("T")};
    if (!warehouse.isEmpty()) {
        // The prefix pattern also takes longer codes: 01 finds employees of 01 and 0102, besides
        // those with no default warehouse.
        sql += QStringLiteral(" and (") + db::likeEscaped(QStringLiteral("MRCK")) +
               QStringLiteral(" or MRCK='' or MRCK is null)");
        params << db::prefixPattern(warehouse);
    }
    m_rows.setSql(sql + QStringLiteral(" order by BM"), params);
    m_rows.open();
    m_rows.field("BM").setDisplayLabel(QStringLiteral("编码"));
    m_rows.field("MC").setDisplayLabel(QStringLiteral("名称"));
    m_rows.field("DLMC").setDisplayLabel(QStringLiteral("登录名称"));
}

void EmployeePicker::setFilter(const QString& item, const QString& text)
{
    // The columns must keep the order of searchFields() after 全部, because they are paired by
    // position.
    setLocalFilter(m_rows, searchFields(),
                   {{QStringLiteral("BM")}, {QStringLiteral("MC")}, {QStringLiteral("DLMC")}}, item,
                   text);
}

bool EmployeePicker::choose(QString& code, QString& name) const
{
    return currentCodeAndName(m_rows, QStringLiteral("BM_YG"), code, name);
}

}  // namespace masterdata
