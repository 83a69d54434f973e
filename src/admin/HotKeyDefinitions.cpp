/*
 * Reads the hot keys into m_rows, collects changes in m_edited and writes them back in one
 * transaction. m_read keeps each row as last read or saved, which lets save notice that someone
 * else changed it. After altering a row's modifiers or key, changed must be called, as it rebuilds
 * the derived fields and marks the row for saving. Edits outlive a further open, so another range
 * can be shown without losing them.
 */
#include "admin/HotKeyDefinitions.h"

#include "datamodule/HotKeys.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace admin {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

}  // namespace

std::vector<HotKeyDefinitions::Range> HotKeyDefinitions::ranges(const QString& windowCode) const
{
    std::vector<Range> list{{0, QStringLiteral("%"), QStringLiteral("全部")},
                            {2, QStringLiteral("QCKCD"), QStringLiteral("期初库存单")},
                            {3, QStringLiteral("QCWLD"), QStringLiteral("期初往来单")},
                            {4, QStringLiteral("QCKMD"), QStringLiteral("期初科目单")}};
    QSqlQuery types = m_module.MainConnection.exec(
        QStringLiteral("select ID,ShortName,FullName,Attribute from GG_PZ where ID<80"), {},
        QStringLiteral("读取单据类型"));
    while (types.next())
        list.push_back({types.value(0).toInt(), types.value(1).toString(),
                        types.value(2).toString() + types.value(3).toString()});
    // The fixed entries were added first, and a stable sort keeps them ahead of a document type
    // with the same ID.
    std::stable_sort(list.begin(), list.end(),
                     [](const Range& a, const Range& b) { return a.ID < b.ID; });
    // For this window the entry CLD carries the window's own code, so choosing it makes open
    // search for "CLD_POS," and not "CLD,".
    if (windowCode == QLatin1String("CLD_POS"))
        for (Range& range : list)
            if (range.code == QLatin1String("CLD"))
                range.code = windowCode;
    return list;
}

void HotKeyDefinitions::fillDataset(data::Dataset& table) const
{
    table.addField(QStringLiteral("XH"), data::FieldKind::Integer)
        .setDisplayLabel(QStringLiteral("序号"));
    table.addField(QStringLiteral("ITEM"), data::FieldKind::Text, 100)
        .setDisplayLabel(QStringLiteral("命令"));
    table.addField(QStringLiteral("KEY_LIST"), data::FieldKind::Text, 50)
        .setDisplayLabel(QStringLiteral("热键"));
    table.addField(QStringLiteral("RANGE"), data::FieldKind::Text, 255)
        .setDisplayLabel(QStringLiteral("适用范围"));
    table.createDataset();
    // Values go in by position and must follow the order in which the fields were added above.
    for (const Row& row : m_rows)
        table.appendRecord({row.XH, row.ITEM, row.KEY_LIST, row.RANGE});
    table.first();
}

void HotKeyDefinitions::open(const QString& range)
{
    db::Database& db = m_module.MainConnection;
    // changed takes key names from this map, so open has to run before it.
    m_keyNames.clear();
    QSqlQuery keys =
        db.exec(QStringLiteral("select KEY_VALUE,KEY_NAME from GG_KEY_LIST order by XH"), {},
                QStringLiteral("读取键名"));
    while (keys.next())
        m_keyNames.emplace(keys.value(0).toInt(), keys.value(1).toString());

    QString sql = QStringLiteral(
        "select XH,ITEM,CTRL,ALT,SHIFT,MOD_VALUE,KEY_VALUE,KEY_LIST,RANGE from GG_KEY_HOT");
    QVariantList params;
    // RANGE is searched as a list of codes, each followed by a comma. The comma in the pattern
    // keeps a code from matching a longer one that starts with it: "%CLD,%" does not find
    // "CLD_POS,".
    if (range != QLatin1String("%")) {
        sql += QStringLiteral(" where RANGE like ?");
        params << QStringLiteral("%") + range + QStringLiteral(",%");
    }
    QSqlQuery rows =
        db.exec(sql + QStringLiteral(" order by XH"), params, QStringLiteral("读取热键"));
    m_rows.clear();
    while (rows.next()) {
        Row row;
        row.XH = rows.value(0).toInt();
        row.ITEM = rows.value(1).toString();
        // Anything but "T", null included, counts as off; the coalesce calls in save treat null
        // the same way.
        row.CTRL = rows.value(2).toString() == QLatin1String("T");
        row.ALT = rows.value(3).toString() == QLatin1String("T");
        row.SHIFT = rows.value(4).toString() == QLatin1String("T");
        row.MOD_VALUE = rows.value(5).toInt();
        row.KEY_VALUE = rows.value(6).toInt();
        row.KEY_LIST = rows.value(7).toString();
        row.RANGE = rows.value(8).toString();
        // An unsaved edit takes the place of the row just fetched. m_read is deliberately not
        // refreshed for it, so save still compares with the values the edit started from.
        const auto edited = m_edited.find(row.XH);
        if (edited != m_edited.end()) {
            m_rows.push_back(edited->second);
            continue;
        }
        m_read[row.XH] = row;
        m_rows.push_back(std::move(row));
    }
}

void HotKeyDefinitions::changed(std::size_t index)
{
    Row& row = m_rows.at(index);
    // Recomputed from the three flags at each call, so it cannot drift from them.
    row.MOD_VALUE = (row.CTRL ? dm::CtrlValue : 0) + (row.ALT ? dm::AltValue : 0) +
                    (row.SHIFT ? dm::ShiftValue : 0);
    row.KEY_LIST.clear();
    // Key value 0 means no key: the text stays empty even with modifiers set. With Ctrl and Shift
    // on and a key named F5 it becomes "Ctrl+Shift+F5".
    if (row.KEY_VALUE != 0) {
        if (row.CTRL)
            row.KEY_LIST += QStringLiteral("Ctrl+");
        if (row.ALT)
            row.KEY_LIST += QStringLiteral("Alt+");
        if (row.SHIFT)
            row.KEY_LIST += QStringLiteral("Shift+");
        const auto name = m_keyNames.find(row.KEY_VALUE);
        row.KEY_LIST += name != m_keyNames.end() ? name->second : QString();
    }
    // Keyed by XH, so repeated edits of a row end in a single update with its latest state.
    m_edited[row.XH] = row;
}

bool HotKeyDefinitions::save(const QObject* owner)
{
    if (!m_rightChecked) {
        // A refusal is not remembered, so the next save asks again; once granted, the right is not
        // checked a second time.
        if (m_module.LacksOtherRight(owner, QStringLiteral("SetupHotKey")))
            return false;
        m_rightChecked = true;
    }
    db::Database& db = m_module.MainConnection;
    try {
        db::Transaction transaction(db);
        for (const auto& [number, row] : m_edited) {
            const Row& read = m_read.at(number);
            // The where clause repeats the values as read. If the row was read with CTRL off and
            // another user has since turned it on, no row matches and 0 is returned. coalesce lets
            // a stored null match the "F" or 0 it was read as.
            const int written = db.execute(
                QStringLiteral("update GG_KEY_HOT set CTRL=?,ALT=?,SHIFT=?,MOD_VALUE=?,"
                               "KEY_VALUE=?,KEY_LIST=? where XH=? and coalesce(CTRL,'F')=? and "
                               "coalesce(ALT,'F')=? and coalesce(SHIFT,'F')=? and "
                               "coalesce(KEY_VALUE,0)=?"),
                {flag(row.CTRL), flag(row.ALT), flag(row.SHIFT), row.MOD_VALUE, row.KEY_VALUE,
                 row.KEY_LIST, number, flag(read.CTRL), flag(read.ALT), flag(read.SHIFT),
                 read.KEY_VALUE},
                QStringLiteral("保存热键"));
            // Thrown before the commit, so one conflicting row stops the whole batch. m_edited is
            // left as it was, and the edits remain in memory.
            if (written != 1)
                throw db::Refusal(
                    QStringLiteral("记录[%1]已被其他用户修改或删除，请重新读取后再修改！")
                        .arg(number));
        }
        transaction.commit();
    } catch (...) {
        ui::showFailure(QStringLiteral("保存"),
                        ui::failureReason(std::current_exception(), QStringLiteral("保存热键")));
        return false;
    }
    // The saved values become the new comparison basis. Otherwise a second edit of the same row
    // would be checked against outdated values and refused as another user's change.
    for (const auto& [number, row] : m_edited)
        m_read[number] = row;
    m_edited.clear();
    ui::inform(QStringLiteral("保存成功！"));
    return true;
}

}  // namespace admin
