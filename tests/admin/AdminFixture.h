#pragma once

#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <memory>

namespace admintest {

// An account set from the real catalog, a data module logged in on it as the administrator and
// scripted boxes; one engine per parameter.
class AdminTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->MainConnection.open(fixture->accountSet().settings());
        auto& s = module->session();
        s.OperatorLoginName = QStringLiteral("admin");
        s.OperatorCode = QStringLiteral("000");
        s.ProgramFolder = fixture->home() + QLatin1Char('/');
        s.WorkDate = QDate(2026, 3, 15);
        ui = std::make_unique<test::ScriptedUi>();
    }
    void TearDown() override
    {
        ui.reset();
        module.reset();
        fixture.reset();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        fixture->accountSet().exec(sql, params);
    }
    QString text(const QString& sql, const QVariantList& params = {})
    {
        return fixture->accountSet().scalar(sql, params).toString();
    }
    ui::ScriptedPrompter& prompter() { return ui->prompter(); }
    void loginAs(const QString& loginName, const QString& code)
    {
        module->session().OperatorLoginName = loginName;
        module->session().OperatorCode = code;
    }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<test::ScriptedUi> ui;
};

inline std::string kindName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

#define ADMIN_ON_BOTH_ENGINES(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testsupport::availableKinds()), \
                             admintest::kindName)

}  // namespace admintest
