#include "quarvel/host/sdk/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quarvel/host/sdk/installation_document.h"

namespace quarvel {
namespace host {
namespace {

[[noreturn]] void fail(const std::string& source, const std::string& problem) {
    throw HostError(source + ": " + problem);
}

// Reads `fd` to its end, at most kMostInputBytes. A read interrupted by a signal is taken up
// again; any other error is reported.
std::string readAll(int fd, const std::string& source, const std::string& what) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            if (error == EISDIR) {
                fail(source, "cannot open the " + what + ": it is a directory");
            }
            fail(source, "cannot read the " + what + ": " + std::strerror(error));
        }
        if (got == 0) {
            return text;
        }
        if (text.size() + static_cast<std::size_t>(got) > kMostInputBytes) {
            fail(source, "the " + what + " is larger than " +
                             std::to_string(kMostInputBytes >> 20) + " MiB");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string readInputFile(const std::string& path, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
            case ENOENT:
            case ENOTDIR:
                fail(path, "cannot open the " + what + ": there is no such file");
            case EACCES:
            case EPERM:
                fail(path, "cannot open the " + what + ": permission denied");
            case EISDIR:
                fail(path, "cannot open the " + what + ": it is a directory");
            default:
                fail(path, "cannot open the " + what + ": it cannot be opened (" +
                               std::strerror(error) + ")");
        }
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        fail(path, "cannot open the " + what + ": it is a directory");
    }
    try {
        std::string text = readAll(fd, path, what);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string readStandardInput(const std::string& what) {
    return readAll(STDIN_FILENO, "standard input", what);
}

}  // namespace host
}  // namespace quarvel
