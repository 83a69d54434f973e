#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace dm {
class TFormDM;
}

namespace shell {

enum class CommandMode {
    Separator,
    Submenu,
    Mdi,         // one instance per window class, a tab in the main window
    Modal,       // owned by the application
    ModalOwned,  // owned by the main window
    Action,      // no window of its own
    NoCommand,   // an item that does nothing when chosen
};

// What the main window does after a modal window (or in place of one, for actions).
enum class CommandStep {
    None,
    ReloadOptions,  // settings, caption and the transfer-confirmation item
    RefreshStatusBar,
    SwitchAccountSet,  // refused with other windows open; result 2 reloads, 1 ends the program
    Restore,           // settings, status bar and menu rights
    YearEnd,           // activation flag read again, status bar
    ReloadSettings,
    ChangeOperator,  // refused with other windows open; on OK menu rights and operator panel
    Handover,        // on OK menu rights and operator panel
    PrinterSetup,
    UpgradeProgram,
    ScreenSaver,
    Calculator,
    Manual,
};

// One item of the main menu and what choosing it does. Later windows replace the entry of their
// command: until a window class is registered (MdiWindows, or the dialog runner for modal ones)
// its command says "该功能尚未提供" and does nothing else.
struct MenuCommand {
    QString name;     // component name of the menu item; also the name of its QAction
    QString parent;   // component name of the menu or submenu holding it
    QString caption;  // "-" for a separator
    CommandMode mode = CommandMode::NoCommand;
    QString windowClass;
    bool itemTest = true;  // false: runs even when the item is disabled
    QString toolbar;       // the toolbar button that runs it too
    QString shortcut;      // "Ctrl+Alt+C"
    QList<int> startPageCodes;
    CommandStep step = CommandStep::None;
    QVariantMap arguments;  // handed to windows that are created with arguments
};

struct TopMenu {
    QString name;
    QString caption;
};

struct ToolbarButton {
    QString name;     // "TB_XSD"
    QString hint;     // "销售出库单"
    QString command;  // the menu item it runs; empty for the exit button
};

// The menu bar entries, left to right.
const QList<TopMenu>& topMenus();
// Every menu item in menu order: a submenu comes before its own items.
const std::vector<MenuCommand>& menuCommands();
// The toolbar buttons, left to right.
const QList<ToolbarButton>& toolbarButtons();

// Null when no item has the name, toolbar button or start-page code.
const MenuCommand* findMenuCommand(const QString& name);
const MenuCommand* findCommandByStartPageCode(int code);

// The text shown by a command whose window does not exist yet.
inline const QString FunctionNotAvailableText = QStringLiteral("该功能尚未提供");

// MDI windows by class name. A factory makes the window's widget with the main window as its
// parent; the main window puts it in an MDI sub-window and gives it a tab. Window areas register
// their classes at start-up; tests register their own.
class MdiWindows {
public:
    using Factory = std::function<std::unique_ptr<QWidget>(dm::TFormDM& dm, QWidget* mainWindow,
                                                           const QVariantMap& arguments)>;

    // A later registration under the same name replaces the earlier one.
    static void registerWindow(const QString& className, Factory factory);
    static void unregisterWindow(const QString& className);
    static bool isRegistered(const QString& className);
    // Null when the class is not registered.
    static const Factory* find(const QString& className);
};

// True when the modal window `className` can be opened: the Qt dialog runner has it registered
// (any other runner, such as a test's, answers every window itself).
bool modalWindowAvailable(const QString& className);

}  // namespace shell
