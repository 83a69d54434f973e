// The Excel import into the goods register: a 200,000-row .xlsx workbook (written with
// libxlsxwriter, as the export writes) read and appended to the register's rows in import mode,
// then the register's barcode and ISBN pairing over the imported rows. Target: under 20 s.

#include "GoodsAccountSet.h"
#include "masterdata/GoodsRegister.h"
#include "masterdata/TFormImportData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>

namespace {

// Builds a goods workbook in a temporary folder, then times repeated imports of it into a fresh
// goods register. The workbook is made once, before the timed loop. Each pass selects the
// category, turns import mode on, opens the file, fills the column mapping, imports, and pairs the
// rows before import mode goes off again. The pending rows are then cancelled with the clock
// stopped, so no pass applies them to the database. The prompter installed in main answers the
// import's boxes, so the run needs no user.
constexpr int Rows = 200000;

// Answers the import's question with yes and takes its closing message.
class YesPrompter : public goodsbench::SilentPrompter {
public:
    // The texts are compared whole, so a reworded box falls through to the base prompter instead
    // of being answered here.
    ui::Button message(const ui::Message& message) override
    {
        if (message.text == QStringLiteral("导入成功！"))
            return ui::Ok;
        if (message.text == QStringLiteral("您确信要导入数据吗?"))
            return ui::Yes;
        return SilentPrompter::message(message);
    }
};

QString workbook(const QTemporaryDir& folder)
{
    const QByteArray path = folder.filePath(QStringLiteral("goods.xlsx")).toLocal8Bit();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // one begins, so rows must be written in ascending order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    const char* headers[] = {"商品编码", "商品名称", "条码", "ISBN", "单位", "定价", "零售价"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c], nullptr);
    const QStringList words{"红楼梦", "西游记", "水浒传", "三国演义", "论语"};
    for (int i = 0; i < Rows; ++i) {
        const auto row = lxw_row_t(i + 1);
        // Six padded digits keep the codes unique and equally long up to a million rows: i = 42
        // gives 02000042.
        const QByteArray code = QStringLiteral("02%1").arg(i, 6, 10, QChar(u'0')).toUtf8();
        const QByteArray name = (words[i % words.size()] + QStringLiteral("第%1册").arg(i)).toUtf8();
        worksheet_write_string(sheet, row, 0, code.constData(), nullptr);
        worksheet_write_string(sheet, row, 1, name.constData(), nullptr);
        // Even rows carry a distinct barcode and no ISBN, odd rows one shared ISBN and no barcode,
        // so the pairing meets both kinds.
        if (i % 2 == 0) {
            const QByteArray barcode = QStringLiteral("69%1").arg(i, 11, 10, QChar(u'0')).toUtf8();
            worksheet_write_string(sheet, row, 2, barcode.constData(), nullptr);
        } else {
            worksheet_write_string(sheet, row, 3, "7-02-000220-X", nullptr);
        }
        worksheet_write_string(sheet, row, 4, "本", nullptr);
        worksheet_write_number(sheet, row, 5, 25 + i % 50, nullptr);
        worksheet_write_number(sheet, row, 6, 22.5, nullptr);
    }
    // Closing writes the file out and frees the book, so neither book nor sheet may be used
    // afterwards.
    workbook_close(book);
    return QString::fromLocal8Bit(path);
}

void BM_Import200000RowWorkbook_SQLite(benchmark::State& state)
{
    goodsbench::GoodsAccountSet* set = goodsbench::accountSet(state, db::DatabaseKind::SQLite);
    if (!set)
        return;
    set->fixture->accountSet().exec(
        QStringLiteral("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('99','导入','*',0,'T')"));
    // The folder is deleted with its contents when this goes out of scope, so it has to outlive
    // the loop.
    QTemporaryDir folder;
    const QString file = workbook(folder);
    // The titles repeat the workbook's header texts in the same order; a header changed there must
    // be changed here too.
    const QList<masterdata::ImportColumn> columns{
        {QStringLiteral("BM"), QStringLiteral("商品编码")},
        {QStringLiteral("MC"), QStringLiteral("商品名称")},
        {QStringLiteral("TM"), QStringLiteral("条码")},
        {QStringLiteral("SX04"), QStringLiteral("ISBN")},
        {QStringLiteral("JLDW"), QStringLiteral("单位")},
        {QStringLiteral("PRICE"), QStringLiteral("定价")},
        {QStringLiteral("LSJ"), QStringLiteral("零售价")}};
    int imported = 0;
    for (auto _ : state) {
        masterdata::GoodsRegister goods(*set->module);
        goods.selectCategory(QStringLiteral("99"), QStringLiteral("99.导入"));
        goods.setImportMode(true);
        masterdata::ExcelImport import(set->module->MainConnection, QStringLiteral("ZL_SP"),
                                       goods.goods(), columns);
        if (!import.openFile(file)) {
            state.SkipWithError("the workbook did not open");
            break;
        }
        data::Dataset& mapping = import.mapping();
        for (int row = 0; row < mapping.recordCount(); ++row) {
            mapping.moveTo(row);
            mapping.edit();
            mapping.field(QStringLiteral("BL")).setAsString(mapping.field(QStringLiteral("ZDMC")).asString());
            mapping.post();
        }
        if (!import.importRows()) {
            state.SkipWithError("the import failed");
            break;
        }
        goods.pairImportedRows();
        goods.setImportMode(false);
        // Read before cancelUpdates, while the imported rows are still pending.
        imported = goods.goods().recordCount();
        state.PauseTiming();
        goods.goods().cancelUpdates();
        state.ResumeTiming();
    }
    state.counters["rows"] = imported;
}
// A fixed count keeps the library from calling the function again with growing counts, which would
// repeat the category insert and the workbook.
BENCHMARK(BM_Import200000RowWorkbook_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    YesPrompter prompter;
    ui::Prompter::install(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    goodsbench::release();
    return 0;
}
