// ThreadWake: a worker's wake runs the function on the thread that made it, from its event
// loop; wakes coalesce; what the worker wrote before waking is there to read. With
// QUARVEL_RACE_CANARY set, a deliberate race between a worker and a function run from the
// event loop, for the race-detector build: it must be reported with the options the tests use.

#include <QTimer>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "quarvel/host/simulation/thread_wake.h"

using quarvel::host::ThreadWake;

class TestThreadWake : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheOwningThreadWithWhatTheWorkerWrote();
    void wakesBeforeTheLoopRunsComeAsOneCall();
    void unsynchronisedWriteIsReported();
};

void TestThreadWake::runsOnTheOwningThreadWithWhatTheWorkerWrote() {
    std::mutex mutex;
    std::vector<int> handed;
    std::vector<int> taken;
    std::vector<std::thread::id> callers;
    ThreadWake wake([&]() {
        callers.push_back(std::this_thread::get_id());
        const std::lock_guard<std::mutex> lock(mutex);
        taken.insert(taken.end(), handed.begin(), handed.end());
        handed.clear();
    });
    std::thread worker([&]() {
        for (int i = 0; i < 100; ++i) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                handed.push_back(i);
            }
            wake.wake();
        }
    });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(taken.size(), std::size_t{100}, 60000);
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(taken[static_cast<std::size_t>(i)], i);
    }
    for (const std::thread::id& caller : callers) {
        QCOMPARE(caller, std::this_thread::get_id());
    }
}

void TestThreadWake::wakesBeforeTheLoopRunsComeAsOneCall() {
    int calls = 0;
    ThreadWake wake([&calls]() { ++calls; });
    std::thread worker([&wake]() {
        for (int i = 0; i < 10; ++i) wake.wake();
    });
    worker.join();
    QCOMPARE(calls, 0);  // nothing runs outside the event loop
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 60000);
    // Once taken, the loop has nothing more to run.
    QTest::qWait(50);
    QCOMPARE(calls, 1);
}

void TestThreadWake::unsynchronisedWriteIsReported() {
    if (qEnvironmentVariableIsEmpty("QUARVEL_RACE_CANARY")) {
        QSKIP("a deliberate data race, for the race-detector build only");
    }
    // The shape of a hand-over done wrong: the worker writes after its wake, and the function
    // run from the event loop reads without a lock. Nothing orders the two.
    int value = 0;
    std::atomic<bool> woken{false};
    int seen = -1;
    ThreadWake wake([&]() {
        woken = true;
        QTimer::singleShot(100, [&]() { seen = value; });
    });
    std::thread worker([&]() {
        wake.wake();
        value = 42;
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen != -1, 60000);
    worker.join();
    QVERIFY(woken);
}

QTEST_GUILESS_MAIN(TestThreadWake)
#include "test_thread_wake.moc"
