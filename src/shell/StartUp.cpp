/*
 * Takes the program from its command line to a running main window and its exit code. startProgram
 * prepares the home folder, reads the program's identity, takes the instance lock and copies in
 * shipped files; runStorekeep then builds the data module on that folder, repeats the login until
 * a main window opens, and runs the event loop. The prompter must be installed before
 * startProgram, which reports its refusals through it. The StartedProgram has to live for the
 * whole run because it holds the lock. A refused start or a cancelled login gives exit code 0, an
 * unreadable account-set configuration gives 1.
 */
#include "shell/StartUp.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/AccountSetDirectory.h"
#include "accountsets/SeedList.h"
#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "platform/data/DisplayFormat.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/SecretStore.h"
#include "platform/system/HomeFolder.h"
#include "platform/system/InstanceLock.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/QtPrompter.h"
#include "shell/ChineseUi.h"
#include "shell/HomeChecks.h"
#include "shell/LoginRules.h"
#include "shell/TFormLogin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>

#include <optional>

namespace shell {

namespace {

const QString publicSection = QStringLiteral("Public");

// Stands in when the hooks supply no main window factory.
std::unique_ptr<QWidget> emptyMainWindow(dm::TFormDM& dm)
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(dm.session().ProgramName);
    window->resize(1024, 700);
    return window;
}

// The demo creation and the login both take the path from here, so they work on the same store.
QString secretsFile(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("secrets.json"));
}

}  // namespace

// Without a SoftType the ini counts as type 2, and a missing name falls back to the built-in one.
// Another value, such as 3, gives nullopt, on which startProgram ends without a message.
std::optional<ProgramIdentity> readProgramIdentity(const ini::IniFile& ini)
{
    ProgramIdentity identity;
    identity.softType = ini.ReadInteger(publicSection, QStringLiteral("SoftType"), 2);
    if (identity.softType == 1)
        identity.programName =
            QStringLiteral("岚澄") + ini.ReadString(publicSection, QStringLiteral("SoftName1"), QStringLiteral("图书管理系统"));
    else if (identity.softType == 2)
        identity.programName =
            QStringLiteral("澜汇") + ini.ReadString(publicSection, QStringLiteral("SoftName2"), QStringLiteral("图书管理系统"));
    else
        return std::nullopt;
    return identity;
}

QString shippedDataFolder()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    // zt.db marks a usable folder: a data folder beside the program that lacks it is passed over
    // for the path fixed at build time. Without such a path the folder beside the program is
    // returned even if it does not exist, and the installation then finds nothing to copy.
    if (QFileInfo::exists(QDir(beside).filePath(QStringLiteral("zt.db"))))
        return beside;
#ifdef STOREKEEP_SHIPPED_DATA
    return QStringLiteral(STOREKEEP_SHIPPED_DATA);
#else
    return beside;
#endif
}

// Runs at every start. Account directory, seed files and start page are copied only where the home
// folder lacks them, so existing files survive, a deleted one comes back at the next start, and a
// changed shipped file does not replace an older copy.
void installShippedData(const QString& homeFolder, const QString& shippedFolder)
{
    const QDir home(homeFolder);
    const QDir shipped(shippedFolder);
    home.mkpath(QStringLiteral("data"));
    home.mkpath(QStringLiteral("ShareDATA"));
    const QString directory = home.filePath(QStringLiteral("data/zt.db"));
    if (!QFileInfo::exists(directory) && QFileInfo::exists(shipped.filePath(QStringLiteral("zt.db")))) {
        QFile::copy(shipped.filePath(QStringLiteral("zt.db")), directory);
        // QFile::copy takes over the permissions of the source, so a read-only shipped file would
        // give a directory that cannot be written.
        QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner);
    }
    const QDir seeds(shipped.filePath(QStringLiteral("ShareDATA")));
    const QStringList seedFiles{QStringLiteral("*.dat"),
                                QString::fromLatin1(accountsets::SeedListFile)};
    // A missing seed folder gives an empty list, so nothing is copied and nothing fails.
    for (const QString& name : seeds.entryList(seedFiles, QDir::Files)) {
        const QString target = home.filePath(QStringLiteral("ShareDATA/") + name);
        if (!QFileInfo::exists(target))
            QFile::copy(seeds.filePath(name), target);
    }
    dm::InstallShippedFormats(homeFolder, shipped.filePath(QStringLiteral("formats")));
    // The start page: an operator's own edits of it are kept.
    home.mkpath(QStringLiteral("Navigator"));
    const QDir navigator(shipped.filePath(QStringLiteral("Navigator")));
    for (const QString& name : navigator.entryList(QDir::Files)) {
        const QString target = home.filePath(QStringLiteral("Navigator/") + name);
        if (!QFileInfo::exists(target))
            QFile::copy(navigator.filePath(name), target);
    }
}

// Returns false and changes nothing when the directory already has a row; throws when the database
// cannot be created.
bool createDemoAccountSetIfEmpty(const QString& homeFolder)
{
    const QDir home(homeFolder);
    db::Database zt(QStringLiteral("demo_directory"));
    zt.open(db::ConnectionSettings::sqliteFile(home.filePath(QStringLiteral("data/zt.db"))));
    security::SecretStore secrets(secretsFile(homeFolder));
    accountsets::AccountSetDirectory directory(zt, &secrets);
    if (!directory.rowsByPosition().isEmpty())
        return false;

    accountsets::AccountSetRow row = directory.newRow(QDate::currentDate(), QDate::currentDate());
    row.MC = QStringLiteral("演示帐套");
    row.DBName1 = QStringLiteral("demo.db");
    row.Default = 1;
    row.Detail = QStringLiteral("演示数据");

    accountsets::AccountSetContent content;
    content.catalog = accountsets::loadCatalogFromDirectory(zt);
    content.shareDataFolder = home.filePath(QStringLiteral("ShareDATA"));
    content.demo = true;
    // The path is derived from the row, so the row is filled in before this call.
    if (!accountsets::createSQLiteAccountSet(
            accountsets::AccountSetDirectory::sqliteFilePath(row, homeFolder), content))
        throw db::Error(QStringLiteral("创建演示数据库"), QStringLiteral("创建演示数据库失败"));
    // Saved only after the database exists. A failure above leaves the directory empty, and a
    // later run with the option tries again.
    directory.save(row);
    return true;
}

// Both ends of the range count: with ReturnAlertDays at 7, differences of 0 and 7 days match, -1
// and 8 do not. One row is enough for the answer, hence the limit, and no row gives an invalid
// value.
bool returnDeadlineNear(dm::TFormDM& dm, const QDate& today)
{
    const dm::Session& s = dm.session();
    const db::Dialect& d = dm.MainConnection.dialect();
    // The first question mark lies inside the day difference and takes the date, the second takes
    // the number of days; the parameters below follow that order.
    const QString sql = QStringLiteral("select 1 from KC_KCDTB where KCSL>0 and THTS>0 and ") +
                        d.dayDifference(QStringLiteral("?"), QStringLiteral("THQZ")) +
                        QStringLiteral(" between 0 and ?") + d.limit(1);
    return dm.MainConnection.scalar(sql, {db::dateText(today), s.ReturnAlertDays}).isValid();
}

// Returns null when the login is cancelled or throws. When the main window cannot be built, the
// failure is shown and the loop goes back to the login, so another choice can be made there.
std::unique_ptr<QWidget> loginToMainWindow(dm::TFormDM& dm, const std::function<bool()>& login,
                                           const MainWindowFactory& createMainWindow)
{
    for (;;) {
        // A login window that cannot even open is told, and the program ends.
        bool loggedIn = false;
        // loggedIn stays false if login throws, and runGuarded then returns false as well.
        if (!ui::runGuarded(QStringLiteral("登录"), [&] { loggedIn = login(); }) || !loggedIn)
            return nullptr;
        std::unique_ptr<QWidget> window;
        if (ui::runGuarded(QStringLiteral("打开主窗口"), [&] { window = createMainWindow(dm); }))
            return window;
    }
}

// Defined here, where the types behind its unique_ptr members, such as InstanceLock, are complete.
StartedProgram::~StartedProgram() = default;

// Returns null when the program must not start. The user has been told why by then, except for an
// unknown SoftType.
std::unique_ptr<StartedProgram> startProgram(const QStringList& arguments, const QString& role)
{
    auto program = std::make_unique<StartedProgram>();
    const sys::HomeFolder home = sys::HomeFolder::fromArguments(arguments);
    try {
        home.create();
    } catch (const std::exception& e) {
        ui::warn(QStringLiteral("无法建立程序目录%1：%2").arg(home.path(), QString::fromLocal8Bit(e.what())));
        return nullptr;
    }
    // Comes before the lock and the copying, since both need a folder that can be written.
    if (const auto unwritable = unwritableHomeText(home.path())) {
        ui::warn(*unwritable, QStringLiteral("提示"));
        return nullptr;
    }
    program->homeFolder = home.path();
    program->defaultIni = std::make_unique<ini::IniFile>(QDir(home.path()).filePath(QStringLiteral("Default.ini")));
    const auto identity = readProgramIdentity(*program->defaultIni);
    if (!identity)
        return nullptr;
    program->identity = *identity;
    // The name joins program name and role, so a program with another role can run on the same
    // home folder. The lock is kept in the result and held until that is destroyed.
    program->lock = std::make_unique<sys::InstanceLock>(home.path(), identity->programName + QLatin1Char('-') + role);
    if (!program->lock->tryLock()) {
        ui::ask(QStringLiteral("程序已经运行!"), QStringLiteral("提示"), ui::Ok, ui::Ok, ui::Icon::Information);
        return nullptr;
    }
    // Done under the lock, so a second copy of the program is turned away before it can write the
    // same files.
    installShippedData(home.path(), shippedDataFolder());
    // The folder holds the account sets and the secrets: nobody else may read it.
    if (!home.restrictToUser())
        ui::warn(QStringLiteral("程序目录%1不能设为只有本用户可以访问，其他用户可能读到帐套数据。")
                     .arg(home.path()));
    // Comes after the copying, so a home folder without zt.db has already been given the shipped
    // one.
    offerShippedDirectoryIfDamaged(home.path(), shippedDataFolder());
    return program;
}

// Every hook is optional and tested before its call. The order of the steps matters, as each
// builds on what the earlier ones installed.
int runStorekeep(const QStringList& arguments, const StartUpHooks& hooks)
{
    // Set before the first window or text is made, so that all of them use the same locale and
    // formats.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    data::setProcessFormats(data::DateTimeFormats{});
    // Before any box: the second-copy refusal already speaks Chinese ("确定").
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        installChineseTranslations(*application);

    ui::QtPrompter prompter;
    ui::Prompter::install(&prompter);
    ui::QtDialogRunner dialogs;
    ui::DialogRunner::install(&dialogs);
    if (hooks.registerWindows)
        hooks.registerWindows();

    const std::unique_ptr<StartedProgram> program = startProgram(arguments, BackOfficeRole);
    if (!program)
        return 0;
    if (hooks.applyLook)
        hooks.applyLook(program->identity.softType);

    // Runs before LoginRules is built, so a new demo set is already in the directory at login. A
    // failure is shown and the start goes on.
    if (arguments.contains(QStringLiteral("--create-demo-account-set"))) {
        try {
            createDemoAccountSetIfEmpty(program->homeFolder);
        } catch (const std::exception& e) {
            ui::showFailure(QStringLiteral("创建演示数据库"), QString::fromLocal8Bit(e.what()));
        }
    }

    // Takes over the ini file: program->defaultIni is null from here on, and later reads go
    // through dm.DefaultIni().
    dm::TFormDM dm(program->homeFolder, std::move(program->defaultIni));
    dm::Session& session = dm.session();
    session.SoftType = program->identity.softType;
    session.ProgramName = program->identity.programName;
    QApplication::setApplicationName(session.ProgramName);

    // Declared before the rules that are built on it, so it is destroyed after them.
    security::SecretStore secrets(secretsFile(program->homeFolder));
    std::unique_ptr<LoginRules> rules;
    try {
        rules = std::make_unique<LoginRules>(dm, secrets);
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("读取帐套配置信息失败！原因：") + e.text());
        return 1;
    }
    // Each pass makes a fresh login window on the same rules object.
    std::unique_ptr<QWidget> mainWindow = loginToMainWindow(
        dm,
        [&rules] {
            TFormLogin login(*rules, QString());
            return login.exec() == QDialog::Accepted;
        },
        hooks.createMainWindow ? hooks.createMainWindow : emptyMainWindow);
    if (!mainWindow) {
        dm.CloseDataModule();
        return 0;
    }
    // Two guards: the outer catch covers a failing query and stays silent, while runGuarded shows
    // a failure of the warning window. Neither keeps the main window from opening.
    if (session.ReturnAlertOnStart && hooks.showReturnDeadlineWarning) {
        try {
            // The computer's own date, not the work date.
            if (returnDeadlineNear(dm, QDate::currentDate()))
                ui::runGuarded(QStringLiteral("退货期限提醒"),
                               [&] { hooks.showReturnDeadlineWarning(mainWindow.get()); });
        } catch (const db::Error&) {
            // An account set without stock columns has nothing to warn about.
        }
    }
    // Handles the events still pending from the windows just closed before the main window
    // appears.
    QCoreApplication::processEvents();
    mainWindow->showMaximized();
    // The guide opens when the ini holds false for this key; a missing key reads as true and opens
    // none.
    if (dm.DefaultIni() &&
        !dm.DefaultIni()->ReadBool(publicSection, QStringLiteral("ShowOperationGuide"), true) &&
        hooks.showOperationGuide)
        ui::runGuarded(QStringLiteral("操作向导"),
                       [&] { hooks.showOperationGuide(mainWindow.get()); });

    const int code = QApplication::exec();
    // Destroyed while the prompter and dialog runner are still installed and the data module still
    // exists. Both global pointers refer to locals of this function and are cleared before those
    // go out of scope.
    mainWindow.reset();
    ui::Prompter::install(nullptr);
    ui::DialogRunner::install(nullptr);
    return code;
}

}  // namespace shell
