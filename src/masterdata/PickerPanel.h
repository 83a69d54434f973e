#pragma once

#include "masterdata/RegisterPanel.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/ui/grid/GridColumn.h"

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QKeyEvent;

namespace dm {
class TFormDM;
}

namespace masterdata {

// The key press `event` when it reaches `window` or one of its controls, else null: the pickers
// watch the whole application, so that a key typed in any of their controls counts.
QKeyEvent* keyPressWithin(const QWidget& window, QObject* watched, QEvent* event);
// Enter or the keypad's Enter typed in `widget` moves the focus on (MoveFocusOnEnter); true
// when the key was used so.
bool moveFocusOnEnter(QWidget& window, QWidget* widget, const QKeyEvent& key);

// The frame every picker shares, on the register frame: "选中[&O]" and the other picker buttons,
// "+" anywhere in the window and a double click choose, Up and Down in the filter text move the
// grid's row, Enter elsewhere moves the focus, Esc cancels. The window closes with OK only from
// the choose action, when chooseNow() agrees; its values are then outputs().
class PickerPanel : public RegisterPanel {
    Q_OBJECT

public:
    struct Features {
        bool editable = true;        // 保存[&S], 简拼[&J], insert and delete
        bool doubleClickBox = true;  // "双击选中" decides whether a double click chooses
        bool plusChooses = true;
        QString hotKeyText;  // shown by 热键[&H]; no button when empty
        QString gridName;    // 表栏[&B] saves the columns under it; none when empty
    };

    PickerPanel(const QString& caption, Parts parts, const Features& features,
                QWidget* parent = nullptr);
    ~PickerPanel() override;

    // The choose action: emits chosen() when chooseNow() agrees.
    void choose();
    QCheckBox* doubleClickBox() const { return m_doubleClick; }
    virtual QVariantMap outputs() const = 0;
    // The window is going away (after OK or a cancel): page sizes are written back.
    virtual void windowClosing() {}

Q_SIGNALS:
    void chosen();

protected:
    virtual bool chooseNow() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A paged picker's pages and the reload of one of them: of the filter in the boxes, or
    // (turnPage, the pager's buttons) of the filter of the rows shown.
    virtual PageState* pagedState() { return nullptr; }
    virtual void reload(int) {}
    virtual void turnPage(int page) { reload(page); }
    // Without paging every change of the filter reloads page 1 and Enter chooses (with a text)
    // or moves on; with paging only Enter reloads.
    void filterEdited(bool enter) override;
    void pageRequested(int button) override;

    // Shows or hides the pager footer.
    void setPagerVisible(bool visible);
    // A goods category tree: the root "商品类别" ("%") over the enabled top-level categories.
    void buildCategoryTree(dm::TFormDM& module);
    // Adds a node's enabled sub-categories the first time it is clicked.
    void expandCategoryItem(dm::TFormDM& module, QTreeWidgetItem* item);
    // The goods pickers' common set-up: the goods filter fields, "全选(&C)" and "全撤(&R)" (off
    // for a single choice), a click in the 选择 column toggling its tick, the column settings
    // followed by `columnsAgain`, the pop-up menu, the page size kept under `windowName`, a full
    // page's count left for later and the category tree, whose root is selected (which loads the
    // first page).
    struct GoodsCommands {
        bool single = false;
        std::function<void()> tickAll;
        std::function<void()> untickAll;
        std::function<void()> toggle;
        std::function<void()> columnsAgain;
    };
    void setUpGoodsPicker(dm::TFormDM& module, const GoodsCommands& commands,
                          const QString& windowName, PageState& pages);
    // The goods pickers' pop-up menu on the grid: purchase and sales records and the stock
    // distribution of the current goods item (the purchase record only for those who see costs).
    void addGoodsMenu(dm::TFormDM& module);
    // A picker's Enter in the filter text without paging: a text chooses, no text moves on.
    void enterInFilter();
    // Columns of the small pickers: field and title pairs, names twice as wide, QY_FLAG ticked.
    static QList<ui::GridColumn> simpleColumns(
        const QList<std::pair<const char*, const char*>>& fields, int width);
    // The status line below the grid.
    void addStatusLine(const QString& text);

private:
    Features m_features;
    QCheckBox* m_doubleClick = nullptr;
};

// The modal window around a picker panel, run by the dialog runner: OK from the panel's choose
// action, a cancel only after the panel agreed to close (its question on pending changes).
class PickerDialog : public QDialog, public ui::DialogOutputs {
    Q_OBJECT

public:
    // Takes the panel over.
    PickerDialog(PickerPanel* panel, QWidget* owner);
    // Any register panel as a picker: `outputs` gives its values; the caller connects its choice
    // to accept().
    PickerDialog(RegisterPanel* panel, std::function<QVariantMap()> outputs, QWidget* owner);

    RegisterPanel& panel() const { return *m_panel; }
    QVariantMap outputs() const override { return m_outputs(); }
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    RegisterPanel* m_panel;
    std::function<QVariantMap()> m_outputs;
    std::function<void()> m_closing;
};

}  // namespace masterdata
