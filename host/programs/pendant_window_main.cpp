// pendant-window: the pendant command line with the pendant's window, for the commands that
// need it (`gui`, `screenshot`, `simulate --plot`); `pendant` hands those to this program.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "quarvel/host/commands/pendant_commands.h"
#include "quarvel/host/commands/program_environment.h"
#include "quarvel/host/window/pendant_window_commands.h"

int main(int argc, char** argv) {
    quarvel::host::setProcessStart(std::chrono::steady_clock::now());
    // Headless unless a display is configured, and no notes of Qt's about the machine.
    quarvel::host::prepareProgramEnvironment();
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    quarvel::host::setWindowCommands(&quarvel::host::pendantWindowCommands());
    return quarvel::host::runPendantProgram(args,
                                            QCoreApplication::applicationDirPath().toStdString());
}
