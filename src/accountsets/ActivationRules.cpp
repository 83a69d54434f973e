/*
 * Reads the activation state of the account set from GG_XTBL and flips it. read remembers the flag
 * it found; toggle derives from it whether to activate or cancel, checks the right, the typed year
 * and month and the user's answer, and then writes only if the table still holds that flag. The
 * session's AccountingPeriod is changed after the commit, so a failed write leaves it as it was.
 * toggle reads the state itself if read was not called before.
 */
#include "accountsets/ActivationRules.h"

#include "accountsets/Flags.h"
#include "accountsets/OptionsRules.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

#include <optional>

namespace accountsets {

ActivationRules::ActivationRules(dm::TFormDM& dm) : m_dm(dm) {}

dm::AccountingPeriodState ActivationRules::read()
{
    QSqlQuery q =
        m_dm.MainConnection.exec(QStringLiteral("select QYBJ,QYND,QYYF,DQYF from GG_XTBL"), {},
                                 QStringLiteral("读取帐套启用状态"));
    dm::AccountingPeriodState state;
    // Without a row the state keeps its default values, and these are what gets remembered and
    // returned.
    if (q.next()) {
        state.activated = isTrueFlag(q.value(0));
        state.year = q.value(1).toInt();
        state.firstMonth = q.value(2).toInt();
        state.currentMonth = q.value(3).toInt();
    }
    // toggle does not change this value. After a successful toggle, read must run again before the
    // next one, or the update looks for the old flag and finds no row.
    m_readActivated = state.activated;
    return state;
}

QString ActivationRules::buttonCaption(bool activated)
{
    return activated ? QStringLiteral("帐套取消启用") : QStringLiteral("帐套启用");
}

bool ActivationRules::toggle(const QObject* owner, const QString& year, const QString& month)
{
    // Declared outside the try so that the handler can use it. It is still empty when read()
    // throws, and the handler then falls back to the caption for activating.
    QString caption;
    try {
        // The button acts on the state the window showed, not on one another program made.
        const bool activating = !(m_readActivated ? *m_readActivated : read().activated);
        // buttonCaption expects the state before the click, which is the opposite of the one aimed
        // at.
        caption = buttonCaption(!activating);
        if (m_dm.LacksOtherRight(owner,
                                 activating ? QStringLiteral("ZTQY") : QStringLiteral("ZTQXQY")))
            return false;
        const auto typedYear = rangedNumber(QStringLiteral("启用年度"), year, 1900, 9999, true);
        if (!typedYear)
            return false;
        const auto typedMonth = rangedNumber(QStringLiteral("启用月份"), month, 1, 12, true);
        if (!typedMonth)
            return false;
        const int startYear = int(*typedYear);
        const int startMonth = int(*typedMonth);
        if (!ui::askYesNo(QStringLiteral("您确信要[") + caption + QStringLiteral("]吗?"),
                          QStringLiteral("提示：")))
            return false;
        // The transaction begins after the question is answered, so none is open while the user
        // thinks.
        db::Database& db = m_dm.MainConnection;
        db::Transaction transaction(db);
        // Only from the state read: another program may have changed it during the question.
        const int written =
            db.execute(QStringLiteral("update GG_XTBL set QYBJ=?,QYND=?,QYYF=?,DQYF=? where ") +
                           (activating ? QStringLiteral("(QYBJ is null or QYBJ<>'T')")
                                       : QStringLiteral("QYBJ='T'")),
                       {activating ? QStringLiteral("T") : QStringLiteral("F"), startYear,
                        startMonth, startMonth},
                       QStringLiteral("写入帐套启用状态"));
        // Thrown before the commit, so the change to several rows is not committed.
        if (written > 1)
            throw db::Error(QStringLiteral("写入帐套启用状态"),
                            QStringLiteral("系统参数(GG_XTBL)不止一行"));
        // The where clause matched nothing, so the flag is no longer the one read. When
        // activating, a null flag still counts as not activated.
        if (written == 0) {
            transaction.rollback();
            ui::warn(caption +
                     QStringLiteral("失败！原因：帐套的启用状态已被其他用户改变，请退出后重新打开"
                                    "[帐套启用]！"));
            return false;
        }
        transaction.commit();
        dm::AccountingPeriodState& period = m_dm.session().AccountingPeriod;
        // The start month stands twice, as first and as current month: activating with 2024 and 3
        // gives {true, 2024, 3, 3}, the values just written to the table.
        period = {activating, startYear, startMonth, startMonth};
    } catch (const db::Error& e) {
        ui::warn((caption.isEmpty() ? buttonCaption(false) : caption) +
                 QStringLiteral("失败！原因：") + e.text());
        return false;
    }
    ui::inform(caption + QStringLiteral("成功！"));
    return true;
}

}  // namespace accountsets
