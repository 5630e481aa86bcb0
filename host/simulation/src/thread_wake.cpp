#include "quarvel/host/simulation/thread_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace quarvel {
namespace host {

ThreadWake::ThreadWake(std::function<void()> onWake, QObject* parent)
    : QObject(parent), onWake_(std::move(onWake)) {
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this]() { readable(); });
    }
    // Without an eventfd (out of descriptors) the wake goes through Qt's own queue: it works
    // the same, only a race detector cannot follow it.
}

ThreadWake::~ThreadWake() {
    delete notifier_;
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ThreadWake::wake() noexcept {
    if (fd_ < 0) {
        QMetaObject::invokeMethod(this, "fallbackWake", Qt::QueuedConnection);
        return;
    }
    const std::uint64_t one = 1;
    // EAGAIN would mean 2^64 - 2 wakes not yet read: the loop will run the function anyway.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void ThreadWake::readable() {
    std::uint64_t count = 0;
    while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    onWake_();
}

void ThreadWake::fallbackWake() { onWake_(); }

}  // namespace host
}  // namespace quarvel
