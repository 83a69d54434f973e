#include "accountsets/TFormZT_Setup.h"
#include "shell/ChineseUi.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shell::StartUpHooks hooks;
    hooks.registerWindows = [] { accountsets::registerAccountSetWindows(); };
    hooks.applyLook = [&app](int softType) { shell::applyChineseUi(app, softType); };
    hooks.createMainWindow = [](dm::TFormDM& dm) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<shell::TFormMain>(dm);
        window->ShowNavigator();
        return window;
    };
    return shell::runStorekeep(QApplication::arguments(), hooks);
}
