#pragma once

#include "accountsets/AccountSetCreation.h"
#include "accountsets/SeedList.h"
#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace catalogtest {

// An account set of one engine whose GG_TB_ZB and GG_TB_MX hold the real catalog, with the data
// module on it and the administrator logged in.
class CatalogAccountSet : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    CatalogAccountSet() : fixture(GetParam())
    {
        const auto catalog = accountsets::TableCatalog::loadFolder(
            QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog"));
        QTemporaryDir noSeeds;
        accountsets::writeSeedList(noSeeds.path(), {});
        accountsets::InputData(fixture.accountSet(), catalog, noSeeds.path(), false);
        module = std::make_unique<dm::TFormDM>(fixture.home());
        module->MainConnection.open(fixture.accountSet().settings());
        module->session().OperatorLoginName = QStringLiteral("admin");
        module->session().AccountSetName = QStringLiteral("测试帐套");
        module->session().DatabaseType = GetParam();
    }

    void exec(const char* sql, const QVariantList& params = {})
    {
        module->MainConnection.exec(QString::fromUtf8(sql), params);
    }

    testsupport::AccountSetFixture fixture;
    std::unique_ptr<dm::TFormDM> module;
};

}  // namespace catalogtest
