#include "quarvel/host/commands/program_environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace quarvel {
namespace host {
namespace {

QtMessageHandler previousHandler = nullptr;

// Only what the offscreen platform says about every top-level window it shows: the window has
// no platform window whose size hints matter.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message == QLatin1String("This plugin does not support propagateSizeHints()")) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// The directory Qt falls back to (QDir::tempPath() + "/runtime-" + user name), made as Qt
// would make it, so that a desktop session's tools and ours agree on it.
void prepareRuntimeDir() {
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr) {
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    const uid_t uid = geteuid();
    const passwd* user = getpwuid(uid);
    dir += "/runtime-" + (user != nullptr ? std::string(user->pw_name) : std::to_string(uid));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return;
    }
    struct stat info {};
    // lstat: a symbolic link planted there by someone else is not ours.
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid) {
        return;
    }
    if ((info.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
        return;
    }
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace

void prepareProgramEnvironment() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    prepareRuntimeDir();
    previousHandler = qInstallMessageHandler(dropPlatformNotes);
}

}  // namespace host
}  // namespace quarvel
