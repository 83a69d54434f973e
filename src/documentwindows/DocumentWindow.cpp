/*
 * Builds the frame shared by the document windows and links it to a DocumentModel: toolbar, number
 * box, date, line grid and approval buttons. Opening a document runs through the number box:
 * Edit_IDChange closes the slip in hand once leave is given, and Edit_IDExit loads the new number.
 * The model's state comes back through SetState, which enables buttons and editors and refreshes
 * the names. Three flags steer this path: m_loading for text set without effect, m_leaveAsked for
 * a question already answered, and m_numberChanged for a number still to be loaded. The concrete
 * window has to create its tagged editors before finishSetUp runs, because they are collected
 * there once.
 */
#include "documentwindows/DocumentWindow.h"

#include "datamodule/Choosers.h"
#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "datamodule/ui/Printing.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace documentwindows {

namespace {

// The number box: blanks around a number are dropped as they come, so that a number pasted
// with them keeps all its characters; a number longer than a document number can neither be
// typed nor pasted (never cut to another number).
class NumberValidator : public QValidator {
public:
    using QValidator::QValidator;

    // Also rewrites the input. "  123 " with the cursor at 6 becomes "123": two leading blanks
    // bring the cursor to 4, and the clamp to 3. Empty text is acceptable, so the box can be
    // cleared.
    State validate(QString& input, int& position) const override
    {
        qsizetype lead = 0;
        while (lead < input.size() && input.at(lead).isSpace())
            ++lead;
        const QString number = input.trimmed();
        if (number.size() > documents::DocNoMaxLength)
            return Invalid;
        position = int(std::clamp<qsizetype>(position - lead, 0, number.size()));
        input = number;
        return Acceptable;
    }
};

// Actions that runHotKey handles itself. Other numbers are looked up among those given to
// bindFocusKey, such as 102 for the date box, and then go to windowHotKey.
enum HotKey : int {
    NumberBox = 101,
    GoodsPicture = 403,
    GoodsSearch = 404,
    PrintFormatSetup = 421,
    Approve = 501,
    Unapprove = 502,
    PreviousDocument = 701,
    NextDocument = 702,
    DeleteLine = 801,
};

QPushButton* stateButton(const QString& caption, QWidget* parent, const char* name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A click leaves the focus in the box being typed in, so its text is not committed by a focus
    // change; btOKClick calls takeTypedEntries for that reason.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// The document must not be null: m_document is a reference to the object that m_owned keeps alive
// for the window's lifetime.
DocumentWindow::DocumentWindow(dm::TFormDM& module,
                               std::unique_ptr<documents::DocumentModel> document, QWidget* parent)
    : QWidget(parent), m_module(module), m_owned(std::move(document)), m_document(*m_owned)
{
    setWindowTitle(type().caption);
    buildFrame();
    // Bound before the concrete window sets its columns, which the binding would replace.
    m_grid->setDataset(&m_document.lines());
    connect(&m_document, &documents::DocumentModel::focusRequested, this,
            [this](const QString& fieldName) { focusField(fieldName); });
    connect(&m_document, &documents::DocumentModel::lineFocusRequested, this,
            [this](int row, const QString& fieldName) {
                // A row outside the lines leaves the current row alone; the focus still goes to
                // the field.
                if (row >= 0 && row < m_document.lines().recordCount())
                    m_document.lines().moveTo(row);
                focusField(fieldName);
            });
}

// As a member, the model is destroyed before the child widgets, which the QWidget base deletes
// later. Editors and grid bound to its datasets must therefore be detached here, and its signals
// must no longer reach a window half destroyed.
DocumentWindow::~DocumentWindow()
{
    ui::detachFromChildren(*this);
    QObject::disconnect(&m_document, nullptr, this, nullptr);
}

void DocumentWindow::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolbar);
    // Wraps a handler in ui::runGuarded, because an exception must not travel through Qt's event
    // dispatch.
    const auto guarded = [this](void (DocumentWindow::*handler)()) {
        return [this, handler] { ui::runGuarded(QString(), [this, handler] { (this->*handler)(); }); };
    };
    m_toolbar->addAction(QStringLiteral("新增[&A]"), this, guarded(&DocumentWindow::tbADDClick));
    m_toolbar->addAction(QStringLiteral("保存[&S]"), this, guarded(&DocumentWindow::tbSaveClick));
    m_toolbar->addAction(QStringLiteral("删除[&D]"), this,
                         guarded(&DocumentWindow::tbDeleteClick));
    m_toolbar->addAction(QStringLiteral("导出[&O]"), this, guarded(&DocumentWindow::tbDCClick));
    m_toolbar->addAction(QStringLiteral("打印[&P]"), this, guarded(&DocumentWindow::tbPrintClick));
    m_toolbar->addSeparator();
    // Kept as the anchor for addToolbarButton, which inserts before it so that the exit stays
    // last.
    m_exit = m_toolbar->addAction(QStringLiteral("退出[&E]"), this,
                                  [this] { ui::closeHostWindow(*this); });

    auto* title = new QLabel(type().caption, this);
    QFont titleFont = title->font();
    // The program's font may be set in pixels, when its point size reads -1.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() + 6);
    else
        titleFont.setPixelSize(titleFont.pixelSize() + 8);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* numberRow = new QHBoxLayout;
    layout->addLayout(numberRow);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Edit_ID"));
    m_number->setValidator(new NumberValidator(m_number));
    m_number->setFixedWidth(ui::digitsWidth(fontMetrics(), 18));
    auto* numberLabel = new QLabel(QStringLiteral("单号(&N)："), this);
    numberLabel->setBuddy(m_number);
    numberRow->addWidget(numberLabel);
    numberRow->addWidget(m_number);
    numberRow->addSpacing(16);
    m_date = new QDateTimeEdit(this);
    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    // The tag puts the date box among the editors that finishSetUp collects and followEditorState
    // switches.
    m_date->setProperty("tag", StateTag);
    auto* dateLabel = new QLabel(QStringLiteral("日期："), this);
    dateLabel->setBuddy(m_date);
    numberRow->addWidget(dateLabel);
    numberRow->addWidget(m_date);
    numberRow->addStretch();
    // With these two bindings a focus request for RQ and hot key 102 both lead to the date box.
    bindField(QStringLiteral("RQ"), m_date);
    bindFocusKey(102, m_date);

    m_headLayout = new QGridLayout;
    layout->addLayout(m_headLayout);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAppendOnDown(true);
    m_grid->setProperty("tag", NoEnterTag);
    layout->addWidget(m_grid, 1);

    m_footLayout = new QGridLayout;
    layout->addLayout(m_footLayout);

    m_buttonRow = new QHBoxLayout;
    layout->addLayout(m_buttonRow);
    m_approve = stateButton(QStringLiteral("审核通过(&T)"), this, "btOK");
    m_unapprove = stateButton(QStringLiteral("取消审核(&Q)"), this, "btNotOK");
    m_history = stateButton(QStringLiteral("结算历程(&H)"), this, "btJSLC");
    m_voucher = stateButton(QStringLiteral("调阅凭证(&L)"), this, "btDYPZ");
    m_maker = new QLabel(this);
    m_maker->setObjectName(QStringLiteral("ZDR"));
    m_approver = new QLabel(this);
    m_approver->setObjectName(QStringLiteral("SHR"));
    m_buttonRow->addWidget(m_maker);
    m_buttonRow->addSpacing(16);
    m_buttonRow->addWidget(m_approver);
    m_buttonRow->addStretch();
    m_buttonRow->addWidget(m_approve);
    m_buttonRow->addWidget(m_unapprove);
    m_buttonRow->addWidget(m_history);
    m_buttonRow->addWidget(m_voucher);
    connect(m_approve, &QPushButton::clicked, this, guarded(&DocumentWindow::btOKClick));
    connect(m_unapprove, &QPushButton::clicked, this, guarded(&DocumentWindow::btNotOKClick));
    // The dialog receives a pointer to the live head dataset, not a copy of its values.
    connect(m_history, &QPushButton::clicked, this, [this] {
        ui::runDialogIfProvided(
            QStringLiteral("TFormCX_JSLC"), this,
            {{QStringLiteral("head"), QVariant::fromValue(static_cast<QObject*>(&m_document.head()))},
             {QStringLiteral("type"), type().code}});
    });
    connect(m_voucher, &QPushButton::clicked, this, [this] {
        ui::runDialogIfProvided(
            QStringLiteral("TFormCX_JZPZ"), this,
            {{QStringLiteral("voucherNo"),
              m_document.head().field(QStringLiteral("PZH")).asString()}});
    });

    // textChanged also fires when the program sets the text, unlike textEdited. setNumberQuietly
    // and showNumber therefore set their flags around setText.
    connect(m_number, &QLineEdit::textChanged, this, [this] { Edit_IDChange(); });
    // editingFinished comes on Enter as well as on loss of focus, so Edit_IDExit may be called
    // several times for one number; m_numberChanged lets only the first call load.
    connect(m_number, &QLineEdit::editingFinished, this,
            [this] { ui::runGuarded(QString(), [this] { Edit_IDExit(); }); });
    // Enter in the number box with no document open (every editor disabled, nowhere to move
    // to) reaches the box: the number loads first, then the focus goes on.
    connect(m_number, &QLineEdit::returnPressed, this, [this] {
        ui::runGuarded(QString(), [this] {
            Edit_IDExit();
            if (m_number->hasFocus())
                focusNextChild();
        });
    });
}

// Call this once, after the concrete window has built its controls and columns: the layout is
// applied to the grid as it stands, and editors added later would not follow the document's state.
void DocumentWindow::finishSetUp()
{
    ui::runGuarded(QString(), [this] {
        dm::ApplyGridLayout(*m_grid, type().gridName);
        if (!type().hotKeyCode.isEmpty())
            m_keys = new dm::WindowKeys(*this, m_module.MainConnection, type().hotKeyCode,
                                        [this](int action) { runHotKey(action); });
    });
    for (QWidget* child : findChildren<QWidget*>())
        if (dm::WidgetTag(*child) >= StateTag)
            m_stateEditors << child;
    // The field editors enable themselves whenever their row changes; the state has the last
    // word, so it is applied again after them.
    for (data::Dataset* rows : {&m_document.head(), &m_document.lines()}) {
        // Qt calls slots in the order of their connection, so these have the last word only over
        // editors that were bound to the datasets before this point.
        connect(rows, &data::Dataset::stateChanged, this, [this] { followEditorState(); });
        connect(rows, &data::Dataset::rowsReset, this, [this] { followEditorState(); });
        connect(rows, &data::Dataset::currentRowChanged, this, [this] { followEditorState(); });
    }
    connect(&m_document, &documents::DocumentModel::stateChanged, this, [this] { SetState(); });
    // Brings the window into its starting state, as the model has sent no signal to it yet.
    SetState();
}

void DocumentWindow::followEditorState()
{
    const bool editable = m_document.controls().editors;
    // The list holds guarded pointers, so an editor deleted in the meantime reads as null and is
    // skipped.
    for (const QPointer<QWidget>& editor : m_stateEditors)
        if (editor && editor->isEnabled() != editable)
            editor->setEnabled(editable);
}

void DocumentWindow::takeTypedEntries()
{
    // The boxes and the line cell being typed in.
    ui::commitFieldEdits(*this);
}

// Changes the shown number only: while m_loading is set, Edit_IDChange returns at once, so the
// document stays open and no load becomes due.
void DocumentWindow::setNumberQuietly(const QString& number)
{
    m_loading = true;
    m_number->setText(number);
    m_loading = false;
}

// The caption must match in full, including the access key part, as in "保存[&S]"; null when no
// button carries it.
QAction* DocumentWindow::toolbarAction(const QString& caption) const
{
    for (QAction* action : m_toolbar->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

QAction* DocumentWindow::addToolbarButton(const QString& caption,
                                          const std::function<void()>& handler)
{
    auto* action = new QAction(caption, m_toolbar);
    // A button that only drops down its menu has no handler of its own.
    if (handler)
        connect(action, &QAction::triggered, this,
                [handler] { ui::runGuarded(QString(), handler); });
    // Buttons added one after another appear in that order, each directly before the exit.
    m_toolbar->insertAction(m_exit, action);
    return action;
}

void DocumentWindow::addSetupButtons()
{
    addToolbarButton(QStringLiteral("热键[&H]"), [this] {
        dm::ShowHotKeySetup(type().hotKeyCode, this);
        reloadHotKeys();
    });
    addToolbarButton(QStringLiteral("表栏[&B]"),
                     [this] { dm::ShowGridSetup(*m_grid, type().gridName, this); });
}

void DocumentWindow::reloadHotKeys()
{
    // There are no keys when the document type has no hot key code, or before finishSetUp.
    if (m_keys)
        m_keys->reload();
}

void DocumentWindow::bindField(const QString& fieldName, QWidget* control)
{
    // Stored in upper case and looked up likewise, so the model may name a field in either case.
    // Binding a field again replaces its control.
    m_fieldControls.insert(fieldName.toUpper(), control);
}

void DocumentWindow::bindFocusKey(int action, QWidget* control)
{
    m_focusKeys.insert(action, control);
}

QWidget* DocumentWindow::fieldControl(const QString& fieldName) const
{
    // An unknown field and a control already destroyed both give null, and focusField then tries
    // the grid.
    return m_fieldControls.value(fieldName.toUpper()).data();
}

// A bound control wins over a grid column of the same field name. A name known to neither leaves
// the focus where it is.
void DocumentWindow::focusField(const QString& fieldName)
{
    if (QWidget* control = fieldControl(fieldName)) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int column = m_grid->columnOfField(fieldName);
    if (column < 0)
        return;
    const int row = m_document.lines().currentRow();
    m_grid->setFocus(Qt::OtherFocusReason);
    // currentRow may be negative when there is no current line; the first row is taken then.
    m_grid->setCurrentIndex(m_grid->model()->index(qMax(row, 0), column));
}

void DocumentWindow::Edit_IDChange()
{
    if (m_loading)
        return;
    // A number typed, a new number or the next slip's leaves the slip in hand: only with leave.
    if (!m_leaveAsked && !mayLeaveForNumber()) {
        // Puts the open document's number back, which undoes the typed change without starting
        // this handler again.
        setNumberQuietly(m_document.docNo());
        return;
    }
    m_numberChanged = true;
    // The first changed character already closes the slip. Further characters then find no open
    // document, so mayLeaveDocument agrees without asking again.
    if (m_document.isOpen() || m_document.head().isOpen()) {
        m_document.close();
        SetState();
    }
}

void DocumentWindow::Edit_IDExit()
{
    if (!m_numberChanged)
        return;
    // Cleared before the load: a message box shown during it takes the focus from the number box,
    // and the resulting editingFinished would otherwise load the number a second time.
    m_numberChanged = false;
    const QString number = m_number->text().trimmed();
    // An emptied box loads nothing; Edit_IDChange has already closed the former document and
    // updated the state.
    if (number.isEmpty())
        return;
    const documents::LoadResult result = m_document.load(number);
    if (result == documents::LoadResult::Refused)
        setNumberQuietly(QString());  // the number may not be seen or added
    if (result == documents::LoadResult::Created || result == documents::LoadResult::Loaded) {
        const QDateTime date = m_document.head().field(QStringLiteral("RQ")).asDateTime();
        // A new document, or one whose RQ holds no valid date, shows the server's date instead of
        // this computer's; otherwise the recorded date is shown.
        m_date->setDateTime(result == documents::LoadResult::Created || !date.isValid()
                                ? m_module.ReadServerDate()
                                : date);
        documentOpened(result == documents::LoadResult::Created);
    }
    // Runs for each result of the load, also when no document was opened, so that buttons and
    // editors match the model.
    SetState();
    // A new slip goes straight on to entering goods; a loaded one does not move the focus.
    if (result == documents::LoadResult::Created)
        focusField(QStringLiteral("SPBM"));
}

// Asks for leave and then opens. Callers that have already asked use showNumber, so the question
// does not come twice.
void DocumentWindow::openNumber(const QString& number)
{
    if (mayLeaveForNumber())
        showNumber(number);
}

// The caller must have obtained leave to drop the slip in hand, as m_leaveAsked suppresses the
// question in Edit_IDChange.
void DocumentWindow::showNumber(const QString& number)
{
    m_leaveAsked = true;
    m_number->setText(number);
    m_leaveAsked = false;
    // setText sends no signal when the text is unchanged. Setting the flag by hand makes
    // Edit_IDExit load the number in that case too.
    m_numberChanged = true;
    Edit_IDExit();
}

void DocumentWindow::openArguments(const QVariantMap& arguments)
{
    const QString number = arguments.value(QStringLiteral("number")).toString().trimmed();
    if (number.isEmpty())
        return;
    ui::runGuarded(QString(), [&] {
        // Asking again for the document already shown changes nothing, so its unsaved entries
        // survive.
        if (m_document.isOpen() && m_document.docNo() == number && !m_numberChanged)
            return;
        openNumber(number);
    });
}

bool DocumentWindow::mayLeaveDocument()
{
    // An approved document still takes a remark: one typed is not dropped without the question.
    if (!m_document.isOpen())
        return true;
    // Text still being typed must reach the datasets first, or hasUnsavedChanges would not see it
    // and it would be lost without a question.
    takeTypedEntries();
    return !m_document.hasUnsavedChanges() ||
           ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"));
}

// The exception applies to changing the number only. closeEvent calls mayLeaveDocument directly,
// so closing the window can ask about an empty new document as well.
bool DocumentWindow::mayLeaveForNumber()
{
    // A new document without goods holds nothing worth the question.
    if (m_document.isOpen() && m_document.isNewDoc() && !m_document.holdsGoodsLines())
        return true;
    return mayLeaveDocument();
}

// Reads everything from the model and may be called at any time, with or without an open document.
// Handlers call it after an action whatever its outcome.
void DocumentWindow::SetState()
{
    // A new document saved under another number (its own was taken meanwhile) shows it.
    if (m_document.isOpen() && m_number->text().trimmed() != m_document.docNo())
        setNumberQuietly(m_document.docNo());
    const documents::StateControls controls = m_document.controls();
    m_approve->setEnabled(controls.approve);
    m_unapprove->setEnabled(controls.unapprove);
    // History and voucher share the condition of the unapprove button: they are available only
    // while approval can be taken back.
    m_history->setEnabled(controls.unapprove);
    m_voucher->setEnabled(controls.unapprove);
    followEditorState();
    dm::SetBlueColumnsReadOnly(*m_grid, !controls.blueColumnsEditable);
    refreshFigures();
}

void DocumentWindow::refreshFigures()
{
    // Without an open document the labels show their captions with no name.
    const data::Dataset* head = m_document.isOpen() ? &m_document.head() : nullptr;
    m_maker->setText(QStringLiteral("制单人：") +
                     (head ? head->field(QStringLiteral("ZDR")).asString() : QString()));
    m_approver->setText(QStringLiteral("审核人：") +
                        (head ? head->field(QStringLiteral("SHR")).asString() : QString()));
    // Called on each refresh, also when no document is open, so a window's own version must not
    // assume one.
    documentShown();
}

// Answers false with nothing open, and callers that print or export stop on false. Typed entries
// and the picked date have to reach the model before it saves; neither gets there by itself.
bool DocumentWindow::Save(bool silent)
{
    if (!m_document.isOpen())
        return false;
    takeTypedEntries();
    takeDocumentDate(m_date->dateTime());
    return m_document.save(silent);
}

bool DocumentWindow::mayAct(const QString& action)
{
    // The right is checked only for an open document; without one the action ends here.
    return m_document.isOpen() && !m_module.LacksDocRight(type().code, action);
}

void DocumentWindow::tbSaveClick()
{
    Save(false);
}

void DocumentWindow::tbADDClick()
{
    // Leave is asked before a number is fetched, so a refusal uses none. An empty number leaves
    // the slip in hand open.
    if (!mayLeaveForNumber())
        return;
    const QString number = m_document.newDocNo();
    if (!number.isEmpty())
        showNumber(number);
}

void DocumentWindow::tbDeleteClick()
{
    if (!mayAct(QStringLiteral("Delete")))
        return;
    // When the model does not delete, the window keeps showing the document and its number.
    if (!m_document.remove())
        return;
    // Cleared quietly, as an ordinary change would go through Edit_IDChange and mark a number as
    // waiting to be loaded.
    setNumberQuietly(QString());
    SetState();
}

void DocumentWindow::tbDCClick()
{
    if (!mayAct(QStringLiteral("Export")))
        return;
    // Saving comes first so that the exported lines are those stored; a failed save ends the
    // export.
    if (!Save(true))
        return;
    dm::ExportToExcel(*m_grid, m_module.session().CompanyName + type().caption,
                      QStringLiteral("黑体"), 18);
}

double DocumentWindow::printAmount() const
{
    return m_document.head().field(QStringLiteral("YJS")).asDouble();
}

// Each step depends on the one before: right, silent save, the window's own consent, printing.
// printed() and the closing message follow only when PrintDocument reports success.
void DocumentWindow::tbPrintClick()
{
    if (!mayAct(QStringLiteral("Print")))
        return;
    if (!Save(true) || !printAllowed())
        return;
    // A copy, so that setting the parent does not alter the kept target.
    dm::PrintTarget target = m_printTarget;
    target.parent = this;
    // Lets the document supply print variables itself, such as "HYKH" of the sales documents, with
    // the line and page size that the printing passes in.
    const auto own = [this](const QString& name, int line, int rowsPerPage) {
        return m_document.printVariable(name, line, rowsPerPage);
    };
    if (!dm::PrintDocument(m_module, type().code, m_document.head(), m_document.lines(),
                           printAmount(), type().printTitle, target, own))
        return;
    printed();
    ui::inform(QStringLiteral("打印完成！"));
}

void DocumentWindow::btOKClick()
{
    if (!mayAct(QStringLiteral("OK")))
        return;
    // The button takes no focus, so the entry being typed and the picked date are handed over
    // here, before the model checks the document.
    takeTypedEntries();
    takeDocumentDate(m_date->dateTime());
    m_document.approve();
    // The result of approve is not looked at: SetState shows whatever state the model is in
    // afterwards.
    SetState();
}

void DocumentWindow::btNotOKClick()
{
    if (!mayAct(QStringLiteral("Not OK")))
        return;
    m_document.unapprove();
    SetState();
}

void DocumentWindow::showAdjacent(const QString& direction)
{
    const QString number = m_document.adjacentDocNo(m_number->text(), direction);
    // An empty answer or the same number means there is nowhere to go; returning here avoids a
    // needless question and reload.
    if (number.isEmpty() || number == m_number->text())
        return;
    openNumber(number);
}

// Works in stages. The switch handles actions that do not depend on changeable lines, the check
// after it stops the rest while lines may not be changed, and what remains is approval, line
// deletion, focus keys and the window's own keys.
void DocumentWindow::runHotKey(int action)
{
    ui::runGuarded(QString(), [this, action] {
        const bool open = m_document.isOpen();
        switch (action) {
        case NumberBox:
            m_number->setFocus(Qt::ShortcutFocusReason);
            m_number->selectAll();
            return;
        case PrintFormatSetup:
            dm::ShowPrintFormatSetup(m_module, QStringLiteral("DJ"), type().code, this);
            return;
        case PreviousDocument:
            showAdjacent(QStringLiteral("prior"));
            return;
        case NextDocument:
            showAdjacent(QStringLiteral("next"));
            return;
        case GoodsPicture:
            if (open)
                dm::ShowGoodsPicture(
                    m_document.lines().field(QStringLiteral("SPBM")).asString(),
                    m_document.head().field(type().warehouseField).asString(), this);
            return;
        case GoodsSearch:
            if (open)
                dm::ShowGoodsSearch(m_document.lines(), 0, this);
            return;
        case Unapprove:
            // A key does not pass through the button, so its enabled state is checked here; the
            // same holds for approval below.
            if (open && m_unapprove->isEnabled())
                btNotOKClick();
            return;
        default:
            break;
        }
        if (!m_document.controls().linesChangeable)
            return;
        if (action == Approve) {
            if (m_approve->isEnabled())
                btOKClick();
            return;
        }
        if (action == DeleteLine) {
            // The key counts as handled even when nothing is deleted, so it does not go on to
            // windowHotKey.
            if (m_deletesLines && !m_document.lines().isEmpty())
                m_document.lines().remove();
            return;
        }
        if (QWidget* control = m_focusKeys.value(action).data()) {
            control->setFocus(Qt::ShortcutFocusReason);
            // Selecting the text lets the next typed character replace the old value.
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->selectAll();
            return;
        }
        // Reached only by an action with no meaning above and no living control bound to it.
        windowHotKey(action);
    });
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // On a refusal the window stays open with its document; entries being typed have by then been
    // taken into the datasets.
    if (!mayLeaveDocument()) {
        event->ignore();
        return;
    }
    ui::runGuarded(QString(), [this] { writeOptions(); });
    // Closed only after leave was given, since unsaved changes are dropped from here on.
    m_document.close();
    event->accept();
}

}  // namespace documentwindows
