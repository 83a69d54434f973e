/*
 * Prepares a backup test on the database engine given as the test parameter and compares table
 * contents before and after. Setup creates an account set, moves its connection to the data
 * module, fills the session and swaps in the scripted prompter and fixed clock. Teardown undoes
 * this in reverse dependency order and fails the test if scripted prompts are left over. A test
 * typically takes a snapshot, runs its operation and compares a second snapshot with the first.
 */
#pragma once

#include "accountsets/BackupRules.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "platform/system/Clock.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace backuptest {

// An account set of one engine with the data module connected to it as the only connection,
// a scripted prompter and a fixed clock.
class BackupFixture : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        // Taken as a copy before the close, because the module opens the same database with it
        // below.
        const db::ConnectionSettings settings = fixture->accountSet().settings();
        fixture->accountSet().close();
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->MainConnection.open(settings);
        dm::Session& s = module->session();
        s.AccountSetName = QStringLiteral("测试帐套");
        s.DatabaseName = GetParam() == db::DatabaseKind::SQLite ? fixture->row().DBName1
                                                                : fixture->row().DBName2;
        s.DatabaseType = GetParam();
        // The same day as the fixed clock, so the session date and the system date agree.
        s.WorkDate = QDate(2026, 12, 27);
        s.MachineName = QStringLiteral("POS-1");
        s.OperatorCode = QStringLiteral("000");
        QDir(fixture->home()).mkpath(QStringLiteral("backup"));
        // The replaced prompter and clock are kept so that TearDown can put them back; both are
        // process-wide and would otherwise point into a destroyed fixture.
        m_previousPrompter = ui::Prompter::install(&prompter);
        m_previousClock = sys::Clock::install(&clock);
    }
    void TearDown() override
    {
        // The module goes first, while the scripted prompter and clock are still installed and its
        // database still exists; the account set goes last.
        module.reset();
        ui::Prompter::install(m_previousPrompter);
        sys::Clock::install(m_previousClock);
        EXPECT_TRUE(prompter.remaining().isEmpty())
            << prompter.remaining().join(u'\n').toStdString();
        fixture.reset();
    }

    db::Database& database() { return module->MainConnection; }
    QString backupFolder() const
    {
        return QDir(fixture->home()).filePath(QStringLiteral("backup"));
    }

    // Every row of every table, as text, so that two states compare exactly.
    QStringList snapshot()
    {
        QStringList rows;
        for (const QString& table :
             {QStringLiteral("BM_SP"), QStringLiteral("SP_PIC"), QStringLiteral("GG_XTBL"),
              QStringLiteral("GG_LOG_BF"), QStringLiteral("GG_CXSD")}) {
            QSqlQuery q = database().exec(QStringLiteral("select * from ") + table);
            while (q.next()) {
                // The leading table name keeps equal rows of different tables apart.
                QStringList values{table};
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    // Null gets its own marker so that it differs from an empty string; binary
                    // values become hex, so the bytes 01 FF read "01ff".
                    values << (v.isNull() ? QStringLiteral("<null>")
                               : v.typeId() == QMetaType::QByteArray
                                   ? QString::fromLatin1(v.toByteArray().toHex())
                                   : v.toString());
                }
                rows << values.join(u'|');
            }
        }
        // The queries have no "order by", so sorting makes the result independent of the order the
        // engine returns rows in.
        rows.sort();
        return rows;
    }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    ui::ScriptedPrompter prompter;
    sys::FixedClock clock{QDateTime(QDate(2026, 12, 27), QTime(9, 30))};

private:
    ui::Prompter* m_previousPrompter = nullptr;
    sys::Clock* m_previousClock = nullptr;
};

inline std::string kindName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

}  // namespace backuptest
