/*
 * Shared base for tests that work with files in the home folder and with database values. A test
 * calls makeModule first to choose the operator, then reads results through scalar and scripts
 * windows through dialogs.
 */
#pragma once

#include "AdminFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tooltest {

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open
// therefore ends only this helper, and the calling test runs on.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The administration fixture, logged in as the administrator or as operator 007 李明.
class ToolTest : public admintest::AdminTest {
protected:
    dm::TFormDM& makeModule(bool administrator = true)
    {
        if (administrator)
            loginAs(QStringLiteral("admin"), QStringLiteral("000"));
        else
            loginAs(QStringLiteral("liming"), QStringLiteral("007"));
        // Both logins get the same display name; only the login name and the code tell them apart.
        module->session().OperatorName = QStringLiteral("李明");
        return *module;
    }

    QString home() const { return QDir(fixture->home()).absolutePath() + QLatin1Char('/'); }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return accountSet().scalar(sql, params);
    }
    ui::ScriptedDialogRunner& dialogs() { return ui->dialogs(); }
};

#define TOOLS_ON_BOTH_ENGINES(Suite) ADMIN_ON_BOTH_ENGINES(Suite)

}  // namespace tooltest
