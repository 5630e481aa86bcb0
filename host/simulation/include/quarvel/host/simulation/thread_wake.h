#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace quarvel {
namespace host {

// Lets a worker thread say "there is something for you" to the thread that made this
// object: wake() may be called from any thread, and the function given at construction
// then runs on the owning thread from its event loop.
//
// Wakes that come before the loop sees them run the function once: the function takes
// everything that is there (from a queue of the caller's, under the caller's lock), not one
// item per wake.
//
// Unlike a queued call through Qt, nothing is allocated on the waking thread and handed over
// inside Qt: the wake is a write to an eventfd that the loop watches. A race detector sees
// that hand-over (and the caller's lock), so what the worker did before wake() is known to
// come before the function.
//
// Create and destroy it on the owning thread; the waking threads must be joined (or must no
// longer call wake()) before it is destroyed.
class ThreadWake : public QObject {
    Q_OBJECT
public:
    explicit ThreadWake(std::function<void()> onWake, QObject* parent = nullptr);
    ~ThreadWake() override;
    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    // Any thread; never blocks, never throws.
    void wake() noexcept;

private slots:
    void fallbackWake();

private:
    void readable();

    std::function<void()> onWake_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace host
}  // namespace quarvel
