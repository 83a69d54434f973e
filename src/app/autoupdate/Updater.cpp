/*
 * Finds the package address in Default.ini, asks the user, then compares the package's digest with
 * the published one before the file gets its name. run() does the talking and fetch() the
 * transfer: fetch() shows no message itself but hands back an UpdateResult, which run() turns into
 * the closing message. The settings are read anew on each run, whereas the timeout and the
 * progress callback must be set before run() is called.
 */
#include "app/autoupdate/Updater.h"

#include "platform/http/Client.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/Prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <utility>

namespace autoupdate {

namespace {

const QString caption = QStringLiteral("自动升级");

const QString noAddressText = QStringLiteral(
    "没有设置升级地址，无法下载新版本。\r"
    "请向软件供应商索取新版本；供应商给出升级地址时，请把它填入程序文件夹中 Default.ini 的 "
    "[Update1] 一节的 URL 项，再运行本程序。");

QString trimmedSetting(const ini::IniFile& ini, const char* section, const char* key)
{
    return ini.ReadString(QLatin1String(section), QLatin1String(key), {}).trimmed();
}

UpdateResult failed(Outcome outcome, QString reason)
{
    return {outcome, {}, std::move(reason)};
}

}  // namespace

UpdateSettings UpdateSettings::read(const QString& homeFolder)
{
    const ini::IniFile ini(QDir(homeFolder).filePath(QStringLiteral("Default.ini")));
    UpdateSettings settings;
    settings.url = trimmedSetting(ini, "Update1", "URL");
    if (settings.url.isEmpty())
        settings.url = trimmedSetting(ini, "Update2", "URL");
    // Path comes from Update1 even when the URL was taken from Update2.
    settings.path = trimmedSetting(ini, "Update1", "Path");
    return settings;
}

QUrl UpdateSettings::packageUrl() const
{
    // Resolution follows the usual URL rules, so the trailing slash matters: with Path "pkg.zip",
    // a URL path of /new/ gives /new/pkg.zip, but /new gives /pkg.zip, because the last segment is
    // replaced.
    const QUrl base(url);
    if (path.isEmpty())
        return base;
    // Settings written on Windows may separate with "\".
    return base.resolved(QUrl(QString(path).replace(u'\\', u'/')));
}

QByteArray parseChecksum(const QString& text)
{
    static const QRegularExpression digest(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Skipping empty sections lets the text start with blanks or line breaks; the file name that
    // sha256sum puts after the digest is cut off here.
    const QString first =
        text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0, QString::SectionSkipEmpty);
    if (!digest.match(first).hasMatch())
        return {};
    // The 64 digits become 32 raw bytes, the form of DownloadResult::sha256, so upper and lower
    // case digits compare equal.
    return QByteArray::fromHex(first.toLatin1());
}

Updater::Updater(QString homeFolder) : m_home(std::move(homeFolder)) {}

UpdateResult Updater::run()
{
    const UpdateSettings settings = UpdateSettings::read(m_home);
    if (settings.url.isEmpty()) {
        ui::inform(noAddressText, caption);
        return {Outcome::NoAddress, {}, {}};
    }

    const QUrl package = settings.packageUrl();
    const QString name = package.fileName();
    // The last segment of the URL path becomes the local file name. A path ending in a slash has
    // none, and "." or ".." would name a folder, so these end the run before the user is asked.
    if (!package.isValid() || name.isEmpty() || name == u"." || name == u"..") {
        const QString reason =
            QStringLiteral("升级地址没有指明要下载的文件：%1").arg(package.toString());
        ui::showFailure(QStringLiteral("下载新版本"), reason, caption);
        return failed(Outcome::Failed, reason);
    }
    const QString target = QDir(m_home).filePath(QStringLiteral("backup/") + name);

    const QString question = QStringLiteral(
                                 "将从下面的地址下载新版本：\r%1\r\r文件保存到：\r%2"
                                 "\r\r按“确定”开始下载。")
                                 .arg(package.toString(), QDir::toNativeSeparators(target));
    // An answer other than Ok ends the run before a request is sent or the backup folder is
    // created.
    if (ui::ask(question, caption, ui::Ok | ui::Cancel, ui::Ok, ui::Icon::Question) != ui::Ok)
        return {Outcome::Declined, {}, {}};

    const UpdateResult result = fetch(package, target);
    switch (result.outcome) {
        case Outcome::Verified:
            ui::inform(QStringLiteral("新版本已下载并通过校验，文件保存在：\r%1\r\r"
                                      "请退出本系统，再按供应商的说明安装。")
                           .arg(QDir::toNativeSeparators(result.filePath)),
                       caption);
            break;
        case Outcome::Cancelled:
            ui::inform(QStringLiteral("下载已取消，没有保存任何文件。"), caption);
            break;
        case Outcome::Refused:
            ui::showFailure(QStringLiteral("校验新版本"), result.reason, caption);
            break;
        // Of the outcomes fetch() returns, Failed is the one left for this branch.
        default:
            ui::showFailure(QStringLiteral("下载新版本"), result.reason, caption);
            break;
    }
    return result;
}

UpdateResult Updater::fetch(const QUrl& package, const QString& target)
{
    // The checksum comes first: without one the package could not be used anyway.
    QUrl checksumUrl = package;
    // Just the path is extended, so a query stays in place: /new/pkg.zip?v=1 asks for
    // /new/pkg.zip.sha256?v=1.
    checksumUrl.setPath(package.path() + QStringLiteral(".sha256"));
    http::Client client;
    client.setTimeout(m_timeout);
    const http::Reply checksumReply = client.get(checksumUrl);
    if (!checksumReply.ok())
        return failed(checksumReply.status == 0 ? Outcome::Failed : Outcome::Refused,
                      QStringLiteral("取不到校验文件 %1：%2")
                          .arg(checksumUrl.toString(), checksumReply.error));
    const QByteArray expected = parseChecksum(checksumReply.text);
    if (expected.isEmpty())
        return failed(
            Outcome::Refused,
            QStringLiteral("校验文件 %1 中没有 SHA-256 校验值").arg(checksumUrl.toString()));

    // mkpath also succeeds when the folder exists already. It has to come before the open below,
    // since QSaveFile does not create missing folders.
    if (!QDir(m_home).mkpath(QStringLiteral("backup")))
        return failed(Outcome::Failed, QStringLiteral("无法建立文件夹 %1")
                                           .arg(QDir(m_home).filePath(QStringLiteral("backup"))));
    // Only a verified package is committed under its name; anything else leaves no trace.
    QSaveFile output(target);
    // Writing goes to a temporary file, so an earlier package of the same name stays as it was
    // until commit() replaces it.
    if (!output.open(QIODevice::WriteOnly))
        return failed(Outcome::Failed,
                      QStringLiteral("无法写入 %1：%2").arg(target, output.errorString()));
    const DownloadResult download = downloadTo(package, output, m_timeout, m_progress);
    if (!download.ok()) {
        output.cancelWriting();
        // A cancelled download also makes ok() false and may carry no error text, so it has to be
        // told apart before the failure below is reported.
        if (download.cancelled)
            return {Outcome::Cancelled, {}, {}};
        return failed(Outcome::Failed, download.error);
    }
    if (download.sha256 != expected) {
        output.cancelWriting();
        return failed(Outcome::Refused, QStringLiteral("下载的文件与校验值不符，已删除"));
    }
    // Write errors that surface late, such as a full disk, show up in commit(), so Verified may be
    // returned after it has succeeded and not before.
    if (!output.commit())
        return failed(Outcome::Failed,
                      QStringLiteral("无法写入 %1：%2").arg(target, output.errorString()));
    return {Outcome::Verified, target, {}};
}

}  // namespace autoupdate
