/*
 * Shows the start page and turns clicks on its links into menu commands. The browser never follows
 * a link by itself: each click goes to one handler, which either extracts a function code or
 * treats the target as another page. A code passes through the lookup given to the constructor,
 * then the menu right check, and only then runs.
 */
#include "admin/TFormNavigator.h"

#include "admin/RightsSetup.h"

#include "datamodule/TFormDM.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace admin {

namespace {

// A page larger than this is not the start page.
constexpr qint64 PageSizeLimit = 2 * 1024 * 1024;

}  // namespace

std::optional<int> StartPageCode(const QString& target)
{
    if (!target.contains(QLatin1String("ShowForm")))
        return std::nullopt;
    bool number = false;
    // "ShowForm1203" gives 1203, while "ShowForm12" ends in "rm12", which is no number, and gives
    // 0.
    const int code = target.right(4).toInt(&number);
    return number && target.size() >= 4 ? code : 0;
}

TFormNavigator::TFormNavigator(dm::TFormDM& module, StartPageLookup lookup, QWidget* parent)
    : QWidget(parent), m_module(module), m_lookup(std::move(lookup))
{
    setObjectName(QStringLiteral("TFormNavigator"));
    setWindowTitle(QStringLiteral("开始页"));
    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    // With this off the browser still emits anchorClicked but doesn't load the target, leaving the
    // decision to the handler.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& target) { WebBrowser1BeforeNavigate2(target); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    const QString page =
        QDir(module.session().ProgramFolder).filePath(QStringLiteral("Navigator/index.htm"));
    const QFileInfo info(page);
    if (info.isFile() && info.size() <= PageSizeLimit) {
        // Stays empty when the page is missing or too large, and then no link opens as a page. The
        // canonical form has links and ".." resolved, as the handler's comparison needs.
        m_folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        m_browser->setSearchPaths({info.absolutePath()});
        m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    } else {
        m_browser->setHtml(
            QStringLiteral("<p>开始页文件(%1)不存在！</p>").arg(page.toHtmlEscaped()));
    }
}

bool TFormNavigator::WebBrowser1BeforeNavigate2(const QUrl& target)
{
    const std::optional<int> code = StartPageCode(target.toString());
    if (!code) {
        // Other pages of the start page open in place; nothing outside its folder does.
        const QUrl resolved = m_browser->source().resolved(target);
        const QString path = QFileInfo(resolved.toLocalFile()).canonicalFilePath();
        // A file that doesn't exist has an empty canonical path and is ignored. The added slash
        // matters: without it a neighbour such as "Navigator2" would match the folder "Navigator".
        if (resolved.isLocalFile() && !m_folder.isEmpty() && !path.isEmpty() &&
            path.startsWith(m_folder + QLatin1Char('/')))
            m_browser->setSource(resolved);
        return false;
    }
    // An empty lookup is treated like an unknown code: the click is used up and nothing runs.
    const std::optional<StartPageCommand> command = m_lookup ? m_lookup(*code) : std::nullopt;
    if (!command)
        return true;
    if (!m_module.HasMenuRight(command->name)) {
        ui::inform(
            QStringLiteral("对不起，您没有[%1]的权限！\r\r请在[系统维护->权限设置->菜单]中设置！")
                .arg(GetMenuCaption(command->caption).remove(QLatin1Char('&'))),
            QStringLiteral("提示："));
        return true;
    }
    m_module.RunMenuCommand(command->name);
    return true;
}

}  // namespace admin
