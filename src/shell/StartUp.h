#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace dm {
class TFormDM;
}
namespace ini {
class IniFile;
}
namespace sys {
class InstanceLock;
}

namespace shell {

// Who the program is: SoftType 1 or 2 and the program name built from it.
struct ProgramIdentity {
    int softType = 2;
    QString programName;
};

// Reads [Public] SoftType (default 2) and SoftName1/SoftName2; empty for any other SoftType,
// which ends the program at once, silently.
std::optional<ProgramIdentity> readProgramIdentity(const ini::IniFile& defaultIni);

// The role of a program in the single-instance rule.
inline const QString BackOfficeRole = QStringLiteral("后台");
inline const QString CounterRole = QStringLiteral("前台");

using MainWindowFactory = std::function<std::unique_ptr<QWidget>(dm::TFormDM&)>;

// What start-up needs from the windows built elsewhere; each has a default that does the least.
struct StartUpHooks {
    // The main window, created after a successful login and shown.
    MainWindowFactory createMainWindow;
    // The return-deadline warning window, when the account set asks for it.
    std::function<void(QWidget* mainWindow)> showReturnDeadlineWarning;
    // The operation guide, opened when [Public] ShowOperationGuide reads false.
    std::function<void(QWidget* mainWindow)> showOperationGuide;
    // Registers the modal windows of every area with the dialog runner.
    std::function<void()> registerWindows;
    // The translations, fonts and skin of the program, once SoftType is known (before the login).
    std::function<void(int softType)> applyLook;
};

// A program past its first start-up steps: home folder filled, identity known, the single
// instance held.
struct StartedProgram {
    QString homeFolder;
    ProgramIdentity identity;
    std::unique_ptr<ini::IniFile> defaultIni;
    std::unique_ptr<sys::InstanceLock> lock;
    ~StartedProgram();
};

// The first start-up steps of a program in `role`: the home folder (made and filled from the
// shipped data; a damaged directory may be set aside for the shipped one), Default.ini, the
// identity from SoftType and the single-instance lock. Null when the program must end: a
// SoftType other than 1 or 2 (silently), another running copy in the same home folder
// ("程序已经运行!"), or a home folder that cannot be made or written.
std::unique_ptr<StartedProgram> startProgram(const QStringList& arguments, const QString& role);

// Start-up of Storekeep from the process arguments to the end of the message loop; answers the
// process exit code. Arguments: --home DIR; --create-demo-account-set makes a demo SQLite
// account set when the directory lists none.
int runStorekeep(const QStringList& arguments, const StartUpHooks& hooks);

// Shows the login until it ends otherwise than with OK (null), and builds the main window after
// each successful login. A main window that fails to build is told ("打开主窗口失败！原因：")
// and the login shows again; a login window that fails to open is told and answers null.
std::unique_ptr<QWidget> loginToMainWindow(dm::TFormDM& dm, const std::function<bool()>& login,
                                           const MainWindowFactory& createMainWindow);

// Copies the shipped directory, seed files and print formats into the home folder, never
// overwriting.
void installShippedData(const QString& homeFolder, const QString& shippedFolder);
// The folder of the shipped data: <program folder>/data when it has zt.db, else the build's.
QString shippedDataFolder();

// Creates the demo account set "演示帐套" (SQLite, data/demo.db, the default row) when the
// directory lists no account set; answers whether it made one. Throws on failure.
bool createDemoAccountSetIfEmpty(const QString& homeFolder);

// True when the stock holds goods whose return deadline falls within `days` days of `today`.
bool returnDeadlineNear(dm::TFormDM& dm, const QDate& today);

}  // namespace shell
