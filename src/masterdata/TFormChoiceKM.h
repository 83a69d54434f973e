#pragma once

#include "masterdata/TFormZL_KM.h"

#include <QVariantMap>

namespace masterdata {

// The ledger-account picker "<<会计科目>>选择": the ledger-account window on one class tab with
// the initial account selected, choosing an account of the tree or the grid; hands back its
// code path "ID", full name "QC" and auxiliary flags "FZ_DW" .. "FZ_YG".
class TFormChoiceKM : public TFormZL_KM {
    Q_OBJECT

public:
    // `accountClass` "1" to "5" selects that class's tab, anything else the first.
    TFormChoiceKM(db::Database& database, const QString& initialName, const QString& accountClass,
                  QWidget* parent = nullptr);

    QVariantMap outputs() const { return m_chosen; }
    // Takes the tree's node when the tree has the focus (a class root is never chosen), else
    // the grid's current account; pending changes are saved first. False when nothing was taken.
    bool chooseNow(bool fromTree);

Q_SIGNALS:
    void chosen();

protected:
    bool nodeChosen(QTreeWidgetItem* item) override;

private:
    bool takeAccount(const QString& id);
    void showColumnsOfLevel();

    db::Database& m_database;
    QVariantMap m_chosen;
};

}  // namespace masterdata
