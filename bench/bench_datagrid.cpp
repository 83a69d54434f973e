// The data grid over 100,000 goods lines in memory: opening a grid to its first paint, with and
// without a footer of sums, and the frame times of scrolling by pages, by single rows and by
// jumps across the whole list. Runs on the offscreen platform unless QT_QPA_PLATFORM says else.
#include "platform/data/Dataset.h"
#include "platform/ui/grid/DataGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int goodsLines = 100000;

// Ten columns of the kinds a document grid shows: codes, names, numbers, a date, a flag.
data::Dataset& lines()
{
    static data::Dataset dataset;
    static const bool filled = [] {
        data::Dataset* d = &dataset;
        d->addField(QStringLiteral("BM"), data::FieldKind::Text, 13).setDisplayLabel("商品编码");
        d->addField(QStringLiteral("MC"), data::FieldKind::Text, 40).setDisplayLabel("商品名称");
        d->addField(QStringLiteral("SX01"), data::FieldKind::Text, 20).setDisplayLabel("作者");
        d->addField(QStringLiteral("SL"), data::FieldKind::Float, 0, 3).setDisplayFormat("0.000");
        d->addField(QStringLiteral("DJ"), data::FieldKind::Float, 0, 2).setDisplayFormat("0.00");
        d->addField(QStringLiteral("JE"), data::FieldKind::Float, 0, 2).setDisplayFormat("0.00");
        d->addField(QStringLiteral("ZK"), data::FieldKind::Float, 0, 2).setDisplayFormat("0.00");
        d->addField(QStringLiteral("RQ"), data::FieldKind::DateTime)
            .setDisplayFormat("yyyy-mm-dd");
        d->addField(QStringLiteral("FLAG"), data::FieldKind::Text, 1);
        d->addField(QStringLiteral("CKBM"), data::FieldKind::Text, 4);
        d->createDataset();
        const QDateTime day(QDate(2026, 1, 1), QTime(9, 0));
        for (int i = 0; i < goodsLines; ++i) {
            const double quantity = 1 + i % 17;
            const double price = 3.5 + (i % 101) * 0.75;
            d->appendRecord({QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0')),
                             QStringLiteral("图书名称第%1种").arg(i),
                             QStringLiteral("作者%1").arg(i % 500), quantity, price,
                             quantity * price, 100.0, day.addSecs(i * 60), i % 3 ? "T" : "F",
                             QStringLiteral("%1").arg(i % 8, 2, 10, QLatin1Char('0'))});
        }
        d->first();
        return true;
    }();
    Q_UNUSED(filled);
    return dataset;
}

std::unique_ptr<ui::DataGrid> openGrid(bool withFooter)
{
    auto grid = std::make_unique<ui::DataGrid>();
    grid->resize(1280, 800);
    grid->setDataset(&lines());
    grid->setColumnCheckBox(8, true);
    grid->setColumnTitle(3, QStringLiteral("数量金额|数量"));
    grid->setColumnTitle(5, QStringLiteral("数量金额|金额"));
    grid->setFrozenColumns(2);
    if (withFooter) {
        for (int column : {3, 5})
            grid->setColumnFooter(column, ui::FooterValue::Sum);
        grid->setColumnFooter(0, ui::FooterValue::Text, QStringLiteral("合计(记录:100000)"));
        grid->setFooterRowCount(1);
        grid->setSumsActive(true);
    }
    grid->show();
    return grid;
}

// Paints now, as the window system would for the next frame.
void paint(ui::DataGrid& grid)
{
    grid.viewport()->repaint();
    if (QTableView* frozen = grid.frozenView())
        frozen->viewport()->repaint();
    QApplication::processEvents();
}

void OpenToFirstPaint(benchmark::State& state)
{
    lines();
    const bool withFooter = state.range(0) != 0;
    for (auto _ : state) {
        auto grid = openGrid(withFooter);
        paint(*grid);
        state.PauseTiming();
        grid.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(withFooter ? "footer with sums" : "no footer");
}
BENCHMARK(OpenToFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame per iteration; the slowest frame is reported beside the mean.
void Scroll(benchmark::State& state)
{
    auto grid = openGrid(true);
    paint(*grid);
    QScrollBar& bar = *grid->verticalScrollBar();
    const int mode = int(state.range(0));
    QRandomGenerator random(7);
    double slowest = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int next = bar.value();
        switch (mode) {
            case 0:
                next += bar.pageStep();
                break;
            case 1:
                next += bar.singleStep();
                break;
            default:
                next = int(random.bounded(bar.maximum() + 1));
                break;
        }
        bar.setValue(next > bar.maximum() ? 0 : next);
        // Qt scrolls what is on screen and paints only the uncovered rows, as on a desktop.
        QApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        frames.push_back(ms);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["slowest_ms"] = slowest;
    state.counters["p99_ms"] = frames.empty() ? 0 : frames[frames.size() * 99 / 100];
    state.SetLabel(mode == 0 ? "page down" : mode == 1 ? "row down" : "random jumps");
}
BENCHMARK(Scroll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Moving the dataset's cursor to a far row: the grid follows and paints.
void FollowCursor(benchmark::State& state)
{
    auto grid = openGrid(true);
    paint(*grid);
    QRandomGenerator random(11);
    for (auto _ : state) {
        lines().moveTo(int(random.bounded(goodsLines)));
        paint(*grid);
    }
}
BENCHMARK(FollowCursor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
