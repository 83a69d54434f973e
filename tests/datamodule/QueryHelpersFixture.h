#pragma once

#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace dmtest {

// An account set made from the real catalog on one engine, a data module connected to it and a
// scripted prompter and dialog runner that fail on any box or window the test did not expect.
class AccountSetModuleTest : public ::testing::Test {
protected:
    // The engine of the account set.
    virtual db::DatabaseKind engine() const = 0;

    void SetUp() override
    {
        accountSet = std::make_unique<testsupport::AccountSetFixture>(engine());
        QFile ini(accountSet->home() + QStringLiteral("/Default.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.close();
        module = std::make_unique<dm::TFormDM>(accountSet->home());
        module->MainConnection.open(accountSet->accountSet().settings());
        module->session().ProgramFolder = accountSet->home() + QLatin1Char('/');
    }
    void TearDown() override
    {
        module.reset();
        accountSet.reset();
    }

    db::Database& database() { return module->MainConnection; }
    dm::Session& session() { return module->session(); }
    void exec(const QString& sql, const QVariantList& params = {}) { database().exec(sql, params); }
    // Inserts rows of `columns` (one list of values per row), a few hundred per statement.
    void insertRows(const QString& table, const QStringList& columns,
                    const std::vector<QVariantList>& rows)
    {
        testsupport::insertRows(database(), table, columns, rows);
    }

    test::ScriptedUi ui;
    std::unique_ptr<testsupport::AccountSetFixture> accountSet;
    std::unique_ptr<dm::TFormDM> module;
};

// The same for tests run once per engine.
class QueryHelpersTest : public AccountSetModuleTest,
                         public ::testing::WithParamInterface<db::DatabaseKind> {
protected:
    db::DatabaseKind engine() const override { return GetParam(); }
};

inline std::string engineName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

}  // namespace dmtest
