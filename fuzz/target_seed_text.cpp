// Seed texts (data/seed/<table>.txt).
#include "FuzzSupport.h"

#include "accountsets/SeedFile.h"

#include <QDir>

// Parses the input, decoded as UTF-8, as the seed text of the table BM_SP, and accepts a
// CatalogError as a normal rejection. The seeds are the .txt files of data/seed in name order,
// whichever table they belong to.
std::vector<fuzz::Input> fuzz::seeds()
{
    std::vector<Input> inputs;
    const QDir folder(sourceFile(QStringLiteral("data/seed")));
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        inputs.push_back({name, readFile(folder.filePath(name))});
    return inputs;
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        (void)accountsets::parseSeedText(QString::fromUtf8(fuzz::bytesOf(data, size)),
                                         QStringLiteral("BM_SP"), QStringLiteral("BM_SP.txt"));
    } catch (const accountsets::CatalogError&) {
    }
    return 0;
}
