/*
 * Holds the main menu as one table and the registry of the MDI window classes that its entries
 * name. One function per top menu adds its entries through TableBuilder, and buildTable() runs
 * them in menu order when the table is first asked for. Entries are tied together by plain names:
 * an item to its parent, a toolbar button to its command and a command to its window class, so a
 * changed name has to be changed at each of these places. The lookups answer pointers into the
 * finished table, which does not change again. Window factories are registered separately at run
 * time and looked up by class name.
 */
#include "shell/MenuCommands.h"

#include "platform/ui/QtDialogRunner.h"

#include <QHash>

namespace shell {

namespace {

using M = CommandMode;
using S = CommandStep;

// Builds the table in menu order; `parent` is the menu or submenu the next items go into.
class TableBuilder {
public:
    explicit TableBuilder(std::vector<MenuCommand>& table) : m_table(table) {}

    // The parent stays in force until the next call, so a function that fills a submenu has to
    // switch back before it adds to the top menu again. The name is not checked against the table.
    TableBuilder& in(const QString& parent)
    {
        m_parent = parent;
        return *this;
    }
    // The answered reference points into the vector and is good only until the next entry is
    // added, since push_back may move all entries. Callers therefore finish their changes to an
    // entry before they add another.
    MenuCommand& add(const QString& name, const QString& caption, M mode,
                     const QString& windowClass = {}, QList<int> codes = {})
    {
        MenuCommand command;
        command.name = name;
        command.parent = m_parent;
        command.caption = caption;
        command.mode = mode;
        command.windowClass = windowClass;
        command.startPageCodes = std::move(codes);
        m_table.push_back(std::move(command));
        return m_table.back();
    }
    MenuCommand& mdi(const QString& name, const QString& caption, const QString& windowClass,
                     QList<int> codes = {})
    {
        return add(name, caption, M::Mdi, windowClass, std::move(codes));
    }
    MenuCommand& modal(const QString& name, const QString& caption, const QString& windowClass,
                       QList<int> codes = {})
    {
        return add(name, caption, M::Modal, windowClass, std::move(codes));
    }
    // Separators have no name, so there can be many of them; findMenuCommand() leaves them out of
    // its index.
    void separator() { add(QString(), QStringLiteral("-"), M::Separator); }

private:
    std::vector<MenuCommand>& m_table;
    QString m_parent;
};

// Sets both fields each time, so an entry with a shortcut but no button passes {} for the toolbar,
// as XT_LockScreen does.
MenuCommand& with(MenuCommand& command, const QString& toolbar, const QString& shortcut = {})
{
    command.toolbar = toolbar;
    command.shortcut = shortcut;
    return command;
}

void systemMenu(TableBuilder& t)
{
    t.in("XT");
    t.modal("XT_Option", "帐套选项", "TFormZT_Option", {8101}).step = S::ReloadOptions;
    // The submenu is itself an entry of XT; its name then serves as the parent of the entries that
    // follow.
    t.add("XT_QCJZ", "期初建帐", M::Submenu);
    t.in("XT_QCJZ");
    t.modal("ZT_Clear", "帐套数据清理", "TFormZT_Clear");
    t.mdi("ZT_SPKC", "期初商品库存", "TFormQC_KCD");
    t.mdi("ZT_WLYE", "期初往来余额", "TFormQC_WLD");
    t.mdi("ZT_KMYE", "期初科目余额", "TFormQC_KMD");
    // Back to the top menu; without this line the entries below would land in XT_QCJZ.
    t.in("XT");
    t.modal("XT_ZTQY", "帐套启用", "TFormZT_QY").step = S::RefreshStatusBar;
    t.separator();
    t.modal("XT_ChangeZT", "帐套切换", "TFormChangeZT", {8102}).step = S::SwitchAccountSet;
    with(t.modal("XT_Backup", "数据备份", "TFormZT_Backup"), "TB_Backup");
    t.modal("XT_Restore", "数据恢复", "TFormZT_Restore").step = S::Restore;
    with(t.mdi("XT_JK", "数据接口", "TFormZT_JK", {8203}), "TB_JK");
    // Goes through add() directly because modal() would set the mode Modal instead of ModalOwned.
    t.add("XT_InOut", "导入导出", M::ModalOwned, "TFormZT_InOut", {8202});
    t.modal("XT_JZ", "年终结转", "TFormZT_JZ").step = S::YearEnd;
    t.separator();
    t.modal("XT_ChangePass", "密码修改", "TFormChangePass", {8302});
    t.modal("XT_ReLogin", "用户切换", "TFormReLogin", {8303}).step = S::ChangeOperator;
    t.mdi("XT_QX", "权限设置", "TFormSetupQX", {8301});
    t.separator();
    t.mdi("XT_DJGS", "单据格式", "TFormPrintFormat_DJ", {8201});
    t.mdi("XT_BBGS", "报表格式", "TFormPrintFormat_BB");
    // The reference is used for two more settings, and both must be made before the separator
    // below adds an entry.
    auto& printer = with(t.add("XT_PrinterSetup", "打印设置", M::Action), "TB_PrinterSetup");
    printer.itemTest = false;
    printer.step = S::PrinterSetup;
    t.separator();
    t.add("XT_UpdateSoft", "软件升级", M::Action).step = S::UpgradeProgram;
    auto& upgrade = t.modal("XT_UpdateDB", "帐套升级", "TFormZT_UpdateDB", {8103});
    upgrade.step = S::ReloadSettings;
    upgrade.arguments = {{"upgrade", true}};  // the CreateForUpgrade constructor
    t.separator();
    // The empty braces stand for "no toolbar button"; only the shortcut is given.
    with(t.modal("XT_LockScreen", "屏幕锁定", "TFormLockScreen"), {}, "Ctrl+Alt+L");
    auto& protect = t.add("XT_Protect", "屏幕保护", M::Action);
    protect.itemTest = false;
    protect.step = S::ScreenSaver;
    t.add("XT_MENU", "导航窗口", M::Submenu);
    t.in("XT_MENU");
    // The three entries carry the mode NoCommand and have neither a window class nor a step.
    t.add("XT_MENU1", "居中", M::NoCommand);
    t.add("XT_MENU2", "左上", M::NoCommand);
    t.add("XT_MENU3", "禁用", M::NoCommand);
}

void registersMenu(TableBuilder& t)
{
    t.in("ZL");
    t.modal("ZL_ZW", "职务资料", "TFormZL_ZW");
    t.mdi("ZL_YG", "员工资料", "TFormZL_YG", {9102});
    t.mdi("ZL_CK", "仓库资料", "TFormZL_CK", {9101});
    t.separator();
    t.modal("ZL_HYJB", "会员级别", "TFormZL_HYJB", {9201});
    t.modal("ZL_CZLX", "充值类型", "TFormZL_CZLX");
    t.mdi("ZL_WLDW", "往来单位", "TFormZL_WLDW", {9202});
    t.separator();
    t.mdi("ZL_SPLB", "商品类别", "TFormZL_SPLB", {9301});
    // TB_SPZL must also stand in toolbarButtons(), where the button names this command in return.
    with(t.mdi("ZL_SPZL", "商品资料", "TFormZL_SP", {9302}), "TB_SPZL");
    t.separator();
    t.mdi("ZL_KM", "会计科目", "TFormZL_KM", {9401});
    t.mdi("ZL_JSFS", "结算方式", "TFormZL_JSFS", {9402});
    t.modal("ZL_PY", "拼音首字", "TFormZL_PY");
}

void businessMenu(TableBuilder& t)
{
    t.in("YW");
    t.mdi("CG_DHD", "采购订货单", "TFormCG_DHD", {1101});
    // The letter after & in the caption and the letter of the shortcut are the same, R here; the
    // two are separate texts and have to be changed together.
    with(t.mdi("CG_RKD", "采购入库单(&R)", "TFormCG_RKD", {1102}), "TB_RKD", "Ctrl+Alt+R");
    t.mdi("CG_THD", "采购退货单", "TFormCG_THD", {1201});
    t.separator();
    t.mdi("XS_DHD", "销售订货单", "TFormXS_DHD", {2101});
    with(t.mdi("XS_XSD", "销售出库单(&C)", "TFormXS_XSD", {2102}), "TB_XSD", "Ctrl+Alt+C");
    with(t.mdi("XS_THD", "销售退货单(&T)", "TFormXS_THD", {2201}), {}, "Ctrl+Alt+T");
    t.separator();
    with(t.mdi("KC_DBD", "调拨单(&D)", "TFormKC_DBD", {3101}), "TB_DB", "Ctrl+Alt+D");
    t.mdi("KC_DRQR", "调入确认", "TFormKC_DRQR");
    t.mdi("KC_BSD", "报损单", "TFormKC_BSD", {3102});
    t.mdi("KC_BYD", "报溢单", "TFormKC_BYD", {3103});
    t.mdi("KC_CLD", "拆零单", "TFormKC_CLD", {3202});
    t.mdi("KC_PDD", "盘点单", "TFormKC_PDD", {3203});
    t.mdi("KC_TJD", "调价单", "TFormKC_TJD");
    t.mdi("KC_TZD", "库存差额调整单", "TFormKC_TZD", {3201});
    t.separator();
    // One window can answer to several start page codes: 2203 and 4101 both lead to this entry.
    t.mdi("JS_SKD", "收款单", "TFormJS_SKD", {2203, 4101});
    t.mdi("JS_FKD", "付款单", "TFormJS_FKD", {1203, 4102});
    t.mdi("JS_HXD", "核销单", "TFormJS_HXD", {4103});
    t.mdi("JS_SRD", "收入单", "TFormJS_SRD", {5101});
    t.mdi("JS_ZCD", "支出单", "TFormJS_ZCD", {5102});
    t.modal("JS_ZZD", "转帐单", "TFormJS_ZZD", {5103});
    t.mdi("JS_FSD", "待摊费用发生单", "TFormJS_FSD", {5201});
    t.mdi("JS_TXD", "待摊费用摊销单", "TFormJS_TXD", {5202});
}

void reportsMenu(TableBuilder& t)
{
    t.in("BB");
    // The four submenus are added first, which fixes their order in BB. Their contents follow
    // below, each block under an in() with exactly the same name.
    t.add("BB_CG", "进货类报表", M::Submenu);
    t.add("BB_XS", "销售类报表", M::Submenu);
    t.add("BB_KC", "库存类报表", M::Submenu);
    t.add("BB_JS", "结算类报表", M::Submenu);
    t.separator();
    t.mdi("CX_FindDJ", "业务单据查找(&F)", "TFormCX_FindDJ", {9901});

    t.in("BB_CG");
    t.mdi("CG_DD_HZB", "采购订单汇总表", "TFormCG001", {1801});
    t.mdi("CG_DD_MXB", "采购订单明细表", "TFormCG002", {1802});
    t.mdi("CG_KD_HZB", "采购开单汇总表", "TFormCG101", {1803});
    t.mdi("CG_KD_MXB", "采购开单明细表", "TFormCG102", {1804});
    t.mdi("CG_JJFX", "商品进价分析表", "TFormCG103", {1805});
    t.mdi("CX_LSZ_CG", "商品采购流水帐", "TFormCX_LSZ_CG", {1806});

    t.in("BB_XS");
    t.mdi("XS_DD_HZB", "销售订单汇总表", "TFormXS001", {2801});
    t.mdi("XS_DD_MXB", "销售订单明细表", "TFormXS002", {2802});
    t.mdi("XS_KD_HZB", "销售开单汇总表", "TFormXS101", {2803});
    t.mdi("XS_KD_MXB", "销售开单明细表", "TFormXS102", {2804});
    t.mdi("XS_KD_RBB", "销售开单日报表", "TFormXS108", {2805});
    t.mdi("XS_SK_MXB", "销售收款明细表", "TFormXS109", {2806});
    t.mdi("XS_LXB", "商品销售流向表", "TFormXS106");
    t.mdi("XS_ZX", "滞销商品明细表", "TFormXS105");
    t.mdi("XS_TC", "员工提成明细表", "TFormXS107", {2807});
    t.mdi("XS_GHSXSFX", "供货商销售分析", "TFormXS104");
    t.mdi("CX_LSZ_XS", "商品销售流水帐", "TFormCX_LSZ_XS", {2808});

    t.in("BB_KC");
    with(t.mdi("KC_KCCX", "商品库存明细表", "TFormKc001", {9902}), "TB_KCCX");
    t.mdi("KC_KCFX", "商品库存分析表", "TFormKc005", {9903});
    t.mdi("KC_KCBJ", "商品库存报警表", "TFormKc003", {3801});
    t.mdi("KC_THQBJ", "商品退货期报警", "TFormKc009", {3802});
    t.mdi("KC_DBMXB", "调拨商品明细表", "TFormKc109", {3805});
    t.mdi("KC_ZJBDB", "商品增减变动表", "TFormKc007", {3803});
    t.mdi("KC_TZ", "商品进销存台帐", "TFormCX_TZ", {3804});

    t.in("BB_JS");
    t.mdi("JS_SFKHZB", "收款付款情况汇总表", "TFormJS101", {4801});
    t.mdi("JS_SFKMXB", "收款付款情况明细表", "TFormJS102", {4802});
    t.mdi("JS_SFKFXB", "收款付款情况分析表", "TFormJS107", {4803});
    t.mdi("JS_YSYFKMXB", "应收应付账款明细表", "TFormJS103", {4804});
    t.mdi("JS_YSYFKFXB", "应收应付账款分析表", "TFormJS106", {4805});
    t.mdi("CX_WJQDJQC", "未结清业务单据清册", "TFormJS108");
}

void assetsMenu(TableBuilder& t)
{
    t.in("FA");
    // The three asset changes share one window class and differ only in the argument "kind":
    // FA_Cut passes 减少, for example. "asset" is handed over as an empty string, so the key is
    // present in each case.
    const auto change = [&t](const char* name, const char* caption, const char* kind) {
        t.modal(name, caption, "TFormFA_Change").arguments = {{"asset", QString()},
                                                              {"kind", QString(kind)}};
    };
    change("FA_Add", "固定资产增加", "增加");
    change("FA_Cut", "固定资产减少", "减少");
    change("FA_Edit", "固定资产修改", "修改");
    t.separator();
    t.modal("FA_InputWork", "月工作量输入", "TFormFA_InputWork");
    t.mdi("FA_Depreciation", "固定资产折旧", "TFormFA_Depreciation");
    t.separator();
    t.mdi("FA_List", "固定资产清单", "TFormFA_List", {7203});
    t.mdi("FA_Changes", "固定资产变动情况", "TFormFA_Changes");
}

void accountingMenu(TableBuilder& t)
{
    t.in("ZW");
    t.mdi("ZW_JZPZ", "登记记帐凭证(&D)", "TFormZW_Jzpz", {6102});
    t.modal("ZW_MakeJzpz", "编制记帐凭证(&B)", "TFormZW_MakeJzpz", {6101});
    // The step is set on the entry just added, in the same statement, while the reference is still
    // good.
    t.modal("ZW_JZ", "月末结转损益(&J)", "TFormZW_JZ", {6103}).step = S::RefreshStatusBar;
    t.separator();
    t.mdi("ZW_PZCX", "凭证查询(&Q)", "TFormZW_JzpzQuery", {6801});
    t.mdi("ZW_ZZ", "总账(&Z)", "TFormZW_ZZ", {6802});
    t.mdi("ZW_MXZ", "明细账", "TFormZW_MXZ", {6803});
    with(t.mdi("ZW_KMYEB", "科目余额表(&Y)", "TFormZW_KMYEB", {6804}), "TB_KMYEB");
    t.mdi("ZW_KMSSPHB", "科目试算平衡表(&K)", "TFormZW_KMSSPHB", {6805});
    t.separator();
    t.mdi("ZW_LRB", "利润表(&L)", "TFormZW_LRB", {6806});
    t.mdi("ZW_ZCFZB", "资产负债表(&F)", "TFormZW_ZCFZB", {6807});
}

void auxiliaryMenu(TableBuilder& t)
{
    t.in("FZ");
    t.modal("FZ_XS", "前台销售(&X)", "TFormXS_XSD_POS", {7101});
    t.modal("FZ_TH", "前台退货(&T)", "TFormXS_THD_POS", {7103});
    // Step and arguments are both set before the next separator, which may move the entry the
    // reference points to.
    auto& handover = t.modal("FZ_JB", "交(接)班(&B)", "TFormXS_JBD", {7102});
    handover.step = S::Handover;
    handover.arguments = {{"role", QStringLiteral("后台")}};  // CreateForRole
    t.separator();
    with(t.mdi("FZ_HY", "会员管理(&H)", "TFormHY", {7201}), "TB_HY");
    t.mdi("FZ_PriceManager", "定价管理(&P)", "TFormPriceManager");
    t.mdi("FZ_ZpcxManager", "赠品促销(&C)", "TFormZpcxManager");
    t.mdi("FZ_GZ", "工资管理(&G)", "TFormGZ_Main", {7202});
    t.mdi("FZ_PrintTM", "条码打印", "TFormPrintTM");
    t.mdi("FZ_SendSMS", "短信群发(&S)", "TFormSendSMS", {9999});
    t.separator();
    with(t.add("FZ_MSG", "公告信息(&N)", M::ModalOwned, "TFormMsg"), "TB_MSG");
    t.mdi("FZ_SystemLog", "系统日志(&L)", "TFormSystemLog");
    // An action without a window class: what it does is told by its step alone.
    auto& calculator = with(t.add("FZ_JSQ", "袖珍计算器(&J)", M::Action), "TB_Calculate");
    calculator.itemTest = false;
    calculator.step = S::Calculator;
    t.mdi("FZ_FXQ", "迷你分析器(&F)", "TFormFxq");
}

void helpMenu(TableBuilder& t)
{
    t.in("Help");
    auto& manual = with(t.add("Help_Help", "操作手册(&H)", M::Action), "TB_Help");
    manual.itemTest = false;
    manual.step = S::Manual;
    // Here itemTest is switched off for each command of the menu, the windows included, not just
    // for the action.
    t.modal("Help_OperationGuide", "操作向导(&O)", "TFormOperationGuide").itemTest = false;
    t.mdi("Help_Rjyl", "日积月累(&R)", "TFormRjyl").itemTest = false;
    t.separator();
    t.modal("Help_About", "关于软件(&A)", "TFormAbout").itemTest = false;
}

// The order of the calls is the order of the table, and findCommandByStartPageCode() answers the
// first match in it. Each function begins with its own in(), so no parent is carried over from the
// menu before.
std::vector<MenuCommand> buildTable()
{
    std::vector<MenuCommand> table;
    TableBuilder builder(table);
    systemMenu(builder);
    registersMenu(builder);
    businessMenu(builder);
    reportsMenu(builder);
    assetsMenu(builder);
    accountingMenu(builder);
    auxiliaryMenu(builder);
    helpMenu(builder);
    return table;
}

// The registry is created at its first use, so a window may register itself even while static
// objects of other source files are still being set up.
QHash<QString, MdiWindows::Factory>& mdiFactories()
{
    static QHash<QString, MdiWindows::Factory> factories;
    return factories;
}

}  // namespace

// The first text of each pair is the parent name that the menu functions above pass to in(); an
// entry whose parent is neither here nor a submenu would belong to no menu.
const QList<TopMenu>& topMenus()
{
    static const QList<TopMenu> menus{
        {"XT", "系统维护(&X)"}, {"ZL", "基础资料(&J)"}, {"YW", "业务管理(&Y)"},
        {"BB", "业务报表(&B)"}, {"FA", "固定资产"},     {"ZW", "帐务管理(&Z)"},
        {"FZ", "辅助功能(&F)"}, {"Help", "帮助(&H)"},
    };
    return menus;
}

const std::vector<MenuCommand>& menuCommands()
{
    // Built once, at the first call, and const from then on, so pointers to its entries stay good
    // until the program ends.
    static const std::vector<MenuCommand> table = buildTable();
    return table;
}

// The third text names the menu command behind the button. TB_Exit has none, so findMenuCommand()
// answers null for it and the caller has to deal with that button itself.
const QList<ToolbarButton>& toolbarButtons()
{
    static const QList<ToolbarButton> buttons{
        {"TB_RKD", "采购入库单", "CG_RKD"},
        {"TB_XSD", "销售出库单", "XS_XSD"},
        {"TB_DB", "调拨单", "KC_DBD"},
        {"TB_KCCX", "库存明细", "KC_KCCX"},
        {"TB_KMYEB", "科目余额表", "ZW_KMYEB"},
        {"TB_SPZL", "商品资料", "ZL_SPZL"},
        {"TB_HY", "会员管理", "FZ_HY"},
        {"TB_JK", "数据接口", "XT_JK"},
        {"TB_MSG", "公告信息", "FZ_MSG"},
        {"TB_Calculate", "计算器", "FZ_JSQ"},
        {"TB_Backup", "数据备份", "XT_Backup"},
        {"TB_PrinterSetup", "打印机设置", "XT_PrinterSetup"},
        {"TB_Help", "帮助", "Help_Help"},
        {"TB_Exit", "退出", QString()},
    };
    return buttons;
}

const MenuCommand* findMenuCommand(const QString& name)
{
    // The index is built once and points into the static table. If a name occurred twice, the
    // later entry would replace the earlier one; an empty or unknown name answers null.
    static const QHash<QString, const MenuCommand*> byName = [] {
        QHash<QString, const MenuCommand*> index;
        for (const MenuCommand& command : menuCommands())
            if (!command.name.isEmpty())
                index.insert(command.name, &command);
        return index;
    }();
    return byName.value(name, nullptr);
}

const MenuCommand* findCommandByStartPageCode(int code)
{
    // Goes through the table from the top, so a code listed at two commands would lead to the one
    // higher up in the menu. A code that no command lists answers null.
    for (const MenuCommand& command : menuCommands())
        if (command.startPageCodes.contains(code))
            return &command;
    return nullptr;
}

void MdiWindows::registerWindow(const QString& className, Factory factory)
{
    // Registering a class name again replaces its earlier factory.
    mdiFactories().insert(className, std::move(factory));
}

void MdiWindows::unregisterWindow(const QString& className)
{
    mdiFactories().remove(className);
}

bool MdiWindows::isRegistered(const QString& className)
{
    return mdiFactories().contains(className);
}

// The pointer leads into the registry itself, so it should be used before the next
// registerWindow() or unregisterWindow(), which may move or remove the factory.
const MdiWindows::Factory* MdiWindows::find(const QString& className)
{
    const auto found = mdiFactories().constFind(className);
    return found == mdiFactories().constEnd() ? nullptr : &found.value();
}

bool modalWindowAvailable(const QString& className)
{
    // Only a QtDialogRunner can be asked which classes it knows. With any other runner in place
    // the cast gives null and each class counts as available.
    const auto* runner = dynamic_cast<const ui::QtDialogRunner*>(&ui::DialogRunner::current());
    return !runner || runner->isRegistered(className);
}

}  // namespace shell
