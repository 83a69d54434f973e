#pragma once

#include "platform/db/Dialect.h"

#include <QDate>
#include <QString>

#include <array>

namespace dm {

// The program's own version; an account set written by a later version refuses this program.
inline constexpr const char* ProgramVersion = "Ver15.1012";

struct AccountingPeriodState {
    bool activated = false;  // GG_XTBL.QYBJ
    int year = 0;            // QYND
    int firstMonth = 0;      // QYYF
    int currentMonth = 0;    // DQYF
};

// The session state: who is logged in, into which account set, on which machine and work date,
// with which settings. One instance per process, owned by the data module.
struct Session {
    // Program
    QString ProgramFolder;  // the home folder, with a trailing "/"
    QString ProgramName;
    QString EditionName;
    int SoftType = 2;

    // Operator
    QString OperatorLoginName;
    QString LoginPassword;
    QString OperatorCode;
    QString OperatorName;
    QString MenuRights;
    QString DocumentRights;
    QString WarehouseRights;
    QString OtherRights;
    QString DefaultWarehouse;

    // Account set
    QString AccountSetName;
    int AccountSetType = 0;  // 0 head office, other values branch
    db::DatabaseKind DatabaseType = db::DatabaseKind::SQLite;
    QString DatabaseName;
    QString StationCode;

    // Machine and date
    QString MachineName;
    QString MachineAddress = QStringLiteral("0.0.0.0");
    QDate WorkDate;

    // Company
    QString CompanyName;
    QString CompanyShortName;
    QString CompanyAddress;
    QString CompanyPhone;
    std::array<QString, 4> GoodsAttributeCaptions;

    // Devices and counter ([Public] of Default.ini)
    QString InputMethodName;
    QString DefaultSettlementMethod;
    int PictureStorageMode = 0;
    QString DrawerPort;
    QString DrawerBaud = QStringLiteral("9600");
    QString DrawerCommand;
    QString DisplayType;
    QString DisplayPort;
    QString CardReaderType;
    QString CardReaderPort;
    int AmountDecimals = 2;
    std::array<QString, 2> TicketBrackets{QStringLiteral("["), QStringLiteral("]")};
    bool AllowBeep = false;

    // Business switches (GG_XTBL)
    QString DefaultSupplier;
    QString DefaultCustomer;
    bool AllowNegativeStock = false;
    bool LimitGoodsBySupplier = false;
    bool ReturnAlertOnStart = false;
    int ReturnAlertDays = 0;
    bool WarnBelowCost = false;
    bool AutoSalePrice = false;
    bool ConfirmTransfers = false;
    double AmountPerPoint = 1;
    bool ForcePaging = false;
    std::array<int, 9> PageSizes{};  // PageSize1 .. PageSize9
    AccountingPeriodState AccountingPeriod;

    // Decimals (GG_TB_XS)
    int QuantityDecimals = 0;
    int PriceDecimals = 0;
    int PointsDecimals = 0;
    int DiscountDecimals = 0;

    bool CostHidden = false;
    int SalesSlipCount = 0;

    // Main window geometry, in pixels
    int MainClientWidth = 0;
    int MainClientHeight = 0;
    int MainAvailableHeight = 0;
    int MainTopPanelHeight = 0;

    // The login name "admin" in any letter case is the administrator.
    bool isAdministrator() const
    {
        return OperatorLoginName.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
    }
};

}  // namespace dm
