#pragma once

#include "masterdata/GoodsComponents.h"
#include "platform/data/Dataset.h"

#include <QList>
#include <QString>

#include <functional>

namespace dm {
class TFormDM;
}

namespace ui {
class DataGrid;
}

namespace masterdata {

// The cost shares of a package's components in cents (1/100 of a percent), 0 for an empty one,
// completed in row order: a share of 0 gets the average 100 / n (rounded half away from zero)
// while the running total is below 100, the last such row the rest up to 100. Answers the total
// of all shares in cents; the package is valid only when it is 10000.
qint64 completeSplitShares(QList<qint64>& cents);

// The rules of the split definition of one package goods item (SP_SPLIT).
class SplitDefinition {
public:
    SplitDefinition(dm::TFormDM& module, const QString& goodsCode);

    data::Dataset& rows() { return m_rows; }
    // " － 品名：<name> 单位：<unit>" after the window's caption.
    const QString& captionSuffix() const { return m_captionSuffix; }

    // A component code typed into the current row or chosen with the picker, looked up by code
    // or short spelling among the goods in use. The found goods fill the row; false when none
    // was found or the choice was cancelled.
    bool enterComponent(const QString& text, QObject* owner = nullptr);
    // The ellipsis button and Ctrl+Enter: the goods picker, then the chosen code as above.
    bool chooseComponent(QObject* owner = nullptr);
    // Checks every row and completes the empty shares; a refusal is shown, with the cursor on
    // the row concerned.
    bool checkRows();
    // checkRows, then the rows written anew in one transaction.
    bool save();
    // Asks before closing only while a row is being edited.
    bool mayClose();
    // Runs after a typed code found nothing, so the window can put the focus back on it.
    void setOnMissedEntry(std::function<void()> handler) { m_onMissedEntry = std::move(handler); }

private:
    dm::TFormDM& m_module;
    QString m_code;
    QString m_captionSuffix;
    data::Dataset m_rows;
    data::Dataset m_lookup;
    std::function<void()> m_onMissedEntry;
};

// "商品拆零定义": the components one unit of a package goods item is split into.
class TFormSPSplit : public ComponentListDialog {
    Q_OBJECT

public:
    TFormSPSplit(dm::TFormDM& module, const QString& goodsCode, QWidget* parent = nullptr);

    SplitDefinition& rules() { return m_rules; }
    ui::DataGrid& grid() { return *m_grid; }

protected:
    bool mayClose() override { return m_rules.mayClose(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseForCurrentRow();

    SplitDefinition m_rules;
    ui::DataGrid* m_grid = nullptr;
};

}  // namespace masterdata
