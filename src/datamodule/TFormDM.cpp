/*
 * Holds the program's shared database connections, datasets, ini files and session, and answers
 * questions about the operator's rights. The constructor only prepares the program folder, the ini
 * files and the update starter; the session is filled by later calls. The operator's code, login
 * name and rights must be in the session before LoadSystemSettings runs, because the default
 * customer and the hiding of costs depend on them. The rights checks let the administrator through
 * first and then search the rights lists, most of them taken from the session. Failures while
 * reading the account set's parameters or writing the log are swallowed, while other database
 * errors reach the caller.
 */
#include "datamodule/TFormDM.h"

#include "datamodule/Rounding.h"
#include "datamodule/SharedServices.h"
#include "platform/devices/PortPaths.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Host.h"
#include "platform/system/Process.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace dm {

namespace {

// Set as the last step of the constructor and cleared by the destructor, so it never points to a
// module whose constructor has not finished. It has no locking.
TFormDM* currentModule = nullptr;

// The connection names are process-wide, so a second module would take over the first one's.
QString connectionName(const char* name)
{
    // This runs while the members are being initialized, before the new module registers itself,
    // so a non-null pointer can only mean another live module. The throw leaves that module
    // registered.
    if (currentModule)
        throw std::logic_error("a second data module");
    return QString::fromLatin1(name);
}

// Makes the folder absolute, so that file names can simply be appended to it. "/app" becomes
// "/app/", the root "/" stays as it is, and a relative folder is resolved against the current
// directory.
QString folderWithSlash(const QString& folder)
{
    QString path = QDir(folder).absolutePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Flags are stored as 'T'/'F' text, as numbers or as booleans, depending on the account set's age.
bool asBool(const QVariant& value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            // Text is tried as a number first: "1" is true and "0" or "0.0" is false. Otherwise
            // only T, true and Y count, in any letter case and with blanks around them, so "F", an
            // empty text and any other word are false.
            const QString text = value.toString().trimmed();
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            if (isNumber)
                return number != 0;
            return text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
                   text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
        }
        default:
            return value.toDouble() != 0;
    }
}

// Goes through double so that numeric columns and numeric text are rounded, not cut: 2.5 gives 3.
// Null and text that is not a number give 0.
int asInt(const QVariant& value)
{
    return value.isNull() ? 0 : qRound(value.toDouble());
}

// One row of a result, read by column name like the original's field access: a column the
// account set lacks is an error.
class Row {
public:
    // The record is copied, so a row stays readable after its query has moved on or gone.
    Row(const QSqlRecord& record, const QString& table) : m_record(record), m_table(table) {}

    QVariant value(const char* column) const
    {
        const int index = m_record.indexOf(QLatin1String(column));
        // A missing column is raised as db::Error, the type the parameter loading catches, so an
        // older table layout is handled like a failed query.
        if (index < 0)
            throw db::Error(QStringLiteral("读取%1").arg(m_table),
                            QStringLiteral("没有字段%1").arg(QLatin1String(column)));
        return m_record.value(index);
    }
    QString text(const char* column) const { return value(column).toString(); }
    int integer(const char* column) const { return asInt(value(column)); }
    bool flag(const char* column) const { return asBool(value(column)); }

private:
    QSqlRecord m_record;
    QString m_table;
};

}  // namespace

TFormDM::TFormDM(const QString& homeFolder, std::unique_ptr<ini::IniFile> defaultIni,
                 std::unique_ptr<ini::IniFile> printFormatIni)
    : MainConnection(connectionName("MainConnection"))
    , ZTConnection(connectionName("ZTConnection"))
    , SQL_1(MainConnection)
    , SQL_2(MainConnection)
    , SQL_3(MainConnection)
    , SQL_4(MainConnection)
    , SQL_DM_1(MainConnection)
    , SQL_DM_2(MainConnection)
    , m_defaultIni(std::move(defaultIni))
    , m_printFormatIni(std::move(printFormatIni))
{
    // The folder has to be set first, because both default ini paths and the update starter are
    // built from it.
    m_session.ProgramFolder = folderWithSlash(homeFolder);
    // An ini file handed in by the caller is used as it is; only a null pointer leads to the file
    // in the program folder.
    if (!m_defaultIni)
        m_defaultIni =
            std::make_unique<ini::IniFile>(m_session.ProgramFolder + QStringLiteral("Default.ini"));
    if (!m_printFormatIni)
        m_printFormatIni = std::make_unique<ini::IniFile>(m_session.ProgramFolder +
                                                          QStringLiteral("PrintFormat.ini"));
    // The starter holds its own copy of the folder and no pointer to the module. The folder is
    // passed on as the working directory of the started program.
    m_updateStarter = [folder = m_session.ProgramFolder](const QString& path) {
        if (!sys::startDetached(path, {}, folder))
            ui::warn(QStringLiteral("启动升级程序失败！原因：无法运行[") + path + u']',
                     QStringLiteral("提示"));
    };
    currentModule = this;
}

// An empty starter makes this a no-op. A failed start is reported by the default starter itself
// and not to the caller.
void TFormDM::StartUpdateProgram()
{
    if (m_updateStarter)
        m_updateStarter(m_session.ProgramFolder + QLatin1String(UpdateProgramFileName));
}

TFormDM::~TFormDM()
{
    // Only the registered module clears the pointer; after that a new module may be created.
    if (currentModule == this)
        currentModule = nullptr;
}

TFormDM* TFormDM::current()
{
    return currentModule;
}

// Also sets the session's work date, so calling it just for the time replaces whatever date was
// there.
QDateTime TFormDM::ReadServerDate()
{
    const QDateTime now = MainConnection.serverNow();
    m_session.WorkDate = now.date();
    return now;
}

void TFormDM::ReadHostInfo()
{
    m_session.MachineName = sys::hostName();
    m_session.MachineAddress = MachineAddressOf(sys::hostAddresses());
}

// Picks the last address that is not loopback. If there are only loopback addresses the last of
// those is used, and an empty list gives the all-zero address.
QString MachineAddressOf(const QStringList& addresses)
{
    QStringList reachable;
    for (const QString& a : addresses)
        if (!a.startsWith(QLatin1String("127.")))
            reachable << a;
    const QStringList& candidates = reachable.isEmpty() ? addresses : reachable;
    return candidates.isEmpty() ? QStringLiteral("0.0.0.0") : candidates.last();
}

// The slip count is read outside the error handling of the parameter loading, so a failure here
// reaches the caller, with the settings above already in place.
void TFormDM::LoadSystemSettings()
{
    readDeviceSettings();
    readAccountSetParameters();
    m_session.SalesSlipCount = MainConnection
                                   .scalar(QStringLiteral("select count(*) from XSD_ZB"), {},
                                           QStringLiteral("读取销售单数"))
                                   .toInt();
}

void TFormDM::readDeviceSettings()
{
    // CloseDataModule releases this file, so a later call leaves the session's device settings as
    // they were.
    if (!m_defaultIni)
        return;
    const ini::IniFile& ini = *m_defaultIni;
    Session& s = m_session;
    const QString p = QStringLiteral("Public");
    s.InputMethodName = ini.ReadString(p, QStringLiteral("SRF"), {});
    s.DefaultSettlementMethod = ini.ReadString(p, QStringLiteral("JSFS"), {});
    s.PictureStorageMode = ini.ReadInteger(p, QStringLiteral("FS"), 0);
    s.DrawerPort = ini.ReadString(p, QStringLiteral("QXFS"), {});
    s.DrawerBaud = ini.ReadString(p, QStringLiteral("QXBTL"), QStringLiteral("9600"));
    s.DrawerCommand = ini.ReadString(p, QStringLiteral("QXSTR"), {});
    s.DisplayType = ini.ReadString(p, QStringLiteral("GXType"), {});
    // The ini file stores the choice of no customer display as this label. It is turned into an
    // empty type, the same value a missing key gives.
    if (s.DisplayType == QStringLiteral("无顾显"))
        s.DisplayType.clear();
    s.DisplayPort = ini.ReadString(p, QStringLiteral("GXPort"), {});
    s.CardReaderType = ini.ReadString(p, QStringLiteral("CardType"), {});
    s.CardReaderPort = ini.ReadString(p, QStringLiteral("CardPort"), {});
    // A missing key gives 2, and a value such as 9 is brought down to 4.
    s.AmountDecimals = BoundedDecimalPlaces(ini.ReadInteger(p, QStringLiteral("JD"), 2));
    s.TicketBrackets[0] = ini.ReadString(p, QStringLiteral("SeparatorL"), {});
    s.TicketBrackets[1] = ini.ReadString(p, QStringLiteral("SeparatorR"), {});
    // The brackets are read with an empty default and replaced afterwards, so a key that is
    // present but blank gets the standard bracket just like a missing one.
    if (s.TicketBrackets[0].isEmpty())
        s.TicketBrackets[0] = QStringLiteral("[");
    if (s.TicketBrackets[1].isEmpty())
        s.TicketBrackets[1] = QStringLiteral("]");
    s.AllowBeep = ini.ReadBool(p, QStringLiteral("Allow_Beep"), false);
    // Device libraries lie in the program folder; the port settings above name the devices
    // ("LPT1", "COM2", or a device such as /dev/ttyUSB0).
    devices::PortPaths::current().setLibraryFolders({s.ProgramFolder});
}

void TFormDM::readAccountSetParameters()
{
    Session& s = m_session;
    db::Database& db = MainConnection;
    const QString purpose = QStringLiteral("读取系统参数");
    try {
        QSqlQuery parameters = db.exec(QStringLiteral("select * from GG_XTBL"), {}, purpose);
        // Without a parameter row the whole method ends, so the session keeps all its earlier
        // values, CostHidden included.
        if (!parameters.next())
            return;
        const Row row(parameters.record(), QStringLiteral("GG_XTBL"));
        s.CompanyName = row.text("DWMC");
        s.CompanyShortName = row.text("DWJC");
        s.CompanyAddress = row.text("DZ");
        s.CompanyPhone = row.text("DH");

        const QString softVersion = row.text("SoftVersion");
        // The versions are compared as text, character by character: "Ver15.1012" is lower than
        // "Ver15.1013", so such an account set stops this program. A version text without "Ver" is
        // not checked at all.
        if (softVersion.contains(QLatin1String("Ver")) &&
            QString::fromLatin1(ProgramVersion) < softVersion) {
            ShowMessageBox(QStringLiteral("当前软件版本过低！\r为了保证数据的一致性，"
                                          "请您升级到最新版本。"),
                           QStringLiteral("升级提示"), ui::Ok, ui::Icon::Warning);
            // The update program is started before the end of this one is requested. The return
            // then skips the remaining settings; only the company details have been taken over by
            // now.
            StartUpdateProgram();
            requestProgramEnd();
            return;
        }

        s.DefaultSupplier = row.text("DEFAULT_GHS");
        s.DefaultCustomer = row.text("DEFAULT_KH");
        s.AllowNegativeStock = row.flag("ALLOW_FKC");
        s.LimitGoodsBySupplier = row.flag("LIMIT_GHS");
        s.ReturnAlertOnStart = row.flag("BJ_AUTO");
        s.ReturnAlertDays = row.integer("BJ_DATE");
        s.WarnBelowCost = row.flag("TS_Auto");
        s.AutoSalePrice = row.flag("JG_Auto");
        s.ConfirmTransfers = row.flag("QR_DBD");
        s.AmountPerPoint = row.value("JF").toDouble();
        // Null and zero both arrive as 0 and are replaced by 1, the value the session starts with.
        if (s.AmountPerPoint == 0)
            s.AmountPerPoint = 1;
        s.ForcePaging = row.flag("ForcePage");
        // The names pair with PageSizes by position, and the loop runs over that array's length,
        // so both must keep the same number of entries.
        static const char* const pageSizes[] = {"PageSize1", "PageSize2", "PageSize3",
                                                "PageSize4", "PageSize5", "PageSize6",
                                                "PageSize7", "PageSize8", "PageSize9"};
        for (std::size_t i = 0; i < s.PageSizes.size(); ++i)
            s.PageSizes[i] = row.integer(pageSizes[i]);

        // Null and empty text both count as missing. The where clause repeats the test, so rows
        // that already have a text are not overwritten. If the update fails, the outer catch ends
        // the loading here and the settings below keep their earlier values.
        if (row.text("Adv_Word").isEmpty())
            db.exec(QStringLiteral("update GG_XTBL set Adv_Word=?,Adv_FontName=?,Adv_FontSize=?,"
                                   "Adv_FontColor=? where Adv_Word is null or Adv_Word=''"),
                    {QStringLiteral("质量第一.信誉至上.用心服务.顾客满意!"),
                     QStringLiteral("华文新魏"), 18, QStringLiteral("clGreen")},
                    QStringLiteral("写入广告语"));

        // The inner try keeps a missing column from ending the whole loading. Columns are read in
        // order, so those before the missing one are kept and the later fields stay unchanged.
        try {
            // Account sets older than the accounting period lack these columns.
            s.AccountingPeriod.activated = row.flag("QYBJ");
            s.AccountingPeriod.year = row.integer("QYND");
            s.AccountingPeriod.firstMonth = row.integer("QYYF");
            s.AccountingPeriod.currentMonth = row.integer("DQYF");
        } catch (const db::Error&) {
        }

        QSqlQuery attributes = db.exec(QStringLiteral("select * from GG_SX"), {}, purpose);
        // With an empty table the captions are cleared instead of kept. The row object is still
        // built then, but never read.
        const bool hasAttributes = attributes.next();
        const Row attributeRow(attributes.record(), QStringLiteral("GG_SX"));
        static const char* const attributeColumns[] = {"SX01", "SX02", "SX03", "SX04"};
        for (std::size_t i = 0; i < s.GoodsAttributeCaptions.size(); ++i)
            s.GoodsAttributeCaptions[i] =
                hasAttributes ? attributeRow.text(attributeColumns[i]) : QString();

        // The operator's own default customer takes precedence over the account set's, so this has
        // to come after DEFAULT_KH is read.
        const QString customer = db.scalar(QStringLiteral("select MRKH from BM_YG where BM=?"),
                                           {s.OperatorCode}, purpose)
                                     .toString();
        if (!customer.isEmpty())
            s.DefaultCustomer = customer;

        // Each row's FW names the kinds of number its XSW applies to. The commas on both sides of
        // a pattern make it match a whole entry: ",SL,DJ," sets the quantity and price decimals,
        // while ",SLX," sets neither.
        QSqlQuery decimals = db.exec(QStringLiteral("select FW,XSW from GG_TB_XS"), {}, purpose);
        struct Scope {
            const char* pattern;
            int* field;
            bool found = false;
        } scopes[] = {{",SL,", &s.QuantityDecimals},
                      {",DJ,", &s.PriceDecimals},
                      {",BCJF,", &s.PointsDecimals},
                      {",ZK,", &s.DiscountDecimals}};
        // The reset happens only once the query has succeeded. A kind that no row names therefore
        // ends at 0 and not at its earlier value.
        for (Scope& scope : scopes)
            *scope.field = 0;
        while (decimals.next()) {
            const QString scopeText = decimals.value(0).toString();
            for (Scope& scope : scopes) {
                if (!scope.found &&
                    scopeText.contains(QLatin1String(scope.pattern), Qt::CaseInsensitive)) {
                    *scope.field = BoundedDecimalPlaces(asInt(decimals.value(1)));
                    // The first matching row wins for each kind. The query states no order, so two
                    // rows naming the same kind are taken in whatever order the database returns
                    // them.
                    scope.found = true;
                }
            }
        }
    } catch (const db::Error&) {
        // An account set that cannot give its parameters keeps the values loaded before.
    }
    // This stands after the catch so that it is also set when the parameters could not be read.
    // The null owner means no message and no query, so it works without the database.
    s.CostHidden = LacksOtherRight(nullptr, QStringLiteral("SEE_CB"));
}

// The datasets are closed before the connection they read through.
void TFormDM::CloseDataModule()
{
    for (data::Dataset* query : {&SQL_1, &SQL_2, &SQL_3, &SQL_4, &SQL_DM_1, &SQL_DM_2})
        query->close();
    MainConnection.close();
    m_defaultIni.reset();
}

void TFormDM::SetCommandTimeouts(QObject* owner)
{
    Q_UNUSED(owner);
}

// True means the right is missing. The owner serves only as a switch: with one, the right's name
// is looked up and the user is told; with null, the answer is silent and comes from the session
// alone.
bool TFormDM::LacksOtherRight(const QObject* owner, const QString& code)
{
    if (m_session.isAdministrator() || RightsListGrants(m_session.OtherRights, code))
        return false;
    if (owner) {
        const QString name = MainConnection
                                 .scalar(QStringLiteral("select MC from GG_QX where ZJF=?"), {code},
                                         QStringLiteral("读取权限名称"))
                                 .toString();
        ShowMessageBox(
            QStringLiteral("对不起，您没有[%1]！\r\r请在[系统维护->权限设置->其它]中设置！")
                .arg(name),
            QStringLiteral("提示："), ui::Ok, ui::Icon::Warning);
    }
    return true;
}

bool TFormDM::LacksDocRight(const QString& type, const QString& action)
{
    if (m_session.isAdministrator())
        return false;
    const QString typeCode = DocumentTypeCode(type);
    const std::optional<DocumentAction> mapped = DocumentActionOf(action);
    // An action that has no mapping is refused, with its own message, because there is no digit to
    // look for.
    if (!mapped) {
        ShowMessageBox(QStringLiteral("权限错误！"), QStringLiteral("提示："), ui::Ok,
                       ui::Icon::Warning);
        return true;
    }
    // A document right is one entry made of the type's code followed by the action's digit, so
    // each action on each type is granted separately.
    if (RightsListGrants(m_session.DocumentRights, typeCode + mapped->digit))
        return false;
    ShowMessageBox(
        QStringLiteral("对不起，您没有该单据的[%1]！\r\r请在[系统维护->权限设置->单据]中设置！")
            .arg(mapped->rightName),
        QStringLiteral("提示："), ui::Ok, ui::Icon::Warning);
    return true;
}

SqlCondition TFormDM::GetWarehouseFilter(const QString& field, const QString& conjunction) const
{
    // The empty condition puts no warehouse restriction on the administrator's queries.
    if (m_session.isAdministrator())
        return {};
    return WarehouseCondition(m_session.WarehouseRights, field, conjunction);
}

// Answers from the rights held in the session and shows nothing, unlike LacksMenuRight.
bool TFormDM::HasMenuRight(const QString& name) const
{
    return m_session.isAdministrator() || RightsListGrants(m_session.MenuRights, name);
}

bool TFormDM::LacksMenuRight(const QString& item, const QString& caption)
{
    if (m_session.isAdministrator())
        return false;
    // The rights are read afresh from the employee's row, so a change made since login counts at
    // once. A failing query is not turned into a refusal; its error goes to the caller.
    const QString rights = MainConnection
                               .scalar(QStringLiteral("select QX_CD from BM_YG where BM=?"),
                                       {m_session.OperatorCode}, QStringLiteral("读取菜单权限"))
                               .toString();
    if (RightsListGrants(rights, item))
        return false;
    ShowMessageBox(
        QStringLiteral("对不起，您没有[%1]操作权限！\r\r请在[系统维护->权限设置->菜单]中设置！")
            .arg(caption),
        QStringLiteral("提示："), ui::Ok, ui::Icon::Warning);
    return true;
}

// Gives an empty text as long as no valid work date has been set.
QString TFormDM::GetWorkDateText() const
{
    return FormatDateText(m_session.WorkDate);
}

void TFormDM::WriteLog(const QString& content)
{
    const Session& s = m_session;
    try {
        // The time is an SQL expression of the connection's dialect, so it is placed in the
        // statement text and evaluated by the database; the other values are bound as parameters.
        MainConnection.exec(
            QStringLiteral("insert into GG_LOG(BM,MC,LOGIN_TIME,CONTENT,COMPUTER_NAME,COMPUTER_IP)"
                           " values(?,?,%1,?,?,?)")
                .arg(MainConnection.dialect().currentTime()),
            {s.OperatorCode, s.OperatorName, content, s.MachineName, s.MachineAddress},
            QStringLiteral("写系统日志"));
    } catch (const db::Error&) {
        // The log is best effort.
    }
}

}  // namespace dm
