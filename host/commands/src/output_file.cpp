#include "quarvel/host/commands/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quarvel/host/sdk/installation_document.h"

namespace quarvel {
namespace host {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
    std::string reason;
    switch (error) {
        case ENOENT:
            reason = "there is no such folder";
            break;
        case ENOSPC:
            reason = "no space left on the device";
            break;
        case EFBIG:
            reason = "the file would exceed the size limit";
            break;
        default:
            reason = std::strerror(error);
    }
    throw HostError(path + ": cannot write the " + what + ": " + reason);
}

// Writes all of `data` to `fd`; the errno of the failure, or 0.
int writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

bool sameFile(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Straight to a file that is not replaced: a device, a pipe, or our own output.
void writeInPlace(const std::string& path, const std::string& data, const std::string& what) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(path, what, errno);
    }
    const int error = writeAll(fd, data);
    if (::close(fd) != 0 && error == 0) {
        fail(path, what, errno);
    }
    if (error != 0) {
        fail(path, what, error);
    }
}

void replaceRegular(const std::string& path, const std::string& target, const std::string& data,
                    const std::string& what, const struct stat* existing) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Created as a new file is (mode 0666 less the umask), under a name nobody else uses.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + "." + base + "." + std::to_string(::getpid()) + "." +
                    std::to_string(attempt) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) {
            fail(path, what, errno);
        }
    }
    int error = writeAll(fd, data);
    if (error == 0 && existing != nullptr && ::fchmod(fd, existing->st_mode & 07777) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail(path, what, error);
    }
}

}  // namespace

void writeOutputFile(const std::string& path, const std::string& data, const std::string& what) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            fail(path, what, errno);
        }
        // A new file; a dangling symbolic link is refused rather than followed somewhere else.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0) {
            fail(path, what, ENOENT);
        }
        replaceRegular(path, path, data, what, nullptr);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        fail(path, what, EISDIR);
    }
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (sameFile(info, fd)) {
            const int error = writeAll(fd, data);
            if (error != 0) {
                fail(path, what, error);
            }
            return;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        writeInPlace(path, data, what);
        return;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        fail(path, what, errno);
    }
    replaceRegular(path, resolved, data, what, &info);
}

}  // namespace host
}  // namespace quarvel
