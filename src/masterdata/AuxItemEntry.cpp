/*
 * Turns a kind code into a table and a display word, then finds one entry of that table, either by
 * a typed code or through a picker. The constructor fixes the kind, and lookUp() and pick() both
 * put their result into the same code and name. They differ on failure: lookUp() leaves both
 * empty, pick() keeps what was there.
 */
#include "masterdata/AuxItemEntry.h"

#include "datamodule/Choosers.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

// The kind is compared in upper case, so "ck" works like "CK".
AuxItemEntry::AuxItemEntry(dm::TFormDM& module, const QString& kind)
    : m_module(module), m_kind(kind.toUpper())
{
    if (m_kind == QLatin1String("CK")) {
        m_word = QStringLiteral("仓库");
        m_table = QStringLiteral("BM_CK");
    } else if (m_kind == QLatin1String("BM")) {
        m_word = QStringLiteral("部门");
        m_table = QStringLiteral("BM_BM");
    } else if (m_kind == QLatin1String("YG")) {
        m_word = QStringLiteral("员工");
        m_table = QStringLiteral("BM_YG");
    } else {
        // Any other kind, an empty one included, becomes a partner. The kind is overwritten too,
        // so later tests see a known value.
        m_kind = QStringLiteral("DW");
        m_word = QStringLiteral("往来单位");
        m_table = QStringLiteral("BM_WLDW");
    }
}

bool AuxItemEntry::lookUp(const QString& code, bool tell)
{
    // Cleared before the query, so an empty or unknown code cannot leave the previous entry
    // behind.
    m_code.clear();
    m_name.clear();
    if (code.isEmpty())
        return false;
    // The table name is one of the four set in the constructor; the typed code is bound as a
    // parameter.
    QSqlQuery query =
        m_module.MainConnection.exec(QStringLiteral("select BM,MC from %1 where BM=?").arg(m_table),
                                     {code}, QStringLiteral("读取辅助核算项目"));
    if (!query.next()) {
        if (tell)
            ui::warn(QStringLiteral("无符合条件的%1！").arg(m_word));
        return false;
    }
    m_code = query.value(0).toString();
    m_name = query.value(1).toString();
    return true;
}

bool AuxItemEntry::pick()
{
    // The picker fills local variables, so cancelling keeps the earlier code and name.
    QString code;
    QString name;
    bool chosen = false;
    if (m_kind == QLatin1String("CK"))
        chosen = dm::ChooseWarehouse(code, name);
    else if (m_kind == QLatin1String("BM"))
        chosen = dm::ChooseCode(code, name, m_word, {}, m_table);
    else if (m_kind == QLatin1String("YG"))
        chosen = dm::ChooseEmployee(code, name, m_word, {}, {});
    else
        chosen = dm::ChoosePartner(code, name, QStringLiteral("GHS"));
    if (!chosen)
        return false;
    m_code = code;
    m_name = name;
    return true;
}

}  // namespace masterdata
