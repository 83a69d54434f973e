// Printing and exporting through the data module's wrappers: a 1,000-line sales slip to PDF
// with the shipped format (target: under 1 s), 100,000 rows to an .xlsx workbook (target:
// under 3 s) and 10,000 barcode labels to PDF (target: under 30 s). Prints the figures and whether each stayed within its target.
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "datamodule/ui/Printing.h"
#include "masterdata/LabelList.h"
#include "shell/StartUp.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

// An account set with the shipped formats, operator "admin", made once.
struct PrintingHome {
    // Declared before the module so that it is destroyed after it: the module works on this
    // fixture's folder and account set.
    testsupport::AccountSetFixture fixture;
    std::unique_ptr<dm::TFormDM> module;

    PrintingHome()
    {
        // The shipped data goes into the folder first, so the module is made on a folder that
        // already holds it.
        shell::installShippedData(fixture.home(), shell::shippedDataFolder());
        module = std::make_unique<dm::TFormDM>(fixture.home());
        module->MainConnection.open(fixture.accountSet().settings());
        module->session().OperatorLoginName = QStringLiteral("admin");
        module->session().CompanyShortName = QStringLiteral("书香文化");
        // The row carries the same 'XSD' and title that the slip benchmark passes to
        // PrintDocument.
        fixture.accountSet().exec(
            QStringLiteral("insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, "
                           "Preview, AllRows, AllCopies) values (21, 'XSD', '销售出库单', "
                           "'－后台', '', 'F', 40, 1)"));
    }
    QString file(const QString& name) const { return QDir(fixture.home()).filePath(name); }
};

PrintingHome& home()
{
    // Built on the first call, which comes from a benchmark body once main has made the
    // QApplication. Each benchmark calls home() before its timed loop, so the set-up is not
    // measured.
    static PrintingHome instance;
    return instance;
}

// Head and lines of a sales slip with `count` lines.
void makeSlip(data::Dataset& head, data::Dataset& lines, int count)
{
    using data::FieldKind;
    // appendRecord takes its values by position, so the order here, with RQ added last, has to
    // match the record below.
    for (const char* name : {"ID", "CKMC", "DWMC", "JBRMC", "JSFSMC", "ZY", "ZDR"})
        head.addField(QLatin1String(name), FieldKind::Text, 50);
    head.addField(QStringLiteral("RQ"), FieldKind::DateTime);
    head.createDataset();
    head.appendRecord({QStringLiteral("XS20260305-0007"), QStringLiteral("总仓"),
                       QStringLiteral("新华书店江北门市"), QStringLiteral("王小明"),
                       QStringLiteral("现金"), QStringLiteral("开学季"), QStringLiteral("李会计"),
                       QDateTime(QDate(2026, 3, 5), QTime(9, 30))});
    for (const char* name : {"SPBM", "SPMC", "JLDW"})
        lines.addField(QLatin1String(name), FieldKind::Text, 50);
    for (const char* name : {"SL", "PRICE", "ZK", "DJ", "JE", "HJ"})
        lines.addField(QLatin1String(name), FieldKind::Float, 0, 2);
    lines.createDataset();
    for (int n = 1; n <= count; ++n) {
        const double price = 10 + n % 90;
        lines.appendRecord({QStringLiteral("9787%1").arg(n, 9, 10, QLatin1Char('0')),
                            QStringLiteral("书目第%1种").arg(n), QStringLiteral("本"), 2, price, 85,
                            price * 0.85, price * 1.7, price * 2});
    }
}

// Carries a run's time limit to the reporter.
void setLimit(benchmark::State& state, double limitSeconds)
{
    // BudgetReporter looks the counter up under this same name; a run without it gets no verdict
    // line.
    state.counters["limit_s"] = limitSeconds;
}

// The datasets are filled once before the loop, so only PrintDocument is timed, writing to the
// same PDF path each time.
void BM_SalesSlipOf1000LinesToPdf(benchmark::State& state)
{
    ui::ScriptedPrompter prompter;
    ui::Prompter::install(&prompter);
    data::Dataset head;
    data::Dataset lines;
    makeSlip(head, lines, 1000);
    const QString pdf = home().file(QStringLiteral("slip.pdf"));
    for (auto _ : state) {
        if (!dm::PrintDocument(*home().module, QStringLiteral("XSD"), head, lines, 12345.6,
                                  QStringLiteral("销售出库单"),
                                  {print::ReportDestination::Pdf, pdf, nullptr}))
            state.SkipWithError("the slip did not print");
    }
    setLimit(state, 1.0);
    // The prompter is a local object, so it is uninstalled before the function returns and leaves
    // a dangling pointer behind.
    ui::Prompter::install(nullptr);
}
// A fixed count keeps the library from calling the function again with growing counts to find one,
// which would rebuild the data each time.
BENCHMARK(BM_SalesSlipOf1000LinesToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

// Only the lines are exported; the head is filled because makeSlip builds both.
void BM_Export100000RowsToXlsx(benchmark::State& state)
{
    ui::ScriptedPrompter prompter;
    ui::Prompter::install(&prompter);
    data::Dataset head;
    data::Dataset lines;
    makeSlip(head, lines, 100000);
    const QString workbook = home().file(QStringLiteral("rows.xlsx"));
    for (auto _ : state) {
        // ExportToExcel is given no path, so the prompter supplies the workbook's name, set up
        // anew for each export.
        prompter.expectSaveFile(workbook);
        if (!dm::ExportToExcel(lines, QStringLiteral("销售明细"), QStringLiteral("宋体"), 16))
            state.SkipWithError("the export failed");
    }
    setLimit(state, 3.0);
    ui::Prompter::install(nullptr);
}
BENCHMARK(BM_Export100000RowsToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_10000LabelsToPdf(benchmark::State& state)
{
    ui::ScriptedPrompter prompter;
    ui::Prompter::install(&prompter);
    db::Database& database = home().fixture.accountSet();
    // The account set is shared and outlives this function, so rows left by an earlier call would
    // add to the label count.
    database.execute(QStringLiteral("delete from SP_TMDY"));
    testsupport::insertRows(
        database, QStringLiteral("SP_TMDY"),
        {"ID", "XH", "SPBM", "SPTM", "SPMC", "JLDW", "SL", "PRICE", "LSJ"}, 2000, [](int i) {
            // The code is padded to six digits, 7 becoming 000007, and the barcode is derived from
            // that padded text.
            const QString code = QStringLiteral("%1").arg(i, 6, 10, QChar(u'0'));
            return QVariantList{QStringLiteral("000"), i + 1, code,
                                masterdata::LabelList::inStoreBarcode(code),
                                QStringLiteral("红楼梦第%1册").arg(i), QStringLiteral("本"), 5,
                                59.7, 50};
        });
    // The same value as the ID of the rows above, set on the shared session before the list is
    // made and opened.
    home().module->session().OperatorCode = QStringLiteral("000");
    masterdata::LabelList labels(*home().module);
    labels.open();
    const QString pdf = home().file(QStringLiteral("labels.pdf"));
    for (auto _ : state) {
        if (!labels.print(nullptr, pdf))
            state.SkipWithError("the labels did not print");
    }
    // Filled after the loop, so counting is not timed. The 2,000 rows with SL 5 should show as
    // 10,000 labels.
    data::Dataset copies;
    labels.fillLabels(copies);
    state.counters["labels"] = copies.recordCount();
    setLimit(state, 30.0);
    ui::Prompter::install(nullptr);
}
BENCHMARK(BM_10000LabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints each run and whether its mean stayed within the limit it carries.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto limit = run.counters.find("limit_s");
            if (limit == run.counters.end() || run.iterations == 0)
                continue;
            // The accumulated time is in seconds over all iterations, whatever unit the console
            // shows: 4.0 s over 5 runs gives 0.800 s, within a limit of 1.0. A mean equal to the
            // limit counts as OVER.
            const double seconds = run.real_accumulated_time / double(run.iterations);
            std::printf("%s: %.3f s per run, limit %.1f s: %s\n", run.benchmark_name().c_str(),
                        seconds, limit->second.value,
                        seconds < limit->second.value ? "within" : "OVER");
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv here, before the benchmark library reads the
    // rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The verdicts are only printed; a run over its limit does not change the exit status.
    return 0;
}
