/*
 * Edits one receipt template file through a dialog of plain controls. The constructor builds the
 * controls and ends in ShowFile, which loads the template and fills them; tbSaveClick checks the
 * port and the area lengths, collects the controls into a new template and writes it. Unsaved work
 * is found by comparing texts: shown() turns the controls into a string list, m_saved keeps that
 * list from the last load or successful save, and done() asks before closing when the two differ.
 */
#include "admin/TFormSetupXPFormat.h"

#include "admin/PrintFormatAdmin.h"
#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "platform/devices/PortPaths.h"
#include "platform/ini/IniFile.h"
#include "platform/print/ReceiptTemplate.h"
#include "platform/prompts/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

namespace {

// Display text only: nothing here parses it, so a change to the placeholders has to be repeated in
// it by hand. It is read with QString::fromUtf8, so the literal must be UTF-8.
const char* const kHelp =
    "占位符写在帐套设置的左右括号中（下例为[ ]），名称用小写，\n"
    "逗号后可给宽度：文字左对齐、数字右对齐，如 [spmc,16]、[je,8]。\n\n"
    "单据表头：[id] 单号、[rq] 日期、[dwbm] [dwmc] 往来单位、[ckmc] 仓库、\n"
    "[jbrbm] [jbrmc] 经办人、[jsfs] 结算方式、[czybm] [czymc] 操作员、\n"
    "[jqh] 机器号、[now] 当前时间。\n"
    "金额：[zje] [zhj] [tje] [zzk] [yjs] [xjs] [wjs] [sk] 收款、[zl] 找零、\n"
    "[bcjf] 本次积分、[ljjf] [syjf] 积分、[qz_all] [qz_prior] 往来余额。\n"
    "表体每行：[spbm] [spmc] [txm] [jldw] [sx01] [sx02] [sl] [price] [dj]\n"
    "[zk] [je] [hj] [zke] [kcsl] [hwbh]。\n"
    "交班单：[jbr] [gbr] [csje] [bbsk] [bbtk] [bbcz] [qxje] [yyje] [bbye] 等。\n\n"
    "打印机端口：LPT1～LPT3 为并口小票打印机；\n"
    "选择“驱动”时打印到系统默认打印机。";

// Wrapping is off so that one row on screen is one template line. The input method name is
// attached as a dynamic property, and only when there is one.
QPlainTextEdit* lineArea(QWidget* parent, const QString& inputMethod)
{
    auto* area = new QPlainTextEdit(parent);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (!inputMethod.isEmpty())
        area->setProperty("inputMethodName", inputMethod);
    return area;
}

// Splitting an empty string would give one empty line, so an empty area is turned into no lines at
// all. A closing line break does count: "a\n" gives "a" and "".
QStringList linesOf(const QPlainTextEdit* area)
{
    const QString text = area->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Text that is not a whole number becomes 0, as does an empty box: " 3 " gives 3, "abc" gives 0. A
// negative number passes unchanged.
int numberOf(const QLineEdit* edit)
{
    return edit->text().trimmed().toInt();
}

}  // namespace

TFormSetupXPFormat::TFormSetupXPFormat(QWidget* owner, const QVariantMap& arguments)
    : QDialog(owner), m_fileName(arguments.value(QStringLiteral("FileName")).toString())
{
    setObjectName(QStringLiteral("TFormSetupXPFormat"));
    setWindowTitle(QStringLiteral("小票打印格式设计") + QStringLiteral(" - ") + m_fileName);
    // The dialog also opens without a current data module; the input method name then stays empty.
    const dm::TFormDM* module = dm::TFormDM::current();
    const QString inputMethod = module ? module->session().InputMethodName : QString();

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->addAction(QStringLiteral("保存[&S]"), this, [this] { tbSaveClick(); });
    // QDialog::reject ends in the virtual done(), so this button gets the unsaved-changes question
    // too.
    tools->addAction(QStringLiteral("退出[&E]"), this, &QDialog::reject);
    layout->addWidget(tools);

    auto* settings = new QHBoxLayout;
    m_port = new QComboBox(this);
    m_port->setEditable(true);
    m_port->addItems({QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                      QStringLiteral("驱动")});
    m_blankBefore = new QLineEdit(this);
    m_blankAfter = new QLineEdit(this);
    m_cut = new QCheckBox(QStringLiteral("自动切纸"), this);
    settings->addWidget(new QLabel(QStringLiteral("打印机端口："), this));
    settings->addWidget(m_port);
    settings->addWidget(new QLabel(QStringLiteral("表头空行："), this));
    settings->addWidget(m_blankBefore);
    settings->addWidget(new QLabel(QStringLiteral("表尾空行："), this));
    settings->addWidget(m_blankAfter);
    settings->addWidget(m_cut);
    settings->addStretch();
    layout->addLayout(settings);

    auto* body = new QHBoxLayout;
    auto* areas = new QVBoxLayout;
    // Takes the member pointer by reference and sets it, so the three areas exist before ShowFile
    // writes to them.
    const auto group = [&](const QString& title, QPlainTextEdit*& area) {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        area = lineArea(box, inputMethod);
        boxLayout->addWidget(area);
        areas->addWidget(box);
    };
    group(QStringLiteral("表头区"), m_title);
    group(QStringLiteral("表体区"), m_data);
    group(QStringLiteral("表尾区"), m_footer);
    body->addLayout(areas, 3);
    auto* help = new QPlainTextEdit(QString::fromUtf8(kHelp), this);
    help->setReadOnly(true);
    body->addWidget(help, 2);
    layout->addLayout(body, 1);
    resize(900, 640);
    ShowFile();
}

void TFormSetupXPFormat::ShowFile()
{
    const print::ReceiptTemplate receipt = print::ReceiptTemplate::load(m_fileName);
    m_port->setCurrentText(receipt.port);
    m_blankBefore->setText(QString::number(receipt.blankLinesBefore));
    m_blankAfter->setText(QString::number(receipt.blankLinesAfter));
    m_cut->setChecked(receipt.cutPaper);
    m_title->setPlainText(receipt.title.join(QLatin1Char('\n')));
    m_data->setPlainText(receipt.data.join(QLatin1Char('\n')));
    m_footer->setPlainText(receipt.footer.join(QLatin1Char('\n')));
    // Taken from the controls and not from the template, so a text that a control changes while
    // showing it doesn't count as an edit.
    m_saved = shown();
}

// The texts are compared as typed: changing "3" to "03" counts as a change although both save as
// 3.
QStringList TFormSetupXPFormat::shown() const
{
    QStringList texts{m_port->currentText(), m_blankBefore->text(), m_blankAfter->text()};
    texts << (m_cut->isChecked() ? QStringLiteral("T") : QStringLiteral("F"))
          << m_title->toPlainText() << m_data->toPlainText() << m_footer->toPlainText();
    return texts;
}

void TFormSetupXPFormat::done(int result)
{
    // Returning without calling QDialog::done keeps the dialog open.
    if (shown() != m_saved &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::done(result);
}

bool TFormSetupXPFormat::tbSaveClick()
{
    const QString port = m_port->currentText().trimmed();
    if (!isTemplatePort(port)) {
        ui::warn(devices::cannotOpenPortText(port));
        return false;
    }
    // More lines than a template may hold would save a file that cannot be opened again.
    const std::pair<const QPlainTextEdit*, const char16_t*> areas[] = {
        {m_title, u"表头区"}, {m_data, u"表体区"}, {m_footer, u"表尾区"}};
    // An area of n line breaks has n + 1 blocks, so "a\nb\n" counts as 3 lines, the same number
    // that linesOf gives. Exactly MaxLines is still accepted.
    for (const auto& [area, caption] : areas) {
        if (area->blockCount() > print::ReceiptTemplate::MaxLines) {
            ui::warn(QStringLiteral("[%1]不能超过%2行！")
                         .arg(QString::fromUtf16(caption))
                         .arg(print::ReceiptTemplate::MaxLines));
            return false;
        }
    }
    print::ReceiptTemplate receipt;
    receipt.port = port;
    receipt.blankLinesBefore = numberOf(m_blankBefore);
    receipt.blankLinesAfter = numberOf(m_blankAfter);
    receipt.cutPaper = m_cut->isChecked();
    receipt.title = linesOf(m_title);
    receipt.data = linesOf(m_data);
    receipt.footer = linesOf(m_footer);
    // On a write error m_saved keeps its old value, so closing the dialog still asks about the
    // changes.
    try {
        receipt.save(m_fileName);
    } catch (const ini::WriteError& error) {
        dm::ShowFailureBox(QStringLiteral("保存失败！"), QString::fromUtf8(error.what()));
        return false;
    }
    m_saved = shown();
    ui::inform(QStringLiteral("保存成功！"));
    return true;
}

}  // namespace admin
