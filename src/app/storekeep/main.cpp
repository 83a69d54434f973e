#include "shell/StartUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shell::StartUpHooks hooks;
    return shell::runStorekeep(QApplication::arguments(), hooks);
}
