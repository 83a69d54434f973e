// Readers of outside files: a 100,000-row workbook our exporter wrote, read back whole, and a
// receipt template of 200 lines (target: under 1 ms per load). Prints the figures.
#include "platform/files/TCovExcel.h"
#include "platform/files/XlsxReader.h"
#include "platform/print/ReceiptTemplate.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Made on the first call and shared by both benchmarks; the folder and the files in it are removed
// when the process ends.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Computes each cell from its row and column when asked, so no table of 100,000 rows has to be
// held while the workbook is written.
class Rows : public files::ExportRows {
public:
    int rowCount() const override { return 100000; }
    QVariant value(int row, int column) const override
    {
        switch (column) {
            case 0:
                return QStringLiteral("9787%1").arg(row, 9, 10, QLatin1Char('0'));
            case 1:
                return QStringLiteral("书目第%1种").arg(row);
            case 2:
                return QStringLiteral("本");
            default:
                // Serves the six number columns, 3 to 8: row 95 in column 3 gives 10 + 5 + 0.75 =
                // 15.75. Price and column both change the value, so neighbouring cells differ.
                return 10 + row % 90 + column * 0.25;
        }
    }
};

QString workbook()
{
    // The initializer of the static writes the workbook once, on the first call; later calls
    // return only the path. The benchmark calls this before its loop, which keeps the export out
    // of the reading time.
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("rows.xlsx"));
        files::TCovExcel excel;
        excel.setFileName(file);
        excel.setTitle(QStringLiteral("销售明细"));
        std::vector<files::ExportColumn> columns{{QStringLiteral("商品编码")},
                                                 {QStringLiteral("商品名称")},
                                                 {QStringLiteral("单位")}};
        // The order of the columns has to match the column numbers in Rows::value(): three texts
        // first, then the numbers from column 3 on.
        for (const char* name : {"数量", "定价", "折扣", "单价", "实洋", "码洋"})
            columns.push_back({QString::fromUtf8(name), files::ColumnKind::Number});
        excel.setColumns(columns);
        excel.exportRows(Rows());
        return file;
    }();
    return path;
}

void BM_Read100000RowWorkbook(benchmark::State& state)
{
    const QString file = workbook();
    for (auto _ : state) {
        const files::XlsxSheet sheet = files::XlsxSheet::read(file);
        // Two more than Rows::rowCount(), so a change of the row count has to be carried over to
        // this figure.
        if (sheet.rowCount() != 100002)
            state.SkipWithError("the workbook did not read back whole");
    }
}
// The number of passes is fixed at five instead of being left to the library's own estimate.
BENCHMARK(BM_Read100000RowWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadReceiptTemplateOf200Lines(benchmark::State& state)
{
    const QString file = folder().filePath(QStringLiteral("long.jcf"));
    {
        // Built and saved in a block of its own: the loop gets nothing but the file, and every
        // pass loads the template anew.
        print::ReceiptTemplate receipt;
        // The three parts add up to the 200 lines of the benchmark's name: 20 title, 160 data and
        // 20 footer lines.
        for (int i = 0; i < 20; ++i)
            receipt.title << QStringLiteral("书香文化 第%1行 [DH]").arg(i);
        for (int i = 0; i < 160; ++i)
            receipt.data << QStringLiteral("[SPMC] [SL] [DJ] [JE] 第%1行").arg(i);
        for (int i = 0; i < 20; ++i)
            receipt.footer << QStringLiteral("合计 [HJ] 第%1行").arg(i);
        receipt.save(file);
    }
    for (auto _ : state) {
        const print::ReceiptTemplate receipt = print::ReceiptTemplate::load(file);
        if (receipt.data.size() != 160)
            state.SkipWithError("the template did not load whole");
    }
}
BENCHMARK(BM_LoadReceiptTemplateOf200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
