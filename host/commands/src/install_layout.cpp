#include "quarvel/host/commands/install_layout.h"

#include <QFileInfo>
#include <QString>
#include <initializer_list>

// The installed tree's directories relative to each other (set by the install rules).
#ifndef QUARVEL_BUNDLE_DIR_FROM_BIN
#define QUARVEL_BUNDLE_DIR_FROM_BIN "../lib/quarvel"
#endif
#ifndef QUARVEL_WINDOW_DIR_FROM_BIN
#define QUARVEL_WINDOW_DIR_FROM_BIN "../libexec/quarvel"
#endif
#ifndef QUARVEL_BUNDLE_DIR_FROM_WINDOW_DIR
#define QUARVEL_BUNDLE_DIR_FROM_WINDOW_DIR "../../lib/quarvel"
#endif

namespace quarvel {
namespace host {

namespace {

// `name` beside the program, else the first of `installedDirs` (relative to the program's
// directory) that holds it, else the path beside the program.
std::string besideOrInstalled(const std::string& programDir, const std::string& name,
                              std::initializer_list<const char*> installedDirs) {
    const std::string beside = programDir + "/" + name;
    if (QFileInfo::exists(QString::fromStdString(beside))) {
        return beside;
    }
    for (const char* dir : installedDirs) {
        const std::string installed = programDir + "/" + dir + "/" + name;
        if (QFileInfo::exists(QString::fromStdString(installed))) {
            // Without the "..": the loader reports and the framework stores the clean path.
            return QFileInfo(QString::fromStdString(installed)).canonicalFilePath().toStdString();
        }
    }
    return beside;
}

}  // namespace

std::string defaultBundlePath(const std::string& programDir) {
    // From pendant-window in libexec/quarvel/, or from pendant in bin/: only the way from the
    // program's own directory, so that a tree without its bundle never takes another prefix's.
    std::string windowDir = QUARVEL_WINDOW_DIR_FROM_BIN;  // "../libexec/quarvel"
    while (windowDir.rfind("../", 0) == 0) {
        windowDir.erase(0, 3);
    }
    const QString dir = QFileInfo(QString::fromStdString(programDir)).absoluteFilePath();
    const bool inWindowDir = dir.endsWith(QString::fromStdString("/" + windowDir));
    return besideOrInstalled(
        programDir, "Quarvel.so",
        {inWindowDir ? QUARVEL_BUNDLE_DIR_FROM_WINDOW_DIR : QUARVEL_BUNDLE_DIR_FROM_BIN});
}

std::string windowProgramPath(const std::string& programDir) {
    return besideOrInstalled(programDir, "pendant-window", {QUARVEL_WINDOW_DIR_FROM_BIN});
}

}  // namespace host
}  // namespace quarvel
