#pragma once

#include "datamodule/GridLayout.h"
#include "platform/data/Dataset.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace dm {
struct Session;
}

namespace ui {
class DataGrid;
}

namespace dm {

// The layout helpers' view of a DataGrid.
class DataGridColumns : public dm::GridColumns {
public:
    explicit DataGridColumns(ui::DataGrid& grid) : m_grid(grid) {}

    data::Dataset* dataset() const override;
    int columnCount() const override;
    data::Field* columnField(int column) const override;
    void beginUpdate() override;
    void endUpdate() override;
    void setFrozenColumns(int count) override;
    void setTitle(int column, const QString& title) override;
    void setTitleRightAligned(int column) override;
    void setWidth(int column, int width) override;
    bool isVisible(int column) const override;
    void setVisible(int column, bool visible) override;
    void setReadOnly(int column, bool readOnly) override;
    quint32 titleColor(int column) const override;
    void setTitleColor(int column, quint32 colour) override;
    dm::ColumnSortMarker sortMarker(int column) const override;
    void setSortMarker(int column, dm::ColumnSortMarker marker) override;
    void setFooter(int column, dm::ColumnFooter footer, const QString& text) override;
    void setFooterFont(int column, const QString& family, int pointSize) override;
    void showFooterRow() override;

private:
    ui::DataGrid& m_grid;
    bool m_updatesWereEnabled = true;
};

// The grid helpers of the data module, for DataGrid.
void ApplyGridLayout(ui::DataGrid& grid, const QString& gridName,
                     const QString& extraCostFields = {});
void SetColumnsReadOnly(ui::DataGrid& grid, const QString& fieldNames, bool readOnly,
                        const QColor& titleColor);
void SetBlueColumnsReadOnly(ui::DataGrid& grid, bool readOnly);
void ShowPriceColumns(ui::DataGrid& grid, const QString& priceFields);
void SetupGridFooter(ui::DataGrid& grid, const QString& countField, const QString& sumFields);
void SortQueryByColumn(data::Dataset& query, ui::DataGrid& grid, int column);
// The column settings window "表栏设置" for a grid and its layout name, modal over `owner`.
void ShowGridSetup(ui::DataGrid& grid, const QString& gridName, QObject* owner,
                   const QString& costFields = {});
// The hot-key definitions of a window code, modal over `owner`; the window reads its keys again
// afterwards.
void ShowHotKeySetup(const QString& windowCode, QObject* owner);

// The tag of a widget: its dynamic property "tag", 0 when it has none.
int WidgetTag(const QWidget& widget);

// Enables or disables the window's edits, combo boxes, memos, push and tool buttons and date
// edits whose tag is at least `minimumTag`.
void EnableEditors(QWidget& window, bool enabled, int minimumTag);

// A window's key press: with a hot-key action above 0 the key is swallowed (`key` becomes 0)
// and nothing else happens. Otherwise Enter (or the keypad's) moves the focus to the window's
// next control and is swallowed, unless the active control is missing, tagged 8, part of a
// grid or a button (which clicks), or no other control can take the focus; then the key stays
// as it was.
void MoveFocusOnEnter(QWidget& window, QWidget* activeControl, int& key, int lastHotKeyAction);

// The keys of one window: hot keys defined for its window code in GG_KEY_HOT reach `handler`
// with their action code, and Enter moves the focus as MoveFocusOnEnter says. Watches the key
// presses of the window's own widgets and lives as long as the window.
class WindowKeys : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(int action)>;

    // Reads the window's hot keys from `database`; database errors propagate.
    WindowKeys(QWidget& window, db::Database& database, const QString& windowCode,
               Handler handler);
    ~WindowKeys() override;

    // Reads the hot keys again, after they were defined anew.
    void reload();
    // The action code of the last key pressed in the window, 0 when it was no hot key.
    int lastHotKeyAction() const { return m_lastAction; }
    const data::Dataset& hotKeys() const { return m_hotKeys; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ownsFocus(QObject* watched) const;

    QPointer<QWidget> m_window;
    QString m_windowCode;
    data::Dataset m_hotKeys;
    Handler m_handler;
    int m_lastAction = 0;
    // The key press passed on to the parents of its receiver, and the parent it reaches next;
    // shared by the windows, as the press travels out of one into the one around it.
    static const QEvent* s_travelling;
    static const QWidget* s_reachedParent;
    static quint64 s_travellingTime;
};

// Places a window in the main window's client area of the session's sizes: "C" centred (raised
// by the top panel's height), "L" centred at the top, "F" filling the area, "LT" at the top left
// with its own size. The caption flag "N" takes away the title bar and border.
void PlaceForm(QWidget& window, const QString& position, const QString& captionFlag,
               const dm::Session& session);

// An MDI window asks for its place before the main window shows it: a PlaceForm position and
// caption flag. A window that asks nothing is centred ("C").
void AskPlacement(QWidget& window, const QString& position, const QString& captionFlag = {});
QString AskedPosition(const QWidget& window);
QString AskedCaptionFlag(const QWidget& window);

}  // namespace dm
