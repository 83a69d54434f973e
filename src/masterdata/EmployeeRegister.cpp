/*
 * Keeps the employee table in a batch dataset, where rows, passwords, rights and print-format
 * choices change in memory until save() writes them together. open() also loads the warehouse and
 * position lists, and on its first call adds the tick columns and attaches the handlers. Ticks and
 * stored format fields drive each other: a changed tick writes its format field, and the format
 * field sets both ticks again, with m_showingTicks breaking the circle. Codes proposed for new
 * rows are remembered so that save() can replace them through the same generator.
 */
#include "masterdata/EmployeeRegister.h"

#include "datamodule/CodeGeneration.h"
#include "datamodule/CodeRename.h"
#include "datamodule/DatasetBinding.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/security/PasswordHash.h"

#include <QScopedValueRollback>

#include <array>

namespace masterdata {

// Puts each code in single quotes and joins them with commas: 01 and 02 become '01','02', and an
// empty list gives an empty text. setRights() stores the result in the QX_ columns.
QString rightsListText(const QStringList& codes)
{
    QStringList quoted;
    for (const QString& code : codes)
        quoted << u'\'' + code + u'\'';
    return quoted.join(u',');
}

EmployeeRegister::EmployeeRegister(dm::TFormDM& module)
    : m_module(module)
    , m_employees(module.MainConnection)
    , m_positions(module.MainConnection)
    , m_warehouses(module.MainConnection)
{
    m_employees.setUpdateTable(QStringLiteral("BM_YG"), {QStringLiteral("BM")});
    m_employees.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

void EmployeeRegister::open()
{
    // Has to be read before addFormatTicks() and the opening of the employees, which both add
    // fields and would make the first call look like a later one.
    const bool first = m_employees.fieldCount() == 0;
    dm::OpenWarehouseList(m_module, m_warehouses, QStringLiteral("QX"));
    m_positions.setSql(QStringLiteral("select * from BM_ZW where QY_FLAG='T' order by BM"));
    m_positions.open();
    m_employees.setSql(QStringLiteral("select * from BM_YG order by BM"));
    // The ticks and their calculation handler are in place before the rows are read, and are added
    // once only, as a reopened dataset keeps its fields.
    if (first)
        addFormatTicks();
    m_employees.open();
    // Codes remembered for an earlier load do not belong to the rows just read.
    m_generated.clear();
    if (!first)
        return;
    hookCodeEntry(m_employees.field("BM"), m_module.MainConnection, QStringLiteral("BM_YG"), 4);
    // Each change of the name rewrites the login name with its pinyin initials, cut to 10
    // characters. A login name typed before that is replaced; one typed afterwards stays until the
    // name changes again.
    m_employees.field("MC").setOnChange([this](data::Field& field) {
        m_employees.field("DLMC").setAsString(
            dm::GetPinyinInitials(field.asString(), &m_module.MainConnection).left(10));
    });
    const QList<std::pair<const char*, const char*>> labels{{"BM", "编码"},
                                                            {"MC", "名称"},
                                                            {"XB", "性别"},
                                                            {"SR", "生日"},
                                                            {"DH", "电话"},
                                                            {"DZ", "地址"},
                                                            {"ZW", "职务"},
                                                            {"DLMC", "登录名称"},
                                                            {"MRCK", "默认仓库(门店)"},
                                                            {"CSJE", "钱箱初始金额"},
                                                            {"TCL_LR", "提成率(额)|利润(%)"},
                                                            {"TCL_JE", "提成率(额)|销售额(%)"},
                                                            {"TCL_SL", "提成率(额)|数量"},
                                                            {"DJ_ZDY", "单据格式|自定义"},
                                                            {"DJ_QJ", "单据格式|全局"},
                                                            {"BB_ZDY", "报表格式|自定义"},
                                                            {"BB_QJ", "报表格式|全局"},
                                                            {"QY_FLAG", "启用"}};
    for (int i = 0; i < m_employees.fieldCount(); ++i)
        m_employees.fieldAt(i).setVisible(false);
    // The list includes the four tick fields, so addFormatTicks() must have run by now.
    for (const auto& [name, label] : labels) {
        data::Field& field = m_employees.field(QString::fromLatin1(name));
        field.setDisplayLabel(QString::fromUtf8(label));
        field.setVisible(true);
    }
    for (const char* name : {"CSJE", "TCL_LR", "TCL_JE", "TCL_SL"}) {
        m_employees.field(name).setScale(2);
        m_employees.field(name).setDisplayFormat(QStringLiteral("0.00"));
    }
    // The initial cash amount can be edited only in an administrator's session. This is decided on
    // the first open and not looked at again by later ones.
    m_employees.field("CSJE").setReadOnly(!m_module.session().isAdministrator());
    dm::HookBCDSetText(m_employees, dm::decimalEntryHook());
}

namespace {

// The tick columns over the print-format fields: the field, its "own" tick and its "global" one.
constexpr std::array<std::array<const char*, 3>, 2> formatTicks{
    {{"PrintFormatDJ", "DJ_ZDY", "DJ_QJ"}, {"PrintFormatBB", "BB_ZDY", "BB_QJ"}}};

}  // namespace

void EmployeeRegister::addFormatTicks()
{
    for (const auto& [format, own, global] : formatTicks) {
        for (const char* tick : {own, global}) {
            // Compares pointers, not text. That works because tick is copied from own or global in
            // the list just above.
            const bool ownTick = tick == own;
            // Captured by value, since the handler lives on after this loop has ended.
            const QString field = QString::fromLatin1(format);
            m_employees.addField(QString::fromLatin1(tick), data::FieldKind::Text, 1)
                .setOnChange([this, field, ownTick](data::Field& changed) {
                    // The two ticks are opposites over one field, so either can set it both ways.
                    // Own set to T or global set to F chooses the own formats; own set to F or
                    // global set to T chooses the global ones. Changes made by showTicks() itself
                    // are ignored.
                    if (!m_showingTicks)
                        setOwnFormats(field, changed.asString() == u"T" ? ownTick : !ownTick);
                });
        }
    }
    m_employees.setOnCalcFields([this](data::Dataset& rows) { showTicks(rows); });
}

void EmployeeRegister::showTicks(data::Dataset& rows)
{
    // Setting a tick fires its change handler, which would put the row into edit, write the format
    // field and come back here. The rollback restores the previous value and not simply false, so
    // a nested call cannot lower the flag while an outer one is still working.
    const QScopedValueRollback showing(m_showingTicks, true);
    for (const auto& [format, own, global] : formatTicks) {
        const bool isOwn = showsOwnFormats(rows.field(format).value());
        rows.field(own).setAsString(isOwn ? QStringLiteral("T") : QStringLiteral("F"));
        rows.field(global).setAsString(isOwn ? QStringLiteral("F") : QStringLiteral("T"));
    }
}

// The last row's code is the candidate for the next one, as the rows are ordered by BM and new
// ones are appended. Several rows can thus be added before a save, each continuing from the one
// before. A row still in edit is posted before the cursor moves.
bool EmployeeRegister::addRow()
{
    if (m_employees.isEditing())
        m_employees.post();
    QString candidate;
    if (!m_employees.isEmpty()) {
        m_employees.last();
        candidate = m_employees.field("BM").asString();
    }
    const QString code = nextEmployeeCode(candidate);
    m_employees.append();
    m_employees.field("BM").setAsString(code);
    m_generated.remember(m_employees);
    m_employees.field("QY_FLAG").setAsString(QStringLiteral("T"));
    // "2" is what setOwnFormats() writes for the global formats, so a new employee starts with
    // these.
    m_employees.field("PrintFormatDJ").setAsString(QStringLiteral("2"));
    m_employees.field("PrintFormatBB").setAsString(QStringLiteral("2"));
    // Brings the ticks into line with the two format fields just set.
    showTicks(m_employees);
    return true;
}

bool EmployeeRegister::removeCurrent()
{
    if (m_employees.isEmpty())
        return false;
    m_employees.remove();
    return true;
}

// GetNextCode() changes its argument in place, so the candidate is copied. "001" is passed as the
// first code, which sets the starting width.
QString EmployeeRegister::nextEmployeeCode(const QString& candidate)
{
    QString code = candidate;
    dm::GetNextCode(m_module.MainConnection, code, {}, QStringLiteral("001"), {},
                    QStringLiteral("BM_YG"));
    return code;
}

bool EmployeeRegister::save()
{
    SaveSteps steps;
    // An empty text means the row passes. The code is tested before the login name, so a row
    // lacking both reports the code.
    steps.check = [](data::Dataset& rows) {
        if (rows.field("BM").asString().isEmpty())
            return QStringLiteral("当前行[编码]还没有填呢！");
        if (rows.field("DLMC").asString().isEmpty())
            return QStringLiteral("当前行[登录名称]还没有填呢！");
        return QString();
    };
    steps.generated = &m_generated;
    steps.nextCode = [this](data::Dataset&, const QString& candidate) {
        return nextEmployeeCode(candidate);
    };
    // The warehouse list was read by open(), and another user may have deleted a chosen warehouse
    // since then.
    steps.writeProblem = [this] { return goneWarehouse(); };
    return saveRegister(m_employees, steps);
}

// An empty result means no chosen warehouse is gone. If 03 was chosen in MRCK and no longer exists
// in BM_CK, the message names [03].
QString EmployeeRegister::goneWarehouse()
{
    const QString warehouse = goneChosenCode(m_employees, QStringLiteral("MRCK"),
                                             QStringLiteral("BM_CK"), QStringLiteral("查找仓库"));
    return warehouse.isEmpty()
               ? QString()
               : QStringLiteral("默认仓库(门店)[%1]已被其他用户删除，不能保存！").arg(warehouse);
}

bool EmployeeRegister::mayClose() const
{
    return masterdata::mayClose(m_employees);
}

// Changes the current row only in memory; the next save writes it. MM receives the hash and not
// the password itself, and an empty password clears the field instead of being hashed.
void EmployeeRegister::setPassword(const QString& password)
{
    if (!m_employees.isEditing())
        m_employees.edit();
    m_employees.field("MM").setAsString(password.isEmpty() ? QString()
                                                           : security::hashPassword(password));
}

// Replaces all four lists of the current row, so the caller must pass the complete rights and not
// just the additions. An empty list removes the rights stored in that column.
void EmployeeRegister::setRights(const QStringList& menu, const QStringList& documents,
                                 const QStringList& warehouses, const QStringList& other)
{
    if (!m_employees.isEditing())
        m_employees.edit();
    m_employees.field("QX_CD").setAsString(rightsListText(menu));
    m_employees.field("QX_DJ").setAsString(rightsListText(documents));
    m_employees.field("QX_CK").setAsString(rightsListText(warehouses));
    m_employees.field("QX_QT").setAsString(rightsListText(other));
}

// Writes the format field first and then derives both ticks from it, so the opposite tick follows.
// Ticking DJ_QJ arrives with own false: PrintFormatDJ becomes "2" and DJ_ZDY turns to F.
void EmployeeRegister::setOwnFormats(const QString& field, bool own)
{
    if (!m_employees.isEditing())
        m_employees.edit();
    m_employees.field(field).setAsString(own ? QStringLiteral("1") : QStringLiteral("2"));
    showTicks(m_employees);
}

}  // namespace masterdata
