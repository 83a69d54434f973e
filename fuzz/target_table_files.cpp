// Table files of the import: bytes that begin like a SQLite file are read as a one-table .dat
// file, anything else as a dBASE file. Every row is read, as an import would.
#include "FuzzSupport.h"

#include "accountsets/TableFiles.h"

#include <QVariantList>

#include <cstdlib>

namespace {

class SampleRows : public accountsets::TableRowSource {
public:
    bool next(QVariantList& row) override
    {
        if (m_row == 3)
            return false;
        row = {QStringLiteral("00%1").arg(m_row),
               QStringLiteral("红楼梦（第%1册）").arg(m_row + 1),
               qlonglong(m_row * 2 + 1),
               12.5 * (m_row + 1),
               m_row == 1 ? QVariant() : QVariant(QStringLiteral("2026-03-05 09:30:00")),
               QByteArray("\x00\x01pic", 5)};
        ++m_row;
        return true;
    }

private:
    int m_row = 0;
};

const QString table = QStringLiteral("BM_CK");

QByteArray written(accountsets::TableFileType type)
{
    using accountsets::ValueKind;
    const std::vector<accountsets::TableColumn> columns = {
        {QStringLiteral("BM"), ValueKind::Text, 20},
        {QStringLiteral("MC"), ValueKind::Text, 60},
        {QStringLiteral("SL"), ValueKind::Integer},
        {QStringLiteral("DJ"), ValueKind::Number, 0, 2},
        {QStringLiteral("RQ"), ValueKind::DateTime},
        {QStringLiteral("PIC"), ValueKind::Binary}};
    const QString path = fuzz::scratchFile(table + accountsets::tableFileSuffix(type), {});
    SampleRows rows;
    accountsets::writeTableFile(type, path, table, columns, rows);
    return fuzz::readFile(path);
}

// The header of a dBASE file of one C(4) field declaring `records` records of `length` bytes.
QByteArray dbfHeader(quint32 records, quint16 length)
{
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((records >> (8 * i)) & 0xff);
    bytes[8] = 65;
    bytes[10] = char(length & 0xff);
    bytes[11] = char(length >> 8);
    QByteArray field(32, '\0');
    field.replace(0, 2, "BM");
    field[11] = 'C';
    field[16] = 4;
    return bytes + field + '\r';
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    return {{QStringLiteral("exported.dat"), written(accountsets::TableFileType::Dat)},
            {QStringLiteral("exported.dbf"), written(accountsets::TableFileType::Dbf)}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {
        // Four billion records declared in a file of two.
        {QStringLiteral("dbf-records-declared.dbf"), dbfHeader(0xffffffffu, 5) + " ab   cd \x1a"},
        // A record length past what the fields add up to.
        {QStringLiteral("dbf-record-length.dbf"), dbfHeader(1, 0xffff) + QByteArray(70000, ' ')},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto type = bytes.startsWith("SQLite format 3") ? accountsets::TableFileType::Dat
                                                          : accountsets::TableFileType::Dbf;
    try {
        const auto reader = accountsets::openTableFile(
            type, fuzz::scratchFile(table + accountsets::tableFileSuffix(type), bytes), table);
        if (reader->columns().empty() ||
            reader->columns().size() > std::size_t(accountsets::TableFileLimits::MaxColumns) ||
            reader->rowCount() > accountsets::TableFileLimits::MaxRows)
            std::abort();
        QVariantList row;
        qint64 rows = 0;
        while (reader->next(row)) {
            if (row.size() != qsizetype(reader->columns().size()) || ++rows > reader->rowCount())
                std::abort();
        }
    } catch (const accountsets::TableFileError&) {
    }
    return 0;
}
