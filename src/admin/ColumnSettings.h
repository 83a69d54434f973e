#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace dm {
class TFormDM;
}

namespace admin {

// The grid that the column settings read and change; the window implements it over its grid.
class ColumnTarget {
public:
    virtual ~ColumnTarget() = default;
    virtual int columnCount() const = 0;
    virtual QString fieldName(int column) const = 0;
    virtual QString title(int column) const = 0;
    virtual int width(int column) const = 0;
    virtual bool isVisible(int column) const = 0;
    // Columns tagged 1 stay out of the settings.
    virtual int tag(int column) const = 0;
    virtual int frozenColumns() const = 0;
    virtual void setTitle(int column, const QString& title) = 0;
    virtual void setWidth(int column, int width) = 0;
    // The column and its dataset field.
    virtual void setVisible(int column, bool visible) = 0;
    virtual void setFrozenColumns(int count) = 0;
};

// The rules of "表栏设置": the operator's captions, widths and visibility of one grid's columns
// (GG_TB_GS) and its frozen-column count (GG_TB_LS).
class ColumnSettings {
public:
    struct Row {
        int XH = 0;
        QString fieldName;
        QString DisplayName_Old;
        QString DisplayName_New;
        int DisplayWidth = 0;
        bool AllowDisplay = true;
    };

    ColumnSettings(dm::TFormDM& module, ColumnTarget& grid, const QString& gridName,
                   const QString& extraCostFields = {});

    // Whether the rows were read; without them nothing is saved or applied.
    bool isOpen() const { return m_open; }
    // Reads the saved rows, and builds those of the columns without one from the grid; nothing
    // is written.
    void open();
    std::vector<Row>& rows() { return m_rows; }
    int LS = 0;

    // Longest own caption (as GG_TB_GS holds it).
    static constexpr int CaptionWidth = 100;
    // The 自定义 caption, blanks at either end dropped; one longer than CaptionWidth characters
    // is told and refused (false).
    bool setCaption(std::size_t row, const QString& caption);
    // The 栏宽 text: a whole number from 0 to dm::MaxColumnWidth, else told and refused (false).
    bool setWidth(std::size_t row, const QString& text);
    // The 显示 box: ignored for cost columns while the session hides costs. False when ignored.
    bool setAllowDisplay(std::size_t row, bool allow);
    // Captions to the grid; the frozen count when fewer than the visible rows, else
    // "显示列不能少于<LS+1>！" and false (the window stays open).
    bool FormCloseQuery();
    // With the SetupBL right, widths and visibility to the grid.
    void FormClose();
    // The first save or clear checks SetupBL (refusal owned by `owner`); both tables in one
    // transaction; "保存成功！" or "保存失败！原因：…". What another program saved meanwhile is kept
    // where this window changed nothing, as are rows of columns the grid does not have now; the
    // rows then hold what was written.
    bool save(const QObject* owner);
    bool clear(const QObject* owner);
    bool modified() const { return m_modified || LS != m_baseLS; }
    // Edits not saved that the operator could save (with SetupBL).
    bool unsaved();

private:
    bool mayChange(const QObject* owner);
    // A cost column while the session hides costs: its column keeps the visibility it has.
    bool costLocked(const Row& row) const;
    // The visibility a row gives its column.
    bool shown(const Row& row) const;
    std::optional<int> savedFrozenColumns();
    // Takes the saved values of the fields this window left as they were read.
    void keepSavedMeanwhile();

    dm::TFormDM& m_module;
    ColumnTarget& m_grid;
    QString m_gridName;
    QString m_extraCostFields;
    std::vector<Row> m_rows;
    // The rows and frozen count as read (or as last saved), by XH.
    std::map<int, Row> m_base;
    int m_baseLS = 0;
    bool m_rightChecked = false;
    bool m_modified = false;
    bool m_cleared = false;
    bool m_open = false;
};

}  // namespace admin
