// Time from a connected data module (the end of a login) to a shown main window with its start
// page, and from the login button (connection, Argon2id password check, settings) to the shown
// main window, on the demo account set. Target: under 300 ms.
#include "datamodule/TFormDM.h"
#include "platform/prompts/ScriptedDialogRunner.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"
#include "shell/ChineseUi.h"
#include "shell/LoginRules.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString administratorPassword = QStringLiteral("Bench1");

// A home folder with the shipped data and the demo account set, made once; the administrator's
// password is stored as the login stores it.
struct DemoHome {
    QTemporaryDir folder;
    DemoHome()
    {
        shell::installShippedData(folder.path(), shell::shippedDataFolder());
        shell::createDemoAccountSetIfEmpty(folder.path());
        db::Database demo(QStringLiteral("bench_demo"));
        demo.open(db::ConnectionSettings::sqliteFile(
            QDir(folder.path()).filePath(QStringLiteral("data/demo.db"))));
        demo.exec(QStringLiteral("update GG_XTBL set AdminPassword=?"),
                  {security::hashPassword(administratorPassword)});
    }
};

DemoHome& demoHome()
{
    static DemoHome home;
    return home;
}

// Boxes and dialogs answered by script while a benchmark runs.
struct ScriptedBoxes {
    ui::ScriptedPrompter prompter;
    ui::ScriptedDialogRunner dialogs;
    ScriptedBoxes()
    {
        ui::Prompter::install(&prompter);
        ui::DialogRunner::install(&dialogs);
    }
    ~ScriptedBoxes()
    {
        ui::Prompter::install(nullptr);
        ui::DialogRunner::install(nullptr);
    }
};

// The main window of the logged-in session, built and shown with its start page.
std::unique_ptr<shell::TFormMain> showMainWindow(benchmark::State& state, dm::TFormDM& module)
{
    auto window = std::make_unique<shell::TFormMain>(module);
    window->ShowNavigator();
    window->showMaximized();
    if (!QTest::qWaitForWindowExposed(window.get()))
        state.SkipWithError("the main window was never exposed");
    QCoreApplication::processEvents();
    return window;
}

void BM_LoginToShownMainWindow(benchmark::State& state)
{
    const ScriptedBoxes boxes;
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

        auto window = showMainWindow(state, *module);

        state.PauseTiming();
        window.reset();
        module.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// The login button with the administrator's Argon2id password, to the shown main window.
void BM_Argon2idLoginToShownMainWindow(benchmark::State& state)
{
    const ScriptedBoxes boxes;
    const QString home = demoHome().folder.path();
    for (auto _ : state) {
        state.PauseTiming();
        auto module = std::make_unique<dm::TFormDM>(home);
        module->setUpdateStarter([](const QString&) {});
        module->session().ProgramName = QStringLiteral("澜汇图书管理系统");
        security::SecretStore secrets(QDir(home).filePath(QStringLiteral("secrets.json")));
        auto rules = std::make_unique<shell::LoginRules>(*module, secrets);
        if (rules->ShowZT() < 0)
            state.SkipWithError("the demo account set is not the default");
        state.ResumeTiming();

        if (rules->Login(QStringLiteral("admin"), administratorPassword, false) !=
            shell::LoginRules::Outcome::Accepted)
            state.SkipWithError("the administrator was refused");
        auto window = showMainWindow(state, *module);

        state.PauseTiming();
        window.reset();
        rules.reset();
        module.reset();
        state.ResumeTiming();
    }
    if (!boxes.prompter.failures().isEmpty())
        state.SkipWithError("a box was shown");
}
BENCHMARK(BM_Argon2idLoginToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// One check of a typed password against its stored Argon2id hash.
void BM_Argon2idPasswordCheck(benchmark::State& state)
{
    const QString stored = security::hashPassword(administratorPassword);
    for (auto _ : state)
        benchmark::DoNotOptimize(security::verifyPassword(administratorPassword, stored));
}
BENCHMARK(BM_Argon2idPasswordCheck)->Unit(benchmark::kMillisecond)->Iterations(20);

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
