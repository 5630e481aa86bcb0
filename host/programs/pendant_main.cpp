// pendant: the teach pendant's plug-in host on the command line.
//
//   pendant info [BUNDLE]      what the bundle registers, the node's title and icon
//   pendant open               load the bundle into the host with an installation
//   pendant script             the program fragment the node writes, on standard output
//   pendant simulate PROGRAM   the program on the controller simulator, with that fragment
//   pendant screenshot         a PNG of the node's page
//   pendant gui                the pendant's window (needs a display)
//   pendant check              whether every zone holds on a given robot
//
// `pendant --help` and `pendant <command> --help` list the commands and each one's options
// (command_line.h); every command takes --bundle PATH, --installation FILE and --lang LOCALE.
//
// This program carries no window: `gui`, `screenshot` and `simulate --plot` are run by the
// program pendant-window (beside it, or in the installed bundle directory), which it replaces
// itself with for those commands, so that every other command runs without Qt3D or Qt Charts.
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "quarvel/host/commands/install_layout.h"
#include "quarvel/host/commands/pendant_commands.h"
#include "quarvel/host/commands/program_environment.h"
#include "quarvel/host/commands/window_commands.h"

int main(int argc, char** argv) {
    quarvel::host::setProcessStart(std::chrono::steady_clock::now());
    // Headless unless a display is configured, and no notes of Qt's about the machine.
    quarvel::host::prepareProgramEnvironment();
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    if (quarvel::host::needsWindow(args)) {
        const std::string window =
            quarvel::host::windowProgramPath(QCoreApplication::applicationDirPath().toStdString());
        std::vector<char*> windowArgs{const_cast<char*>(window.c_str())};
        for (int i = 1; i < argc; ++i) {
            windowArgs.push_back(argv[i]);
        }
        windowArgs.push_back(nullptr);
        execv(window.c_str(), windowArgs.data());
        std::cerr << "pendant: " << window << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return quarvel::host::runPendantProgram(args,
                                            QCoreApplication::applicationDirPath().toStdString());
}
