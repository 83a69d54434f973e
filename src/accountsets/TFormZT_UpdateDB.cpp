/*
 * Shows an upgrade script and runs it on the connected account set. The memo is the single source
 * of what runs: it starts with the built-in script, may be edited or replaced from a file, and
 * tbStartClick passes its text to DatabaseUpgrade. Any text other than the built-in one needs the
 * right to use own scripts, which is tested again at the moment of use. The two ways of creating
 * the form differ in whether directory lines run and whether the script controls are locked at
 * once.
 */
#include "accountsets/TFormZT_UpdateDB.h"

#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace accountsets {

namespace {

const QString adminOnlyText = QStringLiteral("只有系统管理员(admin)才能打开或修改升级脚本！");

}  // namespace

TFormZT_UpdateDB::TFormZT_UpdateDB(dm::TFormDM& dm, QWidget* owner)
    : TFormZT_UpdateDB(dm, owner, false)
{
}

// The constructor taking the flag is private, so make_unique cannot reach it and the object is
// created with new.
std::unique_ptr<TFormZT_UpdateDB> TFormZT_UpdateDB::CreateForUpgrade(dm::TFormDM& dm,
                                                                     QWidget* owner)
{
    return std::unique_ptr<TFormZT_UpdateDB>(new TFormZT_UpdateDB(dm, owner, true));
}

// The flag is kept inverted in m_withDirectory: the upgrade form skips the directory lines, the
// manager's form runs them.
TFormZT_UpdateDB::TFormZT_UpdateDB(dm::TFormDM& dm, QWidget* owner, bool forUpgrade)
    : QDialog(owner), m_dm(dm), m_upgrade(dm), m_withDirectory(!forUpgrade)
{
    setObjectName(QStringLiteral("TFormZT_UpdateDB"));
    setWindowTitle(QStringLiteral("升级数据库(帐套升级)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("升级将使当前帐套的数据库结构与本版程序一致，升级前请先备份帐套。"), this));
    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton(QStringLiteral("开始升级[&S]"), this);
    start->setObjectName(QStringLiteral("tbStart"));
    m_open = new QPushButton(QStringLiteral("打开脚本[&O]"), this);
    m_open->setObjectName(QStringLiteral("tbOpen"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("tbExit"));
    m_showScript = new QCheckBox(QStringLiteral("显示脚本"), this);
    m_showScript->setObjectName(QStringLiteral("CheckBox1"));
    buttons->addWidget(start);
    buttons->addWidget(m_open);
    buttons->addWidget(m_showScript);
    buttons->addStretch();
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The memo is filled even while hidden, because tbStartClick reads the script from it.
    m_memo->setPlainText(builtInUpgradeScript());
    m_memo->hide();
    layout->addWidget(m_memo);

    // Locks the controls in the upgrade form only. In the manager's form they stay usable, and the
    // checks in the click methods refuse those without the right.
    if (forUpgrade && !m_upgrade.mayUseOwnScripts()) {
        m_open->hide();
        m_memo->setReadOnly(true);
    }
    connect(start, &QPushButton::clicked, this, &TFormZT_UpdateDB::tbStartClick);
    connect(m_open, &QPushButton::clicked, this, &TFormZT_UpdateDB::tbOpenClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_showScript, &QCheckBox::toggled, this, &TFormZT_UpdateDB::CheckBox1Click);
}

void TFormZT_UpdateDB::tbStartClick()
{
    const QString text = m_memo->toPlainText();
    // The comparison is exact, so one added blank makes it an own script. toPlainText joins lines
    // with a plain line feed, so the built-in text must use that too.
    if (text != builtInUpgradeScript() && !m_upgrade.mayUseOwnScripts()) {
        ui::warn(adminOnlyText);
        return;
    }
    UpgradeReport report;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        report = m_upgrade.run(text, m_withDirectory);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception&) {
        // The wait cursor is taken back before a message appears, here and after a normal run.
        // Failures of single lines or steps do not come this way; they are listed in the report.
        QApplication::restoreOverrideCursor();
        ui::showFailure(QStringLiteral("帐套升级"), QStringLiteral("数据库连接已断开"));
        return;
    }
    const QString result = upgradeResultText(report);
    if (report.failedLines.isEmpty() && report.failedSteps.isEmpty())
        ui::inform(result);
    else
        ui::warn(result);
}

void TFormZT_UpdateDB::tbOpenClick()
{
    if (!m_upgrade.mayUseOwnScripts()) {
        ui::warn(adminOnlyText);
        return;
    }
    ui::FileRequest request;
    request.caption = QStringLiteral("选择升级脚本文件");
    request.folder = m_dm.session().ProgramFolder;
    request.defaultSuffix = QStringLiteral("txt");
    request.filter = QStringLiteral("文本文件 (*.txt)|*.txt");
    const auto chosen = ui::Prompter::current().openFileName(request);
    if (!chosen)
        return;
    QString error;
    const auto text = readUpgradeScriptFile(*chosen, &error);
    // A file that cannot be read leaves the script in the memo as it was.
    if (!text) {
        ui::showFailure(QStringLiteral("打开升级脚本"), error);
        return;
    }
    m_memo->setPlainText(*text);
}

// Showing the memo makes the window 235 pixels taller and moves it up by half, which is 117 in
// whole numbers. A window at y 300 with height 120 goes to y 183 and height 355; hiding the memo
// brings it back to 300 and 120, but not below the smallest height the layout allows.
void TFormZT_UpdateDB::CheckBox1Click()
{
    if (m_memoHeight == 0)
        m_memoHeight = 235;
    const QRect frame = geometry();
    if (m_showScript->isChecked()) {
        m_memo->setMinimumHeight(m_memoHeight);
        m_memo->show();
        setGeometry(frame.x(), frame.y() - m_memoHeight / 2, frame.width(),
                    frame.height() + m_memoHeight);
    } else {
        m_memo->hide();
        // The minimum height has to go as well, or it would apply again as soon as the memo is
        // shown.
        m_memo->setMinimumHeight(0);
        setGeometry(frame.x(), frame.y() + m_memoHeight / 2, frame.width(),
                    std::max(minimumSizeHint().height(), frame.height() - m_memoHeight));
    }
}

}  // namespace accountsets
