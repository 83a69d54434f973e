#include "accountsets/TFormZT_Setup.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shell::StartUpHooks hooks;
    hooks.registerWindows = [] { accountsets::registerAccountSetWindows(); };
    hooks.createMainWindow = [](dm::TFormDM& dm) -> std::unique_ptr<QWidget> {
        return std::make_unique<shell::TFormMain>(dm);
    };
    return shell::runStorekeep(QApplication::arguments(), hooks);
}
