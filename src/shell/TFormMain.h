#pragma once

#include "shell/MenuCommands.h"

#include <QHash>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QTabBar;
class QToolBar;

namespace dm {
class TFormDM;
}

namespace shell {

// The MDI parent window of Storekeep: the main menu and toolbar with the commands of the
// MenuCommands table, the tab strip `Pc` of the open MDI windows (the first tab belongs to the
// start page), the MDI area and the status bar. Created after a successful login.
class TFormMain : public QMainWindow {
public:
    // What the window hands to the desktop or to later parts; each has a working default.
    struct Hooks {
        // The lunar date of a day as "yyyymmdd"; while unset the birthday count matches the
        // solar month and day only.
        std::function<QString(const QDate&)> lunarDate;
        // Opens a file with its desktop handler (calculator, manual, update program).
        std::function<bool(const QString& path)> openDocument;
        // Starts a program found on the path (the desktop's calculator).
        std::function<bool(const QString& program)> startProgram;
        std::function<void()> startScreenSaver;
        // Whether the database server of the account set runs on this computer (the backup is
        // offered only then); by default from the connection settings.
        std::function<bool()> databaseOnThisMachine;
    };

    // Builds the window for the logged-in session: sizes, status bar with the entry log line,
    // menu rights. Database errors of the birthday count propagate.
    explicit TFormMain(dm::TFormDM& dm, QWidget* parent = nullptr);
    ~TFormMain() override;

    Hooks& hooks() { return m_hooks; }

    // Caption, status bar panels, the activation item caption, the transfer-confirmation item
    // and the entry log line "进入系统(后台)" (written again on every call).
    void RefreshStatusBar();
    // Enables every menu item by MenuRights; the menu bar entries stay enabled.
    void ApplyMenuRights();
    // Enables the items under `menu` whose component names the rights list holds, every item for
    // the administrator; submenus by their own names, recursively. Separators are left alone.
    void EnableMenuItems(QMenu* menu, const QString& rights);
    // (Re)opens the start page on the first tab and hides the other MDI windows.
    void ShowNavigator();

    // Runs the command of a menu item, as the menu, its shortcut and the start page do. A
    // command whose item is disabled does nothing (unless it has no item test).
    void runCommand(const QString& itemName);
    // The toolbar button `name` ("TB_XSD").
    void runToolbarButton(const QString& name);
    // A start-page link; false when no command has the code.
    bool runStartPageCode(int code);
    // Shows the one window of the MDI class, creating it first when it is not open. Answers the
    // window, or null when the class is not available yet ("该功能尚未提供" was shown).
    QMdiSubWindow* openMdiWindow(const QString& className, const QVariantMap& arguments = {});
    // The open window of the class, or null.
    QMdiSubWindow* instanceOf(const QString& className) const;
    // Open MDI windows, the start page included.
    int mdiWindowCount() const;

    QAction* menuItem(const QString& name) const;
    QAction* toolbarButton(const QString& name) const;
    QTabBar* Pc() const { return m_pc; }
    QMdiArea* mdiArea() const { return m_mdiArea; }
    QMdiSubWindow* startPage() const { return m_startPage; }
    // The status bar panels: 0 account set, 1 operator, 2 machine, 3 period, 4 birthdays.
    QLabel* statusPanel(int index) const;
    // The window that a tab belongs to; null for the first tab.
    QMdiSubWindow* tabWindow(int index) const;
    bool upgradeRequested() const { return m_upgradeRequested; }

    // The tab helpers of MDI windows: a tab captioned with the window caption; closing removes
    // it and returns to the tab before the active one; activating a window selects its tab.
    void AddFormTab(QMdiSubWindow* window);
    void RemoveFormTab(QMdiSubWindow* window);
    void ActivateFormTab(QMdiSubWindow* window);

    // The caption: application title, version and company.
    QString mainCaption() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void recordSizes();
    int birthdayCount(const QDate& day);
    void runModal(const MenuCommand& command);
    void runAction(const MenuCommand& command);
    // Opens a file the installation supplies (the manual, Calc.exe); `what` names it.
    void openProgramFile(const QString& path, const QString& what);
    void afterModal(CommandStep step, int resultCode);
    void reloadSettings();
    void showOperatorPanel();
    void PcChange(int index);
    void showWindow(QMdiSubWindow* window);
    void placeWindow(QMdiSubWindow* window, const QSize& wanted);
    void fitStartPage();
    QMdiSubWindow* addWindow(std::unique_ptr<QWidget> widget);
    void windowClosed(QMdiSubWindow* window);
    void removeFormTab(QMdiSubWindow* window, int activeIndex);
    bool FormCloseQuery();
    void FormClose();
    bool backupOffered() const;

    dm::TFormDM& m_dm;
    Hooks m_hooks;
    QWidget* m_topPanel = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTabBar* m_pc = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QList<QLabel*> m_panels;
    QHash<QString, QAction*> m_items;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, QPointer<QMdiSubWindow>> m_instances;
    QPointer<QMdiSubWindow> m_startPage;
    int m_activeBeforeClose = 0;
    bool m_upgradeRequested = false;
    bool m_closeWithoutQuery = false;
    bool m_closed = false;
};

}  // namespace shell
