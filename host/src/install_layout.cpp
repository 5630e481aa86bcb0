#include "install_layout.h"

#include <QFileInfo>
#include <QString>

#ifndef QUARVEL_BUNDLE_DIR_FROM_BIN
#define QUARVEL_BUNDLE_DIR_FROM_BIN "../lib/quarvel"
#endif

namespace quarvel {
namespace host {

std::string defaultBundlePath(const std::string& programDir) {
    const std::string beside = programDir + "/Quarvel.so";
    if (QFileInfo::exists(QString::fromStdString(beside))) {
        return beside;
    }
    const std::string installed = programDir + "/" + QUARVEL_BUNDLE_DIR_FROM_BIN + "/Quarvel.so";
    if (QFileInfo::exists(QString::fromStdString(installed))) {
        // Without the "..": the loader reports and the framework stores the clean path.
        return QFileInfo(QString::fromStdString(installed)).canonicalFilePath().toStdString();
    }
    return beside;
}

}  // namespace host
}  // namespace quarvel
