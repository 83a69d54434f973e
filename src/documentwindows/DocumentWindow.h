#pragma once

#include "datamodule/ui/Printing.h"
#include "documents/DocumentModel.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QDateTime;
class QDateTimeEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace dm {
class TFormDM;
class WindowKeys;
}  // namespace dm

namespace ui {
class DataGrid;
}

namespace documentwindows {

// The business-document window every document type follows: a number box that loads or starts
// a document, a head panel, the line grid, a settlement panel, the toolbar (new, save, delete,
// export, print, the window's own buttons, exit), approve and un-approve, settlement history and
// voucher buttons, and the hot keys. The rules live in the document model; the window follows
// the document's state: editors tagged 5 or more and the blue grid columns only while it is
// not approved.
class DocumentWindow : public QWidget {
    Q_OBJECT

public:
    // Tags of the controls: editors that follow the state, and those Enter leaves alone.
    static constexpr int StateTag = 5;
    static constexpr int NoEnterTag = 8;

    DocumentWindow(dm::TFormDM& module, std::unique_ptr<documents::DocumentModel> document,
                   QWidget* parent = nullptr);
    ~DocumentWindow() override;

    const documents::DocumentType& type() const { return m_document.type(); }
    documents::DocumentModel& document() const { return *m_owned; }
    QLineEdit* Edit_ID() const { return m_number; }
    QDateTimeEdit* datePicker() const { return m_date; }
    ui::DataGrid& grid() const { return *m_grid; }
    QPushButton* btOK() const { return m_approve; }
    QPushButton* btNotOK() const { return m_unapprove; }
    QPushButton* btJSLC() const { return m_history; }
    QPushButton* btDYPZ() const { return m_voucher; }
    // A toolbar button by its caption ("保存[&S]"); null when the window has none.
    QAction* toolbarAction(const QString& caption) const;

    // The number box changed: the document is closed and the box marked for loading. Unsaved
    // changes of the document are asked about first ("No" puts its number back).
    void Edit_IDChange();
    // Loads the number in the box when it changed since the last load.
    void Edit_IDExit();
    // Puts a number into the box and loads it, as the drill-down and the menu do, once the
    // unsaved changes of the document in hand were asked about.
    void openNumber(const QString& number);
    // The drill-down on the open window: {"number": n} moves it to that document. Unsaved
    // changes of the document it holds are asked about first ("No" keeps them).
    Q_INVOKABLE void openArguments(const QVariantMap& arguments);
    void SetState();
    bool Save(bool silent);
    void tbSaveClick();
    void tbADDClick();
    void tbDeleteClick();
    void tbDCClick();
    void tbPrintClick();
    void btOKClick();
    void btNotOKClick();
    // "prior" or "next".
    void showAdjacent(const QString& direction);
    // Runs a hot-key action code as its key would.
    void runHotKey(int action);
    // Where prints go; by default the preview or the printer, as the format says.
    void setPrintTarget(const dm::PrintTarget& target) { m_printTarget = target; }

protected:
    // Called once by the concrete window's constructor, after it built its panels: lays out
    // the grid, reads the hot keys and shows the empty state.
    void finishSetUp();
    dm::TFormDM& module() const { return m_module; }
    // Hot key 801 deletes the current line (not in every document window).
    void setDeletesLines(bool on) { m_deletesLines = on; }

    QToolBar& toolbar() const { return *m_toolbar; }
    // Adds a toolbar button before 退出[&E].
    QAction* addToolbarButton(const QString& caption, const std::function<void()>& handler);
    // "热键[&H]" and "表栏[&B]", before 退出[&E].
    void addSetupButtons();
    // Reads the window's hot keys again.
    void reloadHotKeys();
    // The panel above the grid and the one below it, for the window's own fields.
    QGridLayout& headLayout() const { return *m_headLayout; }
    QGridLayout& footLayout() const { return *m_footLayout; }
    // The row of the approval buttons, for the window's own buttons after them.
    QHBoxLayout& buttonRow() const { return *m_buttonRow; }
    // A control that a save check or a focus hot key moves to.
    void bindField(const QString& fieldName, QWidget* control);
    void bindFocusKey(int action, QWidget* control);
    // The control bound to a field; null when none.
    QWidget* fieldControl(const QString& fieldName) const;
    // Moves the focus to the control of a field, or to that column of the grid's current row.
    void focusField(const QString& fieldName);

    // Hooks of the concrete window.
    // The window's own hot keys, after the common ones; answers whether it knew the code.
    virtual bool windowHotKey(int action) { return action < 0; }
    // After the number box opened a document: a new one (created) or a stored one.
    virtual void documentOpened(bool created) { Q_UNUSED(created); }
    // After a document was opened, closed, saved or posted: shows its figures.
    virtual void documentShown() {}
    // Checks that must pass before a print (company details and such).
    virtual bool printAllowed() { return true; }
    virtual void printed() {}
    // The amount the print reads as the capital amount.
    virtual double printAmount() const;
    // The date picker's date and time, before a save or an approval writes the head.
    virtual void takeDocumentDate(const QDateTime& date) { Q_UNUSED(date); }
    // Writes the window's options when it closes.
    virtual void writeOptions() {}
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrame();
    // A document is open and the operator holds the document right of the action.
    bool mayAct(const QString& action);
    void refreshFigures();
    void followEditorState();
    // What is typed but not yet left, in the boxes and in a grid cell, goes into the document.
    void takeTypedEntries();
    void setNumberQuietly(const QString& number);
    // The unsaved-changes question before the document is left; true when it may be.
    bool mayLeaveDocument();
    // As mayLeaveDocument, for another number in the box: a new document without goods lines is
    // left without the question.
    bool mayLeaveForNumber();
    // Loads `number` once the user agreed to leave the slip in hand.
    void showNumber(const QString& number);

    dm::TFormDM& m_module;
    std::unique_ptr<documents::DocumentModel> m_owned;
    documents::DocumentModel& m_document;
    QList<QPointer<QWidget>> m_stateEditors;
    bool m_deletesLines = true;
    dm::WindowKeys* m_keys = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_exit = nullptr;
    QLineEdit* m_number = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QLabel* m_maker = nullptr;
    QLabel* m_approver = nullptr;
    QGridLayout* m_headLayout = nullptr;
    QGridLayout* m_footLayout = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    ui::DataGrid* m_grid = nullptr;
    QPushButton* m_approve = nullptr;
    QPushButton* m_unapprove = nullptr;
    QPushButton* m_history = nullptr;
    QPushButton* m_voucher = nullptr;
    QHash<QString, QPointer<QWidget>> m_fieldControls;
    QHash<int, QPointer<QWidget>> m_focusKeys;
    dm::PrintTarget m_printTarget;
    bool m_numberChanged = false;
    bool m_loading = false;
    bool m_leaveAsked = false;  // the number box changes after the user agreed to leave
};

}  // namespace documentwindows
