// Time from a connected data module (the end of a login) to a shown main window with its start
// page, on the demo account set. Target: under 300 ms.
#include "datamodule/TFormDM.h"
#include "platform/prompts/ScriptedDialogRunner.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "shell/ChineseUi.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A home folder with the shipped data and the demo account set, made once.
struct DemoHome {
    QTemporaryDir folder;
    DemoHome()
    {
        shell::installShippedData(folder.path(), shell::shippedDataFolder());
        shell::createDemoAccountSetIfEmpty(folder.path());
    }
};

DemoHome& demoHome()
{
    static DemoHome home;
    return home;
}

void BM_LoginToShownMainWindow(benchmark::State& state)
{
    ui::ScriptedPrompter prompter;
    ui::ScriptedDialogRunner dialogs;
    ui::Prompter::install(&prompter);
    ui::DialogRunner::install(&dialogs);
    const QString home = demoHome().folder.path();
    for (auto _ : state) {
        state.PauseTiming();
        auto module = std::make_unique<dm::TFormDM>(home);
        module->MainConnection.open(db::ConnectionSettings::sqliteFile(
            QDir(home).filePath(QStringLiteral("data/demo.db"))));
        dm::Session& s = module->session();
        s.ProgramName = QStringLiteral("澜汇图书管理系统");
        s.OperatorLoginName = QStringLiteral("admin");
        s.OperatorName = QStringLiteral("系统管理员");
        s.WorkDate = QDate::currentDate();
        module->LoadSystemSettings();
        state.ResumeTiming();

        auto window = std::make_unique<shell::TFormMain>(*module);
        window->ShowNavigator();
        window->showMaximized();
        if (!QTest::qWaitForWindowExposed(window.get()))
            state.SkipWithError("the main window was never exposed");
        QCoreApplication::processEvents();

        state.PauseTiming();
        window.reset();
        module.reset();
        state.ResumeTiming();
    }
    ui::Prompter::install(nullptr);
    ui::DialogRunner::install(nullptr);
}
BENCHMARK(BM_LoginToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::applyChineseUi(app, 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
