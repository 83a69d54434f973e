// Build step: turns the catalog text into the shipped directory and the seed text into seed files.
//   catalogtool CATALOG_FOLDER SEED_FOLDER OUTPUT_FOLDER
#include "accountsets/DirectoryBuilder.h"
#include "platform/db/Error.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so three folders make four. Wrong usage exits
    // with 2, a failed build step with 1.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: catalogtool CATALOG_FOLDER SEED_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        // Loading comes before the output folder is made, so a catalog error thrown here leaves no
        // output behind. Both builders below work from this one catalog.
        const auto catalog = accountsets::TableCatalog::loadFolder(args.at(1));
        const QDir output(args.at(3));
        QDir().mkpath(output.path());
        accountsets::buildDirectory(catalog, output.filePath(QStringLiteral("zt.db")));
        accountsets::buildSeedFiles(catalog, args.at(2), output.filePath(QStringLiteral("ShareDATA")));
    } catch (const accountsets::CatalogError& e) {
        // The text is converted to the local 8-bit encoding because fprintf writes plain bytes to
        // the console.
        std::fprintf(stderr, "catalogtool: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "catalogtool: %s\n", e.what());
        return 1;
    }
    return 0;
}
