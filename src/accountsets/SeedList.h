#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace accountsets {

// The list of the seed files a ShareDATA folder must hold (ShareDATA/SeedList.txt, one table
// name a line), written with the seed files. Creation fails on a listed file that is missing.
inline constexpr const char* SeedListFile = "SeedList.txt";

void writeSeedList(const QString& shareDataFolder, const QStringList& tables);
// The listed tables in upper case. Throws db::Error naming the list when it is missing,
// unreadable or larger than any real list.
QSet<QString> readSeedList(const QString& shareDataFolder);

}  // namespace accountsets
