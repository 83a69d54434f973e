/*
 * Turns a typed or picked text into one goods item of BM_SP and steps through the caller's
 * document lines that carry its code. lookUp() sets m_code and m_name, and search() needs that
 * code; pick() goes through lookUp() too. m_fromStart joins the calls: an edit or a newly taken
 * goods item sets it, a found line clears it, so the next search goes on behind that line.
 */
#include "masterdata/GoodsSearch.h"

#include "datamodule/Choosers.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

GoodsSearch::GoodsSearch(dm::TFormDM& module, data::Dataset& lines, int mode)
    : m_module(module), m_lines(lines), m_goods(module.MainConnection), m_mode(mode)
{
    m_goods.setReadOnly(true);
}

QString GoodsSearch::buttonCaption() const
{
    return m_fromStart ? QStringLiteral("从开始处搜索[&S]") : QStringLiteral("搜索下一处[&N]");
}

void GoodsSearch::codeEdited()
{
    m_name.clear();
    m_fromStart = true;
}

bool GoodsSearch::lookUp(const QString& text, bool typed)
{
    if (text.isEmpty())
        return false;
    QString sql = QStringLiteral("select * from BM_SP where BM=?");
    QVariantList params{text};
    if (typed) {
        const db::TextCondition spelling =
            db::containsAny(m_module.MainConnection, QStringLiteral("BM_SP"), {},
                            {QStringLiteral("JP")}, text, true);
        // The parameters are positional, so the text for TM must come before those of the spelling
        // condition.
        sql += QStringLiteral(" or TM=? or (") + spelling.text + QLatin1Char(')');
        params << text;
        params += spelling.params;
    }
    m_goods.close();
    m_goods.setSql(sql + QStringLiteral(" order by LB,BM"), params);
    m_goods.open();
    if (m_goods.isEmpty()) {
        ui::warn(QStringLiteral("无符合条件的商品！"));
        m_code.clear();
        m_name.clear();
        return false;
    }
    // A true answer means that no goods item was taken; the code and name found before then stay.
    if (dm::PickGoodsFromList(m_module.session(), m_goods, {}))
        return false;
    m_code = m_goods.field("BM").asString();
    m_name = m_goods.field("MC").asString();
    m_fromStart = true;
    if (stocktake())
        search();
    return true;
}

bool GoodsSearch::pick()
{
    QStringList list{QString(), QStringLiteral("0")};
    if (!dm::ChooseGoods(list) || list.isEmpty())
        return false;
    return lookUp(list.first(), false);
}

bool GoodsSearch::search()
{
    if (m_code.isEmpty()) {
        ui::warn(QStringLiteral("请先选择商品！"));
        return false;
    }
    if (!m_lines.isOpen())
        return false;
    const int column = m_lines.field("SPBM").index();
    // Runs at most twice: with 5 lines and the fourth current, the first pass tests the fifth
    // alone; after a yes the second starts at the first line and returns either way.
    for (;;) {
        const bool fromStart = m_fromStart;
        int found = -1;
        for (int row = fromStart ? 0 : m_lines.currentRow() + 1; row < m_lines.recordCount();
             ++row) {
            if (m_lines.valueAt(row, column).toString() == m_code) {
                found = row;
                break;
            }
        }
        m_lines.disableControls();
        if (found >= 0)
            m_lines.moveTo(found);
        else
            m_lines.last();  // an unsuccessful walk ends on the last line
        m_lines.enableControls();
        if (found >= 0) {
            m_fromStart = false;
            return true;
        }
        if (fromStart) {
            ui::inform(QStringLiteral("没有搜索到该商品！"));
            m_code.clear();
            m_name.clear();
            return false;
        }
        // On a no, m_fromStart stays false and the last line current, so the next search has no
        // line left to test and asks again.
        if (!ui::askYesNo(QStringLiteral("已到结尾，没有搜索到该商品。是否从开始处搜索？")))
            return false;
        m_fromStart = true;
    }
}

}  // namespace masterdata
