#pragma once

#include <QString>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the auxiliary-item entry TFormChoiceFzhs: a code of a warehouse ("CK"),
// department ("BM"), employee ("YG") or partner ("DW") looked up or picked.
class AuxItemEntry {
public:
    AuxItemEntry(dm::TFormDM& module, const QString& kind);

    // "仓库", "部门", "员工", "往来单位".
    const QString& word() const { return m_word; }
    const QString& table() const { return m_table; }
    const QString& code() const { return m_code; }
    const QString& name() const { return m_name; }

    // Takes the row of the code; none found empties both, with "无符合条件的<word>！" when `tell`.
    bool lookUp(const QString& code, bool tell);
    // Opens the item's picker; on OK takes its code and name.
    bool pick();

private:
    dm::TFormDM& m_module;
    QString m_kind;
    QString m_word;
    QString m_table;
    QString m_code;
    QString m_name;
};

}  // namespace masterdata
