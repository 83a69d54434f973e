#pragma once

#include "masterdata/GoodsComponents.h"
#include "platform/data/Dataset.h"

#include <QString>

namespace dm {
class TFormDM;
}

namespace ui {
class DataGrid;
}

namespace masterdata {

// The rules of the bundle definition of one goods item: the goods sold along with each unit of
// it (SP_KB) and its flag BM_SP.KB_FLAG.
class BundleDefinition {
public:
    BundleDefinition(dm::TFormDM& module, const QString& goodsCode, const QString& goodsName,
                     const QString& unit);

    data::Dataset& rows() { return m_rows; }
    const QString& goodsCode() const { return m_code; }
    // " - 品名：<name>" after the window's caption.
    QString captionSuffix() const;
    // The notice below the grid.
    QString notice() const;

    // A component code typed into the current row (looked up by code or short spelling) or
    // chosen with the picker (`chosen`: by code alone). The found goods fill the row; false when
    // none was found or the choice was cancelled.
    bool enterComponent(const QString& text, bool chosen, QObject* owner = nullptr);
    // The ellipsis button: the goods picker, then the chosen code as above.
    bool chooseComponent(QObject* owner = nullptr);
    // "删除[&D]": after the question, removes every row (written by the next save).
    bool removeAll();
    // Drops rows without a component, numbers the others from 1 and writes them with the goods
    // item's KB_FLAG in one transaction.
    bool save();
    // Asks before closing with unsaved changes; true when the window may close.
    bool mayClose();

private:
    void hookFields();

    dm::TFormDM& m_module;
    QString m_code;
    QString m_name;
    QString m_unit;
    data::Dataset m_rows;
    data::Dataset m_lookup;
    bool m_filling = false;
};

// "捆绑销售设置": the bundle definition of the goods register's current item.
class TFormZL_InputKbxs : public ComponentListDialog {
    Q_OBJECT

public:
    // `goods` is positioned on the item; its BM, MC and JLDW are read.
    TFormZL_InputKbxs(dm::TFormDM& module, data::Dataset& goods, QWidget* parent = nullptr);

    BundleDefinition& rules() { return m_rules; }
    ui::DataGrid& grid() { return *m_grid; }

protected:
    bool mayClose() override { return m_rules.mayClose(); }

private:
    BundleDefinition m_rules;
    ui::DataGrid* m_grid = nullptr;
};

}  // namespace masterdata
