// pendant: the teach pendant's plug-in host on the command line.
//
//   pendant info [BUNDLE]      what the bundle registers, the node's title and icon
//   pendant open               load the bundle into the host with an installation
//   pendant script             the program fragment the node writes, on standard output
//   pendant simulate PROGRAM   the program on the controller simulator, with that fragment
//   pendant screenshot         a PNG of the node's page
//   pendant gui                the pendant's window (needs a display)
//
// Every subcommand accepts --bundle PATH (default: Quarvel.so beside this program) and
// --installation FILE (default: an empty installation).
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "pendant_commands.h"

int main(int argc, char** argv) {
    quarvel::host::setProcessStart(std::chrono::steady_clock::now());
    // The pendant runs headless unless a display is configured.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    return quarvel::host::runPendant(args, QCoreApplication::applicationDirPath().toStdString(),
                                     std::cout, std::cerr);
}
