/*
 * Shows whether the account set is activated and lets the user switch that state. Two stacked
 * pages hold the same three fields: index 0 for a set not yet activated, index 1 for an activated
 * one. The constructor builds both, then showState() reads the state through m_rules, fills the
 * matching page and brings it to the front. A press of that page's button hands its year and month
 * text to m_rules, and a successful change runs showState() again, which turns to the other page
 * if the state has switched.
 */
#include "accountsets/TFormZT_QY.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/Prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace accountsets {

namespace {

dm::TFormDM& currentModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("the activation window needs the data module");
    return *module;
}

}  // namespace

// currentModule() runs before any part of the dialog is built, so a missing data module ends in a
// logic_error and no half-made window.
TFormZT_QY::TFormZT_QY(QWidget* owner) : TFormZT_QY(currentModule(), owner) {}

TFormZT_QY::TFormZT_QY(dm::TFormDM& dm, QWidget* owner) : QDialog(owner), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_QY"));
    setWindowTitle(QStringLiteral("帐套启用状态设置"));
    m_pages = new QStackedWidget(this);
    // The order of the two addWidget() calls matters: the stack index must equal the m_pageOf
    // index, because showState() and buttonClick() use one number for both.
    m_pages->addWidget(
        buildPage(QStringLiteral(
                      "帐套启用标志着期初建帐工作的结束和正式会计期间的开始。启用前，请清除期初单据"
                      "以外的所有业务单据，并核对期初库存、应收应付余额与相应会计科目的期初余额"
                      "是否一致。"),
                  false, m_pageOf[0]));
    m_pages->addWidget(buildPage(
        QStringLiteral("帐套取消启用只用于特殊情况，例如清除数据后需要重新建立期初余额。取消启用后"
                       "可以重新录入期初库存、往来单位期初余额和科目期初余额。没有必要时请不要"
                       "使用。"),
        true, m_pageOf[1]));
    auto* exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    exit->setObjectName(QStringLiteral("btExit"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    showState();
    new dm::WindowKeys(*this, m_dm.MainConnection, objectName(), {});
}

TFormZT_QY::~TFormZT_QY() = default;

QWidget* TFormZT_QY::buildPage(const QString& guidance, bool activated, Page& page)
{
    auto* widget = new QWidget(this);
    widget->setObjectName(activated ? QStringLiteral("Page_Cancel")
                                    : QStringLiteral("Page_Activate"));
    auto* text = new QLabel(guidance, widget);
    text->setWordWrap(true);
    const QString suffix = activated ? QStringLiteral("_2") : QStringLiteral("_1");
    page.year = new QLineEdit(widget);
    page.year->setObjectName(QStringLiteral("Edit_QYND") + suffix);
    page.year->setMaxLength(4);
    page.month = new QLineEdit(widget);
    page.month->setObjectName(QStringLiteral("Edit_QYYF") + suffix);
    page.month->setMaxLength(2);
    page.current = new QLineEdit(widget);
    page.current->setObjectName(QStringLiteral("Edit_DQYF") + suffix);
    page.current->setReadOnly(true);
    // An activated set shows its start year and month for reading only; they can be typed only on
    // the page that activates.
    page.year->setReadOnly(activated);
    page.month->setReadOnly(activated);
    auto* status =
        new QLabel(activated ? QStringLiteral("帐套已启用") : QStringLiteral("帐套未启用"), widget);
    page.button = new QPushButton(ActivationRules::buttonCaption(activated), widget);
    page.button->setObjectName(activated ? QStringLiteral("btCancel")
                                         : QStringLiteral("btActivate"));
    // Without this, Enter in one of the edits could press the button, as QDialog makes push
    // buttons auto-default.
    page.button->setAutoDefault(false);
    connect(page.button, &QPushButton::clicked, this, [this] { buttonClick(); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("启用年度："), page.year);
    form->addRow(QStringLiteral("启用月份："), page.month);
    form->addRow(QStringLiteral("当前月份："), page.current);
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(status);
    layout->addWidget(page.button);
    return widget;
}

void TFormZT_QY::showState()
{
    dm::AccountingPeriodState state;
    try {
        state = m_rules.read();
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("读取帐套启用状态"), e.text());
    }
    // Only the page for the current state is filled. A zero number becomes an empty field: year
    // 2024, first month 1 and current month 0 show as "2024", "1" and blank.
    Page& page = m_pageOf[state.activated ? 1 : 0];
    page.year->setText(state.year ? QString::number(state.year) : QString());
    page.month->setText(state.firstMonth ? QString::number(state.firstMonth) : QString());
    page.current->setText(state.currentMonth ? QString::number(state.currentMonth) : QString());
    m_pages->setCurrentIndex(state.activated ? 1 : 0);
}

void TFormZT_QY::buttonClick()
{
    // The texts go on as typed, since apart from the length limits nothing here checks them. When
    // toggle() returns false the page is left alone, so the user's entries stay for another try.
    const Page& page = m_pageOf[m_pages->currentIndex()];
    if (m_rules.toggle(this, page.year->text(), page.month->text()))
        showState();
}

}  // namespace accountsets
