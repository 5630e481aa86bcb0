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
    // From pendant in bin/, or from pendant-window in libexec/quarvel/.
    return besideOrInstalled(programDir, "Quarvel.so",
                             {QUARVEL_BUNDLE_DIR_FROM_BIN, QUARVEL_BUNDLE_DIR_FROM_WINDOW_DIR});
}

std::string windowProgramPath(const std::string& programDir) {
    return besideOrInstalled(programDir, "pendant-window", {QUARVEL_WINDOW_DIR_FROM_BIN});
}

}  // namespace host
}  // namespace quarvel
