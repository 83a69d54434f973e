// Backup and restore of a large SQLite account set: goods rows and goods pictures up to the size
// given by STOREKEEP_BENCH_BACKUP_MB (default 1024). Prints MB/s and the time a 2 GB account set
// would take at that rate.

#include "accountsets/DatabaseBackup.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts the database file alone, not a write-ahead log beside it.
double megabytes(const QString& file)
{
    return double(QFileInfo(file).size()) / (1024.0 * 1024.0);
}

// Takes the goods rows as about 40 MB and fills the rest with four pictures per MB: 1024 gives 984
// * 4 = 3,936 pictures. A target of 40 or less gets none.
void fill(db::Database& database, int targetMegabytes)
{
    testsupport::insertRows(
        database, QStringLiteral("BM_SP"),
        {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("LSJ")}, 200000, [](int i) {
            return QVariantList{QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')),
                                QStringLiteral("图书第%1种").arg(i), i % 997 * 0.5};
        });
    // Pictures of 256 KB that do not compress, as photographs do not.
    QByteArray picture(256 * 1024, '\0');
    // The fixed seed gives every run the same picture bytes.
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
    const int pictures = qMax(0, targetMegabytes - 40) * 4;
    testsupport::insertRows(
        database, QStringLiteral("SP_PIC"), {QStringLiteral("SPBM"), QStringLiteral("PIC")},
        pictures, [&](int i) {
            // The first two bytes carry the index, so up to 65,536 pictures all differ: 258 gives
            // 2 and 1.
            picture[0] = char(i);
            picture[1] = char(i >> 8);
            return QVariantList{QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')), picture};
        });
    // Moves what is still in the write-ahead log into the database file, which megabytes()
    // measures next.
    database.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
}

void BackupLargeSQLiteAccountSet(benchmark::State& state)
{
    const char* requested = std::getenv("STOREKEEP_BENCH_BACKUP_MB");
    // A value that is not a number becomes 0, which leaves the goods rows without pictures.
    const int target = requested ? std::atoi(requested) : 1024;
    testsupport::AccountSetFixture fixture;
    db::Database& live = fixture.accountSet();
    fill(live, target);
    const double size = megabytes(live.settings().file);
    const QString backup = QDir(fixture.home()).filePath(QStringLiteral("large.bak"));
    double backupSeconds = 0;
    double restoreSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        accountsets::writeBackup(live, backup);
        backupSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        // Restores over the database the backup was just taken from, so its contents stay the
        // same.
        accountsets::restoreBackup(live, backup);
        restoreSeconds = timer.nsecsElapsed() / 1e9;
    }
    // 1024 MB in 4 s is 256 MB/s, which puts 2 GB at 8 s.
    const double rate = size / backupSeconds;
    std::printf(
        "account set %.0f MB: backup %.2f s (%.0f MB/s, 2 GB in %.1f s); "
        "restore %.2f s (%.0f MB/s, 2 GB in %.1f s)\n",
        size, backupSeconds, rate, 2048.0 / rate, restoreSeconds, size / restoreSeconds,
        2048.0 / (size / restoreSeconds));
    state.counters["MB"] = size;
    state.counters["backup_MB_per_s"] = rate;
    state.counters["restore_MB_per_s"] = size / restoreSeconds;
}

// A single pass, because the seconds are assigned and not summed, and because the library would
// otherwise call the function again, with its long fill, to settle on a count.
BENCHMARK(BackupLargeSQLiteAccountSet)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
