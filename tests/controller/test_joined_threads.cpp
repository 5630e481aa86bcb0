// The worker threads' owner: every thread it started is joined on every way out of its scope.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "joined_threads.h"

namespace quarvel {
namespace controller {
namespace {

// A callable that cannot be handed to a new thread: std::thread's constructor copies it on the
// starting thread, so the copy's exception comes out of the thread's start, as when the system
// has no thread left to give.
struct FailsToStart {
    FailsToStart() = default;
    FailsToStart(const FailsToStart&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread to start");
    }
    void operator()() const {}
};

// What each worker saw: whether it was told to stop, and that it has returned.
struct Worker {
    std::atomic<bool> sawStop{false};
    std::atomic<bool> returned{false};
};

// Runs until `stop` is raised. The deadline is only there so that a missing stop fails the
// test instead of hanging it.
void waitForStop(const std::atomic<bool>& stop, Worker& worker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.sawStop = stop.load();
    worker.returned = true;
}

TEST(JoinedThreads, StopsAndJoinsEveryThreadOnEveryWayOutOfItsScope) {
    enum class Exit { Normally, ThreadStartFails, CallerThrows };
    struct Case {
        const char* name;
        Exit exit;
        const char* message;  // of the exception that reaches the caller, if any
    };
    const Case cases[] = {
        {"the scope ends normally", Exit::Normally, nullptr},
        {"the third thread cannot start", Exit::ThreadStartFails, "no thread to start"},
        {"the caller throws while they run", Exit::CallerThrows, "progress failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        std::array<Worker, 2> workers;
        std::string caught;
        try {
            JoinedThreads threads(stop);
            for (Worker& worker : workers) {
                threads.start([&stop, &worker] { waitForStop(stop, worker); });
            }
            EXPECT_EQ(threads.size(), 2u);
            if (c.exit == Exit::ThreadStartFails) {
                const FailsToStart function;
                threads.start(function);
            } else if (c.exit == Exit::CallerThrows) {
                throw std::runtime_error("progress failed");
            }
        } catch (const std::exception& error) {
            caught = error.what();
        }
        if (c.message != nullptr) {
            EXPECT_NE(caught.find(c.message), std::string::npos) << caught;
        } else {
            EXPECT_EQ(caught, "");
        }
        EXPECT_TRUE(stop.load());
        for (const Worker& worker : workers) {
            EXPECT_TRUE(worker.returned.load());
            EXPECT_TRUE(worker.sawStop.load());
        }
    }
}

TEST(JoinedThreads, JoinWaitsForTheThreadsToFinishWithoutStoppingThem) {
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    JoinedThreads threads(stop);
    for (int t = 0; t < 3; ++t) {
        threads.start([&finished] { ++finished; });
    }
    threads.join();
    EXPECT_EQ(finished.load(), 3);
    EXPECT_FALSE(stop.load());
    EXPECT_EQ(threads.size(), 0u);
    threads.join();  // nothing left to join
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
