#pragma once

#include "datamodule/Rights.h"
#include "datamodule/Session.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QObject;

namespace dm {

// The address a machine is known by in the system log: the last of its IPv4 addresses, a
// loopback address only when it has no other (the original asked the resolver, which lists no
// loopback on a connected machine); "0.0.0.0" when it has none.
QString MachineAddressOf(const QStringList& addresses);

// File name of the update program in the home folder.
inline constexpr const char* UpdateProgramFileName = "AutoUpdate";

// The data module: one per process, from start-up to exit. Owns the session state, the
// connection to the current account set and to the account-set directory, the scratch
// queries and the two ini files of the home folder. Not a widget.
class TFormDM {
public:
    // Opens Default.ini and PrintFormat.ini in `homeFolder` unless the start-up hands over the
    // objects it already opened. Only one data module may exist at a time.
    explicit TFormDM(const QString& homeFolder, std::unique_ptr<ini::IniFile> defaultIni = {},
                     std::unique_ptr<ini::IniFile> printFormatIni = {});
    ~TFormDM();
    TFormDM(const TFormDM&) = delete;
    TFormDM& operator=(const TFormDM&) = delete;

    // The data module of the process, or null before it is made and after it is gone.
    static TFormDM* current();

    Session& session() { return m_session; }
    const Session& session() const { return m_session; }

    // The current account set; connected by the login and the account-set switch.
    db::Database MainConnection;
    // The account-set directory data/zt.db.
    db::Database ZTConnection;

    // Scratch queries on MainConnection: SQL_1 to SQL_4 for windows, SQL_DM_1 and SQL_DM_2
    // for the data module's helpers. Anyone may close and reuse them; nobody may expect their
    // rows to survive a call into a helper.
    data::Dataset SQL_1;
    data::Dataset SQL_2;
    data::Dataset SQL_3;
    data::Dataset SQL_4;
    data::Dataset SQL_DM_1;
    data::Dataset SQL_DM_2;

    // Default.ini; null after CloseDataModule.
    ini::IniFile* DefaultIni() const { return m_defaultIni.get(); }
    ini::IniFile* PrintFormatIni() const { return m_printFormatIni.get(); }

    // Reads the database server's clock and sets WorkDate to its date. Database errors
    // propagate.
    QDateTime ReadServerDate();
    // Sets MachineName and MachineAddress (see MachineAddressOf).
    void ReadHostInfo();
    // Loads the device settings of Default.ini and the account set's parameters into the
    // session. Database errors while reading the parameters are swallowed and leave the fields
    // as they were; the only message is the refusal of an account set written by a later
    // program version, which then starts the update program and asks the program to end.
    void LoadSystemSettings();
    // Closes the scratch queries and MainConnection and frees the Default.ini object.
    void CloseDataModule();
    // Kept for the callers of the original: Qt has no per-statement timeout, and statements
    // already run without one, so there is nothing to set.
    void SetCommandTimeouts(QObject* owner = nullptr);

    // Set when the program must end (the version refusal); the login and the shell test it.
    bool programEndRequested() const { return m_endRequested; }
    void requestProgramEnd() { m_endRequested = true; }

    // Starts the update program; replaceable so that tests start nothing. The default starts
    // `path` detached in the home folder and tells when it could not.
    using ProgramStarter = std::function<void(const QString& path)>;
    void setUpdateStarter(ProgramStarter starter) { m_updateStarter = std::move(starter); }
    // Starts the update program of the home folder; a program that cannot be started is told.
    void StartUpdateProgram();

    // Shows the main window's instance of an MDI window or creates it. The main window installs
    // the opener; without one nothing opens and the answer is false.
    using WindowOpener =
        std::function<bool(const QString& className, const QVariantMap& arguments)>;
    void setWindowOpener(WindowOpener opener) { m_windowOpener = std::move(opener); }
    // Runs a main-window menu command by its item name, as its menu item would (rights
    // included); the main window installs the runner. False without one.
    using CommandRunner = std::function<void(const QString& itemName)>;
    void setCommandRunner(CommandRunner runner) { m_commandRunner = std::move(runner); }
    bool RunMenuCommand(const QString& itemName)
    {
        if (!m_commandRunner)
            return false;
        m_commandRunner(itemName);
        return true;
    }
    bool OpenMdiWindow(const QString& className, const QVariantMap& arguments = {})
    {
        return m_windowOpener && m_windowOpener(className, arguments);
    }

    // Rights checks; they answer true when the right is MISSING. The administrator has every
    // right.
    //
    // With an owner, a missing right is told in a box naming the right (GG_QX.MC); without one
    // it is silent. Database errors reading the name propagate.
    bool LacksOtherRight(const QObject* owner, const QString& code);
    // `type` is a table or type name ("XSD_ZB", "XSD"), `action` one of "See", "Add", "Delete",
    // "Export", "Print", "OK", "Not OK". A refusal, and an unknown action, is always told.
    bool LacksDocRight(const QString& type, const QString& action);
    // The condition that limits `field` to the operator's warehouses (see WarehouseCondition);
    // empty for the administrator.
    SqlCondition GetWarehouseFilter(const QString& field, const QString& conjunction) const;
    // True when the operator may use the menu item or counter function `name`.
    bool HasMenuRight(const QString& name) const;
    // True when the operator's menu rights, read again from the database (BM_YG.QX_CD), lack
    // the item; the refusal names `caption`. The administrator has every item.
    bool LacksMenuRight(const QString& item, const QString& caption);

    // WorkDate as "yyyyMMdd".
    QString GetWorkDateText() const;
    // Adds a line to the system log GG_LOG for the operator on this machine, stamped with the
    // server's time. Never reports: a failed insert is lost.
    void WriteLog(const QString& content);

private:
    void readDeviceSettings();
    void readAccountSetParameters();

    Session m_session;
    std::unique_ptr<ini::IniFile> m_defaultIni;
    std::unique_ptr<ini::IniFile> m_printFormatIni;
    ProgramStarter m_updateStarter;
    WindowOpener m_windowOpener;
    CommandRunner m_commandRunner;
    bool m_endRequested = false;
};

}  // namespace dm
