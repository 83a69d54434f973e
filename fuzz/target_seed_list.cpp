// The list of seed files in a ShareDATA folder (SeedList.txt): read, written back as the builder
// writes it, read back the same.
#include "FuzzSupport.h"

#include "accountsets/SeedList.h"
#include "platform/db/Error.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

QString listPath(const QByteArray& bytes)
{
    return fuzz::scratchFile(QString::fromLatin1(accountsets::SeedListFile), bytes);
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    const QString path = listPath({});
    const QString folder = QFileInfo(path).path();
    accountsets::writeSeedList(folder, {QStringLiteral("BM_SP"), QStringLiteral("GG_XTBL"),
                                        QStringLiteral("BM_JSFS"), QStringLiteral("bm_ck")});
    return {{QStringLiteral("written.txt"), readFile(path)},
            {QStringLiteral("edited.txt"), "\xef\xbb\xbf# \xe7\xa7\x8d\xe5\xad\x90\r\n"
                                           "  bm_sp \r\n\r\nGG_PZ\r\n#BM_YG\r\n"}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = listPath(fuzz::bytesOf(data, size));
    const QString folder = QFileInfo(path).path();
    QSet<QString> tables;
    try {
        tables = accountsets::readSeedList(folder);
    } catch (const db::Error&) {
        return 0;
    }
    // A line read on its own loses a byte-order mark it begins with; such a name was never
    // written by the builder, whose names are the catalog's.
    for (const QString& table : tables) {
        if (table.startsWith(QChar(0xFEFF)))
            return 0;
    }
    try {
        accountsets::writeSeedList(folder, tables.values());
        if (accountsets::readSeedList(folder) != tables)
            std::abort();
    } catch (const db::Error&) {
        // Upper case may make a list too long to read back; nothing else may fail.
        if (QFileInfo(path).size() <= 64 * 1024)
            std::abort();
    }
    return 0;
}
