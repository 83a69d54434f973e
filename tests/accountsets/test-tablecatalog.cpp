#include "accountsets/TableCatalog.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QSqlRecord>

using namespace accountsets;

namespace {

const QString catalogFolder = QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog");

CatalogTable parse(const char* text)
{
    return TableCatalog::parse(QString::fromUtf8(text), QStringLiteral("T.txt"));
}

TEST(TableCatalog, DdlOfTheCatalogFormMatchesTheDirectoryText)
{
    const CatalogTable table = parse(R"(ID = 1
TableName = BM_PZMB
BM      | varchar | 3  | 0 | F |  | 编码
MC      | varchar | 50 | 0 | T |  | 名称
ZY      | varchar | 50 | 0 | T |  | 摘要
QY_FLAG | varchar | 1  | 0 | T |  | 启用
)");
    EXPECT_EQ(GetSQL(table, DdlStyle::Catalog),
              QStringLiteral("create table BM_PZMB(BM varchar(3) not null,MC varchar(50) null,"
                             "ZY varchar(50) null,QY_FLAG varchar(1) null,constraint BM_PZMB_INDEX"
                             " PRIMARY KEY NONCLUSTERED(BM))"));
}

TEST(TableCatalog, ShippedBmPzmbGivesTheDirectoryText)
{
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    const CatalogTable* table = catalog.find(QStringLiteral("BM_PZMB"));
    if (!table)
        GTEST_SKIP() << "BM_PZMB not in the catalog yet";
    EXPECT_EQ(GetSQL(*table, DdlStyle::Catalog),
              QStringLiteral("create table BM_PZMB(BM varchar(3) not null,MC varchar(50) null,"
                             "ZY varchar(50) null,QY_FLAG varchar(1) null,constraint BM_PZMB_INDEX"
                             " PRIMARY KEY NONCLUSTERED(BM))"));
}

TEST(TableCatalog, DefaultsAndKeysFollowTheNullFlag)
{
    const CatalogTable table = parse(R"(ID = 1
TableName = T
ID  | varchar  | 30 | 0 | F |             |
XH  | int      | 0  | 0 | F |             |
SH  | varchar  | 1  | 0 | T | default 'F' |
RQ  | datetime | 0  | 0 | T | @@datetime  |
JE  | numeric  | 18 | 4 | T |             |
)");
    EXPECT_EQ(GetSQL(table, DdlStyle::Catalog),
              QStringLiteral("create table T(ID varchar(30) not null,XH int not null,"
                             "SH varchar(1) default 'F',RQ datetime default now(),"
                             "JE numeric(18,4) null,constraint T_INDEX PRIMARY KEY NONCLUSTERED(ID,XH))"));
    // Text columns carry their width as a check, so no client can store more.
    EXPECT_EQ(GetSQL(table, DdlStyle::SQLite),
              QStringLiteral("create table T(ID varchar(30) COLLATE NOCASE check (length(ID) <= 30)"
                             " not null,XH integer not null,"
                             "SH varchar(1) COLLATE NOCASE check (length(SH) <= 1) default 'F',"
                             "RQ datetime default (datetime('now','localtime')),"
                             "JE numeric(18,4) null,constraint T_INDEX primary key(ID,XH))"));
    EXPECT_EQ(GetSQL(table, DdlStyle::PostgreSQL),
              QStringLiteral("create table T(ID citext check (char_length(ID) <= 30) not null,"
                             "XH integer not null,SH citext check (char_length(SH) <= 1) default 'F',"
                             "RQ timestamp(0) default localtimestamp(0),"
                             "JE numeric(18,4) null,constraint T_INDEX primary key(ID,XH))"));
}

TEST(TableCatalog, BrokenFilesAreRefusedNamingTheFile)
{
    const char* broken[] = {
        "ID = 1\nTableName = T\nBM | varchar | 3 | 0 | F |\n",              // six fields
        "ID = 1\nTableName = T\nBM | varchar | x | 0 | F | |\n",            // width not a number
        "ID = 1\nTableName = T\nBM | varchar | 3 | 0 | Q | |\n",            // null flag
        "ID = 1\nTableName = T\nBM | varchar | 3 | 0 | F | |\nBM | int | 0 | 0 | T | |\n",
        "TableName = T\nBM | varchar | 3 | 0 | F | |\n",                    // no ID
        "ID = 1\nTableName = T;drop\nBM | varchar | 3 | 0 | F | |\n",       // not a name
        "ID = 1\nTableName = T\nB M | varchar | 3 | 0 | F | |\n",
    };
    for (const char* text : broken) {
        try {
            parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CatalogError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("T.txt"))) << e.text().toStdString();
        }
    }
}

TEST(TableCatalog, SameColumnHasTheSameTypeEverywhere)
{
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    // Columns whose meaning differs between tables although the name is the same.
    const QStringList homonyms{QStringLiteral("LX"), QStringLiteral("ID"), QStringLiteral("XH"),
                               QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("FL"),
                               QStringLiteral("CC"), QStringLiteral("JF"), QStringLiteral("SJ")};
    QHash<QString, QPair<QString, QString>> seen;  // column -> (type, table)
    for (const CatalogTable& t : catalog.tables()) {
        for (const CatalogColumn& c : t.columns) {
            if (homonyms.contains(c.MC.toUpper()))
                continue;
            const QString& type = c.LX;
            auto it = seen.find(c.MC.toUpper());
            if (it == seen.end())
                seen.insert(c.MC.toUpper(), {type, t.TableName});
            else
                EXPECT_EQ(it->first, type) << c.MC.toStdString() << " in " << t.TableName.toStdString()
                                           << " and " << it->second.toStdString();
        }
    }
}

class CatalogCreation : public ::testing::TestWithParam<db::DatabaseKind> {};

TEST_P(CatalogCreation, EveryTableIsCreatedWithTheCatalogColumns)
{
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    ASSERT_FALSE(catalog.tables().isEmpty());
    testsupport::ScratchDatabase scratch(GetParam());
    db::Database& database = scratch.database();
    const DdlStyle style = ddlStyleFor(GetParam());
    for (const CatalogTable& t : catalog.tables()) {
        if (!t.IsUse)
            continue;
        SCOPED_TRACE(t.TableName.toStdString());
        ASSERT_NO_THROW(database.exec(GetSQL(t, style))) << GetSQL(t, style).toStdString();
        const QStringList created = database.columns(t.TableName);
        QStringList expected;
        for (const CatalogColumn& c : t.columns)
            expected << c.MC;
        ASSERT_EQ(created.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(created.at(i).toUpper(), expected.at(i).toUpper());
    }
    for (const QString& table : sizeMatrixTables()) {
        if (!catalog.find(table))
            continue;
        for (const QString& sql : sizeMatrixStatements(table, 3, style))
            EXPECT_NO_THROW(database.exec(sql)) << sql.toStdString();
    }
    for (const QString& sql : indexStatements(catalog)) {
        QString error;
        const bool ok = database.tryExec(sql, {}, &error);
        // The fixed list names tables a catalog may not have yet; every other index must work.
        if (!ok) {
            EXPECT_TRUE(error.contains(QStringLiteral("no such table"), Qt::CaseInsensitive) ||
                        error.contains(QStringLiteral("does not exist"), Qt::CaseInsensitive))
                << sql.toStdString() << ": " << error.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogCreation, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
