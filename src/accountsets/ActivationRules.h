#pragma once

#include <optional>

#include "datamodule/Session.h"

#include <QString>

class QObject;

namespace dm {
class TFormDM;
}

namespace accountsets {

// The activation state of the account set (GG_XTBL QYBJ, QYND, QYYF, DQYF): activating ends the
// opening set-up, cancelling returns to it. Messages go through the Prompter.
class ActivationRules {
public:
    explicit ActivationRules(dm::TFormDM& dm);

    // The state as GG_XTBL holds it; it is the state the button acts on. Throws db::Error.
    dm::AccountingPeriodState read();
    // "帐套启用" while not activated, "帐套取消启用" while activated.
    static QString buttonCaption(bool activated);

    // The button: checks the right (ZTQY to activate, ZTQXQY to cancel), asks, then in one
    // transaction flips QYBJ, restarts DQYF at the start month and stores the typed year and
    // month, copying the state into the session. The year must be a whole number from 1900 to
    // 9999 and the month one from 1 to 12. True when the state changed. When another program
    // changed the state since it was read, nothing is written and that is told.
    bool toggle(const QObject* owner, const QString& year, const QString& month);

private:
    dm::TFormDM& m_dm;
    std::optional<bool> m_readActivated;  // as `read` last found it
};

}  // namespace accountsets
