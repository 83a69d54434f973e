/*
 * Loads the notice into a memo on opening and writes it back on request. Two copies of the last
 * known text are kept: one to detect edits, the other to give WriteNotice the earlier stored text.
 * Both move on only after a successful save, so a failed one still counts as unsaved on closing.
 */
#include "admin/TFormMsg.h"

#include "admin/Notice.h"
#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

TFormMsg::TFormMsg(QWidget* owner, const QVariantMap&) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormMsg"));
    setWindowTitle(QStringLiteral("公告信息"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->addAction(QStringLiteral("保存[&S]"), this, [this] { tbSaveClick(); });
    tools->addAction(QStringLiteral("清空[&C]"), this, [this] { tbClearClick(); });
    tools->addAction(QStringLiteral("退出[&E]"), this, &QDialog::reject);
    layout->addWidget(tools);
    m_memo = new QPlainTextEdit(this);
    layout->addWidget(m_memo, 1);
    try {
        m_stored = ReadNotice(dm::TFormDM::current()->MainConnection);
        m_memo->setPlainText(m_stored);
        // Read back from the memo because the editor may normalise line ends; compared with the
        // raw text, an untouched notice could look changed. If reading fails, both copies stay
        // empty, like the memo.
        m_saved = m_memo->toPlainText();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取公告信息"), error.text());
    }
    resize(520, 360);
}

bool TFormMsg::tbSaveClick()
{
    try {
        WriteNotice(dm::TFormDM::current()->MainConnection, m_memo->toPlainText(), m_stored);
    } catch (const db::Error& error) {
        dm::ShowFailureBox(QStringLiteral("保存失败！"), error.text());
        return false;
    }
    m_saved = m_memo->toPlainText();
    m_stored = m_saved;
    ui::inform(QStringLiteral("保存成功！"));
    return true;
}

void TFormMsg::done(int result)
{
    if (m_memo->toPlainText() != m_saved &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::done(result);
}

void TFormMsg::tbClearClick()
{
    m_memo->clear();
}

}  // namespace admin
