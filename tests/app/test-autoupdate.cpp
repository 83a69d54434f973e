/*
 * Runs the Updater against small HTTP servers on the local machine and checks the outcome it
 * reports, the boxes it shows and what it leaves in the backup folder. A test writes Default.ini,
 * scripts the answers of the user and calls run(), which shortens the timeout first. The checksum
 * lies at the package's address with .sha256 added and is fetched before the package. Only a
 * package that matches it is kept, so after the other endings the folder is expected to be absent,
 * empty or unchanged. The last test checks parseChecksum() alone.
 */
#include "app/autoupdate/Updater.h"

#include "support/LocalHttpServer.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

using autoupdate::Outcome;
using autoupdate::Updater;
using testsupport::closedPort;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

const QString packageName = QStringLiteral("storekeep-15.2.tar.gz");

// Bytes that are not UTF-8, so that a download read as text would not arrive intact.
QByteArray packageBytes()
{
    QByteArray bytes;
    // 7 and 256 have no common factor, so the pattern runs through all 256 byte values before it
    // repeats. It starts 0, 7, 14 and passes from 126 to 133, a byte that cannot begin a UTF-8
    // character.
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i * 7 % 256));
    return bytes;
}

QByteArray sha256Line(const QByteArray& bytes)
{
    // The layout is that of the sha256sum tool: hex digest, two spaces, file name. The name is the
    // same whatever bytes are given, so a wrong checksum differs in its digest alone.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " +
           packageName.toUtf8() + "\n";
}

class AutoUpdate : public ::testing::Test {
protected:
    void writeIni(const QByteArray& text)
    {
        // Opening with WriteOnly empties the file, so no section of an earlier case survives. The
        // file is closed on return, before an Updater reads it.
        QFile file(m_home.filePath(QStringLiteral("Default.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void pointAt(const LocalHttpServer& server)
    {
        // The address names the package itself, so no Path entry is needed.
        writeIni("[Update1]\r\nURL=" + server.url("/pub/" + packageName).toUtf8() + "\r\n");
    }
    QString backup(const QString& name = {}) const
    {
        // Without a name this is the folder itself, with a trailing slash.
        return m_home.filePath(QStringLiteral("backup/") + name);
    }
    // Every file in backup/, hidden ones too, so that a leftover part is seen.
    QStringList backupFiles() const
    {
        return QDir(backup()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QByteArray backupBytes(const QString& name) const
    {
        QFile file(backup(name));
        // A missing file reads as empty bytes, just like an empty one, so backupFiles() is the
        // check for what exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    autoupdate::UpdateResult run(Updater& updater)
    {
        // Keeps the cases with a silent server short. The expected failure texts quote these 400
        // milliseconds, so both have to change together.
        updater.setTimeout(400ms);
        return updater.run();
    }
    void expectDownloadQuestion()
    {
        m_ui.prompter().expectMessageContaining(QStringLiteral("按“确定”开始下载"), ui::Ok,
                                                QStringLiteral("自动升级"));
    }

    QTemporaryDir m_home;
    test::ScriptedUi m_ui;
};

TEST_F(AutoUpdate, WithoutAnAddressItSaysHowToGetAVersionAndFetchesNothing)
{
    // Three ways of having no address: an empty file, URL entries that are empty or only blanks,
    // and a damaged file whose section heading is never closed.
    const QByteArray inis[] = {
        "",
        "[Update1]\r\nURL=\r\nPath=storekeep.tar.gz\r\n[Update2]\r\nURL=  \r\n",
        "\xff\xfe junk line\r\n[Update1\r\n",
    };
    for (const QByteArray& ini : inis) {
        SCOPED_TRACE(ini.toStdString());
        writeIni(ini);
        m_ui.prompter().expectMessage(
            QStringLiteral("没有设置升级地址，无法下载新版本。\r"
                           "请向软件供应商索取新版本；供应商给出升级地址时，请把它填入程序文件夹中"
                           " Default.ini 的 [Update1] 一节的 URL 项，再运行本程序。"),
            ui::Ok, QStringLiteral("自动升级"));
        Updater updater(m_home.path());

        EXPECT_EQ(run(updater).outcome, Outcome::NoAddress);
        // Not even the folder may be created when there is nothing to fetch.
        EXPECT_FALSE(QFileInfo::exists(backup()));
        m_ui.verify();
    }
}

TEST_F(AutoUpdate, KeepsAPackageWhoseChecksumMatches)
{
    const QByteArray bytes = packageBytes();
    // Answers by the ending alone, whatever the folder, so a wrongly built address would still be
    // served. It is the recorded targets that show which address was asked for.
    LocalHttpServer server([&](const HttpRequest& request) -> HttpResponse {
        if (request.target.endsWith(".sha256"))
            return {200, sha256Line(bytes)};
        if (request.target.endsWith(".gz"))
            return {200, bytes};
        return {404, "no such file"};
    });
    // The address may name the package, or its folder with Path naming the package.
    const struct {
        const char* name;
        QByteArray ini;
        QByteArray packageTarget;
    } cases[] = {
        {"package address",
         "[Update1]\nURL=" + server.url("/pub/a/").toUtf8() + packageName.toUtf8() + "\n",
         "/pub/a/" + packageName.toUtf8()},
        {"folder and Path",
         "[Update1]\nURL=" + server.url("/pub/").toUtf8() + "\nPath=b\\" + packageName.toUtf8() +
             "\n",
         "/pub/b/" + packageName.toUtf8()},
        {"second address",
         "[Update2]\nURL=" + server.url("/c/").toUtf8() + packageName.toUtf8() + "\n",
         "/c/" + packageName.toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server and the folder are shared by the cases. Without clearing both, the request
        // count would grow and a package kept earlier could pass for this one.
        server.requests.clear();
        QFile::remove(backup(packageName));
        writeIni(c.ini);
        expectDownloadQuestion();
        m_ui.prompter().expectMessageContaining(QStringLiteral("新版本已下载并通过校验"));
        Updater updater(m_home.path());

        const autoupdate::UpdateResult result = run(updater);

        EXPECT_EQ(result.outcome, Outcome::Verified) << result.reason.toStdString();
        EXPECT_EQ(result.filePath, backup(packageName));
        // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes of the package.
        EXPECT_TRUE(backupBytes(packageName) == bytes);
        EXPECT_EQ(backupFiles(), QStringList{packageName});
        // Asserted, because the next lines index both entries. Their order shows that the checksum
        // is fetched first.
        ASSERT_EQ(server.requests.size(), 2);
        EXPECT_EQ(server.requests[0].target, c.packageTarget + ".sha256");
        EXPECT_EQ(server.requests[1].target, c.packageTarget);
        m_ui.verify();
    }
}

// An unchecked package never lies in backup/, and an earlier verified one stays as it was.
TEST_F(AutoUpdate, RefusesAPackageWithoutAMatchingChecksum)
{
    const QByteArray bytes = packageBytes();
    const struct {
        const char* name;
        // The answer to the .sha256 request. The package itself is served intact each time, so the
        // refusal comes from this answer alone.
        HttpResponse checksum;
    } cases[] = {
        {"wrong checksum", {200, sha256Line("something else")}},
        {"checksum missing", {404, "no such file"}},
        {"checksum unreadable", {200, "<html>moved</html>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server([&](const HttpRequest& request) -> HttpResponse {
            // The package answer is spelled out as an HttpResponse to give both branches of the
            // conditional the same type.
            return request.target.endsWith(".sha256") ? c.checksum : HttpResponse(200, bytes);
        });
        pointAt(server);
        // The earlier file bears the name of the new package, so a download written straight to
        // its final place would show up as changed bytes.
        QDir().mkpath(backup());
        QFile earlier(backup(packageName));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier version");
        // Closed by hand because the object lives on while the updater runs, and its buffered text
        // has to be on disk by then.
        earlier.close();
        expectDownloadQuestion();
        m_ui.prompter().expectMessageContaining(QStringLiteral("校验新版本失败！原因："));
        Updater updater(m_home.path());

        const autoupdate::UpdateResult result = run(updater);

        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_EQ(backupFiles(), QStringList{packageName});
        EXPECT_EQ(backupBytes(packageName), "earlier version");
        m_ui.verify();
    }
}

TEST_F(AutoUpdate, FailsWithinTheTimeoutWhenTheServerDoesNotDeliver)
{
    const QByteArray bytes = packageBytes();
    // The servers fail at different steps: this one already at the checksum, the next two only at
    // the package, after a good checksum.
    LocalHttpServer silent(
        [](const HttpRequest&) -> HttpResponse { return HttpResponse::silence(); });
    LocalHttpServer silentPackage([&](const HttpRequest& request) -> HttpResponse {
        if (request.target.endsWith(".sha256"))
            return {200, sha256Line(bytes)};
        return HttpResponse::silence();
    });
    LocalHttpServer missingPackage([&](const HttpRequest& request) -> HttpResponse {
        if (request.target.endsWith(".sha256"))
            return {200, sha256Line(bytes)};
        return {404, "no such file"};
    });
    // The reasons are the system's own words, not the network library's English.
    const struct {
        const char* name;
        QString url;
        // Only the end of the reason is compared.
        const char* reason;
    } cases[] = {
        {"nothing listening",
         QStringLiteral("http://127.0.0.1:%1/%2").arg(closedPort()).arg(packageName),
         "服务器127.0.0.1拒绝连接"},
        {"never answers", silent.url("/" + packageName), "127.0.0.1 在 400 毫秒内没有回应"},
        {"package never comes", silentPackage.url("/" + packageName),
         "127.0.0.1 在 400 毫秒内没有回应"},
        {"package missing", missingPackage.url("/" + packageName),
         "服务器127.0.0.1上没有这个文件(HTTP 404)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni("[Update1]\nURL=" + c.url.toUtf8() + "\n");
        expectDownloadQuestion();
        m_ui.prompter().expectMessageContaining(QStringLiteral("下载新版本失败！原因："));
        Updater updater(m_home.path());
        QElapsedTimer clock;
        clock.start();

        const autoupdate::UpdateResult result = run(updater);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_TRUE(result.reason.endsWith(QString::fromUtf8(c.reason)))
            << result.reason.toStdString();
        // Far above the 400 ms timeout so that a slow machine passes, yet low enough to expose a
        // wait that ignores it.
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_TRUE(backupFiles().isEmpty());
        m_ui.verify();
    }
}

TEST_F(AutoUpdate, DecliningOrCancellingLeavesNothing)
{
    const QByteArray bytes = packageBytes();
    LocalHttpServer server([&](const HttpRequest& request) -> HttpResponse {
        return {200, request.target.endsWith(".sha256") ? sha256Line(bytes) : bytes};
    });
    pointAt(server);

    m_ui.prompter().expectMessageContaining(QStringLiteral("按“确定”开始下载"), ui::Cancel);
    Updater declined(m_home.path());
    EXPECT_EQ(run(declined).outcome, Outcome::Declined);
    // Declining comes before any traffic, so not even the checksum may have been asked for.
    EXPECT_TRUE(server.requests.isEmpty());
    m_ui.verify();

    expectDownloadQuestion();
    m_ui.prompter().expectMessage(QStringLiteral("下载已取消，没有保存任何文件。"));
    Updater cancelled(m_home.path());
    int calls = 0;
    // Returning false asks the updater to stop. The count of 1 below means that it must obey at
    // the first report and not call again.
    cancelled.setProgress([&](qint64, qint64) {
        ++calls;
        return false;
    });
    EXPECT_EQ(run(cancelled).outcome, Outcome::Cancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(backupFiles().isEmpty());
}

TEST(AutoUpdateParseChecksum, ReadsTheFirstWordAsSha256)
{
    // 32 bytes make the 64 hex digits of a SHA-256 value, and ab consists of letters, so the
    // upper-case case really differs.
    const QByteArray digest(32, '\xab');
    const struct {
        QString text;
        // Empty where the text is refused: 63 digits, 65 digits, a g in the last place, or no
        // text. Blanks and line breaks before the word, and whatever follows it after a blank, do
        // no harm.
        QByteArray expected;
    } cases[] = {
        {QString::fromLatin1(digest.toHex()), digest},
        {QString::fromLatin1(digest.toHex().toUpper() + "  package.tar.gz\r\n"), digest},
        {QString::fromLatin1("\n " + digest.toHex() + "\n"), digest},
        {QString::fromLatin1(digest.toHex().left(63)), {}},
        {QString::fromLatin1(digest.toHex() + "0"), {}},
        {QString::fromLatin1(digest.toHex().left(63) + "g"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(autoupdate::parseChecksum(c.text), c.expected) << c.text.toStdString();
}

}  // namespace
