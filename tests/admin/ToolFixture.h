#pragma once

#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tooltest {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An account set from the real catalog, a data module on it (administrator unless said
// otherwise) and scripted boxes and windows; one engine per parameter.
class ToolTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        ui = std::make_unique<test::ScriptedUi>();
    }
    void TearDown() override
    {
        module.reset();
        ui.reset();
        fixture.reset();
    }

    dm::TFormDM& makeModule(bool administrator = true)
    {
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->MainConnection.open(fixture->accountSet().settings());
        auto& s = module->session();
        s.OperatorLoginName = administrator ? QStringLiteral("admin") : QStringLiteral("liming");
        s.OperatorCode = administrator ? QStringLiteral("000") : QStringLiteral("007");
        s.OperatorName = QStringLiteral("李明");
        s.WorkDate = QDate(2026, 3, 15);
        return *module;
    }

    QString home() const { return QDir(fixture->home()).absolutePath() + QLatin1Char('/'); }
    db::Database& accountSet() { return fixture->accountSet(); }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        accountSet().exec(sql, params);
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return accountSet().scalar(sql, params);
    }
    ui::ScriptedPrompter& prompter() { return ui->prompter(); }
    ui::ScriptedDialogRunner& dialogs() { return ui->dialogs(); }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<test::ScriptedUi> ui;
};

inline std::string kindName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

#define TOOLS_ON_BOTH_ENGINES(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testsupport::availableKinds()), \
                             tooltest::kindName)

}  // namespace tooltest
