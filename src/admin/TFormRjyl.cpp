/*
 * Keeps the rows of GG_RJYL in a grid, with the answer of the current row in a memo below; both
 * work on the one dataset m_tips. Each record button hands its hint to navigate(), which commits
 * what is still being typed, runs the matching dataset step and refreshes the memo. Closing
 * commits the typing in the same way and asks before a changed row is dropped.
 */
#include "admin/TFormRjyl.h"

#include "datamodule/TFormDM.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

TFormRjyl::TFormRjyl(dm::TFormDM& module, QWidget* parent)
    : QWidget(parent), m_tips(module.MainConnection)
{
    setObjectName(QStringLiteral("TFormRjyl"));
    setWindowTitle(QStringLiteral("日积月累"));
    setProperty("placeForm", QStringLiteral("F"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    // The first text of each pair is both the tooltip and the key that navigate() compares. A
    // change of spelling here, "恢愎" included, has to be made there too, or the button does nothing
    // but commit and refresh.
    const QList<std::pair<QString, QString>> buttons{{QStringLiteral("首行"), QStringLiteral("|<")},
                                                     {QStringLiteral("上行"), QStringLiteral("<")},
                                                     {QStringLiteral("下行"), QStringLiteral(">")},
                                                     {QStringLiteral("尾行"), QStringLiteral(">|")},
                                                     {QStringLiteral("插入"), QStringLiteral("+")},
                                                     {QStringLiteral("删除"), QStringLiteral("-")},
                                                     {QStringLiteral("编辑"), QStringLiteral("▲")},
                                                     {QStringLiteral("保存"), QStringLiteral("✓")},
                                                     {QStringLiteral("恢愎"), QStringLiteral("✗")},
                                                     {QStringLiteral("刷新"), QStringLiteral("↻")}};
    for (const auto& [hint, text] : buttons) {
        QAction* action = tools->addAction(text);
        action->setToolTip(hint);
        // The hint is captured by value, since the list it comes from is gone by the time a button
        // is clicked.
        connect(action, &QAction::triggered, this, [this, hint] { navigate(hint); });
    }
    tools->addSeparator();
    tools->addAction(QStringLiteral("退出(&E)"), this, [this] { ui::closeHostWindow(*this); });
    layout->addWidget(tools);

    // ID gives the order of the rows and is named as the key for updates to the table.
    m_tips.setSql(QStringLiteral("select * from GG_RJYL order BY ID"));
    m_tips.setUpdateTable(QStringLiteral("GG_RJYL"), {QStringLiteral("ID")});
    // A failed read is told and the window is still built, so the grid and memo below must cope
    // with a dataset that did not open.
    try {
        m_tips.open();
        m_tips.adoptFieldSpellings(
            {QStringLiteral("ID"), QStringLiteral("QUESTION"), QStringLiteral("ANSWER")});
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取日积月累"), error.text());
    }
    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_grid = new ui::DataGrid(splitter);
    m_grid->setDataset(&m_tips);
    m_grid->setColumns({ui::columnOf("ID", QStringLiteral("序号"), 60),
                        ui::columnOf("QUESTION", QStringLiteral("问题"), 480)});
    m_answer = new ui::FieldMemo(m_tips, QStringLiteral("ANSWER"), splitter);
    // Grid and memo get the same input method; an empty name leaves the property unset on both.
    const QString inputMethod = module.session().InputMethodName;
    if (!inputMethod.isEmpty()) {
        m_grid->setProperty("inputMethodName", inputMethod);
        m_answer->setProperty("inputMethodName", inputMethod);
    }
    splitter->addWidget(m_grid);
    splitter->addWidget(m_answer);
    layout->addWidget(splitter, 1);
    ui::closeHostWindowOnEscape(*this);
}

void TFormRjyl::navigate(const QString& hint)
{
    // The buttons take no focus: a cell still being typed in belongs to the row they act on.
    ui::commitFieldEdits(*this);
    try {
        if (hint == QStringLiteral("首行"))
            m_tips.first();
        else if (hint == QStringLiteral("上行"))
            m_tips.prior();
        else if (hint == QStringLiteral("下行"))
            m_tips.next();
        else if (hint == QStringLiteral("尾行"))
            m_tips.last();
        else if (hint == QStringLiteral("插入"))
            m_tips.insert();
        else if (hint == QStringLiteral("删除")) {
            // With no rows the question is not asked and nothing happens.
            if (!m_tips.isEmpty() && ui::askYesNo(QStringLiteral("删除当前记录吗？")))
                m_tips.remove();
        } else if (hint == QStringLiteral("编辑"))
            m_tips.edit();
        else if (hint == QStringLiteral("保存")) {
            // Saving while no row is being edited does nothing, so post() is called only in an
            // editing state.
            if (m_tips.isEditing())
                m_tips.post();
        } else if (hint == QStringLiteral("恢愎"))
            m_tips.cancel();
        else if (hint == QStringLiteral("刷新")) {
            // As moving to another row: a changed tip is saved, not dropped by reading again.
            if (m_tips.isEditing() && m_tips.isModified())
                m_tips.post();
            // Reached only if the post above did not throw: a refused tip jumps to the handler,
            // and the rows are not read again over it.
            m_tips.requery();
        }
    } catch (const db::Error& error) {
        // The hint of the button doubles as the name of the failed action in the message.
        ui::showFailure(hint, error.text());
    }
    // Stands after the handler so that it runs on failure as well: the memo then shows the row the
    // dataset is really on.
    m_answer->refresh();
}

void TFormRjyl::closeEvent(QCloseEvent* event)
{
    // A tip being added or changed is written only by 保存: closing asks before dropping it.
    ui::commitFieldEdits(*this);
    // Both conditions count: a row put into editing but not modified closes without a question.
    if (m_tips.isEditing() && m_tips.isModified() &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"))) {
        // Ignoring the event keeps the window open, with the edit still pending.
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace admin
