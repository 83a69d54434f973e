/*
 * Presents the setup steps as a flow of buttons, each of which brings up its own page of
 * instructions. Buttons, texts and pages share one index, the tag, running from 0 to StepCount -
 * 1. Whatever way the dialog closes, it stores the checkbox in the ini file first, if it was given
 * one. That file isn't owned here and must outlive the dialog.
 */
#include "admin/TFormOperationGuide.h"

#include "platform/ini/IniFile.h"
#include "platform/prompts/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace admin {

namespace {

// One step: the caption of its button, which also goes into the tab heading, and the text of its
// page.
struct Step {
    const char16_t* button;
    const char16_t* text;
};

const Step Steps[TFormOperationGuide::StepCount] = {
    {u"1.打开软件(开始)",
     u"第一次进入软件请用 admin "
     u"登录。新员工由管理员在[基础资料->员工资料]中录入，登录名默认为姓名的"
     u"拼音首字母；员工用自己的登录名登录，权限由管理员在[系统维护->权限设置]中分配，密码由员工自己"
     u"在[系统维护->密码修改]中设置。登录窗口的[帐套]按钮用来配置帐套。"},
    {u"2.录入基础资料",
     u"通过[基础资料]菜单录入仓库(门店)、员工、往来单位、商品类别和商品资料等。请先录入商品类别，"
     u"再录入商品；每位员工应指定一个默认仓库。"},
    {u"3.设置帐套选项",
     u"通过[系统维护->帐套选项]设置公司信息、小数位数、默认供应商和客户等参数。"},
    {u"4.录入期初数据", u"通过[系统维护->期初建帐]录入期初商品库存、期初往来余额和期初科目余额。"},
    {u"5.启用帐套",
     u"期初数据录入完成后，通过[系统维护->帐套启用]启用帐套。期初余额和会计功能要在启用后才生效。"},
    {u"6.录入业务单据",
     u"通过[业务管理]菜单录入采购、销售、库存、应收应付和现金银行等业务单据，并审核。"},
    {u"7.进销存业务查询", u"通过[业务报表]菜单查询采购、销售、库存和往来等各类报表。"},
    {u"8.编制记帐凭证", u"通过[帐务管理]菜单把已审核的业务单据生成记帐凭证，并审核、记帐。"},
    {u"9.月末结转损益", u"每月末通过[帐务管理]结转损益类科目。"},
    {u"10.年终结转(结束)", u"年度结束时通过[系统维护->年终结转]把余额结转到新的年度。"},
};

// The tag indexes the table unchecked, so callers must stay within 0 to StepCount - 1.
QString pageTitle(int tag)
{
    static const char16_t* titles[TFormOperationGuide::StepCount] = {
        u"开始",         u"录入基础资料",   u"设置帐套选项", u"录入期初数据", u"帐套启用",
        u"录入业务单据", u"进销存业务查询", u"编制记帐凭证", u"月末结转损益", u"年终结转"};
    return QString::fromUtf16(titles[tag]);
}

}  // namespace

TFormOperationGuide::TFormOperationGuide(ini::IniFile* defaultIni, QWidget* parent)
    : QDialog(parent), m_ini(defaultIni)
{
    setObjectName(QStringLiteral("TFormOperationGuide"));
    setWindowTitle(QStringLiteral("操作向导"));

    auto* steps = new QGridLayout;
    QGroupBox* accounting = new QGroupBox(QStringLiteral("若不使用会计功能,这两步可以不做"));
    auto* accountingLayout = new QHBoxLayout(accounting);
    m_pages = new QTabWidget;
    for (int tag = 0; tag < StepCount; ++tag) {
        auto* button = new QPushButton(QString::fromUtf16(Steps[tag].button));
        button->setAutoDefault(false);
        button->setProperty("tag", tag);
        connect(button, &QPushButton::clicked, this, [this, tag] { showStep(tag); });
        // Tags 8 and 9, the steps numbered 9 and 10, go into the accounting box; the arrow is put
        // in only before the second.
        if (tag >= 8) {
            if (tag == 9)
                accountingLayout->addWidget(new QLabel(QStringLiteral("=>")));
            accountingLayout->addWidget(button);
        } else {
            // Four buttons to a row, each followed by an arrow, so buttons take the even columns.
            // Tag 5 lands in row 1, column 2, with its arrow in column 3.
            const int row = tag / 4;
            const int column = (tag % 4) * 2;
            steps->addWidget(button, row, column);
            steps->addWidget(new QLabel(QStringLiteral("=>")), row, column + 1);
        }
        auto* text = new QTextBrowser;
        text->setPlainText(QString::fromUtf16(Steps[tag].text));
        m_pages->addTab(text, pageTitle(tag));
    }
    // Tags 0 to 7 fill rows 0 and 1, so the box takes row 2 across all 8 columns. Another number
    // of steps per row changes this span too.
    steps->addWidget(accounting, 2, 0, 1, 8);

    m_notAgain = new QCheckBox(QStringLiteral("下次进入软件时不再显示<<操作向导>>窗口"));
    // The key holds the state of the box itself: true means ticked. A missing key and a missing
    // ini file both give a ticked box.
    m_notAgain->setChecked(m_ini ? m_ini->ReadBool(QStringLiteral("Public"),
                                                   QStringLiteral("ShowOperationGuide"), true)
                                 : true);
    auto* close = new QPushButton(QStringLiteral("关闭<<操作向导>>窗口"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { done(Accepted); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_notAgain);
    bottom->addStretch();
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral(" 请新用户按照以下步骤启用软件。")));
    layout->addLayout(steps);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);
    resize(760, 520);
    showStep(0);
}

void TFormOperationGuide::showStep(int tag)
{
    if (tag < 0 || tag >= StepCount)
        return;
    for (int i = 0; i < StepCount; ++i)
        m_pages->setTabVisible(i, i == tag);
    // Set after the loop, because Qt moves to another tab by itself when the current one is
    // hidden.
    m_pages->setCurrentIndex(tag);
    m_pages->setTabText(
        tag, QStringLiteral("【%1】操作说明").arg(QString::fromUtf16(Steps[tag].button)));
}

// The close button arrives with Accepted and Esc with Rejected; the result makes no difference to
// storing the choice.
void TFormOperationGuide::done(int result)
{
    if (m_ini) {
        try {
            m_ini->WriteBool(QStringLiteral("Public"), QStringLiteral("ShowOperationGuide"),
                             m_notAgain->isChecked());
        } catch (const ini::WriteError& error) {
            // Only the choice is lost: the guide closes all the same.
            ui::showFailure(QStringLiteral("保存设置"), QString::fromUtf8(error.what()));
        }
    }
    QDialog::done(result);
}

}  // namespace admin
