#pragma once

// The leak check of a test built with the address sanitizer, run early: after the tests,
// while the application object and every library the process loaded still exist. What the
// tests made and did not free is unreachable then as at exit.
//
// The OpenGL driver that draws the 3D view is unloaded when the application object closes
// its display connection, before the sanitizer's own check at exit; what the driver left
// behind would then be reported from addresses of no module, and could be told from
// nothing else. Checked here, the driver's allocations carry its library's name, which the
// suppressions list; and what Qt's platform plug-in keeps until the application object goes
// (and then never frees) is still in use.

#if defined(__SANITIZE_ADDRESS__)
#define QUARVEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_TEST_ASAN 1
#endif
#endif

#ifdef QUARVEL_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace testfiles {

// Reports leaks now (the process then ends with the sanitizer's exit code); the check at
// exit no longer runs. Does nothing without the address sanitizer.
inline void checkLeaksNow() {
#ifdef QUARVEL_TEST_ASAN
    __lsan_do_leak_check();
#endif
}

}  // namespace testfiles

// QTEST_MAIN for widget tests, with the leak check before the application object goes.
#define QUARVEL_TEST_MAIN(TestObject)                       \
    int main(int argc, char** argv) {                       \
        QApplication app(argc, argv);                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);            \
        TestObject test;                                    \
        QTEST_SET_MAIN_SOURCE_PATH                          \
        const int failed = QTest::qExec(&test, argc, argv); \
        testfiles::checkLeaksNow();                         \
        return failed;                                      \
    }
