#include "quarvel/host/commands/install_layout.h"

#include <QFileInfo>
#include <QString>

#ifndef QUARVEL_BUNDLE_DIR_FROM_BIN
#define QUARVEL_BUNDLE_DIR_FROM_BIN "../lib/quarvel"
#endif

namespace quarvel {
namespace host {

namespace {

// `name` beside the program, else in the installed bundle directory.
std::string besideOrInstalled(const std::string& programDir, const std::string& name) {
    const std::string beside = programDir + "/" + name;
    if (QFileInfo::exists(QString::fromStdString(beside))) {
        return beside;
    }
    const std::string installed = programDir + "/" + QUARVEL_BUNDLE_DIR_FROM_BIN + "/" + name;
    if (QFileInfo::exists(QString::fromStdString(installed))) {
        // Without the "..": the loader reports and the framework stores the clean path.
        return QFileInfo(QString::fromStdString(installed)).canonicalFilePath().toStdString();
    }
    return beside;
}

}  // namespace

std::string defaultBundlePath(const std::string& programDir) {
    return besideOrInstalled(programDir, "Quarvel.so");
}

std::string windowProgramPath(const std::string& programDir) {
    return besideOrInstalled(programDir, "pendant-window");
}

}  // namespace host
}  // namespace quarvel
