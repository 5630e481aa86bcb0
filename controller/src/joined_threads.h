#pragma once

// Worker threads that never outlive the scope that started them.

#include <atomic>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

namespace quarvel {
namespace controller {

// Owns the threads it starts and joins every one of them when it goes away, whether the scope
// ends normally or by an exception (a thread that failed to start, a callback that threw): a
// std::thread destroyed while joinable ends the whole process. Before joining on destruction it
// raises `stop`, which the threads' functions are expected to read between units of work, so
// that unwinding does not wait for work nobody will use.
class JoinedThreads {
public:
    explicit JoinedThreads(std::atomic<bool>& stop) : stop_(stop) {}
    ~JoinedThreads() {
        stop_ = true;
        join();
    }
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;

    // Room for `count` threads, so that starting them allocates nothing more.
    void reserve(std::size_t count) { threads_.reserve(count); }

    // Starts a thread running `function`. Throws what std::thread's constructor throws
    // (std::system_error when no thread can be started, or what copying `function` throws);
    // then no thread was added and those already started keep running until join().
    template <typename Function>
    void start(Function&& function) {
        threads_.emplace_back(std::forward<Function>(function));
    }

    // Waits for every started thread to return by itself; `stop` is left as it is.
    void join() {
        for (std::thread& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        threads_.clear();
    }

    std::size_t size() const { return threads_.size(); }

private:
    std::atomic<bool>& stop_;
    std::vector<std::thread> threads_;
};

}  // namespace controller
}  // namespace quarvel
