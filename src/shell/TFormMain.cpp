/*
 * Builds and runs the back-office main window: menu, toolbar and window tabs in a top panel, an
 * MDI area and a status bar. Menu items, toolbar buttons and start page codes lead to runCommand,
 * which opens an MDI window, runs a modal one or performs an action; afterModal then refreshes
 * what the modal window may have changed. m_instances holds one window for each class name, and
 * each has a tab carrying its pointer as an id, while tab 0 belongs to m_startPage. Closing asks
 * first, closes the child windows, then shuts the data module.
 */
#include "shell/TFormMain.h"

#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Files.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/print/PrinterSetup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace shell {

namespace {

const QString publicSection = QStringLiteral("Public");
const QString promptCaption = QStringLiteral("提示");
constexpr int topPanelHeight = 50;
// One width for each status panel. RefreshStatusBar writes to panels 0 to 4 without a range test,
// so there must be at least five.
constexpr int panelWidths[] = {150, 150, 150, 150, 200};

// An MDI sub-window that tells the main window when it really closes (its widget agreed), so
// that the tab and the instance pointer go at once, not when the window is finally deleted.
class FormWindow : public QMdiSubWindow {
public:
    FormWindow(std::function<void()> beforeClose, std::function<void(QMdiSubWindow*)> onClosed)
        : m_beforeClose(std::move(beforeClose)), m_onClosed(std::move(onClosed))
    {
        // Qt deletes the window some time after an accepted close, so code that keeps a pointer
        // past that point needs a QPointer or an id to compare.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Runs before the base class handles the close, because that may activate another window
        // and so change the current tab.
        if (m_beforeClose)
            m_beforeClose();
        QMdiSubWindow::closeEvent(event);
        // A refused close keeps both callbacks for the next attempt.
        if (event->isAccepted() && m_onClosed) {
            // Moved out and cleared first, so the callback runs once even if another close event
            // reaches this window.
            auto onClosed = std::move(m_onClosed);
            m_onClosed = nullptr;
            onClosed(this);
        }
    }

private:
    std::function<void()> m_beforeClose;
    std::function<void(QMdiSubWindow*)> m_onClosed;
};

// The number serves as a tab's id; it is compared with the pointers of live windows and not turned
// back into a pointer.
quintptr windowId(const QMdiSubWindow* window)
{
    return reinterpret_cast<quintptr>(window);
}

// The picture of each toolbar button: an icon of the program's theme by its freedesktop name,
// the style's own picture only where the theme is missing.
QIcon buttonIcon(const QStyle* style, const QString& name)
{
    static const QHash<QString, std::pair<const char*, QStyle::StandardPixmap>> pictures{
        {"TB_RKD", {"document-import", QStyle::SP_ArrowDown}},
        {"TB_XSD", {"document-export", QStyle::SP_ArrowUp}},
        {"TB_DB", {"exchange-positions", QStyle::SP_BrowserReload}},
        {"TB_KCCX", {"view-list-details", QStyle::SP_FileDialogDetailedView}},
        {"TB_KMYEB", {"view-financial-list", QStyle::SP_FileDialogListView}},
        {"TB_SPZL", {"package-x-generic", QStyle::SP_DirIcon}},
        {"TB_HY", {"view-pim-contacts", QStyle::SP_DirHomeIcon}},
        {"TB_JK", {"network-connect", QStyle::SP_DriveNetIcon}},
        {"TB_MSG", {"dialog-messages", QStyle::SP_MessageBoxInformation}},
        {"TB_Calculate", {"accessories-calculator", QStyle::SP_ComputerIcon}},
        {"TB_Backup", {"document-save", QStyle::SP_DialogSaveButton}},
        {"TB_PrinterSetup", {"document-print", QStyle::SP_FileDialogContentsView}},
        {"TB_Help", {"help-contents", QStyle::SP_DialogHelpButton}},
        {"TB_Exit", {"application-exit", QStyle::SP_DialogCloseButton}},
    };
    const auto found = pictures.constFind(name);
    // A button missing from the table still gets a picture, the plain file icon.
    if (found == pictures.cend())
        return style->standardIcon(QStyle::SP_FileIcon);
    return QIcon::fromTheme(QString::fromLatin1(found->first),
                            style->standardIcon(found->second));
}

// The start page until the operation-guide window exists.
std::unique_ptr<QWidget> plainStartPage(const dm::Session& session)
{
    auto page = std::make_unique<QTextBrowser>();
    page->setObjectName(QStringLiteral("StartPage"));
    page->setWindowTitle(QStringLiteral("导航窗口"));
    // Both names are escaped, so a "<" or "&" in a company name shows as text and does not break
    // the page.
    page->setHtml(
        QStringLiteral("<h2 align=center>%1</h2><p align=center>%2</p>")
            .arg(session.ProgramName.toHtmlEscaped(), session.CompanyName.toHtmlEscaped()));
    return page;
}

bool isLocalHost(const QString& host, const QString& machineName)
{
    // An empty host means the default local connection and a leading "/" names a socket folder;
    // both count as this machine, as do the loopback names and the machine's own name in any
    // letter case.
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) ||
           host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1") ||
           host.compare(machineName, Qt::CaseInsensitive) == 0;
}

// The first calculator of the usual desktops found on the path, or empty.
QString desktopCalculator()
{
    for (const char* name :
         {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace

TFormMain::TFormMain(dm::TFormDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FormMain"));
    QFont windowFont(QStringLiteral("宋体"));
    windowFont.setPixelSize(12);
    setFont(windowFont);

    // Three hooks get working defaults here. The code that uses lunarDate or databaseOnThisMachine
    // tests for an empty hook and takes another way.
    m_hooks.openDocument = [](const QString& path) { return ui::openDocument(path); };
    m_hooks.startProgram = [](const QString& program) {
        return QProcess::startDetached(program, {});
    };
    m_hooks.startScreenSaver = [] {
        QProcess::startDetached(QStringLiteral("xdg-screensaver"), {QStringLiteral("activate")});
    };

    m_topPanel = new QWidget(this);
    m_topPanel->setObjectName(QStringLiteral("TopPanel"));
    // A plain QWidget paints a style sheet background only with this attribute.
    m_topPanel->setAttribute(Qt::WA_StyledBackground);
    m_topPanel->setFixedHeight(topPanelHeight);
    auto* topLayout = new QHBoxLayout(m_topPanel);
    topLayout->setContentsMargins(0, 0, 4, 0);
    topLayout->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_menuBar = new QMenuBar(m_topPanel);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    // Keeps the menu inside the panel on desktops that would move it to a global menu bar.
    m_menuBar->setNativeMenuBar(false);
    m_toolBar = new QToolBar(m_topPanel);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(18, 18));
    left->addWidget(m_menuBar);
    left->addWidget(m_toolBar);
    topLayout->addLayout(left);
    m_pc = new QTabBar(m_topPanel);
    m_pc->setObjectName(QStringLiteral("Pc"));
    m_pc->setExpanding(false);
    m_pc->setUsesScrollButtons(true);
    m_pc->setDrawBase(false);
    m_pc->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This tab is not removed with the windows: the loops that look for a window's tab stop at
    // index 1, and index 0 means the start page throughout.
    m_pc->addTab(QStringLiteral("导航窗口"));  // TabSheet1, the start page
    topLayout->addWidget(m_pc, 1, Qt::AlignBottom);
    // The panel takes the place of the standard menu bar, above the central widget.
    setMenuWidget(m_topPanel);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setBackground(QColor(0, 128, 128));  // teal
    // The viewport's resize events keep the start page as large as the client area.
    m_mdiArea->viewport()->installEventFilter(this);
    setCentralWidget(m_mdiArea);

    buildMenus();
    buildToolbar();
    buildStatusBar();

    // Connected after the first tab is added, so building the window does not call PcChange.
    connect(m_pc, &QTabBar::currentChanged, this, [this](int index) { PcChange(index); });
    m_pc->installEventFilter(this);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* window) { ActivateFormTab(window); });

    if (const QScreen* screen = QApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    // A window not yet shown gets its resize event only when it is shown, so the sizes are
    // recorded directly for anything that reads them before then.
    recordSizes();
    // Needs the menus and panels built above, since it uses the items XT_ZTQY and KC_DRQR without
    // a null test.
    RefreshStatusBar();
    ApplyMenuRights();
    // Gives the data module a way to open windows here; the answer is true for a new window and
    // for one already open that was brought forward.
    m_dm.setWindowOpener([this](const QString& className, const QVariantMap& arguments) {
        return openMdiWindow(className, arguments) != nullptr;
    });
    m_dm.setCommandRunner([this](const QString& itemName) { runCommand(itemName); });
}

// The opener and the command runner hold this window's pointer, so both are cleared before it
// goes; a later call from the data module would reach a destroyed object.
TFormMain::~TFormMain()
{
    // The children outlive this part of the window: their signals must not reach it.
    m_dm.setWindowOpener({});
    m_dm.setCommandRunner({});
    m_mdiArea->disconnect(this);
    m_pc->disconnect(this);
    m_mdiArea->viewport()->removeEventFilter(this);
    m_pc->removeEventFilter(this);
}

void TFormMain::buildMenus()
{
    // Holds top menus and submenus by name. A submenu is found only once it has been added, so its
    // row in the table must come before the rows of its children.
    QHash<QString, QMenu*> menus;
    for (const TopMenu& top : topMenus()) {
        QMenu* menu = m_menuBar->addMenu(top.caption);
        menu->setObjectName(top.name);
        menu->menuAction()->setObjectName(top.name);
        menus.insert(top.name, menu);
    }
    for (const MenuCommand& command : menuCommands()) {
        QMenu* parent = menus.value(command.parent);
        // A command whose parent is not known yet gets no menu item and no entry in m_items.
        if (!parent)
            continue;
        if (command.mode == CommandMode::Separator) {
            parent->addSeparator();
            continue;
        }
        QAction* item = nullptr;
        if (command.mode == CommandMode::Submenu) {
            QMenu* submenu = parent->addMenu(command.caption);
            submenu->setObjectName(command.name);
            menus.insert(command.name, submenu);
            // A submenu is represented by its menu action, so menuItem and the rights treat it
            // like an ordinary item.
            item = submenu->menuAction();
        } else {
            item = parent->addAction(command.caption);
            // The lambda outlives this loop, so it keeps its own copy of the name and looks the
            // command up again when triggered.
            const QString name = command.name;
            connect(item, &QAction::triggered, this, [this, name] { runCommand(name); });
        }
        // The object name is also the key that EnableMenuItems looks for in the operator's rights.
        item->setObjectName(command.name);
        if (!command.shortcut.isEmpty()) {
            item->setShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText));
            addAction(item);  // the shortcut works while the menu is closed
        }
        m_items.insert(command.name, item);
    }
}

void TFormMain::buildToolbar()
{
    for (const ToolbarButton& button : toolbarButtons()) {
        QAction* action = m_toolBar->addAction(buttonIcon(style(), button.name), button.hint);
        action->setObjectName(button.name);
        action->setToolTip(button.hint);
        const QString name = button.name;
        // The rights do not disable toolbar buttons. runCommand refuses instead, when the command
        // asks for the item test and its menu item is disabled.
        connect(action, &QAction::triggered, this, [this, name] { runToolbarButton(name); });
        m_buttons.insert(button.name, action);
    }
}

void TFormMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // The order of creation is the index that statusPanel and RefreshStatusBar use.
    for (const int width : panelWidths) {
        auto* panel = new QLabel(bar);
        panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(panel);
        m_panels << panel;
    }
}

void TFormMain::recordSizes()
{
    dm::Session& s = m_dm.session();
    s.MainClientWidth = width();
    s.MainClientHeight = height();
    s.MainTopPanelHeight = m_topPanel->height();
    // What is left for child windows: a height of 1000 with a top panel of 50 and a status bar of
    // 22 gives 1000 - 50 - 22 - 4 = 924. The size hint is used because the status bar may not be
    // laid out yet.
    s.MainAvailableHeight = height() - m_topPanel->height() - statusBar()->sizeHint().height() - 4;
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    recordSizes();
}

// For program P, edition E, version V and company C the caption reads "P[E] V － C专用".
QString TFormMain::mainCaption() const
{
    const dm::Session& s = m_dm.session();
    return s.ProgramName + QLatin1Char('[') + s.EditionName + QLatin1Char(']') + QLatin1Char(' ') +
           QString::fromLatin1(dm::ProgramVersion) + QStringLiteral(" － ") + s.CompanyName +
           QStringLiteral("专用");
}

// Counts the members whose SR ends in the month and day of the given date: 2024-03-05 gives the
// pattern "%03-05", whatever the year. With the lunar hook set, the last four characters of its
// text are a second pattern, and a member matching both is counted once.
int TFormMain::birthdayCount(const QDate& day)
{
    QString text = QStringLiteral("select count(*) from BM_WLDW where DWLX=2\nand (SR like ?");
    QVariantList params;
    // The placeholder and its parameter are added together, so their numbers stay equal with and
    // without the hook.
    if (m_hooks.lunarDate) {
        params << QLatin1Char('%') + m_hooks.lunarDate(day).right(4);
        text += QStringLiteral(" or SR like ?");
    }
    params << QLatin1Char('%') + day.toString(QStringLiteral("yyyy-MM-dd")).right(5);
    text += QLatin1Char(')');
    return m_dm.MainConnection.scalar(text, params, QStringLiteral("统计会员生日")).toInt();
}

void TFormMain::RefreshStatusBar()
{
    dm::Session& s = m_dm.session();
    // Stays false when there is no ini file or the value is not a whole number, and the count is
    // then for today.
    bool numeric = false;
    int days = 0;
    if (ini::IniFile* ini = m_dm.DefaultIni())
        days = ini->ReadString(publicSection, QStringLiteral("Birthdy_Alert_Days"),
                               QStringLiteral("0"))
                   .trimmed()
                   .toInt(&numeric);
    if (!numeric)
        days = 0;

    setWindowTitle(mainCaption());
    m_panels[0]->setText(QStringLiteral("帐套名称：") + s.AccountSetName);
    m_panels[1]->setText(QStringLiteral("操作员：") + s.OperatorName);
    m_panels[2]->setText(QStringLiteral("机器号：") + s.MachineName);
    // One menu item serves both directions, so its caption follows the state of the account set.
    QAction* activation = menuItem(QStringLiteral("XT_ZTQY"));
    if (s.AccountingPeriod.activated) {
        activation->setText(QStringLiteral("帐套取消启用"));
        m_panels[3]->setText(QStringLiteral("会计期间：%1年%2月")
                                 .arg(s.AccountingPeriod.year)
                                 .arg(s.AccountingPeriod.currentMonth));
    } else {
        activation->setText(QStringLiteral("帐套启用"));
        m_panels[3]->setText(QStringLiteral("会计期间：帐套未启用"));
    }
    menuItem(QStringLiteral("KC_DRQR"))->setVisible(s.ConfirmTransfers);

    // With a setting of 3 and a work date of 2024-03-05, the birthdays of 2024-03-08 are counted.
    // The base is the session's work date, not the computer's clock.
    const int count = birthdayCount(s.WorkDate.addDays(days));
    m_panels[4]->setText(days == 0
                             ? QStringLiteral("今天共有[%1]位过生日的会员").arg(count)
                             : QStringLiteral("[%1]天后将有[%2]位会员过生日").arg(days).arg(count));
    m_dm.WriteLog(QStringLiteral("进入系统(后台)"));
}

void TFormMain::ApplyMenuRights()
{
    const QString rights = m_dm.session().MenuRights;
    // The top menus themselves stay enabled; only the items inside them follow the rights.
    for (QAction* top : m_menuBar->actions())
        if (QMenu* menu = top->menu())
            EnableMenuItems(menu, rights);
}

void TFormMain::EnableMenuItems(QMenu* menu, const QString& rights)
{
    const bool administrator = m_dm.session().isAdministrator();
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // Names stand in single quotes in the rights text. Searching with the quotes keeps a short
        // name from matching inside a longer one: 'KC_DR' is not found in 'KC_DRQR'.
        item->setEnabled(administrator || rights.contains(QLatin1Char('\'') + item->objectName() +
                                                          QLatin1Char('\'')));
        // Submenus are walked even when their own item is disabled, so each nested item has its
        // right state. A submenu must be named in the rights itself to open.
        if (QMenu* submenu = item->menu())
            EnableMenuItems(submenu, rights);
    }
}

QAction* TFormMain::menuItem(const QString& name) const
{
    // Null for an unknown name, and for separators, which are not registered.
    return m_items.value(name, nullptr);
}

QAction* TFormMain::toolbarButton(const QString& name) const
{
    return m_buttons.value(name, nullptr);
}

QLabel* TFormMain::statusPanel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index] : nullptr;
}

void TFormMain::runCommand(const QString& itemName)
{
    const MenuCommand* command = findMenuCommand(itemName);
    if (!command)
        return;
    const QAction* item = menuItem(itemName);
    // Stops shortcuts, toolbar buttons and start page codes from going round a disabled menu item,
    // for commands that ask for this test.
    if (command->itemTest && item && !item->isEnabled())
        return;
    // A command that fails (a lost connection, a damaged table) is told and the program goes on.
    QString purpose = command->caption;
    // Turns the caption into plain words for the error message: "备份(&B)" becomes "备份", and a
    // remaining "&" is dropped.
    purpose.remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove(QLatin1Char('&'));
    ui::runGuarded(purpose, [&] {
        switch (command->mode) {
            case CommandMode::Mdi:
                openMdiWindow(command->windowClass, command->arguments);
                break;
            case CommandMode::Modal:
            case CommandMode::ModalOwned:
                runModal(*command);
                break;
            case CommandMode::Action:
                runAction(*command);
                break;
            // These rows carry nothing to run; a submenu only opens.
            case CommandMode::Separator:
            case CommandMode::Submenu:
            case CommandMode::NoCommand:
                break;
        }
    });
}

void TFormMain::runToolbarButton(const QString& name)
{
    for (const ToolbarButton& button : toolbarButtons()) {
        if (button.name != name)
            continue;
        // A button without a command is the exit button; close() takes it through the same
        // questions as closing the window.
        if (button.command.isEmpty())
            close();
        else
            runCommand(button.command);
        return;
    }
}

// True means that the code belongs to a command, not that the command ran: runCommand may still
// refuse it or report a failure.
bool TFormMain::runStartPageCode(int code)
{
    const MenuCommand* command = findCommandByStartPageCode(code);
    if (!command)
        return false;
    runCommand(command->name);
    return true;
}

// Runs a modal command and hands its result code to afterModal. Switching the account set or the
// operator is refused from two windows on, so the start page together with one document window is
// already too many.
void TFormMain::runModal(const MenuCommand& command)
{
    // Both refusals count every MDI window, the start page too.
    if (command.step == CommandStep::SwitchAccountSet && mdiWindowCount() >= 2) {
        ui::warn(QStringLiteral("[切换帐套]前，请先关闭所有已打开的窗口!"), promptCaption);
        return;
    }
    if (command.step == CommandStep::ChangeOperator && mdiWindowCount() >= 2) {
        ui::warn(QStringLiteral("[切换用户]前，请先关闭所有已打开的窗口!"), promptCaption);
        return;
    }
    // Asked beforehand, so a window that nobody registered gives a plain message and afterModal is
    // not reached.
    if (!modalWindowAvailable(command.windowClass)) {
        ui::inform(FunctionNotAvailableText, promptCaption);
        return;
    }
    // Only a command of mode ModalOwned hands this window over as the owner.
    QObject* owner = command.mode == CommandMode::ModalOwned ? this : nullptr;
    const ui::DialogResult result = ui::runDialog(command.windowClass, owner, command.arguments);
    afterModal(command.step, result.code);
}

void TFormMain::reloadSettings()
{
    m_dm.LoadSystemSettings();
    if (m_dm.programEndRequested()) {
        // Set before close(), which runs closeEvent and FormCloseQuery before it returns. The flag
        // skips the questions only; a child window can still refuse to close.
        m_closeWithoutQuery = true;
        close();
    }
}

// Updates the one panel that a change of operator affects. RefreshStatusBar would also count
// birthdays and write a log line.
void TFormMain::showOperatorPanel()
{
    m_panels[1]->setText(QStringLiteral("操作员:") + m_dm.session().OperatorName);
}

// Brings the window up to date after a modal command. Settings are loaded before the caption, the
// status bar and the rights, because these read the session that the loading fills. Some steps
// look at the result code; the others refresh however the window ended.
void TFormMain::afterModal(CommandStep step, int resultCode)
{
    switch (step) {
        case CommandStep::ReloadOptions:
            reloadSettings();
            setWindowTitle(mainCaption());
            menuItem(QStringLiteral("KC_DRQR"))->setVisible(m_dm.session().ConfirmTransfers);
            break;
        case CommandStep::RefreshStatusBar:
            RefreshStatusBar();
            break;
        case CommandStep::SwitchAccountSet:
            // Code 2 means the switch succeeded, so settings, status bar and rights are all
            // renewed. Any code other than 1 and 2 leaves the window as it was.
            if (resultCode == 2) {
                reloadSettings();
                RefreshStatusBar();
                ApplyMenuRights();
            } else if (resultCode == 1) {
                // The login into the other account set failed: end without the backup question.
                menuItem(QStringLiteral("XT_Backup"))->setEnabled(false);
                // FormCloseQuery agrees at once when the backup item is disabled, which is why the
                // item is switched off first.
                close();
            }
            break;
        case CommandStep::Restore:
            reloadSettings();
            RefreshStatusBar();
            ApplyMenuRights();
            break;
        case CommandStep::YearEnd: {
            // The flag is read from the database again, because the session still holds the value
            // from before the year end.
            const QString flag = m_dm.MainConnection
                                     .scalar(QStringLiteral("select QYBJ from GG_XTBL"), {},
                                             QStringLiteral("读取帐套启用标志"))
                                     .toString();
            // T and true in any letter case and 1 count as activated; any other text, empty
            // included, does not.
            m_dm.session().AccountingPeriod.activated =
                flag.compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0 ||
                flag == QStringLiteral("1") ||
                flag.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
            RefreshStatusBar();
            break;
        }
        case CommandStep::ReloadSettings:
            reloadSettings();
            break;
        case CommandStep::ChangeOperator:
        case CommandStep::Handover:
            // A cancelled change leaves the old operator, whose rights and name are already shown.
            if (resultCode == ui::Accepted) {
                ApplyMenuRights();
                showOperatorPanel();
            }
            break;
        default:
            break;
    }
}

void TFormMain::runAction(const MenuCommand& command)
{
    const dm::Session& s = m_dm.session();
    switch (command.step) {
        case CommandStep::UpgradeProgram:
            if (ui::ask(QStringLiteral("升级前必须选关闭软件。\r\r您确信要升级吗？"), promptCaption,
                        ui::Yes | ui::No, ui::No, ui::Icon::Question) != ui::No) {
                // Only noted here: FormClose starts the update program, after the data module has
                // closed.
                m_upgradeRequested = true;
                close();
            }
            break;
        case CommandStep::PrinterSetup:
            print::runPrinterSetup(this);
            break;
        case CommandStep::ScreenSaver:
            if (m_hooks.startScreenSaver)
                m_hooks.startScreenSaver();
            break;
        case CommandStep::Calculator: {
            // An installation seldom ships Calc.exe here: without it the desktop's own
            // calculator opens, so the button never does nothing.
            const QString shipped = s.ProgramFolder + QStringLiteral("Calc.exe");
            // The test needs forward slashes, and replace works on a copy because shipped is still
            // used with its own separators below.
            const QString desktop = QFileInfo::exists(QString(shipped).replace(u'\\', u'/'))
                                        ? QString()
                                        : desktopCalculator();
            // Empty in two cases: the shipped program exists and is opened, or no calculator was
            // found at all and openProgramFile tells that the file is missing.
            if (desktop.isEmpty())
                openProgramFile(shipped, QStringLiteral("计算器程序"));
            else if (m_hooks.startProgram && !m_hooks.startProgram(desktop))
                ui::showFailure(QStringLiteral("打开计算器"),
                                QStringLiteral("不能启动%1").arg(desktop));
            break;
        }
        case CommandStep::Manual:
            // For program P and edition E the file is P操作手册-E.doc. The folder is joined without a
            // separator, so ProgramFolder must end with one.
            openProgramFile(s.ProgramFolder + s.ProgramName + QStringLiteral("操作手册-") +
                                s.EditionName + QStringLiteral(".doc"),
                            QStringLiteral("操作手册文件"));
            break;
        default:
            break;
    }
}

void TFormMain::openProgramFile(const QString& path, const QString& what)
{
    // The installation supplies these files; a missing one is told, not opened in vain.
    if (!QFileInfo::exists(sys::withSlashes(path))) {
        ui::warn(QStringLiteral("%1(%2)不存在！").arg(what, path), promptCaption);
        return;
    }
    // A false answer from the hook is reported; with no hook set, nothing is opened and nothing is
    // said.
    if (m_hooks.openDocument && !m_hooks.openDocument(path))
        ui::showFailure(QStringLiteral("打开") + what,
                        QStringLiteral("系统中没有能打开%1的程序").arg(path));
}

QMdiSubWindow* TFormMain::instanceOf(const QString& className) const
{
    // Null when no window of the class was opened, and also when it has been deleted, since the
    // entry is a QPointer.
    return m_instances.value(className);
}

int TFormMain::mdiWindowCount() const
{
    int count = m_startPage ? 1 : 0;
    // An entry whose window has been deleted is null and is not counted.
    for (const QPointer<QMdiSubWindow>& window : m_instances)
        if (window)
            ++count;
    return count;
}

QMdiSubWindow* TFormMain::addWindow(std::unique_ptr<QWidget> widget)
{
    // The area activates another window while this one closes: the tab to return to is the
    // one before the tab that was active when the close began.
    auto* window = new FormWindow([this] { m_activeBeforeClose = m_pc->currentIndex(); },
                                  [this](QMdiSubWindow* closed) { windowClosed(closed); });
    // The sub-window takes over ownership, so the widget is deleted together with it.
    window->setWidget(widget.release());
    // A widget without an icon of its own reports the application's icon; such a window gets the
    // file icon instead.
    if (window->widget()->windowIcon().cacheKey() == QApplication::windowIcon().cacheKey())
        window->setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_mdiArea->addSubWindow(window);
    return window;
}

// Keeps to one window for each class: an open one is brought forward and given the arguments,
// otherwise the registered factory builds a new one. Null means that the class is not registered,
// which is told, or that the factory made nothing, which is not.
QMdiSubWindow* TFormMain::openMdiWindow(const QString& className, const QVariantMap& arguments)
{
    if (QMdiSubWindow* open = instanceOf(className)) {
        showWindow(open);
        // The drill-down moves an open window to its document; a window that takes no
        // arguments once made is only shown.
        if (!arguments.isEmpty() && open->widget())
            QMetaObject::invokeMethod(open->widget(), "openArguments",
                                      Q_ARG(QVariantMap, arguments));
        return open;
    }
    const MdiWindows::Factory* factory = MdiWindows::find(className);
    if (!factory) {
        ui::inform(FunctionNotAvailableText, promptCaption);
        return nullptr;
    }
    std::unique_ptr<QWidget> widget = (*factory)(m_dm, this, arguments);
    if (!widget)
        return nullptr;
    // Read before the widget moves into its sub-window, whose layout sets a new size. A size set
    // explicitly by the widget wins over its size hint.
    const QSize wanted =
        widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
    QMdiSubWindow* window = addWindow(std::move(widget));
    window->setObjectName(className);
    placeWindow(window, wanted);
    m_instances.insert(className, window);
    // The tab must exist before showWindow: activation makes ActivateFormTab look for the window's
    // id among the tabs.
    AddFormTab(window);
    // The tab follows later title changes. The search starts at 1 to pass over the start page, and
    // the connection ends with the window.
    connect(window, &QWidget::windowTitleChanged, this, [this, window](const QString& title) {
        for (int i = 1; i < m_pc->count(); ++i)
            if (tabWindow(i) == window)
                m_pc->setTabText(i, title);
    });
    showWindow(window);
    return window;
}

void TFormMain::placeWindow(QMdiSubWindow* window, const QSize& wanted)
{
    // Where the window asked to be (centred when it asked nothing), at its own size with the
    // frame around it, always inside the client area.
    const QWidget& widget = *window->widget();
    const QSize area = m_mdiArea->viewport()->size();
    // The frame is taken as at least 8 by 30. A wanted size of 600 by 400 with a smaller measured
    // frame becomes 608 by 430, then is cut to the client area.
    const QSize frame = window->size() - window->contentsRect().size();
    window->resize((wanted + frame.expandedTo(QSize(8, 30))).boundedTo(area));
    dm::PlaceForm(*window, dm::AskedPosition(widget), dm::AskedCaptionFlag(widget), m_dm.session());
    const QRect placed = window->geometry();
    // Cut to the area again after PlaceForm, which also keeps the upper bounds of the clamps below
    // from going under zero. In an area 1000 wide, a window of 608 placed at x 500 moves to 392.
    const QSize size = placed.size().boundedTo(area);
    const QPoint corner(std::clamp(placed.x(), 0, area.width() - size.width()),
                        std::clamp(placed.y(), 0, area.height() - size.height()));
    window->setGeometry(QRect(corner, size));
}

void TFormMain::windowClosed(QMdiSubWindow* window)
{
    // The start page only loses its pointer; tab 0 stays, and a click on it opens the page again.
    if (window == m_startPage) {
        m_startPage = nullptr;
        return;
    }
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (it.value() == window) {
            // Removed before the tab goes, so that instanceOf no longer answers with a closing
            // window. The iterator is invalid afterwards, hence the return.
            m_instances.erase(it);
            removeFormTab(window, m_activeBeforeClose);
            return;
        }
    }
}

void TFormMain::showWindow(QMdiSubWindow* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    // Activation also selects the matching tab, through subWindowActivated and ActivateFormTab.
    m_mdiArea->setActiveSubWindow(window);
    window->raise();
}

QMdiSubWindow* TFormMain::tabWindow(int index) const
{
    // Index 0 has no window id and gives null, as does an index outside the bar.
    if (index <= 0 || index >= m_pc->count())
        return nullptr;
    const quintptr id = m_pc->tabData(index).value<quintptr>();
    // The id is looked up among the windows still in the area, so a tab whose window is gone
    // yields null, not a dangling pointer.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (windowId(window) == id)
            return window;
    return nullptr;
}

void TFormMain::AddFormTab(QMdiSubWindow* window)
{
    // Adding and selecting the tab would otherwise call PcChange, which shows the window before
    // openMdiWindow has finished with it.
    const QSignalBlocker blocker(m_pc);
    const int index = m_pc->addTab(window->windowTitle());
    m_pc->setTabData(index, QVariant::fromValue(windowId(window)));
    m_pc->setCurrentIndex(index);
}

void TFormMain::RemoveFormTab(QMdiSubWindow* window)
{
    removeFormTab(window, m_pc->currentIndex());
}

// Removes the window's tab and decides what comes forward. `active` is the tab that was in front
// before the close began, because the bar may already have moved on. A window without a tab
// changes nothing.
void TFormMain::removeFormTab(QMdiSubWindow* window, int active)
{
    const quintptr id = windowId(window);
    const QSignalBlocker blocker(m_pc);
    int closed = -1;
    for (int i = m_pc->count() - 1; i > 0; --i) {
        if (m_pc->tabData(i).value<quintptr>() == id) {
            closed = i;
            m_pc->removeTab(i);
            break;
        }
    }
    if (closed < 0)
        return;
    // Tabs after the removed one move down by one: with tab 3 in front and tab 1 closed, the front
    // window is now at 2; with tab 1 in front and tab 3 closed, it stays at 1.
    if (closed != active) {
        // Another window was in front: it stays there and keeps its tab selected.
        const int front = std::clamp(active > closed ? active - 1 : active, 0, m_pc->count() - 1);
        m_pc->setCurrentIndex(front);
        if (QMdiSubWindow* shown = front > 0 ? tabWindow(front) : m_startPage.data())
            if (shown->isVisible())
                showWindow(shown);
        return;
    }
    // The window in front closed: the tab before it comes forward with its window.
    const int target = std::clamp(active - 1, 0, m_pc->count() - 1);
    m_pc->setCurrentIndex(target);
    // Closing tab 3 leads to tab 2; closing tab 1 leads to 0, the start page, which is handled
    // below.
    if (target > 0) {
        if (QMdiSubWindow* shown = tabWindow(target))
            showWindow(shown);
        return;
    }
    if (m_startPage && m_startPage->isVisible()) {
        showWindow(m_startPage);
        return;
    }
    // No start page to show: the selected tab names whichever window stays in front.
    const QList<QMdiSubWindow*> stacked = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
    // Stacking order runs from bottom to top, so the walk goes backwards to meet the topmost
    // window first. The closing window may still be in the list and is passed over.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
        if (*it != window && (*it)->isVisible()) {
            showWindow(*it);
            // showWindow sends no activation signal when the window is already the active one, so
            // its tab is selected here directly.
            ActivateFormTab(*it);
            return;
        }
    }
}

void TFormMain::ActivateFormTab(QMdiSubWindow* window)
{
    // Qt reports a null window when no sub-window is active any more; the tab then stays as it is.
    if (!window)
        return;
    const quintptr id = windowId(window);
    // The tab follows the window here. Without the block, PcChange would answer by showing the
    // window again.
    const QSignalBlocker blocker(m_pc);
    if (window == m_startPage) {
        m_pc->setCurrentIndex(0);
        return;
    }
    for (int i = m_pc->count() - 1; i > 0; --i) {
        if (m_pc->tabData(i).value<quintptr>() == id) {
            m_pc->setCurrentIndex(i);
            return;
        }
    }
}

void TFormMain::PcChange(int index)
{
    if (index == 0) {
        // Without a start page nothing happens here; the mouse release in eventFilter opens a new
        // one.
        if (m_startPage)
            showWindow(m_startPage);
        return;
    }
    if (QMdiSubWindow* window = tabWindow(index))
        showWindow(window);
}

void TFormMain::ShowNavigator()
{
    if (m_startPage) {
        QMdiSubWindow* old = m_startPage;
        // Cleared before the close, so windowClosed does not take the old page for the current
        // one; it is not in m_instances either, and no tab is touched.
        m_startPage = nullptr;
        old->close();
    }
    // The other windows are only hidden. They keep their tabs, and selecting a tab shows its
    // window again.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        window->hide();
    {
        const QSignalBlocker blocker(m_pc);
        m_pc->setCurrentIndex(0);
    }
    std::unique_ptr<QWidget> page;
    if (const MdiWindows::Factory* factory = MdiWindows::find(QStringLiteral("TFormNavigator")))
        page = (*factory)(m_dm, this, {});
    // The plain page stands in both when no navigator is registered and when its factory makes
    // nothing.
    if (!page)
        page = plainStartPage(m_dm.session());
    QMdiSubWindow* window = addWindow(std::move(page));
    window->setObjectName(QStringLiteral("TFormNavigator"));
    // Changing the flags hides a window, so they are set before the page is fitted and shown.
    window->setWindowFlags(Qt::FramelessWindowHint);
    m_startPage = window;
    fitStartPage();
    showWindow(window);
}

void TFormMain::fitStartPage()
{
    if (m_startPage)
        m_startPage->setGeometry(m_mdiArea->viewport()->rect());
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // currentChanged is not sent for a click on the tab already selected, so the release of the
    // button is watched as well.
    if (watched == m_pc && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // PcMouseUp: the first tab brings the start page back, reopened once it was closed.
        if (mouse->button() == Qt::LeftButton && m_pc->currentIndex() <= 0) {
            // The first tab always brings the start page forward, also when it was selected
            // already while another window stood in front.
            if (m_startPage)
                showWindow(m_startPage);
            else
                ShowNavigator();
        }
    } else if (watched == m_mdiArea->viewport() && event->type() == QEvent::Resize) {
        fitStartPage();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFormMain::backupOffered() const
{
    // When set, the hook decides alone. Otherwise an SQLite database counts as local, and other
    // kinds are judged by their host name.
    if (m_hooks.databaseOnThisMachine)
        return m_hooks.databaseOnThisMachine();
    const db::ConnectionSettings& settings = m_dm.MainConnection.settings();
    if (settings.kind == db::DatabaseKind::SQLite)
        return true;
    return isLocalHost(settings.host, m_dm.session().MachineName);
}

bool TFormMain::FormCloseQuery()
{
    const QAction* backup = menuItem(QStringLiteral("XT_Backup"));
    // A disabled backup item skips all questions. That covers the failed account set switch in
    // afterModal and operators whose rights do not include XT_Backup.
    if (m_closeWithoutQuery || !backup->isEnabled())
        return true;
    if (backupOffered()) {
        const ui::Button answer =
            ui::ask(QStringLiteral("退出时备份数据吗(是-备份；否-不备份；取消-不退出)?"),
                    promptCaption, ui::Yes | ui::No | ui::Cancel, ui::No, ui::Icon::Question);
        // Cancel is the one answer that stops the exit; after Yes it goes on whatever the backup
        // window answers.
        if (answer == ui::Cancel)
            return false;
        if (answer == ui::Yes) {
            if (modalWindowAvailable(QStringLiteral("TFormZT_Backup")))
                ui::runDialog(QStringLiteral("TFormZT_Backup"), this);
            else
                ui::inform(FunctionNotAvailableText, promptCaption);
        }
        return true;
    }
    // With the database on another machine no backup is offered, only a plain confirmation.
    return ui::ask(QStringLiteral("您确认要退出系统吗?"), promptCaption, ui::Yes | ui::No, ui::Yes,
                   ui::Icon::Question) == ui::Yes;
}

void TFormMain::FormClose()
{
    const dm::Session& s = m_dm.session();
    // Written while the data module is still open; CloseDataModule comes further down.
    m_dm.WriteLog(QStringLiteral("退出系统(后台)"));

    const QString updateProgram = s.ProgramFolder + QLatin1String(dm::UpdateProgramFileName);
    if (s.SalesSlipCount > 100) {
        // Only a missing program, or one older than the last release of the original, is
        // written; a failed write does not stop the exit.
        const bool missing = !QFileInfo::exists(updateProgram);
        if (missing || dm::GetFileDateTime(updateProgram, sys::FileTime::Created) <
                           QDateTime(QDate(2005, 8, 1), QTime(0, 0))) {
            // The execute permission is added only after a successful write, so the file can be
            // started as a program.
            if (dm::ExtractResourceToFile(QStringLiteral("MyRes"), QStringLiteral("AutoUpdate"),
                                          updateProgram))
                QFile::setPermissions(updateProgram, QFile::permissions(updateProgram) |
                                                         QFile::ExeOwner | QFile::ExeUser);
        }
    }
    if (ini::IniFile* ini = m_dm.DefaultIni()) {
        // The download address is the supplier's to set; there is none by default.
        QString updateDownloadAddress =
            ini->ReadString(QStringLiteral("Update1"), QStringLiteral("URL"), {});
        // Update1 has priority and Update2 fills in for it. If only Update2 holds a value U, both
        // sections hold U afterwards.
        if (updateDownloadAddress.isEmpty())
            updateDownloadAddress =
                ini->ReadString(QStringLiteral("Update2"), QStringLiteral("URL"), {});
        // The three writes share one try block, so the first that fails skips the rest.
        try {
            ini->WriteString(QStringLiteral("Update1"), QStringLiteral("URL"),
                             updateDownloadAddress);
            ini->WriteString(
                QStringLiteral("Update1"), QStringLiteral("Path"),
                ini->ReadString(QStringLiteral("Update2"), QStringLiteral("Path"), {}));
            ini->WriteString(QStringLiteral("Update2"), QStringLiteral("URL"),
                             updateDownloadAddress);
        } catch (const ini::WriteError&) {
            // Only copies of the addresses: the exit goes on without them.
        }
    }
    m_dm.CloseDataModule();
    // The update program is run, as the version refusal runs it; opening it as a document
    // would not start it.
    if (m_upgradeRequested)
        m_dm.StartUpdateProgram();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // A close event after a finished close is accepted without asking again or running FormClose
    // twice.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The open windows close first and may refuse (a document with unsaved changes). Each comes
    // to the front before it asks: one hidden behind the start page would ask unseen.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        // The start page has nothing to ask and is left open until the main window goes.
        if (window == m_startPage)
            continue;
        showWindow(window);
        // One refusal keeps the program running; windows closed earlier in the loop stay closed.
        if (!window->close()) {
            event->ignore();
            return;
        }
    }
    // Set only when all the windows have agreed, so after a refusal the next attempt asks from the
    // start.
    m_closed = true;
    FormClose();
    event->accept();
}

}  // namespace shell
