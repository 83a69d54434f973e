#pragma once

#include "datamodule/TFormDM.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace dmtest {

// A data module in a temporary home folder, its MainConnection on a fresh database of one
// engine, and a scripted prompter that fails on any box the test did not expect.
class ModuleFixture : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        scratch = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        m_previous = ui::Prompter::install(&prompter);
    }
    void TearDown() override
    {
        module.reset();
        ui::Prompter::install(m_previous);
        EXPECT_TRUE(prompter.remaining().isEmpty())
            << prompter.remaining().join(u'\n').toStdString();
    }

    // Writes Default.ini, then makes the data module and connects it.
    dm::TFormDM& makeModule(const QByteArray& defaultIni = {})
    {
        QFile ini(home.filePath(QStringLiteral("Default.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(defaultIni);
        ini.close();
        module = std::make_unique<dm::TFormDM>(home.path());
        module->MainConnection.open(scratch->settings());
        return *module;
    }

    db::Database& database() { return scratch->database(); }
    const db::Dialect& dialect() { return database().dialect(); }
    void exec(const QString& sql, const QVariantList& params = {}) { database().exec(sql, params); }

    QTemporaryDir home;
    std::unique_ptr<testsupport::ScratchDatabase> scratch;
    ui::ScriptedPrompter prompter;
    std::unique_ptr<dm::TFormDM> module;

private:
    ui::Prompter* m_previous = nullptr;
};

inline std::string kindName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

}  // namespace dmtest
