/*
 * Gives each register test its own account set, a data module connected to it and a scripted user
 * interface, and runs the suite once per available database engine. The register under test works
 * through the module's connection, while exec, count and text use the account set's own, so a test
 * reads back what was stored and not what a register still holds in memory. Message boxes are
 * answered by the prompter, which a test has to load beforehand.
 */
#pragma once

#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <memory>

namespace mdtest {

// The administrator on 15 March 2026, prices and amounts with two decimals.
inline void logInAsAdministrator(dm::Session& s)
{
    s.OperatorLoginName = QStringLiteral("admin");
    s.OperatorCode = QStringLiteral("000");
    s.WorkDate = QDate(2026, 3, 15);
    s.PriceDecimals = 2;
    s.DiscountDecimals = 2;
    s.AmountDecimals = 2;
}

// An account set from the real catalog, a data module logged in as the administrator on it and
// scripted boxes; one engine per parameter.
class RegisterTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        module = std::make_unique<dm::TFormDM>(fixture->home());
        // A second connection, opened from the same settings as the one behind accountSet().
        module->MainConnection.open(fixture->accountSet().settings());
        logInAsAdministrator(module->session());
        ui = std::make_unique<test::ScriptedUi>();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the module's connection is open on the fixture's account set, so
        // the module has to go before the fixture.
        ui.reset();
        module.reset();
        fixture.reset();
    }

    db::Database& accountSet() { return fixture->accountSet(); }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        accountSet().exec(sql, params);
    }
    // Also reads a single numeric column; a null becomes 0.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return accountSet().scalar(sql, params).toInt();
    }
    // A null reads as "", so comparing with "" does not tell the two apart.
    QString text(const QString& sql, const QVariantList& params = {})
    {
        return accountSet().scalar(sql, params).toString();
    }
    ui::ScriptedPrompter& prompter() { return ui->prompter(); }
    // The goods categories 01 图书 with 0101 小说 below it, and 02 文具.
    void addBookCategories()
    {
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0101','小说','01',1,'T')");
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
    }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<test::ScriptedUi> ui;
};

inline std::string kindName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

// The name function is fully qualified because the macro expands in the test files' own
// namespaces.
#define MASTERDATA_ON_BOTH_ENGINES(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testsupport::availableKinds()), \
                             mdtest::kindName)

}  // namespace mdtest
